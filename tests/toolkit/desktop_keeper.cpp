// Keeps the test display's Wine desktop in use for a whole test session (tools/ns.sh
// starts it). Without a program on it between two screen tests, Wine closes the desktop
// and the next test starts a new one: on a busy machine a test can come to a desktop
// that is still closing, and every window it makes then fails. A message-only window
// makes this program a user of the desktop without showing anything or taking focus.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HWND h = CreateWindowExA(0, "STATIC", "ruvelo desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (!h)
        return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
