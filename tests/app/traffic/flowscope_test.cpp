// The traffic tool's activation on a fixture of the Flowscope reply and parameter
// types: each data column narrows the parameters as the table of cases says, the
// row (Enter) resets both address filters, and an activation through a query stops
// it and tells the parameters' listeners.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_query.h"
#include "app/traffic/flowscope.h"
#include "gen/type/descriptor_object.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/convertor.h"
#include "tests/gen/type_loader.h"
#include "vuz/table/table_event.h"

namespace {

// Exercises the activation slot on bare records, with no window involved. Row and parameter types
// come from a fixture file, one object is made of each, and the slot's apply is called directly
// with a row, a column number and the parameters. Params mirrors the parameter record: setParams
// writes it in, readParams reads it back, and both sides of a case are compared as text. The last
// test goes through onActivate instead, where the slot finds its query by calling a function and
// the parameters' listener must hear of the change.
struct Params {
    bool useSrc, useDst, usePort, useVlan;
    uint32_t src, srcMask, dst, dstMask, protocol, port, vlan;
};

class Flowscope : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text;
        ASSERT_TRUE(readFile(FLOWSCOPE_FIXTURE, text));
        loadTypes(types, text.data(), text.size());
        ASSERT_TRUE(types.parsed);
        ASSERT_EQ(2u, types.types.size());
        rowType = types.byTitle("Flows");
        paramType = types.byTitle("Flowscope");
        ASSERT_TRUE(rowType && paramType);
        row = rowType->createObject();
        params = paramType->createObject();
        // No query finder is needed here, because apply gets the row and the parameters as
        // arguments.
        slot = new FlowscopeActivationSlot(nullptr);
    }

    // Finds a field by its slot's offset in the record, so t must be the type that o was created
    // from.
    char* at(IObject* o, CType* t, const char* name) { return static_cast<char*>(o->record()) + t->slot(name)->offset; }
    void put(IObject* o, CType* t, const char* name, uint32_t v) { memcpy(at(o, t, name), &v, 4); }
    // index counts four-byte words: an address slot holds the address at 0 and its mask at 1. The
    // copy avoids assuming that the field is aligned.
    uint32_t u32(IObject* o, CType* t, const char* name, int index = 0)
    {
        uint32_t v;
        memcpy(&v, at(o, t, name) + 4 * index, 4);
        return v;
    }
    // The trailing blank in a name matters: "Port " is the filter's one-byte switch, "Port" its
    // four-byte value.
    bool flag(const char* name) { return *at(params, paramType, name) != 0; }

    // Writes every field of Params, so nothing from the case before leaks into the next.
    void setParams(const Params& p)
    {
        *at(params, paramType, "Src. Address ") = p.useSrc;
        *at(params, paramType, "Dst. Address ") = p.useDst;
        *at(params, paramType, "Port ") = p.usePort;
        *at(params, paramType, "VLAN Id ") = p.useVlan;
        uint32_t s[2] = {p.src, p.srcMask}, d[2] = {p.dst, p.dstMask};
        memcpy(at(params, paramType, "Src. Address"), s, 8);
        memcpy(at(params, paramType, "Dst. Address"), d, 8);
        put(params, paramType, "Protocol", p.protocol);
        put(params, paramType, "Port", p.port);
        put(params, paramType, "VLAN Id", p.vlan);
    }
    Params readParams()
    {
        // The values are matched by position, so this order must follow the declaration of Params.
        return Params{flag("Src. Address "),
                      flag("Dst. Address "),
                      flag("Port "),
                      flag("VLAN Id "),
                      u32(params, paramType, "Src. Address", 0),
                      u32(params, paramType, "Src. Address", 1),
                      u32(params, paramType, "Dst. Address", 0),
                      u32(params, paramType, "Dst. Address", 1),
                      u32(params, paramType, "Protocol"),
                      u32(params, paramType, "Port"),
                      u32(params, paramType, "VLAN Id")};
    }

    // Members are destroyed in reverse order, so the objects below go before the types they were
    // made from. Keep this one first.
    LoadedTypes types;
    CType* rowType = nullptr;
    CType* paramType = nullptr;
    Reference<IObject> row, params;
    Reference<FlowscopeActivationSlot> slot;
};

std::string show(const Params& p)
{
    char b[256];
    // Puts all fields in one line, so a failed case shows the whole state. The start case reads
    // "src 0 01010101/000000ff dst 0 02020202/0000ff00 port 0 22 proto 17 vlan 0 0".
    snprintf(b, sizeof b, "src %d %08x/%08x dst %d %08x/%08x port %d %u proto %u vlan %d %u", p.useSrc, p.src,
             p.srcMask, p.useDst, p.dst, p.dstMask, p.usePort, p.port, p.protocol, p.useVlan, p.vlan);
    return b;
}

}  // namespace

TEST_F(Flowscope, EachColumnNarrowsTheParametersAsClicked)
{
    // The row: TCP from 10.0.0.5 to 192.168.88.1 on VLAN 7.
    put(row, rowType, "Protocol", 6);
    Reference<IConvertor> ip(ipConvertor(1));
    ip->parse(at(row, rowType, "Src. Address"), string("10.0.0.5"));
    ip->parse(at(row, rowType, "Dst. Address"), string("192.168.88.1"));
    put(row, rowType, "Src. Port", 1234);
    put(row, rowType, "Dst. Port", 80);
    put(row, rowType, "VLAN Id", 7);
    uint32_t srcAddr = u32(row, rowType, "Src. Address");
    uint32_t dstAddr = u32(row, rowType, "Dst. Address");
    // An opened filter also holds 0, so an address that failed to parse could match by accident.
    ASSERT_NE(0u, srcAddr);

    // All bits set: the mask of a single host.
    const uint32_t W = 0xFFFFFFFFu;
    // Earlier filters: source and destination off, a port filter on 22, protocol 17.
    Params start{false, false, false, false, 0x01010101, 0xFF, 0x02020202, 0xFF00, 17, 22, 0};
    Params dstOnPortOff{false, true, false, false, 0, 0, 0x02020202, 0xFF00, 17, 22, 0};
    Params bothOn{true, true, true, false, 0x01010101, 0xFF, 0x02020202, 0xFF00, 17, 22, 3};
    // Clicking an address narrows it to the host and opens at most one further filter. From start,
    // column 2 sets the source and turns the destination on at 0/0; with the destination already
    // on, the port comes on instead and 22 becomes 0; with both on, nothing else moves. The
    // clicked address's own switch stays as it was, while a VLAN click turns its switch on.
    struct Case {
        const char* what;
        Params before;
        int32_t column;
        Params after;
    } cases[] = {
        {"protocol", start, 1, {false, false, false, false, 0x01010101, 0xFF, 0x02020202, 0xFF00, 6, 22, 0}},
        {"source: the destination filter opens", start, 2, {false, true, false, false, srcAddr, W, 0, 0, 17, 22, 0}},
        {"source with the destination on: the port opens", dstOnPortOff, 2,
         {false, true, true, false, srcAddr, W, 0x02020202, 0xFF00, 17, 0, 0}},
        {"source with both on: only the source", bothOn, 2,
         {true, true, true, false, srcAddr, W, 0x02020202, 0xFF00, 17, 22, 3}},
        {"destination: the source filter opens", start, 3, {true, false, false, false, 0, 0, dstAddr, W, 17, 22, 0}},
        {"VLAN", start, 4, {false, false, false, true, 0x01010101, 0xFF, 0x02020202, 0xFF00, 17, 22, 7}},
        {"the row (Enter)", bothOn, -1, {true, true, true, false, 0, 0, 0, 0, 17, 0, 3}},
        {"the first data column changes nothing", start, 0, start},
        {"a later column changes nothing", start, 5, start},
    };
    for (const Case& c : cases) {
        setParams(c.before);
        // True here does not mean that something changed: columns 0 and 5 return it too. False is
        // for a missing row or missing parameters, as checked at the end.
        ASSERT_TRUE(slot->apply(row, c.column, params));
        EXPECT_EQ(show(c.after), show(readParams())) << c.what;
    }
    // VLAN 0 in the row: nothing changes.
    put(row, rowType, "VLAN Id", 0);
    setParams(start);
    slot->apply(row, 4, params);
    EXPECT_EQ(show(start), show(readParams()));
    EXPECT_FALSE(slot->apply(nullptr, 1, params));
    EXPECT_FALSE(slot->apply(row, 1, nullptr));
}

namespace {
// The slot takes a plain function with no context argument, so the query reaches findQuery through
// this global.
ObjectQuery* theQuery = nullptr;
ObjectQuery* findQuery()
{
    return theQuery;
}
struct Told : EventListener {
    void onEvent(IEvent*) override { ++count; }
    int count = 0;
};
}  // namespace

TEST_F(Flowscope, AnActivationStopsTheQueryAndTellsItsParametersListeners)
{
    static const uint32_t path[] = {99, 3, 0xFFFFFFFF};
    types.maps[0]->init(nullptr);
    // The query is given the fixture's own params object, so what the slot writes there can be
    // read back directly.
    Reference<ObjectQuery> q(new ObjectQuery(params, types.maps[0]->getFactory(), nullptr, path, false, 0));
    Reference<Told> told(new Told);
    q->addObjectListener(params, told);
    theQuery = q;
    Reference<FlowscopeActivationSlot> s(new FlowscopeActivationSlot(findQuery));
    put(row, rowType, "VLAN Id", 9);
    // Column 4 is the VLAN column, so the 9 in the row should end up in the parameters.
    Reference<TableEvent> e(new TableEvent(nullptr, nullptr, row, 4, -1, true));
    s->onActivate(e);
    EXPECT_EQ(1, told->count);
    EXPECT_EQ(9u, u32(params, paramType, "VLAN Id"));
    EXPECT_FALSE(q->isRunning());
    // No row: nothing happens.
    Reference<TableEvent> none(new TableEvent(nullptr, nullptr, nullptr, 4, -1, true));
    s->onActivate(none);
    EXPECT_EQ(1, told->count);
    q->removeObjectListener(params, told);
    // q is released on leaving the test, so the global must not keep pointing at it.
    theQuery = nullptr;
}
