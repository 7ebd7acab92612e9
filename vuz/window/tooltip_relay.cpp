// Mouse observation for tooltips: the relay the message loop runs, the hover
// timer and showing a tooltip next to the cursor.
#include "foundation/base.h"
#include "vuz/window/timer.h"
#include "vuz/window/tooltip.h"

namespace {
IWindow* g_hovered = nullptr;              // not held
IWindow* g_tooltip = nullptr;              // held
EventListener* g_hoverListener = nullptr;  // held while a hover timer is pending
Point g_cursor(0, 0);

void dropHoverListener()
{
    EventListener* l = g_hoverListener;
    g_hoverListener = nullptr;
    if (l)
        l->release();
}

void dropTooltip()
{
    IWindow* t = g_tooltip;
    g_tooltip = nullptr;
    if (t) {
        t->destroy();
        t->release();
    }
}
}

IWindow* getShownTooltip()
{
    return g_tooltip;
}
IWindow* getHoveredWindow()
{
    return g_hovered;
}

bool relayTooltipMessage(MSG* msg)
{
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        break;
    default:
        return false;
    }
    if (g_hoverListener) {
        removeTimer(g_hoverListener, nullptr);
        dropHoverListener();
    }
    bool result = false;
    if (msg->message == WM_MOUSEMOVE) {
        Point at(msg->pt.x, msg->pt.y);
        // Windows repeats the last position when a window appears under the
        // cursor; such a move is no movement and keeps the tooltip.
        if (g_tooltip && at == g_cursor)
            return false;
        if (!(msg->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
            if (g_tooltip && g_tooltip->isRealized() && msg->hwnd == g_tooltip->getHandle()) {
                g_hovered = nullptr;
                result = true;
            } else {
                g_hovered = IWindow::findWindowAt(at);
                if (g_hovered) {
                    g_hoverListener = new FunctionListener(&onHoverTimer);
                    g_hoverListener->retain();
                    addTimer(1000, g_hoverListener, nullptr, false);
                }
            }
        }
    }
    dropTooltip();
    return result;
}

void onHoverTimer(IEvent*)
{
    POINT cp;
    GetCursorPos(&cp);
    Point p(cp.x, cp.y);
    IWindow* w = IWindow::findWindowAt(p);
    dropHoverListener();
    if (!w || w != g_hovered)
        return;
    for (IWindow* o = w; o; o = o->getParent()) {
        IWindow* t = o->getTooltipWindow(o->fromScreen(p));
        if (!t)
            continue;
        static HCURSOR ibeam = LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM);
        Point offset = GetCursor() == ibeam ? Point(-1, 4) : Point(3, 16);
        g_cursor = p;
        showTooltip(o, t, p + offset);
        return;
    }
}

void showTooltip(IWindow* owner, IWindow* tooltip, Point const& point)
{
    g_hovered = owner;
    // Hold the new one before dropping an old one: they may be the same.
    tooltip->retain();
    dropTooltip();
    g_tooltip = tooltip;
    owner->add(tooltip);
    Point size = tooltip->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
    Rect r(point, size);
    fitWindowInMonitor(r, size);
    tooltip->setBounds(nullptr, r, 0);
    tooltip->setVisible(true);
}

void showTooltipBelow(IWindow* owner, IWindow* tooltip)
{
    POINT cp;
    GetCursorPos(&cp);
    g_cursor = Point(cp.x, cp.y);
    Rect b = owner->getBounds();
    showTooltip(owner, tooltip, owner->toScreen(Point(b.left, b.bottom)));
}
