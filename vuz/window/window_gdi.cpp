// The window procedure's handlers that draw or measure: painting through a
// double buffer, control colours, class icons and DPI changes.
#include "vuz/window/window.h"
#include "vuz/window/window_record.h"

namespace window_internal {
HICON classIcon(IIcon* icon)
{
    (void)icon;
    return nullptr;
}
}

bool IWindow::onPaint(WPARAM, LPARAM, LRESULT* result)
{
    if (!isSelfPainted())
        return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(getHandle(), &ps);
    if (dc) {
        HBRUSH b = (HBRUSH)GetClassLongPtrA(getHandle(), GCLP_HBRBACKGROUND);
        if (b)
            FillRect(dc, &ps.rcPaint, b);
        paintAll(nullptr);
        EndPaint(getHandle(), &ps);
    }
    *result = 0;
    return true;
}

bool IWindow::onCtlColor(WPARAM, LPARAM l, LRESULT*)
{
    IWindow* w = findWindow((HWND)l);
    return w != nullptr;
}

void IWindow::paintAll(IDC* dc)
{
    Rect b = getBounds();
    if (b.width() == 0 && b.height() == 0)
        return;
    paint(dc);
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        if (c->isLightweight() && c->isShown())
            c->paintAll(dc);
}

bool IWindow::onDpiChanged(WPARAM, LPARAM, LRESULT* result)
{
    doDpiChange();
    *result = 0;
    return false;
}
