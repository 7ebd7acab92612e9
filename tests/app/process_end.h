#pragma once
// For tests that run the program's main window in a process of their own: the
// environment's values, and the program's own loop until the process ends.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <thread>

#include "vuz/window/message_loop.h"

inline std::string envOf(const char* name)
{
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// The program's own loop, as the main window ends it: with WM_QUIT the process ends
// with its code. A process still running 20 s later ends with 7 (the program lost its
// way out).
[[noreturn]] inline void loopUntilTheProcessEnds(const char* after)
{
    static std::string what;
    what = after;
    std::thread([] {
        Sleep(20000);
        printf("still running 20 s after %s\n", what.c_str());
        fflush(stdout);
        ExitProcess(7);
    }).detach();
    for (;;)
        processNextMessage();
}
