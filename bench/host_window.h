#pragma once
// The top-level window the Windows benchmarks put their content in: a plain canvas
// that realizes as an overlapped window and lays out nothing itself.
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
};

}  // namespace benchhost
