// Graphs and a toggle in an object window over a row of the test peer, on the test
// display under Wine: the router samples its counter and appends to its history lists,
// the window's graphs follow (the bars are probed on the screen), and the toggle's mode,
// chosen with a real click on its toolbar button, is saved with the window and restored.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/objwin/object_window.h"
#include "gen/slots/graph_kinds.h"
#include "gen/slots/graph_views.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "vuz/graph/graph.h"
#include "vuz/graph/graph_model.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/message.h"
#include "vuz/persist/persistent.h"
#include "vuz/toolbar/toolbar.h"

namespace {

// The descriptors both sides of the test share: an id here matches the column the peer is sent,
// with the type spelled out there, so `u10002` is `u32:0x10002` and `Q10004` is `u64[]:0x10004`.
// Change an id in both places or the value never reaches its slot. The toggle has no id; its mode
// is not a router column.
const char kTypes[] =
    "[{type:'map', title:'Hosts', path:[20,9], name:'Host', nameval:'name', c:["
    "{type:'string', name:'name', id:'sfe0010'},"
    "{type:'number', name:'rx', id:'u10002'},"
    "{type:'number', name:'up', id:'u10003'},"
    "{type:'multibignumber', name:'vals', id:'Q10004', nonpublic:1, c:{type:'bignumber'}},"
    "{type:'multibignumber', name:'errs', id:'Q10007', nonpublic:1, c:{type:'bignumber'}},"
    "{type:'multinumber', name:'times', id:'U10005', nonpublic:1, c:{type:'number'}},"
    "{type:'number', name:'base', id:'u10006'},"
    "{type:'graphbox', name:'graphs', graphs:["
    " {type:'graph', name:'live', curves:[{name:'rx', time:'up'}]},"
    " {type:'graph', name:'history', bigarray:true, xoffset:'base',"
    "  curves:[{name:'vals', time:'times'}, {name:'errs', time:'times'}]}]},"
    "{type:'toggle', name:'Unit', modes:['Bytes', 'Packets', 'Errors']},"
    "{type:'graph', name:'load', max:100, width:90, curves:[{name:'rx'}],"
    " colors:[{level:50, color:'#00c000'}, {level:101, color:'#c00000'}],"
    " model:{type:'multinumber', name:'hist', id:'U10008', nonpublic:1, c:{type:'number'}}}]}]";

const uint32_t BLUE = 0x0000FF, RED = 0xFF0000;

std::string shotPath(const char* name)
{
    return screen::shotPath(name, RUVELO_SHOT_DIR_DEFAULT);
}

// Builds one JSON member with evenly spaced numbers: type `u32[]:0x10005`, first 0, count 3, step
// 1 gives `"u32[]:0x10005":[0,1,2]`. The name goes in unescaped, so it must hold no quotes. A
// count of 0 gives an empty list.
std::string list(const char* type, uint32_t first, uint32_t count, uint32_t step)
{
    std::string out = std::string("\"") + type + "\":[";
    for (uint32_t i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(first + i * step);
    return out + "]";
}

// Holds one host row of the peer, the table window that lists it and, after open(), an object
// window over the same row. SetUp leaves `object` and `t` ready for the tests; `frame` and `views`
// are set only by open().
class GraphPeer : public PeerAreaE2E {
protected:
    GraphPeer() : PeerAreaE2E(Rect(Point(40, 30), Point(760, 560))) {}
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that method only, so the failure must be
        // asked for here before the peer is used.
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        // The row exists before the map starts. `0x10008` holds time and value in turn: 1,10 then
        // 2,80 and so on up to 5,30.
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[{\"u32:STD_ID\":1,"
                    "\"string:0xfe0010\":\"alpha\",\"u32:0x10002\":0,\"u32:0x10003\":1000,"
                    "\"u32:0x10006\":5000,\"u32[]:0x10008\":[1,10,2,80,3,20,4,90,5,30]}]}"));
        // The size leaves out the terminating zero of the literal.
        loadTypes(types, kTypes, sizeof(kTypes) - 1);
        ASSERT_EQ(1u, types.maps.size());
        hosts = types.maps[0];
        hosts->init(nullptr);
        hosts->start();
        map = hosts->getObjectMap();
        ASSERT_TRUE(map);
        table = hosts->makeWindow(false);
        ASSERT_TRUE(table);
        area->add(table);
        table->setBounds(nullptr, Rect(Point(420, 300), Point(700, 480)), 0);
        table->setVisible(true);
        // The row reaches the map while messages are pumped, not during start(), so `object` can
        // be taken only after this wait.
        ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) != nullptr; }));
        object = map->findObject(1);
        t = types.types[0].get();
    }
    void TearDown() override
    {
        views.reset();
        closeArea();
        // TearDown also runs when SetUp stopped early, so the map may still be null.
        if (map)
            map->close();
        map = nullptr;
        for (auto& type : types.types)
            type->stop();
        PeerAreaE2E::TearDown();
    }

    // An object window over the row, with the form of its type, on the screen.
    ObjectWindow* open()
    {
        ObjectWindow* w = createObjectWindow(object, 0, false, false);
        if (!w)
            return nullptr;
        // One place for each slot of the type, which view() finds by slot index. A second open()
        // drops the views of the earlier form, so pointers taken from view() before it must not be
        // used again.
        views.reset(new Views(t->slots.size()));
        t->fillForm(nullptr, w, object, false, *views);
        frame = w->getFrame();
        area->add(frame);
        frame->setBounds(nullptr, Rect(Point(10, 10), Point(700, 470)), 0);
        frame->setVisible(true);
        area->activate(frame);
        w->loadAll();
        screen::settle();
        return w;
    }
    // The slot is used without a null check: `name` must be one of the names in kTypes.
    IView* view(const char* name) { return views->at((uint32_t)t->slot(name)->index); }
    GraphSeriesView* graph(const char* name) { return dynamic_cast<GraphSeriesView*>(view(name)); }
    // Reads the mode from the object itself, not from the toolbar, so it shows what the toggle
    // really stored.
    uint32_t mode() { return *static_cast<uint32_t*>(t->slot("Unit")->valueIn(object)); }

    LoadedTypes types;
    CMap* hosts = nullptr;
    Reference<ObjectMap> map;
    IObject* object = nullptr;
    CType* t = nullptr;
    std::unique_ptr<Views> views;
    IWindow* frame = nullptr;
    IWindow* table = nullptr;
};

TEST_F(GraphPeer, TheTableShowsAHistoryAsBarsColouredByLevel)
{
    // Values 10, 80, 20, 90, 30 (every second element): below 50 green, above it red.
    const uint32_t GREEN = 0x00C000, DARK_RED = 0xC00000;
    screen::settle();
    ASSERT_TRUE(pumpUntil([&] {
        // Each pass asks for a repaint and takes a fresh capture, since the bars may not be drawn
        // yet on the first one.
        table->invalidate(false);
        screen::settle();
        screen::Capture c = screen::captureClient(table);
        return c.count(GREEN) > 0 && c.count(DARK_RED) > 0;
    }));
    screen::Capture c = screen::captureClient(table);
    // Each box spans all bars of its colour, so its height is that of the tallest: 30 for green,
    // 90 for red, on a scale of 100.
    Rect green = c.boundsOf(GREEN), red = c.boundsOf(DARK_RED);
    EXPECT_LT(green.bottom - green.top, red.bottom - red.top) << "the red bars stand taller";
    EXPECT_EQ(green.bottom, red.bottom) << "on the same cell bottom";
}

TEST_F(GraphPeer, TheGraphsFollowTheRoutersSamples)
{
    ASSERT_TRUE(open());
    GraphSeriesView* live = graph("live");
    GraphSeriesView* history = graph("history");
    ASSERT_TRUE(live && history);

    // The router's counter grows each second; every notification is one more bar.
    uint32_t counter = 0;
    // Each pass adds 20 + k to `rx` and 1 to `up`, which started at 1000, so sample k lies at time
    // 1000 + k. The next request waits until this one is in the model. After 40 passes the counter
    // is 1620.
    for (uint32_t k = 1; k <= 40; ++k) {
        counter += 20 + k;
        std::string req = "{\"cmd\":\"table_sample\",\"path\":[20,9],\"id\":1,\"add\":{\"u32:0x10002\":" +
                          std::to_string(20 + k) + ",\"u32:0x10003\":1}}";
        ASSERT_TRUE(peer.ok(req));
        ASSERT_TRUE(pumpUntil([&] { return live->model()->getValue(0, 1000 + k) != GRAPH_NONE; })) << k;
    }
    // The history lists: 60 values of each curve but 50 times. Only samples with both
    // are plotted.
    std::string append = "{\"cmd\":\"table_sample\",\"path\":[20,9],\"id\":1,\"append\":{" +
                         list("u64[]:0x10004", 100, 60, 5) + "," + list("u64[]:0x10007", 20, 60, 1) + "," +
                         list("u32[]:0x10005", 0, 50, 1) + "}}";
    ASSERT_TRUE(peer.ok(append));
    ASSERT_TRUE(pumpUntil([&] { return history->model()->getValue(0, 5000) != GRAPH_NONE; }));
    IGraphModel* h = history->model();
    // Times are shifted by `base`, 5000, so the 50 samples lie at 5000 to 5049. The last has index
    // 49: 100 + 49 * 5 = 345 on the first curve and 20 + 49 = 69 on the second.
    EXPECT_EQ(100u, h->getValue(0, 5000));
    EXPECT_EQ(345u, h->getValue(0, 5049));
    EXPECT_EQ(69u, h->getValue(1, 5049));
    // The right end of the range is exclusive, one past 5049.
    EXPECT_EQ(5050, h->getRange().right) << "nothing past the last time";

    IWindow* liveWindow = castTo<IWindow>(live, CAST_WINDOW);
    IWindow* historyWindow = castTo<IWindow>(history, CAST_WINDOW);
    ASSERT_TRUE(liveWindow && historyWindow);
    IGraph* liveGraph = dynamic_cast<IGraph*>(liveWindow);
    ASSERT_TRUE(liveGraph);
    EXPECT_EQ(std::to_string(counter), std::string(liveGraph->getLegendValue(0).c_str()))
        << "the last value in the legend";
    screen::settle();
    // The picture is saved before the pixel checks, so a failure in them leaves an image to look
    // at.
    screen::Capture form = screen::captureClient(frame);
    screen::saveCapture(form, shotPath("graph-peer.png"));
    screen::Capture l = screen::captureClient(liveWindow);
    screen::Capture hc = screen::captureClient(historyWindow);
    ASSERT_GT(l.width, 100);
    ASSERT_GT(l.height, 30);
    // The live graph's one curve is blue; the counter only grows, so the newest bar
    // reaches the top.
    EXPECT_GT(l.count(BLUE), 100u);
    Rect bars = l.boundsOf(BLUE);
    // A few rows are allowed above the bar.
    EXPECT_LE(bars.top, 3) << "the largest sample reaches the top";
    EXPECT_EQ(0u, l.count(RED)) << "one curve, one colour";
    // The history's two curves: blue, then red.
    EXPECT_GT(hc.count(BLUE), 50u);
    EXPECT_GT(hc.count(RED), 50u);
}

TEST_F(GraphPeer, TheToggleModeIsSavedWithTheWindowAndRestored)
{
    ObjectWindow* w = open();
    ASSERT_TRUE(w);
    ToggleView* toggle = dynamic_cast<ToggleView*>(view("Unit"));
    ASSERT_TRUE(toggle);
    IToolbar* toolbar = castTo<IToolbar>(w, CAST_TOOLBAR);
    ASSERT_TRUE(toolbar);
    const vector<int>& ids = toggle->buttonIds();
    // One button for each mode; the count is asserted because the ids are indexed below.
    ASSERT_EQ(3u, ids.size());
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_FALSE(toolbar->isButtonVisible(ids[0]));
    EXPECT_TRUE(toolbar->isButtonVisible(ids[1])) << "mode 0 offers Packets";
    EXPECT_FALSE(toolbar->isButtonVisible(ids[2]));

    // A real click on the shown button.
    Rect b = toolbar->getButtonBounds(ids[1]);
    ASSERT_FALSE(b.width() == 0);
    screen::clickAt(toolbar->toScreen(Point((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
    // The click is handled while messages are pumped, so the stored mode and the button change are
    // each waited for.
    ASSERT_TRUE(pumpUntil([&] { return mode() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return toolbar->isButtonVisible(ids[2]); })) << "now Errors is offered";
    EXPECT_FALSE(toolbar->isButtonVisible(ids[1]));

    // The window's state keeps the mode under the toggle's name.
    IPersistent* state = getPersistent(frame);
    ASSERT_TRUE(state);
    Reference<IMessage> record(createMessage());
    // The record is held by the test, so it outlives the window destroyed next.
    state->save(record, 0);
    ASSERT_TRUE(record->get(string("Unit")));
    frame->destroy();
    frame = nullptr;
    screen::settle();

    // A new window over an object in mode 0 comes back in the saved mode.
    *static_cast<uint32_t*>(t->slot("Unit")->valueIn(object)) = 0;
    ObjectWindow* again = open();
    ASSERT_TRUE(again);
    IToolbar* toolbar2 = castTo<IToolbar>(again, CAST_TOOLBAR);
    ToggleView* toggle2 = dynamic_cast<ToggleView*>(view("Unit"));
    ASSERT_TRUE(toolbar2 && toggle2);
    EXPECT_TRUE(toolbar2->isButtonVisible(toggle2->buttonIds()[1]));
    // The mode is checked with no pumping in between: load() must set both the value and the
    // button before it returns.
    getPersistent(frame)->load(record);
    EXPECT_EQ(1u, mode());
    EXPECT_TRUE(toolbar2->isButtonVisible(toggle2->buttonIds()[2]));
    EXPECT_FALSE(toolbar2->isButtonVisible(toggle2->buttonIds()[1]));
}

}  // namespace
