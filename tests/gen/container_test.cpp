// The container kinds besides the map: what their readers take from a descriptor, and
// what each does against a scripted router side: the item's holder and its commands,
// the action's listeners, independent queries through the provider, the doit run at
// once or after its question, the terminal's request, the setup manager, the alias
// link and the toolbar buttons of a table window.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/provider.h"
#include "gen/service/cservice.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/container_reader.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "tests/gen/descriptor_fixture.h"
#include "vuz/convertor/host.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"

namespace {

using nv::keyOf;

// Passing the length keeps bytes after an embedded zero, which a plain conversion from c_str()
// would cut off.
std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

// Types read by a test live until the test's router side is gone: requests still in
// flight hold objects of them.
std::vector<std::unique_ptr<CType>> kept;

// Reads one container descriptor and returns it as the kind the test expects. The result goes into
// kept before the cast, so a descriptor of another kind gives null here and the type is still
// owned. The parsed document ends with this call while the type lives on until TearDown.
template <class T>
T* read(const char* text)
{
    Doc d(text);
    CType* c = readContainer(d.root);
    kept.push_back(std::unique_ptr<CType>(c));
    return dynamic_cast<T*>(c);
}

std::string textIn(CType* type, IObject* object, const char* slot)
{
    Slot* s = type->slot(slot);
    string* v = s && object ? static_cast<string*>(s->valueIn(object)) : nullptr;
    return v ? str(*v) : std::string("<none>");
}

// What the kinds ask of the windows: the tests' makers note it.
std::vector<std::string> asked;
// Holds a reference to each yes listener, because the test answers the question long after
// questionMaker has returned. Calling onEvent on an entry stands for pressing Yes.
std::vector<Reference<EventListener>> questions;
// Kept without a reference and only compared by address, to tell which object the doit window was
// opened over.
IObject* lastDoitObject = nullptr;
std::vector<nv::message> terminalRequests;

// A non-null token in place of a real window. Each call returns the same address, so tests can
// compare against it, but it points at a single char and must never be used as a window.
IWindow* fakeWindow()
{
    static char w;
    return reinterpret_cast<IWindow*>(&w);
}
IWindow* setupMaker(CSetup* c)
{
    asked.push_back(std::string("setup ") + c->title);
    return fakeWindow();
}
IWindow* actionMaker(CAction* c, ObjectAction*)
{
    asked.push_back(std::string("action ") + c->title);
    return fakeWindow();
}
// The suffix tells whose query the window shows: " own" for the one the container made at init, "
// other" for one that belongs to a separate producer.
IWindow* queryMaker(CQuery* c, ObjectQuery* q)
{
    asked.push_back(std::string("query ") + c->title + (q == c->getObjectQuery() ? " own" : " other"));
    return fakeWindow();
}
IWindow* doitMaker(CDoit* c, IObject* o)
{
    asked.push_back(std::string("doit ") + c->title);
    lastDoitObject = o;
    return fakeWindow();
}
// Only records the question. Nothing is answered here, so a test can check that no command has
// gone out before it fires the listener itself.
void questionMaker(const string& title, const string& text, EventListener* yes)
{
    asked.push_back("question " + str(title) + ": " + str(text));
    questions.push_back(Reference<EventListener>(yes));
}
void terminalMaker(const nv::message& m)
{
    terminalRequests.push_back(m);
}

// Toolbar buttons the kinds put on a table window.
class ButtonHost : public IServiceHost {
public:
    void addToLauncher(IService*, const string&, uint32_t, uint32_t) override {}
    void addToLauncherGroup(IService*, const string&, const string&, uint32_t) override {}
    void setLauncherGroupIcon(const string&, uint32_t, uint32_t) override {}
    IWindow* createTableWindow(const string&, bool) override { return fakeWindow(); }
    void addTableTab(IWindow*, const string&) override {}
    bool isActionWindow(IWindow*) override { return false; }
    // The two lists grow together, so producers[i] is what the button labelled buttons[i] opens.
    void addToolbarButton(IWindow*, const string& text, IWindowProducer* p) override
    {
        buttons.push_back(str(text));
        producers.push_back(p);
    }
    IWindow* createSelectorWindow(const string&) override { return nullptr; }
    void addSelectorPage(IWindow*, const string&, IWindow*, IObject*) override {}
    void completeSelector(IWindow*) override {}
    std::vector<std::string> buttons;
    std::vector<IWindowProducer*> producers;
};

// Sets up a link whose requests end in a ScriptRouter: a test counts what was sent by command
// number and replies by hand. The window makers and the service host are replaced with recorders,
// so no real window is needed. A type is taken through resolve, init, an optional start and then
// stop, and a test that calls init should call stop before it ends.
class Containers : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        loadSkin("{}", 2);
        // These records are file-level variables shared by all the tests, so what an earlier test
        // left has to be dropped before this one counts entries.
        asked.clear();
        questions.clear();
        terminalRequests.clear();
        lastDoitObject = nullptr;
        // The makers are given by position: setup, action, query, doit, question. The terminal
        // opener is set apart from them and stays unset here, which the terminal test relies on.
        ContainerWindowMakers m = {setupMaker, actionMaker, queryMaker, doitMaker, questionMaker};
        setContainerWindowMakers(m);
        setServiceHost(&host);
    }
    void TearDown() override
    {
        ContainerWindowMakers none = {nullptr, nullptr, nullptr, nullptr, nullptr};
        setContainerWindowMakers(none);
        setTerminalWindowOpener(nullptr);
        setServiceHost(nullptr);
        // The listeners are released while the types are still alive. Being file-level, the list
        // would otherwise carry them past kept.clear() and into the next test.
        questions.clear();
        resetServices();
        LinkTest::TearDown();
        // Has to come last: the link's own teardown lets go of pending requests, and their objects
        // still need their types.
        kept.clear();
    }
    Reference<ScriptRouter> router;
    ButtonHost host;
};

// An id such as 's1' is matched in messages by keyOf(1, TAG_STRING). Version is marked ro, so it
// is filled by answers but left out of sets. No getcmd or setcmd is given, so the item works with
// CMD_GET and CMD_SET.
const char kItem[] =
    "{type:'item',title:'Identity',path:[24,1],autorefresh:500,"
    "c:[{type:'string',name:'Identity',id:'s1'},{type:'string',name:'Version',id:'s2',ro:1}]}";

// The type text has to match in full and in case: 'items' and 'Item' are refused although 'item'
// is known. A numeric type and a missing type are refused too, and refusal is a null result.
TEST_F(Containers, TheReaderPicksTheKindByItsWholeTypeText)
{
    struct Case {
        const char* text;
        const char* kind;  // null: refused
    } cases[] = {
        {"{type:'item'}", "item"},       {"{type:'setup'}", "setup"},   {"{type:'action'}", "action"},
        {"{type:'query'}", "query"},     {"{type:'doit'}", "doit"},     {"{type:'termopen'}", "terminal"},
        {"{type:'alias'}", "alias"},     {"{type:'items'}", nullptr},   {"{type:'Item'}", nullptr},
        {"{type:5}", nullptr},           {"{title:'x'}", nullptr},
    };
    for (const Case& c : cases) {
        Doc d(c.text);
        std::unique_ptr<CType> t(readContainer(d.root));
        // The first cast that matches names the kind, so a kind derived from another one has to be
        // tried before its base. A container that matches none becomes "other", which fails both
        // checks below.
        const char* kind = !t                             ? nullptr
                           : dynamic_cast<CTerminal*>(t.get()) ? "terminal"
                           : dynamic_cast<CDoit*>(t.get())     ? "doit"
                           : dynamic_cast<CItem*>(t.get())     ? "item"
                           : dynamic_cast<CSetup*>(t.get())    ? "setup"
                           : dynamic_cast<CAction*>(t.get())   ? "action"
                           : dynamic_cast<CQuery*>(t.get())    ? "query"
                           : dynamic_cast<CAlias*>(t.get())    ? "alias"
                                                               : "other";
        if (c.kind)
            EXPECT_STREQ(kind, c.kind) << c.text;
        else
            EXPECT_EQ(kind, nullptr) << c.text;
    }
}

TEST_F(Containers, ItemCommandsFollowTheKeys)
{
    // Plain keys are copied into fields as numbers or flags. The command pair is the exception:
    // giving setcmd alone also changes getCommand.
    auto withSet = read<CItem>("{type:'item',setcmd:7,autorefresh:500,refreshfilter:3,autostart:1}");
    ASSERT_TRUE(withSet);
    EXPECT_EQ(withSet->setCommand, 7u);
    EXPECT_EQ(withSet->getCommand, 0xFFFFFFFFu);  // set without get: never read back
    EXPECT_EQ(withSet->autorefresh, 500u);
    EXPECT_EQ(withSet->refreshFilter, 3u);
    EXPECT_TRUE(withSet->autostart);
    // With neither key both commands hold kCommandNotGiven, which is a different case from setcmd
    // alone: such an item is still read and set with the standard commands.
    auto neither = read<CItem>("{type:'item'}");
    EXPECT_EQ(neither->setCommand, kCommandNotGiven);
    EXPECT_EQ(neither->getCommand, kCommandNotGiven);
    auto both = read<CItem>("{type:'item',getcmd:9,setcmd:7,getcmd:11}");
    EXPECT_EQ(both->getCommand, 11u);  // the later duplicate wins
    EXPECT_EQ(both->setCommand, 7u);
}

TEST_F(Containers, AnItemKeepsItsObjectInARegisteredHolderThatReadsAndSets)
{
    auto item = read<CItem>(kItem);
    ASSERT_TRUE(item);
    item->resolve();
    EXPECT_STREQ(item->nameText, "Identity");  // named by its title
    // A path is an array closed by 0xFFFFFFFF, so [24,1] from the descriptor is looked up as {24,
    // 1, 0xFFFFFFFF}.
    const uint32_t path[] = {24, 1, 0xFFFFFFFF};
    // resolve() alone registers nothing. The holder can be found by its path only between init()
    // and stop().
    EXPECT_EQ(getObjectHolder(path), nullptr);
    item->init(getDefaultSkin());
    ObjectHolder* holder = getObjectHolder(path);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder, item->getHolder());
    item->start();
    EXPECT_EQ(router->count(CMD_GET), 0u);  // no autostart: nothing asked yet

    // The object is read when it is asked for, and the router's answer fills it.
    IObject* object = item->defaultObject();
    // The object exists at once, before any answer, with one CMD_GET on its way. The reply then
    // writes into this same object, so the pointer stays good for the checks that follow.
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(router->count(CMD_GET), 1u);
    nv::message answer;
    answer.setString(keyOf(1, TAG_STRING), string("gw-1"));
    answer.setString(keyOf(2, TAG_STRING), string("7.16"));
    router->reply(router->last(CMD_GET), answer);
    EXPECT_EQ(textIn(item, object, "Identity"), "gw-1");
    EXPECT_EQ(textIn(item, object, "Version"), "7.16");

    // Edits go with the set command, without the read-only field.
    *static_cast<string*>(item->slot("Identity")->valueIn(object)) = string("gw-2");
    holder->set(nullptr);
    ASSERT_EQ(router->count(CMD_SET), 1u);
    nv::message sent = router->last(CMD_SET);
    EXPECT_EQ(str(sent.getString(keyOf(1, TAG_STRING), string())), "gw-2");
    EXPECT_FALSE(sent.hasItem(keyOf(2, TAG_STRING)));

    // stop() takes the holder out of the registry, and a later defaultObject() gives null, so
    // callers have to expect null from a stopped item.
    item->stop();
    EXPECT_EQ(getObjectHolder(path), nullptr);
    EXPECT_EQ(item->defaultObject(), nullptr);  // never made again
}

TEST_F(Containers, AReadOnlyItemSendsNoSetAndAnAutostartItemLoadsAtStart)
{
    // Commands 3 and 7 replace the standard ones, so the counts are taken on those numbers. The ro
    // flag wins over setcmd: set() is accepted but sends nothing.
    auto item = read<CItem>("{type:'item',title:'Res',path:[24,2],ro:1,setcmd:7,getcmd:3,autostart:1,"
                            "c:[{type:'string',name:'Board Name',id:'s8'}]}");
    item->resolve();
    item->init(getDefaultSkin());
    // init() must not read yet, even with autostart. The single request goes out in start().
    EXPECT_EQ(router->count(3), 0u);
    item->start();
    EXPECT_EQ(router->count(3), 1u);
    EXPECT_FALSE(item->getHolder()->isSetEnabled());
    item->getHolder()->set(nullptr);
    EXPECT_EQ(router->count(7), 0u);
    // With autostart the object is not fetched again on every use.
    item->defaultObject();
    EXPECT_EQ(router->count(3), 1u);
    item->stop();

    // A set command of its own and no get command: written, never read.
    auto writeOnly = read<CItem>("{type:'item',title:'W',path:[24,3],setcmd:7,c:[{type:'string',name:'X',id:'s1'}]}");
    // Never started, as the holder made by init() is enough for the check. Here setcmd without
    // getcmd means that asking for the object sends no get, while set() still sends command 7.
    writeOnly->resolve();
    writeOnly->init(getDefaultSkin());
    writeOnly->defaultObject();
    EXPECT_EQ(router->count(CMD_GET), 0u);
    writeOnly->getHolder()->set(nullptr);
    EXPECT_EQ(router->count(7), 1u);
    writeOnly->stop();
}

TEST_F(Containers, TableWindowsGetAButtonPerContainerThatOpensItsObject)
{
    auto item = read<CItem>(kItem);
    auto doit = read<CDoit>("{type:'doit',title:'Reboot',path:[24],cmd:5}");
    // The nonpublic flag keeps this action off the table window, so three containers give only two
    // buttons, in the order they were added.
    auto hiddenAction = read<CAction>("{type:'action',title:'Ping',path:[30],nonpublic:1}");
    for (CType* t : std::vector<CType*>{item, doit, hiddenAction}) {
        t->resolve();
        t->init(getDefaultSkin());
        t->addToTableWindow(fakeWindow());
    }
    ASSERT_EQ(host.buttons, (std::vector<std::string>{"Identity", "Reboot"}));
    // The button opens the object itself rather than the container: the holder's object for an
    // item, the runner's object for a doit.
    EXPECT_EQ(host.producers[0], item->getHolder()->getObject());
    EXPECT_EQ(host.producers[1], doit->getRunner()->getObject());
    for (CType* t : std::vector<CType*>{item, doit, hiddenAction})
        t->stop();
}

TEST_F(Containers, AnActionsRequestAndReplyTypesAndItsListeners)
{
    // The slots under request become the action's own and describe the argument. Those under c go
    // to replyType, which describes the status object. That is why "Address" is found on the
    // action and "Sent" only on the reply type.
    auto action = read<CAction>(
        "{type:'action',title:'Ping',path:[30],autorefresh:250,startcmd:1,pollcmd:2,cancelcmd:3,autoclose:1,"
        "uptime:'Started',request:[{type:'string',name:'Address',id:'s1'}],"
        "c:[{type:'number',name:'Sent',id:'u2'},{type:'number',name:'Started',id:'u3'}]}");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->pollInterval, 250u);
    EXPECT_EQ(action->startCommand, 1u);
    EXPECT_EQ(action->pollCommand, 2u);
    EXPECT_EQ(action->cancelCommand, 3u);
    EXPECT_TRUE(action->autoclose);
    action->resolve();
    EXPECT_NE(action->slot("Address"), nullptr);
    EXPECT_EQ(action->slot("Sent"), nullptr);
    EXPECT_NE(action->replyType.slot("Sent"), nullptr);
    // No ro key is given: the reply type is read-only by itself, since its values come from the
    // router.
    EXPECT_TRUE(action->replyType.readOnly);
    ASSERT_NE(action->uptimeSlot, nullptr);
    action->init(getDefaultSkin());
    ObjectAction* a = action->getAction();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(action->defaultObject(), a->getArgument());

    // The reply object gets the uptime after a start the router took, never after a
    // refused one; the second listener resets it before each start.
    Reference<EventListener> uptime(action->createUptimeListener(a));
    Reference<EventListener> reset(action->createResetListener(a));
    ASSERT_TRUE(uptime);
    IObject* reply = a->getStatus();
    // Both pointers reach into the one reply object. The listeners change it in place, so the
    // pointers show each change without being fetched again.
    uint32_t* started = static_cast<uint32_t*>(action->replyType.slot("Started")->valueIn(reply));
    uint32_t* sent = static_cast<uint32_t*>(action->replyType.slot("Sent")->valueIn(reply));
    *started = 1234567;
    *sent = 4;
    // The flag of EditResult tells whether the edit was refused. With true the old value 1234567
    // must stay, and with false the uptime replaces it.
    Reference<IEvent> refused(new EditResult(a->getArgument(), true));
    uptime->onEvent(refused);
    EXPECT_EQ(*started, 1234567u);
    Reference<IEvent> taken(new EditResult(a->getArgument(), false));
    uptime->onEvent(taken);
    EXPECT_EQ(*started, getRouterUptime());
    Reference<IEvent> e(createEvent());
    // Resetting brings the whole reply back to its defaults, so Sent goes from 4 to 0 and no
    // result of the previous run stays on show.
    reset->onEvent(e);
    EXPECT_EQ(*sent, 0u);

    // The start goes with the action's own command.
    *static_cast<string*>(action->slot("Address")->valueIn(a->getArgument())) = string("10.0.0.1");
    // The request carries the argument's slots under startcmd, here command 1, with Address under
    // the key of its id 's1'.
    a->start(nullptr);
    ASSERT_EQ(router->count(1), 1u);
    EXPECT_EQ(str(router->last(1).getString(keyOf(1, TAG_STRING), string())), "10.0.0.1");

    EXPECT_EQ(action->makeWindow(false), fakeWindow());
    EXPECT_EQ(asked, std::vector<std::string>{"action Ping"});
    action->stop();
    EXPECT_EQ(action->getAction(), nullptr);
}

TEST_F(Containers, AnUptimeNameWithoutItsSlotGivesNoUptime)
{
    auto action = read<CAction>("{type:'action',title:'Ping',path:[30],uptime:'Nope',"
                                "c:[{type:'string',name:'Text',id:'s2'}]}");
    action->resolve();
    EXPECT_EQ(action->uptimeSlot, nullptr);
    action->init(getDefaultSkin());
    // Null is a normal answer when there is no uptime slot, so whoever attaches the listener has
    // to check for it.
    EXPECT_EQ(action->createUptimeListener(action->getAction()), nullptr);
    // A slot of another kind is not written as a number.
    auto wrongKind = read<CAction>("{type:'action',title:'P',path:[30],uptime:'Text',"
                                   "c:[{type:'string',name:'Text',id:'s2'}]}");
    wrongKind->resolve();
    EXPECT_EQ(wrongKind->uptimeSlot, nullptr);
    action->stop();
}

TEST_F(Containers, AQueryHandsItsNameToItsResults)
{
    // The keys name, nameval and prefix describe one result, not the query. They therefore end up
    // on replyType, while the query takes its own name from its title and has no name slot.
    auto named = read<CQuery>("{type:'query',title:'Scan',path:[40],name:'Host',nameval:'Address',prefix:'h',"
                              "c:[{type:'string',name:'Address',id:'s1'}]}");
    named->resolve();
    EXPECT_STREQ(named->replyType.nameText, "Host");
    EXPECT_EQ(named->replyType.nameSlot, named->replyType.slot("Address"));
    EXPECT_STREQ(named->replyType.prefix, "h");
    EXPECT_STREQ(named->nameText, "Scan");  // its own name is its title
    EXPECT_EQ(named->nameSlot, nullptr);

    // A name without a name slot is dropped.
    auto bare = read<CQuery>("{type:'query',title:'Torch',path:[41],name:'Flow'}");
    bare->resolve();
    EXPECT_EQ(bare->replyType.nameText, nullptr);
    EXPECT_STREQ(bare->nameText, "Torch");
    EXPECT_TRUE(bare->replyType.readOnly);
}

// 4294967295 is 0xFFFFFFFF, meaning no start command, and autorefresh 0 means no polling. Only
// both together leave the query nothing to do. With just one of them it can still start or poll,
// so noStart() stays false.
TEST_F(Containers, AQueryWithNothingToStartOrPollDoesNotStart)
{
    struct Case {
        const char* text;
        bool noStart;
    } cases[] = {
        {"{type:'query'}", false},
        {"{type:'query',startcmd:4294967295,autorefresh:0}", true},
        {"{type:'query',startcmd:4294967295}", false},
        {"{type:'query',autorefresh:0}", false},
    };
    for (const Case& c : cases)
    {
        CQuery* q = read<CQuery>(c.text);
        ASSERT_NE(q, nullptr) << c.text;
        EXPECT_EQ(q->noStart(), c.noStart) << c.text;
    }
}

// Records null answers as well, so the number of entries tells how many answers came, and a null
// entry tells that nothing was found.
struct Catch : IObjectConsumer {
    void consume(IBase* o) override { got.push_back(Reference<IBase>(o)); }
    std::vector<Reference<IBase>> got;
};

TEST_F(Containers, EveryProducerOfAQueryRunsAQueryOfItsOwn)
{
    // The status list holds an entry of an unknown type after a good one. That entry must not
    // spoil the list: "Found" is still there.
    auto query = read<CQuery>(
        "{type:'query',title:'IP Scan Tool',path:[40],getallcmd:9,autolimit:5,"
        "request:[{type:'string',name:'Interface',id:'s1'}],"
        "status:[{type:'number',name:'Found',id:'u2'},{type:'nothing'}],c:[{type:'string',name:'Address',id:'s3'}]}");
    query->resolve();
    EXPECT_NE(query->statusType.slot("Found"), nullptr);
    query->init(getDefaultSkin());
    ASSERT_NE(query->getObjectQuery(), nullptr);
    // The provider is looked up by this short form: the title in lower case, with hyphens for
    // spaces, cut to ten characters. "IP Scan Tool" becomes "ip-scan-tool" and then "ip-scan-to".
    // Titles alike in those ten characters would give the same text.
    EXPECT_EQ(str(query->shortTitle()), "ip-scan-to");

    Reference<Catch> c(new Catch);
    // The second argument does not choose a query: "any" and "other" both succeed, and each lookup
    // makes a new producer with an empty subtype.
    lookupObject(string("ip-scan-to"), string("any"), 0, c);
    lookupObject(string("ip-scan-to"), string("other"), 0, c);
    ASSERT_EQ(c->got.size(), 2u);
    QueryProducer* first = dynamic_cast<QueryProducer*>(c->got[0].get());
    QueryProducer* second = dynamic_cast<QueryProducer*>(c->got[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->getQuery(), second->getQuery());
    EXPECT_NE(first->getQuery(), query->getObjectQuery());
    // Producer IDs count up by one for each producer made, which is how two windows of the same
    // query can be told apart.
    EXPECT_EQ(first->getProducerID() + 1, second->getProducerID());
    EXPECT_EQ(str(first->getType()), "ip-scan-to");
    EXPECT_EQ(str(first->getSubtype()), "");
    EXPECT_EQ(first->cast(CAST_OBJECT), static_cast<IWindowProducer*>(first));
    EXPECT_EQ(first->cast(CAST_WINDOW), nullptr);

    // Each runs on its own: a start of one sends one request with its own parameters.
    *static_cast<string*>(query->slot("Interface")->valueIn(first->getQuery()->getArgument())) = string("ether1");
    first->getQuery()->run(nullptr);
    ASSERT_EQ(router->count(CMD_START), 1u);
    EXPECT_EQ(str(router->last(CMD_START).getString(keyOf(1, TAG_STRING), string())), "ether1");
    // Starting the first query must leave the second idle, although both were made from the same
    // container.
    EXPECT_FALSE(second->getQuery()->isRunning());

    first->createWindow();
    query->makeWindow(false);
    EXPECT_EQ(asked, (std::vector<std::string>{"query IP Scan Tool other", "query IP Scan Tool own"}));

    // Once stopped the provider is gone.
    query->stop();
    Reference<Catch> after(new Catch);
    lookupObject(string("ip-scan-to"), string("any"), 0, after);
    // A failed lookup still answers, once and with null, so a consumer is not left waiting.
    ASSERT_EQ(after->got.size(), 1u);
    EXPECT_EQ(after->got[0].get(), nullptr);
}

TEST_F(Containers, ADoitWithoutSlotsRunsAtOnceOrAfterAYes)
{
    auto plain = read<CDoit>("{type:'doit',title:'Reboot',path:[24],cmd:5,errorprefix:'Reboot failed'}");
    plain->resolve();
    plain->init(getDefaultSkin());
    // Null does not mean failure here: with no slots to fill in there is nothing to show, so
    // makeWindow() sends the command itself and returns no window.
    EXPECT_EQ(plain->makeWindow(false), nullptr);
    EXPECT_EQ(router->count(5), 1u);
    EXPECT_TRUE(asked.empty());

    auto asking = read<CDoit>("{type:'doit',title:'Shutdown',path:[24],cmd:6,confirm:'Really shut down?'}");
    asking->resolve();
    asking->init(getDefaultSkin());
    EXPECT_EQ(asking->makeWindow(false), nullptr);
    // The null above came with a question this time, so the command has to wait for the yes
    // listener. It is counted again once that listener has been fired.
    EXPECT_EQ(router->count(6), 0u);
    ASSERT_EQ(asked, std::vector<std::string>{"question Shutdown: Really shut down?"});
    EXPECT_EQ(str(asking->getRunner()->getConfirmation()), "Really shut down?");
    Reference<IEvent> yes(createEvent());
    questions[0]->onEvent(yes);
    EXPECT_EQ(router->count(6), 1u);
    // Runs hold their runner until the router answers.
    router->reply(router->last(5), nv::message());
    router->reply(router->last(6), nv::message());
    plain->stop();
    asking->stop();
}

TEST_F(Containers, ADoitWithSlotsOpensItsWindowOverAFreshObject)
{
    auto doit = read<CDoit>("{type:'doit',title:'Ping',path:[25],cmd:8,autoreset:1,progress:'Pinging',"
                            "c:[{type:'string',name:'Host',id:'s1'}]}");
    ASSERT_TRUE(doit);
    EXPECT_STREQ(doit->progress, "Pinging");
    doit->resolve();
    // Asked for its object before init: it makes its runner first.
    IObject* object = doit->defaultObject();
    ASSERT_NE(object, nullptr);
    *static_cast<string*>(doit->slot("Host")->valueIn(object)) = string("left over");
    // Opening clears the slots of the existing object instead of making another: the window gets
    // the same pointer, with "left over" gone. Having a slot also means that opening sends
    // nothing, and the command waits for run().
    EXPECT_EQ(doit->makeWindow(false), fakeWindow());
    EXPECT_EQ(lastDoitObject, object);
    EXPECT_EQ(textIn(doit, object, "Host"), "");  // autoreset
    EXPECT_EQ(router->count(8), 0u);
    doit->run();
    EXPECT_EQ(router->count(8), 1u);
    router->reply(router->last(8), nv::message());
    doit->stop();
}

TEST_F(Containers, ATerminalHandsItsPackedObjectToTheTerminalWindow)
{
    auto terminal = read<CTerminal>("{type:'termopen',title:'Terminal',c:[{type:'string',name:'Cmd',id:'s1'}]}");
    ASSERT_TRUE(terminal);
    terminal->resolve();
    ASSERT_NE(terminal->packer, nullptr);  // packs without a path
    terminal->init(getDefaultSkin());
    IObject* object = terminal->defaultObject();
    ASSERT_NE(object, nullptr);
    *static_cast<string*>(terminal->slot("Cmd")->valueIn(object)) = string("top");
    // Without a terminal window nothing opens and nothing goes to the router.
    terminal->run();
    EXPECT_TRUE(terminalRequests.empty());
    setTerminalWindowOpener(terminalMaker);
    terminal->run();
    ASSERT_EQ(terminalRequests.size(), 1u);
    EXPECT_EQ(str(terminalRequests[0].getString(keyOf(1, TAG_STRING), string())), "top");
    // The packed object goes to the opener alone. The terminal has no path, and nothing is sent to
    // the router on its behalf.
    EXPECT_TRUE(router->received.empty());
    terminal->stop();
}

TEST_F(Containers, ASetupMakesItsManagerAtResolveOverAnObjectOfItsType)
{
    auto setup = read<CSetup>("{type:'setup',title:'Quick Set',path:[60],c:[{type:'string',name:'Mode',id:'s1'}]}");
    ASSERT_TRUE(setup);
    // There is no object before resolve(), since the manager that owns it is made there. Unlike
    // the item's holder, it does not wait for init().
    EXPECT_EQ(setup->defaultObject(), nullptr);
    setup->resolve();
    ASSERT_NE(setup->getManager(), nullptr);
    IObject* object = setup->defaultObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getCType(), setup);
    EXPECT_EQ(object->getOwner(), static_cast<IObjectOwner*>(setup->getManager()));
    EXPECT_EQ(setup->makeWindow(false), fakeWindow());
    EXPECT_EQ(asked, std::vector<std::string>{"setup Quick Set"});
    EXPECT_FALSE(setup->canClone());
    setup->stop();
    // After stop() the manager is no longer there to run a wizard, so no window is made and the
    // caller gets null.
    EXPECT_EQ(setup->makeWindow(false), nullptr);
}

TEST_F(Containers, AnAliasNamesTheServiceWithTabAndTheContainerWithOpen)
{
    // A real service with one container is registered, so that a link has something to find by
    // group, service name and container title.
    CService target("System", "Identity", "Identity", 10);
    Doc itemDoc(kItem);
    CType* item = readContainer(itemDoc.root);
    target.add(*item);
    target.service()->init();

    // Despite its name, open holds the container, and tab holds the service. Both are "Identity"
    // here, so only the swapped case below shows which key goes where.
    auto alias = read<CAlias>("{type:'alias',title:'Name',group:'System',open:'Identity',tab:'Identity',link:[{}]}");
    ASSERT_TRUE(alias);
    EXPECT_STREQ(alias->link.service, "Identity");
    EXPECT_STREQ(alias->link.container, "Identity");
    EXPECT_EQ(alias->link.rules.size(), 1u);
    EXPECT_TRUE(alias->link.openInPlace);
    // A rule without a target slot stops the link (logged): nothing opens.
    EXPECT_FALSE(alias->link.resolve());

    auto swapped = read<CAlias>("{type:'alias',title:'Name',group:'System',open:'Other',tab:'Identity'}");
    EXPECT_STREQ(swapped->link.service, "Identity");
    EXPECT_STREQ(swapped->link.container, "Other");
    EXPECT_EQ(swapped->link.resolve(), nullptr);  // no such container
    // No service is called "Nothing", so the link fails one step earlier than in the case before,
    // where the service exists but its container does not. Either way the result is null, and
    // makeWindow() passes it on.
    auto missing = read<CAlias>("{type:'alias',title:'Name',open:'Identity',tab:'Nothing'}");
    EXPECT_EQ(missing->link.resolve(), nullptr);
    EXPECT_EQ(missing->makeWindow(false), nullptr);
    // Without tab the service name stays null, as open is not used in its place.
    auto onlyOpen = read<CAlias>("{type:'alias',open:'Identity'}");
    EXPECT_EQ(onlyOpen->link.service, nullptr);
    EXPECT_TRUE(onlyOpen->canClone());
    // The fixture's TearDown does not call hook2(), so the test does it for the service it made,
    // while target still exists.
    target.service()->hook2();
}

}  // namespace
