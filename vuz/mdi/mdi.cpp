/*
 * Runs captioned panes that can be moved, resized, maximized and closed inside one area window.
 * The area lists its panes front to back, holds a reference on each and remembers the active one;
 * a pane reaches it through its parent to be activated, raised or removed. Mouse messages enter a
 * pane through onMsg and go to the press, move and release handlers, which share the drag state.
 * Bounds that must survive a DPI change are stored unscaled and scaled on use. A message hook adds
 * the pane keys and the resize cursor over pane edges.
 */
#include "vuz/mdi/mdi.h"

#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer.h"
#include "vuz/window/window_record.h"

namespace {

// The area constructed last, cleared when that area is destroyed or deleted. It holds no
// reference, so users must test it for null.
MDIFrame* g_area = nullptr;

const int kMaxSize = 16384;

// The lower bound is applied last and so wins when lo is above hi, which happens in onMove when
// the area is lower than a caption.
int clampInt(int v, int lo, int hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

// Cookies by which onTimer tells the pane's two timers apart.
void* const kDoubleClickTimer = (void*)1;
void* const kRelayoutTimer = (void*)2;

// Bitmap resources of the caption buttons; a program without them gets drawn glyphs.
enum ButtonImage {
    CLOSE_NORMAL = 331,
    CLOSE_PRESSED = 332,
    CLOSE_HOT = 333,
    MAX_NORMAL = 338,
    MAX_HOT = 339,
    MAX_PRESSED = 340,
    RESTORE_NORMAL = 341,
    RESTORE_HOT = 342,
    RESTORE_PRESSED = 343,
};

IIcon* buttonIcon(int id)
{
    // Slots are id - CLOSE_NORMAL, so ids 331 to 343 use 0 to 12. The looked flags remember
    // failures as well, so a missing bitmap is searched for once and not at each paint.
    static IIcon* icons[16] = {};
    static bool looked[16] = {};
    int slot = id - CLOSE_NORMAL;
    if (slot < 0 || slot >= 16)
        return nullptr;
    if (!looked[slot]) {
        looked[slot] = true;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        // loadIconFromBitmap treats a missing bitmap as a programming error: ask first.
        if (FindResourceA(instance, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP)) {
            icons[slot] = loadIconFromBitmap(instance, id, 0);
            if (icons[slot])
                icons[slot]->retain();  // kept for the life of the process
        }
    }
    return icons[slot];
}

// The six resize and move cursors, loaded once.
HCURSOR systemCursor(LPCSTR name)
{
    return LoadCursorA(nullptr, name);
}

// A captioned frame around an inner surrounded pane, which receives the body calls. A press starts
// one gesture at a time: moving, a resize (hx or hy not zero), closePressed or maxPressed. The
// move and release handlers act on whichever is set.
class MDIPane : public IMDIPane {
public:
    MDIPane(string const& title, int hgap, int vgap) : title(title)
    {
        inner = createSurroundedPane(hgap, vgap);
        IWindow::add(inner);
        setVisible(false);
    }

    // ---- surrounded body ----
    void setInsets(Insets const& i) override { inner->setInsets(i); }
    void setGaps(int h, int v) override { inner->setGaps(h, v); }
    void setCenter(IWindow* w) override { inner->setCenter(w); }
    void setTop(IWindow* w) override { inner->setTop(w); }
    void setBottom(IWindow* w) override { inner->setBottom(w); }
    void setLeft(IWindow* w) override { inner->setLeft(w); }
    void setRight(IWindow* w) override { inner->setRight(w); }

    void setCaptionWindow(IWindow* w) override
    {
        captionWindow = w;
        if (w)
            IWindow::add(w);
        // A zero size marks the cached caption measure as stale; layout() then has caption()
        // measure again with the new window.
        captionSize = Point(0, 0);
        layout();
    }

    // ---- IWindow ----
    void realize(IWindow* parent) override
    {
        createLightCanvas(parent, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    }
    void* cast(unsigned id) override
    {
        // These three ids must be answered here, because inner is a window and a surrounded pane
        // too and would answer with itself. Other ids go to inner.
        if (id == CAST_WINDOW)
            return static_cast<IWindow*>(this);
        if (id == CAST_SURROUNDED_PANE)
            return static_cast<ISurroundedPane*>(this);
        if (id == CAST_MDI_PANE)
            return static_cast<IMDIPane*>(this);
        return inner ? inner->cast(id) : nullptr;
    }
    bool isTopWindow() override { return true; }
    bool isMaximized() override { return maximized; }
    void maximize(bool on) override
    {
        if (on == maximized)
            return;
        // The flag has to change before fitInto, which reads it to choose between the maximized
        // and the restored placement. Without a realized area only the flag changes, and the
        // area's next layout does the fitting.
        maximized = on;
        MDIFrame* area = frame();
        if (area && area->isRealized())
            fitInto(area->getClientAreaBounds());
        invalidate(maxRect(), false);
    }
    Rect getRestoreBounds() override { return scaleToDpi(restore); }
    bool setBounds(IBoundsContext* ctx, Rect const& r, int flags) override
    {
        bool changed = IWindow::setBounds(ctx, r, flags);
        // Placed from outside (the window manager puts a pane where its kind was last):
        // that is where it restores to. The area's own fitting and the pane's drags pass
        // SWP_DEFERERASE and keep the restore bounds they track themselves.
        if (!(flags & SWP_DEFERERASE) && !maximized)
            restore = scaleFromDpi(r);
        return changed;
    }
    string getText() override { return title; }
    void setText(string const& text) override
    {
        title = text;
        captionSize = Point(0, 0);
        invalidate(captionRect(), false);
    }
    void onFocus() override
    {
        if (!inner)
            return;
        // The focus calls can run code that releases this pane; the hold keeps it alive for the
        // test after them.
        Reference<IWindow> self(this);
        inner->onFocus();
        // Content of lightweight windows took the focus above. Content that is one
        // native window (a terminal) is no lightweight child: without this the pane's
        // frame kept the focus, and what was typed into a new window went nowhere.
        if (getFocusWindow() == this)
            inner->focusFirstChild();
    }
    void activate() override
    {
        MDIFrame* area = frame();
        if (area)
            area->bringToFront(this);
    }
    void destroyed() override
    {
        cancelTimer(doubleClickTimer);
        cancelTimer(relayoutTimer);
        moving = false;
        hx = hy = 0;
        // Removal comes last because it gives up the area's reference to this pane.
        MDIFrame* area = frame();
        if (area)
            area->removePane(this);
    }
    void dpiChanged() override { captionSize = Point(0, 0); }
    HCURSOR getCursor(Point const& p) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void paint(IDC* dc) override;

    Point computeSize(int w, int h) override
    {
        Point cap = caption();
        // -1 means no limit and is passed on. Otherwise the frame's 7 pixels (3 and 4, as in
        // layoutBody) and the caption height come off first, not going below 0, and are added back
        // to inner's answer: a width of 207 offers inner 200.
        int iw = w == -1 ? -1 : (w - 7 < 0 ? 0 : w - 7);
        int ih = h == -1 ? -1 : (h - cap.y - 7 < 0 ? 0 : h - cap.y - 7);
        Point in = inner->computeSize(iw, ih);
        int cw = in.x + 7, ch = in.y + cap.y + 7;
        return Point(cw < kMaxSize ? cw : kMaxSize, ch < kMaxSize ? ch : kMaxSize);
    }

    void layout() override
    {
        // last follows each layout so that applyLastBounds can rebuild the size after a DPI
        // change. restore is only seeded here, by the first layout of a pane that is not
        // maximized.
        last = scaleFromDpi(getBounds());
        if (restore.isNull() && !maximized)
            restore = last;
        layoutBody();
    }

    void doRelayout() override
    {
        // A pending timer absorbs further requests, so a burst of them ends in one relayout, done
        // later from onTimer and not inside the call.
        if (relayoutTimer >= 0)
            return;
        relayoutTimer = (int)addTimer(1, createRefListener(this, &MDIPane::onTimer), kRelayoutTimer, false);
    }

    // Places the pane in the area's client rectangle.
    void fitInto(Rect const& a)
    {
        Point cap = caption();
        if (maximized) {
            // A maximized pane is allowed to be larger than the area and starts at -2, -3, so its
            // outer frame lies outside and is clipped. The min() keeps computeSize from asking for
            // more than that rectangle.
            Rect r = a;
            r.extend(Insets(2, 4, 3, 4));
            Point size = computeSize(r.width(), r.height()).min(r.size());
            setBounds(nullptr, Rect(Point(-2, -3), size), SWP_DEFERERASE);
            return;
        }
        // A pane placed before it was ever laid out restores to where it is.
        if (restore.isNull())
            restore = scaleFromDpi(getBounds());
        // The size is cut to the area, then the position is limited so that the caption's height
        // and a strip at the left stay reachable: in an area 800 wide at 100% scaling, a left of
        // 900 becomes 784. restore itself is not changed, so the pane goes back to its place when
        // the area grows again.
        Rect r = scaleToDpi(restore);
        Point size(r.width() < a.width() ? r.width() : a.width(),
                   r.height() < a.height() ? r.height() : a.height());
        r = Rect(r.origin(), size);
        int top = r.top < a.bottom - cap.y ? r.top : a.bottom - cap.y;
        int left = r.left < a.right - scaleToDpi(16) ? r.left : a.right - scaleToDpi(16);
        r.moveTo(Point(left, top));
        if (r != getBounds())
            setBounds(nullptr, r, SWP_DEFERERASE);
    }

    // After a DPI change: the last bounds at the new DPI.
    void applyLastBounds()
    {
        if (isRealized() && !last.isNull())
            setBounds(nullptr, scaleToDpi(last), SWP_DEFERERASE);
    }

    // The frame edges under a point of the client area: -1, 0 or 1 on each axis.
    void edgeAt(Point const& p, int& ex, int& ey)
    {
        ex = ey = 0;
        if (maximized)
            return;
        Rect c = getClientAreaBounds();
        if (!c.includes(p))
            return;
        bool inCaption = captionRect().includes(p);
        // onButtonDown asks for edges before buttons, so these zones take presses away from what
        // lies under them. Over the close button, which sits near the right edge, the side zone is
        // narrower and leaves more of the button to click.
        int zx = emToPixels(inCaption && !closeRect().includes(p) ? 0.6f : 0.4f);
        int zy = emToPixels(inCaption ? 0.4f : 0.6f);
        test(p, c, zx, zy, ex, ey);
        if (ex || ey) {
            // The narrow zones decide whether the point is on an edge at all. The second pass
            // keeps the axis already found and looks for the other within 1.2 em, so an edge
            // grabbed near a corner resizes both ways.
            int wide = emToPixels(1.2f);
            test(p, c, wide, wide, ex, ey);
        }
    }

    // Test access to the caption geometry.
    Rect captionRect()
    {
        Rect c = getClientAreaBounds();
        return Rect(Point(2, 2), Point(c.width() - 4, caption().y));
    }
    Rect closeRect()
    {
        Rect cap = captionRect();
        int b = scaleToDpi(15);
        // In a client area 200 wide at 100% scaling the caption ends at 198, the close button
        // spans 180 to 195 and the maximize button 163 to 178.
        return Rect(Point(cap.right - b - 3, cap.top + (cap.height() - b) / 2), Point(b, b));
    }
    Rect maxRect()
    {
        Rect r = closeRect();
        int b = scaleToDpi(15);
        return r.moveBy(-(b + 2), 0);
    }

private:
    static void test(Point const& p, Rect const& c, int zx, int zy, int& ex, int& ey)
    {
        if (!ex) {
            if (p.x < c.left + zx)
                ex = -1;
            else if (p.x >= c.right - zx)
                ex = 1;
        }
        if (!ey) {
            if (p.y < c.top + zy)
                ey = -1;
            else if (p.y >= c.bottom - zy)
                ey = 1;
        }
    }

    // Null without a parent or when the parent is not an area, so callers have to test it.
    MDIFrame* frame() { return getParent() ? castTo<MDIFrame>(getParent(), CAST_MDI_AREA) : nullptr; }

    Point caption()
    {
        // The measure is kept until the title, the caption window or the DPI changes; each of
        // those resets it to zero.
        if (captionSize.x || captionSize.y)
            return captionSize;
        Reference<IDC> dc(createMeasuringDC());
        Point ext(0, 0);
        if (dc) {
            dc->selectFont(getDefaultGUIFont());
            ext = dc->getTextExtent(title);
            // An empty title may have no height, so a letter supplies the line height and the
            // caption does not collapse.
            if (ext.y == 0)
                ext.y = dc->getTextExtent(string("M")).y;
        }
        // A title of 60 by 13 gives 68 by 21; a caption window of 16 by 16 widens that to 88 and
        // leaves the height, since 16 + 4 is below 21.
        Point s(ext.x + 8, ext.y + 8);
        if (captionWindow) {
            Point m = captionWindow->computeSize(0, 0);
            s.x += m.x + 4;
            s.y = s.y > m.y + 4 ? s.y : m.y + 4;
        }
        captionSize = s;
        return s;
    }

    void layoutBody()
    {
        Rect body = getClientAreaBounds();
        body.narrow(Insets(3, 3, 4, 4));
        if (captionWindow) {
            Point m = captionWindow->computeSize(0, 0);
            captionWindow->setBounds(nullptr, Rect(Point(body.left + 1, body.top + 1), m), 0);
        }
        Rect in = body;
        in.top += caption().y;
        // A pane smaller than its caption and frame gives inner an empty rectangle, not an
        // inverted one.
        if (in.bottom < in.top)
            in.bottom = in.top;
        if (in.right < in.left)
            in.right = in.left;
        inner->setBounds(nullptr, in, 0);
    }

    // -1 stands for no timer, so cancelling twice does nothing. Taking the id by reference keeps
    // the field from naming a timer that is gone.
    void cancelTimer(int& id)
    {
        if (id >= 0)
            removeTimerByID((unsigned)id);
        id = -1;
    }

    void onTimer(IEvent* e)
    {
        TimerEvent* t = dynamic_cast<TimerEvent*>(e);
        if (!t)
            return;
        if (t->getCookie() == kDoubleClickTimer) {
            // The timer has fired, so its id is forgotten without a removal. If the button is
            // still held after the double-click time, this is a drag and the move cursor appears
            // even if the mouse rests.
            doubleClickTimer = -1;
            if (moving)
                SetCursor(systemCursor((LPCSTR)IDC_SIZEALL));
            return;
        }
        relayoutTimer = -1;
        if (!isRealized() || isDestroyed())
            return;
        // A maximized pane keeps its size and only arranges its content again.
        if (maximized) {
            layoutBody();
            return;
        }
        // The base version does the actual relayout; the pane's own override would just start the
        // timer again. The resulting bounds become the ones to restore to.
        IWindow::doRelayout();
        restore = last = scaleFromDpi(getBounds());
    }

    Point screenPoint(Point const& p) { return toScreen(p); }
    bool onButtonDown(Point const& p);
    bool onButtonUp(Point const& p);
    bool onMove(Point const& p, WPARAM keys);
    void paintButton(IDC* dc, Rect const& r, bool close);

    Reference<ISurroundedPane> inner;
    Reference<IWindow> captionWindow;
    // Cached result of caption(); zero on both axes means not measured.
    Point captionSize;
    bool moving = false;
    // Set by a double click on the caption and acted on when the button goes up.
    bool doubleClickSeen = false;
    int doubleClickTimer = -1;
    bool closePressed = false, closeHot = false, maxPressed = false, maxHot = false;
    // In screen coordinates, because client coordinates shift as the pane moves under the mouse.
    Point dragStart;
    // The edge being dragged: -1 for left or top, 1 for right or bottom, 0 for an axis that stays.
    int hx = 0, hy = 0;
    Rect startBounds;
    // Unscaled bounds to return to after being maximized; null until the pane is first placed.
    Rect restore;
    bool maximized = false;
    // Unscaled bounds at the latest layout, maximized or not.
    Rect last;
    int relayoutTimer = -1;
    string title;
};

HCURSOR MDIPane::getCursor(Point const& p)
{
    if (moving)
        return systemCursor((LPCSTR)IDC_SIZEALL);
    if (closePressed)
        return systemCursor((LPCSTR)IDC_ARROW);
    // During a resize the grabbed edge decides, not the point, so the cursor stays the same when
    // the mouse runs ahead of the frame.
    int ex = hx, ey = hy;
    if (!ex && !ey)
        edgeAt(p, ex, ey);
    if (!ex && !ey)
        return systemCursor((LPCSTR)IDC_ARROW);
    if (!ex)
        return systemCursor((LPCSTR)IDC_SIZENS);
    if (!ey)
        return systemCursor((LPCSTR)IDC_SIZEWE);
    // Equal signs are the top left (-1, -1) and bottom right (1, 1) corners, which share one
    // diagonal.
    return systemCursor(ex == ey ? (LPCSTR)IDC_SIZENWSE : (LPCSTR)IDC_SIZENESW);
}

bool MDIPane::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    Point p((int64_t)l);
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (onButtonDown(p)) {
            *result = 0;
            return true;
        }
        return false;
    case WM_LBUTTONDBLCLK:
        if (captionRect().includes(p) && !closeRect().includes(p) && !maxRect().includes(p) &&
            !(captionWindow && captionWindow->getBounds().includes(p))) {
            // Only noted here: maximizing waits for the release, so the button is no longer down
            // when the pane changes size under the mouse.
            doubleClickSeen = true;
            *result = 0;
            return true;
        }
        // A second press within the double-click time and distance of the last one comes
        // as a double click instead of a press: on the buttons and the frame edges it is
        // a press all the same, or a close after a press released elsewhere would be lost.
        if (onButtonDown(p)) {
            *result = 0;
            return true;
        }
        return false;
    case WM_LBUTTONUP:
        if (onButtonUp(p)) {
            *result = 0;
            return true;
        }
        return false;
    case WM_MOUSEMOVE:
        if (onMove(p, w)) {
            *result = 0;
            return true;
        }
        return false;
    case WM_CAPTURECHANGED:
        // Another window took the capture: whatever was dragging is over.
        if ((HWND)l != (isRealized() ? getHandle() : nullptr)) {
            moving = false;
            hx = hy = 0;
            if (closePressed || maxPressed) {
                closePressed = maxPressed = false;
                invalidate(captionRect(), false);
            }
            // The window library keeps its own record of the capturing window, which would
            // otherwise go on naming this pane.
            if (window_internal::captureWindow() == this)
                window_internal::captureWindow() = nullptr;
        }
        return false;
    default:
        return false;
    }
}

bool MDIPane::onButtonDown(Point const& p)
{
    // Activation may run code that drops the last hold on this pane.
    Reference<IWindow> hold(this);
    MDIFrame* area = frame();
    if (area)
        area->activate(this);
    // Activation moved the focus and may have destroyed the pane. The press then counts as handled
    // and no gesture is started.
    if (isDestroyed())
        return true;
    int ex, ey;
    edgeAt(p, ex, ey);
    if (ex || ey) {
        hx = ex;
        hy = ey;
        dragStart = screenPoint(p);
        // Resizing works from these bounds and the whole mouse distance, so the starting state is
        // stored once per drag.
        startBounds = getBounds();
        captureCursor();
        return true;
    }
    if (!captionRect().includes(p))
        return false;
    // Returning false leaves the press to the caption window.
    if (captionWindow && captionWindow->getBounds().includes(p))
        return false;
    if (closeRect().includes(p)) {
        closePressed = true;
        invalidate(closeRect(), false);
        captureCursor();
        return true;
    }
    if (maxRect().includes(p)) {
        maxPressed = true;
        invalidate(maxRect(), false);
        captureCursor();
        return true;
    }
    // A maximized pane cannot be dragged, but the press on its caption is still consumed.
    if (maximized)
        return true;
    moving = true;
    // A timer left from an earlier press must go first: its id is about to be overwritten, and it
    // could fire into the new drag.
    cancelTimer(doubleClickTimer);
    doubleClickTimer = (int)addTimer(GetDoubleClickTime(), createRefListener(this, &MDIPane::onTimer),
                                     kDoubleClickTimer, false);
    dragStart = screenPoint(p);
    captureCursor();
    return true;
}

bool MDIPane::onButtonUp(Point const& p)
{
    Reference<IWindow> hold(this);
    // Tested before the gestures, since the second press of a double click on the caption starts
    // none of them.
    if (doubleClickSeen) {
        doubleClickSeen = false;
        releaseCursor();
        maximize(!maximized);
        return true;
    }
    if (moving) {
        moving = false;
        cancelTimer(doubleClickTimer);
        releaseCursor();
        return true;
    }
    if (closePressed) {
        // The flag is cleared before the capture is released, and closing is then decided by the
        // point alone; a release outside the button cancels the close. destroy() makes the area
        // drop its reference, which is one reason for the hold above.
        closePressed = false;
        releaseCursor();
        invalidate(closeRect(), false);
        if (closeRect().includes(p))
            destroy();
        return true;
    }
    if (maxPressed) {
        maxPressed = false;
        releaseCursor();
        invalidate(maxRect(), false);
        maximize(!maximized);
        return true;
    }
    // Remembered before the reset, because hx and hy are needed once more to tell the end of a
    // resize from an ordinary release.
    bool wasResizing = hx || hy;
    hx = hy = 0;
    if (wasResizing) {
        int ex, ey;
        edgeAt(p, ex, ey);
        // On an edge the capture is kept, as for a hovering mouse, so the resize cursor stays;
        // onMove gives it up when the mouse leaves the edge.
        if (!ex && !ey)
            releaseCursor();
    }
    return false;
}

bool MDIPane::onMove(Point const& p, WPARAM keys)
{
    MDIFrame* area = frame();
    if (moving && area) {
        Rect a = area->getClientAreaBounds();
        Rect b = getBounds();
        Point s = screenPoint(p);
        int cap = caption().y;
        // Limits keep the caption inside the area vertically, at least 44 pixels of the pane past
        // the left border and 16 before the right one. For a pane from 100 to 300 in an area 800
        // wide, dx may run from -256 to 684.
        int dy = clampInt(s.y - dragStart.y, -b.top, a.height() - (b.top + cap));
        int dx = clampInt(s.x - dragStart.x, 44 - b.right, a.width() - b.left - 16);
        if (dx || dy) {
            Rect r = b;
            r.moveBy(dx, dy);
            setBounds(nullptr, r, SWP_DEFERERASE);
            restore = scaleFromDpi(r);
            // The start advances only by the distance really moved. After the mouse has run past a
            // limit, the pane waits until it comes back to the same spot on the caption.
            dragStart = Point(dragStart.x + dx, dragStart.y + dy);
            area->update();
        }
        return true;
    }
    if ((hx || hy) && area) {
        if (!(keys & MK_LBUTTON)) {
            // The button went up where we never heard of it.
            hx = hy = 0;
            return false;
        }
        // Each move starts again from startBounds, so a correction by the fitting below does not
        // add up over the drag.
        Point s = screenPoint(p);
        int dx = s.x - dragStart.x, dy = s.y - dragStart.y;
        Rect r = startBounds;
        if (hx < 0)
            r.left += dx;
        if (hx > 0)
            r.right += dx;
        if (hy < 0)
            r.top += dy;
        if (hy > 0)
            r.bottom += dy;
        fitWindowInTheRect(r, computeSize(0, 0), area->getClientAreaBounds());
        setBounds(nullptr, r, SWP_DEFERERASE);
        restore = scaleFromDpi(r);
        return true;
    }
    // Hover state is repainted only when it changes, not on each mouse move.
    bool onClose = closeRect().includes(p), onMax = maxRect().includes(p);
    if (onClose != closeHot) {
        closeHot = onClose;
        invalidate(closeRect(), false);
    }
    if (onMax != maxHot) {
        maxHot = onMax;
        invalidate(maxRect(), false);
    }
    // Ends the hover capture taken in processMdiKeys. With the capture held, moves outside the
    // pane arrive here too, and edgeAt finds no edge for them.
    if (hasCapturedCursor() && !closePressed && !maxPressed) {
        int ex, ey;
        edgeAt(p, ex, ey);
        if (!ex && !ey)
            releaseCursor();
    }
    return false;
}

void MDIPane::paintButton(IDC* dc, Rect const& r, bool close)
{
    bool pressed = close ? closePressed : maxPressed;
    bool hot = close ? closeHot : maxHot;
    int id;
    // Pressed outranks hot, and a maximized pane shows the restore picture in place of the
    // maximize one.
    if (close)
        id = pressed ? CLOSE_PRESSED : hot ? CLOSE_HOT : CLOSE_NORMAL;
    else if (maximized)
        id = pressed ? RESTORE_PRESSED : hot ? RESTORE_HOT : RESTORE_NORMAL;
    else
        id = pressed ? MAX_PRESSED : hot ? MAX_HOT : MAX_NORMAL;
    int size = scaleToDpi(16);
    // The choice is made per picture: if one state has no bitmap, only that state falls back to
    // the drawn glyph.
    if (IIcon* icon = buttonIcon(id)) {
        dc->drawIcon(r.left, r.top, icon, size);
        return;
    }
    // Drawn glyphs: a face with a raised (hot) or sunken (pressed) edge, a cross for
    // close, a window for maximize and two for restore.
    Reference<IBrush> face(createSolidBrush(SysColor(COLOR_BTNFACE)));
    dc->fillRect(r, face);
    if (pressed || hot)
        dc->drawEdge(r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    Reference<IPen> pen(createPen(Color(0, 0, 0)));
    dc->selectPen(pen);
    Rect g = r;
    g.narrow(Insets(4, 4, 4, 4));
    if (pressed)
        g.moveBy(1, 1);
    if (close) {
        dc->drawLine(g.left, g.top, g.right, g.bottom);
        dc->drawLine(g.right - 1, g.top, g.left - 1, g.bottom);
    } else if (maximized) {
        Rect back = g;
        back.left += 2;
        back.bottom -= 2;
        Rect front = g;
        front.top += 2;
        front.right -= 2;
        dc->drawRect(back);
        // Filled before it is outlined, so the lines of the back window do not show through the
        // front one.
        dc->fillRect(front, face);
        dc->drawRect(front);
    } else {
        dc->drawRect(g);
        // A second line below the top edge makes it look like a title bar.
        dc->drawLine(g.left, g.top + 1, g.right, g.top + 1);
    }
}

void MDIPane::paint(IDC* dc)
{
    Rect c = getClientAreaBounds();
    if (maximized)
        c.narrow(Insets(2, 2, 2, 2));
    Color outer = maximized ? (Color)SysColor(COLOR_BTNSHADOW) : Color(0, 0, 0);
    Reference<IBrush> outerBrush(createSolidBrush(outer));
    dc->frameRect(c, outerBrush);
    Rect in = c;
    in.narrow(Insets(1, 1, 1, 1));
    Color face = SysColor(COLOR_BTNFACE);
    Rect cap = captionRect();
    if (!maximized) {
        Reference<IPen> light(createPen(face.brightness(120)));
        Reference<IPen> dark(createPen(SysColor(COLOR_BTNSHADOW)));
        dc->selectPen(light);
        dc->drawLine(in.left, in.top, in.right - 1, in.top);
        dc->drawLine(in.left, in.top, in.left, in.bottom - 1);
        dc->drawLine(in.left + 1, cap.bottom, in.left + 1, in.bottom - 1);
        dc->selectPen(dark);
        dc->drawLine(in.left, in.bottom - 1, in.right, in.bottom - 1);
        dc->drawLine(in.right - 1, in.top, in.right - 1, in.bottom - 1);
    }
    MDIFrame* area = frame();
    // The caption colour depends on the area's active pane, which is why bringToFront repaints
    // both the old and the new one.
    bool isActive = area && area->getActivePane() == this;
    Color fill = isActive ? Color(57, 60, 198).brightness(110) : face.brightness(80);
    Reference<IBrush> capBrush(createSolidBrush(fill));
    dc->fillRect(cap, capBrush);
    Reference<IPen> highlight(createPen(fill.brightness(130)));
    dc->selectPen(highlight);
    dc->drawLine(cap.left, cap.top, cap.right, cap.top);
    dc->drawLine(cap.left, cap.top, cap.left, cap.bottom);
    // The body below the caption, under the lightweight children.
    Rect body = in;
    body.narrow(Insets(2, 0, 2, 2));
    body.top = cap.bottom;
    if (body.bottom > body.top) {
        Reference<IBrush> faceBrush(createSolidBrush(face));
        dc->fillRect(body, faceBrush);
    }
    int x = cap.left + 4;
    if (captionWindow) {
        Rect cw = captionWindow->getBounds();
        x = cw.right + 4;
    }
    // 30 is the width of two 15-unit buttons and 5 the gaps of 3 and 2 pixels in closeRect and
    // maxRect, so the title ends where the maximize button begins.
    int room = cap.right - x - scaleToDpi(30) - 5;
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(SysColor(COLOR_WINDOW));
    string shown = dc->fitText(title, room, nullptr);
    if (!shown.empty())
        dc->textOut(x, cap.top + 5, shown);
    paintButton(dc, closeRect(), true);
    paintButton(dc, maxRect(), false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Area

MDIFrame::MDIFrame()
{
    g_area = this;
    // The handler is not taken back when the area goes; it then finds g_area null and declines the
    // keys.
    setMdiKeyHandler(&processMdiKeys);
}

MDIFrame::~MDIFrame()
{
    if (g_area == this)
        g_area = nullptr;
    // Gives back the references taken in add() for panes still listed.
    for (uint32_t i = 0; i < panes.size(); ++i)
        panes[i]->release();
}

void MDIFrame::realize(IWindow* parent)
{
    createLightCanvas(parent, WS_CHILD | WS_CLIPCHILDREN, 0);
}

void* MDIFrame::cast(unsigned id)
{
    if (id == CAST_MDI_AREA)
        return static_cast<MDIFrame*>(this);
    return IWindow::cast(id);
}

Point MDIFrame::computeSize(int w, int h)
{
    if (w == -1)
        w = 600;
    if (h == -1)
        h = 450;
    return Point(w > 300 ? w : 300, h > 160 ? h : 160);
}

void MDIFrame::layout()
{
    // A minimized main window leaves no useful room, and fitting to it would shrink and shift the
    // panes.
    IWindow* main = getMainWindow();
    if (main && main->isRealized() && main->isMinimized())
        return;
    if (!isRealized())
        return;
    Rect a = getClientAreaBounds();
    // A copy is walked because placing a pane can run code that reorders or shortens panes.
    vector<IWindow*> list(panes);
    for (uint32_t i = 0; i < list.size(); ++i) {
        Reference<IWindow> hold(list[i]);
        if (MDIPane* p = dynamic_cast<MDIPane*>(list[i]))
            if (p->isRealized())
                p->fitInto(a);
    }
}

void MDIFrame::paint(IDC* dc)
{
    Rect c = getClientAreaBounds();
    Color shadow = SysColor(COLOR_BTNSHADOW);
    Reference<IBrush> fill(createSolidBrush(shadow));
    Rect in = c;
    in.narrow(Insets(1, 1, 1, 1));
    dc->fillRect(in, fill);
    Reference<IPen> dark(createPen(shadow.brightness(70)));
    Reference<IPen> light(createPen(shadow.brightness(130)));
    dc->selectPen(dark);
    dc->drawLine(c.left, c.top, c.right, c.top);
    dc->drawLine(c.left, c.top, c.left, c.bottom);
    dc->selectPen(light);
    dc->drawLine(c.left, c.bottom - 1, c.right, c.bottom - 1);
    dc->drawLine(c.right - 1, c.top, c.right - 1, c.bottom);
}

void MDIFrame::add(IWindow* child)
{
    if (child && child->cast(CAST_MDI_PANE)) {
        // The list holds its own reference, given back in removePane or the destructor. A new pane
        // goes to the front of the list but does not become active by that.
        child->retain();
        panes.insert(panes.begin(), child);
    }
    IWindow::add(child);
}

void MDIFrame::onFocus()
{
    if (active)
        active->requestFocus();
}

void MDIFrame::doDpiChange()
{
    dpiChanged();
    vector<IWindow*> list(panes);
    // Other children change first, through the child chain. Panes follow from the list, since each
    // must have its last bounds applied again once it has taken the new DPI.
    for (IWindow* c = getChild(nullptr); c; c = getChild(c))
        if (!c->cast(CAST_MDI_PANE))
            c->doDpiChange();
    for (uint32_t i = 0; i < list.size(); ++i) {
        Reference<IWindow> hold(list[i]);
        list[i]->doDpiChange();
        if (MDIPane* p = dynamic_cast<MDIPane*>(list[i]))
            p->applyLastBounds();
    }
}

void MDIFrame::destroyed()
{
    if (g_area == this)
        g_area = nullptr;
    // Panes removed after this are no longer the active one, so no successor is activated.
    active = nullptr;
}

void MDIFrame::activate(IWindow* pane)
{
    if (!pane)
        return;
    Reference<IWindow> hold(pane);
    IWindow* focus = IWindow::getFocusWindow();
    // Focus already inside the pane stays where it is, so a click on the caption does not take it
    // from the control that has it.
    if (!focus || focus->getTopParent() != pane)
        pane->requestFocus();
    bringToFront(pane);
}

void MDIFrame::bringToFront(IWindow* pane)
{
    uint32_t i = 0;
    while (i < panes.size() && panes[i] != pane)
        ++i;
    if (i == panes.size())
        return;
    // The pointer only changes its place, and the list's reference goes with it, so nothing is
    // retained or released.
    panes.erase(panes.begin() + i);
    panes.insert(panes.begin(), pane);
    IWindow* previous = active;
    active = pane;
    if (previous && previous != pane && !previous->isDestroyed())
        previous->invalidate(false);
    pane->invalidate(false);
    // Changes the stacking only; the focus has been dealt with by the caller.
    if (pane->isRealized() && !pane->isDestroyed())
        SetWindowPos(pane->getHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MDIFrame::removePane(IWindow* pane)
{
    uint32_t i = 0;
    while (i < panes.size() && panes[i] != pane)
        ++i;
    if (i == panes.size())
        return;
    if (active == pane) {
        // Cleared before a successor is activated, so that bringToFront does not treat the leaving
        // pane as the previous one and repaint it.
        active = nullptr;
        // The next pane in line takes over, unless the area itself is going.
        if (panes.size() > 1 && !isDestroyed())
            activate(panes[i == 0 ? 1 : 0]);
    }
    // The search is repeated because activating the successor reorders the list: with A active in
    // A, B, the list is now B, A and the old index is wrong.
    for (i = 0; i < panes.size(); ++i) {
        if (panes[i] == pane) {
            panes.erase(panes.begin() + i);
            pane->release();
            break;
        }
    }
}

void MDIFrame::cycle(bool forward)
{
    if (panes.size() < 2)
        return;
    // From A, B, C, going back raises the last pane and gives C, A, B. Going forward puts A at the
    // end and raises the next, giving B, C, A, so repeated steps visit each pane.
    if (!forward) {
        activate(panes[panes.size() - 1]);
        return;
    }
    IWindow* front = panes[0];
    panes.erase(panes.begin());
    panes.push_back(front);
    activate(panes[0]);
}

void MDIFrame::closeActive()
{
    if (!active)
        return;
    // destroy() leads to removePane, which clears active and releases the list's reference; the
    // hold keeps the pane alive until the call returns.
    Reference<IWindow> hold(active);
    active->destroy();
}

MDIFrame* createMDIFrame()
{
    return new MDIFrame();
}

MDIFrame* getMDIFrame()
{
    return g_area;
}

IMDIPane* createMDIPane(string const& title, IIcon*, int hgap, int vgap)
{
    return new MDIPane(title, hgap, vgap);
}

// Sees messages ahead of the windows they are meant for and returns true for those it has used up.
// Mouse moves are checked for pane edges, key presses for the pane commands.
bool processMdiKeys(MSG* msg, bool focusClaimsKeys)
{
    if (msg->message == WM_MOUSEMOVE) {
        // A drag or an earlier hover already owns the mouse, and its window gets the moves
        // directly.
        if (GetCapture())
            return false;
        IWindow* w = IWindow::findWindow(msg->hwnd);
        IWindow* top = w ? w->getTopParent() : nullptr;
        MDIPane* pane = top ? dynamic_cast<MDIPane*>(castTo<IMDIPane>(top, CAST_MDI_PANE)) : nullptr;
        if (!pane || !pane->isRealized() || pane->isDestroyed())
            return false;
        int ex, ey;
        // The message's screen point is converted to the pane, since the window under the mouse
        // may be a child that covers the frame zone.
        pane->edgeAt(pane->fromScreen(Point(msg->pt.x, msg->pt.y)), ex, ey);
        if (!ex && !ey)
            return false;
        // With the capture the next moves and the press reach the pane itself, even over a child
        // window.
        pane->captureCursor();
        SetCursor(pane->getCursor(pane->fromScreen(Point(msg->pt.x, msg->pt.y))));
        return true;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return false;
    MDIFrame* area = g_area;
    // A negative GetKeyState means the key is down. With Alt held the key is left alone, so Alt+F4
    // keeps its system meaning.
    if (!area || GetKeyState(VK_MENU) < 0)
        return false;
    Reference<IWindow> hold(area);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (msg->wParam == VK_F4) {
        // A focused window that claims keys keeps F4 for itself; F6 and Ctrl+Tab are taken
        // regardless.
        if (focusClaimsKeys)
            return false;
        area->closeActive();
        return true;
    }
    if (msg->wParam == VK_F6 || (msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0)) {
        area->cycle(!shift);
        return true;
    }
    return false;
}
