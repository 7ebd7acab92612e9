// Services: the keys of a service descriptor, launcher entries (nonpublic, predicates,
// groups, skins that hide and rename), the windows a service makes from its
// containers, the registry's lookups and the "srvc" provider.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/provider.h"
#include "gen/predicate/predicate.h"
#include "gen/service/cservice.h"
#include "gen/slots/slot.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/type/ctype.h"
#include "tests/gen/descriptor_fixture.h"

namespace {

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

// Windows are only passed around and compared here: stand-ins at fixed addresses.
IWindow* fakeWindow(int n)
{
    static char windows[16];
    return reinterpret_cast<IWindow*>(&windows[n]);
}
const int kActionWindow = 8;  // from this one up the windows count as action windows

// Records what the services ask of the launcher and the windows.
class RecordingHost : public IServiceHost {
public:
    void addToLauncher(IService*, const string& text, uint32_t icon, uint32_t prio) override
    {
        log.push_back("entry " + str(text) + " icon " + std::to_string(icon) + " prio " +
                      std::to_string(prio));
    }
    void addToLauncherGroup(IService*, const string& group, const string& text, uint32_t prio) override
    {
        log.push_back("entry " + str(group) + "/" + str(text) + " prio " + std::to_string(prio));
    }
    void setLauncherGroupIcon(const string& group, uint32_t icon, uint32_t) override
    {
        log.push_back("group icon " + str(group) + " " + std::to_string(icon));
    }
    IWindow* createTableWindow(const string& title, bool tabbed) override
    {
        log.push_back(std::string("table window ") + str(title) + (tabbed ? " tabbed" : ""));
        return fakeWindow(0);
    }
    void addTableTab(IWindow*, const string& title) override { log.push_back("tab " + str(title)); }
    bool isActionWindow(IWindow* w) override { return w >= fakeWindow(kActionWindow) && w <= fakeWindow(15); }
    void addToolbarButton(IWindow*, const string& text, IWindowProducer* p) override
    {
        log.push_back("button " + str(text) + " " + str(p->getSubtype()));
    }
    IWindow* createSelectorWindow(const string& title) override
    {
        log.push_back("selector " + str(title));
        return fakeWindow(1);
    }
    void addSelectorPage(IWindow*, const string& title, IWindow*, IObject*) override
    {
        log.push_back("page " + str(title));
    }
    void completeSelector(IWindow*) override { log.push_back("complete"); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

// A container whose answers the test sets; it notes its life in the shared log.
class FakeContainer : public CType {
public:
    FakeContainer(std::vector<std::string>* log, const char* text, bool table, int window)
        : log(log), table(table), window(window)
    {
        if (text)
            title = dupText(text);
    }
    void init(Skin* s) override
    {
        CType::init(s);
        log->push_back(std::string("init ") + (title ? title : "-"));
    }
    void start() override { log->push_back(std::string("start ") + (title ? title : "-")); }
    void stop() override { log->push_back(std::string("stop ") + (title ? title : "-")); }
    bool isTable() override { return table && title; }
    IWindow* makeWindow(bool page) override
    {
        if (window < 0)
            return nullptr;
        log->push_back(std::string(page ? "page of " : "window of ") + title);
        return fakeWindow(window);
    }
    void addToTableWindow(IWindow*) override { log->push_back(std::string("add ") + (title ? title : "-")); }

    std::vector<std::string>* log;
    bool table;
    int window;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetServices();
        loadSkin("{}", 2);
        setServiceHost(&host);
    }
    void TearDown() override
    {
        resetServices();
        loadSkin("{}", 2);
        setServiceHost(nullptr);
    }
    FakeContainer& container(const char* title, bool table = false, int window = -1)
    {
        return *new FakeContainer(&host.log, title, table, window);
    }
    static DescriptorService* last()
    {
        return static_cast<DescriptorService*>(serviceAt(serviceCount() - 1));
    }
    static Predicate* predicate(const char* text)
    {
        Doc d(text);
        return readPredicate(d.root);
    }

    RecordingHost host;
    LoginFacts facts;
};

TEST_F(ServiceTest, DescriptorKeys)
{
    Doc d(
        "{name:'Interfaces',group:'IP',groupIcon:7,title:'IP Address List',prio:'x',icon:3,nonpublic:1,"
        "selector:0,unknown:5,c:[{type:'map'},{type:'nothing'}],name:'Addresses',pred:{type:'ruvelo'}}");
    CService s(d.root);
    DescriptorService* o = s.descriptorService();
    ASSERT_EQ(serviceCount(), 1u);
    EXPECT_EQ(serviceAt(0), o);
    EXPECT_STREQ(o->getName(), "Addresses");
    EXPECT_STREQ(o->getGroup(), "IP");
    EXPECT_STREQ(o->getTitle(), "IP Address List");
    EXPECT_EQ(o->getGroupIcon(), 7u);
    EXPECT_EQ(o->getIcon(), 3u);
    EXPECT_EQ(o->getPrio(), 500u);  // not a number: the default
    EXPECT_TRUE(o->isNonpublic());
    EXPECT_FALSE(o->isSelector());
    // The map is read; the unknown kind is refused and skipped.
    ASSERT_EQ(o->getContainers().size(), 1u);
    EXPECT_EQ(str(o->getSubtype()), "ip-address");
    EXPECT_EQ(str(o->getType()), "srvc");
    EXPECT_EQ(o->getProducerID(), 0xFFFFFFFFu);
    EXPECT_EQ(o->cast(CAST_OBJECT), static_cast<IService*>(o));
    EXPECT_EQ(o->cast(CAST_WINDOW), nullptr);

    // Wrong kinds keep the defaults; a node that is no object gives all defaults.
    Doc wrong("{name:5,title:['x'],prio:9,nonpublic:'yes',icon:'1',selector:2}");
    CService w(wrong.root);
    EXPECT_EQ(w.descriptorService()->getName(), nullptr);
    EXPECT_EQ(w.descriptorService()->getTitle(), nullptr);
    EXPECT_EQ(str(w.descriptorService()->getSubtype()), "");
    EXPECT_EQ(w.descriptorService()->getPrio(), 9u);
    EXPECT_FALSE(w.descriptorService()->isNonpublic());
    EXPECT_EQ(w.descriptorService()->getIcon(), 0u);
    EXPECT_TRUE(w.descriptorService()->isSelector());
    Doc number("5");
    CService n(number.root);
    EXPECT_EQ(n.descriptorService()->getPrio(), 500u);
    EXPECT_EQ(serviceCount(), 3u);

    // Short names: ten characters at most, blanks to "-", small letters.
    CService longTitle("x", "Firewall Filter Rules", 1);
    EXPECT_EQ(str(longTitle.service()->getSubtype()), "firewall-f");
}

TEST_F(ServiceTest, LauncherEntries)
{
    CService plain("Plain", "Plain", 10);
    plain.icon(4);
    CService hiddenFromUsers("Secret", "Secret", 20);
    hiddenFromUsers.nonpublic().add(container("Only", false, 2));
    CService never("Never", "Never", 30);
    never.on(predicate("{type:'not',pred:{type:'ruvelo'}}"));
    never.add(container("N", false, 3));
    CService later("Later", "Later", 40);
    later.on(predicate("{type:'ruvelo'}"));
    later.add(container("L", false, 4));
    CService grouped("IP", "Routes", "Routes", 50);
    grouped.groupIcon(6);
    CService renamed("IP", "Pool", "Pool", 60);
    CService hiddenBySkin("Tools", "Ping", "Ping", 70);
    CService soloHidden("Solo", "Solo", 80);
    CService soloRenamed("Other", "Other", 90);
    CService nameless(nullptr, "No Name", 100);
    loadSkin(nullptr, 0);
    const char* skin =
        "{IP:{name:'Addressing',Pool:{name:'Pools'}},Tools:{Ping:0},Solo:0,Other:{name:'Elsewhere'}}";
    loadSkin(skin, (uint32_t)strlen(skin));
    host.take();

    initServices();
    EXPECT_EQ(host.take(), (std::vector<std::string>{
                               "entry Plain icon 4 prio 10",
                               "init Only",
                               "init N",
                               "init L",
                               "entry Addressing/Routes prio 50",
                               "group icon Addressing 6",
                               "entry Addressing/Pools prio 60",
                               "entry Elsewhere icon 0 prio 90",
                           }));
    // After login: a true predicate puts its service in now; a false one keeps it out
    // and its containers are not started.
    startServices();
    EXPECT_EQ(host.take(), (std::vector<std::string>{"start Only", "entry Later icon 0 prio 40", "start L"}));

    // Nonpublic: no entry, but its window opens; a false predicate: no window.
    EXPECT_EQ(hiddenFromUsers.service()->createWindow(), fakeWindow(2));
    EXPECT_EQ(never.service()->createWindow(), nullptr);
    EXPECT_EQ(later.service()->createWindow(), fakeWindow(4));

    // Containers stop last to first.
    host.take();
    CService two("Two", "Two", 1);
    two.add(container("A")).add(container("B"));
    two.descriptorService()->stopContainers();
    EXPECT_EQ(host.take(), (std::vector<std::string>{"stop B", "stop A"}));
}

TEST_F(ServiceTest, RegistryLookupsAndDisabling)
{
    CService a("A", "A", 1);
    CService ga("G", "A", "GA", 1);
    CService b("B", "B", 1);
    EXPECT_EQ(getService(nullptr, "A"), a.service());
    EXPECT_EQ(getService("G", "A"), ga.service());
    EXPECT_EQ(getService("H", "A"), nullptr);
    EXPECT_EQ(getService(nullptr, nullptr), nullptr);
    EXPECT_EQ(getService(nullptr, "C"), nullptr);
    disableService(nullptr, "unknown");
    disableService("G", "A");
    EXPECT_TRUE(ga.descriptorService()->isDisabled());
    EXPECT_FALSE(a.descriptorService()->isDisabled());

    b.add(container("Only", false, 2));
    disableService(nullptr, "B");
    initServices();
    startServices();
    EXPECT_EQ(host.take(), (std::vector<std::string>{"entry A icon 0 prio 1"}));
    EXPECT_EQ(b.service()->createWindow(), nullptr);
}

TEST_F(ServiceTest, TableWindows)
{
    // One map container: a window without tabs, captioned with the service's title.
    CService one("Addresses", "Address List", 1);
    one.add(container("Address", true)).add(container("Check", false, 3));
    initServices();
    host.take();
    EXPECT_EQ(one.service()->createWindow(), fakeWindow(0));
    EXPECT_EQ(host.take(),
              (std::vector<std::string>{"table window Address List", "add Address", "add Check"}));

    // Two map containers: tabs named by the skin, a hidden one left out; a hidden
    // container flag leaves a container out altogether.
    resetServices();
    const char* skin = "{Routes:{Static:{name:'Fixed'},Dynamic:0}}";
    loadSkin(skin, (uint32_t)strlen(skin));
    CService routes("Routes", "Routes", 1);
    FakeContainer& gone = container("Gone", true);
    gone.hidden = true;
    routes.add(container("Static", true))
        .add(container("Dynamic", true))
        .add(gone)
        .add(container("Rules", true));
    routes.add(container("Tool", false, 5));
    initServices();
    host.take();
    EXPECT_EQ(routes.service()->createWindow(), fakeWindow(0));
    EXPECT_EQ(host.take(), (std::vector<std::string>{"table window Routes tabbed", "tab Fixed", "add Static",
                                                     "tab Rules", "add Rules", "add Tool"}));

    // A table container after an untitled and a failing one still makes the table window.
    resetServices();
    CService late("Late", "Late", 1);
    late.add(container(nullptr, false, 1)).add(container("Nothing")).add(container("Table", true));
    initServices();
    host.take();
    EXPECT_EQ(late.service()->createWindow(), fakeWindow(0));
    EXPECT_EQ(host.take(),
              (std::vector<std::string>{"table window Late", "add -", "add Nothing", "add Table"}));
}

TEST_F(ServiceTest, SingleAndActionWindows)
{
    // An action window takes the later titled containers as toolbar buttons (those
    // with a producer, a holding predicate and no hidden flag).
    CService act("Tools", "Bandwidth Test", 1);
    FakeContainer& hidden = container("Hidden", false, 2);
    hidden.hidden = true;
    FakeContainer& off = container("Off", false, 2);
    off.predicate = predicate("{type:'not',pred:{type:'ruvelo'}}");
    act.add(container(nullptr, false, 1))
        .add(container("Run", false, kActionWindow))
        .add(container("Settings", false, 2))
        .add(hidden)
        .add(off)
        .add(container("Status", false, 3));
    initServices();
    host.take();
    EXPECT_EQ(act.service()->createWindow(), fakeWindow(kActionWindow));
    EXPECT_EQ(host.take(), (std::vector<std::string>{"window of Run", "button Settings bandwidth-/settings",
                                                     "button Status bandwidth-/status"}));

    // Any other window stands alone; a container without a window is passed over.
    resetServices();
    CService doit("Reboot", "Reboot", 1);
    doit.add(container("Nothing")).add(container("Confirm", false, 3)).add(container("Status", false, 4));
    initServices();
    host.take();
    EXPECT_EQ(doit.service()->createWindow(), fakeWindow(3));
    EXPECT_EQ(host.take(), (std::vector<std::string>{"window of Confirm"}));

    // A selector: one page per titled, shown container.
    resetServices();
    CService sel("Wizard", "Wizard", 1);
    FakeContainer& skipped = container("Skipped", false, 2);
    skipped.hidden = true;
    sel.selector();
    sel.add(container("First", false, 2)).add(skipped).add(container("Second", false, 3));
    initServices();
    host.take();
    EXPECT_EQ(sel.service()->createWindow(), fakeWindow(1));
    EXPECT_EQ(host.take(), (std::vector<std::string>{"selector Wizard", "page of First", "page First",
                                                     "page of Second", "page Second", "complete"}));
}

struct Consumer : IObjectConsumer {
    void consume(IBase* object) override
    {
        ++calls;
        got = object;
    }
    int calls = 0;
    IBase* got = nullptr;
};

TEST_F(ServiceTest, TheServiceProviderFindsServicesAndContainersBySubtype)
{
    CService iface("Interface", "Interface", 1);
    FakeContainer& ether = container("Ethernet", false, 3);
    iface.add(container("Interface", true)).add(ether).add(container(nullptr));
    CService other("Other", "Other Things", 1);
    initServices();
    registerServiceProvider();
    registerServiceProvider();  // once is enough

    DescriptorService* s = iface.descriptorService();
    ASSERT_EQ(s->getContainerProducers().size(), 3u);
    EXPECT_EQ(s->getContainerProducers()[0], nullptr);
    EXPECT_EQ(s->getContainerProducers()[2], nullptr);
    ContainerProducer* p = s->getContainerProducers()[1];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(str(p->getSubtype()), "interface/ethernet");
    EXPECT_EQ(str(p->getType()), "srvc");
    EXPECT_EQ(p->getContainer(), &ether);

    Reference<Consumer> c(new Consumer);
    lookupObject(string("srvc"), string("interface/ethernet"), 0, c);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->got, static_cast<IBase*>(p));
    EXPECT_EQ(p->createWindow(), fakeWindow(3));
    lookupObject(string("srvc"), string("other-thin"), 0, c);
    EXPECT_EQ(c->got, static_cast<IBase*>(other.service()));
    lookupObject(string("srvc"), string("interface/nothing"), 0, c);
    EXPECT_EQ(c->calls, 3);
    EXPECT_EQ(c->got, nullptr);

    // By container title: the first container is the service itself.
    EXPECT_EQ(s->findProducer("Interface"), static_cast<IWindowProducer*>(s));
    EXPECT_EQ(s->findProducer(nullptr), static_cast<IWindowProducer*>(s));
    EXPECT_EQ(s->findProducer("Ethernet"), static_cast<IWindowProducer*>(p));
    EXPECT_EQ(s->findProducer("Wireless"), nullptr);
    EXPECT_EQ(s->findContainer("Ethernet"), &ether);
    EXPECT_EQ(s->findContainer(nullptr), nullptr);

    // A producer held beyond its service makes no window once the service is gone.
    Reference<ContainerProducer> kept(p);
    // After a restart with the same titles the same subtype is found again.
    resetServices();
    EXPECT_EQ(kept->createWindow(), nullptr);
    EXPECT_EQ(str(kept->getSubtype()), "interface/ethernet");
    CService again("Interface", "Interface", 1);
    again.add(container("Interface", true)).add(container("Ethernet", false, 4));
    initServices();
    lookupObject(string("srvc"), string("interface/ethernet"), 0, c);
    ASSERT_NE(c->got, nullptr);
    EXPECT_EQ(dynamic_cast<ContainerProducer*>(c->got)->createWindow(), fakeWindow(4));
}

}  // namespace
