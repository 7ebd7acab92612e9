#pragma once
// IWindow: the base of every window, pane, widget and hidden service window.
// A window is either native (it owns a Win32 window handle) or lightweight (a
// rectangle inside a native host, painted by the host and fed input by the
// toolkit). One record of flags, bounds, text and children serves both kinds.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IDC;
class IIcon;
class IDragContext;
class IBoundsContext;
struct WindowRecord;

// Bits of the window record's flags.
enum : uint16_t {
    WF_DESTROYED = 0x001,
    WF_VISIBLE = 0x002,
    WF_SHOWN = 0x004,
    WF_ENABLED = 0x008,
    WF_LIGHTWEIGHT = 0x010,
    WF_HAS_LIGHT_CHILDREN = 0x020,
    WF_SELF_PAINTED = 0x040,
    WF_TAB_STOP = 0x080,
    WF_AUTO_EXPAND = 0x100,
};

// computeSize requests.
enum : int {
    SIZE_MINIMUM = 0,
    SIZE_MAXIMUM = 0x4000,
    SIZE_PREFERRED = -1,
};

class RUVELO_EXPORT IWindow : public virtual IBase {
public:
    typedef bool (IWindow::*MouseHandler)(int keys, Point const& p);

    IWindow();

    // ---- virtual operations, in slot order ----
    virtual void realize(IWindow* parent);
    virtual void destroyed();
    virtual void sysColorsChanged();
    virtual void showingWindow(bool shown);
    virtual void paint(IDC* dc);
    virtual bool onLButtonDown(int keys, Point const& p);
    virtual bool onLButtonUp(int keys, Point const& p);
    virtual bool onLButtonDblClick(int keys, Point const& p);
    virtual bool onRButtonDown(int keys, Point const& p);
    virtual bool onRButtonUp(int keys, Point const& p);
    virtual bool onMouseMove(int keys, Point const& p);
    virtual bool onMouseWheel(int keys, Point const& p, int delta);
    virtual HCURSOR getCursor(Point const& p);
    virtual void activate();
    virtual void onFocus();
    virtual void onFocusLost();
    virtual void onChildFocus(IWindow* child);
    virtual bool onKeyDown(int key, int lParam);
    virtual bool onKeyUp(int key, int lParam);
    virtual bool onChar(char c, int lParam);
    // A typed character as its UTF-16 unit (surrogates come one at a time) with its
    // ANSI form; windows that keep text in the ANSI code page take the ANSI one.
    virtual bool onTypedUnit(unsigned unit, char ansi, int lParam);
    virtual ~IWindow();
    virtual void doRelayout();
    void* cast(unsigned id) override;
    virtual bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result);
    virtual void addBefore(IWindow* child, IWindow* before);
    virtual void add(IWindow* child);
    virtual void remove(IWindow* child);
    virtual bool isTopWindow();
    virtual IWindow* getTooltipWindow(Point const& p);
    virtual bool createDragImage(IDragContext* ctx, Point const& p);
    virtual void layout();
    virtual Point computeSize(int w, int h);
    virtual int getBaseline(int height);
    virtual void dpiChanged();
    virtual void doDpiChange();
    virtual void setEnabled(bool enabled);
    virtual bool setBounds(IBoundsContext* ctx, Rect const& r, int flags);
    virtual bool isMaximized();
    virtual void maximize(bool on);
    virtual Rect getRestoreBounds();
    virtual string getText();
    virtual void setText(string const& text);
    virtual Color getBackground();
    virtual Color getForeground();
    virtual void setBackground(Color const& c);
    virtual void setForeground(Color const& c);
    virtual int getDialogCode(MSG* msg);

    // ---- construction and destruction ----
    void destroy();
    void destroyChildren();
    void addDestroyListener(EventListener* l);
    void removeDestroyListener(EventListener* l);

    // ---- realizing and the native handle ----
    bool createWindow(IWindow* parent, string const& className, unsigned style, unsigned exStyle,
                      void* createParam, bool unicode);
    bool createLightweight(IWindow* host);
    // Adopts a native window made elsewhere (no property, no subclassing). Its
    // owner detaches it before the last release: a window still naming a handle
    // must not be deleted.
    bool createAlienWindow(IWindow* parent, HWND handle);
    bool createCanvas(IWindow* parent, int style, int exStyle, bool doubleClicks, void* createParam);
    bool createLightCanvas(IWindow* parent, int style, int exStyle);
    bool createPane(IWindow* parent);
    void create(IWindow* parent);
    void attachTo(HWND handle, bool setProperty);
    void detach();
    HWND getHandle();
    bool isRealized();
    LONG_PTR getLong(int index);
    void setLong(int index, uint64_t value);
    int getStyle();
    void setStyle(int style);
    int getExStyle();
    string getClass();
    bool isUnicode() const { return unicode; }

    // ---- messages ----
    LRESULT sendMessage(unsigned msg, WPARAM w, LPARAM l);
    bool postMessage(unsigned msg, WPARAM w, LPARAM l);
    void createAccelerators(vector<ACCEL> const& entries);
    bool translateAccelerator(MSG* msg);

    // ---- text ----
    string getTrimmedText();

    // ---- geometry and placement ----
    Rect getBounds();
    Rect getClientAreaBounds();
    Point clientAreaToFrame(Point size);
    Point frameToClientArea(Point size);
    Point toScreen(Point p);
    Point fromScreen(Point p);
    bool getWindowPlacement(void* wp);
    bool setWindowPlacement(void* wp);
    bool isMinimized();
    void centerOver(Point size, IWindow* over);

    // ---- visibility and painting ----
    bool setVisible(bool v);
    bool isVisible();
    bool isShown();
    void parentVisibilityChanged(bool parentShown);
    bool invalidate(Rect const& r, bool erase);
    bool invalidate(bool erase);
    bool update();
    void lockUpdate();
    void unlockUpdate();
    bool vScroll(int dy, Rect const& r, int flags);
    bool hScroll(int dx, Rect const& r, int flags);
    void paintAll(IDC* dc);

    // ---- enabling, focus and capture ----
    bool isEnabled();
    void dropCaptureAndFocus();
    bool requestFocus();
    bool hasFocus();
    static IWindow* getFocusWindow();
    void setTabStop(bool on);
    bool hasTabStop();
    bool captureCursor();
    bool releaseCursor();
    bool hasCapturedCursor();
    bool showCursor(bool show);
    bool isActive();
    void activateTopParent();

    // ---- children and lookup ----
    bool setZOrder(unsigned pos);
    uint32_t getZOrder();
    void compactChildren();
    IWindow* getParent();
    IWindow* getTopParent();
    IWindow* getChild(IWindow* after);
    IWindow* getLastChild();
    unsigned getChildrenCount();
    void getVisibleChildren(vector<IWindow*>& out);
    IWindow* findChild(Point p);
    IWindow* findMouseWindow(Point p);
    static IWindow* findWindowAt(Point screenPoint);
    static IWindow* findWindow(HWND handle);

    // ---- layout ----
    // Lays the window's top window out again; only noted while a RelayoutBatch of that
    // top window is open, which lays it all out at its end (false then).
    bool relayout();
    // The window relayout lays out: the top window this one lies in.
    IWindow* layoutRoot();
    void setAutoExpand(bool on);
    void blockAutoExpand(bool block);

    // ---- flags (read by the toolkit and its panes) ----
    bool isLightweight();
    bool isDestroyed();
    bool isSelfPainted();
    bool hasLightweightChildren();

    // ---- window procedure and its default handling ----
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    bool processDefaultMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    LRESULT callOldProc(UINT msg, WPARAM w, LPARAM l);
    bool onDestroy(WPARAM w, LPARAM l, LRESULT* result);
    bool onPaint(WPARAM w, LPARAM l, LRESULT* result);
    bool onSetFocus(WPARAM w, LPARAM l, LRESULT* result);
    bool onKillFocus(WPARAM w, LPARAM l, LRESULT* result);
    bool onNotify(WPARAM w, LPARAM l, LRESULT* result);
    bool onCommand(WPARAM w, LPARAM l, LRESULT* result);
    bool onCtlColor(WPARAM w, LPARAM l, LRESULT* result);
    bool onGetMinMaxInfo(WPARAM w, LPARAM l, LRESULT* result);
    bool onWindowPosChanged(WPARAM w, LPARAM l, LRESULT* result);
    bool onSysColorChange(WPARAM w, LPARAM l, LRESULT* result);
    bool onDpiChanged(WPARAM w, LPARAM l, LRESULT* result);
    void updateCursor(WPARAM w, LPARAM l);
    bool processMouseMsg(int keys, Point const& p, MouseHandler handler);
    bool processMouseWheel(int keys, Point const& p, int delta);

    // ---- keyboard navigation (message loop) ----
    bool closeOnEscape(MSG* msg);
    bool takeFocus(bool tabStopsOnly);
    bool cycleFocus(IWindow* current, bool forward, bool tabStopsOnly);
    bool moveFocus(bool forward, bool tabStopsOnly);
    bool focusNext(IWindow* current);
    void focusFirstChild();

    // The record; panes and the toolkit's own files read it directly.
    WindowRecord* record() { return rec; }

private:
    // Drops this window's hold on each child of a list taken out of its record.
    void releaseChildList(vector<IWindow*>* list);

    IWindow(IWindow const&) = delete;
    IWindow& operator=(IWindow const&) = delete;

    bool unicode;
    WindowRecord* rec;
};

// Free placement helpers.
RUVELO_EXPORT void fitWindowInTheRect(Rect& r, Point const& minSize, Rect const& area);
RUVELO_EXPORT void fitWindowInMonitor(Rect& r, Point const& minSize);
RUVELO_EXPORT Rect getWorkArea(Rect const& r);

// Registers a window class served by the toolkit's window procedure.
RUVELO_EXPORT bool createWindowClass(string const& name, unsigned classStyle, HBRUSH background, IIcon* icon,
                                     int windowExtra, int classExtra);
