// Services whose containers are items, actions, queries, doits and setups, read from a
// descriptor fixture, against the router-side test peer on the test display: each
// launcher entry's window is what the service opens, driven with real clicks and keys.
// An item window shows its object as the router has it and a set goes back; an action
// runs to its end with its reply, and a toolbar slot in its form sends and opens from
// a bar of its own; a query lists its results and a second one runs on
// its own; a doit runs at once or after a yes; the setup wizard walks to its end. With
// the demo router, the demo package's System entries open their items and the holders
// the main window's title reads are filled.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/actwin/run_buttons.h"
#include "api/actwin/setup_window.h"
#include "api/actwin/wizard_steps.h"
#include "api/container/object_holder.h"
#include "api/objwin/form_error.h"
#include "foundation/provider.h"
#include "gen/js_parser.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/slots/action_shell.h"
#include "gen/slots/slot.h"
#include "gen/type/containers.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/window_tree.h"
#include "vuz/convertor/host.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"

namespace {

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

IMessageBox* boxTitled(const std::string& title)
{
    HWND h = FindWindowA(nullptr, title.c_str());
    IWindow* w = h ? IWindow::findWindow(h) : nullptr;
    return w ? dynamic_cast<IMessageBox*>(w) : nullptr;
}

class ContainerPeer : public PeerAreaE2E {
protected:
    ContainerPeer() : PeerAreaE2E(Rect(Point(40, 30), Point(900, 640))) {}

    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        setEditErrorReporter(nullptr);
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

    // Every service of a service file, initialised and started as after a login.
    void loadServices(const std::string& path)
    {
        std::string doc;
        ASSERT_TRUE(readFile(path.c_str(), doc)) << path;
        parser.init();
        parser.feed(doc.data(), (uint32_t)doc.size());
        JSNode* root = parser.finish();
        ASSERT_TRUE(root && root->kind == JS_ARRAY);
        for (const JSNode* n = root->firstChild(); n; n = n->next)
            CService s(n);
        initServices();
        startServices();
    }
    DescriptorService* service(const char* group, const char* name)
    {
        return dynamic_cast<DescriptorService*>(getService(group, name));
    }
    CType* container(const char* group, const char* name)
    {
        DescriptorService* s = service(group, name);
        return s && !s->getContainers().empty() ? s->getContainers()[0] : nullptr;
    }
    Gone* show(IWindow* frame, Rect place = Rect(Point(10, 10), Point(520, 360)))
    {
        return showFrame(frame, place);
    }
    void click(IToolbar* tb, int id)
    {
        ASSERT_TRUE(tb->getButton(id));
        ASSERT_TRUE(tb->getButton(id)->isShown());
        ASSERT_TRUE(tb->getButton(id)->isEnabled());
        screen::clickOn(tb->getButton(id));
    }
    static std::string textIn(CType* type, IObject* o, const char* slot)
    {
        Slot* s = type ? type->slot(slot) : nullptr;
        string* v = s && o ? static_cast<string*>(s->valueIn(o)) : nullptr;
        return v ? text(*v) : std::string("<none>");
    }
    static uint32_t numberIn(CType* type, IObject* o, const char* slot)
    {
        Slot* s = type ? type->slot(slot) : nullptr;
        uint32_t* v = s && o ? static_cast<uint32_t*>(s->valueIn(o)) : nullptr;
        return v ? *v : 0xFFFFFFFFu;
    }

    JSParser parser;
};

const std::string kFixture = std::string(CONTAINER_FIXTURES) + "/containers.jg";

TEST_F(ContainerPeer, AnItemWindowShowsItsObjectAndASetGoesBack)
{
    job("\"path\":[38],\"kind\":\"object\",\"fields\":{\"string:0x1\":\"gw-1\",\"string:0x2\":\"7.16\"}");
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));
    CItem* item = dynamic_cast<CItem*>(container("System", "Identity"));
    ASSERT_TRUE(item);
    const uint32_t path[] = {38, 0xFFFFFFFF};
    ASSERT_EQ(getObjectHolder(path), item->getHolder());

    IWindow* frame = service("System", "Identity")->createWindow();
    ASSERT_TRUE(frame);
    Gone* gone = show(frame);
    IObject* object = item->getHolder()->getObject();
    ASSERT_TRUE(screen::pumpUntil([&] { return textIn(item, object, "Identity") == "gw-1"; }))
        << textIn(item, object, "Identity");
    EXPECT_EQ("7.16", textIn(item, object, "Version"));
    EXPECT_EQ("Identity", text(frame->getText()).substr(0, 8)) << text(frame->getText());

    // The window's edit goes to the router through the object's owner, as its OK does.
    *static_cast<string*>(item->slot("Identity")->valueIn(object)) = string("gw-2");
    object->getOwner()->submit(object, nullptr);
    EXPECT_TRUE(peerReceived("[38]", CMD_SET, "\"string:0x1\":\"gw-2\""));
    // The router's own change comes back into the object. The test router answers on
    // one thread and tells its changes from another, so an answer of the set's round
    // trip holding "gw-2" can overtake the change and undo it: the router tells its
    // change again until the object keeps it.
    bool changed = false;
    for (int i = 0; i < 10 && !changed; ++i) {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"job_notify\",\"path\":[38],\"fields\":{\"string:0x1\":\"gw-3\"}}"));
        changed = screen::pumpUntil([&] { return textIn(item, object, "Identity") == "gw-3"; }, 2000);
    }
    ASSERT_TRUE(changed) << textIn(item, object, "Identity");

    // Cancel closes it with real input.
    IToolbar* tb = findIn<IToolbar>(frame);
    ASSERT_TRUE(tb);
    ASSERT_NO_FATAL_FAILURE(click(tb, 2));
    EXPECT_TRUE(screen::pumpUntil([&] { return gone->gone; }));
}

TEST_F(ContainerPeer, AnActionRunsToItsEndWithItsReply)
{
    job("\"path\":[31],\"kind\":\"action\",\"steps\":3,\"run_id\":8");
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));
    CAction* action = dynamic_cast<CAction*>(container(nullptr, "Ping"));
    ASSERT_TRUE(action && action->getAction());
    ObjectAction* running = action->getAction();
    *static_cast<string*>(action->slot("Address")->valueIn(running->getArgument())) = string("10.0.0.7");
    IObject* reply = running->getStatus();
    *static_cast<uint32_t*>(action->replyType.slot("Progress")->valueIn(reply)) = 99;

    IWindow* frame = service(nullptr, "Ping")->createWindow();
    ASSERT_TRUE(frame);
    show(frame);
    EXPECT_EQ(0u, numberIn(&action->replyType, reply, "Progress"));  // reset when the window opened
    IToolbar* tb = findIn<IToolbar>(frame);
    ASSERT_TRUE(tb);
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    EXPECT_TRUE(peerReceived("[31]", CMD_START, "\"string:STD_NAME\":\"10.0.0.7\""));
    ASSERT_TRUE(screen::pumpUntil([&] { return running->getRunID() == 8 && !running->isRunning(); }, 10000));
    EXPECT_EQ(30u, numberIn(&action->replyType, reply, "Progress"));
    // The start the router took wrote the router's uptime into the reply.
    EXPECT_EQ(getRouterUptime(), numberIn(&action->replyType, reply, "Started"));
    EXPECT_TRUE(tb->getButton(RUN_BUTTON_START)->isEnabled());
}

std::vector<IWindowProducer*> opened;
void recordOpen(IWindowProducer* p)
{
    opened.push_back(p);
}

// A toolbar slot in an action's form is a bar row of that form, apart from the
// window's run buttons: its doit sends with a real click, its link opens its target.
TEST_F(ContainerPeer, AnActionFormsToolbarSendsAndOpens)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[34],\"cmd_value\":9}"));
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));
    IWindow* frame = service(nullptr, "Trace")->createWindow();
    ASSERT_TRUE(frame);
    show(frame);
    std::vector<IToolbar*> bars;
    findAllIn<IToolbar>(frame, bars);
    IToolbar* tools = nullptr;
    for (IToolbar* tb : bars)
        if (tb->getButton(0) && text(tb->getButton(0)->getText()) == "Flush")
            tools = tb;
    ASSERT_TRUE(tools) << bars.size() << " bars";
    // The window's run buttons stay on a bar of their own.
    bool runBarApart = false;
    for (IToolbar* tb : bars)
        runBarApart =
            runBarApart || (tb != tools && tb->getButton(RUN_BUTTON_START) && tb->getButton(RUN_BUTTON_STOP));
    EXPECT_TRUE(runBarApart);
    IWindow* link = tools->getButton(1);
    ASSERT_TRUE(link);
    EXPECT_EQ("Open Ping", text(link->getText()));

    ASSERT_NO_FATAL_FAILURE(click(tools, 0));
    EXPECT_TRUE(peerReceived("[34]", 9, ""));
    opened.clear();
    setActionWindowOpener(recordOpen);
    ASSERT_NO_FATAL_FAILURE(click(tools, 1));
    EXPECT_TRUE(screen::pumpUntil([&] { return !opened.empty(); }));
    setActionWindowOpener(nullptr);
    installMapWindows();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(static_cast<IWindowProducer*>(service(nullptr, "Ping")), opened[0]);
}

// The query's own toolbar: the one with the run buttons.
IToolbar* runBar(IWindow* frame)
{
    std::vector<IToolbar*> bars;
    findAllIn<IToolbar>(frame, bars);
    for (IToolbar* tb : bars)
        if (tb->getButton(RUN_BUTTON_START) && tb->getButton(RUN_BUTTON_STOP))
            return tb;
    return nullptr;
}

TEST_F(ContainerPeer, AQueryListsItsResultsAndAnotherOneRunsOnItsOwn)
{
    job("\"path\":[35],\"kind\":\"query\",\"results\":3,\"finished\":true");
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));
    CQuery* query = dynamic_cast<CQuery*>(container(nullptr, "Scan"));
    ASSERT_TRUE(query && query->getObjectQuery());
    *static_cast<string*>(query->slot("Interface")->valueIn(query->defaultObject())) = string("ether1");

    IWindow* frame = service(nullptr, "Scan")->createWindow();
    ASSERT_TRUE(frame);
    show(frame);
    IToolbar* tb = runBar(frame);
    ASSERT_TRUE(tb);
    // Besides the run buttons, "New Window" (the first id the bar hands out itself).
    EXPECT_TRUE(tb->getButton(0x4000));
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    EXPECT_TRUE(peerReceived("[35]", CMD_START, "\"string:STD_NAME\":\"ether1\""));
    ::TableWindow* table = findIn<::TableWindow>(frame);
    ASSERT_TRUE(table);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 3; }, 10000))
        << table->model().rowCount();
    IObject* second = query->findObject(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(2u, numberIn(&query->replyType, second, "Number"));

    // A window from the provider (what "New Window" opens) runs a query of its own.
    struct Catch : IObjectConsumer {
        void consume(IBase* o) override { got = dynamic_cast<QueryProducer*>(o); }
        Reference<QueryProducer> got;
    };
    Reference<Catch> c(new Catch);
    lookupObject(string("scan"), string(), 0, c);
    ASSERT_TRUE(c->got);
    EXPECT_NE(c->got->getQuery(), query->getObjectQuery());
    IWindow* other = c->got->createWindow();
    ASSERT_TRUE(other);
    show(other, Rect(Point(200, 120), Point(700, 460)));
    ::TableWindow* otherTable = findIn<::TableWindow>(other);
    ASSERT_TRUE(otherTable);
    EXPECT_EQ(0u, otherTable->model().rowCount());
    IToolbar* otherBar = runBar(other);
    ASSERT_TRUE(otherBar);
    ASSERT_NO_FATAL_FAILURE(click(otherBar, RUN_BUTTON_START));
    ASSERT_TRUE(screen::pumpUntil([&] { return otherTable->model().rowCount() == 3; }, 10000));
    EXPECT_TRUE(screen::pumpUntil([&] { return state("[35]").find("\"runs\": 2") != std::string::npos; }))
        << state("[35]");
}

TEST_F(ContainerPeer, ADoitRunsAtOnceOrAfterAYes)
{
    job("\"path\":[36],\"kind\":\"command\"");
    job("\"path\":[39],\"kind\":\"command\"");
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));

    // No parameters, no question: the entry sends the command and opens nothing.
    EXPECT_EQ(nullptr, service(nullptr, "Reboot")->createWindow());
    EXPECT_TRUE(peerReceived("[36]", 100, ""));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_release\",\"path\":[36],\"order\":[0]}"));

    // With a question, nothing goes before the yes.
    CDoit* reset = dynamic_cast<CDoit*>(container(nullptr, "Reset"));
    ASSERT_TRUE(reset);
    std::string title = text(reset->objectTitle(reset->defaultObject()));
    EXPECT_EQ(nullptr, service(nullptr, "Reset")->createWindow());
    IMessageBox* box = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled(title)) != nullptr; })) << title;
    EXPECT_EQ("Really reset?", text(box->getMessage()));
    EXPECT_NE(std::string::npos, state("[39]").find("\"held\": 0")) << state("[39]");
    // No sends nothing.
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled(title) == nullptr; }));
    EXPECT_NE(std::string::npos, state("[39]").find("\"held\": 0")) << state("[39]");
    // Yes (the default button) sends it once.
    EXPECT_EQ(nullptr, service(nullptr, "Reset")->createWindow());
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled(title) != nullptr; }));
    screen::pressKey(VK_RETURN);
    EXPECT_TRUE(peerReceived("[39]", 101, ""));
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled(title) == nullptr; }));
    EXPECT_NE(std::string::npos, state("[39]").find("\"held\": 1")) << state("[39]");
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_release\",\"path\":[39],\"order\":[0]}"));
}

TEST_F(ContainerPeer, TheSetupWizardWalksToItsEnd)
{
    job("\"path\":[37],\"kind\":\"setup\",\"pages\":[{\"pageno\":2,\"title\":\"Bridge\"}]");
    ASSERT_NO_FATAL_FAILURE(loadServices(kFixture));
    CSetup* setup = dynamic_cast<CSetup*>(container(nullptr, "Quick Set"));
    ASSERT_TRUE(setup && setup->getManager());
    *static_cast<string*>(setup->slot("Name")->valueIn(setup->defaultObject())) = string("home");

    IWindow* frame = service(nullptr, "Quick Set")->createWindow();
    ASSERT_TRUE(frame);
    Gone* gone = show(frame);
    IToolbar* tb = findIn<IToolbar>(frame);
    ASSERT_TRUE(tb);
    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    EXPECT_TRUE(peerReceived("[37]", CMD_SETFORM, "\"u32:STD_PAGENO\":1")) << state("[37]");
    ASSERT_TRUE(screen::pumpUntil([&] { return setup->getManager()->getPageTitle() == string("Bridge"); }));
    ASSERT_TRUE(screen::pumpUntil([&] { return tb->getButton(WIZARD_BUTTON_NEXT)->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    ASSERT_TRUE(screen::pumpUntil([&] { return gone->gone; }));
    // The end is told in a box titled with the setup object's name.
    std::string title = text(setup->defaultObject()->getName());
    IMessageBox* box = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled(title)) != nullptr; })) << title;
    EXPECT_EQ("done", text(box->getMessage()));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled(title) == nullptr; }));
}

// The demo router's objects on the peer: the demo package's System entries.
TEST_F(ContainerPeer, TheDemoSystemEntriesOpenTheirItems)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"demo\"}"));
    ASSERT_NO_FATAL_FAILURE(loadServices(std::string(DEMO_PACKAGE) + "/halvnix.jg"));
    const uint32_t identityPath[] = {24, 1, 0xFFFFFFFF};
    const uint32_t resourcePath[] = {24, 2, 0xFFFFFFFF};
    ObjectHolder* identity = getObjectHolder(identityPath);
    ObjectHolder* resources = getObjectHolder(resourcePath);
    ASSERT_TRUE(identity && resources);
    CType* identityType = container("System", "Identity");
    CType* resourceType = container("System", "Resources");
    // The identity loads at start: what the main window's title reads.
    ASSERT_TRUE(
        screen::pumpUntil([&] { return textIn(identityType, identity->getObject(), "Version") != ""; }));

    const char* entries[] = {"Identity", "Resources", "Clock"};
    int n = 0;
    for (const char* name : entries) {
        IWindow* frame = service("System", name)->createWindow();
        ASSERT_TRUE(frame) << name;
        show(frame, Rect(Point(10 + 40 * n, 10 + 30 * n), Point(480 + 40 * n, 360 + 30 * n)));
        EXPECT_EQ(name, text(frame->getText()).substr(0, strlen(name))) << text(frame->getText());
        ++n;
    }
    EXPECT_NE("", textIn(identityType, identity->getObject(), "Identity"));
    ASSERT_TRUE(
        screen::pumpUntil([&] { return textIn(resourceType, resources->getObject(), "Board Name") != ""; }));
}

}  // namespace
