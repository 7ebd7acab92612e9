/*
 * Puts test windows on the display, runs the thread's message queue until their painting is done,
 * and reads pixels back as COLORREFs. The window constructor goes through waitPainted and
 * settleWindows, then polls one-pixel screenshots. Screenshot copies its pixels once, while
 * MemoryCanvas reads the live bits of a bitmap that GDI draws into, so it flushes GDI before
 * touching them.
 */
#include "tests/gdi/screen.h"

#include <stdlib.h>
#include <string.h>

namespace {

LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    return DefWindowProcA(hwnd, msg, w, l);
}

// Registers the class on the first call only, as registering the same name again would fail.
const char* className()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "gdi_test_window";
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        RegisterClassA(&wc);
        registered = true;
    }
    return "gdi_test_window";
}

}  // namespace

ScreenWindow::ScreenWindow(int x, int y, int w, int h, COLORREF background)
{
    brush = CreateSolidBrush(background);
    hwnd = CreateWindowExA(WS_EX_TOPMOST, className(), "gdi test", WS_POPUP, x, y, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    // The class was registered without a background brush, so it is set before ShowWindow leads to
    // the first erase. It applies to the whole class, not just this window.
    SetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND, (LONG_PTR)brush);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    waitPainted(hwnd);
    // The first window of a fresh display reaches the screen a little after its paint:
    // wait until its background shows in the middle.
    DWORD start = GetTickCount();
    while (Screenshot(x + w / 2, y + h / 2, 1, 1).at(0, 0) != background && GetTickCount() - start < 5000)
        settleWindows();
}

ScreenWindow::~ScreenWindow()
{
    // The window goes before the brush it is erased with.
    DestroyWindow(hwnd);
    settleWindows();
    DeleteObject(brush);
}

void settleWindows()
{
    // A marker posted to ourselves comes back once everything posted before it has run;
    // paints come when nothing else is left. The last, empty look at the queue is what
    // makes Wine put the windows' drawing on the screen.
    static const UINT marker = RegisterWindowMessageA("ruvelo.gdi.settle");
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    DWORD start = GetTickCount();
    MSG msg;
    bool seen = false;
    while (GetTickCount() - start < 5000) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (seen)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        // A thread message has no window to be dispatched to, so the marker is consumed here. The
        // loop still goes on until the queue is empty.
        if (msg.message == marker && msg.hwnd == nullptr) {
            seen = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Painted means visible with no update region left. One message is handled per pass so that this
// is tested again after each; on timeout the result is false, but the queue is still settled.
bool waitPainted(HWND h, int timeoutMs)
{
    DWORD start = GetTickCount();
    bool painted = false;
    while (!(painted = IsWindowVisible(h) && !GetUpdateRect(h, nullptr, FALSE)) &&
           (int)(GetTickCount() - start) < timeoutMs) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    settleWindows();
    return painted;
}

void pumpMessages(int milliseconds)
{
    DWORD end = GetTickCount() + (DWORD)milliseconds;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The signed difference survives the tick counter's wrap: end 5 and now 0xFFFFFFFB give
        // 10, so the loop goes on. Even 0 milliseconds gets one pass.
        Sleep(10);
    } while ((int)(end - GetTickCount()) > 0);
}

Screenshot::Screenshot(int x, int y, int w, int h) : w(w), h(h), pixels((size_t)w * h)
{
    HDC screen = GetDC(nullptr);
    take(screen, x, y);
    ReleaseDC(nullptr, screen);
}

Screenshot::Screenshot(HDC source, int x, int y, int w, int h) : w(w), h(h), pixels((size_t)w * h)
{
    take(source, x, y);
}

void Screenshot::take(HDC source, int x, int y)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height stores the top row first, so at() needs no flip. Rows of 32-bit pixels
    // have no padding, which lets one memcpy take the whole image.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may batch the BitBlt; it must be finished before the bits are read directly.
    GdiFlush();
    memcpy(pixels.data(), bits, pixels.size() * 4);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
}

COLORREF Screenshot::at(int x, int y) const
{
    uint32_t p = pixels[(size_t)y * w + x];
    // The DIB keeps red in bits 16 to 23, a COLORREF in the lowest byte: 0x00FF8000 becomes
    // RGB(255, 128, 0), which is 0x000080FF.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

MemoryCanvas::MemoryCanvas(int w, int h, COLORREF c) : w(w), h(h)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* p = nullptr;
    bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = (uint32_t*)p;
    previous = SelectObject(memory, bitmap);
    fill(c);
}

MemoryCanvas::~MemoryCanvas()
{
    // A bitmap cannot be deleted while selected into a DC, so the previous one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void MemoryCanvas::fill(COLORREF c)
{
    // Drawing still batched would otherwise land on top of the fill.
    GdiFlush();
    // The top byte stays 0, so alphaAt gives 0 after a fill until drawing writes an alpha.
    uint32_t v = GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
    for (int i = 0; i < w * h; ++i)
        bits[i] = v;
}

COLORREF MemoryCanvas::at(int x, int y) const
{
    GdiFlush();
    uint32_t p = bits[(size_t)y * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int MemoryCanvas::alphaAt(int x, int y) const
{
    GdiFlush();
    return (int)(bits[(size_t)y * w + x] >> 24);
}

// Each channel must pass by itself: with tolerance 2, 100 matches 102 but not 103.
bool closeTo(COLORREF a, COLORREF b, int tolerance)
{
    return abs((int)GetRValue(a) - (int)GetRValue(b)) <= tolerance &&
           abs((int)GetGValue(a) - (int)GetGValue(b)) <= tolerance &&
           abs((int)GetBValue(a) - (int)GetBValue(b)) <= tolerance;
}
