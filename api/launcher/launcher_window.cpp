/*
 * Draws the launcher column and its popup submenus and turns mouse input into opened groups and
 * activated entries. The main launcher receives the mouse messages, converts them to screen points
 * and passes them down the chain of open submenus, which handle no mouse messages of their own.
 * The tracking flag separates plain hovering from an open menu session, which starts with a button
 * press and ends in endTracking. Entry changes arrive through a listener, are gathered by a timer
 * and then lead to a new layout, which decides what shows in the root and what in "More".
 */
#include "api/launcher/launcher_window.h"

#include <string.h>

#include "api/launcher/launcher_fit.h"
#include "api/launcher/launcher_group.h"
#include "api/message/debug.h"
#include "api/object/object.h"
#include "foundation/listener_list.h"
#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/picture_ids.h"
#include "vuz/gdi/program_pictures.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"

namespace {

// How long, in milliseconds, the pointer must stay on a group's row during tracking before its
// submenu opens.
const unsigned kHoverMs = 200;
Launcher* theLauncher = nullptr;  // not held: the main window holds it

// An entry's action for a window producer: open (or bring forward) its window.
class ProducerListener : public EventListener {
public:
    explicit ProducerListener(IWindowProducer* producer) : producer(producer) {}
    void onEvent(IEvent*) override
    {
        // Opening a window can run code that drops this listener, so the producer gets a reference
        // of its own for the call.
        Reference<IWindowProducer> hold(producer);
        openWindow(producer.get(), nullptr);
    }

private:
    Reference<IWindowProducer> producer;
};

string nameOf(IMenuEntry* entry)
{
    string text;
    if (entry)
        entry->getName(text);
    return text;
}

int textHeight()
{
    Reference<IDC> dc(createScreenDC());
    dc->selectFont(getDefaultGUIFont());
    TEXTMETRICA tm;
    memset(&tm, 0, sizeof tm);
    dc->getTextMetrics(&tm);
    return tm.tmHeight;
}

Point pointOf(LPARAM l)
{
    // The casts to short keep the sign: with the mouse captured, a point left of the window
    // arrives as 0xFFFB and must become -5, not 65531.
    return Point((int)(short)LOWORD(l), (int)(short)HIWORD(l));
}

// The banner at the bottom left of the main launcher: loaded once and kept until the
// program ends; null in a program without it.
IBitmap* bannerPicture = nullptr;
// Only meaningful while banner() returns a picture.
Point bannerSize;

IBitmap* banner()
{
    static bool tried = false;
    if (!tried) {
        // Set before loading, so a failed load is not tried again at every paint. A bitmap whose
        // size cannot be read is dropped and counts as no banner.
        tried = true;
        bannerPicture = loadProgramBitmap(PICTURE_LAUNCHER_BANNER);
        BITMAP info;
        if (bannerPicture && GetObjectA(bannerPicture->getHandle(), sizeof info, &info)) {
            bannerPicture->retain();
            bannerSize = Point(info.bmWidth, info.bmHeight);
        } else if (bannerPicture) {
            Reference<IBitmap> drop(bannerPicture);
            bannerPicture = nullptr;
        }
    }
    return bannerPicture;
}

// The arrow of group rows, made again when the system colours change (its black follows
// the text colour).
Reference<IIcon> groupArrow;
bool groupArrowLoaded = false;

IIcon* arrow()
{
    // The flag, not the pointer, tells whether loading was tried, as the result may be null.
    // sysColorsChanged clears it to force a new load.
    if (!groupArrowLoaded) {
        groupArrowLoaded = true;
        groupArrow = loadProgramPicture(PICTURE_LAUNCHER_ARROW, 0);
    }
    return groupArrow.get();
}

}  // namespace

// A popup starts out tracking, because it exists only within a menu session; the main launcher
// starts tracking at the first button press. Row -1 stands for no row in both highlighted and
// submenuRow.
Launcher::Launcher(IMenuEntry* group, bool popup)
    : group(group), popup(popup), highlighted(-1), submenu(nullptr), submenuRow(-1), rowHeight(0),
      tracking(popup), rowsPainted(false)
{
    if (group)
        group->retain();
    hoverListener = createListener(this, &Launcher::onHoverTimer);
    hoverListener->retain();
    changeListener = createListener(this, &Launcher::onEntriesChanged);
    changeListener->retain();
    relayoutListener = createListener(this, &Launcher::onRelayoutTimer);
    relayoutListener->retain();
}

Launcher::~Launcher()
{
    if (theLauncher == this)
        theLauncher = nullptr;
    // The timers go before the listeners are released, so that no timer is left to call into a
    // destroyed launcher.
    removeTimer(hoverListener, nullptr);
    removeTimer(relayoutListener, nullptr);
    hoverListener->release();
    changeListener->release();
    relayoutListener->release();
    if (submenu)
        submenu->release();
    if (group)
        group->release();
}

void Launcher::realize(IWindow* parent)
{
    if (popup)
        createLightCanvas(parent, (int)(WS_POPUP | WS_CLIPSIBLINGS), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    else
        createLightCanvas(parent, (int)(WS_CHILD | WS_CLIPSIBLINGS), 0);
}

void Launcher::destroyed()
{
    closeSubmenu();
    removeTimer(hoverListener, nullptr);
    removeTimer(relayoutListener, nullptr);
    // Only the current main launcher disconnects the change listener; a popup, or a launcher that
    // has since been replaced, must leave the registration alone.
    if (!popup && theLauncher == this) {
        setLauncherChangeListener(nullptr);
        theLauncher = nullptr;
    }
    // The entries may hold what holds this window (an open window's entry holds the
    // main window): let go of them with the window.
    IMenuEntry* g = group;
    // Cleared before the release, which may destroy entries and run further code: the methods that
    // read the group test it for null and then show no rows.
    group = nullptr;
    highlighted = -1;
    if (g)
        g->release();
}

bool Launcher::isTopWindow()
{
    return popup;
}

int Launcher::getDialogCode(MSG* msg)
{
    // Escape is claimed only when it is the key being asked about, so that it reaches onMsg and
    // closes the submenu; other keys stay with the dialog handling.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return DLGC_WANTALLKEYS;
    return DLGC_STATIC;
}

void Launcher::sysColorsChanged()
{
    groupArrowLoaded = false;
    invalidate(true);
}

int Launcher::getRowHeight()
{
    // Measured once and then kept; computeSize and entriesChanged reset it to 0 to force a new
    // measurement. The tallest name counts, hidden entries included, so the height does not change
    // when entries move into "More".
    if (rowHeight <= 0) {
        int tallest = textHeight();
        Reference<IDC> dc(createScreenDC());
        dc->selectFont(getDefaultGUIFont());
        unsigned n = group ? group->getCount() : 0;
        for (unsigned i = 0; i < n; ++i) {
            int h = dc->getTextExtent(nameOf(group->getChild(i))).y;
            if (h > tallest)
                tallest = h;
        }
        int em = emToPixels(1.2f);
        rowHeight = emToPixels(0.3f) + (em > tallest ? em : tallest);
        if (rowHeight < 1)
            rowHeight = 1;
    }
    return rowHeight;
}

Point Launcher::computeSize(int, int h)
{
    rowHeight = 0;
    int rh = getRowHeight();
    Reference<IDC> dc(createScreenDC());
    dc->selectFont(getDefaultGUIFont());
    int widest = 0;
    unsigned n = group ? group->getCount() : 0;
    for (unsigned i = 0; i < n; ++i) {
        int w = dc->getTextExtent(nameOf(group->getChild(i))).x;
        if (w > widest)
            widest = w;
    }
    // Room for the icon and the group arrow is reserved whether or not a row has them, and the
    // text part never gets narrower than 130 pixels.
    int inner = widest + emToPixels(1.7f) + emToPixels(1.4f) + 3;
    int width = emToPixels(0.5f) + (inner > 130 ? inner : 130);
    int margin = emToPixels(0.3f);
    int rows;
    if (popup) {
        rows = group ? (int)group->visibleCount(n) : 0;
    } else {
        IMenuEntry* more = getLauncherMore();
        // An open-ended request becomes -1, meaning no limit. Otherwise, with 10 root children, 6
        // in "More", rows of 20, a margin of 4 and a height of 104, all rows would need 204; 4
        // cannot move, 5 fit, so 5 rows are asked for.
        int avail = (h == SIZE_PREFERRED || h == SIZE_MAXIMUM) ? -1 : h;
        rows = launcherRowCount(n, more ? more->getCount() : 0, avail, rh, margin);
    }
    return clientAreaToFrame(Point(width, rows * rh + margin));
}

void Launcher::layout()
{
    if (popup || !group)
        return;
    // The root's children before "More", the last one.
    unsigned n = group->getCount();
    if (n == 0)
        return;
    IMenuEntry* more = group->getChild(n - 1);
    vector<LauncherRowInfo> rows;
    for (unsigned i = 0; i + 1 < n; ++i) {
        IMenuEntry* c = group->getChild(i);
        LauncherRowInfo r;
        r.group = c->isGroup();
        r.emptyText = nameOf(c).length() == 0;
        rows.push_back(r);
    }
    // The plan's lists run parallel to the children of the root and of "More", so neither group
    // may change between planning and applying. Group rows keep the flag they have.
    LauncherPlan plan = planLauncher(rows, more->getCount(), getClientAreaBounds().height(), getRowHeight());
    for (unsigned i = 0; i + 1 < n; ++i)
        if (!rows[i].group)
            group->setVisible(group->getChild(i), plan.rootVisible[i]);
    group->setVisible(more, plan.moreVisible);
    for (unsigned k = 0; k < more->getCount(); ++k)
        more->setVisible(more->getChild(k), plan.moreChildVisible[k]);
    invalidate(true);
}

int Launcher::visibleRows()
{
    return group ? (int)group->visibleCount(group->getCount()) : 0;
}

IMenuEntry* Launcher::entryAtRow(int row)
{
    if (!group || row < 0)
        return nullptr;
    // Rows count visible children only, so a row number must be translated before it can serve as
    // a child index: if child 1 is hidden, row 1 is child 2.
    int index = group->visibleIndex((unsigned)row);
    return index < 0 ? nullptr : group->getChild((unsigned)index);
}

int Launcher::rowOf(IMenuEntry* entry)
{
    int rows = visibleRows();
    for (int r = 0; r < rows; ++r)
        if (entryAtRow(r) == entry)
            return r;
    return -1;
}

Rect Launcher::rowBounds(int row)
{
    if (row < 0 || row >= visibleRows())
        return Rect();
    int rh = getRowHeight();
    Rect c = getClientAreaBounds();
    return Rect(Point(leftEdge(), 2 + row * rh), Point(c.width() - leftEdge() - 2, rh));
}

int Launcher::rowAtPoint(Point p)
{
    Rect c = getClientAreaBounds();
    // Points come from screen positions and may lie outside the window, for instance over a
    // submenu, so they are tested before any row is computed.
    if (p.x < 0 || p.x >= c.width() || p.y < 0 || p.y >= c.height())
        return -1;
    int row = launcherRowAt(p.y, getRowHeight());
    if (row < 0 || row >= visibleRows())
        return -1;
    // Gap rows do not react.
    if (nameOf(entryAtRow(row)).length() == 0)
        return -1;
    return row;
}

int Launcher::leftEdge()
{
    // The main launcher's rows start right of its banner.
    return popup || !banner() ? 4 : bannerSize.x + 4;
}

void Launcher::paint(IDC* dc)
{
    Rect c = getClientAreaBounds();
    Color face = SysColor(COLOR_BTNFACE);
    Reference<IBrush> background(createSolidBrush(face));
    dc->fillRect(c, background);
    Reference<IPen> p73(createPen(face.brightness(73)));
    Reference<IPen> p112(createPen(face.brightness(112)));
    Reference<IPen> p92(createPen(face.brightness(92)));
    Reference<IPen> p115(createPen(face.brightness(115)));
    dc->selectFont(getDefaultGUIFont());
    dc->setTextColor(SysColor(COLOR_BTNTEXT));
    dc->setBkMode(TRANSPARENT);
    int rh = getRowHeight();
    int left = leftEdge();
    int right = c.width() - (popup ? 4 : 2);
    int rows = visibleRows();
    int icon = scaleToDpi(16);
    Reference<IPen> arrowPen(createPen(SysColor(COLOR_BTNTEXT)));
    if (!popup && banner()) {
        // The banner at the bottom left; above it, the strip goes on in its top colour.
        Point size = bannerSize;
        int y = c.height() - size.y;
        dc->drawBitmap(Rect(Point(2, y), size), banner());
        if (y - 2 > 2) {
            vector<Point> topLeft;
            topLeft.push_back(Point(0, 0));
            vector<Color> corner;
            dc->getPixels(banner(), topLeft, corner);
            Reference<IBrush> strip(createSolidBrush(corner[0]));
            dc->fillRect(Rect(Point(2, 2), Point(size.x, y - 2)), strip);
        }
    }
    for (int r = 0; r < rows; ++r) {
        IMenuEntry* e = entryAtRow(r);
        // The same two-pixel offset as in rowBounds and launcherRowAt; all three must agree or
        // clicks would land on a different row than the one drawn.
        int top = 2 + r * rh;
        string text = nameOf(e);
        if (IIcon* ic = e->getIcon())
            dc->drawIcon(left + 2, top + (rh - icon) / 2, ic, icon);
        int x = left + emToPixels(0.6f) + (e->getIcon() ? emToPixels(1.2f) - 2 : 0);
        Point ext = dc->getTextExtent(text);
        dc->textOut(x, top + rh - ext.y - 4 + 2, text);
        if (e->isGroup() && arrow()) {
            dc->drawIcon(right - icon - 3, top + (rh - icon) / 2, arrow(), icon);
        } else if (e->isGroup()) {
            // Without the arrow picture: a small triangle pointing right.
            int n = scaleToDpi(4);
            int ax = right - n - 3, cy = top + rh / 2;
            dc->selectPen(arrowPen);
            // Each column is shorter than the one to its left: for n = 4 the spans are 7, 5, 3 and
            // 1.
            for (int i = 0; i < n; ++i)
                dc->drawLine(ax + i, cy - n + i + 1, ax + i, cy + n - i);
        }
        dc->selectPen(p115);
        dc->drawLine(left, top + rh - 1, right, top + rh - 1);
        dc->selectPen(p92);
        dc->drawLine(left, top + rh, right, top + rh);
        if (r == highlighted) {
            Rect row(Point(left, top), Point(right - left, rh));
            // During tracking the row looks pressed in, with the edge one pixel taller to cover
            // the separator line below; plain hovering shows a raised edge.
            if (tracking) {
                row.bottom += 1;
                dc->drawEdge(row, BDR_SUNKENOUTER, BF_RECT);
            } else {
                dc->drawEdge(row, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }
    if (!popup && rows > 0 && !rowsPainted) {
        // The moment the main window is of use: start-up is timed to this line.
        rowsPainted = true;
        cout << "Launcher::firstRows " << rows << endl;
    }
    if (popup) {
        dc->drawEdge(c, EDGE_RAISED, BF_RECT);
    } else {
        dc->selectPen(p73);
        dc->drawLine(0, 0, c.width(), 0);
        dc->selectPen(p112);
        dc->drawLine(0, 1, c.width(), 1);
    }
}

void Launcher::setHighlight(int row)
{
    if (row == highlighted)
        return;
    highlighted = row;
    invalidate(false);
}

void Launcher::openSubmenu(int row)
{
    // A launcher has at most one submenu, so the old one goes first, even when the new row turns
    // out not to be a group.
    closeSubmenu();
    IMenuEntry* e = entryAtRow(row);
    if (!e || !e->isGroup())
        return;
    // The focus first: taking it may activate and raise the main window, which must
    // happen before the popup is shown above it, not after (a virtual desktop would
    // then show the main window over the popup the window list has on top).
    requestFocus();
    Launcher* menu = new Launcher(e, true);
    menu->retain();
    submenu = menu;
    submenuRow = row;
    add(menu);
    // The popup is measured without a height limit, placed at the column's right edge level with
    // its row, and then adjusted to the monitor before it is shown.
    Point size = menu->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
    Rect rb = rowBounds(row);
    Point corner = toScreen(Point(getClientAreaBounds().width(), rb.top));
    Rect r(corner, size);
    fitWindowInMonitor(r, size);
    menu->setBounds(nullptr, r, 0);
    menu->setVisible(true);
    menu->update();
}

void Launcher::closeSubmenu()
{
    Launcher* menu = submenu;
    if (!menu)
        return;
    // The fields are cleared before the window is destroyed, since destroying it can send messages
    // that lead back here; a nested call then finds nothing to close. The reference taken in
    // openSubmenu is dropped last.
    submenu = nullptr;
    submenuRow = -1;
    menu->closeSubmenu();
    menu->destroy();
    menu->release();
}

void Launcher::endTracking()
{
    setHighlight(-1);
    removeTimer(hoverListener, nullptr);
    // The popups close before the capture is released. The release makes the system send
    // WM_CAPTURECHANGED while tracking is still set, and that handler then merely repeats steps
    // that are already done. A popup stays in tracking for as long as it lives.
    closeSubmenu();
    if (hasCapturedCursor())
        releaseCursor();
    tracking = popup;
}

void Launcher::onFocusLost()
{
    endTracking();
}

void Launcher::onHoverTimer(IEvent*)
{
    Reference<IWindow> self(this);
    // The highlight is read when the timer fires, not when it was started, so a pointer that has
    // left the rows or returned to the open submenu's row opens nothing.
    IMenuEntry* e = entryAtRow(highlighted);
    if (e && e->isGroup() && highlighted != submenuRow)
        openSubmenu(highlighted);
}

bool Launcher::overSubmenuRows(Point screen)
{
    if (!submenu)
        return false;
    // Looks through the whole chain of open submenus, each converting the screen point to its own
    // client coordinates.
    return submenu->rowAtPoint(submenu->fromScreen(screen)) >= 0 || submenu->overSubmenuRows(screen);
}

bool Launcher::handleMove(Point screen)
{
    if (submenu) {
        // The deepest submenu gets the move first. While the pointer is on a row anywhere in the
        // chain, this level keeps the row that opened it highlighted and cancels a pending hover,
        // so that rows crossed on the way do not replace the submenu.
        Reference<Launcher> sub(submenu);
        sub->handleMove(screen);
        if (overSubmenuRows(screen)) {
            removeTimer(hoverListener, nullptr);
            setHighlight(submenuRow);
            return true;
        }
    }
    int row = rowAtPoint(fromScreen(screen));
    if (row >= 0) {
        // The wait starts again when the pointer reaches another row; moves within the
        // row (the system repeats the last one when windows come and go under the
        // pointer) leave it running.
        bool newRow = row != highlighted || !hasTimer(hoverListener, nullptr);
        setHighlight(row);
        if (tracking && row != submenuRow && newRow) {
            removeTimer(hoverListener, nullptr);
            addTimer(kHoverMs, hoverListener, nullptr, false);
        }
        // Outside a session the capture serves the hover alone: without it, no move would arrive
        // once the pointer leaves the window and the highlight would stay. It is given back as
        // soon as the pointer is off the rows.
        if (!tracking && !popup && !hasCapturedCursor())
            captureCursor();
    } else {
        // An open submenu keeps its row highlighted. A hover timer still running does no harm, as
        // onHoverTimer then finds no row or the one already open.
        setHighlight(submenu ? submenuRow : -1);
        if (!tracking && !popup && hasCapturedCursor())
            releaseCursor();
    }
    return row >= 0;
}

void Launcher::passClickOn(unsigned msg, WPARAM w, Point screen)
{
    POINT sp = {screen.x, screen.y};
    // The capture brought a click here that was aimed at another window, so it is posted on to the
    // one under the pointer. Skipping this window's own handle keeps the click from coming back in
    // a loop.
    HWND under = WindowFromPoint(sp);
    if (!under || under == getHandle())
        return;
    // The window itself says which part was hit. Client clicks need client coordinates, while
    // clicks on a caption or border go as non-client messages with the hit code and screen
    // coordinates.
    LRESULT hit = SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTCLIENT) {
        POINT cp = sp;
        ScreenToClient(under, &cp);
        PostMessageA(under, msg, w, MAKELPARAM(cp.x, cp.y));
    } else {
        unsigned nc = msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN
                                            : (msg == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN);
        PostMessageA(under, nc, (WPARAM)hit, MAKELPARAM(screen.x, screen.y));
    }
}

bool Launcher::handleButtonDown(unsigned msg, WPARAM w, Point screen)
{
    if (submenu) {
        Reference<Launcher> sub(submenu);
        // A press taken by the submenu chain ends here. Otherwise this level's own rows are tried,
        // and a popup without a hit returns false so that its parent can go on.
        if (sub->handleButtonDown(msg, w, screen) || overSubmenuRows(screen))
            return true;
    }
    int row = rowAtPoint(fromScreen(screen));
    if (row >= 0) {
        setHighlight(row);
        IMenuEntry* e = entryAtRow(row);
        // A press on the row whose submenu is already open leaves that submenu as it is.
        if (e && e->isGroup() && row != submenuRow)
            openSubmenu(row);
        // The main launcher keeps the pointer for its popups too: they see it through it.
        if (!popup && !hasCapturedCursor())
            captureCursor();
        tracking = true;
        invalidate(false);
        return true;
    }
    if (!popup && tracking) {
        // Tracking ends first, so that the popups are gone and the capture is free when the other
        // window gets the click.
        endTracking();
        passClickOn(msg, w, screen);
    }
    return false;
}

void Launcher::handleButtonUp(Point screen)
{
    if (submenu) {
        Reference<Launcher> sub(submenu);
        int subRow = sub->rowAtPoint(sub->fromScreen(screen));
        // With a nested submenu open, the release is handled in this block even off the popup's
        // rows; subRow is then -1 and its entry null, so a release that also misses the nested
        // rows leaves the menu open.
        if (subRow >= 0 || sub->getSubmenu()) {
            // The popup's own rows (or its own submenu) take the release.
            IMenuEntry* e = sub->entryAtRow(subRow);
            Launcher* deeper = sub->getSubmenu();
            if (deeper && deeper->rowAtPoint(deeper->fromScreen(screen)) >= 0) {
                Reference<IMenuEntry> hold(
                    deeper->entryAtRow(deeper->rowAtPoint(deeper->fromScreen(screen))));
                if (!hold->isGroup()) {
                    // The entry is held across endTracking, which destroys the popups, and is
                    // activated only afterwards, so its action runs with the menu closed and the
                    // mouse free.
                    endTracking();
                    hold->activate();
                }
                return;
            }
            if (e && !e->isGroup()) {
                Reference<IMenuEntry> hold(e);
                endTracking();
                hold->activate();
            }
            return;
        }
    }
    int row = rowAtPoint(fromScreen(screen));
    // A release counts only on the highlighted row. Releasing over a group keeps its submenu open,
    // so a simple click opens it, and releasing off the rows with a submenu open changes nothing;
    // in other cases the session ends, with or without an entry to run.
    IMenuEntry* e = row >= 0 && row == highlighted ? entryAtRow(row) : nullptr;
    if (row >= 0 && e && e->isGroup())
        return;
    if (row < 0 && submenu)
        return;
    Reference<IMenuEntry> hold(e);
    endTracking();
    if (hold)
        hold->activate();
}

bool Launcher::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    // Keeps the window alive while a message is handled, as an entry's action may close it. With a
    // count of zero no reference is taken, because dropping it again would destroy the object in
    // the middle of the message.
    Reference<IWindow> self(refCount() > 0 ? this : nullptr);
    switch (msg) {
    case WM_GETDLGCODE:
        *result = getDialogCode(reinterpret_cast<MSG*>(l));
        return true;
    case WM_MOUSEMOVE:
        if (popup)
            return false;
        handleMove(toScreen(pointOf(l)));
        *result = 0;
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        if (popup)
            return false;
        if (msg != WM_RBUTTONDOWN && msg != WM_MBUTTONDOWN && (w & MK_SHIFT) && (w & MK_CONTROL)) {
            // Shift and Ctrl with a left click switch the debug log instead.
            enableDebug(!isDebugging());
            *result = 0;
            return true;
        }
        // The second press of a double click arrives as its own message and is treated as an
        // ordinary press, so that quick clicks are not lost.
        handleButtonDown(msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg, w, toScreen(pointOf(l)));
        *result = 0;
        return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (popup)
            return false;
        handleButtonUp(toScreen(pointOf(l)));
        *result = 0;
        return true;
    case WM_KEYDOWN:
        if (w == VK_ESCAPE) {
            // Escape closes the submenu only; the highlight and tracking stay as they are.
            closeSubmenu();
            *result = 0;
            return true;
        }
        return false;
    case WM_CAPTURECHANGED:
        // The parameter names the window that gains the capture. If it is another one, the session
        // ends without releaseCursor, since the capture is already gone.
        if (tracking && !popup && (HWND)l != getHandle()) {
            setHighlight(-1);
            removeTimer(hoverListener, nullptr);
            closeSubmenu();
            tracking = false;
        }
        return false;
    default:
        return false;
    }
}

void Launcher::onEntriesChanged(IEvent*)
{
    // Services add their entries one by one, thousands of them from a large package:
    // laying the column out after each (every entry measured each time) took minutes.
    if (!hasTimer(relayoutListener, nullptr))
        addTimer(0, relayoutListener, nullptr, false);
}

void Launcher::onRelayoutTimer(IEvent*)
{
    Reference<IWindow> self(this);
    if (group)
        entriesChanged();
}

void Launcher::entriesChanged()
{
    rowHeight = 0;
    // A highlight beyond the rows now visible is dropped, as it would point at no entry.
    if (highlighted >= visibleRows())
        highlighted = -1;
    // The parent lays out first because new names can change the width this column needs; the own
    // layout follows in any case, as the set of entries may change without any change in size.
    if (IWindow* p = getParent())
        p->layout();
    layout();
    invalidate(true);
}

Launcher* createLauncher()
{
    Launcher* l = new Launcher(getLauncherRoot(), false);
    theLauncher = l;
    // From here on, changes to the entries reach this launcher until destroyed() clears the
    // registration. No reference is taken here, so the caller has to hold the result.
    setLauncherChangeListener(l->changeListener);
    return l;
}

Launcher* getLauncher()
{
    return theLauncher;
}

void addToLauncher(IWindowProducer* producer, const string& text, IIcon* icon, unsigned order)
{
    if (!producer)
        return;
    // The local references end with this function; the item holds the action, and the action holds
    // the producer.
    Reference<EventListener> action(new ProducerListener(producer));
    Reference<IMenuEntry> entry(new LauncherItem(text, icon, action));
    addToLauncher(entry.get(), order);
}

void addToLauncherGroup(IWindowProducer* producer, const string& group, const string& text, unsigned order)
{
    if (!producer)
        return;
    Reference<EventListener> action(new ProducerListener(producer));
    Reference<IMenuEntry> entry(new LauncherItem(text, nullptr, action));
    addEntryToLauncherGroup(entry.get(), group, order);
}
