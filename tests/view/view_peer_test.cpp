// Views over an object that a map loaded from the router-side test peer: a view
// group loads the object's record, Apply commits it through the map, and the
// peer's own record of what it received shows what went back over the wire.
#include <gtest/gtest.h>

#include <stddef.h>

#include <string>

#include "api/container/object_map.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"
#include "tests/link/peer_link.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/screen.h"
#include "tests/view/list_row_source.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/mdi/mdi.h"
#include "vuz/view/check_box_view.h"
#include "vuz/view/choice_view.h"
#include "vuz/view/default_value_view.h"
#include "vuz/view/ip_address_view.h"
#include "vuz/view/multi_view.h"
#include "vuz/view/text_view.h"
#include "vuz/view/view_group.h"
#include "vuz/view/view_base.h"
#include "vuz/persist/settings.h"
#include "vuz/winmgr/window_host.h"
#include "vuz/winmgr/window_manager.h"

using namespace widgettest;

namespace {

// The router's fields of the test object.
const uint32_t kName = 0xFE0010;      // STD_NAME, string
const uint32_t kDisabled = 0xFE000A;  // bool, inverted into "enabled"
const uint32_t kAddress = 0x7F0001;   // u32
const uint32_t kNegate = 0x7F0002;    // bool
const uint32_t kPort = 0x7F0003;      // u32
const uint32_t kLow = 0x7F0004;       // u32
const uint32_t kHigh = 0x7F0005;      // u32
const uint32_t kTimeout = 0x7F0006;   // u32, optional
const uint32_t kPorts = 0x7F0007;     // u32 array

// An object with one field for every kind of editable view.
class Host : public IObject {
public:
    struct Rec {
        string name;
        uint32_t address;
        unsigned char enabled;
        unsigned char negate;
        uint32_t port;
        uint32_t low;
        uint32_t high;
        unsigned char timeoutSet;
        uint32_t timeout;
        vector<unsigned int> ports;
    };
    Rec rec;

    Host()
    {
        rec.address = 0, rec.enabled = 1, rec.negate = 0, rec.port = 0, rec.low = 0, rec.high = 0;
        rec.timeoutSet = 0, rec.timeout = 0;
    }
    IPacker* getPacker() override { return packer(); }
    void* record() override { return &rec; }
    string toString() override { return rec.name; }
    // Its window: a pane titled with its name (what a link to it opens).
    IWindow* createWindow() override { return createMDIPane(rec.name, nullptr, 0, 0); }

    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), kName), 0x100);
            p->add(createU32Packer(u32(offsetof(Rec, address)), kAddress), 0x101);
            p->add(createInvertedBoolPacker(flag(offsetof(Rec, enabled)), kDisabled), OBJ_VALUE_ENABLED);
            p->add(createBoolPacker(flag(offsetof(Rec, negate)), kNegate), 0x102);
            p->add(createU32Packer(u32(offsetof(Rec, port)), kPort), 0x103);
            p->add(createU32Packer(u32(offsetof(Rec, low)), kLow), 0x104);
            p->add(createU32Packer(u32(offsetof(Rec, high)), kHigh), 0x105);
            p->add(createOptionalPacker(flag(offsetof(Rec, timeoutSet)),
                                        createU32Packer(u32(offsetof(Rec, timeout)), kTimeout)),
                   0x106);
            p->add(
                createU32ArrayPacker(member(offsetof(Rec, ports), mbr_type_Array), kPorts, kNoField, false),
                0x107);
        }
        return p;
    }
    static member u32(size_t at) { return member(at, mbr_type_generic(4)); }
    static member flag(size_t at) { return member(at, mbr_type_generic(1)); }
    static void* create(const nv::message&) { return static_cast<IObject*>(new Host); }
};

const uint32_t kPath[] = {20, 7, 0xFFFFFFFF};

// 192.168.1.1 as the record holds it (the bytes in wire order).
const uint32_t kGateway = 0x0101a8c0;
const uint32_t kGateway2 = 0x0201a8c0;  // 192.168.1.2

const char kRow[] =
    "{\"u32:STD_ID\":1,\"string:STD_NAME\":\"ether1\",\"bool:STD_DISABLED\":false,"
    "\"u32:0x7F0001\":16885952,\"bool:0x7F0002\":true,\"u32:0x7F0003\":80,"
    "\"u32:0x7F0004\":1,\"u32:0x7F0005\":9,\"u32:0x7F0006\":30,\"u32[]:0x7F0007\":[22,443]}";

// Every field as the peer loaded it, for matching what comes back.
std::string sameFields(const std::string& name = "ether1", uint32_t address = kGateway)
{
    return "\"string:STD_NAME\":\"" + name +
           "\",\"bool:STD_DISABLED\":false,\"u32:0x7F0001\":" + std::to_string(address) +
           ",\"bool:0x7F0002\":true,\"u32:0x7F0003\":80,\"u32:0x7F0004\":1,\"u32:0x7F0005\":9,"
           "\"u32:0x7F0006\":30,\"u32[]:0x7F0007\":[22,443]";
}

struct ResultRecorder : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

void type(ITextEdit* e, char const* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    for (char const* c = text; *c; ++c)
        e->onChar(*c, 0);
}

class ViewsOverThePeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        ASSERT_TRUE(peer.ok(std::string("{\"cmd\":\"table\",\"path\":[20,7],\"rows\":[") + kRow + "]}"));
        map = createObjectMap(&Host::create, kPath, true, 0);
        map->activate(true);  // no window listens yet: load all the same
        ASSERT_TRUE(pumpUntil([&] { return map->size() == 1 && map->policiesKnown(); }))
            << map->size() << " " << map->policiesKnown() << " " << map->isSubscribed();
        host = static_cast<Host*>(map->findObject(1));
        ASSERT_TRUE(host);

        board = createStackPane(4, Insets(4, 4, 4, 4));
        form = makeForm(Rect(Point(60, 60), Point(420, 620)), board);
        screen::bringToFront(form->getHandle());
        buildForm();
    }

    void TearDown() override
    {
        group = nullptr;
        if (form)
            form->destroy();
        screen::settle();
        if (map)
            map->close();
        map = nullptr;
        LinkE2E::TearDown();
    }

    IView* put(IView* v)
    {
        group->add(nullptr, v);
        IWindow* label = v->createLabel();
        if (label)
            board->add(label);
        IWindow* w = v->createWidget(label);
        if (w && w != VIEW_WHOLE_ROW)
            board->add(w);
        return v;
    }

    // A form with one view of every editable kind over the object's record.
    void buildForm()
    {
        Host::Rec& r = host->rec;
        group = createViewGroup(host, nullptr);
        name = put(textView(string("Name"), &r.name, textConvertor(1, 64, false), 12, 1));
        address = put(ipAddressView(string("Gateway"), &r.address, ipConvertor(0)));
        put(checkBoxView(string("Enabled"), reinterpret_cast<bool*>(&r.enabled)));
        port = textView(string("Port"), &r.port, numberConvertor(10, 0, 65535, 0, 0), 6, 1);
        negation = put(notView(reinterpret_cast<bool*>(&r.negate), port));
        put(pairView(string("Range"),
                     textView(string("From"), &r.low, numberConvertor(10, 0, 100, 0, 0), 4, 1),
                     textView(string("To"), &r.high, numberConvertor(10, 0, 100, 0, 0), 4, 1), string("-")));
        timeout = put(defaultValueView(
            &r.timeoutSet, string("Timeout"),
            textView(string("Timeout"), &r.timeout, numberConvertor(10, 0, 100000, 0, 0), 6, 1), string("s"),
            nullptr));
        list = put(multiView(string("Ports"), &r.ports, arrayAccessor(0), new NumberRows, -1, 8, false,
                             nullptr, nullptr));
        form->layout();
        board->layout();
        group->loadAll();
        screen::settle();
    }

    // Checks the form and commits it through the map, as Apply does.
    void apply()
    {
        commitForm();
        send();
    }
    void commitForm()
    {
        string caption, text;
        ASSERT_TRUE(group->validate(caption, text)) << caption.c_str() << ": " << text.c_str();
        group->commitAll();
    }
    void send()
    {
        Reference<ResultRecorder> r(new ResultRecorder);
        map->commit(host, r);
        ASSERT_TRUE(pumpUntil([&] { return !r->failed.empty(); }));
        EXPECT_FALSE(r->failed[0]);
    }

    bool peerGotSet(const std::string& match)
    {
        std::string req =
            "{\"cmd\":\"wait\",\"event\":\"message\",\"path\":[20,7],\"cmd_value\":\"CMD_SETOBJ\","
            "\"timeout_ms\":0,\"match\":{\"u32:STD_ID\":1," +
            match + "}}";
        return pumpUntil([&] { return peer.ok(req); }, 5000);
    }
    int timesReceived(const std::string& text)
    {
        std::string reply;
        peer.ok("{\"cmd\":\"received\"}", &reply);
        int n = 0;
        for (size_t p = reply.find(text); p != std::string::npos; p = reply.find(text, p + 1))
            n++;
        return n;
    }

    Reference<ObjectMap> map;
    Host* host = nullptr;
    IWindow* board = nullptr;
    FormWindow* form = nullptr;
    Reference<ViewGroup> group;
    IView* name = nullptr;
    IView* address = nullptr;
    IView* port = nullptr;
    IView* negation = nullptr;
    IView* timeout = nullptr;
    IView* list = nullptr;
};

TEST_F(ViewsOverThePeer, ApplyWithoutChangesSendsTheSameValuesBack)
{
    EXPECT_FALSE(group->anyModified());
    EXPECT_EQ(2, multiViewRowCount(list));
    apply();
    EXPECT_TRUE(peerGotSet(sameFields()));
    EXPECT_EQ(1, timesReceived("\"u32:0x7f0006\""));
}

TEST_F(ViewsOverThePeer, OneEditedFieldArrivesChanged)
{
    type(static_cast<TextView*>(name)->getEdit(), "wan");
    EXPECT_TRUE(group->anyModified());
    apply();
    EXPECT_TRUE(peerGotSet(sameFields("wan")));

    // A typed address needs no look-up and arrives as its four bytes.
    ViewBase* b = dynamic_cast<ViewBase*>(address);
    ASSERT_TRUE(b);
    ITextEdit* e = castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT);
    ASSERT_TRUE(e);
    type(e, "192.168.1.2");
    apply();
    EXPECT_TRUE(peerGotSet(sameFields("wan", kGateway2)));

    // One list row edited: the rest of the list goes back as it was.
    type(static_cast<TextView*>(multiViewRow(list, 1))->getEdit(), "8443");
    apply();
    EXPECT_TRUE(peerGotSet("\"u32[]:0x7F0007\":[22,8443],\"u32:0x7F0003\":80,\"bool:0x7F0002\":true"));
}

// Kept on purpose, as routers and stored sessions rely on them: a disabled negation
// view clears its flag, a disabled default-value view sets the default (the optional
// value is left out), a disabled list editor writes back the copies it took when built.
TEST_F(ViewsOverThePeer, DisabledViewsKeepTheirOldBehaviour)
{
    // The router's list changes after the form was built.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,7],\"objs\":[{\"u32:STD_ID\":1,"
                "\"u32[]:0x7F0007\":[7]}]}"));
    ASSERT_TRUE(pumpUntil([&] { return host->rec.ports.size() == 1 && host->rec.ports[0] == 7; }));
    negation->disable();
    timeout->disable();
    list->disable();
    commitForm();
    EXPECT_EQ(0, host->rec.timeoutSet);
    send();
    EXPECT_TRUE(
        peerGotSet("\"string:STD_NAME\":\"ether1\",\"bool:0x7F0002\":false,\"u32:0x7F0003\":80,"
                   "\"u32[]:0x7F0007\":[22,443]"));
    EXPECT_EQ(0, timesReceived("\"u32:0x7f0006\""));
}

}  // namespace

TEST_F(ViewsOverThePeer, LinkViewOpensTheObjectsWindowThroughItsMap)
{
    MDIFrame* area = createMDIFrame();
    FormWindow* mainWindow = makeForm(Rect(Point(440, 60), Point(1000, 520)), area);
    Reference<AreaHost> windowHost(new AreaHost(area));
    startWindowManager(windowHost, getSettings(0, nullptr, 0));

    uint32_t peerId = 1;
    Reference<IView> link(linkView(string("Peer"), &peerId, map));
    put(link);
    form->setBounds(nullptr, Rect(Point(60, 20), Point(360, 980)), 0);
    form->layout();
    board->layout();
    link->load();
    screen::settle();
    IWindow* label = static_cast<ViewBase*>(link.get())->getWidget();
    EXPECT_EQ(string("ether1"), label->getText());
    // The link asked its top window for room; this test form has no size of its own to
    // offer, so it is put back and laid out, as a real form does on relayout.
    form->setBounds(nullptr, Rect(Point(60, 20), Point(360, 980)), 0);
    form->layout();
    board->layout();
    screen::settle();

    ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    screen::clickOn(label);
    ASSERT_TRUE(pumpUntil([&] { return area->getPaneCount() == 1; }));
    EXPECT_EQ(string("ether1"), area->getPane(0)->getText());
    EXPECT_TRUE(openedWindow(host, nullptr));
    // A second click brings the same window forward.
    screen::clickOn(label);
    screen::settle();
    EXPECT_EQ(1u, area->getPaneCount());

    stopWindowManager();
    mainWindow->destroy();
    screen::settle();
}
