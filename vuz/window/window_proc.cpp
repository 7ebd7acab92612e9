// The window procedure shared by every toolkit window, its default handling
// of Windows messages, the toolkit's window classes and the window property
// that leads from a handle to its IWindow.
#include "foundation/assert.h"
#include "foundation/set.h"
#include "foundation/stream.h"
#include "vuz/window/message_history.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/notifier.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"
#include "vuz/window/window_record.h"

using window_internal::captureWindow;
using window_internal::focusWindow;

namespace {
// Zero until ensurePropertyAtom has run; findWindow answers null for every handle until then.
ATOM g_atom = 0;
DWORD g_processId = 0;

MessageRecord g_history[MESSAGE_HISTORY_SIZE];
// The slot written next. Once the ring has filled up, this is also the oldest entry.
unsigned g_historyNext = 0;

void recordMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    MessageRecord& r = g_history[g_historyNext];
    r.handle = h;
    r.message = msg;
    r.wParam = w;
    r.lParam = l;
    g_historyNext = (g_historyNext + 1) % MESSAGE_HISTORY_SIZE;
}
}

// Copies the ring oldest first by starting at the slot that would be overwritten next. With a size
// of 4 and g_historyNext at 1, the slots are read in the order 1, 2, 3, 0.
void copyMessageHistory(MessageRecord out[MESSAGE_HISTORY_SIZE])
{
    for (unsigned i = 0; i < MESSAGE_HISTORY_SIZE; ++i)
        out[i] = g_history[(g_historyNext + i) % MESSAGE_HISTORY_SIZE];
}

namespace window_internal {
ATOM propertyAtom()
{
    return g_atom;
}

// Must have run before setProperty, which names the property by this atom. Later calls return at
// once, so each class registration can call it.
void ensurePropertyAtom()
{
    if (g_atom)
        return;
    g_atom = GlobalAddAtomA("zentravo_ruvelo");
    g_processId = GetCurrentProcessId();
}
}

// ---------------------------------------------------------------------------
// Window classes

bool createWindowClass(string const& name, unsigned classStyle, HBRUSH background, IIcon* icon,
                       int windowExtra, int classExtra)
{
    cout << "creating Window Class " << name << endl;
    window_internal::ensurePropertyAtom();
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.style = classStyle;
    // Every class made here shares the one procedure, which finds the IWindow behind the handle by
    // itself.
    wc.lpfnWndProc = &IWindow::windowProc;
    wc.cbClsExtra = classExtra;
    wc.cbWndExtra = windowExtra;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = window_internal::classIcon(icon);
    // Without a class cursor the system does not put one back on mouse moves; updateCursor picks
    // the cursor instead.
    wc.hCursor = nullptr;
    wc.hbrBackground = background;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = name.c_str();
    // False also when the name is already registered, so callers keep their own flag to register
    // once.
    return RegisterClassA(&wc) != 0;
}

bool IWindow::createCanvas(IWindow* parent, int style, int exStyle, bool doubleClicks, void* createParam)
{
    static bool plainDone = false, dblDone = false;
    // The two variants differ in class style, which belongs to the class and not to the window, so
    // each has its own name and its own flag.
    bool& done = doubleClicks ? dblDone : plainDone;
    char name[64];
    wsprintfA(name, "halvenix_%scanvas", doubleClicks ? "dbl_" : "");
    if (!done) {
        done = true;
        // No background brush: onPaint finds none for this class and leaves the buffer unfilled
        // before painting.
        createWindowClass(string(name), doubleClicks ? 11 : 3, nullptr, nullptr, 0, 0);
    }
    return createWindow(parent, string(name), (unsigned)style, (unsigned)exStyle, createParam, false);
}

bool IWindow::createLightCanvas(IWindow* parent, int style, int exStyle)
{
    // Set before the native window exists, because erase and paint messages can arrive while it is
    // still being created.
    record()->set(WF_SELF_PAINTED, true);
    return createCanvas(parent, style, exStyle, true, nullptr);
}

bool IWindow::createPane(IWindow* parent)
{
    static bool done = false;
    if (!done) {
        done = true;
        // A system colour index plus one is the form Windows accepts in place of a real brush
        // handle.
        createWindowClass(string("halvenix_pane"), 11, (HBRUSH)(COLOR_BTNFACE + 1), nullptr, 0, 0);
    }
    return createWindow(parent, string("halvenix_pane"), WS_CHILD | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                        nullptr, false);
}

namespace {
// The windows that carry the property. Every message asks findWindow for its window,
// and reading a window property is a call into the window server (about 50 us under
// Wine, more than most handlers take): the handle's user data keeps the same pointer,
// read in a few instructions. It is believed only for a window listed here and bound
// to that very handle, since windows of others in this process (dialogs of the
// system, input method windows) may keep anything in their user data.
set<IWindow*>& propertyWindows()
{
    // Allocated once and not deleted, so messages handled while the process shuts down still find
    // a live set.
    static set<IWindow*>* windows = new set<IWindow*>();
    return *windows;
}
}  // namespace

namespace window_internal {
// Binds the handle in three places: the property, the user data and the list that lets findWindow
// believe the user data. removeProperty undoes all three.
void setProperty(IWindow* window, HWND handle)
{
    SetPropA(handle, MAKEINTATOM(g_atom), (HANDLE)window);
    SetWindowLongPtrA(handle, GWLP_USERDATA, (LONG_PTR)window);
    propertyWindows().insert(window);
}

void removeProperty(IWindow* window, HWND handle)
{
    RemovePropA(handle, MAKEINTATOM(g_atom));
    // The user data is cleared only while it still holds this window; another value stored there
    // since is left alone.
    if ((IWindow*)GetWindowLongPtrA(handle, GWLP_USERDATA) == window)
        SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
    propertyWindows().erase(window);
}

void forgetHandle(IWindow* window)
{
    // A window must leave the list before it is deleted: findWindow reads the record of any listed
    // pointer, and a stale address would lead it into freed memory.
    propertyWindows().erase(window);
}
}  // namespace window_internal

IWindow* IWindow::findWindow(HWND handle)
{
    if (!handle || !g_atom)
        return nullptr;
    // A listed window bound to this very handle is ours: the process check is only
    // for the property read below.
    IWindow* quick = (IWindow*)GetWindowLongPtrA(handle, GWLP_USERDATA);
    // The order matters: the pointer is looked up in the list before it is followed, since user
    // data set by others may be no pointer at all.
    if (quick && propertyWindows().contains(quick) && quick->rec->handle == handle)
        return quick;
    // The atom is global, so another process using the same name can have the property on its
    // windows too. Its value would be an address in that process, meaningless here.
    DWORD pid = 0;
    GetWindowThreadProcessId(handle, &pid);
    if (pid != g_processId)
        return nullptr;
    return static_cast<IWindow*>((void*)GetPropA(handle, MAKEINTATOM(g_atom)));
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CALLBACK IWindow::windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    // Recorded before any handling, so the history also holds a message whose handler does not
    // come back.
    recordMessage(hwnd, msg, w, l);
    IWindow* win;
    // The creation parameter carries the IWindow, and this is the message that binds it to the
    // handle. Messages that arrive earlier, such as WM_GETMINMAXINFO for a top window, find no
    // window below and get the default handling.
    if (msg == WM_NCCREATE) {
        CREATESTRUCTA* cs = reinterpret_cast<CREATESTRUCTA*>(l);
        win = static_cast<IWindow*>(cs->lpCreateParams);
        if (!win)
            return DefWindowProcA(hwnd, msg, w, l);
        win->attachTo(hwnd, true);
    } else {
        win = findWindow(hwnd);
        if (!win)
            return DefWindowProcA(hwnd, msg, w, l);
    }
    // A handler may destroy its own window: the window stays alive until the message
    // has been handled to the end. One that nobody holds yet (still being created) is
    // not retained, or the release would delete it.
    bool hold = win->refCount() > 0;
    if (hold)
        win->retain();
    LRESULT result = 0;
    if (msg == WM_MOUSEMOVE)
        win->updateCursor(w, l);
    // onMsg has the first say; only what it declines reaches the default handling. Both write
    // their answer into the same result.
    if (!win->onMsg(msg, w, l, &result))
        win->processDefaultMsg(msg, w, l, &result);
    if (hold)
        win->release();
    return result;
}

// For a window of the toolkit's own classes oldProc is DefWindowProcA; for a subclassed system
// control it is the control's own procedure.
LRESULT IWindow::callOldProc(UINT msg, WPARAM w, LPARAM l)
{
    return CallWindowProcA(rec->oldProc, rec->handle, msg, w, l);
}

// The focus window when it lives in this window's native window.
static IWindow* focusOfHandle(HWND h)
{
    // A lightweight window shares the native handle of the window it lives in, so the focus window
    // can be a different IWindow than the one the message was sent to. Keys must go to that one.
    IWindow* f = focusWindow();
    if (f && f->isRealized() && f->record()->handle == h)
        return f;
    return nullptr;
}

// In the switch, returning ends the handling with the result as set, while break passes the
// message on to the old procedure, whose answer then replaces the result.
bool IWindow::processDefaultMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result)
{
    HWND h = rec->handle;
    switch (msg) {
    case WM_DESTROY:
        onDestroy(w, l, result);
        return true;
    case WM_ACTIVATE:
        // The low word is the activation state and the high word the minimized flag, so zero means
        // deactivated while not minimized.
        if (w == 0) {
            IWindow* f = focusWindow();
            if (f) {
                f->onFocusLost();
                focusWindow() = nullptr;
            }
        }
        break;
    case WM_SETFOCUS:
        onSetFocus(w, l, result);
        break;
    case WM_KILLFOCUS:
        // True means a listener destroyed the window while it lost the focus: the handle is gone
        // and the old procedure must not be called with it.
        if (onKillFocus(w, l, result))
            return true;
        break;
    case WM_PAINT:
        if (onPaint(w, l, result))
            return true;
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased. onPaint fills it in its buffer, and erasing it here as
        // well would flicker.
        if (rec->has(WF_SELF_PAINTED)) {
            *result = 1;
            return true;
        }
        break;
    case WM_SYSCOLORCHANGE:
        onSysColorChange(w, l, result);
        break;
    case WM_SETCURSOR:
        // Stops the default procedure from resetting the cursor that updateCursor chose. Outside
        // the client area the default still runs, which gives the borders their sizing cursors.
        if (LOWORD(l) == HTCLIENT) {
            *result = 1;
            return true;
        }
        break;
    case WM_GETMINMAXINFO:
        onGetMinMaxInfo(w, l, result);
        break;
    case WM_WINDOWPOSCHANGED:
        onWindowPosChanged(w, l, result);
        break;
    case WM_NOTIFY:
        if (onNotify(w, l, result))
            return true;
        break;
    case WM_NCDESTROY:
        // Only a window still bound here gets this: drop the handle and the
        // reference the native window held.
        window_internal::forgetHandle(this);
        rec->handle = nullptr;
        // The flag is cleared before the release, so the reference is dropped only once, whether
        // here or in onDestroy. Nothing reads the record after the release, as it may be the last
        // one.
        if (rec->selfHeld) {
            rec->selfHeld = false;
            release();
        }
        return true;
    case WM_GETDLGCODE: {
        IWindow* f = focusOfHandle(h);
        if (f && f->rec->has(WF_LIGHTWEIGHT)) {
            *result = (LRESULT)(int64_t)f->getDialogCode(reinterpret_cast<MSG*>(l));
            return true;
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
        IWindow* f = focusOfHandle(h);
        if (f) {
            bool done;
            // A unit waiting for this character takes precedence over the narrow character in the
            // message; zero means there is none and onChar gets the low byte.
            unsigned unit = msg == WM_CHAR ? takeTypedUnit(h) : 0;
            if (unit)
                done = f->onTypedUnit(unit, (char)(signed char)w, (int)l);
            else if (msg == WM_CHAR)
                done = f->onChar((char)(signed char)w, (int)l);
            else if (msg == WM_KEYUP)
                done = f->onKeyUp((int)w, (int)l);
            else
                done = f->onKeyDown((int)w, (int)l);
            if (done) {
                *result = 0;
                return true;
            }
        }
        break;
    }
    case WM_COMMAND:
        if (onCommand(w, l, result))
            return true;
        break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        *result = callOldProc(msg, w, l);
        // Runs after the old procedure: that call supplies the brush to return, and the colours
        // set on the device context here override the ones it chose.
        onCtlColor(w, l, result);
        return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        // All six messages share one route through processMouseMsg; only the member function
        // called on the target differs. A plain move keeps this initial value.
        MouseHandler handler = &IWindow::onMouseMove;
        switch (msg) {
        case WM_LBUTTONDOWN:
            handler = &IWindow::onLButtonDown;
            break;
        case WM_LBUTTONUP:
            handler = &IWindow::onLButtonUp;
            break;
        case WM_LBUTTONDBLCLK:
            handler = &IWindow::onLButtonDblClick;
            break;
        case WM_RBUTTONDOWN:
            handler = &IWindow::onRButtonDown;
            break;
        case WM_RBUTTONUP:
            handler = &IWindow::onRButtonUp;
            break;
        }
        if (processMouseMsg((int)w, Point((int64_t)l), handler)) {
            *result = 0;
            return true;
        }
        break;
    }
    case WM_MOUSEWHEEL: {
        // Unlike the other mouse messages, the wheel reports its position in screen coordinates.
        Point p = fromScreen(Point((int64_t)l));
        // The cast to short keeps the direction: a high word of 0xFF88 becomes -120 and not 65416.
        if (processMouseWheel((int)LOWORD(w), p, (int)(short)HIWORD(w))) {
            *result = 0;
            return true;
        }
        break;
    }
    case WM_DPICHANGED:
        onDpiChanged(w, l, result);
        break;
    default:
        break;
    }
    *result = callOldProc(msg, w, l);
    return true;
}

// ---------------------------------------------------------------------------
// Handlers

bool IWindow::onDestroy(WPARAM w, LPARAM l, LRESULT* result)
{
    {
        // Listeners are told first, while the handle, children and parent are still in place, and
        // are dropped right after, so none is called for this window later.
        Reference<WindowEvent> e(createWindowEvent(this, WM_DESTROY, 0));
        getWindowNotifier()->notify(this, WM_DESTROY, 0, e);
        getWindowNotifier()->removeAll(this);
    }
    *result = callOldProc(WM_DESTROY, w, l);
    // From here on onSetFocus and onKillFocus ignore this window, so the focus changes caused by
    // the teardown below do not bring it back as the focus window.
    rec->set(WF_DESTROYED, true);
    dropCaptureAndFocus();
    destroyChildren();
    destroyed();
    // The handle and the subclass test are taken before detach, since they describe the binding
    // that detach undoes.
    HWND h = rec->handle;
    bool subclassed = isRealized() && (WNDPROC)getLong(GWLP_WNDPROC) == &IWindow::windowProc &&
                      rec->oldProc != DefWindowProcA;
    detach();
    // A subclassed system control frees its own data at WM_NCDESTROY: once
    // detached nothing would forward that to it, so give its procedure back.
    if (subclassed)
        SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)rec->oldProc);
    IWindow* parent = rec->parent;
    if (parent) {
        parent->remove(this);
        rec->parent = nullptr;
        // The parent is released only if a reference was really taken; a child added to an
        // unrealized parent has none to give back.
        if (rec->parentHeld) {
            rec->parentHeld = false;
            parent->release();
        }
    }
    // May drop the last reference. When the call comes through windowProc, its own hold keeps the
    // object alive until the message is finished.
    if (rec->selfHeld) {
        rec->selfHeld = false;
        release();
    }
    return true;
}

bool IWindow::onSetFocus(WPARAM, LPARAM, LRESULT*)
{
    if (rec->has(WF_DESTROYED))
        return false;
    IWindow* f = focusWindow();
    // If the focus window already lives in this native window, for example a lightweight child, it
    // keeps the focus. Otherwise this window takes it, and the new value is stored before the old
    // window is told.
    if (!f || !f->isRealized() || f->rec->handle != rec->handle) {
        IWindow* old = f;
        focusWindow() = this;
        if (old)
            old->onFocusLost();
    }
    // Read again, because onFocusLost may have moved the focus elsewhere.
    f = focusWindow();
    if (f) {
        f->onFocus();
        f->activateTopParent();
    }
    return false;
}

bool IWindow::onKillFocus(WPARAM, LPARAM, LRESULT*)
{
    if (rec->has(WF_DESTROYED))
        return false;
    IWindow* f = focusOfHandle(rec->handle);
    if (!f)
        return false;
    // Cleared before the call, so onFocusLost already sees no focus window and may set a new one.
    focusWindow() = nullptr;
    f->onFocusLost();
    return rec->handle == nullptr;
}

bool IWindow::onNotify(WPARAM, LPARAM l, LRESULT* result)
{
    NMHDR* hdr = reinterpret_cast<NMHDR*>(l);
    IWindow* w = findWindow(hdr->hwndFrom);
    if (!w)
        return false;
    Reference<WindowEvent> e(createWindowEvent(w, WM_NOTIFY, (int)hdr->code));
    // The listener gets the address of the system's structure, which is valid only while this
    // message is being handled.
    e->setData((uint64_t)(uintptr_t)hdr);
    getWindowNotifier()->notify(w, WM_NOTIFY, (int)hdr->code, e);
    *result = (LRESULT)(int64_t)e->getResult();
    // A listener answering 4 leaves the answer to the control's own procedure.
    return e->getResult() != 4;
}

bool IWindow::onCommand(WPARAM w, LPARAM l, LRESULT* result)
{
    // Menu and accelerator commands carry no control handle, so they end here and go to the old
    // procedure.
    IWindow* win = findWindow((HWND)l);
    if (!win)
        return false;
    Reference<WindowEvent> e(createWindowEvent(win, WM_COMMAND, (int)HIWORD(w)));
    e->setId((int)LOWORD(w));
    getWindowNotifier()->notify(win, WM_COMMAND, (int)HIWORD(w), e);
    *result = (LRESULT)(int64_t)e->getResult();
    return true;
}

bool IWindow::onGetMinMaxInfo(WPARAM, LPARAM l, LRESULT*)
{
    if (!isTopWindow())
        return false;
    MINMAXINFO* mmi = reinterpret_cast<MINMAXINFO*>(l);
    Point lo = computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
    Point hi = computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM);
    // Raises the smallest tracking size to the window's own minimum and caps it at its maximum.
    // With a minimum width of 200 and a maximum of 1000, a system value of 136 becomes 200.
    Point track = clampSize(Point(mmi->ptMinTrackSize.x, mmi->ptMinTrackSize.y), lo, hi);
    mmi->ptMinTrackSize.x = track.x;
    mmi->ptMinTrackSize.y = track.y;
    return false;
}

bool IWindow::onWindowPosChanged(WPARAM, LPARAM, LRESULT*)
{
    RECT r;
    GetWindowRect(rec->handle, &r);
    Rect now(Point(r.left, r.top), Point(r.right - r.left, r.bottom - r.top));
    Point oldSize = rec->bounds.size();
    rec->bounds = now;
    // A pure move only updates the stored bounds; the children are laid out again when the size
    // differs.
    if (!(now.size() == oldSize))
        layout();
    return false;
}

bool IWindow::onSysColorChange(WPARAM w, LPARAM l, LRESULT*)
{
    sysColorsChanged();
    invalidate(false);
    // Windows sends this message to top-level windows only, so it is passed down by hand.
    // Lightweight children are left out, as they have no native window of their own to send to.
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        if (!c->rec->has(WF_LIGHTWEIGHT) && c->isRealized() && c->isShown())
            c->sendMessage(WM_SYSCOLORCHANGE, w, l);
    return false;
}

void IWindow::updateCursor(WPARAM, LPARAM l)
{
    Point p((long)l);
    IWindow* cap = captureWindow();
    // While the mouse is captured, the capturing window decides the cursor, wherever the pointer
    // is. A null cursor leaves the current one.
    HCURSOR c = cap ? cap->getCursor(p) : findChild(p)->getCursor(p);
    if (c)
        SetCursor(c);
}

bool IWindow::processMouseMsg(int keys, Point const& p, MouseHandler handler)
{
    IWindow* cap = captureWindow();
    // With a capture there is no search and no climbing: the capturing window's answer is final.
    if (cap)
        return (cap->*handler)(keys, p);
    // Offers the event to the window under the pointer and climbs through lightweight parents
    // until one handles it. The first native window is the last one asked. A disabled window is
    // passed over, but its lightweight chain is still followed.
    for (IWindow* w = findMouseWindow(p); w;) {
        if (w->isEnabled() && (w->*handler)(keys, p))
            return true;
        if (!w->rec->has(WF_LIGHTWEIGHT))
            return false;
        w = w->rec->parent;
    }
    return false;
}

bool IWindow::processMouseWheel(int keys, Point const& p, int delta)
{
    IWindow* cap = captureWindow();
    if (cap)
        return cap->onMouseWheel(keys, p, delta);
    // The same climb as in processMouseMsg, with the position already converted to client
    // coordinates by the caller.
    for (IWindow* w = findMouseWindow(p); w;) {
        if (w->isEnabled() && w->onMouseWheel(keys, p, delta))
            return true;
        if (!w->rec->has(WF_LIGHTWEIGHT))
            return false;
        w = w->rec->parent;
    }
    return false;
}
