// Program entry. For now it starts, logs and ends; the application shell grows here.
#include <windows.h>
#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::fputs("exiting\n", stdout);
    std::fflush(stdout);
    ExitProcess(0);
}
