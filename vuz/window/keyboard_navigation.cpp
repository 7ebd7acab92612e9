// Focus movement among the controls of a top window (Tab, arrows) and closing
// secondary top windows with Escape or Ctrl+F4.
#include "foundation/base.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

// Keyboard focus is offered to the visible children in turn, and takeFocus decides whether a child
// accepts. moveFocus and focusNext go through cycleFocus, which starts beside the current child
// and wraps around. Closing is separate: the main window and a target that wants all keys refuse
// it.
bool IWindow::closeOnEscape(MSG* msg)
{
    if (SendMessageA(msg->hwnd, WM_GETDLGCODE, 0, (LPARAM)msg) & DLGC_WANTALLKEYS)
        return false;
    if (this == getMainWindow())
        return false;
    destroy();
    return true;
}

bool IWindow::takeFocus(bool tabStopsOnly)
{
    bool accept = tabStopsOnly ? hasTabStop() : !(getDialogCode(nullptr) & DLGC_STATIC);
    if (accept) {
        requestFocus();
        // Controls with selectable text get all of it selected, so typing replaces it.
        if (getDialogCode(nullptr) & DLGC_HASSETSEL)
            sendMessage(EM_SETSEL, 0, (LPARAM)-1);
    }
    return accept;
}

bool IWindow::cycleFocus(IWindow* current, bool forward, bool tabStopsOnly)
{
    vector<IWindow*> list;
    getVisibleChildren(list);
    unsigned n = list.size();
    if (n == 0)
        return false;
    // n marks "current not found", as when the focus is outside these children.
    unsigned start = n;
    for (unsigned i = 0; i < n; ++i)
        if (list[i] == current) {
            start = i;
            break;
        }
    if (start == n) {
        if (list[0]->takeFocus(tabStopsOnly))
            return true;
        // list[0] has just refused, so it becomes the stopping point: with four children, forward
        // tries 1, 2, 3 and backward 3, 2, 1.
        start = 0;
    }
    for (unsigned i = forward ? (start + 1) % n : (start + n - 1) % n; i != start;
         i = forward ? (i + 1) % n : (i + n - 1) % n) {
        if (list[i]->takeFocus(tabStopsOnly))
            return true;
    }
    return false;
}

bool IWindow::moveFocus(bool forward, bool tabStopsOnly)
{
    Reference<IWindow> current(getFocusWindow());
    return cycleFocus(current, forward, tabStopsOnly);
}

bool IWindow::focusNext(IWindow* current)
{
    return cycleFocus(current, true, false);
}

void IWindow::focusFirstChild()
{
    vector<IWindow*> list;
    getVisibleChildren(list);
    for (unsigned i = 0; i < list.size(); ++i)
        if (list[i]->takeFocus(true))
            return;
}
