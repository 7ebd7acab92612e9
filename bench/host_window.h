#pragma once
// The top-level window the Windows benchmarks put their content in: a plain canvas
// that realizes as an overlapped window and keeps the size it was given.
#include <windows.h>

#include "vuz/window/window.h"

namespace benchhost {

class Host : public IWindow {
public:
    void realize(IWindow* parent) override
    {
        createCanvas(parent, (int)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), 0, true, nullptr);
    }
    bool isTopWindow() override { return true; }
    // A pane whose content changes (a table given its map) lays its top window out again,
    // which takes a size between the window's least and greatest. A window that named
    // none would shrink to nothing, and what the benchmark measures would then be painted
    // nowhere.
    Point computeSize(int, int) override
    {
        Rect b = getBounds();
        return Point(b.right - b.left, b.bottom - b.top);
    }
};

// A host whose first child fills it, as a program window lays out its pane.
class FillingHost : public Host {
public:
    void layout() override
    {
        IWindow* c = getChild(nullptr);
        if (c)
            c->setBounds(nullptr, getClientAreaBounds().toOrigin(), 0);
    }
};

}  // namespace benchhost
