// Filter conditions that the router applies, end to end: a hard address filter's
// condition goes to an object map, which sends its query with the subscription and
// every get-all, and the test peer returns only the matching rows.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"
#include "tests/link/peer_link.h"
#include "vuz/convertor/address_filter.h"
#include "vuz/convertor/composite_address.h"

namespace {

// Runs an object map of routes against the test peer, whose table is filled and inspected with
// JSON commands. A test turns an address filter into conditions, gives them to the map and pumps
// the loop until the map's contents settle. It then asks the peer what was sent. A filter made
// with a packer yields conditions that narrow the rows the peer returns; one made without leaves
// both the traffic and the map unchanged.
const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};
// Used both for the packer and for the nested message in the JSON rows; if the two differed, the
// addresses would not be unpacked.
const uint32_t kAddrId = 0x10020;

class Route : public IObject {
public:
    struct Rec {
        AddressValue addr;
    };
    Rec rec;
    IPacker* getPacker() override { return packer(); }
    // Offsets from field() count from the start of rec, so this must return the record and not the
    // Route itself.
    void* record() override { return &rec; }
    string toString() override { return string(); }

    static member field() { return member(offsetof(Rec, addr), mbr_type_generic(sizeof(AddressValue))); }
    // One shared instance serves both the object's packer group and the hard filter, so conditions
    // use the same key and sub-fields as the rows.
    static Packer* slotPacker()
    {
        static Reference<Packer> p(createAddressPacker(field(), kAddrId));
        return p.get();
    }
    // Built on the first call and then shared by all routes.
    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(slotPacker(), 0x100);
        }
        return p;
    }
    // The cast comes before the conversion to void*, which loses the type: whoever casts back to
    // IObject* needs exactly that address.
    static void* create(const nv::message&) { return static_cast<IObject*>(new Route); }
};

// The u32 of the IPv4 sub-field: the address bytes as stored.
uint32_t stored(unsigned a, unsigned b, unsigned c, unsigned d)
{
    unsigned char x[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)c, (unsigned char)d};
    uint32_t v;
    memcpy(&v, x, 4);
    return v;
}

// Builds one table row as JSON. On a little-endian host, row(1, stored(10, 0, 0, 0), 8) gives id 1
// and, under "message:65568", the address 10 and prefix 8.
std::string row(uint32_t id, uint32_t address, uint32_t prefix)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"message:" + std::to_string(kAddrId) +
           "\":{\"u32:0xfeff20\":" + std::to_string(address) + ",\"u32:0xfeff25\":" + std::to_string(prefix) +
           "}}";
}

class FilterPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        // A fatal failure inside a helper only leaves the helper; the wrapper makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        std::string rows = "[" + row(1, stored(10, 0, 0, 0), 8) + "," + row(2, stored(10, 1, 0, 0), 16) +
                           "," + row(3, stored(10, 1, 2, 0), 24) + "," + row(4, stored(11, 0, 0, 0), 8) +
                           "," + row(5, stored(192, 168, 1, 0), 24) + "]";
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,3],\"page\":2,\"rows\":" + rows + "}"));
        map = createObjectMap(&Route::create, kPath, true, 0);
        map->addListener(listener);
        map->activate(false);
        // Waits for the rows and the subscription both, so that no traffic of the setup is taken
        // for the effect of a condition.
        ASSERT_TRUE(pumpUntil([&] { return map->size() == 5 && map->isSubscribed(); }));
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion ended SetUp early, and then there is no map yet.
        if (map) {
            map->removeListener(listener);
            map->close();
        }
        map = nullptr;
        LinkE2E::TearDown();
    }

    // Without a packer the filter has no message key to build a query from, so its conditions
    // cannot be sent.
    IFilter* filter(bool hard)
    {
        const uint32_t flags = ADDRESS_ALLOW_IPV4 | ADDRESS_ALLOW_IPV6 | ADDRESS_ALLOW_PREFIX;
        return addressFilter(Route::field(), hard ? Route::slotPacker() : nullptr,
                             addressConvertor(flags, nullptr, nullptr), nullptr);
    }
    std::vector<uint32_t> ids()
    {
        vector<unsigned int> v;
        map->listIDs(v);
        return std::vector<uint32_t>(v.begin(), v.end());
    }
    // Counts over all the peer has received so far, so a test has to compare it with a count taken
    // earlier.
    int received(uint32_t command)
    {
        std::string reply;
        peer.ok("{\"cmd\":\"received\"}", &reply);
        int n = 0;
        std::string needle = "\"u32:SYS_CMD\": " + std::to_string(command);
        for (size_t p = reply.find(needle); p != std::string::npos; p = reply.find(needle, p + 1))
            n++;
        return n;
    }
    std::string subscriberQueries()
    {
        std::string state;
        peer.ok("{\"cmd\":\"table_state\",\"path\":[20,3]}", &state);
        size_t at = state.find("\"queries\": ");
        // Skips the 11 characters of the search text and takes one digit, which is enough for the
        // 0 and 1 expected here.
        return at == std::string::npos ? "none" : state.substr(at + 11, 1);
    }

    // Gives the map a listener to add and remove; the tests read the map itself instead of its
    // events.
    struct Nothing : EventListener {
        void onEvent(IEvent*) override {}
    };
    Reference<Nothing> listener{new Nothing};
    Reference<ObjectMap> map;
};

TEST_F(FilterPeer, AHardConditionNarrowsWhatTheRouterReturns)
{
    Reference<IFilter> f(filter(true));
    Reference<IFilterCondition> in(f->makeCondition(FILTER_IN, "10.0.0.0/8"));
    ASSERT_TRUE(in);
    // Holds plain pointers; the Reference beside it keeps the condition alive while the map uses
    // it.
    std::vector<IBase*> conditions{in.get()};
    map->setConditions(conditions);
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 3; }));
    pumpFor(200);  // nothing else comes back
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), ids());
    EXPECT_EQ(3u, map->getObjectCount());
    // The query went with the new subscription and with every page of the get-all.
    EXPECT_EQ("1", subscriberQueries());
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"path\":[20,3],\"cmd_value\":\"CMD_GETALL\","
                "\"match\":{\"u32:STD_GETALLID\":3},\"timeout_ms\":0}"));
    std::string got;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"received\"}", &got));
    EXPECT_NE(std::string::npos, got.find("message[]:STD_QUERY")) << "no STD_QUERY was sent";

    // "contains" a host: the networks that hold 10.1.2.3.
    Reference<IFilterCondition> holds(f->makeCondition(FILTER_CONTAINS, "10.1.2.3"));
    conditions[0] = holds.get();
    map->setConditions(conditions);
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 3 && ids() == std::vector<uint32_t>{1, 2, 3}; }));
    Reference<IFilterCondition> is(f->makeCondition(FILTER_IS, "10.1.0.0/16"));
    conditions[0] = is.get();
    map->setConditions(conditions);
    ASSERT_TRUE(pumpUntil([&] { return ids() == std::vector<uint32_t>{2}; }));

    // No conditions: everything again, with a subscription without a query.
    map->setConditions(std::vector<IBase*>());
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 5; }));
    EXPECT_EQ("0", subscriberQueries());
}

TEST_F(FilterPeer, AConditionWithoutAQueryStaysInTheClient)
{
    Reference<IFilter> f(filter(false));
    Reference<IFilterCondition> in(f->makeCondition(FILTER_IN, "10.0.0.0/8"));
    ASSERT_TRUE(in);
    // Taken before the condition is set, because the setup has already subscribed and listed once.
    int subscribes = received(CMD_SUBSCRIBE), getalls = received(CMD_GETALL);
    std::vector<IBase*> conditions{in.get()};
    map->setConditions(conditions);
    // Nothing is expected to happen, so there is no state to wait for; the time only gives an
    // unwanted message the chance to arrive.
    pumpFor(300);
    EXPECT_EQ(subscribes, received(CMD_SUBSCRIBE));
    EXPECT_EQ(getalls, received(CMD_GETALL));
    // The map does not apply the condition to its own rows either, so all five remain.
    EXPECT_EQ(5u, map->size());
    EXPECT_EQ("0", subscriberQueries());
}

}  // namespace
