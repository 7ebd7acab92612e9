#include "vuz/window/message_loop.h"

#include "foundation/stream.h"
#include "vuz/window/default_button.h"
#include "vuz/window/tab_switcher.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window.h"

namespace {
IWindow* g_mainWindow = nullptr;  // held
IMessageFilter* g_filter = nullptr;
MdiKeyHandler g_mdiKeys = nullptr;
// The WM_CHAR being dispatched, as it came from the queue.
HWND g_typedTo = nullptr;
unsigned g_typedUnit = 0;

bool held(int vk)
{
    return GetKeyState(vk) < 0;
}

// Presses the first button over top and its visible descendants that Enter (or,
// with `escape`, Escape) presses; false when there is none.
bool pressDialogButton(IWindow* top, bool escape)
{
    vector<IWindow*> list;
    list.push_back(top);
    top->getVisibleChildren(list);
    for (unsigned i = 0; i < list.size(); ++i) {
        IDefaultButton* b = static_cast<IDefaultButton*>(list[i]->cast(CAST_DEFAULT_BUTTON));
        if (b && (escape ? b->isEscape() : b->isDefault())) {
            // The press may close the window: the list is not read again.
            b->press();
            return true;
        }
    }
    return false;
}
}

IWindow* getMainWindow()
{
    return g_mainWindow;
}

void setMainWindow(IWindow* w)
{
    if (w)
        w->retain();
    IWindow* old = g_mainWindow;
    g_mainWindow = w;
    if (old)
        old->release();
}

void setMessageFilter(IMessageFilter* f)
{
    g_filter = f;
}

void clearMessageFilter(IMessageFilter* f)
{
    if (g_filter == f)
        g_filter = nullptr;
}

void setMdiKeyHandler(MdiKeyHandler handler)
{
    g_mdiKeys = handler;
}

unsigned takeTypedUnit(HWND to)
{
    if (!g_typedUnit || g_typedTo != to)
        return 0;
    unsigned unit = g_typedUnit;
    g_typedUnit = 0;
    return unit;
}

void processNextMessage()
{
    MSG msg;
    // Taken as UTF-16: typed characters reach the loop whole whatever the code
    // page, and dispatching gives the ANSI windows their usual ANSI form.
    if (GetMessageW(&msg, nullptr, 0, 0) == 0) {
        cout << "exiting" << endl;
        ExitProcess((UINT)msg.wParam);
    }
    if (g_filter && g_filter->filterMessage(&msg))
        return;
    // Shutdown clears the main window while messages are still arriving; with
    // none there are no program-wide accelerators to try.
    if (g_mainWindow && g_mainWindow->translateAccelerator(&msg))
        return;
    bool wantsAllKeys = false;
    if (navigateByKeyboard(&msg, &wantsAllKeys))
        return;
    if (g_mdiKeys && g_mdiKeys(&msg, wantsAllKeys))
        return;
    TranslateMessage(&msg);
    if (relayTooltipMessage(&msg))
        return;
    // A handler may run a loop of its own: the outer character comes back after.
    HWND outerTo = g_typedTo;
    unsigned outerUnit = g_typedUnit;
    g_typedTo = msg.message == WM_CHAR ? msg.hwnd : nullptr;
    g_typedUnit = msg.message == WM_CHAR ? (unsigned)msg.wParam : 0;
    DispatchMessageW(&msg);
    g_typedTo = outerTo;
    g_typedUnit = outerUnit;
}

bool navigateByKeyboard(MSG* msg, bool* wantsAllKeys)
{
    if (msg->message != WM_KEYDOWN)
        return false;
    IWindow* win = nullptr;
    for (HWND h = msg->hwnd; h;) {
        win = IWindow::findWindow(h);
        if (win)
            break;
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            return false;
        h = GetParent(h);
    }
    if (!win)
        return false;
    IWindow* top = win->getTopParent();
    if (!top)
        return false;
    Reference<IWindow> keepTop(top);
    auto dialogCode = [msg]() { return (int)SendMessageA(msg->hwnd, WM_GETDLGCODE, 0, (LPARAM)msg); };
    switch (msg->wParam) {
    case VK_RETURN:
        if (dialogCode() & DLGC_WANTALLKEYS)
            return false;
        return pressDialogButton(top, false);
    case VK_TAB: {
        if (dialogCode() & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
            return false;
        bool forward = !held(VK_SHIFT);
        if (held(VK_CONTROL)) {
            vector<IWindow*> list;
            top->getVisibleChildren(list);
            for (unsigned i = 0; i < list.size(); ++i) {
                ITabSwitcher* t = static_cast<ITabSwitcher*>(list[i]->cast(CAST_TAB_SWITCHER));
                if (t) {
                    t->switchTab(forward);
                    return true;
                }
            }
            return false;
        }
        return top->moveFocus(forward, true);
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (dialogCode() & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))
            return false;
        // The arrow still reaches the control after the focus moved.
        top->moveFocus(msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN, false);
        return false;
    case VK_ESCAPE:
        // A window with an escape button hears Escape as that button's answer.
        if (!(dialogCode() & DLGC_WANTALLKEYS) && pressDialogButton(top, true))
            return true;
        return top->closeOnEscape(msg);
    case VK_F4:
        if (held(VK_CONTROL))
            return top->closeOnEscape(msg);
        if (dialogCode() & DLGC_WANTALLKEYS)
            *wantsAllKeys = true;
        return false;
    default:
        return false;
    }
}
