// IWindow: construction, realizing, the children list, visibility, focus and
// geometry. The window procedure and its handlers live in window_proc.cpp.
#include "vuz/window/window.h"

#include "foundation/assert.h"
#include "foundation/stream.h"
#include "vuz/window/notifier.h"
#include "vuz/window/window_event.h"
#include "vuz/window/window_record.h"
#include "vuz/window/text_convert.h"
#include "vuz/window/bounds_context.h"

namespace window_internal {
// The window that has the toolkit's focus, not held. It can be a lightweight window, which shares
// its host's handle, so the focus Windows reports is not enough to tell which one it is. Returned
// by reference so that callers can assign to it.
IWindow*& focusWindow()
{
    static IWindow* w = nullptr;
    return w;
}
// The same for the mouse capture: one toolkit window, not held, kept next to the native capture,
// which belongs to a handle.
IWindow*& captureWindow()
{
    static IWindow* w = nullptr;
    return w;
}
}
using window_internal::captureWindow;
using window_internal::focusWindow;

// Rect takes a position and a size, so the edges are turned into those: 10, 20, 110, 70 gives
// position (10, 20) and size (100, 50).
static Rect makeRect(int l, int t, int r, int b)
{
    return Rect(Point(l, t), Point(r - l, b - t));
}

static Rect toRect(RECT const& r)
{
    return makeRect(r.left, r.top, r.right, r.bottom);
}

static RECT toRECT(Rect const& r)
{
    RECT out = {r.left, r.top, r.right, r.bottom};
    return out;
}

IWindow::IWindow() : unicode(false), rec(new WindowRecord)
{}

IWindow::~IWindow()
{
    // A native window keeps a reference on itself until WM_NCDESTROY/WM_DESTROY;
    // reaching here with a handle means someone released a reference it never took.
    ASSERT(rec->handle == nullptr);
    // rec->parent is cleared before the parent is called, and the reference on the parent is given
    // up after remove(), since releasing it may destroy the parent.
    IWindow* parent = rec->parent;
    if (parent) {
        rec->parent = nullptr;
        parent->remove(this);
        if (rec->parentHeld) {
            rec->parentHeld = false;
            parent->release();
        }
    }
    // The list is unhooked first, so a child that calls back while it is being released finds no
    // list here to change.
    vector<IWindow*>* list = rec->children;
    rec->children = nullptr;
    if (list)
        releaseChildList(list);
    delete rec;
}

// ---------------------------------------------------------------------------
// Virtual defaults

void IWindow::realize(IWindow*)
{}
void IWindow::destroyed()
{}
void IWindow::sysColorsChanged()
{}
void IWindow::showingWindow(bool)
{}
void IWindow::paint(IDC*)
{}
bool IWindow::onLButtonDown(int, Point const&)
{
    return false;
}
bool IWindow::onLButtonUp(int, Point const&)
{
    return false;
}
bool IWindow::onLButtonDblClick(int, Point const&)
{
    return false;
}
bool IWindow::onRButtonDown(int, Point const&)
{
    return false;
}
bool IWindow::onRButtonUp(int, Point const&)
{
    return false;
}
bool IWindow::onMouseMove(int, Point const&)
{
    return false;
}
bool IWindow::onMouseWheel(int, Point const&, int)
{
    return false;
}

HCURSOR IWindow::getCursor(Point const&)
{
    static HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    return arrow;
}

void IWindow::activate()
{}

// A window with lightweight children passes the focus on into them: they share its handle, so
// Windows cannot give it to one of them.
void IWindow::onFocus()
{
    if (rec->has(WF_HAS_LIGHT_CHILDREN))
        focusFirstChild();
}

void IWindow::onFocusLost()
{}

// Climbs from parent to parent, each step naming itself as the child, and stops at a top window,
// so the owner of a dialog does not hear of focus changes inside the dialog.
void IWindow::onChildFocus(IWindow* child)
{
    if (rec->parent && !isTopWindow())
        rec->parent->onChildFocus(this);
}

bool IWindow::onKeyDown(int, int)
{
    return false;
}
bool IWindow::onKeyUp(int, int)
{
    return false;
}

// Tells the WM_CHAR listeners and returns false, so being listened to does not consume the
// character. The character is sign-extended on its way into the event: 0xE9 is passed as
// 0xFFFFFFFFFFFFFFE9, and a listener has to narrow it again.
bool IWindow::onChar(char c, int lParam)
{
    Reference<MsgEvent> e(createMsgEvent(this, (uint64_t)(int64_t)(signed char)c, lParam));
    getWindowNotifier()->notify(this, WM_CHAR, 0, e);
    return false;
}

// By default the UTF-16 unit is dropped and the ANSI character handled; a window that needs
// characters outside the code page has to override this.
bool IWindow::onTypedUnit(unsigned, char ansi, int lParam)
{
    return onChar(ansi, lParam);
}

// The result is an IWindow pointer turned into void*, so a caller must convert it back to IWindow*
// and to no other type. An unknown id gives null.
void* IWindow::cast(unsigned id)
{
    if (id == 1)
        return static_cast<IWindow*>(this);
    return nullptr;
}

bool IWindow::onMsg(unsigned, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

void IWindow::add(IWindow* child)
{
    addBefore(child, nullptr);
}

bool IWindow::isTopWindow()
{
    return false;
}
IWindow* IWindow::getTooltipWindow(Point const&)
{
    return nullptr;
}
bool IWindow::createDragImage(IDragContext*, Point const&)
{
    return false;
}
void IWindow::layout()
{}
Point IWindow::computeSize(int, int)
{
    return Point(0, 0);
}
int IWindow::getBaseline(int height)
{
    return height;
}
void IWindow::dpiChanged()
{}

// The window itself adapts before its children do.
void IWindow::doDpiChange()
{
    dpiChanged();
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        c->doDpiChange();
}

bool IWindow::isMaximized()
{
    return false;
}
void IWindow::maximize(bool)
{}
Rect IWindow::getRestoreBounds()
{
    return getBounds();
}
Color IWindow::getBackground()
{
    return SysColor(COLOR_BTNFACE);
}
Color IWindow::getForeground()
{
    return SysColor(COLOR_BTNTEXT);
}
void IWindow::setBackground(Color const&)
{}
void IWindow::setForeground(Color const&)
{}

int IWindow::getDialogCode(MSG* msg)
{
    // A lightweight or unrealized window has no native control to ask. The handle of a lightweight
    // one is its host's, and the message would bring the host's answer.
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return hasTabStop() ? 0 : DLGC_STATIC;
    return (int)SendMessageA(rec->handle, WM_GETDLGCODE, 0, (LPARAM)msg);
}

// ---------------------------------------------------------------------------
// Destruction

void IWindow::destroy()
{
    // Windows sends no WM_DESTROY for a lightweight window, so the steps are done by hand:
    // listeners are told while the window is still whole, then the children, the focus, the parent
    // link and the handle go. A native window only needs DestroyWindow here.
    if (rec->has(WF_LIGHTWEIGHT)) {
        // A lightweight window is destroyed once; a second call finds it unbound.
        if (rec->has(WF_DESTROYED))
            return;
        {
            Reference<WindowEvent> e(createWindowEvent(this, WM_DESTROY, 0));
            getWindowNotifier()->notify(this, WM_DESTROY, 0, e);
            getWindowNotifier()->removeAll(this);
        }
        // Set before the children and handlers run, so a destroy() called from one of them returns
        // at once.
        rec->set(WF_DESTROYED, true);
        destroyChildren();
        dropCaptureAndFocus();
        destroyed();
        IWindow* parent = rec->parent;
        // remove() gives up the list's reference on this window, and parentHeld stands for this
        // window's reference on the parent. The object outlives both steps through the reference
        // selfHeld stands for.
        if (parent) {
            parent->remove(this);
            rec->parent = nullptr;
            if (rec->parentHeld) {
                rec->parentHeld = false;
                parent->release();
            }
        }
        rec->handle = nullptr;
        // The window's own reference goes last: release() may delete this object, so rec must not
        // be touched after it, and selfHeld is cleared before it.
        if (rec->selfHeld) {
            rec->selfHeld = false;
            release();
        }
        return;
    }
    if (isRealized()) {
        if (!DestroyWindow(rec->handle))
            cout << "DestroyWindow failed " << (unsigned)GetLastError() << endl;
    }
}

void IWindow::destroyChildren()
{
    // With the list unhooked, a child's destroy() calls remove() here and finds no list, so no
    // slot changes during the loop and releaseChildList gives up each reference once. Only
    // lightweight children are destroyed by hand; DestroyWindow takes native child windows down
    // with their parent.
    vector<IWindow*>* list = rec->children;
    rec->children = nullptr;
    if (!list)
        return;
    for (unsigned i = 0; i < list->size(); ++i) {
        IWindow* c = (*list)[i];
        if (c && c->rec->has(WF_LIGHTWEIGHT))
            c->destroy();
    }
    releaseChildList(list);
}

void IWindow::releaseChildList(vector<IWindow*>* list)
{
    for (unsigned i = 0; i < list->size(); ++i) {
        IWindow* c = (*list)[i];
        if (!c)
            continue;
        // A child that does not hold us (never realized, or its list is being torn
        // down) must not try to leave us later.
        if (c->rec->parent == this && !c->rec->parentHeld)
            c->rec->parent = nullptr;
        c->release();
    }
    delete list;
}

void IWindow::addDestroyListener(EventListener* l)
{
    getWindowNotifier()->addListener(this, l, WM_DESTROY, 0);
}

void IWindow::removeDestroyListener(EventListener* l)
{
    getWindowNotifier()->removeListener(this, l, WM_DESTROY, 0);
}

// ---------------------------------------------------------------------------
// Realizing

static void holdParent(WindowRecord* rec, IWindow* parent)
{
    // A parent that is recorded but not yet held, as addBefore leaves it, is retained here; one
    // already held is not retained twice. The new parent is retained before the old one is
    // released, so that letting go of the old one cannot destroy the new one.
    if (rec->parent == parent && rec->parentHeld)
        return;
    if (parent)
        parent->retain();
    if (rec->parent && rec->parentHeld)
        rec->parent->release();
    rec->parent = parent;
    rec->parentHeld = parent != nullptr;
}

bool IWindow::createWindow(IWindow* parent, string const& className, unsigned style, unsigned exStyle,
                           void* createParam, bool wide)
{
    // Set first, because getLong and setLong choose between the A and W calls by it.
    unicode = wide;
    // Created hidden whatever the style asks for: parentVisibilityChanged shows the window later,
    // after its children and layout() are done.
    style &= ~WS_VISIBLE;
    void* param = createParam ? createParam : static_cast<void*>(this);
    Rect b = rec->bounds;
    HWND parentHandle = parent ? parent->getHandle() : nullptr;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND h;
    if (wide) {
        cout << "create unicode window" << endl;
        vector<wchar_t> cls = utf8ToWide(className);
        vector<wchar_t> txt = utf8ToWide(rec->text);
        h = CreateWindowExW(exStyle, &cls[0], &txt[0], style, b.left, b.top, b.right - b.left,
                            b.bottom - b.top, parentHandle, nullptr, instance, param);
    } else {
        h = CreateWindowExA(exStyle, className.c_str(), rec->text.c_str(), style, b.left, b.top,
                            b.right - b.left, b.bottom - b.top, parentHandle, nullptr, instance, param);
    }
    if (!h) {
        cout << "ERROR: createWindow failed error=" << (unsigned)GetLastError() << endl;
        return false;
    }
    attachTo(h, true);
    holdParent(rec, parent);
    // The native window keeps its object alive through one reference; selfHeld stops a second
    // realizing from taking another.
    if (!rec->selfHeld) {
        rec->selfHeld = true;
        retain();
    }
    // A window of a system class, such as an edit control, comes with its own procedure. That one
    // is kept in oldProc and windowProc takes its place, except for a wide window, where setLong
    // leaves it alone.
    if ((WNDPROC)getLong(GWLP_WNDPROC) != &IWindow::windowProc) {
        rec->oldProc = (WNDPROC)getLong(GWLP_WNDPROC);
        setLong(GWLP_WNDPROC, (uint64_t)(uintptr_t)&IWindow::windowProc);
    }
    // From here on the native window has the text, and getText and setText go to it; a copy left
    // here would grow stale.
    rec->text = string();
    // Before realizing, setEnabled only sets the flag, so a window disabled early is disabled for
    // Windows now.
    if (!rec->has(WF_ENABLED))
        setEnabled(false);
    return true;
}

// Makes no native window: this one borrows the handle of the host, which must be realized already.
// Calls through rec->handle therefore act on the host, and code has to test WF_LIGHTWEIGHT where
// that is not wanted. The bounds are in the host's client coordinates.
bool IWindow::createLightweight(IWindow* host)
{
    if (!host)
        return false;
    holdParent(rec, host);
    if (!rec->selfHeld) {
        rec->selfHeld = true;
        retain();
    }
    rec->set(WF_LIGHTWEIGHT, true);
    rec->handle = host->getHandle();
    return true;
}

// Wraps a handle made elsewhere: no property is set on it, its procedure is not replaced and no
// self reference is taken, so the native window does not keep this object alive.
bool IWindow::createAlienWindow(IWindow* parent, HWND handle)
{
    attachTo(handle, false);
    holdParent(rec, parent);
    return true;
}

// Realizes the window before its children, since they need its handle. A lightweight child marks
// its parent, and a native parent also becomes self-painted, because the child has no native
// window to paint in.
void IWindow::create(IWindow* parent)
{
    realize(parent);
    for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
        c->create(this);
        if (c->rec->has(WF_LIGHTWEIGHT)) {
            rec->set(WF_HAS_LIGHT_CHILDREN, true);
            if (!rec->has(WF_LIGHTWEIGHT))
                rec->set(WF_SELF_PAINTED, true);
        }
    }
    // Comes after the children, so a window that becomes shown here lays out and shows a subtree
    // that has been realized. A top window does not depend on whether its owner is shown.
    if (rec->parent && !isTopWindow())
        parentVisibilityChanged(rec->parent->isShown());
    else
        parentVisibilityChanged(true);
}

// The old handle is let go before the new one is stored, because detach() works on rec->handle.
// Attaching the same handle again changes nothing.
void IWindow::attachTo(HWND handle, bool setProperty)
{
    if (handle == rec->handle)
        return;
    detach();
    rec->handle = handle;
    if (handle && setProperty) {
        window_internal::ensurePropertyAtom();
        window_internal::setProperty(this, handle);
    }
}

void IWindow::detach()
{
    if (isRealized() && (WNDPROC)getLong(GWLP_WNDPROC) == &IWindow::windowProc)
        window_internal::removeProperty(this, rec->handle);
    rec->handle = nullptr;
}

HWND IWindow::getHandle()
{
    ASSERT(rec->handle != nullptr);
    return rec->handle;
}

bool IWindow::isRealized()
{
    return rec->handle != nullptr;
}

LONG_PTR IWindow::getLong(int index)
{
    // The call has to match the window's character set: for GWLP_WNDPROC the other one may return
    // a special handle instead of the procedure's address, and comparing it with windowProc would
    // fail.
    return unicode ? GetWindowLongPtrW(rec->handle, index) : GetWindowLongPtrA(rec->handle, index);
}

void IWindow::setLong(int index, uint64_t value)
{
    if (!unicode) {
        SetWindowLongPtrA(rec->handle, index, (LONG_PTR)value);
        return;
    }
    // A wide window keeps its class procedure: it is found through its property,
    // so reflected notifications still reach it.
    if (index == GWLP_WNDPROC)
        return;
    SetWindowLongPtrW(rec->handle, index, (LONG_PTR)value);
}

int IWindow::getStyle()
{
    return (int)getLong(GWL_STYLE);
}
void IWindow::setStyle(int style)
{
    setLong(GWL_STYLE, (uint64_t)(uint32_t)style);
}
int IWindow::getExStyle()
{
    return (int)getLong(GWL_EXSTYLE);
}

string IWindow::getClass()
{
    char buf[256];
    int n = GetClassNameA(rec->handle, buf, sizeof buf);
    return string(buf, n > 0 ? (unsigned)n : 0u);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT IWindow::sendMessage(unsigned msg, WPARAM w, LPARAM l)
{
    return SendMessageA(rec->handle, msg, w, l);
}

bool IWindow::postMessage(unsigned msg, WPARAM w, LPARAM l)
{
    return PostMessageA(rec->handle, msg, w, l) != 0;
}

void IWindow::createAccelerators(vector<ACCEL> const& entries)
{
    // The old table is destroyed: nothing else refers to it once replaced.
    HACCEL old = rec->accelerators;
    rec->accelerators = CreateAcceleratorTableA(const_cast<ACCEL*>(entries.size() ? &entries[0] : nullptr),
                                                (int)entries.size());
    if (old)
        DestroyAcceleratorTable(old);
}

namespace {
// The command of the virtual-key entry that a key press with the modifiers held now
// matches, or -1.
int virtualKeyCommand(HACCEL table, WPARAM key)
{
    // Called without a buffer to get the number of entries, then again to copy them.
    int count = CopyAcceleratorTableA(table, nullptr, 0);
    if (count <= 0)
        return -1;
    vector<ACCEL> entries;
    entries.resize((uint32_t)count);
    count = CopyAcceleratorTableA(table, &entries[0], count);
    // A negative GetKeyState means the key is down. The comparison below wants exactly the
    // modifiers held: an entry for Ctrl+S does not match while Ctrl+Shift+S is pressed.
    BYTE held = (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) |
                (GetKeyState(VK_MENU) < 0 ? FALT : 0);
    for (int i = 0; i < count; ++i) {
        const ACCEL& a = entries[(uint32_t)i];
        if ((a.fVirt & FVIRTKEY) && a.key == key && (a.fVirt & (FCONTROL | FSHIFT | FALT)) == held)
            return a.cmd;
    }
    return -1;
}
}  // namespace

bool IWindow::translateAccelerator(MSG* msg)
{
    if (!isRealized() || !rec->accelerators)
        return false;
    // The virtual-key entries are matched here: the system's translation refuses every
    // command while a window holds the mouse, and the launcher holds it whenever the
    // pointer rests on one of its rows, where it usually is just after a click on one.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        // A match is settled in this block. Key presses without one, and other messages, go on to
        // the system's translation at the end, which also serves entries given as characters.
        int command = virtualKeyCommand(rec->accelerators, msg->wParam);
        if (command >= 0) {
            // Behind a modal window (the main window disabled) the key goes on to it.
            if (!IsWindowEnabled(rec->handle))
                return false;
            // A greyed menu item of the command is not run by its key either.
            HMENU menu = GetMenu(rec->handle);
            // GetMenuState answers -1 for a command the menu does not have; that counts like
            // having no menu, and the command runs.
            UINT state = menu ? GetMenuState(menu, (UINT)command, MF_BYCOMMAND) : (UINT)-1;
            if (state != (UINT)-1 && (state & (MF_GRAYED | MF_DISABLED)))
                return true;
            // The command may close this window and drop its last other reference, so one is held
            // until the return. The 1 in the high word marks the WM_COMMAND as coming from an
            // accelerator.
            Reference<IWindow> keep(this);
            SendMessageA(rec->handle, WM_COMMAND, MAKEWPARAM((WORD)command, 1), 0);
            return true;
        }
    }
    return TranslateAcceleratorA(rec->handle, rec->accelerators, msg) != 0;
}

// ---------------------------------------------------------------------------
// Text

string IWindow::getText()
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return rec->text;
    // Windows may report more than the real length, so the number of units copied decides how long
    // the result is. The buffer has one more for the closing NUL.
    int n = GetWindowTextLengthA(rec->handle);
    if (n <= 0)
        return string();
    if (unicode) {
        vector<wchar_t> buf;
        buf.resize((unsigned)n + 1, 0);
        int got = GetWindowTextW(rec->handle, &buf[0], n + 1);
        return wideToUtf8(&buf[0], got > 0 ? got : 0);
    }
    vector<char> buf;
    buf.resize((unsigned)n + 1, 0);
    int got = GetWindowTextA(rec->handle, &buf[0], n + 1);
    return string(&buf[0], got > 0 ? (unsigned)got : 0u);
}

void IWindow::setText(string const& text)
{
    if (!rec->has(WF_LIGHTWEIGHT) && isRealized()) {
        if (unicode) {
            vector<wchar_t> w = utf8ToWide(text);
            SetWindowTextW(rec->handle, &w[0]);
        } else {
            SetWindowTextA(rec->handle, text.c_str());
        }
        return;
    }
    // There is no native text to set, so it stays in the record; createWindow hands it to the
    // native window if one is made later.
    rec->text = text;
}

string IWindow::getTrimmedText()
{
    string t = getText();
    // Only spaces and tabs are trimmed; line breaks stay. For "  ab\t" first is 2 and last is 3,
    // so two characters are taken. Text of blanks alone gives an empty string.
    unsigned first = t.findFirstNotOf(" \t", 0);
    if (first == (unsigned)-1)
        return string();
    unsigned last = t.findLastNotOf(" \t", (unsigned)-1);
    return t.substr(first, last - first + 1);
}

// ---------------------------------------------------------------------------
// Geometry

Rect IWindow::getBounds()
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return rec->bounds;
    RECT r;
    GetWindowRect(rec->handle, &r);
    // Only a child window's position is relative to its native parent; for an
    // owned popup GetParent names the owner, yet setBounds places it in screen
    // coordinates, so its bounds stay screen coordinates too.
    if (rec->parent && (GetWindowLongA(rec->handle, GWL_STYLE) & WS_CHILD)) {
        HWND p = GetParent(rec->handle);
        // Only the corner is converted; the width and height are those of the window rectangle.
        // With the parent's client area starting at 250 on the screen, a window at 300 gets left =
        // 50.
        POINT tl = {r.left, r.top};
        ScreenToClient(p, &tl);
        return makeRect(tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top));
    }
    return toRect(r);
}

Rect IWindow::getClientAreaBounds()
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return rec->bounds;
    RECT r;
    GetClientRect(rec->handle, &r);
    return toRect(r);
}

Point IWindow::clientAreaToFrame(Point size)
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return size;
    // The wanted client size and the resulting frame are both limited to 0x4000 (16384): a width
    // of 20000 gives 16384 with the borders included, and a negative width counts as 0.
    int w = size.x < 0 ? 0 : (size.x > 0x4000 ? 0x4000 : size.x);
    int h = size.y < 0 ? 0 : (size.y > 0x4000 ? 0x4000 : size.y);
    RECT r = {0, 0, w, h};
    AdjustWindowRectEx(&r, (DWORD)getStyle(), GetMenu(rec->handle) != nullptr, (DWORD)getExStyle());
    // AdjustWindowRectEx moves the left and top edges below 0, so the size is the difference of
    // the edges: with borders of 8, a width of 100 becomes -8 to 108, which is 116.
    int fw = r.right - r.left, fh = r.bottom - r.top;
    return Point(fw > 0x4000 ? 0x4000 : fw, fh > 0x4000 ? 0x4000 : fh);
}

Point IWindow::frameToClientArea(Point size)
{
    if (rec->has(WF_LIGHTWEIGHT))
        return size;
    // The frame of an empty client area is just the borders, caption and menu. If that is 16 x 39,
    // a 300 x 200 window leaves 284 x 161; a window smaller than its frame leaves 0.
    Point frame = clientAreaToFrame(Point(0, 0));
    int w = size.x - frame.x, h = size.y - frame.y;
    return Point(w < 0 ? 0 : w, h < 0 ? 0 : h);
}

Point IWindow::toScreen(Point p)
{
    // For a lightweight window the origin is the corner of the host's client area and not its own
    // corner. Its bounds use the same origin, so they convert without an offset.
    POINT pt = {p.x, p.y};
    ClientToScreen(rec->handle, &pt);
    return Point(pt.x, pt.y);
}

Point IWindow::fromScreen(Point p)
{
    POINT pt = {p.x, p.y};
    ScreenToClient(rec->handle, &pt);
    return Point(pt.x, pt.y);
}

bool IWindow::getWindowPlacement(void* wp)
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized())
        return false;
    WINDOWPLACEMENT* p = static_cast<WINDOWPLACEMENT*>(wp);
    p->length = sizeof(WINDOWPLACEMENT);
    return GetWindowPlacement(rec->handle, p) != 0;
}

bool IWindow::setWindowPlacement(void* wp)
{
    if (!isRealized() || rec->has(WF_LIGHTWEIGHT))
        return false;
    WINDOWPLACEMENT* p = static_cast<WINDOWPLACEMENT*>(wp);
    // SetWindowPlacement shows and hides the window without going through setVisible, so the flags
    // and the children are updated here: before the call when it shows, so the children are ready,
    // and after it when it hides.
    if (!isShown()) {
        if (p->showCmd != 0) {
            rec->set(WF_VISIBLE | WF_SHOWN, true);
            for (IWindow* c = getChild(nullptr); c; c = getChild(c))
                c->parentVisibilityChanged(true);
        }
        if (p->showCmd == SW_SHOWNORMAL)
            setBounds(nullptr, toRect(p->rcNormalPosition), 0);
        else if (p->showCmd == SW_SHOWMAXIMIZED)
            setBounds(nullptr, makeRect(0, 0, p->ptMaxPosition.x, p->ptMaxPosition.y), 0);
    }
    bool ok = SetWindowPlacement(rec->handle, p) != 0;
    if (isShown() && p->showCmd == SW_HIDE) {
        rec->set(WF_VISIBLE | WF_SHOWN, false);
        for (IWindow* c = getChild(nullptr); c; c = getChild(c))
            c->parentVisibilityChanged(false);
    }
    return ok;
}

bool IWindow::isMinimized()
{
    // Goes by the empty client area of a minimized window, so a window squeezed to no client width
    // for another reason counts too.
    return getClientAreaBounds().size().x == 0;
}

Rect getWorkArea(Rect const& r)
{
    RECT rr = toRECT(r);
    HMONITOR m = MonitorFromRect(&rr, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi;
    mi.cbSize = sizeof mi;
    // Without monitor information the work area of the primary monitor is the answer.
    if (!m || !GetMonitorInfoA(m, &mi)) {
        RECT wa;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
        return toRect(wa);
    }
    return toRect(mi.rcWork);
}

void IWindow::centerOver(Point size, IWindow* over)
{
    // Without a visible window to centre over, ref stays empty and the work area takes its place.
    // The size is cut to the work area, but the position is not: a window 200 wide over one from
    // 100 to 500 goes to 100 + (400 - 200) / 2 = 200.
    Rect ref = (over && over->isVisible()) ? over->getBounds() : makeRect(0, 0, 0, 0);
    Rect work = getWorkArea(ref);
    if (ref.right - ref.left == 0 && ref.bottom - ref.top == 0)
        ref = work;
    int ww = work.right - work.left, wh = work.bottom - work.top;
    if (size.x > ww)
        size.x = ww;
    if (size.y > wh)
        size.y = wh;
    int x = ref.left + ((ref.right - ref.left) - size.x) / 2;
    int y = ref.top + ((ref.bottom - ref.top) - size.y) / 2;
    setBounds(nullptr, Rect(Point(x, y), size), 0);
}

void fitWindowInTheRect(Rect& r, Point const& minSize, Rect const& area)
{
    // The order counts: the rectangle is first moved inside at the left and top, then grown to
    // minSize, and only then checked at the right and bottom, since the growth may push it over
    // those edges.
    if (r.left < area.left) {
        r.right += area.left - r.left;
        r.left = area.left;
    }
    if (r.top < area.top) {
        r.bottom += area.top - r.top;
        r.top = area.top;
    }
    if (r.right - r.left < minSize.x)
        r.right = r.left + minSize.x;
    if (r.bottom - r.top < minSize.y)
        r.bottom = r.top + minSize.y;
    if (r.right > area.right) {
        // If the room on the left covers the overhang, the rectangle slides; otherwise it spans
        // the area. In an area from 0 to 450, 100 to 500 slides to 50 to 450, while 20 to 500 has
        // only 20 to give for an overhang of 50 and becomes 0 to 450. A minimum wider than the
        // area wins and sticks out on the right.
        if (r.left - area.left < r.right - area.right) {
            int aw = area.right - area.left;
            r.left = area.left;
            r.right = area.left + (aw > minSize.x ? aw : minSize.x);
        } else {
            int d = r.right - area.right;
            r.left -= d;
            r.right -= d;
        }
    }
    if (r.bottom > area.bottom) {
        // The same for the height, with the two cases in the opposite order.
        if (r.top - area.top >= r.bottom - area.bottom) {
            int d = r.bottom - area.bottom;
            r.top -= d;
            r.bottom -= d;
        } else {
            int ah = area.bottom - area.top;
            r.top = area.top;
            r.bottom = area.top + (ah > minSize.y ? ah : minSize.y);
        }
    }
}

void fitWindowInMonitor(Rect& r, Point const& minSize)
{
    fitWindowInTheRect(r, minSize, getWorkArea(r));
}

// ---------------------------------------------------------------------------
// Visibility and painting

bool IWindow::setVisible(bool v)
{
    if (v == rec->has(WF_VISIBLE))
        return true;
    rec->set(WF_VISIBLE, v);
    // A window without a parent, like a top window, counts as having a shown parent.
    bool parentShown = (rec->parent && !isTopWindow()) ? rec->parent->isShown() : true;
    parentVisibilityChanged(parentShown);
    return true;
}

bool IWindow::isVisible()
{
    return rec->has(WF_VISIBLE);
}
bool IWindow::isShown()
{
    return rec->has(WF_SHOWN);
}

void IWindow::parentVisibilityChanged(bool parentShown)
{
    // WF_VISIBLE is what was asked of this window; WF_SHOWN also takes in its parents up to the
    // top window. An unchanged result ends the walk here, since nothing changes for the children
    // either.
    bool shown = rec->has(WF_VISIBLE) && parentShown;
    if (shown == rec->has(WF_SHOWN))
        return;
    rec->set(WF_SHOWN, shown);
    // The native window is hidden before its children change, and shown only after they and
    // layout() are done, so the steps in between are not seen. SW_SHOWNA shows it without
    // activating it.
    bool native = isRealized() && !rec->has(WF_LIGHTWEIGHT);
    if (native && !shown)
        ShowWindow(rec->handle, SW_HIDE);
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        c->parentVisibilityChanged(shown);
    if (shown) {
        layout();
        if (native)
            ShowWindow(rec->handle, SW_SHOWNA);
    }
    // InvalidateRect is called directly because invalidate() does nothing for a window that is not
    // shown, and the place of a lightweight window that was just hidden must still be repainted by
    // the host.
    if (isRealized() && rec->has(WF_LIGHTWEIGHT)) {
        RECT r = toRECT(rec->bounds);
        InvalidateRect(rec->handle, &r, FALSE);
    }
    showingWindow(shown);
    // A hidden window must not keep the focus. The variable is cleared before SetFocus, which
    // sends WM_KILLFOCUS before it returns.
    if (!shown && focusWindow() == this) {
        focusWindow() = nullptr;
        SetFocus(nullptr);
        onFocusLost();
    }
}

bool IWindow::invalidate(Rect const& r, bool erase)
{
    if (isRealized() && isShown()) {
        RECT rr = toRECT(r);
        return InvalidateRect(rec->handle, &rr, erase) != 0;
    }
    return true;
}

bool IWindow::invalidate(bool erase)
{
    if (!isShown())
        return true;
    // The handle is the host's, so without a rectangle the whole host would be repainted.
    if (rec->has(WF_LIGHTWEIGHT))
        return invalidate(rec->bounds, erase);
    if (isRealized())
        return InvalidateRect(rec->handle, nullptr, erase) != 0;
    return true;
}

bool IWindow::update()
{
    if (!isRealized())
        return false;
    return UpdateWindow(rec->handle) != 0;
}

void IWindow::lockUpdate()
{
    LockWindowUpdate(rec->handle);
}
void IWindow::unlockUpdate()
{
    LockWindowUpdate(nullptr);
}

bool IWindow::vScroll(int dy, Rect const& r, int flags)
{
    RECT rr = toRECT(r);
    // The invalidating flags are taken out of the call; instead the strip that the scroll uncovers
    // is invalidated and painted at once. For r from 0 to 100, dy = -20 uncovers 80 to 100 and dy
    // = 20 uncovers 0 to 20.
    ScrollWindowEx(rec->handle, 0, dy, &rr, &rr, nullptr, nullptr, flags & ~(SW_INVALIDATE | SW_ERASE));
    if (flags & (SW_INVALIDATE | SW_ERASE)) {
        Rect strip = dy < 0 ? makeRect(r.left, r.bottom + dy, r.right, r.bottom)
                            : makeRect(r.left, r.top, r.right, r.top + dy);
        invalidate(strip, (flags & SW_ERASE) != 0);
        update();
    }
    return true;
}

bool IWindow::hScroll(int dx, Rect const& r, int flags)
{
    RECT rr = toRECT(r);
    return ScrollWindowEx(rec->handle, dx, 0, &rr, nullptr, nullptr, nullptr, flags) != 0;
}

// ---------------------------------------------------------------------------
// Enabling, focus and capture

bool IWindow::isEnabled()
{
    return rec->has(WF_ENABLED);
}

void IWindow::setEnabled(bool e)
{
    rec->set(WF_ENABLED, e);
    if (!isRealized())
        return;
    // For a lightweight window EnableWindow would act on the host and so on its other children;
    // there the flag alone counts.
    if (!rec->has(WF_LIGHTWEIGHT))
        EnableWindow(rec->handle, e);
    dropCaptureAndFocus();
    invalidate(false);
}

void IWindow::dropCaptureAndFocus()
{
    // Each variable is cleared before the Windows call, which sends WM_CAPTURECHANGED or
    // WM_KILLFOCUS before it returns, so a handler already finds this window without capture or
    // focus.
    if (captureWindow() == this) {
        captureWindow() = nullptr;
        ReleaseCapture();
    }
    if (focusWindow() == this) {
        focusWindow() = nullptr;
        SetFocus(nullptr);
        onFocusLost();
    }
}

bool IWindow::requestFocus()
{
    // The result is false only for a disabled window; an unrealized one gets true although the
    // focus does not move.
    if (focusWindow() == this || !isRealized())
        return true;
    if (!rec->has(WF_ENABLED))
        return false;
    IWindow* old = focusWindow();
    focusWindow() = this;
    bool notifyHere = false;
    if (old) {
        // Two windows on one handle, such as two lightweight children of one host, pass the focus
        // between them without Windows noticing: SetFocus would send no message, so the new one is
        // told below.
        old->onFocusLost();
        if (old->isRealized() && old->rec->handle == rec->handle)
            notifyHere = true;
    }
    if (!notifyHere) {
        if (GetFocus() == rec->handle) {
            notifyHere = true;
        } else {
            // SetFocus returns the window that had the focus before. When that was another one,
            // the method ends here and does not call onFocus itself.
            HWND previous = SetFocus(rec->handle);
            if (previous != rec->handle)
                return true;
            notifyHere = true;
        }
    }
    // Read again, since onFocusLost or a message sent during SetFocus may have moved or cleared
    // the focus.
    IWindow* f = focusWindow();
    if (!f)
        return true;
    f->onFocus();
    if (f->rec->parent)
        f->rec->parent->onChildFocus(f);
    f->activateTopParent();
    return true;
}

bool IWindow::hasFocus()
{
    return focusWindow() == this;
}

IWindow* IWindow::getFocusWindow()
{
    if (focusWindow())
        return focusWindow();
    // The native focus may be in a child window the toolkit does not know, so its native parents
    // are tried until one belongs to a toolkit window.
    for (HWND h = GetFocus(); h; h = GetParent(h)) {
        IWindow* w = findWindow(h);
        if (w)
            return w;
    }
    return nullptr;
}

void IWindow::setTabStop(bool on)
{
    rec->set(WF_TAB_STOP, on);
}
bool IWindow::hasTabStop()
{
    return rec->has(WF_TAB_STOP);
}

bool IWindow::captureCursor()
{
    captureWindow() = this;
    // SetCapture answers the previous capture window: what matters is who holds the
    // capture now.
    SetCapture(rec->handle);
    return rec->handle != nullptr && GetCapture() == rec->handle;
}

bool IWindow::releaseCursor()
{
    // Only the recorded window may end the capture, so a late call cannot take it from a window
    // that captured the mouse since.
    if (captureWindow() != this)
        return false;
    captureWindow() = nullptr;
    return ReleaseCapture() != 0;
}

bool IWindow::hasCapturedCursor()
{
    // Both must agree: windows on one handle share the native capture, and Windows can take the
    // capture away without this variable being changed here.
    return GetCapture() == rec->handle && captureWindow() == this;
}

bool IWindow::showCursor(bool show)
{
    return ShowCursor(show) != 0;
}

bool IWindow::isActive()
{
    return !rec->has(WF_LIGHTWEIGHT) && isRealized() && GetActiveWindow() == rec->handle;
}

void IWindow::activateTopParent()
{
    IWindow* top = getTopParent();
    if (top)
        top->activate();
}

// ---------------------------------------------------------------------------
// Children

void IWindow::addBefore(IWindow* child, IWindow* before)
{
    if (child->rec->parent) {
        cout << "ERROR: adding window to more than one parent" << endl;
        ASSERT(false);
    }
    // The parent is recorded but not held: the list holds the child, and a listed child starts to
    // hold its parent only when realizing calls holdParent. An unrealized tree therefore has no
    // cycle of references and can simply be released.
    child->rec->index = 0;
    child->rec->parent = this;
    child->rec->parentHeld = false;
    if (!child->isTopWindow()) {
        child->retain();
        if (!rec->children)
            rec->children = new vector<IWindow*>();
        unsigned size = rec->children->size();
        unsigned pos = size;
        // before must be a child of this window, as only its index is looked at here.
        if (before && before->rec->index < size)
            pos = before->rec->index;
        child->rec->index = pos;
        rec->children->insert(rec->children->begin() + pos, child);
        // The insertion has shifted the windows behind it by one slot, so their indexes are
        // renewed; appending shifts none.
        if (before)
            compactChildren();
    } else {
        // Nothing lists a top window, so nothing would tell it when an unrealized
        // owner goes away: it holds its owner from the start instead.
        retain();
        child->rec->parentHeld = true;
    }
    // Under a realized window the child is created at once; otherwise a listed child waits for
    // this window's create().
    if (isRealized())
        child->create(this);
    if (child->rec->has(WF_LIGHTWEIGHT)) {
        rec->set(WF_HAS_LIGHT_CHILDREN, true);
        if (!rec->has(WF_LIGHTWEIGHT))
            rec->set(WF_SELF_PAINTED, true);
    }
}

void IWindow::remove(IWindow* child)
{
    vector<IWindow*>* list = rec->children;
    if (!list)
        return;
    // The slot is compared with the child, because a window already removed, or a top window,
    // which is not listed, can still name this parent and carry an index that now belongs to a
    // sibling.
    unsigned i = child->rec->index;
    if (i >= list->size() || (*list)[i] != child)
        return;
    (*list)[i] = nullptr;
    // The slot is emptied and not erased, so the siblings' indexes still hold. The list is rebuilt
    // only when the slot before is filled, so removing the children from the front on does not
    // copy it each time.
    if (i > 0 && (*list)[i - 1] != nullptr)
        compactChildren();
    // Comes last, as this may be the final reference on the child.
    child->release();
}

void IWindow::compactChildren()
{
    vector<IWindow*>* old = rec->children;
    if (!old)
        return;
    // Copies the windows in order without the empty slots and renews their indexes: in A, empty, C
    // the index of C goes from 2 to 1.
    vector<IWindow*>* list = new vector<IWindow*>();
    for (unsigned i = 0; i < old->size(); ++i) {
        IWindow* c = (*old)[i];
        if (!c)
            continue;
        c->rec->index = list->size();
        list->push_back(c);
    }
    rec->children = list;
    delete old;
}

bool IWindow::setZOrder(unsigned pos)
{
    IWindow* p = rec->parent;
    if (!p || !p->rec->children)
        return false;
    vector<IWindow*>* list = p->rec->children;
    unsigned i = rec->index;
    // A window that was removed from the list keeps its parent recorded but is
    // no longer held by it: putting it back would list an unheld pointer.
    if (i >= list->size() || (*list)[i] != this)
        return false;
    (*list)[i] = nullptr;
    // pos counts the slots as they are with this window's own slot emptied but still there. In A,
    // B, C, moving A to 2 gives empty, B, A, C and after compaction B, A, C; moving it to 1 keeps
    // the order. The list's reference moves along, so no retain is needed.
    unsigned at = pos < list->size() ? pos : list->size();
    list->insert(list->begin() + at, this);
    p->compactChildren();
    return true;
}

uint32_t IWindow::getZOrder()
{
    return rec->index;
}
IWindow* IWindow::getParent()
{
    return rec->parent;
}

IWindow* IWindow::getTopParent()
{
    // Gives null when the chain of parents ends without a top window, where layoutRoot would
    // return the last window of the chain.
    for (IWindow* w = this; w; w = w->rec->parent)
        if (w->isTopWindow())
            return w;
    return nullptr;
}

IWindow* IWindow::getChild(IWindow* after)
{
    vector<IWindow*>* list = rec->children;
    if (!list)
        return nullptr;
    // Continues from the recorded index, so after must be a child of this window with a current
    // index. Null starts at the front, and empty slots are skipped.
    unsigned i = after ? after->rec->index + 1 : 0;
    for (; i < list->size(); ++i)
        if ((*list)[i])
            return (*list)[i];
    return nullptr;
}

IWindow* IWindow::getLastChild()
{
    vector<IWindow*>* list = rec->children;
    if (!list)
        return nullptr;
    for (unsigned i = list->size(); i > 0; --i)
        if ((*list)[i - 1])
            return (*list)[i - 1];
    return nullptr;
}

unsigned IWindow::getChildrenCount()
{
    vector<IWindow*>* list = rec->children;
    unsigned n = 0;
    if (list)
        for (unsigned i = 0; i < list->size(); ++i)
            if ((*list)[i])
                ++n;
    return n;
}

void IWindow::getVisibleChildren(vector<IWindow*>& out)
{
    // A window comes before its own descendants. A hidden or disabled one is left out with its
    // whole subtree. The results are added to out, which is not cleared first.
    for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
        if (!c->isShown() || !c->isEnabled())
            continue;
        out.push_back(c);
        c->getVisibleChildren(out);
    }
}

IWindow* IWindow::findChild(Point p)
{
    IWindow* w = this;
    // p stays the same on the way down, because lightweight windows at any depth have their bounds
    // in the client coordinates of the host whose handle they share. The first shown child in list
    // order that contains p wins, so of two that overlap the earlier one gets it.
    while (w->rec->has(WF_HAS_LIGHT_CHILDREN)) {
        IWindow* hit = nullptr;
        for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c)) {
            if (c->rec->has(WF_LIGHTWEIGHT) && c->isShown() && c->rec->bounds.includes(p)) {
                hit = c;
                break;
            }
        }
        if (!hit)
            return w;
        w = hit;
    }
    return w;
}

IWindow* IWindow::findMouseWindow(Point p)
{
    // The capture counts only within the same native window; there it wins over whatever lies
    // under p.
    IWindow* cap = captureWindow();
    if (cap && cap->rec->handle == rec->handle)
        return cap;
    return findChild(p);
}

IWindow* IWindow::findWindowAt(Point screenPoint)
{
    POINT pt = {screenPoint.x, screenPoint.y};
    // WindowFromPoint knows only native windows, so the point is then made relative to the client
    // corner of the one found, to look for a lightweight child there.
    IWindow* w = findWindow(WindowFromPoint(pt));
    if (!w || !w->isRealized())
        return nullptr;
    Point origin = w->toScreen(Point(0, 0));
    return w->findChild(Point(screenPoint.x - origin.x, screenPoint.y - origin.y));
}

// ---------------------------------------------------------------------------
// Layout

IWindow* IWindow::layoutRoot()
{
    // Stops at a top window even if it has an owner, so a change in a dialog does not lay out the
    // window behind it.
    IWindow* w = this;
    while (w->rec->parent && !w->isTopWindow())
        w = w->rec->parent;
    return w;
}

bool IWindow::relayout()
{
    IWindow* w = layoutRoot();
    // While a RelayoutBatch holds the root, the request is only noted, and the end of the last
    // batch calls doRelayout once. The false result means postponed, not failed.
    if (w->rec->relayoutHolds > 0) {
        w->rec->relayoutPending = true;
        return false;
    }
    w->doRelayout();
    return true;
}

void IWindow::setAutoExpand(bool on)
{
    rec->set(WF_AUTO_EXPAND, on);
}

void IWindow::blockAutoExpand(bool block)
{
    // Blocking counts downwards, and doRelayout expands only at 0 or above: from 0, two blocks
    // give -2 and need two calls with false.
    if (block)
        --rec->autoExpandBlock;
    else
        ++rec->autoExpandBlock;
}

void IWindow::doRelayout()
{
    bool expand = rec->has(WF_AUTO_EXPAND) && rec->autoExpandBlock >= 0;
    // With auto-expand the preferred size is the lower bound, so the window grows to fit its
    // content: with a minimum width of 100 and a preferred width of 300, the bound is 300 and not
    // 100.
    Point lower =
        expand ? computeSize(SIZE_PREFERRED, SIZE_PREFERRED) : computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
    Point upper = computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM);
    Rect b = getBounds();
    Point size = clampSize(Point(b.right - b.left, b.bottom - b.top), lower, upper);
    Rect r(Point(b.left, b.top), size);
    if (rec->parent)
        fitWindowInTheRect(r, computeSize(SIZE_MINIMUM, SIZE_MINIMUM), rec->parent->getClientAreaBounds());
    setBounds(nullptr, r, 0);
    invalidate(false);
    IWindow* cap = captureWindow();
    if (cap) {
        int keys = (GetKeyState(VK_LBUTTON) ? 1 : 0) + (GetKeyState(VK_RBUTTON) ? 2 : 0);
        // The casts to short keep the sign: on a monitor left of the primary one x is negative,
        // and 0xFFF6 has to be read as -10 and not as 65526.
        DWORD pos = GetMessagePos();
        Point p = cap->fromScreen(Point((short)LOWORD(pos), (short)HIWORD(pos)));
        processMouseMsg(keys, p, &IWindow::onMouseMove);
    }
}

bool IWindow::setBounds(IBoundsContext* ctx, Rect const& r, int flags)
{
    if (rec->has(WF_LIGHTWEIGHT) || !isRealized()) {
        // Invalidated at the old place and again at the new one, since the host paints both.
        // layout() runs even for equal bounds, as the content may have changed.
        if (!(r == rec->bounds)) {
            invalidate(false);
            rec->bounds = r;
            invalidate(false);
        }
        layout();
        return true;
    }
    Rect cur = getBounds();
    // Windows sends WM_SIZE only when the size changes, so for an unchanged size the children are
    // laid out from here.
    if (r.right - r.left == cur.right - cur.left && r.bottom - r.top == cur.bottom - cur.top)
        layout();
    // Bits above the low six, SWP_SHOWWINDOW among them, are dropped, so a caller cannot show the
    // window past WF_SHOWN.
    flags &= 0x3F;
    bool deferred = ctx && ctx->getHandle();
    // Asked to stay where it is: nothing to tell the window system. Under Wine every
    // SetWindowPos is a round trip to the server and a pass over the window's messages,
    // and a relayout places every native child again, most of them where they are.
    // A deferred move still goes into the context: an earlier entry for this window
    // there would otherwise win.
    if (!deferred && flags == 0 && r == cur)
        return true;
    if (deferred) {
        HDWP h = DeferWindowPos(ctx->getHandle(), rec->handle, nullptr, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, (UINT)flags | SWP_NOZORDER | SWP_NOCOPYBITS);
        if (!h)
            cout << "ERROR: DeferWindowPos failed" << endl;
        // DeferWindowPos may return a different handle from the one it was given, and the next
        // deferred move must use the new one.
        ctx->setHandle(h);
        return h != nullptr;
    }
    return SetWindowPos(rec->handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        (UINT)flags | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS) != 0;
}

// ---------------------------------------------------------------------------
// Flags

bool IWindow::isLightweight()
{
    return rec->has(WF_LIGHTWEIGHT);
}
bool IWindow::isDestroyed()
{
    return rec->has(WF_DESTROYED);
}
// True, among others, for a native window that was given a lightweight child: such a child has no
// native window of its own to receive WM_PAINT.
bool IWindow::isSelfPainted()
{
    return rec->has(WF_SELF_PAINTED);
}
bool IWindow::hasLightweightChildren()
{
    return rec->has(WF_HAS_LIGHT_CHILDREN);
}
