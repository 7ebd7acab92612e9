// The window procedure's handlers that draw or measure: painting through a
// double buffer, control colours, class icons and DPI changes.
#include "foundation/stream.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/icon.h"
#include "vuz/window/window.h"
#include "vuz/window/window_record.h"

namespace window_internal {
HICON classIcon(IIcon* icon)
{
    if (!icon)
        return nullptr;
    // The class keeps using the handle for the life of the process.
    icon->retain();
    return icon->getSmallHandle();
}
}

bool IWindow::onPaint(WPARAM, LPARAM, LRESULT* result)
{
    if (!isSelfPainted())
        return false;
    Reference<IDC> target(createPaintDC(this));
    if (target) {
        Rect client = getClientAreaBounds();
        // Released before the paint DC: copies the buffer to the window.
        Reference<IDC> buffer(createBitmapDC(target, client));
        HBRUSH background = (HBRUSH)GetClassLongPtrA(getHandle(), GCLP_HBRBACKGROUND);
        if (background) {
            RECT r = {client.left, client.top, client.right, client.bottom};
            FillRect(buffer->getHandle(), &r, background);
        }
        paintAll(buffer);
    }
    *result = 0;
    return true;
}

bool IWindow::onCtlColor(WPARAM w, LPARAM l, LRESULT*)
{
    IWindow* win = findWindow((HWND)l);
    if (!win)
        return false;
    Reference<IDC> dc(createDC(win, (HDC)w));
    if (dc) {
        dc->setBkColor(win->getBackground());
        dc->setTextColor(win->getForeground());
    }
    return true;
}

void IWindow::paintAll(IDC* dc)
{
    Rect b = getBounds();
    if (b.width() == 0 && b.height() == 0)
        return;
    paint(dc);
    bool light = hasLightweightChildren();
    int saved = 0;
    if (light) {
        saved = dc->saveDC();
        dc->intersectClipRect(getClientAreaBounds());
    }
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        if (c->isLightweight() && c->isShown())
            c->paintAll(dc);
    if (light)
        dc->restoreDC(saved);
}

bool IWindow::onDpiChanged(WPARAM w, LPARAM l, LRESULT* result)
{
    bool top = getParent() == nullptr;
    if (top) {
        int zoom = getZoom();
        cout << "onDPI change cur zoom=" << zoom << endl;
        int dpi = (int)HIWORD(w);
        // The user's zoom steps carry over to the new monitor.
        setDpi(rescaleDPI(dpi, zoom), dpi);
    }
    doDpiChange();
    if (top) {
        RECT* r = reinterpret_cast<RECT*>(l);
        setBounds(nullptr, Rect(Point(r->left, r->top), Point(r->right - r->left, r->bottom - r->top)), 0);
    }
    *result = 0;
    return false;
}
