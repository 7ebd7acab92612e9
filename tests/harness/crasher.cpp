// Dies on purpose in the way named by its argument.
#include <cstdlib>
#include <cstring>
#include <cstdio>

int main(int argc, char** argv)
{
    const char* how = argc > 1 ? argv[1] : "abort";
    std::fflush(stdout);
    if (std::strcmp(how, "segv") == 0) {
        volatile int* p = nullptr;
        *p = 1;
    }
    if (std::strcmp(how, "exit") == 0)
        return 3;
    std::abort();
}
