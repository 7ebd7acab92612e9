// close_window CLASS SECONDS PROGRAM [ARGS...]: starts the program (its output goes
// where ours does), waits for a shown top-level window of that class in the program's
// own process, asks it to close (WM_CLOSE, as the frame's close box does) and ends
// with the program's exit code. Ends with 124 when no such window shows within the
// seconds, or the program does not end within as many seconds after the close.
// Tests of the whole program use it to end a copy that shows its first window and
// then waits for the user; windows of other programs running beside it are left alone.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

struct Search {
    DWORD process;
    const char* className;
    HWND found;
};

BOOL CALLBACK match(HWND w, LPARAM data)
{
    Search* s = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char name[128];
    if (process == s->process && IsWindowVisible(w) && GetClassNameA(w, name, sizeof name) &&
        strcmp(name, s->className) == 0) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: close_window CLASS SECONDS PROGRAM [ARGS...]\n");
        return 2;
    }
    DWORD limit = (DWORD)atoi(argv[2]) * 1000;
    std::string command = "\"" + std::string(argv[3]) + "\"";
    for (int i = 4; i < argc; ++i)
        command += " " + std::string(argv[i]);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(argv[3], &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "close_window: could not start %s\n", argv[3]);
        return 2;
    }
    DWORD start = GetTickCount();
    bool asked = false;
    while (WaitForSingleObject(pi.hProcess, 50) != WAIT_OBJECT_0) {
        if (!asked) {
            Search s = {pi.dwProcessId, argv[1], nullptr};
            EnumWindows(match, reinterpret_cast<LPARAM>(&s));
            if (s.found) {
                PostMessageA(s.found, WM_CLOSE, 0, 0);
                asked = true;
                start = GetTickCount();
            }
        }
        if (GetTickCount() - start > limit) {
            fprintf(stderr, asked ? "close_window: %s did not end after its window was closed\n"
                                  : "close_window: %s showed no window of its class\n",
                    argv[3]);
            TerminateProcess(pi.hProcess, 124);
            return 124;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (!asked)
        fprintf(stderr, "close_window: %s ended before its window showed\n", argv[3]);
    return (int)code;
}
