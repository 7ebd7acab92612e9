/*
 * The toolkit calls a probe's overrides, which note what happened in public fields and answer from
 * other fields that a test sets beforehand. The kind given to the constructor decides how
 * realize() creates the window and which rectangle paint() fills. Constructor and destructor keep
 * one count shared by all probes, so a test can compare it before and after to find windows left
 * alive.
 */
#pragma once
// Windows for toolkit tests: top-level, native child and lightweight kinds,
// each counting its live instances and recording the calls it receives.
#include <functional>
#include <string>
#include <vector>

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/window/window.h"

namespace testwin {

enum Kind { TOP, CHILD, LIGHT };

extern int live;

class Probe : public IWindow {
public:
    explicit Probe(Kind k, char const* name = "") : kind(k), name(name) { ++live; }
    ~Probe() override { --live; }

    void realize(IWindow* parent) override
    {
        ++realizeCalls;
        if (kind == LIGHT)
            createLightweight(parent);
        else if (kind == CHILD)
            createCanvas(parent, WS_CHILD | WS_CLIPCHILDREN, 0, true, nullptr);
        else
            createCanvas(parent, (int)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), 0, true, nullptr);
    }
    bool isTopWindow() override { return kind == TOP; }
    void destroyed() override { log("destroyed"); }
    void paint(IDC* dc) override
    {
        ++paints;
        if (!fills)
            return;
        Reference<IBrush> b(createSolidBrush(fill));
        // A lightweight probe paints in its host's coordinates, so it fills its bounds; the other
        // kinds fill their own client area.
        dc->fillRect(kind == LIGHT ? getBounds() : getClientAreaBounds(), b);
    }
    void showingWindow(bool shown) override { log(shown ? "shown" : "hidden"); }
    void onFocus() override
    {
        log("focus");
        IWindow::onFocus();
    }
    void onFocusLost() override { log("focusLost"); }
    void activate() override { log("activate"); }
    void layout() override { ++layouts; }
    Point computeSize(int w, int h) override
    {
        // The size passed in selects the answer: (0, 0) gives minSize, a width of 0x4000 gives
        // maxSize whatever the height, and (0, 50) falls through to prefSize.
        if (w == 0 && h == 0)
            return minSize;
        if (w == 0x4000)
            return maxSize;
        return prefSize;
    }
    bool onLButtonDown(int, Point const& p) override
    {
        log("ldown");
        lastPoint = p;
        return consumeMouse;
    }
    bool onMouseMove(int, Point const& p) override
    {
        lastPoint = p;
        ++moves;
        return consumeMouse;
    }
    bool onKeyDown(int key, int) override
    {
        keys.push_back(key);
        return false;
    }
    int getDialogCode(MSG* msg) override
    {
        // Zero is a real answer that a test can set, so only a negative value falls back to the
        // base class.
        return dialogCode >= 0 ? dialogCode : IWindow::getDialogCode(msg);
    }
    IWindow* getTooltipWindow(Point const& p) override { return tooltip ? tooltip(p) : nullptr; }

    void log(std::string const& what) { calls.push_back(what); }
    int count(std::string const& what) const
    {
        // Names must match exactly; mouse moves, keys, paints and layouts are recorded in their
        // own fields instead.
        int n = 0;
        for (auto const& c : calls)
            n += c == what;
        return n;
    }

    Kind kind;
    std::string name;
    std::vector<std::string> calls;
    std::vector<int> keys;
    int realizeCalls = 0;
    int layouts = 0;
    int paints = 0;
    bool fills = false;
    Color fill;
    int moves = 0;
    bool consumeMouse = true;
    int dialogCode = -1;
    Point lastPoint;
    Point minSize{0, 0};
    Point prefSize{0, 0};
    Point maxSize{0x4000, 0x4000};
    std::function<IWindow*(Point)> tooltip;
};

// A top-level window at a place on the screen, realized and shown.
Probe* makeTop(Rect const& bounds, char const* name = "top");

}  // namespace testwin
