// Object holders and setup managers against a scripted router side: get, set,
// polling filters, notifications, parents; wizard pages forward and back, errors
// and the page message sent back with the user's flags.
#include <gtest/gtest.h>

#include "api/container/object_holder.h"
#include "api/container/setup_manager.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"
#include "tests/object/test_objects.h"

namespace {

using nv::keyOf;

const uint32_t kPath[] = {40, 2, 0xFFFFFFFF};
const uint32_t kNone = 0xFFFFFFFF;

struct Changes : EventListener {
    void onEvent(IEvent* e) override
    {
        if (MapEvent* me = dynamic_cast<MapEvent*>(e)) {
            kinds.push_back(me->getKind());
            ids.push_back(me->getID());
        }
    }
    std::vector<uint32_t> kinds, ids;
};

struct Results : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

std::vector<string> reported;
void recordReport(const string& title, const nv::message&)
{
    reported.push_back(title);
}

uint32_t u32(const nv::message& m, uint32_t id, uint32_t def = kNone)
{
    return m.getU32(keyOf(id, TAG_U32), def);
}

class HolderTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        reported.clear();
        setEditErrorReporter(recordReport);
        item = new Item;
        item->rec.name = string("dns");
        changes = new Changes;
    }
    void TearDown() override
    {
        if (holder)
            holder->close();
        holder = nullptr;
        setEditErrorReporter(nullptr);
        LinkTest::TearDown();
    }
    Reference<ScriptRouter> router;
    Reference<Item> item;
    Reference<ObjectHolder> holder;
    Reference<Changes> changes;
};

TEST_F(HolderTest, ActivateSubscribesAndGetsAndSetReportsBothWays)
{
    holder = createObjectHolder(item, kPath, false);
    EXPECT_EQ(holder.get(), getObjectHolder(kPath));
    EXPECT_EQ(holder.get(), holder->cast(CAST_OBJECT_HOLDER));
    EXPECT_EQ(static_cast<IObjectOwner*>(holder.get()), item->getOwner());
    EXPECT_EQ(kNone, item->getID());
    holder->addObjectListener(item, changes);
    EXPECT_TRUE(holder->activate());
    EXPECT_FALSE(holder->activate());  // already active
    ASSERT_EQ(1u, router->count(CMD_SUBSCRIBE));
    EXPECT_EQ(1u, router->count(CMD_GETPOLICIES));
    ASSERT_EQ(1u, router->count(CMD_GET));
    nv::message get = router->last(CMD_GET);
    EXPECT_FALSE(get.hasU32(keyOf(STD_FILTER, TAG_U32)));
    EXPECT_EQ(std::vector<unsigned int>({40, 2}), path(get, linkid::kTo));
    EXPECT_TRUE(holder->isGetInFlight());
    router->reply(get, itemRow("upstream", 53));
    EXPECT_FALSE(holder->isGetInFlight());
    EXPECT_EQ(53u, item->rec.number);
    ASSERT_EQ(1u, changes->kinds.size());
    EXPECT_EQ(MAP_CHANGED, changes->kinds[0]);
    EXPECT_EQ(kNone, changes->ids[0]);

    // A set that works: the listener hears success, the windows a change.
    Reference<Results> results(new Results);
    item->rec.number = 54;
    holder->submit(item, results);
    nv::message set = router->last(CMD_SET);
    EXPECT_EQ(54u, u32(set, 0x10002));
    router->reply(set, nv::message());
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    EXPECT_EQ(2u, changes->kinds.size());

    // A refused set: reported, the object read again, the listener told.
    item->rec.number = 99;
    holder->set(results);
    router->replyError(router->last(CMD_SET), ERROR_NOTALLOWED);
    EXPECT_EQ(std::vector<bool>({false, true}), results->failed);
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ("Couldn't change upstream", reported[0]);
    ASSERT_EQ(2u, router->count(CMD_GET));
    router->reply(router->last(CMD_GET), itemRow("upstream", 54));
    EXPECT_EQ(54u, item->rec.number);

    // A failed get leaves the object as it was.
    holder->get(0);
    router->replyError(router->last(CMD_GET), ERROR_FAILED);
    EXPECT_EQ(54u, item->rec.number);

    EXPECT_TRUE(holder->deactivate());
    EXPECT_EQ(1u, router->count(CMD_UNSUBSCRIBE));
    EXPECT_FALSE(holder->deactivate());
    holder->removeObjectListener(item, changes);
    holder->close();
    EXPECT_EQ(nullptr, getObjectHolder(kPath));
    EXPECT_EQ(nullptr, item->getOwner());
}

TEST_F(HolderTest, NotificationsUnpackTheElementWithoutIdOrReadAgain)
{
    holder = createObjectHolder(item, kPath, true);
    EXPECT_EQ(nullptr, getObjectHolder(kPath));  // unregistered
    holder->addObjectListener(item, changes);
    holder->activate();
    router->reply(router->last(CMD_GET), itemRow("a", 1));
    size_t gets = router->count(CMD_GET);

    // Elements that all carry STD_ID: read the object again.
    nv::message withIds;
    nv::message e1 = itemRow("x", 7);
    e1.setU32(keyOf(STD_ID, TAG_U32), 3);
    vector<nv::bytes> one;
    one.push_back(nv::flatten(e1));
    withIds.setMessageArray(keyOf(STD_OBJS, TAG_MESSAGE_ARRAY), one);
    router->notify(withIds);
    EXPECT_EQ(gets + 1, router->count(CMD_GET));
    EXPECT_EQ(1u, item->rec.number);
    router->reply(router->last(CMD_GET), itemRow("a", 2));

    // The first element without an id is the object.
    nv::message mixed;
    vector<nv::bytes> flat;
    flat.push_back(nv::flatten(e1));
    flat.push_back(nv::flatten(itemRow("b", 8)));
    flat.push_back(nv::flatten(itemRow("c", 9)));
    mixed.setMessageArray(keyOf(STD_OBJS, TAG_MESSAGE_ARRAY), flat);
    router->notify(mixed);
    EXPECT_EQ(8u, item->rec.number);
    EXPECT_EQ(gets + 1, router->count(CMD_GET));

    // No STD_OBJS at all: read again.
    router->notify(nv::message());
    EXPECT_EQ(gets + 2, router->count(CMD_GET));
}

// A polled get whose reply never comes (lost, or garbled past its request id) is given
// up after its time-out, and polling asks again: the object's updates go on. A holder
// that does not poll waits for its reply as long as it takes.
TEST_F(HolderTest, APolledGetWithoutReplyIsGivenUpAndPollingGoesOn)
{
    for (bool polled : {true, false}) {
        Reference<Item> o(new Item);
        Reference<ObjectHolder> h(createObjectHolder(o, kPath, true));
        if (polled)
            h->setPolling(1000, 0);
        h->addObjectListener(o, changes);
        ASSERT_TRUE(h->activate());
        size_t gets = router->count(CMD_GET);
        ASSERT_GE(gets, 1u);
        // No reply: a minute of ticks.
        for (int tick = 0; tick < 60; tick++)
            advanceFakeTime(1000);
        if (!polled) {
            EXPECT_EQ(gets, router->count(CMD_GET));
            EXPECT_TRUE(h->isGetInFlight());
        } else {
            EXPECT_GT(router->count(CMD_GET), gets) << "polling stopped at the lost reply";
            // The one asked last is answered and read.
            router->reply(router->last(CMD_GET), itemRow("after", 9));
            EXPECT_EQ(9u, o->rec.number);
            EXPECT_FALSE(h->isGetInFlight());
        }
        h->removeObjectListener(o, changes);
        h->close();
        router->received.clear();
    }
}

TEST_F(HolderTest, PollingSendsTheFilterWithFiveAddedAndAMissingParentSendsNothing)
{
    struct Case {
        uint32_t filter;
        bool hasFilter;
        uint32_t sent;
    } cases[] = {{0x10, true, 0x15}, {0, false, 0}};
    for (const Case& c : cases) {
        Reference<Item> o(new Item);
        Reference<ObjectHolder> h(createObjectHolder(o, kPath, true));
        h->setPolling(1000, c.filter);
        EXPECT_TRUE(h->activate());
        EXPECT_EQ(0u, router->count(CMD_SUBSCRIBE));  // polling instead
        router->reply(router->last(CMD_GET), itemRow("p", 1));
        size_t gets = router->count(CMD_GET);
        advanceFakeTime(1500);
        EXPECT_EQ(gets, router->count(CMD_GET));  // no listener, no polling
        h->addObjectListener(o, changes);
        for (int tick = 1; tick <= 3; tick++) {
            advanceFakeTime(1000);
            ASSERT_EQ(gets + tick, router->count(CMD_GET));
            nv::message g = router->last(CMD_GET);
            EXPECT_EQ(c.hasFilter, g.hasU32(keyOf(STD_FILTER, TAG_U32)));
            if (c.hasFilter) {
                EXPECT_EQ(c.sent, u32(g, STD_FILTER));
            }
            router->reply(g, itemRow("p", tick));
        }
        // A get still in flight is not doubled.
        advanceFakeTime(1000);
        advanceFakeTime(1000);
        EXPECT_EQ(gets + 4, router->count(CMD_GET));
        h->removeObjectListener(o, changes);
        h->close();
        router->received.clear();
    }

    // Parent field set but no parent: no GET and no SET; the set's caller is told.
    holder = createObjectHolder(item, kPath, true);
    holder->setParent(0x10005, kNone);
    Reference<Results> results(new Results);
    holder->activate();
    holder->get(0);
    holder->set(results);
    EXPECT_EQ(0u, router->count(CMD_GET));
    EXPECT_EQ(0u, router->count(CMD_SET));
    EXPECT_EQ(std::vector<bool>({true}), results->failed);
    holder->setParent(0x10005, 12);
    holder->get(0);
    ASSERT_EQ(1u, router->count(CMD_GET));
    EXPECT_EQ(12u, u32(router->last(CMD_GET), 0x10005));
}

// ---- setup manager ---------------------------------------------------------------------

const uint32_t kFlags = 0x10005;

class Page : public IObject {
public:
    struct Rec {
        string name;
        unsigned char bridged;  // bit 0x4 of kFlags
        unsigned char routed;   // bit 0x2
    };
    Rec rec;
    Page() { rec.bridged = rec.routed = 0; }
    IPacker* getPacker() override
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), kItemName), 0x100);
            p->add(createBitmaskPacker(member(offsetof(Rec, bridged), mbr_type_generic(1)), kFlags, 0x4),
                   0x101);
            p->add(createBitmaskPacker(member(offsetof(Rec, routed), mbr_type_generic(1)), kFlags, 0x2),
                   0x102);
        }
        return p;
    }
    void* record() override { return &rec; }
    static void* create(const nv::message&) { return static_cast<IObject*>(new Page); }
};

struct Steps : EventListener {
    void onEvent(IEvent* e) override
    {
        if (SetupEvent* s = dynamic_cast<SetupEvent*>(e)) {
            done.push_back(s->isDone());
            texts.push_back(s->getText());
        }
    }
    std::vector<bool> done;
    std::vector<string> texts;
};

nv::message pageReply(uint32_t number, const char* title, uint32_t flags)
{
    nv::message r;
    nv::message page;
    page.setU32(keyOf(kFlags, TAG_U32), flags);
    page.setU32(keyOf(0x10009, TAG_U32), number * 100);  // a field only the router knows
    r.setMessage(keyOf(STD_PAGE, TAG_MESSAGE), page);
    r.setU32(keyOf(STD_PAGENO, TAG_U32), number);
    r.setString(keyOf(STD_DESCR, TAG_STRING), string(title));
    return r;
}

nv::message sentPage(const nv::message& q)
{
    return q.getMessage(keyOf(STD_PAGE, TAG_MESSAGE), nv::message());
}

TEST_F(HolderTest, SetupPagesGoForwardAndBackAndSendTheUsersFlags)
{
    Reference<SetupManager> setup(createSetupManager(&Page::create, kPath));
    Reference<Steps> steps(new Steps);
    setup->setStepListener(steps);
    EXPECT_EQ(setup.get(), setup->cast(CAST_SETUP_MANAGER));
    EXPECT_TRUE(setup->isFirstPage());
    EXPECT_EQ(1u, setup->getPageNumber());
    Page* page = static_cast<Page*>(setup->getObject());

    // Page 1 goes with STD_PAGENO 1; the router answers with page 3, then 7.
    setup->next(true);
    ASSERT_EQ(1u, router->count(CMD_SETFORM));
    EXPECT_EQ(1u, u32(router->last(CMD_SETFORM), STD_PAGENO));
    router->reply(router->last(CMD_SETFORM), pageReply(3, "Bridge", 0x5));
    EXPECT_EQ(3u, setup->getPageNumber());
    EXPECT_EQ("Bridge", setup->getPageTitle());
    EXPECT_EQ(1, page->rec.bridged);
    EXPECT_EQ(0, page->rec.routed);

    // The user clears "bridged" and sets "routed": bit 0x4 goes, 0x2 comes, the
    // router's other bits and fields stay as the page had them.
    page->rec.bridged = 0;
    page->rec.routed = 1;
    setup->next(true);
    nv::message q = router->last(CMD_SETFORM);
    EXPECT_EQ(3u, u32(q, STD_PAGENO));
    EXPECT_EQ(0x3u, u32(sentPage(q), kFlags));
    EXPECT_EQ(300u, u32(sentPage(q), 0x10009));
    router->reply(q, pageReply(7, "Routing", 0x1));
    EXPECT_EQ(7u, setup->getPageNumber());
    EXPECT_FALSE(steps->done.back());

    // Back twice, forward once: page 3 again without a request.
    size_t sent = router->count(CMD_SETFORM);
    setup->back();
    setup->back();
    EXPECT_TRUE(setup->isFirstPage());
    setup->back();  // nothing before the first page
    EXPECT_TRUE(setup->isFirstPage());
    setup->next(true);
    EXPECT_EQ(3u, setup->getPageNumber());
    EXPECT_EQ("Bridge", setup->getPageTitle());
    EXPECT_EQ(sent, router->count(CMD_SETFORM));
    setup->next(true);
    EXPECT_EQ(7u, setup->getPageNumber());
    EXPECT_EQ(sent, router->count(CMD_SETFORM));
    // From the last visited page: to the router with STD_PAGENO 7.
    setup->next(true);
    EXPECT_EQ(sent + 1, router->count(CMD_SETFORM));
    EXPECT_EQ(7u, u32(router->last(CMD_SETFORM), STD_PAGENO));

    // A recoverable error keeps the wizard on its page; the text reaches the listener.
    router->replyError(router->last(CMD_SETFORM), ERROR_RECOVERABLE, "address taken");
    EXPECT_FALSE(steps->done.back());
    EXPECT_EQ("address taken", steps->texts.back());
    EXPECT_EQ(7u, setup->getPageNumber());
    // Any other error ends it; without a text it reads "failed".
    setup->next(true);
    router->replyError(router->last(CMD_SETFORM), ERROR_FAILED);
    EXPECT_TRUE(steps->done.back());
    EXPECT_EQ("failed", steps->texts.back());

    // Finished: back to page 1, done with the router's text.
    setup->next(true);
    nv::message fin;
    fin.setBool(keyOf(STD_FINISHED, TAG_BOOL), true);
    fin.setString(keyOf(STD_DESCR, TAG_STRING), string("Setup complete"));
    router->reply(router->last(CMD_SETFORM), fin);
    EXPECT_TRUE(steps->done.back());
    EXPECT_EQ("Setup complete", steps->texts.back());
    EXPECT_TRUE(setup->isFirstPage());
    EXPECT_EQ(1u, setup->getPageNumber());

    // A reply to a step the user already left does not move the wizard.
    setup->next(true);
    nv::message stale = router->last(CMD_SETFORM);
    setup->restart();
    router->reply(stale, pageReply(5, "Late", 0));
    EXPECT_TRUE(setup->isFirstPage());
    setup->clearStepListener(steps);
}

}  // namespace
