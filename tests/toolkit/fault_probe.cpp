// A program that faults or hangs on purpose, for the test of how the test tools end a
// Windows program that goes wrong: a fault must end it at once with its output and the
// fault's backtrace, a program killed at a time-out must leave what it printed.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

DWORD WINAPI sleeper(void*)
{
    Sleep(INFINITE);
    return 0;
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "fault";
    // A window first: a fault in a program with windows is the case that used to wait
    // on a question nobody could answer.
    HWND h = CreateWindowExA(0, "STATIC", "fault probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    printf("fault probe: window %s\n", h ? "made" : "not made");
    fflush(stdout);
    if (strcmp(mode, "hang") == 0)
        Sleep(INFINITE);
    // With a second thread alive, Wine ends a faulting program with exit code 0.
    if (strcmp(mode, "thread") == 0)
        CloseHandle(CreateThread(nullptr, 0, sleeper, nullptr, 0, nullptr));
    *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0xCA30)) = 1;
    printf("fault probe: went on after the fault\n");
    return 0;
}
