#pragma once
// The bookkeeping record every IWindow owns. Kept apart from window.h so that
// only the toolkit's own files and panes depend on its layout.
#include "vuz/window/window.h"

struct WindowRecord {
    uint16_t flags = WF_VISIBLE | WF_ENABLED;
    // blockAutoExpand(true) subtracts one, (false) adds one; auto-expand acts only
    // while the counter is not negative.
    int16_t autoExpandBlock = 0;
    HWND handle = nullptr;
    WNDPROC oldProc = DefWindowProcA;
    HACCEL accelerators = nullptr;
    // Text while the window has no native window of its own.
    string text;
    uint32_t index = 0;
    IWindow* parent = nullptr;
    // Made on the first add; each entry holds one reference; removed children
    // leave null holes until the list is compacted.
    vector<IWindow*>* children = nullptr;
    Rect bounds;
    // Whether this window holds a reference on `parent`. A child added to a parent
    // that is not realized yet records it without holding it; realization takes the
    // reference, and every path that forgets the parent drops exactly what was taken.
    bool parentHeld = false;
    // Whether the window holds the reference on itself that a live native window
    // or a bound lightweight window keeps.
    bool selfHeld = false;
    // Open relayout batches of this top window (RelayoutBatch), and whether a
    // relayout was asked for while one was open.
    uint16_t relayoutHolds = 0;
    bool relayoutPending = false;

    bool has(uint16_t f) const { return (flags & f) != 0; }
    void set(uint16_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
};

namespace window_internal {
// Process-wide focus and capture windows (no references held).
IWindow*& focusWindow();
IWindow*& captureWindow();
// Properties of the toolkit: the atom carrying the IWindow of a handle.
ATOM propertyAtom();
void ensurePropertyAtom();
// Sets and removes the property of a handle, and its quick copy (see findWindow).
void setProperty(IWindow* window, HWND handle);
void removeProperty(IWindow* window, HWND handle);
// The window goes with its handle (WM_NCDESTROY): the quick copy is forgotten.
void forgetHandle(IWindow* window);
// The small handle of a class icon; the icon is held for the life of the process.
HICON classIcon(IIcon* icon);
}

// A size brought inside [lower, upper], each axis on its own (upper wins where the
// two cross).
inline Point clampSize(Point size, Point lower, Point upper)
{
    if (size.x < lower.x)
        size.x = lower.x;
    if (size.x > upper.x)
        size.x = upper.x;
    if (size.y < lower.y)
        size.y = lower.y;
    if (size.y > upper.y)
        size.y = upper.y;
    return size;
}
