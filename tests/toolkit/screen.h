#pragma once
// Screen-test helpers for toolkit and widget tests that run real windows under
// Wine on the test display: pump the message loop until a condition holds or
// a deadline passes, drive real input, capture a window's pixels and probe
// them. Never compare whole captures with stored images: probe what matters.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vuz/window/window.h"

namespace screen {

// Runs the toolkit's loop step (processNextMessage) until `done` returns true
// or `timeoutMs` passes; returns the last answer of `done`. A thread timer
// wakes the loop regularly so the deadline is kept with an empty queue.
bool pumpUntil(std::function<bool()> done, unsigned timeoutMs = 5000);
// Runs the loop for a while.
void pumpFor(unsigned ms);
// Runs the loop until the queue has been drained once (sent and posted
// messages, paints included).
void settle();

// A captured rectangle of the screen, 0x00RRGGBB per pixel.
class Capture {
public:
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    // Pixels equal to `rgb` (0xRRGGBB).
    size_t count(uint32_t rgb) const;
    // The bounding box of pixels equal to `rgb`; empty Rect when none.
    Rect boundsOf(uint32_t rgb) const;
};

// The client area of a realized window as shown on the screen.
Capture captureClient(IWindow* w);
// A screen rectangle.
Capture captureScreen(Rect const& r);

// A COLORREF (0x00BBGGRR) as the 0xRRGGBB of a capture.
inline uint32_t rgbOf(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Real input through the system's input queue (SendInput).
void moveMouse(int screenX, int screenY);
void click(int screenX, int screenY, bool right = false);
// The left button pressed or released at a point (drags: down, moves, up).
void leftButton(int screenX, int screenY, bool down);
// A mouse wheel turn at a point (positive: away from the user).
void wheel(int screenX, int screenY, int delta);
void pressKey(WORD vk, bool ctrl = false, bool shift = false);
// A left click at a screen point. Real input lags under Wine: a button sent right
// after a move can arrive at the previous place, so the pointer is moved and given
// 60 ms first, and each button is followed by `buttonMs` of the loop.
void clickAt(Point p, unsigned buttonMs = 30);
// The screen point in the middle of a window. Lightweight windows have bounds in
// their native host's client coordinates, so the point is mapped through that host.
Point middleOf(IWindow* w);
// Runs xdotool on the test display with the given arguments (Linux side) and
// waits for it; true when it ran and exited with 0.
bool xdotool(std::string const& args);
// Starts a Linux program (path and arguments) through start.exe /unix and returns at
// once, for input that must arrive while this thread sits in a modal loop (an OLE
// drag) or a script whose end is watched through a file; true when it was started.
bool startUnix(std::string const& commandLine);
// xdotool on the test display, started without waiting for it.
bool startXdotool(std::string const& args);
// A screen point as xdotool takes it: "x y".
std::string xdotoolPoint(Point p);

// Waits (up to 5 s) for a popup menu to show, then presses the keys one by one. For
// another thread while the test thread sits in the menu's modal loop.
void keysToMenu(std::vector<WORD> keys);

// Makes a top-level window the foreground window with the keyboard focus.
bool bringToFront(HWND h);

// Number of windows of this thread that are still alive (top-level and child).
unsigned liveWindowsOfThread();

}  // namespace screen
