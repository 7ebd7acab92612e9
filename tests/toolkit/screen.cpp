#include "tests/toolkit/screen.h"

#include "vuz/window/message_loop.h"

namespace screen {

bool pumpUntil(std::function<bool()> done, unsigned timeoutMs)
{
    // A thread timer keeps GetMessage from sleeping past the deadline.
    UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
    DWORD start = GetTickCount();
    bool ok = done();
    while (!ok && GetTickCount() - start < timeoutMs) {
        processNextMessage();
        ok = done();
    }
    KillTimer(nullptr, tick);
    return ok;
}

void pumpFor(unsigned ms)
{
    DWORD start = GetTickCount();
    pumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

void settle()
{
    // Post a marker to ourselves and pump until it comes back round: everything
    // queued before it has been handled by then.
    static const UINT marker = RegisterWindowMessageA("ruvelo.screen.settle");
    bool seen = false;
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
    DWORD start = GetTickCount();
    MSG msg;
    while (!seen && GetTickCount() - start < 5000) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == marker && msg.hwnd == nullptr) {
            PeekMessageA(&msg, nullptr, marker, marker, PM_REMOVE);
            seen = true;
            break;
        }
        processNextMessage();
    }
    KillTimer(nullptr, tick);
    // Paints are generated only when the queue is empty: drain them as well.
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
}

size_t Capture::count(uint32_t rgb) const
{
    size_t n = 0;
    for (uint32_t p : pixels)
        if (p == rgb)
            ++n;
    return n;
}

Rect Capture::boundsOf(uint32_t rgb) const
{
    int l = width, t = height, r = -1, b = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) == rgb) {
                if (x < l)
                    l = x;
                if (x > r)
                    r = x;
                if (y < t)
                    t = y;
                if (y > b)
                    b = y;
            }
    if (r < 0)
        return Rect();
    return Rect(Point(l, t), Point(r - l + 1, b - t + 1));
}

Capture captureScreen(Rect const& r)
{
    Capture c;
    c.width = r.width();
    c.height = r.height();
    if (c.width <= 0 || c.height <= 0)
        return Capture();
    HDC screenDC = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screenDC);
    BITMAPINFO bi;
    ZeroMemory(&bi, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = c.width;
    bi.bmiHeader.biHeight = -c.height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screenDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, c.width, c.height, screenDC, r.left, r.top, SRCCOPY);
    GdiFlush();
    c.pixels.assign((uint32_t*)bits, (uint32_t*)bits + (size_t)c.width * c.height);
    for (uint32_t& p : c.pixels)
        p &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screenDC);
    return c;
}

Capture captureClient(IWindow* w)
{
    RECT cr;
    GetClientRect(w->getHandle(), &cr);
    POINT tl = {0, 0};
    ClientToScreen(w->getHandle(), &tl);
    return captureScreen(Rect(Point(tl.x, tl.y), Point(cr.right, cr.bottom)));
}

static void sendMouse(DWORD flags, int x, int y)
{
    INPUT in;
    ZeroMemory(&in, sizeof in);
    in.type = INPUT_MOUSE;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Rounded up, so that the system's scaling back (times size, divided by
    // 65536, rounded down) lands on the very pixel asked for.
    in.mi.dx = (LONG)(((int64_t)x * 65536 + w - 1) / w);
    in.mi.dy = (LONG)(((int64_t)y * 65536 + h - 1) / h);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

void moveMouse(int x, int y)
{
    // Input only: a SetCursorPos besides it would come back later from the X
    // side as a second move, after moves sent since.
    sendMouse(MOUSEEVENTF_MOVE, x, y);
    // The move is applied asynchronously: wait until the system reports it.
    DWORD start = GetTickCount();
    POINT p;
    while (GetCursorPos(&p) && (p.x != x || p.y != y) && GetTickCount() - start < 1000)
        Sleep(1);
}

void click(int x, int y, bool right)
{
    moveMouse(x, y);
    sendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, x, y);
    sendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, x, y);
}

void leftButton(int x, int y, bool down)
{
    moveMouse(x, y);
    sendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, x, y);
}

void clickAt(Point p, unsigned buttonMs)
{
    moveMouse(p.x, p.y);
    pumpFor(60);
    leftButton(p.x, p.y, true);
    pumpFor(buttonMs);
    leftButton(p.x, p.y, false);
    pumpFor(buttonMs);
}

Point middleOf(IWindow* w)
{
    Rect b = w->getBounds();
    Point host((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    IWindow* native = w;
    while (native && native->isLightweight())
        native = native->getParent();
    return native ? native->toScreen(host) : host;
}

void wheel(int x, int y, int delta)
{
    moveMouse(x, y);
    INPUT in;
    ZeroMemory(&in, sizeof in);
    in.type = INPUT_MOUSE;
    in.mi.mouseData = (DWORD)delta;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &in, sizeof in);
}

static void sendKey(WORD vk, bool up)
{
    INPUT in;
    ZeroMemory(&in, sizeof in);
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

void pressKey(WORD vk, bool ctrl, bool shift)
{
    if (ctrl)
        sendKey(VK_CONTROL, false);
    if (shift)
        sendKey(VK_SHIFT, false);
    sendKey(vk, false);
    sendKey(vk, true);
    if (shift)
        sendKey(VK_SHIFT, true);
    if (ctrl)
        sendKey(VK_CONTROL, true);
}

bool xdotool(std::string const& args)
{
    std::string cmd = "start.exe /wait /unix /usr/bin/xdotool " + args;
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD waited = WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0 && code == 0;
}

bool startUnix(std::string const& commandLine)
{
    std::string cmd = "start.exe /unix " + commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool startXdotool(std::string const& args)
{
    return startUnix("/usr/bin/xdotool " + args);
}

std::string xdotoolPoint(Point p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

void keysToMenu(std::vector<WORD> keys)
{
    for (int i = 0; i < 100; ++i) {
        HWND popup = FindWindowA("#32768", nullptr);
        if (popup && IsWindowVisible(popup))
            break;
        Sleep(50);
    }
    Sleep(100);
    for (WORD k : keys) {
        pressKey(k);
        Sleep(80);
    }
}

bool bringToFront(HWND h)
{
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    SetActiveWindow(h);
    SetFocus(h);
    settle();
    return GetForegroundWindow() == h;
}

static BOOL CALLBACK countChild(HWND, LPARAM l)
{
    ++*(unsigned*)l;
    return TRUE;
}

static BOOL CALLBACK countThreadWindow(HWND h, LPARAM l)
{
    ++*(unsigned*)l;
    EnumChildWindows(h, countChild, l);
    return TRUE;
}

unsigned liveWindowsOfThread()
{
    unsigned n = 0;
    EnumThreadWindows(GetCurrentThreadId(), countThreadWindow, (LPARAM)&n);
    return n;
}

}  // namespace screen
