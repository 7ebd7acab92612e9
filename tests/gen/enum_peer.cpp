// Live enumerations against the router-side test peer: one fed by an object map
// gains the value of a row the router adds, and a query enumeration asks the router
// only when the value it sends changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "gen/holders/cenum.h"
#include "tests/gen/descriptor_fixture.h"
#include "tests/link/peer_link.h"
#include "tests/object/test_objects.h"

namespace {

// A null enumeration gives an empty list, so a caller can poll with it without a check of its own.
// The copy into a std::vector allows comparison with a braced list of expected values.
std::vector<uint32_t> valuesOf(IEnum* e)
{
    vector<unsigned int> v;
    if (e)
        e->values(v);
    return std::vector<uint32_t>(v.begin(), v.end());
}

// The id goes in twice, under STD_ID and under 0x10002: row(3, "three") gives
// {"u32:STD_ID":3,"string:0xfe0010":"three","u32:0x10002":3}. The name is pasted in unescaped, so
// it must hold no quote or backslash.
std::string row(uint32_t id, const char* name)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name +
           "\",\"u32:0x10002\":" + std::to_string(id) + "}";
}

class EnumPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        // The login's own commands (the system information is command 7 too) are
        // not counted.
        ASSERT_TRUE(peer.ok("{\"cmd\":\"received\",\"clear\":true}"));
    }
    void TearDown() override
    {
        // Only the map-fed test creates a map. It is closed and released before the base class
        // takes the link down.
        if (map)
            map->close();
        map = nullptr;
        LinkE2E::TearDown();
    }
    // Query commands (7) the peer received since the login.
    int queries()
    {
        std::string reply;
        peer.ok("{\"cmd\":\"received\"}", &reply);
        int n = 0;
        // The match is on the reply's text, so the blank after the colon has to be there just as
        // the peer prints it.
        const std::string needle = "\"u32:SYS_CMD\": 7";
        for (size_t p = reply.find(needle); p != std::string::npos; p = reply.find(needle, p + 1))
            n++;
        return n;
    }
    Reference<ObjectMap> map;
};

TEST_F(EnumPeer, AMapFedEnumerationGainsTheRowTheRouterAdds)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"rows\":[" + row(1, "one") + "," +
                        row(2, "two") + "]}"));
    // 0xFFFFFFFF ends the path and is not one of its ids.
    const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};
    map = createObjectMap(&Item::create, kPath, true, 0);
    Doc d("{type:'dynamic',path:[20,3]}");
    std::unique_ptr<CEnum> dyn(readEnum(d.root));
    IEnum* e = dyn->get();  // asks the map to load
    ASSERT_TRUE(e);
    // Both conditions are awaited because the row added further down arrives as a notification,
    // which needs the subscription in place.
    ASSERT_TRUE(pumpUntil([&] { return valuesOf(e).size() == 2 && map->isSubscribed(); }));
    string name;
    ASSERT_TRUE(e->name(2, &name));
    EXPECT_EQ("two", std::string(name.c_str()));

    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,3],\"objs\":[" + row(3, "three") + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return valuesOf(e) == std::vector<uint32_t>{1, 2, 3}; }));
    ASSERT_TRUE(e->name(3, &name));
    EXPECT_EQ("three", std::string(name.c_str()));
    e->changeSource()->removeListener(events);
}

TEST_F(EnumPeer, AQueryEnumerationAsksOnlyWhenItsParameterChanged)
{
    // Two answers are lined up for command 7 on this path: the first gives 10 and 11 with 11
    // flagged, the second gives 12 alone. Ids 5 and 6 are the U5 and U6 of the descriptor below.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[30,1],\"cmd_value\":7,"
                "\"answers\":[{\"fields\":{\"u32[]:5\":[10,11],\"u32[]:6\":[11]}},{\"fields\":{\"u32[]:5\":["
                "12]}}]}"));
    Doc d(
        "{type:'queryenum',path:[30,1],c:7,valuesid:'U5',bvaluesid:'U6',params:[{id:'u1',name:'p'},{id:'u2'}]"
        "}");
    std::unique_ptr<CEnum> q(readEnum(d.root));
    ASSERT_TRUE(q);
    Reference<FakeForm> form(new FakeForm);
    FakeValue* p = form->add("p", 0xFFFFFFFF);
    Reference<FakeObject> object(new FakeObject(nullptr, 42));
    Reference<IEnum> e(q->getFor(object, form));
    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);

    EXPECT_TRUE(valuesOf(e).empty());
    // A query sent too early gets time to reach the peer here, so that the zero below means
    // something.
    pumpFor(200);
    EXPECT_EQ(0, queries());  // the parameter is not set yet

    p->set(3);
    ASSERT_TRUE(pumpUntil([&] { return events->allChanged == 1; }));
    EXPECT_EQ((std::vector<uint32_t>{10, 11}), valuesOf(e));
    EXPECT_TRUE(e->isValueFlagged(11));
    // Field 1 carries the form's value of "p"; the second parameter has no name, so field 2
    // carries the object's id, 42.
    ASSERT_TRUE(peerReceived("[30,1]", 7, "\"u32:1\":3,\"u32:2\":42", 0));

    // FakeValue::set announces even an equal value, so the enumeration itself has to compare 3
    // with what it last sent.
    p->set(3);  // told of a change that is none
    pumpFor(300);
    EXPECT_EQ(1, queries());

    p->set(4);
    ASSERT_TRUE(pumpUntil([&] { return events->allChanged == 2; }));
    // The second answer replaces the first list instead of adding to it.
    EXPECT_EQ((std::vector<uint32_t>{12}), valuesOf(e));
    EXPECT_EQ(2, queries());
    e->changeSource()->removeListener(events);
}

}  // namespace
