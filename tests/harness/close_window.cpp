// close_window CLASS [SECONDS]: waits for a top-level window of that class, asks it
// to close (WM_CLOSE, as the frame's close box does) and ends with 0; ends with 1
// when none appears in time (default 60 s). Tests of the whole program use it to end
// a copy that shows its first window and then waits for the user.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: close_window CLASS [SECONDS]\n");
        return 2;
    }
    DWORD limit = (argc > 2 ? (DWORD)atoi(argv[2]) : 60) * 1000;
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(argv[1], nullptr);
        if (window && IsWindowVisible(window)) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (GetTickCount() - start > limit) {
            fprintf(stderr, "no window of class %s\n", argv[1]);
            return 1;
        }
        Sleep(50);
    }
}
