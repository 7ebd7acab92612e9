// The structured and list kinds against the router-side test peer: a union's selector
// and single bindings, a list of nested messages with optional and present sub-fields,
// and lists with presence bytes, read from the router's rows into objects of a map and
// sent back unchanged by a commit.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/cmap.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_link.h"
#include "vuz/convertor/convertor.h"

namespace {

// A field id is a type letter and a hexadecimal number: 'sfe0010' is string:0xfe0010 in the rows,
// 'M20' is message[]:0x20. The mapping of sel pairs selector values with cases by position, 5 with
// a and 9 with b, while single has no selector. def names message 0x30, which carries a row's
// defaults.
const char kTypes[] =
    "[{type:'map', title:'Rules', path:[20,9], name:'Rule', nameval:'name', def:'m30',"
    " c:[{type:'string', name:'name', id:'sfe0010'},"
    "    {type:'union', name:'sel', id:'u1', mapping:[5,9], c:["
    "       {type:'enm', name:'a', id:'u10', values:{type:'static',map:['zero','one']}},"
    "       {type:'bool', name:'b', id:'b11'}]},"
    "    {type:'union', name:'single', single:1, c:["
    "       {type:'enm', name:'c', id:'u12', values:{type:'static',map:['x','y']}},"
    "       {type:'bool', name:'d', id:'b13'}]},"
    "    {type:'multi', name:'elements', id:'M20', c:{type:'tuple', c:["
    "       {type:'enm', name:'action', id:'u1', values:{type:'static',map:['accept','drop']}},"
    "       {type:'bool', name:'log', id:'b2', opt:1},"
    "       {type:'multibits', name:'ports', id:'u3', maskid:'u4', c:{type:'number'}}]}},"
    "    {type:'multinumber', name:'sent', id:'U6', showdef:1, c:{type:'number'}},"
    "    {type:'multinumber', name:'defaulted', id:'U7', showdef:1, c:{type:'number'}}]}]";

// Only the second element has the optional flag 0x2. Fields 0x3 and 0x4 are the value and mask of
// ports, and the first pair, 129 under mask 2, has value bits outside its mask that must survive
// the trip too.
const char kElements[] =
    "\"message[]:0x20\":[{\"u32:0x1\":0,\"u32:0x3\":129,\"u32:0x4\":2},"
    "{\"u32:0x1\":1,\"bool:0x2\":true,\"u32:0x3\":0,\"u32:0x4\":255}]";

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class KindsPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        // A fatal assertion only leaves the function it stands in, so this wrapper is what ends
        // SetUp when the login fails.
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        // The size leaves out the array's closing NUL.
        loadTypes(types, kTypes, sizeof kTypes - 1);
        ASSERT_EQ(1u, types.maps.size());
        rules = types.maps[0];
        ASSERT_TRUE(rules);
    }
    void TearDown() override
    {
        // The types stop and the map is let go while the link is still up; only then does the base
        // class take the link down.
        for (auto& t : types.types)
            t->stop();
        map = nullptr;
        LinkE2E::TearDown();
    }
    // Kept out of SetUp because a test first has to give the peer its table; activating the map is
    // what follows.
    void start()
    {
        rules->init(nullptr);
        rules->start();
        map = rules->getObjectMap();
        ASSERT_TRUE(map);
        map->activate(true);
    }
    std::string text(IObject* o, const char* slot)
    {
        Slot* s = rules->slot(slot);
        return str(s->convertor()->format(static_cast<char*>(o->record()) + s->offset));
    }
    int presence(IObject* o, const char* slot)
    {
        // The cast is unchecked, so the name must be that of a list slot. The presence byte lies
        // right behind the list's own storage: 0 for absent, 1 for sent, 2 for taken from the
        // defaults.
        SMulti* s = static_cast<SMulti*>(rules->slot(slot));
        return static_cast<unsigned char*>(o->record())[s->offset + s->listSize()];
    }
    // A part of the change the peer received for the row ("fields" for all of them).
    std::string received(IObject* o, const std::string& pick)
    {
        std::string reply;
        // Waits up to five seconds for a message with this path, command and row id.
        // std::to_string writes the command in decimal, as JSON has no hexadecimal numbers.
        EXPECT_TRUE(peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":5000,\"path\":[20,9],"
                            "\"cmd_value\":" +
                                std::to_string(0xFE0003) + ",\"match\":{\"u32:STD_ID\":" +
                                std::to_string(o->getID()) + "},\"pick\":\"" + pick + "\"}",
                            &reply));
        size_t at = reply.find("\"value\":");
        // Without a value the whole reply is returned, so that a failing check prints it.
        return at == std::string::npos ? reply : reply.substr(at);
    }
    std::string committed(IObject* o)
    {
        // The object is submitted with no edits, so whatever the peer receives comes from what was
        // read.
        map->submit(o, nullptr);
        return received(o, "fields");
    }

    LoadedTypes types;
    CMap* rules = nullptr;
    Reference<ObjectMap> map;
};

TEST_F(KindsPeer, UnionsListsAndPresenceRoundTripUnchanged)
{
    // The first row carries the fields of both sel cases, but its selector 5 allows only a. The
    // list 0x7 is present only inside the defaults message, and the second row has neither list.
    ASSERT_TRUE(peer.ok(std::string("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[") +
                        "{\"u32:STD_ID\":1,\"string:0xfe0010\":\"first\",\"u32:0x1\":5,\"u32:0x10\":1,"
                        "\"bool:0x11\":true,\"bool:0x13\":true," +
                        kElements +
                        ",\"u32[]:0x6\":[1,2],\"message:0x30\":{\"u32[]:0x7\":[8,9]}},"
                        "{\"u32:STD_ID\":2,\"string:0xfe0010\":\"second\",\"u32:0x1\":77,\"u32:0x10\":1,"
                        "\"u32:0x12\":1}]}"));
    ASSERT_NO_FATAL_FAILURE(start());
    // Rows arrive through the pumped link, so the lookups below have to wait for both.
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) && map->findObject(2); }));
    IObject* first = map->findObject(1);
    IObject* second = map->findObject(2);

    // The selector chose the first alternative; the second's field was not read.
    EXPECT_EQ("one", text(first, "sel"));
    // Selector 77 is in no mapping, so the text is unknown even though the row holds field 0x10.
    EXPECT_EQ("unknown", text(second, "sel"));
    // With no selector, the field that is present decides: 0x13 in the first row, 0x12 in the
    // second.
    EXPECT_EQ("yes", text(first, "single"));
    EXPECT_EQ("y", text(second, "single"));
    // Presence: sent, from the defaults, absent.
    EXPECT_EQ(1, presence(first, "sent"));
    // List 0x7 was found only under message 0x30, hence 2 and not 1.
    EXPECT_EQ(2, presence(first, "defaulted"));
    EXPECT_EQ(0, presence(second, "sent"));

    std::string back = committed(first);
    // The quote after 0x1 keeps the search from matching 0x10 or 0x12.
    EXPECT_NE(std::string::npos, back.find("\"u32:0x1\": 5")) << back;
    EXPECT_NE(std::string::npos, back.find("\"u32:0x10\": 1")) << back;
    EXPECT_EQ(std::string::npos, back.find("bool:0x11")) << back;  // not the chosen case
    EXPECT_NE(std::string::npos, back.find("\"bool:0x13\": true")) << back;
    EXPECT_EQ(std::string::npos, back.find("u32:0x12")) << back;
    // Each element as it came: the optional flag only where it was, the bit masks.
    std::string e0 = received(first, "fields.message[]:0x20.0");
    EXPECT_NE(std::string::npos, e0.find("\"u32:0x1\": 0")) << e0;
    EXPECT_NE(std::string::npos, e0.find("\"u32:0x3\": 129")) << e0;
    EXPECT_NE(std::string::npos, e0.find("\"u32:0x4\": 2")) << e0;
    EXPECT_EQ(std::string::npos, e0.find("bool:0x2")) << e0;
    std::string e1 = received(first, "fields.message[]:0x20.1");
    EXPECT_NE(std::string::npos, e1.find("\"u32:0x1\": 1")) << e1;
    EXPECT_NE(std::string::npos, e1.find("\"bool:0x2\": true")) << e1;
    EXPECT_NE(std::string::npos, e1.find("\"u32:0x3\": 0")) << e1;
    EXPECT_NE(std::string::npos, e1.find("\"u32:0x4\": 255")) << e1;
    std::string all = received(first, "fields.message[]:0x20");
    // Field 0x3 is in both elements, so counting its key counts the elements and would show one
    // lost or doubled.
    size_t elements = 0;
    for (size_t at = all.find("\"u32:0x3\""); at != std::string::npos; at = all.find("\"u32:0x3\"", at + 1))
        elements++;
    EXPECT_EQ(2u, elements) << all;

    // An unknown selector goes back as it came, with none of the cases.
    back = committed(second);
    EXPECT_NE(std::string::npos, back.find("\"u32:0x1\": 77")) << back;
    // The row did hold this field, but no case was chosen to write it back.
    EXPECT_EQ(std::string::npos, back.find("u32:0x10")) << back;
    EXPECT_EQ(std::string::npos, back.find("bool:0x11")) << back;
    // The other union is unaffected by the unknown selector and returns its own field.
    EXPECT_NE(std::string::npos, back.find("\"u32:0x12\": 1")) << back;
}

}  // namespace
