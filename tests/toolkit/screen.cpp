#include "tests/toolkit/screen.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "vuz/window/message_loop.h"

namespace screen {

namespace {

// What the watched threads have taken out of their queues, counted by hooks that run
// in those threads. The helpers compare counts from before and after their input.
struct Taken {
    std::atomic<unsigned> moves{0}, downs[3], ups[3], keyDowns{0}, keyUps{0}, wheels{0};
    std::atomic<long> x{-1}, y{-1};
    // Popup menus shown, and the count at the last time a menu loop went idle.
    std::atomic<unsigned> menuShows{0}, menuIdleAt{0};
    // The menu window shown last: a menu seen visible before its show was counted is not
    // taken for the one before it.
    std::atomic<uintptr_t> shownMenu{0};
    Taken()
    {
        for (int i = 0; i < 3; ++i) {
            downs[i] = 0;
            ups[i] = 0;
        }
    }
};
Taken taken;

// Threads watched, with the thread that installed their hooks (hooks end with it).
std::mutex watchLock;
std::map<DWORD, DWORD> watched;

const unsigned kInputTimeoutMs = 5000;

bool isMenuWindow(HWND h)
{
    char name[16] = "";
    return h && GetClassNameA(h, name, sizeof name) && strcmp(name, "#32768") == 0;
}

void noteTaken(MSG const& m)
{
    // RUVELO_SCREEN_TRACE=1 lists the input as it is taken in, to see what a test got.
    static bool trace = getenv("RUVELO_SCREEN_TRACE") != nullptr;
    if (trace && ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                  (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                  (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)))
        fprintf(stderr, "screen: taken in %04x at %ld,%ld for %p (%lx)\n", m.message, m.pt.x, m.pt.y,
                (void*)m.hwnd, (unsigned long)m.time);
    int button = -1;
    bool down = false;
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        taken.x = m.pt.x;
        taken.y = m.pt.y;
        ++taken.moves;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        button = 0, down = true;
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        button = 0;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        button = 1, down = true;
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        button = 1;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        button = 2, down = true;
        break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        button = 2;
        break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        ++taken.wheels;
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        ++taken.keyDowns;
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        ++taken.keyUps;
        return;
    default:
        return;
    }
    taken.x = m.pt.x;
    taken.y = m.pt.y;
    ++(down ? taken.downs : taken.ups)[button];
}

LRESULT CALLBACK onGetMessage(int code, WPARAM remove, LPARAM l)
{
    if (code == HC_ACTION && remove == PM_REMOVE)
        noteTaken(*(MSG*)l);
    return CallNextHookEx(nullptr, code, remove, l);
}

LRESULT CALLBACK onSent(int code, WPARAM w, LPARAM l)
{
    if (code == HC_ACTION) {
        CWPSTRUCT const* c = (CWPSTRUCT const*)l;
        // A menu loop sends this when its queue is empty: keys sent after it are the
        // next thing the menu reads.
        static bool trace = getenv("RUVELO_SCREEN_TRACE") != nullptr;
        if (c->message == WM_ENTERIDLE && c->wParam == MSGF_MENU) {
            taken.menuIdleAt = taken.menuShows.load();
            if (trace)
                fprintf(stderr, "screen: menu loop idle (menu %u)\n", taken.menuShows.load());
        } else if (c->message == WM_WINDOWPOSCHANGED &&
                   (((WINDOWPOS const*)c->lParam)->flags & SWP_SHOWWINDOW) && isMenuWindow(c->hwnd)) {
            // Menus are shown by moving them with the show flag: no WM_SHOWWINDOW.
            taken.shownMenu = (uintptr_t)c->hwnd;
            ++taken.menuShows;
            if (trace)
                fprintf(stderr, "screen: menu %u shown\n", taken.menuShows.load());
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

bool isWatched(DWORD thread)
{
    std::lock_guard<std::mutex> g(watchLock);
    return watched.count(thread) != 0;
}

// The thread of this program that input at a screen point goes to; 0 for another
// program's window.
DWORD mouseThreadAt(int x, int y)
{
    // The calling thread's capture, else the foreground thread's, else the window there.
    HWND target = GetCapture();
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    if (!target && GetGUIThreadInfo(0, &gti) && gti.hwndCapture)
        target = gti.hwndCapture;
    if (!target) {
        POINT p = {x, y};
        target = WindowFromPoint(p);
    }
    DWORD pid = 0;
    DWORD thread = target ? GetWindowThreadProcessId(target, &pid) : 0;
    return pid == GetCurrentProcessId() ? thread : 0;
}

DWORD keyThread()
{
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    HWND target = nullptr;
    if (GetGUIThreadInfo(0, &gti))
        target = gti.hwndFocus ? gti.hwndFocus : gti.hwndActive;
    if (!target)
        target = GetForegroundWindow();
    DWORD pid = 0;
    DWORD thread = target ? GetWindowThreadProcessId(target, &pid) : 0;
    return pid == GetCurrentProcessId() ? thread : 0;
}

// Waits until `done`: the calling thread runs its loop meanwhile when the input is
// its own; another watched thread of ours takes it in by itself. Input for another
// program, or for a thread nobody watches, is not waited for.
bool waitTaken(DWORD thread, std::function<bool()> done, char const* what)
{
    if (!thread)
        return true;
    bool ok;
    if (thread == GetCurrentThreadId()) {
        ok = pumpUntil(done, kInputTimeoutMs);
    } else {
        if (!isWatched(thread))
            return true;
        DWORD start = GetTickCount();
        while (!(ok = done()) && GetTickCount() - start < kInputTimeoutMs)
            Sleep(1);
    }
    if (!ok)
        fprintf(stderr, "screen: %s was not taken in within %u ms\n", what, kInputTimeoutMs);
    return ok;
}

}  // namespace

void watchInput()
{
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(watchLock);
    if (watched.count(self))
        return;
    SetWindowsHookExA(WH_GETMESSAGE, onGetMessage, nullptr, self);
    SetWindowsHookExA(WH_CALLWNDPROC, onSent, nullptr, self);
    watched[self] = self;
}

// A message can run a loop of its own inside its handler: a press on a caption moves
// the window until the button goes up, one on the menu bar keeps its menu open. When
// the press was sent by a helper that waits for it to be taken in, the release that
// would end such a loop is never sent: the test waited until another program took the
// pointer, minutes later. A thread timer's procedure also runs inside those loops:
// past a limit in one message it says what held the thread and ends the loop, so the
// test goes on (and fails where the loop's work was wanted) instead of hanging.
namespace {

const DWORD kHeldMs = 30000;
std::atomic<DWORD> heldLimit{kHeldMs};
thread_local bool dispatching = false;
thread_local DWORD dispatchingSince = 0;

VOID CALLBACK watchHeld(HWND, UINT, UINT_PTR, DWORD)
{
    // Ticks are compared by their difference only, which wraps with them.
    if (!dispatching || GetTickCount() - dispatchingSince < heldLimit)
        return;
    dispatchingSince = GetTickCount();
    HWND capture = GetCapture();
    char name[64] = "none";
    if (capture)
        GetClassNameA(capture, name, sizeof name);
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    bool menu =
        GetGUIThreadInfo(GetCurrentThreadId(), &gti) && (gti.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
    bool moving = gti.flags & GUI_INMOVESIZE;
    fprintf(stderr, "screen: one message held the test's thread for %lu ms (capture: %s%s%s): ended\n",
            (unsigned long)heldLimit, name, menu ? ", a menu" : "", moving ? ", a move or size" : "");
    // A move or size loop reads the queue for its Escape (it cancels the move); a menu
    // ends on EndMenu; other loops are asked to give up their capture.
    if (moving)
        PostMessageA(gti.hwndMoveSize, WM_KEYDOWN, VK_ESCAPE, 1);
    if (menu)
        EndMenu();
    if (capture) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
}

// One step of the toolkit's loop, watched by the timer above (which must be running).
void dispatchWatched()
{
    dispatchingSince = GetTickCount();
    dispatching = true;
    processNextMessage();
    dispatching = false;
}

}  // namespace

void setHeldLimit(unsigned ms)
{
    heldLimit = ms ? ms : kHeldMs;
}

bool pumpUntil(std::function<bool()> done, unsigned timeoutMs)
{
    watchInput();
    // A thread timer keeps GetMessage from sleeping past the deadline.
    UINT_PTR tick = SetTimer(nullptr, 0, 10, watchHeld);
    DWORD start = GetTickCount();
    bool ok = done();
    while (!ok && GetTickCount() - start < timeoutMs) {
        dispatchWatched();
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
    watchInput();
    bool seen = false;
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    UINT_PTR tick = SetTimer(nullptr, 0, 10, watchHeld);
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
        dispatchWatched();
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

// The pointer stops at the screen's edges: a point past them is taken in at the edge.
static void clampToScreen(int& x, int& y)
{
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
}

static INPUT mouseInput(DWORD flags, int x, int y)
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
    return in;
}

static void sendMouse(DWORD flags, int x, int y)
{
    INPUT in = mouseInput(flags, x, y);
    SendInput(1, &in, sizeof in);
}

// Counts of what has been taken in so far, to wait for more of it.
struct Counts {
    unsigned moves, downs[3], ups[3], keyDowns, keyUps, wheels;
    Counts()
    {
        moves = taken.moves;
        for (int i = 0; i < 3; ++i) {
            downs[i] = taken.downs[i];
            ups[i] = taken.ups[i];
        }
        keyDowns = taken.keyDowns;
        keyUps = taken.keyUps;
        wheels = taken.wheels;
    }
};

void moveMouse(int x, int y)
{
    watchInput();
    clampToScreen(x, y);
    POINT was;
    bool moves = !GetCursorPos(&was) || was.x != x || was.y != y;
    Counts before;
    // Input only: a SetCursorPos besides it would come back later from the X
    // side as a second move, after moves sent since.
    sendMouse(MOUSEEVENTF_MOVE, x, y);
    // The system's pointer follows at once; the move message reaches the window's
    // thread when that thread next reads its queue.
    DWORD start = GetTickCount();
    POINT p;
    while (GetCursorPos(&p) && (p.x != x || p.y != y) && GetTickCount() - start < 1000)
        Sleep(1);
    if (!moves)
        return;
    // A motion or entry the display reports late (from the move before this one) can
    // come in after this move and put the pointer back where it was; the move that then
    // reaches the window is that one, and the display sees nothing more to report. When
    // a move was taken in elsewhere and the pointer is no longer here, the move is sent
    // again (a busy machine made a drag lose its last step so).
    int resent = 0;
    waitTaken(
        mouseThreadAt(x, y),
        [&] {
            if (taken.moves == before.moves)
                return false;
            if (taken.x == x && taken.y == y)
                return true;
            POINT now;
            if (resent < 5 && GetCursorPos(&now) && (now.x != x || now.y != y)) {
                ++resent;
                fprintf(stderr,
                        "screen: the pointer went back to %ld,%ld after a move to %d,%d: sent again\n", now.x,
                        now.y, x, y);
                before = Counts();
                sendMouse(MOUSEEVENTF_MOVE, x, y);
            }
            return false;
        },
        "a pointer move");
}

// The last press the helpers sent, to keep a single click from being taken for the
// second half of a double click.
static std::atomic<long> lastPressX{-1000}, lastPressY{-1000};
static std::atomic<DWORD> lastPressTick{0};

// A press near the last one within the double-click time is a double click: a single
// press waits out what is left of that time (as long as it must, no longer).
static void notADoubleClick(int x, int y)
{
    if (std::abs(x - lastPressX) > GetSystemMetrics(SM_CXDOUBLECLK) ||
        std::abs(y - lastPressY) > GetSystemMetrics(SM_CYDOUBLECLK))
        return;
    pumpUntil([] { return GetTickCount() - lastPressTick > GetDoubleClickTime(); },
              GetDoubleClickTime() + 1000);
}

static void notePress(int x, int y)
{
    lastPressX = x;
    lastPressY = y;
    lastPressTick = GetTickCount();
}

// Sends a button and waits until it has been taken in.
static void button(int b, bool down, int x, int y)
{
    static const DWORD flags[3][2] = {{MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN},
                                      {MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_RIGHTDOWN},
                                      {MOUSEEVENTF_MIDDLEUP, MOUSEEVENTF_MIDDLEDOWN}};
    clampToScreen(x, y);
    if (down)
        notADoubleClick(x, y);
    Counts before;
    DWORD thread = mouseThreadAt(x, y);
    // With its place: see mouseSteps.
    sendMouse(flags[b][down ? 1 : 0] | MOUSEEVENTF_MOVE, x, y);
    if (down)
        notePress(x, y);
    waitTaken(
        thread, [&] { return down ? taken.downs[b] != before.downs[b] : taken.ups[b] != before.ups[b]; },
        down ? "a button press" : "a button release");
}

void click(int x, int y, bool right)
{
    moveMouse(x, y);
    button(right ? 1 : 0, true, x, y);
    button(right ? 1 : 0, false, x, y);
}

void leftButton(int x, int y, bool down)
{
    moveMouse(x, y);
    button(0, down, x, y);
}

void clickAt(Point p, unsigned)
{
    moveMouse(p.x, p.y);
    button(0, true, p.x, p.y);
    button(0, false, p.x, p.y);
    settle();
}

void mouseSteps(std::vector<MouseStep> const& steps)
{
    watchInput();
    std::vector<INPUT> inputs;
    unsigned downs[2] = {0, 0}, ups[2] = {0, 0};
    DWORD thread = 0;
    for (MouseStep const& s : steps) {
        DWORD flags = 0;
        switch (s.what) {
        case Mouse::Move:
            break;
        case Mouse::LeftDown:
            flags = MOUSEEVENTF_LEFTDOWN, ++downs[0];
            break;
        case Mouse::LeftUp:
            flags = MOUSEEVENTF_LEFTUP, ++ups[0];
            break;
        case Mouse::RightDown:
            flags = MOUSEEVENTF_RIGHTDOWN, ++downs[1];
            break;
        case Mouse::RightUp:
            flags = MOUSEEVENTF_RIGHTUP, ++ups[1];
            break;
        }
        if (s.what == Mouse::Move || s.moveFirst)
            inputs.push_back(mouseInput(MOUSEEVENTF_MOVE, s.at.x, s.at.y));
        // The button carries its place as well: Wine gives a button without a move of its
        // own the place of the last move taken in, not of the last one sent.
        if (flags)
            inputs.push_back(mouseInput(flags | MOUSEEVENTF_MOVE, s.at.x, s.at.y));
        if (!thread)
            thread = mouseThreadAt(s.at.x, s.at.y);
    }
    if (inputs.empty())
        return;
    Counts before;
    SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
    for (MouseStep const& s : steps)
        if (s.what == Mouse::LeftDown || s.what == Mouse::RightDown)
            notePress(s.at.x, s.at.y);
    waitTaken(
        thread,
        [&] {
            for (int b = 0; b < 2; ++b)
                if (taken.downs[b] - before.downs[b] < downs[b] || taken.ups[b] - before.ups[b] < ups[b])
                    return false;
            return true;
        },
        "mouse steps");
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

Rect boundsOnScreen(IWindow* w)
{
    if (!w)
        return Rect();
    Rect b = w->getBounds();
    IWindow* native = w;
    while (native && native->isLightweight())
        native = native->getParent();
    if (!native)
        return Rect();
    Point from = native == w ? w->toScreen(Point(0, 0)) : native->toScreen(Point(b.left, b.top));
    return Rect(from, Point(b.width(), b.height()));
}

// Whether input at a screen point goes to `w` or to a window inside it.
static bool reaches(IWindow* w, Point p)
{
    IWindow* native = w;
    while (native && native->isLightweight())
        native = native->getParent();
    HWND host = native ? native->getHandle() : nullptr;
    POINT pt = {p.x, p.y};
    HWND under = WindowFromPoint(pt);
    if (!host || (under != host && !IsChild(host, under)))
        return false;
    if (w == native)
        return true;
    for (IWindow* f = IWindow::findWindowAt(p); f; f = f->getParent())
        if (f == w)
            return true;
    return false;
}

void clickOn(IWindow* w)
{
    Point p = middleOf(w);
    if (!pumpUntil([&] { return reaches(w, p = middleOf(w)); }))
        fprintf(stderr, "screen: a click at %d,%d would not reach its window within 5000 ms\n", p.x, p.y);
    clickAt(p);
}

void wheel(int x, int y, int delta)
{
    moveMouse(x, y);
    INPUT in;
    ZeroMemory(&in, sizeof in);
    in.type = INPUT_MOUSE;
    in.mi.mouseData = (DWORD)delta;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    Counts before;
    // The wheel goes to the focus, or under the pointer: either is ours to wait for.
    DWORD thread = keyThread();
    if (thread != GetCurrentThreadId())
        thread = mouseThreadAt(x, y);
    SendInput(1, &in, sizeof in);
    waitTaken(
        thread, [&] { return taken.wheels != before.wheels; }, "a wheel turn");
}

static INPUT keyInput(WORD vk, bool up)
{
    INPUT in;
    ZeroMemory(&in, sizeof in);
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// Key input, half presses and half releases, in one go; waits for the presses, and
// for the releases too when `releasesToo`.
static void sendKeys(std::vector<INPUT>& in, bool releasesToo, char const* what)
{
    unsigned n = (unsigned)in.size() / 2;
    Counts before;
    DWORD thread = keyThread();
    SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
    waitTaken(
        thread,
        [&] {
            return taken.keyDowns - before.keyDowns >= n &&
                   (!releasesToo || taken.keyUps - before.keyUps >= n);
        },
        what);
}

// A key with its modifiers in one go; waits for the presses, and for the releases too
// when `releasesToo` (a menu that ends on a key leaves its release to the caller's loop).
static void sendKey(WORD vk, bool ctrl, bool shift, bool releasesToo)
{
    watchInput();
    std::vector<INPUT> in;
    if (ctrl)
        in.push_back(keyInput(VK_CONTROL, false));
    if (shift)
        in.push_back(keyInput(VK_SHIFT, false));
    in.push_back(keyInput(vk, false));
    in.push_back(keyInput(vk, true));
    if (shift)
        in.push_back(keyInput(VK_SHIFT, true));
    if (ctrl)
        in.push_back(keyInput(VK_CONTROL, true));
    sendKeys(in, releasesToo, "a key");
}

void pressKey(WORD vk, bool ctrl, bool shift)
{
    sendKey(vk, ctrl, shift, true);
}

void typeText(std::string const& utf8)
{
    watchInput();
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (units <= 0)
        return;
    std::vector<wchar_t> wide((size_t)units);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), wide.data(), units);
    std::vector<INPUT> in;
    for (wchar_t unit : wide)
        for (bool up : {false, true}) {
            INPUT key;
            ZeroMemory(&key, sizeof key);
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = (WORD)unit;
            key.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            in.push_back(key);
        }
    sendKeys(in, true, "typed text");
}

namespace {

// What an xdotool command line sends, as far as it can be told from its words.
struct XdotoolInput {
    bool moves = false;
    Point to;
    unsigned downs[3] = {0, 0, 0}, ups[3] = {0, 0, 0}, wheels = 0, keyDowns = 0, keyUps = 0;
    bool keysKnown = true;
};

XdotoolInput readXdotool(std::string const& args)
{
    XdotoolInput r;
    std::istringstream in(args);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    auto number = [](std::string const& w, int& v) {
        char* end = nullptr;
        long n = strtol(w.c_str(), &end, 10);
        if (w.empty() || *end)
            return false;
        v = (int)n;
        return true;
    };
    auto buttonOf = [&](int b, bool down, bool up, int times) {
        if (b == 4 || b == 5 || b == 6 || b == 7) {
            r.wheels += down ? (unsigned)times : 0;
            return;
        }
        int i = b == 1 ? 0 : b == 3 ? 1 : b == 2 ? 2 : -1;
        if (i < 0)
            return;
        if (down)
            r.downs[i] += (unsigned)times;
        if (up)
            r.ups[i] += (unsigned)times;
    };
    size_t i = 0;
    while (i < words.size()) {
        std::string cmd = words[i++];
        int repeat = 1;
        // Options of the command: those that take a value skip it.
        auto options = [&] {
            while (i < words.size() && words[i].compare(0, 2, "--") == 0) {
                std::string o = words[i++];
                if (o == "--repeat" && i < words.size())
                    number(words[i++], repeat);
                else if ((o == "--delay" || o == "--window" || o == "--screen") && i < words.size())
                    ++i;
            }
        };
        options();
        if (cmd == "mousemove") {
            int x, y;
            if (i + 1 < words.size() && number(words[i], x) && number(words[i + 1], y)) {
                clampToScreen(x, y);
                r.moves = true;
                r.to = Point(x, y);
                i += 2;
            }
        } else if (cmd == "click" || cmd == "mousedown" || cmd == "mouseup") {
            int b;
            if (i < words.size() && number(words[i], b)) {
                ++i;
                buttonOf(b, cmd != "mouseup", cmd != "mousedown", repeat);
            }
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            for (; i < words.size() && !words[i].empty() && words[i].compare(0, 2, "--") != 0; ++i) {
                // The next command word ends the key list.
                static const char* commands[] = {
                    "mousemove", "click", "mousedown", "mouseup", "key",
                    "keydown",   "keyup", "sleep",     "type",    "mousemove_relative"};
                bool isCommand = false;
                for (const char* c : commands)
                    isCommand = isCommand || words[i] == c;
                if (isCommand)
                    break;
                unsigned n = 1;
                for (char c : words[i])
                    n += c == '+' ? 1 : 0;
                if (cmd != "keyup")
                    r.keyDowns += n * (unsigned)repeat;
                if (cmd != "keydown")
                    r.keyUps += n * (unsigned)repeat;
            }
        } else if (cmd == "sleep") {
            if (i < words.size())
                ++i;
        } else if (cmd == "type") {
            r.keysKnown = false;
            i = words.size();
        } else if (cmd == "mousemove_relative") {
            r.moves = false;
            i = words.size();
        }
    }
    return r;
}

}  // namespace

// One xdotool run and the wait for its input (see xdotool).
static bool xdotoolPart(std::string const& args)
{
    XdotoolInput sent = readXdotool(args);
    POINT was = {-1, -1};
    GetCursorPos(&was);
    unsigned presses = sent.downs[0] + sent.downs[1] + sent.downs[2];
    Point at = sent.moves ? sent.to : Point(was.x, was.y);
    // One press is a single click; more (click --repeat) are meant as a double click.
    if (presses == 1)
        notADoubleClick(at.x, at.y);
    Counts before;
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
    if (presses)
        notePress(at.x, at.y);
    if (waited != WAIT_OBJECT_0 || code != 0)
        return false;
    // xdotool is done once the X server has its input; the desktop's process still
    // has to pass it on. Wait for the pointer to arrive and for what this program's
    // windows were sent to be taken in.
    POINT p;
    if (!GetCursorPos(&p))
        return true;
    // The X side sends no move to where the pointer already is.
    bool moved = sent.moves && (was.x != sent.to.x || was.y != sent.to.y);
    if (sent.moves) {
        DWORD start = GetTickCount();
        while (GetCursorPos(&p) && (p.x != sent.to.x || p.y != sent.to.y) &&
               GetTickCount() - start < kInputTimeoutMs) {
            if (GetQueueStatus(QS_ALLINPUT))
                processNextMessage();
            else
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
    }
    DWORD mouse = mouseThreadAt(p.x, p.y);
    if (moved)
        waitTaken(
            mouse,
            [&] { return taken.moves != before.moves && taken.x == sent.to.x && taken.y == sent.to.y; },
            "xdotool's pointer move");
    waitTaken(
        mouse,
        [&] {
            for (int b = 0; b < 3; ++b)
                if (taken.downs[b] - before.downs[b] < sent.downs[b] ||
                    taken.ups[b] - before.ups[b] < sent.ups[b])
                    return false;
            return taken.wheels - before.wheels >= sent.wheels;
        },
        "xdotool's buttons");
    if (sent.keysKnown && (sent.keyDowns || sent.keyUps))
        waitTaken(
            keyThread(),
            [&] {
                return taken.keyDowns - before.keyDowns >= sent.keyDowns &&
                       taken.keyUps - before.keyUps >= sent.keyUps;
            },
            "xdotool's keys");
    return true;
}

bool xdotool(std::string const& args)
{
    watchInput();
    // A button or key sent by the X side right after a pointer move can be taken for the
    // place the pointer left: Wine gives such input the place of the last move taken in.
    // So the words run in parts, each ending with a move, and a part waits for its move
    // to be taken in before the next one runs.
    static const char* commands[] = {
        "mousemove", "mousemove_relative", "click", "mousedown", "mouseup", "key", "keydown", "keyup", "type",
        "sleep"};
    std::istringstream in(args);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    std::string part;
    bool afterMove = false;
    for (std::string const& w : words) {
        bool isCommand = false;
        for (const char* c : commands)
            isCommand = isCommand || w == c;
        if (isCommand && afterMove && !part.empty()) {
            if (!xdotoolPart(part))
                return false;
            part.clear();
        }
        if (isCommand)
            afterMove = w == "mousemove" || w == "mousemove_relative";
        part += (part.empty() ? "" : " ") + w;
    }
    return part.empty() || xdotoolPart(part);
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

static HWND shownMenu()
{
    HWND popup = FindWindowA("#32768", nullptr);
    return popup && IsWindowVisible(popup) ? popup : nullptr;
}

HWND waitForMenu(unsigned timeoutMs)
{
    DWORD start = GetTickCount();
    HWND popup = nullptr;
    while (!(popup = shownMenu()) && GetTickCount() - start < timeoutMs)
        Sleep(1);
    if (!popup)
        return nullptr;
    // Shown is not yet open: the menu loop may still have input of its own to read (a
    // move from the window appearing). It goes idle once its queue is empty.
    DWORD owner = GetWindowThreadProcessId(popup, nullptr);
    if (!isWatched(owner)) {
        fprintf(stderr, "screen: the menu's thread is not watched (screen::watchInput)\n");
        return popup;
    }
    auto open = [&] {
        popup = shownMenu();
        return popup && taken.shownMenu == (uintptr_t)popup && taken.menuIdleAt == taken.menuShows;
    };
    while (!open() && GetTickCount() - start < timeoutMs)
        Sleep(1);
    if (!open())
        fprintf(stderr, "screen: the menu's loop did not go idle within %u ms\n", timeoutMs);
    return popup;
}

void keysToMenu(std::vector<WORD> keys)
{
    if (!waitForMenu())
        fprintf(stderr, "screen: no menu opened for keys\n");
    // The menu acts on presses; a key that ends it leaves its release to whoever reads
    // the queue next, which may be after this thread is joined.
    for (WORD k : keys)
        sendKey(k, false, false, false);
}

bool bringToFront(HWND h)
{
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    SetActiveWindow(h);
    SetFocus(h);
    DWORD asked = GetTickCount();
    pumpUntil(
        [&] {
            if (GetForegroundWindow() == h)
                return true;
            // Activation can be taken back by a late focus event from the display: ask again.
            if (GetTickCount() - asked > 200) {
                SetForegroundWindow(h);
                SetFocus(h);
                asked = GetTickCount();
            }
            return false;
        },
        kInputTimeoutMs);
    waitPainted(h);
    return GetForegroundWindow() == h;
}

static BOOL CALLBACK childNeedsPaint(HWND h, LPARAM l)
{
    if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) {
        *(bool*)l = true;
        return FALSE;
    }
    return TRUE;
}

bool waitPainted(HWND h, unsigned timeoutMs)
{
    bool ok = pumpUntil(
        [&] {
            if (!IsWindowVisible(h) || GetUpdateRect(h, nullptr, FALSE))
                return false;
            bool pending = false;
            EnumChildWindows(h, childNeedsPaint, (LPARAM)&pending);
            return !pending;
        },
        timeoutMs);
    settle();
    return ok;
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

static BOOL CALLBACK collectShown(HWND h, LPARAM l)
{
    DWORD process = 0;
    GetWindowThreadProcessId(h, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(h))
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

std::vector<HWND> shownWindowsOfProcess()
{
    std::vector<HWND> shown;
    EnumWindows(collectShown, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

}  // namespace screen
