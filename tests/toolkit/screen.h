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
// The loops above end a loop that runs inside one message (a move by the caption, a
// menu) once it has held the thread this long, saying so on stderr: a press sent by a
// helper that waits for it would otherwise wait for a release nobody sends. 0: the
// default, 30 s.
void setHeldLimit(unsigned ms);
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

// Real input through the system's input queue (SendInput). Every helper that sends
// input returns only once the input has been taken in: when the thread the input goes
// to (the owner of the window under the pointer, of the capture or of the keyboard
// focus) is one of this program's, it has taken the messages out of its queue, and,
// when that is the calling thread, handled them (the helper runs its loop meanwhile).
// Input for another program's windows is waited for through the system's state only.
// Called from a thread of its own while the test thread sits in a modal loop (a drag, a
// menu), each helper waits for that loop to take its input in: a script of steps then
// keeps its order and pace however busy the machine is.
void moveMouse(int screenX, int screenY);
void click(int screenX, int screenY, bool right = false);
// The left button pressed or released at a point (drags: down, moves, up).
void leftButton(int screenX, int screenY, bool down);
// A mouse wheel turn at a point (positive: away from the user).
void wheel(int screenX, int screenY, int delta);
void pressKey(WORD vk, bool ctrl = false, bool shift = false);
// Types UTF-8 text as Unicode key input (one key press per UTF-16 unit, as an input
// method or on-screen keyboard types), whatever the keyboard layout and code page.
void typeText(std::string const& utf8);
// A left click at a screen point: the pointer moves there and the move is taken in
// before the press, so that the press is never taken for the pointer's entry alone.
// `buttonMs` is kept for older callers: every step now waits for its input instead.
void clickAt(Point p, unsigned buttonMs = 30);
// The screen point in the middle of a window. Lightweight windows have bounds in
// their native host's client coordinates, so the point is mapped through that host.
Point middleOf(IWindow* w);
// Where a window shows on the screen, mapped the same way (a native window's client
// area from its own origin); empty for a window not on the screen.
Rect boundsOnScreen(IWindow* w);
// A left click in the middle of a window, once input there reaches it: a window laid
// out again on its next turn (a toolbar that grew, a row that appeared) may still have
// a neighbour's old place over it, and a click sent then goes to that neighbour.
void clickOn(IWindow* w);
// Runs xdotool on the test display with the given arguments (Linux side) and waits
// for it; true when it ran and exited with 0. The pointer moves, button presses and
// key presses it sends are then waited for as the other helpers wait for theirs.
bool xdotool(std::string const& args);
// Starts a Linux program (path and arguments) through start.exe /unix and returns at
// once, for input that must arrive while this thread sits in a modal loop (an OLE
// drag) or a script whose end is watched through a file; true when it was started.
bool startUnix(std::string const& commandLine);
// xdotool on the test display, started without waiting for it.
bool startXdotool(std::string const& args);
// A screen point as xdotool takes it: "x y".
std::string xdotoolPoint(Point p);

// Mouse input sent in one go, for sequences whose timing matters: a second press soon
// after the first at the same place is a double click however busy the machine is.
// Returns once all of it has been taken in.
enum class Mouse { Move, LeftDown, LeftUp, RightDown, RightUp };
struct MouseStep {
    Mouse what;
    Point at;
    // A button step comes after a move of its own to `at`; false sends the press or
    // release with no move before it (the button's input carries the place).
    bool moveFirst = true;
};
void mouseSteps(std::vector<MouseStep> const& steps);

// Waits (up to 10 s) for a popup menu to be open, shown and idle in its loop, then
// presses the keys one by one, each taken in before the next. For another thread
// while the test thread sits in the menu's modal loop.
void keysToMenu(std::vector<WORD> keys);
// Waits (up to 10 s) for an open popup menu as keysToMenu does; answers its window.
// For other threads, as keysToMenu.
HWND waitForMenu(unsigned timeoutMs = 10000);

// Runs the loop until the window is shown and painted, its children included.
bool waitPainted(HWND h, unsigned timeoutMs = 5000);
// Watches the input this thread takes in (the helpers do so on their first use): a
// test thread that opens a menu through other means calls it once before.
void watchInput();

// Makes a top-level window the foreground window with the keyboard focus, shown and
// painted; true once it is.
bool bringToFront(HWND h);

// Number of windows of this thread that are still alive (top-level and child).
unsigned liveWindowsOfThread();

// This process's shown top-level windows, in the system's order. For any thread (a
// watcher may look for a dialog while the test thread sits in its modal loop).
std::vector<HWND> shownWindowsOfProcess();

}  // namespace screen
