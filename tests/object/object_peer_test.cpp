// Object maps over the real link against the router-side test peer: a logged-in
// session, the peer's object tables, and the peer's own record of what the
// client sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "api/container/object_map.h"
#include "tests/link/peer_link.h"
#include "tests/object/test_objects.h"
#include "tests/peer/peer_control.h"

#include <winsock2.h>
#include <windows.h>

namespace {

// Keeps the kinds of map events in arrival order. The listener also hears other event types; the
// dynamic_cast yields null for those and they are dropped.
struct MapRecorder : EventListener {
    void onEvent(IEvent* e) override
    {
        if (MapEvent* me = dynamic_cast<MapEvent*>(e))
            kinds.push_back(me->getKind());
    }
    std::vector<uint32_t> kinds;
};

// Collects one entry per EditResult, false for success. The tests wait on the size of the list,
// because a commit returns before the peer has answered it.
struct ResultRecorder : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

// The 0xFFFFFFFF ends the path and is not part of it. The peer commands below spell the same table
// as [20,3], so the two must change together.
const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};

// Builds the peer's rows with ids 1 to n. The name and the number under 0x10002 are made from the
// id, so a test can tell from a record alone whether it landed in the right object. For n = 0 the
// result is "[]".
std::string rowsJson(uint32_t n)
{
    std::string out = "[";
    for (uint32_t i = 1; i <= n; i++) {
        if (i > 1)
            out += ",";
        out += "{\"u32:STD_ID\":" + std::to_string(i) + ",\"string:STD_NAME\":\"o" + std::to_string(i) +
               "\",\"u32:0x10002\":" + std::to_string(i) + "}";
    }
    return out + "]";
}

// A logged-in session with the peer, through the link tests' fixture.
class ObjectPeer : public LinkE2E {
protected:
    // A fatal assertion inside loginAsAdmin() returns from that function alone; the wrapper
    // carries it up here, so that no test body runs without a session.
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
    }

    // The map is closed and released while the fixture's link still stands. It is null when a test
    // stopped before open().
    void TearDown() override
    {
        if (map)
            map->close();
        map = nullptr;
        LinkE2E::TearDown();
    }

    // The text in extra is pasted as raw JSON members behind the path, so it must hold at least
    // one member and no comma at either end. The tests call this before open(), so that the first
    // listing already finds the rows.
    void table(const std::string& extra)
    {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3]," + extra + "}"));
    }

    // The listener goes on before activate(), so that events of the first load reach it too.
    // Nothing is loaded yet on return: the callers pump the loop until the state they need is
    // there.
    void open(uint32_t mask = 0)
    {
        map = createObjectMap(&Item::create, kPath, true, mask);
        map->addListener(events);
        map->activate(false);
    }

    // The peer received a message at [20,3] with this command and these fields.
    // The client's loop turns between the questions, so that it can answer.
    bool peerGot(const std::string& cmd, const std::string& match = "", DWORD timeoutMs = 5000)
    {
        // With a timeout of 0 the peer is asked about what it has so far; the waiting is done by
        // pumpUntil, which repeats the question for up to timeoutMs. The match text is raw JSON
        // members, without braces.
        std::string req = "{\"cmd\":\"wait\",\"event\":\"message\",\"path\":[20,3],\"cmd_value\":\"" + cmd +
                          "\",\"timeout_ms\":0";
        if (!match.empty())
            req += ",\"match\":{" + match + "}";
        req += "}";
        return pumpUntil([&] { return peer.ok(req); }, timeoutMs);
    }
    // Counts by searching the text of the peer's whole record, not just the messages at [20,3].
    // The needle has a space after the colon because the peer's replies are written that way,
    // unlike the requests built here.
    int peerCount(const std::string& cmd)
    {
        std::string reply;
        peer.ok("{\"cmd\":\"received\"}", &reply);
        int n = 0;
        std::string needle = "\"u32:SYS_CMD\": " + std::to_string(commandValue(cmd));
        for (size_t p = reply.find(needle); p != std::string::npos; p = reply.find(needle, p + 1))
            n++;
        return n;
    }
    // Any name other than these two gives CMD_GETALL, so a further command needs its own branch
    // before peerCount can count it.
    static uint32_t commandValue(const std::string& cmd)
    {
        if (cmd == "CMD_ADDOBJ")
            return CMD_ADDOBJ;
        if (cmd == "CMD_SETOBJ")
            return CMD_SETOBJ;
        return CMD_GETALL;
    }

    Reference<ObjectMap> map;
    Reference<MapRecorder> events{new MapRecorder};
};

TEST_F(ObjectPeer, PagesOfALargeTableArriveInOrder)
{
    // At 100 rows a page, 230 rows take three pages: 1 to 100, 101 to 200 and 201 to 230. The
    // request with STD_GETALLID 201 is the one for the last page.
    table("\"rows\":" + rowsJson(230) + ",\"page\":100");
    open();
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 230; }));
    EXPECT_TRUE(peerGot("CMD_GETALL", "\"u32:STD_GETALLID\":201"));
    uint32_t expect = 1;
    Reference<ObjectIterator> it(map->createIterator());
    while (IObject* o = it->next()) {
        EXPECT_EQ(expect, o->getID());
        EXPECT_EQ(expect, static_cast<Item*>(o)->rec.number);
        expect++;
    }
    // One past the last id: the walk met 1 to 230 without a gap, a repeat or an extra object.
    EXPECT_EQ(231u, expect);
    EXPECT_EQ(230u, map->getObjectCount());
}

TEST_F(ObjectPeer, NotificationsChangeAddAndRemoveAndCreditGoesBack)
{
    table("\"rows\":" + rowsJson(3));
    open();
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 3; }));
    ASSERT_TRUE(peerGot("CMD_SUBSCRIBE", "\"u32:0xff0012\":1000"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[{\"u32:STD_ID\":2,"
                "\"string:STD_NAME\":\"renamed\"},{\"u32:STD_ID\":9,\"string:STD_NAME\":\"nine\"}],"
                "\"dead\":[3]}"));
    // Object 2 was there before, so its presence proves nothing. The arrival of 9 and the loss of
    // 3 show that the notification has been applied and the new name can be read.
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(9) != nullptr && map->findObject(3) == nullptr; }));
    EXPECT_EQ("renamed", static_cast<Item*>(map->findObject(2))->rec.name);
    // 600 objects at once use more than half the window: the credit goes back.
    std::string many = rowsJson(600);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":" + many + "}"));
    // The first notification used 3 of the 1000 (two objects and one dead id), too few to be
    // returned. With the 600 that makes 603, past the half at 500, and the whole amount goes back
    // in one message.
    EXPECT_TRUE(peerGot("0xFE0017", "\"u32:0xff0012\":603"));
    std::string state;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_state\",\"path\":[20,3]}", &state));
    EXPECT_NE(std::string::npos, state.find("\"credit\": 1000")) << state;
}

TEST_F(ObjectPeer, ADoubleCommitSendsOneAddThenOneSet)
{
    table("\"rows\":[],\"start_id\":50");
    open();
    // The table is empty, so the map's size cannot show that it is ready; the policies and the
    // subscription can.
    ASSERT_TRUE(pumpUntil([&] { return map->policiesKnown() && map->isSubscribed(); }));
    Reference<Item> o(new Item);
    o->rec.name = "first";
    Reference<ResultRecorder> r(new ResultRecorder);
    // The loop does not turn between the two commits, so the object has no id yet at the second
    // one. That change has to wait for the add's reply, which brings id 50, and then go out as a
    // set.
    map->commit(o, r);
    o->rec.name = "second";
    map->commit(o, r);
    ASSERT_TRUE(pumpUntil([&] { return r->failed.size() == 2; }));
    EXPECT_EQ(std::vector<bool>({false, false}), r->failed);
    EXPECT_EQ(50u, o->getID());
    EXPECT_TRUE(peerGot("CMD_SETOBJ", "\"u32:STD_ID\":50,\"string:STD_NAME\":\"second\""));
    // The exact counts are taken after peerGot has seen the set; earlier, a message still under
    // way could be missed.
    EXPECT_EQ(1, peerCount("CMD_ADDOBJ"));
    EXPECT_EQ(1, peerCount("CMD_SETOBJ"));
}

TEST_F(ObjectPeer, TheNotificationOfAnAddMayComeBeforeItsReply)
{
    table("\"rows\":[],\"start_id\":7,\"notify_first\":true");
    open();
    ASSERT_TRUE(pumpUntil([&] { return map->policiesKnown() && map->isSubscribed(); }));
    Reference<Item> o(new Item);
    o->rec.name = "mine";
    Reference<ResultRecorder> r(new ResultRecorder);
    map->commit(o, r);
    ASSERT_TRUE(pumpUntil([&] { return !r->failed.empty(); }));
    pumpUntil([] { return false; }, 200);  // anything the peer sent after the reply
    // The notification names id 7 before the reply has given that id to the caller's object. The
    // same pointer and a size of 1 show that both ended in one object, with no second one made
    // from the notification.
    EXPECT_EQ(o.get(), map->findObject(7));
    EXPECT_EQ(1u, map->size());
    EXPECT_EQ("mine", o->rec.name);
}

TEST_F(ObjectPeer, PoliciesDecideAndThePeerRefusesWhatTheyForbid)
{
    table("\"rows\":" + rowsJson(2) + ",\"policies\":{\"CMD_SETOBJ\":false,\"CMD_GETALL\":true}");
    open(0x20);
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 2 && map->policiesKnown(); }));
    EXPECT_FALSE(map->canChange());  // the router's answer overrides the local bits
    EXPECT_TRUE(map->isGetAllGranted());
    Reference<ResultRecorder> r(new ResultRecorder);
    // Committed although canChange() is false: the listener must still get a result, and it must
    // be a failure.
    map->commit(map->findObject(1), r);
    ASSERT_TRUE(pumpUntil([&] { return !r->failed.empty(); }));
    EXPECT_TRUE(r->failed[0]);
}

}  // namespace
