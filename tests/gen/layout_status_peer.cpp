// A group's switch and a status object against the router-side test peer: a group
// switched off unsets its fields at the router and switched on sends them all; a
// status object is polled with its own command, and a status list is fetched with
// its own get-all command.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/object/object.h"
#include "gen/slots/layout_groups.h"
#include "gen/slots/status_more.h"
#include "gen/type/cmap.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_link.h"
#include "vuz/convertor/convertor.h"

namespace {

const char kTypes[] =
    "[{type:'map', title:'Links', path:[20,9], name:'Link', nameval:'name',"
    " c:[{type:'string', name:'name', id:'sfe0010'},"
    "    {type:'group', name:'limits', c:[{type:'number', name:'mtu', id:'u1'},"
    "                                  {type:'string', name:'note', id:'s2'}]},"
    "    {type:'status', name:'st', path:[20,10], autorefresh:200,"
    "     c:[{type:'number', name:'load', id:'u7'}]},"
    "    {type:'status', name:'gs', path:[20,11], cmdgetall:66',"
    "     autorefresh:0, c:[{type:'number', name:'uptime', id:'u8'}]}]}]";

const uint32_t kStatusList = 0x10043;

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

struct Watch : EventListener {
    void onEvent(IEvent*) override {}
};

class LayoutStatusPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        std::string doc = kTypes;
        doc.replace(doc.find("66'"), 3, std::to_string(kStatusList));
        loadTypes(types, doc.data(), doc.size());
        ASSERT_EQ(1u, types.maps.size());
        links = types.maps[0];
        ASSERT_TRUE(links);
    }
    void TearDown() override
    {
        for (auto& t : types.types)
            t->stop();
        map = nullptr;
        LinkE2E::TearDown();
    }
    void start()
    {
        links->init(nullptr);
        links->start();
        map = links->getObjectMap();
        ASSERT_TRUE(map);
        map->activate(true);
    }
    uint8_t flag(IObject* o) { return static_cast<uint8_t*>(o->record())[links->slot("limits")->offset]; }
    std::string rows(const char* path)
    {
        std::string reply;
        EXPECT_TRUE(peer.ok(std::string("{\"cmd\":\"table_rows\",\"path\":") + path + "}", &reply));
        return reply;
    }
    // How many messages with this command the peer received so far.
    int receivedCount(uint32_t cmd)
    {
        std::string reply;
        if (!peer.ok("{\"cmd\":\"received\"}", &reply))
            return -1;
        std::string needle = "\"u32:SYS_CMD\": " + std::to_string(cmd);
        int n = 0;
        for (size_t at = reply.find(needle); at != std::string::npos; at = reply.find(needle, at + 1))
            ++n;
        return n;
    }

    LoadedTypes types;
    CMap* links = nullptr;
    Reference<ObjectMap> map;
};

TEST_F(LayoutStatusPeer, AGroupSwitchedOffUnsetsItsFieldsAndSwitchedOnSendsThemAll)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":["
                        "{\"u32:STD_ID\":1,\"string:0xfe0010\":\"wan\",\"u32:0x1\":1500,\"string:0x2\":\"x\"},"
                        "{\"u32:STD_ID\":2,\"string:0xfe0010\":\"lan\"}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) && map->findObject(2); }));
    IObject* wan = map->findObject(1);
    IObject* lan = map->findObject(2);
    EXPECT_EQ(1, flag(wan));
    EXPECT_EQ(0, flag(lan));

    // Off: neither field goes, both are listed as unset, and the router drops them.
    static_cast<uint8_t*>(wan->record())[links->slot("limits")->offset] = 0;
    map->submit(wan, nullptr);
    ASSERT_TRUE(peerReceived("[20,9]", CMD_SETOBJ, "\"u32:STD_ID\":1"));
    ASSERT_TRUE(pumpUntil([&] { return rows("[20,9]").find("1500") == std::string::npos; }, 5000))
        << rows("[20,9]");
    EXPECT_EQ(std::string::npos, rows("[20,9]").find("\"string:0x2\""));

    // On: every field of the group goes.
    static_cast<uint8_t*>(lan->record())[links->slot("limits")->offset] = 1;
    *reinterpret_cast<uint32_t*>(static_cast<char*>(lan->record()) + links->slot("mtu")->offset) = 9000;
    map->submit(lan, nullptr);
    ASSERT_TRUE(peerReceived("[20,9]", CMD_SETOBJ, "\"u32:STD_ID\":2,\"u32:0x1\":9000"));
    ASSERT_TRUE(pumpUntil([&] { return rows("[20,9]").find("9000") != std::string::npos; }, 5000));
}

TEST_F(LayoutStatusPeer, AStatusObjectIsPolledWithItsCommandAndAStatusListWithItsGetAll)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":["
                        "{\"u32:STD_ID\":1,\"string:0xfe0010\":\"wan\"}]}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,10],\"aliases\":{\"" + std::to_string(CMD_POLL) +
                        "\":\"CMD_GETOBJ\"},\"rows\":[{\"u32:STD_ID\":1,\"u32:0x7\":31}]}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,11],\"aliases\":{\"" + std::to_string(kStatusList) +
                        "\":\"CMD_GETALL\"},\"rows\":[{\"u32:STD_ID\":1,\"u32:0x8\":77}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) != nullptr; }));
    IObject* wan = map->findObject(1);

    // The form's status object: fetched with "cmd" for the row's id, then again at
    // each refresh while the form shows it.
    SStatus* st = static_cast<SStatus*>(links->slot("st"));
    ASSERT_TRUE(st);
    RecordedForm form;
    Views views(links->slots.size());
    st->addToForm(nullptr, &form, wan, false, views);
    IObject* sub = st->statusObject(wan->record());
    ASSERT_TRUE(sub && sub->getOwner());
    Reference<Watch> watch(new Watch);
    sub->getOwner()->addObjectListener(sub, watch);
    ASSERT_TRUE(peerReceived("[20,10]", CMD_POLL, "\"u32:STD_ID\":1"));
    Slot* load = st->statusType->slot("load");
    ASSERT_TRUE(load);
    ASSERT_TRUE(pumpUntil([&] { return str(load->valueText(sub->record())) == "31"; }));
    ASSERT_TRUE(pumpUntil([&] { return receivedCount(CMD_POLL) >= 3; }));
    sub->getOwner()->removeObjectListener(sub, watch);

    // The status list: asked for with its own get-all command; each row's status is
    // the list's object of the row's id.
    SStatus* gs = static_cast<SStatus*>(links->slot("gs"));
    ASSERT_TRUE(gs && gs->statusType->getObjectMap());
    gs->statusType->getObjectMap()->activate(true);
    ASSERT_TRUE(peerReceived("[20,11]", kStatusList, ""));
    Slot* uptime = gs->statusType->slot("uptime");
    ASSERT_TRUE(uptime);
    ASSERT_TRUE(pumpUntil([&] {
        IObject* s = gs->statusObject(wan->record());
        return s && str(uptime->valueText(s->record())) == "77";
    }));
    gs->statusType->getObjectMap()->deactivate();
}

}  // namespace
