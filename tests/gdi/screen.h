#pragma once
// Real windows on the test display, and reading back what reached the screen.

#include <windows.h>

#include <vector>

#include "foundation/geometry.h"

// A plain top-level popup window at a fixed place on the screen, shown and on top.
class ScreenWindow {
public:
    ScreenWindow(int x, int y, int w, int h, COLORREF background);
    ~ScreenWindow();
    HWND handle() const { return hwnd; }

private:
    HWND hwnd = nullptr;
    HBRUSH brush = nullptr;
};

// Lets pending messages (painting, showing) run for a while.
void pumpMessages(int milliseconds);
// Runs every pending message, painting included, until the queue is empty: Wine then
// puts what was drawn into windows on the screen, so a screenshot taken next sees it.
void settleWindows();
// Runs messages until the window is shown and painted, then as settleWindows.
bool waitPainted(HWND h, int timeoutMs = 5000);

// A 32-bit top-down copy of a screen area, taken with BitBlt from the screen DC.
class Screenshot {
public:
    Screenshot(int x, int y, int w, int h);
    Screenshot(HDC source, int x, int y, int w, int h);
    // The pixel at (x, y) of the area as a colour reference (0x00BBGGRR).
    COLORREF at(int x, int y) const;
    int width() const { return w; }
    int height() const { return h; }

private:
    void take(HDC source, int x, int y);
    int w, h;
    std::vector<uint32_t> pixels;
};

// A memory DC over a 32-bit top-down DIB section: exact pixels for drawing tests.
class MemoryCanvas {
public:
    MemoryCanvas(int w, int h, COLORREF fill);
    ~MemoryCanvas();
    HDC dc() const { return memory; }
    COLORREF at(int x, int y) const;
    // The alpha byte of the pixel.
    int alphaAt(int x, int y) const;
    void fill(COLORREF c);

private:
    int w, h;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
};

// Colours within a tolerance per channel.
bool closeTo(COLORREF a, COLORREF b, int tolerance = 2);
