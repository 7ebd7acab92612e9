#pragma once
// The window manager's host over a screen test's MDI area: windows open in the area,
// restoring needs nothing of the test.
#include "vuz/mdi/mdi.h"
#include "vuz/winmgr/window_host.h"

class AreaHost : public IWindowHost {
public:
    explicit AreaHost(MDIFrame* area) : area(area) {}
    Rect getWorkArea() override { return area->getClientAreaBounds(); }
    IWindow* getWindowPane() override { return area; }
    void activateWindow(IWindow* w) override { area->activate(w); }
    void beginRestore() override {}
    void endRestore() override {}
    MDIFrame* area;
};
