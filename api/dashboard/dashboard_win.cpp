/*
 * Draws the strip and its applets and turns mouse input into menus and drags. An applet window
 * reports a right click or a drag to its dashboard, which changes the shown list and lays it out
 * again; drag callbacks and settings come in through small hook objects that forward to it. The
 * shown list is the shared state: an entry pairs a window with its index in the offered list.
 * Applets must be offered before settings are loaded, because saved applets are matched by offered
 * name.
 */
#include <windows.h>

#include "api/dashboard/dashboard.h"
#include "api/dashboard/dashboard_order.h"
#include "api/object/object.h"
#include "foundation/stream.h"
#include "vuz/convertor/convertor.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/menu/menu.h"
#include "vuz/ole/drag_drop.h"
#include "vuz/persist/message.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/record_parts.h"
#include "vuz/persist/settings.h"

namespace {

// MENU_APPLET must stay the largest: offered applet i has the id MENU_APPLET + i, so 10005 means
// index 3. MENU_ADD only opens the submenu and choose ignores it.
enum { MENU_ADD = 10000, MENU_REMOVE = 10001, MENU_APPLET = 10002 };

// The one dashboard of the process; not counted (the main window holds it).
Dashboard* processDashboard = nullptr;

// A drag of an applet carries nothing: the dashboard itself knows what moves.
class DashboardCopyHooks : public ICopyHooks {
public:
    bool fill(IBase*, IDataObject*) override { return true; }
    bool copied(IDataObject*) override { return true; }
    void released() override {}
};

// Forwards the drop target's callbacks to the dashboard. The owner pointer is not counted, since
// the dashboard holds these hooks and a counted pointer back would keep both alive. The
// dashboard's destructor clears it, after which a drag is refused.
class DashboardPasteHooks : public IPasteHooks {
public:
    explicit DashboardPasteHooks(Dashboard* owner) : owner(owner) {}
    int accept(IBase*, IDataObject* data, Point const& where) override
    {
        return owner ? owner->dragOver(data, where) : 0;
    }
    bool drop(IBase*, IDataObject*, Point const&) override { return owner && owner->dropHere(); }
    void leave(IBase*, IDataObject*) override
    {
        if (owner)
            owner->dragLeft();
    }
    Dashboard* owner;  // cleared when the dashboard unregisters
};

// Connects the settings store to the dashboard in the same way: an uncounted owner, cleared by the
// dashboard's destructor, after which load and save do nothing.
class DashboardPersistent : public IPersistent {
public:
    explicit DashboardPersistent(Dashboard* owner) : owner(owner) {}
    void load(IMessage* record) override
    {
        if (owner)
            owner->load(record);
    }
    void save(IMessage* record, unsigned flags) override
    {
        if (owner)
            owner->save(record, flags);
    }
    Dashboard* owner;
};

Color buttonFace()
{
    return SysColor(COLOR_BTNFACE);
}

}  // namespace

IApplet::~IApplet()
{}

// ---- AppletWindow ----

AppletWindow::AppletWindow(Dashboard* owner, const string& label)
    : owner(owner), label(label), value("100%"), valueWidth(16), size(0, 0), press(0, 0), pressed(false)
{}

AppletWindow::~AppletWindow()
{}

void AppletWindow::realize(IWindow* parent)
{
    // Self-painted: the toolkit paints it through an off-screen bitmap of the area
    // being painted, so value updates do not flicker.
    createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE), 0);
}

// A size of (0, 0) means not yet measured; any other size is kept. Without a screen DC the size
// stays zero, so the next call tries again.
void AppletWindow::measure()
{
    if (size.x != 0 || size.y != 0)
        return;
    Reference<IDC> dc(createScreenDC());
    if (!dc)
        return;
    dc->selectFont(getDefaultGUIFont());
    Point l = dc->getTextExtent(label);
    Point v = dc->getTextExtent(value);
    // A label 40 wide with a value width of 16 gives 40 + 16 + 5 = 61. Painting starts the value 2
    // pixels after the label, which leaves 3 at the right for the frame.
    size = Point(valueWidth + l.x + 5, (l.y > v.y ? l.y : v.y) + 4);
}

// The offered space is ignored, so the dashboard can ask with (0, 0) for the height alone and get
// the same answer as in layout.
Point AppletWindow::computeSize(int, int)
{
    measure();
    return size;
}

void AppletWindow::setValue(const string& text)
{
    value = text;
    if (isRealized())
        invalidate(false);
    Reference<IDC> dc(createScreenDC());
    if (!dc)
        return;
    dc->selectFont(getDefaultGUIFont());
    Point v = dc->getTextExtent(value);
    // Measured again only when the new text does not fit: steady updates leave the
    // dashboard's layout alone.
    if (v.x > valueWidth || (size.y != 0 && v.y + 4 > size.y)) {
        // The width only grows here: going from "100%" to "5%" keeps the wider space, so a value
        // that changes length does not shift its neighbours.
        if (v.x > valueWidth)
            valueWidth = v.x;
        // Zeroed before relayout, because computeSize would otherwise return the old size.
        size = Point(0, 0);
        relayout();
    }
}

void AppletWindow::dpiChanged()
{
    // With no width remembered, a value that has any extent counts as too wide, so setValue
    // measures it in the new font size and lays out again. This is also how the width can shrink.
    valueWidth = 0;
    // A copy, so that setValue is not given a reference to the field it assigns.
    string same = value;
    setValue(same);
}

void AppletWindow::paint(IDC* dc)
{
    Rect c = getClientAreaBounds().toOrigin();
    Reference<IBrush> face(createSolidBrush(buttonFace()));
    dc->fillRect(c, face);
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(OPAQUE);
    dc->setBkColor(buttonFace());
    dc->setTextColor(Color(0, 0, 0));
    Point l = dc->getTextExtent(label);
    Point v = dc->getTextExtent(value);
    dc->textOut(0, (c.height() - l.y) / 2, label);
    dc->textOut(l.x + 2, (c.height() - v.y) / 2, value);
    // Drawn after the texts so that they cannot cover the frame. The shadow colour on the left and
    // top and the highlight on the right and bottom make it look sunken.
    Reference<IPen> shadow(createPen(SysColor(COLOR_BTNSHADOW)));
    Reference<IPen> light(createPen(SysColor(COLOR_BTNHIGHLIGHT)));
    dc->selectPen(shadow);
    dc->drawLine(c.left, c.bottom - 1, c.left, c.top);
    dc->drawLine(c.left, c.top, c.right - 1, c.top);
    dc->selectPen(light);
    dc->drawLine(c.right - 1, c.top, c.right - 1, c.bottom - 1);
    dc->drawLine(c.right - 1, c.bottom - 1, c.left, c.bottom - 1);
}

bool AppletWindow::onLButtonDown(int, Point const& p)
{
    press = p;
    pressed = true;
    // With the cursor captured, moves still arrive when the pointer leaves this small window
    // before the drag distance is reached.
    captureCursor();
    return true;
}

bool AppletWindow::onLButtonUp(int, Point const&)
{
    pressed = false;
    if (hasCapturedCursor())
        releaseCursor();
    return true;
}

bool AppletWindow::onMouseMove(int keys, Point const& p)
{
    if (!pressed || !(keys & MK_LBUTTON))
        return false;
    int dx = p.x - press.x, dy = p.y - press.y;
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    // Both distances must stay below half the system's drag size for the press to remain a click.
    // With a drag size of 4, a move of 1 and 1 does nothing, while 2 on either axis starts the
    // drag.
    if (dx < GetSystemMetrics(SM_CXDRAG) / 2 && dy < GetSystemMetrics(SM_CYDRAG) / 2)
        return true;
    // The capture and the pressed state end before the drag begins, so the drag gets the mouse and
    // a later move cannot start a second one.
    if (hasCapturedCursor())
        releaseCursor();
    pressed = false;
    Reference<AppletWindow> hold(this);
    if (owner)
        owner->startDrag(this, p);
    return true;
}

bool AppletWindow::onRButtonUp(int, Point const&)
{
    // The menu's Remove makes the dashboard drop its reference to this window while this handler
    // still runs; the hold keeps it alive until the return.
    Reference<AppletWindow> hold(this);
    if (owner)
        owner->appletMenu(this);
    return true;
}

// ---- the monitor applet ----

namespace {

// An applet window that follows one field of an object. It listens from construction until it is
// destroyed, and formats the field again at each event.
class MonitorWindow : public AppletWindow {
public:
    MonitorWindow(Dashboard* owner, const string& label, IObject* object, const member& field,
                  IConvertor* convertor)
        : AppletWindow(owner, label), object(object), field(field), convertor(convertor)
    {
        listener = createListener(this, &MonitorWindow::onChange);
        // An object without an owner cannot be listened to; its window keeps the value read once
        // below.
        if (object && object->getOwner())
            object->getOwner()->addObjectListener(object, listener);
        onChange(nullptr);
    }
    // Covers a window that is released without having been destroyed. After destroyed has run,
    // stop finds nothing left to remove.
    ~MonitorWindow() override { stop(); }
    void destroyed() override
    {
        stop();
        AppletWindow::destroyed();
    }

private:
    void stop()
    {
        if (object && object->getOwner() && listener)
            object->getOwner()->removeObjectListener(object, listener);
        // Clearing both makes stop repeatable, and onChange returns early once the object is gone.
        listener = nullptr;
        object = nullptr;
    }
    void onChange(IEvent*)
    {
        if (!object || !convertor)
            return;
        // The record is fetched at each event and not kept, and the field is found at its byte
        // offset in it. Without a record the last text stays, at first the "100%" set by the base
        // class.
        const char* record = static_cast<const char*>(object->record());
        if (record)
            setValue(convertor->format(record + field.offset));
    }

    Reference<IObject> object;
    member field;
    Reference<IConvertor> convertor;
    Reference<EventListener> listener;
};

// Keeps what a monitor window needs and makes a new window per call, so one offered applet can be
// shown several times, each window with its own listener.
class MonitorApplet : public IApplet {
public:
    MonitorApplet(const string& label, IObject* object, const member& field, IConvertor* convertor)
        : label(label), object(object), field(field), convertor(convertor)
    {}
    IWindow* createWindow(Dashboard* owner) override
    {
        return new MonitorWindow(owner, label, object, field, convertor);
    }

private:
    string label;
    Reference<IObject> object;
    member field;
    Reference<IConvertor> convertor;
};

}  // namespace

IApplet* monitorApplet(const string& label, IObject* object, const member& field, IConvertor* convertor)
{
    return new MonitorApplet(label, object, field, convertor);
}

// ---- Dashboard ----

Dashboard::Dashboard() : dragged(-1), insertPosition(-1), dropRegistered(false)
{
    copyHooks = new DashboardCopyHooks();
    pasteHooks = new DashboardPasteHooks(this);
    persistent = new DashboardPersistent(this);
    processDashboard = this;
}

// The hooks and applet windows are counted and may outlive the dashboard, so their pointers back
// to it are cleared first.
Dashboard::~Dashboard()
{
    dynamic_cast<DashboardPasteHooks*>(pasteHooks.get())->owner = nullptr;
    dynamic_cast<DashboardPersistent*>(persistent.get())->owner = nullptr;
    for (uint32_t i = 0; i < shown.size(); ++i) {
        AppletWindow* a = dynamic_cast<AppletWindow*>(shown[i].window.get());
        if (a)
            a->detachOwner();
    }
    // Compared first, because a dashboard made later may have taken the place.
    if (processDashboard == this)
        processDashboard = nullptr;
}

Dashboard* createDashboard()
{
    return new Dashboard();
}

void addToDashboard(IApplet* applet, const string& name)
{
    // Frees an applet passed with count 0 when there is no dashboard to take it.
    Reference<IApplet> hold(applet);
    if (processDashboard && applet)
        processDashboard->offer(applet, name);
}

// Offers are only appended. Shown entries and menu ids refer to them by index, so removing or
// reordering offers would make those indexes point to the wrong applet.
void Dashboard::offer(IApplet* applet, const string& name)
{
    Offered o;
    o.name = name;
    o.applet = applet;
    offered.push_back(o);
}

void Dashboard::realize(IWindow* parent)
{
    // A pane that paints itself: the insert line of a drag is drawn over the face.
    createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), 0);
    // The result is remembered so that destroyed unregisters only a drop target that was
    // registered.
    dropRegistered = registerDropTarget(this, pasteHooks.get());
    registerPersistent(this, persistent.get());
}

void Dashboard::destroyed()
{
    if (dropRegistered) {
        dropRegistered = false;
        unregisterDropTarget(this);
    }
    unregisterPersistent(this, persistent.get());
    if (processDashboard == this)
        processDashboard = nullptr;
    IWindow::destroyed();
}

bool Dashboard::addApplet(uint32_t index)
{
    if (index >= offered.size())
        return false;
    Reference<IApplet> applet(offered[index].applet);
    Reference<IWindow> window(applet->createWindow(this));
    if (!window)
        return false;
    Shown s;
    s.window = window;
    s.index = index;
    // The end of the list is the left end of the strip, since index 0 is the rightmost.
    shown.push_back(s);
    add(window);
    layout();
    return true;
}

int32_t Dashboard::shownAt(IWindow* window)
{
    for (uint32_t i = 0; i < shown.size(); ++i)
        if (shown[i].window.get() == window)
            return static_cast<int32_t>(i);
    return -1;
}

void Dashboard::removeApplet(IWindow* window)
{
    int32_t i = shownAt(window);
    if (i < 0)
        return;
    // Erasing the entry drops the dashboard's reference, and the window is still needed for
    // destroy below.
    Reference<IWindow> hold(window);
    shown.erase(shown.begin() + i);
    // Keeps the dragged index on the same applet: with 3 dragged, removing 1 makes it 2. Removing
    // the dragged one itself gives -1, which makes a later drop fail.
    if (dragged == i)
        dragged = -1;
    else if (dragged > i)
        --dragged;
    window->destroy();
    layout();
    invalidate(false);
}

void Dashboard::layout()
{
    if (!isRealized())
        return;
    Rect c = getClientAreaBounds().toOrigin();
    vector<Point> sizes;
    // Each applet is asked with the width left by those to its right, never below 0.
    int32_t available = c.width() - DASHBOARD_LEFT_MARGIN - DASHBOARD_RIGHT_MARGIN;
    for (uint32_t i = 0; i < shown.size(); ++i) {
        Point m = shown[i].window->computeSize(available, c.height());
        sizes.push_back(m);
        available -= m.x;
        if (available < 0)
            available = 0;
    }
    vector<DashboardPlace> places = dashboardLayout(c, sizes);
    for (uint32_t i = 0; i < shown.size(); ++i) {
        IWindow* w = shown[i].window.get();
        if (!places[i].shown) {
            // A hidden applet stays in the shown list: it is still saved, and it reappears when
            // the strip is wide enough.
            w->setVisible(false);
            continue;
        }
        // Placed before it is made visible, so it does not appear at its old position.
        w->setBounds(nullptr, places[i].bounds, 0);
        w->setVisible(true);
    }
}

// Takes the width it is given, and the given height unless an applet needs more. Applets 17 and 20
// high give 20 for h = 0 and 30 for h = 30; an empty strip is at least 16 high.
Point Dashboard::computeSize(int w, int h)
{
    Point out(w > 0 ? w : 0, h);
    int32_t tallest = 16;
    if (!shown.empty()) {
        tallest = 0;
        for (uint32_t i = 0; i < shown.size(); ++i) {
            int32_t y = shown[i].window->computeSize(0, 0).y;
            if (y > tallest)
                tallest = y;
        }
    }
    if (out.y < tallest)
        out.y = tallest;
    return out;
}

void Dashboard::paint(IDC* dc)
{
    Rect c = getClientAreaBounds().toOrigin();
    Reference<IBrush> face(createSolidBrush(buttonFace()));
    dc->fillRect(c, face);
    if (insertPosition < 0)
        return;
    int32_t x = c.right - DASHBOARD_RIGHT_MARGIN;
    // Position k lies left of entry k - 1. If that entry starts at 146, the two-pixel line covers
    // 143 and 144, the middle of the 4-pixel gap. Position 0 draws in the right margin.
    if (insertPosition > 0 && insertPosition - 1 < static_cast<int32_t>(shown.size()))
        x = shown[static_cast<uint32_t>(insertPosition - 1)].window->getBounds().left - 3;
    Reference<IPen> black(createPen(Color(0, 0, 0)));
    dc->selectPen(black);
    dc->drawLine(x, c.top, x, c.bottom);
    dc->drawLine(x + 1, c.top, x + 1, c.bottom);
}

void Dashboard::choose(int id, IWindow* on)
{
    // An id that fits neither case, such as the submenu's own, changes nothing. The lower bound is
    // tested before the subtraction, so the cast cannot wrap.
    if (id == MENU_REMOVE && on)
        removeApplet(on);
    else if (id >= MENU_APPLET && static_cast<uint32_t>(id - MENU_APPLET) < offered.size())
        addApplet(static_cast<uint32_t>(id - MENU_APPLET));
}

bool Dashboard::onRButtonUp(int, Point const& p)
{
    if (offered.empty())
        return true;
    // The dashboard can be destroyed while the menu is open. The hold keeps the object valid, and
    // isDestroyed below then stops the choice from being carried out.
    Reference<Dashboard> hold(this);
    Reference<IMenu> menu(createPopupMenu());
    for (uint32_t i = 0; i < offered.size(); ++i)
        menu->addItem(MENU_APPLET + static_cast<int>(i), string("Add ").append(offered[i].name), false);
    Rect c = getClientAreaBounds().toOrigin();
    int id = menu->show(this, toScreen(Point(p.x, c.bottom)));
    if (!isDestroyed())
        choose(id, nullptr);
    return true;
}

void Dashboard::appletMenu(IWindow* window)
{
    Reference<Dashboard> hold(this);
    // Removing the applet drops the dashboard's reference to it, so the window is held until the
    // choice has been handled.
    Reference<IWindow> holdWindow(window);
    Reference<IMenu> menu(createPopupMenu());
    if (!offered.empty()) {
        Reference<IMenu> add(createPopupMenu());
        for (uint32_t i = 0; i < offered.size(); ++i)
            add->addItem(MENU_APPLET + static_cast<int>(i), offered[i].name, false);
        menu->addItem(MENU_ADD, string("Add"), add.get());
    }
    menu->addItem(MENU_REMOVE, string("Remove"), false);
    Rect b = window->getClientAreaBounds().toOrigin();
    int id = menu->show(window, window->toScreen(Point(0, b.bottom)));
    if (!isDestroyed())
        choose(id, window);
}

void Dashboard::startDrag(IWindow* window, Point const& p)
{
    int32_t i = shownAt(window);
    if (i < 0 || !window->isVisible())
        return;
    Reference<Dashboard> hold(this);
    // Set before the drag starts, because dragOver and dropHere refuse while it is negative. That
    // is also how a drag begun elsewhere is told apart.
    dragged = i;
    doDragging(this, copyHooks.get(), p);
    dragged = -1;
    // A successful drop has already cleared the position; what remains is the line of a drag that
    // ended without one.
    if (insertPosition >= 0) {
        insertPosition = -1;
        invalidate(false);
    }
}

int Dashboard::dragOver(IDataObject* data, Point const& where)
{
    if (!isLocalCopy(data) || dragged < 0)
        return 0;
    vector<Point> extents;
    for (uint32_t i = 0; i < shown.size(); ++i) {
        IWindow* w = shown[i].window.get();
        if (!w->isVisible()) {
            // Left greater than right marks a hidden applet for dashboardInsertPosition, and the
            // entry keeps the indexes aligned with the shown list.
            extents.push_back(Point(1, 0));
            continue;
        }
        Rect b = w->getBounds();
        extents.push_back(Point(b.left, b.right));
    }
    int32_t position = dashboardInsertPosition(extents, where.x);
    // Repaints only when the line moves, not at every callback of the drag.
    if (position != insertPosition) {
        insertPosition = position;
        invalidate(false);
        update();
    }
    return DROPEFFECT_MOVE;
}

bool Dashboard::dropHere()
{
    if (insertPosition < 0 || dragged < 0)
        return false;
    // With three applets shown, dragging entry 0 to position 3 gives index 2, the left end.
    int32_t to = dashboardMoveTarget(dragged, insertPosition, static_cast<int32_t>(shown.size()));
    dashboardMove(shown, dragged, to);
    insertPosition = -1;
    dragged = -1;
    invalidate(false);
    layout();
    return true;
}

void Dashboard::dragLeft()
{
    // The dragged index is kept, so the drag can come back over the strip and continue.
    insertPosition = -1;
    invalidate(false);
}

// ---- settings ----

void Dashboard::save(IMessage* record, unsigned flags)
{
    if (!record)
        return;
    string* previous = record->get(string(kAppletRecordsKey));
    // Record ids are reused by position, not by applet: after a reorder, the record at place i is
    // rewritten for the applet now shown there.
    vector<uint32_t> ids = dashboardIds(previous, shown.size());
    // The list is cut to the applets shown: the records of those removed go with it.
    if (previous)
        removeCutRecords(unpackDashboardIds(*previous), shown.size(), record);
    for (uint32_t i = 0; i < shown.size(); ++i) {
        // Starts as the current id, so it stays valid if getSettings leaves it alone; a new place
        // gets its real id through this variable.
        unsigned newId = ids[i];
        Reference<IMessage> applet(getSettings(ids[i], &newId, flags + 1));
        if (!applet)
            continue;
        ids[i] = newId;
        // Saved by name, because the offered index depends on the order in which applets are
        // offered in a run.
        applet->set(string("name"), offered[shown[i].index].name);
        IPersistent* p = getPersistent(shown[i].window.get());
        if (p)
            p->save(applet, flags + 1);
    }
    record->set(string(kAppletRecordsKey), packDashboardIds(ids));
}

void Dashboard::load(IMessage* record)
{
    if (!record)
        return;
    string* list = record->get(string(kAppletRecordsKey));
    if (!list)
        return;
    vector<uint32_t> ids = unpackDashboardIds(*list);
    // Adding in list order restores the shown order, rightmost first. A missing record, a record
    // without a name or a name not offered is skipped, and the rest still load.
    for (uint32_t i = 0; i < ids.size(); ++i) {
        Reference<IMessage> applet(getSettings(ids[i], nullptr, 0x4000));
        if (!applet)
            continue;
        string* name = applet->get(string("name"));
        if (!name)
            continue;
        for (uint32_t k = 0; k < offered.size(); ++k) {
            if (offered[k].name.size() != name->size() || offered[k].name.compare(*name) != 0)
                continue;
            if (addApplet(k)) {
                // addApplet puts the new window last, so this is the one just made; its own
                // settings are loaded after it joins the strip.
                IPersistent* p = getPersistent(shown[shown.size() - 1].window.get());
                if (p)
                    p->load(applet);
            }
            break;
        }
    }
}
