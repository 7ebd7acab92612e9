// A live graph fed by the router-side test peer: the peer's table holds one interface
// whose counter changes with every notification; each change is the next second's
// sample of the graph's line, and the bars on the test display follow.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "api/container/object_map.h"
#include "tests/object/test_objects.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/graph/graph.h"
#include "vuz/graph/sliding_graph_model.h"

#include <windows.h>

using namespace testwin;

namespace {

// The peer commands below name the same table as [20,3]; here the path also carries a closing
// 0xFFFFFFFF, which the commands leave out.
const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};

struct LoginListener : EventListener {
    void onEvent(IEvent* e) override
    {
        if (ILoginResult* r = dynamic_cast<ILoginResult*>(e)) {
            ++results;
            ok = r->isOk();
        }
    }
    // Counted apart from ok, so a refused login also ends the test's wait and fails at the check
    // of ok instead of running into the timeout.
    int results = 0;
    bool ok = false;
};

struct StateListener : EventListener {
    void onEvent(IEvent* e) override
    {
        if (IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e))
            states.push_back(ce->getState());
    }
    std::vector<uint32_t> states;
};

// Each change of object 1 is one more second of uptime: its counter becomes the
// sample of line 0.
struct Feed : EventListener {
    void onEvent(IEvent* e) override
    {
        MapEvent* me = dynamic_cast<MapEvent*>(e);
        // An addition counts as a sample too: if the row's arrival is reported as one, its counter
        // 0 takes second 3000 and the twenty notifications take 3001 to 3020.
        if (!me || (me->getKind() != MAP_CHANGED && me->getKind() != MAP_ADDED) || me->getID() != 1)
            return;
        // The value comes from the map's current object, not from the event. The cast holds
        // because the test builds the map with Item::create. If the object is gone, second stays
        // put and no sample is stored.
        Item* item = static_cast<Item*>(map->findObject(1));
        if (item)
            model->setValue(0, second++, item->rec.number);
    }
    // Plain pointers: the test's own references keep the map and the model alive while this
    // listener is attached.
    ObjectMap* map = nullptr;
    IGraphModel* model = nullptr;
    // Index of the next sample, and also the test's sign of progress: it grows by one per stored
    // value.
    unsigned second = 3000;
};

TEST(GraphPeer, BarsFollowTheRoutersCounter)
{
    int liveBefore = live;
    PeerControl peer;
    ASSERT_TRUE(PeerControl::available()) << "run under tests/peer/peer.py --exec";
    ASSERT_TRUE(peer.connect());
    ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"user\":\"admin\",\"password\":\"pw\"}"));
    Reference<StateListener> states(new StateListener);
    Connection* c = createConnection(false);
    ASSERT_NE(nullptr, c);
    // Attached before connect() so that the first state change is not missed.
    c->addStateListener(states);
    c->connect(string(PeerControl::routerHost().c_str()), PeerControl::routerPort());
    ASSERT_TRUE(screen::pumpUntil([&] { return !states->states.empty(); }, 10000));
    Reference<LoginListener> login(new LoginListener);
    getLogin()->login(string("admin"), string("pw"), login);
    ASSERT_TRUE(screen::pumpUntil([&] { return login->results > 0; }, 10000));
    ASSERT_TRUE(login->ok);

    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"rows\":[{\"u32:STD_ID\":1,"
                "\"string:STD_NAME\":\"ether1\",\"u32:0x10002\":0}]}"));
    Reference<IGraphModel> model(createSlidingGraphModel(1, " B/s"));
    Reference<ObjectMap> map(createObjectMap(&Item::create, kPath, true, 0));
    Reference<Feed> feed(new Feed);
    // Both pointers must be set before the map is activated, since onEvent uses them without a
    // null check.
    feed->map = map.get();
    feed->model = model.get();
    map->addListener(feed);
    map->activate(false);
    ASSERT_TRUE(screen::pumpUntil([&] { return map->size() == 1; }, 10000));

    Probe* top = makeTop(Rect(Point(60, 60), Point(400, 260)), "traffic");
    IGraph* graph = createGraph(model);
    graph->addLine(string("ether1"), Color(255, 0, 0));
    top->add(graph);
    graph->setBounds(nullptr, top->getClientAreaBounds(), 0);
    graph->layout();
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));

    // Twenty seconds of traffic: 10, 20, ... 200.
    for (int i = 1; i <= 20; i++) {
        // Each notification is waited for before the next is sent. Feed reads the counter as it
        // stands at that moment, so this keeps one value to one second.
        unsigned before = feed->second;
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[{\"u32:STD_ID\":1,"
                    "\"u32:0x10002\":" +
                    std::to_string(10 * i) + "}]}"));
        ASSERT_TRUE(screen::pumpUntil([&] { return feed->second > before; }, 5000)) << "sample " << i;
    }
    Rect range = model->getRange();
    // 20 samples, or 21 when the initial 0 was stored as well.
    EXPECT_GE(range.width(), 20);
    // The right edge is exclusive: with a last sample at 3020, right is 3021.
    EXPECT_EQ(model->getValue(0, (unsigned)range.right - 1), 200u);
    EXPECT_EQ(model->getMaximum(), 200u);

    graph->invalidate(false);
    screen::settle();
    screen::Capture shot = screen::captureClient(graph);
    // With one line, a sample takes two pixel columns, and its bar stands in the second.
    int W = shot.width, H = shot.height, step = 2;
    auto topOf = [&](int x) {
        for (int y = 0; y < H; y++)
            if (shot.at(x, y) == 0xFF0000)
                return y;
        return -1;
    };
    // The newest bar (200, the maximum) reaches the top; the one before it (190) stops
    // lower; a bar from ten seconds back is about half as high.
    int newest = W - step + 1;
    EXPECT_EQ(topOf(newest), 1);
    // With H = 200 the 190 bar gives 198 - 190 * 198 / 200 + 1 = 198 - 188 + 1 = 11, while 200
    // gives 1 and 100 gives 100. The division truncates, so the order of the operations matters.
    EXPECT_EQ(topOf(newest - step), (H - 2) - 190 * (H - 2) / 200 + 1);
    EXPECT_EQ(topOf(newest - 10 * step), (H - 2) - 100 * (H - 2) / 200 + 1);
    // 25 steps back lies beyond the 21 samples there can be.
    EXPECT_EQ(topOf(newest - 25 * step), -1) << "nothing before the first sample";
    EXPECT_EQ(std::string(graph->getLegendValue(0).c_str()), "200 B/s");

    top->destroy();
    // Detached while the map still exists, because Feed holds a plain pointer to it that is not
    // cleared.
    map->removeListener(feed);
    map->close();
    map = nullptr;
    releaseLogin();
    releaseLooper();
    if (getConnection()) {
        // Removed first, so closing the connection no longer reports to this listener.
        getConnection()->removeStateListener(states);
        getConnection()->close(false, string());
    }
    releaseConnection();
    screen::settle();
    EXPECT_EQ(live, liveBefore);
}

}  // namespace
