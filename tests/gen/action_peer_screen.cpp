// The doit kind on a table window against the router-side test peer, on the test
// display: its buttons follow the selection made with real clicks and keys, a click
// sends one command per selected row with that row's STD_ID, one yes covers the whole
// selection, and a failed command is shown under the doit's error title. In an object
// window, a toolbar slot's buttons are a bar row of the form that sends on a click.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/objwin/object_window.h"
#include "api/tablepane/table_window.h"
#include "app/error_display.h"
#include "gen/slots/action_shell.h"
#include "gen/slots/slot.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "vuz/gdi/sprite.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view_base.h"

namespace {

const char kTypes[] =
    "[{type:'map', title:'Things', path:[20,77], name:'Thing', nameval:'name',"
    " c:[{type:'string', name:'name', id:'sfe0010'},"
    "    {type:'doit', name:'Reboot', path:[20,78], cmd:5, icon:2},"
    "    {type:'doit', name:'Pick', path:[20,78], cmd:7, mb:1},"
    "    {type:'doit', name:'Break', path:[20,78], cmd:6, confirm:'Break them?'}]}]";

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

std::string row(uint32_t id, const char* name)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name + "\"}";
}

// What the shell's error display was asked to show.
std::vector<std::string> errorBoxes;
IMessageBox* recordError(string const& title, string const& message)
{
    errorBoxes.push_back(text(title) + " | " + text(message));
    return nullptr;
}

// The shell's display, as the program installs it.
class ShellErrors : public IErrorDisplay {
public:
    void showCommandError(const string& title, const nv::message& reply) override { showError(title, reply); }
    void showErrorText(const string& caption, const string& t) override { showError(caption, t); }
};

IMessageBox* boxTitled(const std::string& title)
{
    HWND h = FindWindowA(nullptr, title.c_str());
    IWindow* w = h ? IWindow::findWindow(h) : nullptr;
    return w ? dynamic_cast<IMessageBox*>(w) : nullptr;
}

class ActionPeer : public PeerAreaE2E {
protected:
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        errorBoxes.clear();
        setErrorBoxMaker(recordError);
        setErrorDisplay(new ShellErrors);
    }
    void TearDown() override
    {
        closeArea();
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        setErrorDisplay(nullptr);
        setErrorBoxMaker(nullptr);
        PeerAreaE2E::TearDown();
    }
    ::TableWindow* widget() { return pane ? dynamic_cast<::TableWindow*>(pane->getTable()) : nullptr; }
    IToolbar* toolbar() { return castTo<IToolbar>(pane, CAST_TOOLBAR); }
    // The id of a doit's toolbar button, -1 when there is none. The bar gives buttons
    // added without an id the next free one from 0x4000 on, and the doits add theirs in
    // slot order (the pane's own buttons have fixed ids).
    int button(const char* label)
    {
        static const char* const order[] = {"Reboot", "Pick", "Break"};
        std::vector<int> free;
        for (int id = 0x4000; id < 0x4100; ++id)
            if (toolbar()->getButton(id))
                free.push_back(id);
        if (free.size() != 3)
            return -1;
        for (int i = 0; i < 3; ++i)
            if (!strcmp(order[i], label))
                return free[i];
        return -1;
    }
    bool enabled(const char* label)
    {
        int id = button(label);
        return id >= 0 && toolbar()->getButton(id)->isEnabled();
    }
    Point rowPoint(uint32_t r)
    {
        ::TableWindow* t = widget();
        TableModel& m = t->model();
        POINT pt = {40, t->dataTop() + (int32_t)r * m.rowHeight() + m.rowHeight() / 2};
        ClientToScreen(t->getHandle(), &pt);
        return Point(pt.x, pt.y);
    }
    size_t selected()
    {
        std::vector<uint32_t> ids;
        widget()->getSelection(ids);
        return ids.size();
    }
    // A real click on a toolbar button; repeated while the command has not come (a late
    // pointer event of the display can put the click back on the row).
    bool clickUntil(const char* label, const std::function<bool()>& arrived)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            int id = button(label);
            if (id < 0)
                return false;
            screen::clickOn(toolbar()->getButton(id));
            if (arrived())
                return true;
        }
        return false;
    }
    void open()
    {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,77],\"rows\":[" + row(1, "alpha") + "," +
                            row(2, "beta") + "," + row(3, "gamma") + "]}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[20,78],\"cmd_value\":5}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[20,78],\"cmd_value\":7}"));
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"register\",\"path\":[20,78],\"cmd_value\":6,\"error\":\"ERROR_FAILED\","
                    "\"errstr\":\"not now\"}"));
        loadTypes(types, kTypes, sizeof kTypes - 1);
        ASSERT_EQ(1u, types.maps.size());
        CMap* things = types.maps[0];
        things->init(nullptr);
        things->start();
        map = things->getObjectMap();
        IWindow* window = things->makeWindow(false);
        ASSERT_TRUE(window);
        pane = tablePaneOf(window);
        ASSERT_TRUE(pane);
        area->add(window);
        window->setBounds(nullptr, Rect(Point(10, 10), Point(660, 440)), 0);
        window->setVisible(true);
        area->activate(window);
        ASSERT_TRUE(pumpUntil([&] { return widget()->model().rowCount() == 3; }));
        screen::settle();
    }
    // Loads the types of one map, starts it and waits for its object 1 (null without).
    IObject* firstObject(const char* doc, size_t length)
    {
        loadTypes(types, doc, length);
        if (types.maps.size() != 1)
            return nullptr;
        CMap* m = types.maps[0];
        m->init(nullptr);
        m->start();
        map = m->getObjectMap();
        map->activate(true);
        if (!pumpUntil([&] { return map->findObject(1) != nullptr; }))
            return nullptr;
        return map->findObject(1);
    }
    // The object's window in the area at that place, its form filled into the views
    // and loaded.
    ObjectWindow* openObject(IObject* object, Views& views, Rect place)
    {
        ObjectWindow* w = createObjectWindow(object, 0, false, false);
        if (!w)
            return nullptr;
        types.maps[0]->fillForm(nullptr, w, object, false, views);
        IWindow* frame = w->getFrame();
        area->add(frame);
        frame->setBounds(nullptr, place, 0);
        frame->setVisible(true);
        area->activate(frame);
        w->loadAll();
        screen::settle();
        return w;
    }
    // Rows 0 to 2 selected: a click on the first, Shift+Down twice.
    void selectAll3()
    {
        screen::clickAt(rowPoint(0));
        ASSERT_TRUE(pumpUntil([&] { return selected() == 1; }));
        screen::pressKey(VK_DOWN, false, true);
        screen::pressKey(VK_DOWN, false, true);
        ASSERT_TRUE(pumpUntil([&] { return selected() == 3; }));
    }

    LoadedTypes types;
    Reference<ObjectMap> map;
    ITablePane* pane = nullptr;
};

// Pixels of a capture where green leads clearly: the globe of the demo's icon 2 shows.
size_t greenIn(const screen::Capture& shot, const Rect& r)
{
    size_t n = 0;
    for (int y = r.top; y < r.bottom && y < shot.height; ++y)
        for (int x = r.left; x < r.right && x < shot.width; ++x) {
            uint32_t p = shot.at(x, y);
            int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            n += green > red + 50 && green > blue + 40;
        }
    return n;
}

// A doit's "icon" shows on its table button beside the text; a doit without one shows
// its text alone.
TEST_F(ActionPeer, ADoitIconShowsOnItsTableButton)
{
    spriteFallbackPath16 = string(RUVELO_DEMO_ICONS);
    releaseIconSprites();
    ASSERT_NO_FATAL_FAILURE(open());
    int reboot = button("Reboot"), pick = button("Pick");
    ASSERT_GE(reboot, 0);
    ASSERT_GE(pick, 0);
    // A selected row enables Reboot: its picture shows in colour.
    screen::clickAt(rowPoint(1));
    ASSERT_TRUE(pumpUntil([&] { return selected() == 1 && enabled("Reboot"); }));
    screen::settle();
    screen::Capture bar = screen::captureClient(toolbar());
    EXPECT_GT(greenIn(bar, toolbar()->getButtonBounds(reboot)), 20u) << "the globe beside Reboot";
    EXPECT_EQ(0u, greenIn(bar, toolbar()->getButtonBounds(pick)));
    spriteFallbackPath16 = string();
    releaseIconSprites();
}

TEST_F(ActionPeer, ADoitSendsOnePerSelectedRowWithinItsLimits)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_GE(button("Reboot"), 0);
    ASSERT_GE(button("Pick"), 0);
    // Nothing selected: both wait for rows.
    EXPECT_FALSE(enabled("Reboot"));
    EXPECT_FALSE(enabled("Pick"));
    screen::clickAt(rowPoint(1));
    ASSERT_TRUE(pumpUntil([&] { return selected() == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return enabled("Reboot") && enabled("Pick"); }));
    // Three rows are more than "mb" 1 allows.
    ASSERT_NO_FATAL_FAILURE(selectAll3());
    EXPECT_TRUE(pumpUntil([&] { return enabled("Reboot") && !enabled("Pick"); }));

    EXPECT_TRUE(clickUntil("Reboot", [&] { return peerReceived("[20,78]", 5, "\"u32:STD_ID\":3", 3000); }));
    EXPECT_TRUE(peerReceived("[20,78]", 5, "\"u32:STD_ID\":1"));
    EXPECT_TRUE(peerReceived("[20,78]", 5, "\"u32:STD_ID\":2"));
}

TEST_F(ActionPeer, OneYesCoversTheSelectionAndAFailureShowsTheErrorTitle)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(selectAll3());
    ASSERT_TRUE(pumpUntil([&] { return enabled("Break"); }));
    IMessageBox* box = nullptr;
    ASSERT_TRUE(clickUntil(
        "Break", [&] { return pumpUntil([&] { return (box = boxTitled("Break")) != nullptr; }, 3000); }));
    EXPECT_EQ("Break them?", text(box->getMessage()));
    // Nothing goes before the answer; the yes sends for all three rows.
    EXPECT_FALSE(peerReceived("[20,78]", 6, "", 200));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return boxTitled("Break") == nullptr; }));
    EXPECT_TRUE(peerReceived("[20,78]", 6, "\"u32:STD_ID\":1"));
    EXPECT_TRUE(peerReceived("[20,78]", 6, "\"u32:STD_ID\":2"));
    EXPECT_TRUE(peerReceived("[20,78]", 6, "\"u32:STD_ID\":3"));
    // Each refusal is shown by the shell under "Break Error".
    ASSERT_TRUE(pumpUntil([&] { return errorBoxes.size() == 3; })) << errorBoxes.size();
    for (const std::string& e : errorBoxes)
        EXPECT_EQ(0u, e.find(std::string(RUVELO_ERROR_TITLE) + " | Break Error - not now")) << e;
}

void checkBoxesIn(IWindow* w, std::vector<IWindow*>& out)
{
    if (!w)
        return;
    if (w->cast(CAST_CHECK_BOX))
        out.push_back(w);
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        checkBoxesIn(c, out);
}

const char kSettings[] =
    "[{type:'map', title:'Ports', path:[20,79], name:'Port', nameval:'name',"
    " c:[{type:'string', name:'name', id:'sfe0010'},"
    "    {type:'autoset', name:'Wrapped', id:'m7', c:{type:'bool', name:'on', id:'b3'}},"
    "    {type:'autoset', name:'Plain', c:{type:'bool', name:'fast', id:'b4'}}]}]";

// A click on an autoset's check box in an object window sends the new value at once,
// in its nested field when the autoset names one, and nothing else.
TEST_F(ActionPeer, AnAutosetSendsItsValueWhenEditedWithTheOptionalWrapper)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,79],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0010\":\"ether1\",\"bool:0x3\":false,\"bool:0x4\":false}]}"));
    IObject* port = firstObject(kSettings, sizeof kSettings - 1);
    ASSERT_TRUE(port);
    CMap* ports = types.maps[0];
    Views views(ports->slots.size());
    ObjectWindow* w = openObject(port, views, Rect(Point(10, 10), Point(600, 400)));
    ASSERT_TRUE(w);
    IWindow* frame = w->getFrame();

    // The form's check boxes, in the order of the slots.
    std::vector<IWindow*> boxes;
    checkBoxesIn(frame, boxes);
    ASSERT_EQ(2u, boxes.size());
    auto box = [&](const char* slot) -> IWindow* { return boxes[strcmp(slot, "on") ? 1 : 0]; };
    // The autoset shares its inner slot's view.
    Slot* wrapped = ports->slot("Wrapped");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(views.at((uint32_t)wrapped->index), views.at((uint32_t)ports->slot("on")->index));
    ASSERT_TRUE(box("on"));
    ASSERT_TRUE(box("fast"));

    screen::clickOn(box("on"));
    EXPECT_TRUE(peerReceived("[20,79]", CMD_SET, "\"message:0x7\":{\"bool:0x3\":true}"));
    screen::clickOn(box("fast"));
    EXPECT_TRUE(peerReceived("[20,79]", CMD_SET, "\"bool:0x4\":true"));
    // Neither set carried the object's other fields.
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"received\"}", &reply));
    EXPECT_EQ(std::string::npos, reply.find("ether1")) << reply;
}

const char kBar[] =
    "[{type:'map', title:'Boxes', path:[20,80], name:'Box', nameval:'name',"
    " c:[{type:'string', name:'name', id:'sfe0010'},"
    "    {type:'toolbar', name:'actions', c:["
    "       {type:'doit', name:'Flush', path:[20,81], cmd:9},"
    "       {type:'doit', name:'Renew', path:[20,81], cmd:10}]},"
    "    {type:'string', name:'note', id:'s10002'}]}]";

bool inside(const Rect& inner, const Rect& outer)
{
    return inner.width() > 0 && inner.height() > 0 && inner.left >= outer.left && inner.top >= outer.top &&
           inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// A toolbar slot's buttons are a bar of their own, one row of the form between the
// fields around it, whole on the screen; the window's own bar keeps only its own
// buttons; a real click on one sends its command.
TEST_F(ActionPeer, AToolbarSlotIsARowOfTheFormWhoseButtonsSendTheirCommands)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,80],\"rows\":[" + row(1, "box1") + "]}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[20,81],\"cmd_value\":9}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[20,81],\"cmd_value\":10}"));
    IObject* box = firstObject(kBar, sizeof kBar - 1);
    ASSERT_TRUE(box);
    CMap* boxes = types.maps[0];
    Views views(boxes->slots.size());
    ObjectWindow* w = openObject(box, views, Rect(Point(10, 10), Point(560, 300)));
    ASSERT_TRUE(w);
    IWindow* frame = w->getFrame();

    IView* barView = views.at((uint32_t)boxes->slot("actions")->index);
    IToolbar* bar = castTo<IToolbar>(barView, CAST_TOOLBAR);
    ASSERT_TRUE(bar);
    ASSERT_NE(bar, w->getToolbar());
    IWindow* flush = bar->getButton(0);
    IWindow* renew = bar->getButton(1);
    ASSERT_TRUE(flush && renew);
    EXPECT_EQ("Flush", text(flush->getText()));
    EXPECT_EQ("Renew", text(renew->getText()));
    for (int id = 0; id < 2; ++id) {
        if (IWindow* own = w->getToolbar()->getButton(id)) {
            EXPECT_NE("Flush", text(own->getText()));
        }
    }

    // The bar lies in the form, below the name and above the note, clear of the
    // window's own bar; each button shows whole inside it.
    auto widget = [&](const char* slot) -> IWindow* {
        ViewBase* v = dynamic_cast<ViewBase*>(views.at((uint32_t)boxes->slot(slot)->index));
        return v ? v->getWidget() : nullptr;
    };
    ASSERT_TRUE(widget("name") && widget("note"));
    Rect barRect = screen::boundsOnScreen(bar), nameRect = screen::boundsOnScreen(widget("name")), noteRect = screen::boundsOnScreen(widget("note"));
    Rect ownBar = screen::boundsOnScreen(w->getToolbar());
    Rect form = screen::boundsOnScreen(w->getPane()->getWindow());
    EXPECT_TRUE(inside(barRect, form)) << "bar " << barRect.left << "," << barRect.top;
    EXPECT_GE(barRect.top, nameRect.bottom);
    EXPECT_LE(barRect.bottom, noteRect.top);
    EXPECT_TRUE(barRect.right <= ownBar.left || barRect.bottom <= ownBar.top);
    screen::Capture shot = screen::captureScreen(barRect);
    uint32_t face = screen::rgbOf(GetSysColor(COLOR_BTNFACE));
    for (IWindow* b : {flush, renew}) {
        Rect r = screen::boundsOnScreen(b);
        ASSERT_TRUE(inside(r, barRect)) << text(b->getText());
        // The button's frame is drawn along its bottom row, and its text in it.
        int y = r.bottom - 1 - barRect.top, edge = 0, ink = 0;
        for (int x = r.left + 3; x < r.right - 3; ++x)
            edge += shot.at(x - barRect.left, y) != face;
        for (int yy = r.top + 3; yy < r.bottom - 3; ++yy)
            for (int x = r.left + 3; x < r.right - 3; ++x)
                ink +=
                    shot.at(x - barRect.left, yy - barRect.top) == screen::rgbOf(GetSysColor(COLOR_BTNTEXT));
        EXPECT_GT(edge, (r.width() - 6) / 2) << text(b->getText());
        EXPECT_GT(ink, 10) << text(b->getText());
    }
    screen::saveCapture(screen::captureClient(frame),
                        screen::shotPath("toolbar-slot.png", RUVELO_SHOT_DIR_DEFAULT));

    screen::clickOn(renew);
    EXPECT_TRUE(peerReceived("[20,81]", 10, ""));
    screen::clickOn(flush);
    EXPECT_TRUE(peerReceived("[20,81]", 9, ""));
}

}  // namespace
