// The traffic tool on a query window built from a fixture of the router's "Tools" /
// "Flowscope" service, against the test router, on the test display under Wine: the
// activation slot the main window attaches at start makes a double click on a result
// cell stop the query and narrow its parameters by the column clicked. (Enter in a query
// window presses its default button before the table sees it; the row's activation,
// column -1, is covered by the host test.)
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/actwin/run_buttons.h"
#include "api/container/object_query.h"
#include "app/traffic/flowscope.h"
#include "gen/js_parser.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "gen/slots/slot.h"
#include "gen/type/containers.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/toolkit/window_tree.h"
#include "vuz/table/table.h"
#include "vuz/table/table_model.h"
#include "vuz/toolbar/toolbar.h"

namespace {

IToolbar* runBar(IWindow* frame)
{
    std::vector<IToolbar*> bars;
    findAllIn<IToolbar>(frame, bars);
    for (IToolbar* tb : bars)
        if (tb->getButton(RUN_BUTTON_START) && tb->getButton(RUN_BUTTON_STOP))
            return tb;
    return nullptr;
}

// 10.0.0.5 and 192.168.88.1 as the router sends them (network byte order).
const uint32_t kSrc = 0x0500000Au;
const uint32_t kDst = 0x0158A8C0u;

class FlowscopeScreen : public PeerAreaE2E {
protected:
    FlowscopeScreen() : PeerAreaE2E(Rect(Point(40, 30), Point(900, 640))) {}
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        resetServices();
    }
    void TearDown() override
    {
        closeArea();
        for (uint32_t i = serviceCount(); i > 0; --i)
            serviceAt(i - 1)->hook2();
        resetServices();
        PeerAreaE2E::TearDown();
    }
    void loadServices()
    {
        std::string doc;
        ASSERT_TRUE(readFile(FLOWSCOPE_SERVICES, doc));
        parser.init();
        parser.feed(doc.data(), (uint32_t)doc.size());
        JSNode* root = parser.finish();
        ASSERT_TRUE(root && root->kind == JS_ARRAY);
        for (const JSNode* n = root->firstChild(); n; n = n->next)
            CService s(n);
        // As the main window does before the services start.
        ASSERT_TRUE(attachFlowscopeActivation());
        ASSERT_TRUE(attachFlowscopeActivation());  // a second call adds nothing
        initServices();
        startServices();
        DescriptorService* tools = dynamic_cast<DescriptorService*>(getService("Tools", "Flowscope"));
        ASSERT_TRUE(tools);
        query = dynamic_cast<CQuery*>(tools->findContainer("Flowscope"));
        ASSERT_TRUE(query && query->getObjectQuery());
        int slots = 0;
        for (Slot* s : query->replyType.slots)
            slots += dynamic_cast<FlowscopeActivationSlot*>(s) ? 1 : 0;
        EXPECT_EQ(1, slots);
        frame = tools->createWindow();
        ASSERT_TRUE(frame);
        showFrame(frame, Rect(Point(0, 0), Point(880, 600)));
        table = findIn<::TableWindow>(frame);
        ASSERT_TRUE(table);
        // The result rows must be on the screen to be clicked.
        ASSERT_GT(table->getBounds().height(), 80) << table->getBounds().height();
    }

    IObject* params() { return query->getObjectQuery()->getArgument(); }
    char* at(const char* name) { return static_cast<char*>(query->slot(name)->valueIn(params())); }
    bool flag(const char* name) { return *at(name) != 0; }
    uint32_t u32(const char* name, int i = 0)
    {
        uint32_t v;
        memcpy(&v, at(name) + 4 * i, 4);
        return v;
    }
    void put(const char* name, uint32_t v, int i = 0) { memcpy(at(name) + 4 * i, &v, 4); }

    // The query started and its one row shown.
    void run()
    {
        IToolbar* tb = runBar(frame);
        ASSERT_TRUE(tb);
        screen::clickOn(tb->getButton(RUN_BUTTON_START));
        ASSERT_TRUE(screen::pumpUntil([&] { return query->getObjectQuery()->isRunning(); }));
        ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 1; }, 10000));
        table->model().rowCount();
    }
    // A double click on the row's cell of the named column; true once the query stopped.
    bool activate(const char* column)
    {
        TableModel& m = table->model();
        int32_t c = m.columnIndexOf(string(column));
        if (c < 0)
            return false;
        int32_t y = table->dataTop() + m.rowTop(0) - m.scrollPosition() + m.rowHeightAt(0) / 2;
        Point p = table->toScreen(Point(table->columnLeft((uint32_t)c) + 8, y));
        screen::pumpFor(GetDoubleClickTime() + 100);
        screen::moveMouse(p.x, p.y);
        if (!screen::xdotool("click --repeat 2 --delay 60 1"))
            return false;
        return screen::pumpUntil([&] { return !query->getObjectQuery()->isRunning(); });
    }

    JSParser parser;
    CQuery* query = nullptr;
    IWindow* frame = nullptr;
    ::TableWindow* table = nullptr;
};

TEST_F(FlowscopeScreen, ADoubleClickPerColumnStopsTheQueryAndNarrowsIt)
{
    job("\"path\":[99,3],\"kind\":\"query\",\"finished\":false,\"rows\":[{\"u32:0x7\":3,\"u32:0x1\":6,"
        "\"u32:0x2\":" +
        std::to_string(kSrc) + ",\"u32:0x4\":" + std::to_string(kDst) +
        ",\"u32:0x6\":7,\"u32:0x3\":1234,\"u32:0x5\":80}]");
    ASSERT_NO_FATAL_FAILURE(loadServices());

    // Protocol. The parameters are set while the query runs: Start commits the form.
    ASSERT_NO_FATAL_FAILURE(run());
    ASSERT_TRUE(activate("Protocol"));
    EXPECT_EQ(6u, u32("Protocol"));

    // Source address with the destination filter off: source narrowed to the host, the
    // destination filter on at 0/0.
    ASSERT_NO_FATAL_FAILURE(run());
    *at("Dst. Address ") = 0;
    *at("Port ") = 0;
    put("Dst. Address", 0x02020202u);
    ASSERT_TRUE(activate("Src. Address"));
    EXPECT_EQ(kSrc, u32("Src. Address", 0));
    EXPECT_EQ(0xFFFFFFFFu, u32("Src. Address", 1));
    EXPECT_TRUE(flag("Dst. Address "));
    EXPECT_EQ(0u, u32("Dst. Address", 0));
    EXPECT_FALSE(flag("Port "));

    // Destination address with the source filter already on and the port filter off:
    // the port filter comes on at 0 and the source filter stays.
    ASSERT_NO_FATAL_FAILURE(run());
    *at("Src. Address ") = 1;
    *at("Port ") = 0;
    put("Src. Address", 0x01010101u);
    put("Port", 22);
    ASSERT_TRUE(activate("Dst. Address"));
    EXPECT_EQ(kDst, u32("Dst. Address", 0));
    EXPECT_EQ(0xFFFFFFFFu, u32("Dst. Address", 1));
    EXPECT_EQ(0x01010101u, u32("Src. Address", 0));
    EXPECT_TRUE(flag("Port "));
    EXPECT_EQ(0u, u32("Port"));

    // VLAN.
    ASSERT_NO_FATAL_FAILURE(run());
    *at("VLAN Id ") = 0;
    ASSERT_TRUE(activate("VLAN Id"));
    EXPECT_EQ(7u, u32("VLAN Id"));
    EXPECT_TRUE(flag("VLAN Id "));

    // The first data column only stops the query.
    ASSERT_NO_FATAL_FAILURE(run());
    put("Protocol", 17);
    ASSERT_TRUE(activate("Interface"));
    EXPECT_EQ(17u, u32("Protocol"));
}

}  // namespace
