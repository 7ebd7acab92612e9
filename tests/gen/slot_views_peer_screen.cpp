// Slots that show more than their own field, in object windows against the test peer on
// the test display: a hyperlink names the linked object, follows its renaming and opens
// its window on a click; a lookup shows the text of the object its key names, in the
// form and in the table, and follows the router's changes of either side; a packet dump
// is set in a fixed font; the "about" notes become red status lines under the form,
// made and removed as the router's notes come and go; a tab page shows and hides with
// the condition on its tab.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/objwin/object_window.h"
#include "api/tablepane/table_window.h"
#include "gen/slots/slot.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/screen.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/table.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/view/display_view.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"
#include "vuz/winmgr/window_manager.h"

namespace {

const char kTypes[] =
    "[{type:'map', title:'Ports', path:[20,3], name:'Port', nameval:'name', c:["
    "   {type:'string', name:'name', id:'sfe0010'}, {type:'string', name:'label', id:'s10002'}]},"
    " {type:'map', title:'Links', path:[20,9], name:'Link', nameval:'name', c:["
    "   {type:'string', name:'name', id:'sfe0010'},"
    "   {type:'hyperlink', name:'port', id:'u10001', path:[20,3]},"
    "   {type:'string', name:'portname', id:'s10003'},"
    "   {type:'lookup', name:'portlabel', path:[20,3], src:'portname', dst:'name', val:'label'},"
    "   {type:'packet', name:'dump', id:'s10004'},"
    "   {type:'about', name:'notes'}]},"
    " {type:'map', title:'Modes', path:[20,11], name:'Mode', nameval:'name', c:["
    "   {type:'tab', name:'General'}, {type:'string', name:'name', id:'sfe0010'},"
    "   {type:'enm', name:'mode', id:'u10001', values:{type:'static', map:['basic','advanced']}},"
    "   {type:'cond', name:'isAdvanced', hidedynamicly:1, c:[{on:'mode', pred:{type:'number', value:[1]}}]},"
    "   {type:'tab', name:'Advanced', on:'isAdvanced'}, {type:'number', name:'mtu', id:'u10002'}]}]";

std::string port(uint32_t id, const char* name, const char* label)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name +
           "\",\"string:0x10002\":\"" + label + "\"}";
}

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class SlotViewsPeer : public PeerAreaE2E {
protected:
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        host = new AreaHost(area);
        startWindowManager(host, getSettings(0, nullptr, 0));
    }
    void TearDown() override
    {
        stopWindowManager();
        closeArea();
        // The forms' views stop listening before the maps they listen to stop.
        views.reset();
        for (auto& t : types.types)
            t->stop();
        PeerAreaE2E::TearDown();
    }
    // Loads the types and starts every map; true when the map at the title loaded its
    // object of that id.
    void start()
    {
        loadTypes(types, kTypes, sizeof kTypes - 1);
        ASSERT_EQ(3u, types.maps.size());
        for (CMap* m : types.maps)
            m->init(nullptr);
        for (CMap* m : types.maps)
            m->start();
    }
    CMap* map(const char* title) { return static_cast<CMap*>(types.byTitle(title)); }
    IObject* loaded(const char* title, uint32_t id)
    {
        ObjectMap* m = map(title)->getObjectMap();
        m->activate(true);
        EXPECT_TRUE(pumpUntil([&] { return m->findObject(id) != nullptr; }, 10000)) << title << " " << id;
        return m->findObject(id);
    }
    // The object's window in the area, filled from its type and loaded.
    ObjectWindow* open(const char* title, IObject* object, Rect place)
    {
        CType* t = types.byTitle(title);
        ObjectWindow* w = createObjectWindow(object, t->formLayout, false, false);
        if (!w)
            return nullptr;
        views.reset(new Views(t->slots.size()));
        t->fillForm(nullptr, w, object, false, *views);
        showFrame(w->getFrame(), place);
        w->loadAll();
        screen::settle();
        return w;
    }
    IView* view(const char* title, const char* slot)
    {
        CType* t = types.byTitle(title);
        for (uint32_t i = 0; i < t->slots.size(); ++i)
            if (t->slots[i] && t->slots[i]->name && !strcmp(t->slots[i]->name, slot))
                return views->at(i);
        return nullptr;
    }
    static IWindow* widgetOf(IView* v)
    {
        if (ViewBase* b = dynamic_cast<ViewBase*>(v))
            return b->getWidget();
        return castTo<IWindow>(v, CAST_WINDOW);
    }

    LoadedTypes types;
    std::unique_ptr<Views> views;
    Reference<AreaHost> host;
};

TEST_F(SlotViewsPeer, AHyperlinkNamesTheLinkedObjectFollowsItAndOpensItsWindow)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"rows\":[" + port(1, "ether1", "uplink") + "," +
                        port(2, "ether2", "lan") + "]}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0010\":\"link1\",\"u32:0x10001\":2,\"string:0x10003\":\"ether1\"}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    IObject* link = loaded("Links", 1);
    ASSERT_TRUE(link);
    ObjectWindow* w = open("Links", link, Rect(Point(10, 10), Point(620, 460)));
    ASSERT_TRUE(w);
    IView* hyperlink = view("Links", "port");
    ASSERT_TRUE(hyperlink);
    IWindow* label = widgetOf(hyperlink);
    ASSERT_TRUE(label);
    // The linked map loads for the link's names.
    ASSERT_TRUE(pumpUntil([&] { return text(label->getText()) == "ether2"; }, 10000))
        << text(label->getText());

    // The router renames the linked object: the link follows.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[" + port(2, "wan2", "lan") + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return text(label->getText()) == "wan2"; })) << text(label->getText());
    // The link asks for room for its new text; the form lays it out on its next turn.
    ASSERT_TRUE(pumpUntil([&] { return label->getBounds().width() > 0; }));

    // A click opens the linked object's window beside the link's.
    unsigned before = area->getPaneCount();
    screen::clickOn(label);
    ASSERT_TRUE(pumpUntil([&] { return area->getPaneCount() == before + 1; })) << area->getPaneCount();
    bool named = false;
    for (unsigned i = 0; i < area->getPaneCount(); ++i)
        named = named || text(area->getPane(i)->getText()).find("wan2") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(
        openedWindow(static_cast<IWindowProducer*>(map("Ports")->getObjectMap()->findObject(2)), nullptr));
}

TEST_F(SlotViewsPeer, ALookupShowsTheLookedUpTextInFormAndTableAndFollowsTheRouter)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"rows\":[" + port(1, "ether1", "uplink") + "," +
                        port(2, "ether2", "lan") + "]}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0010\":\"link1\",\"u32:0x10001\":2,\"string:0x10003\":\"ether1\"},"
                "{\"u32:STD_ID\":2,\"string:0xfe0010\":\"link2\",\"u32:0x10001\":1,"
                "\"string:0x10003\":\"nothing\"}]}"));
    ASSERT_NO_FATAL_FAILURE(start());

    // The table of links, with the lookup's column.
    IWindow* list = map("Links")->makeWindow(false);
    ASSERT_TRUE(list);
    showFrame(list, Rect(Point(10, 250), Point(640, 470)));
    ITablePane* pane = tablePaneOf(list);
    ASSERT_TRUE(pane);
    ::TableWindow* table = dynamic_cast<::TableWindow*>(pane->getTable());
    ASSERT_TRUE(table);
    auto cellOf = [&](const char* column, uint32_t id) {
        TableModel& m = table->model();
        for (uint32_t c = 0; c < m.columnCount(); c++) {
            TableColumnRecord* col = m.column(c);
            if (!col || text(col->name) != column)
                continue;
            for (uint32_t r = 0; r < m.rowCount(); r++) {
                IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
                if (o && o->getID() == id)
                    return text(col->renderer->getText(m.rowObject(r)));
            }
        }
        return std::string("(no cell)");
    };
    auto cell = [&](uint32_t id) { return cellOf("portlabel", id); };
    ASSERT_TRUE(pumpUntil([&] { return cell(1) == "uplink"; }, 10000)) << cell(1);
    EXPECT_EQ("", cell(2));  // no port of that name: an empty text
    // The hyperlinks' column names the linked ports.
    EXPECT_TRUE(pumpUntil([&] { return cellOf("port", 1) == "ether2" && cellOf("port", 2) == "ether1"; }))
        << cellOf("port", 1) << " " << cellOf("port", 2);

    IObject* link = loaded("Links", 1);
    ASSERT_TRUE(link);
    ASSERT_TRUE(open("Links", link, Rect(Point(10, 10), Point(620, 240))));
    IView* lookup = view("Links", "portlabel");
    ASSERT_TRUE(lookup);
    IWindow* shown = castTo<IWindow>(lookup, CAST_WINDOW);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(pumpUntil([&] { return text(shown->getText()) == "uplink"; })) << text(shown->getText());

    // The looked-up object's text changes on the router: form and table follow.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[" +
                        port(1, "ether1", "wan uplink") + "]}"));
    EXPECT_TRUE(pumpUntil([&] { return text(shown->getText()) == "wan uplink"; })) << text(shown->getText());
    EXPECT_TRUE(pumpUntil([&] { return cell(1) == "wan uplink"; })) << cell(1);
    // A port comes to have the name the second link looks for.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[" + port(3, "nothing", "spare") + "]}"));
    EXPECT_TRUE(pumpUntil([&] { return cell(2) == "spare"; })) << cell(2);
    // The link's own key changes: the text of the other port shows.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string:0x10003\":\"ether2\"}]}"));
    EXPECT_TRUE(pumpUntil([&] { return cell(1) == "lan"; })) << cell(1);
    EXPECT_TRUE(pumpUntil([&] { return text(shown->getText()) == "lan"; })) << text(shown->getText());
}

// The right end of the dark pixels of each line band of a capture, from the top.
int inkRight(const screen::Capture& c, int top, int bottom)
{
    int right = -1;
    for (int y = top; y < bottom && y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t px = c.at(x, y);
            if (((px >> 16) & 0xFF) < 96 && ((px >> 8) & 0xFF) < 96 && (px & 0xFF) < 96 && x > right)
                right = x;
        }
    return right;
}

TEST_F(SlotViewsPeer, APacketDumpIsFixedPitchAndTheNotesBecomeRedStatusLines)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"rows\":[]}"));
    // Twelve narrow letters over twelve wide ones: in a fixed font both lines end together.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0010\":\"link1\",\"string:0x10004\":\"iiiiiiiiiiii\\nWWWWWWWWWWWW\","
                "\"string[]:0xfe001c\":[\"\",\"check the cable\",\"\"]}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    IObject* link = loaded("Links", 1);
    ASSERT_TRUE(link);
    ObjectWindow* w = open("Links", link, Rect(Point(10, 10), Point(640, 470)));
    ASSERT_TRUE(w);

    IView* dump = view("Links", "dump");
    ASSERT_TRUE(dump);
    ITextEdit* edit = castTo<ITextEdit>(dump, CAST_TEXT_EDIT);
    ASSERT_TRUE(edit);
    IWindow* box = castTo<IWindow>(edit, CAST_WINDOW);
    ASSERT_TRUE(box);
    ASSERT_TRUE(pumpUntil([&] { return text(box->getText()).find("WWW") != std::string::npos; }));
    screen::settle();
    screen::Capture c = screen::captureClient(box);
    // The two lines: the first dark row starts the first line, its height from the font.
    int first = -1, last = -1;
    for (int y = 0; y < c.height; ++y)
        if (inkRight(c, y, y + 1) >= 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    ASSERT_GE(first, 0);
    int middle = (first + last) / 2;
    int narrow = inkRight(c, first, middle), wide = inkRight(c, middle, last + 1);
    ASSERT_GT(narrow, 0);
    ASSERT_GT(wide, 0);
    // One cell of slack for the glyphs' own sides.
    EXPECT_LT(std::abs(wide - narrow), c.width / 40 + 8) << narrow << " " << wide;

    // One red line for the one note that is not empty.
    IStatusBar* bar = w->getStatusBar();
    ASSERT_TRUE(bar);
    IWindow* bottom = bar->getParent();
    ASSERT_TRUE(bottom);
    auto redPixels = [&] {
        screen::settle();
        screen::Capture b = screen::captureClient(bottom);
        return b.count(0xFF0000);
    };
    ASSERT_TRUE(pumpUntil([&] { return bottom->getChildrenCount() == 2 && redPixels() > 20; }))
        << bottom->getChildrenCount() << " " << redPixels();
    // The router's notes go: so does the line.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string[]:0xfe001c\":[]}]}"));
    EXPECT_TRUE(pumpUntil([&] { return bottom->getChildrenCount() == 1 && redPixels() == 0; }))
        << bottom->getChildrenCount() << " " << redPixels();
    // Two notes: two lines.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string[]:0xfe001c\":[\"one\",\"two\"]}]}"));
    EXPECT_TRUE(pumpUntil([&] { return bottom->getChildrenCount() == 3 && redPixels() > 20; }))
        << bottom->getChildrenCount() << " " << redPixels();
}

TEST_F(SlotViewsPeer, ATabPageShowsAndHidesWithTheConditionOnItsTab)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,11],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0010\":\"m1\",\"u32:0x10001\":0,\"u32:0x10002\":1500}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    IObject* mode = loaded("Modes", 1);
    ASSERT_TRUE(mode);
    ObjectWindow* w = open("Modes", mode, Rect(Point(10, 10), Point(560, 400)));
    ASSERT_TRUE(w);
    ITabbedPane* tabs = castTo<ITabbedPane>(w, CAST_TABBED_PANE);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(2, tabs->getTabCount());
    int advanced = -1;
    for (int i = 0; i < tabs->getTabCount(); ++i)
        if (text(tabs->getTabName(i)) == "Advanced")
            advanced = i;
    ASSERT_GE(advanced, 0);
    EXPECT_TRUE(pumpUntil([&] { return !tabs->isTabVisible(advanced); })) << "basic mode shows the tab";
    screen::settle();
    EXPECT_TRUE(tabs->getTabBounds(advanced).width() <= 0);

    // The router switches the mode: the page's tab comes, and goes again.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,11],\"objs\":[{\"u32:STD_ID\":1,"
                "\"u32:0x10001\":1}]}"));
    EXPECT_TRUE(pumpUntil([&] { return tabs->isTabVisible(advanced); }));
    screen::settle();
    EXPECT_FALSE(tabs->getTabBounds(advanced).width() <= 0);
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,11],\"objs\":[{\"u32:STD_ID\":1,"
                "\"u32:0x10001\":0}]}"));
    EXPECT_TRUE(pumpUntil([&] { return !tabs->isTabVisible(advanced); }));
}

}  // namespace
