// main() of the screen tests. Under Wine, tools/ns.sh puts every program on a
// virtual desktop ("ruvelo", 1280x1024): its windows are not handed to an X
// window manager, so focus and activation behave as on Windows. A run outside
// it still works but focus-dependent results may differ: say so up front.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll && GetProcAddress(ntdll, "wine_get_version")) {
        char name[128] = "";
        DWORD got = 0;
        GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, &got);
        if (strcmp(name, "ruvelo") != 0)
            fprintf(stderr,
                    "screen tests: not on the virtual desktop (on \"%s\"); run them through tools/ns.sh\n",
                    name);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
