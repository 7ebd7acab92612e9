// Object types at run time: placement, override, conditions and references by
// name, objects and the generic packer (message -> object -> message), and the
// refusals that keep a descriptor from confusing one value for another.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/message/debug.h"
#include "api/message/ids.h"
#include "api/message/message.h"
#include "gen/holders/js_node.h"
#include "gen/js_parser.h"
#include "gen/predicate/predicate.h"
#include "gen/skin.h"
#include "gen/slots/field_id.h"
#include "tests/view/fake_view.h"
#include "gen/slots/number_kinds.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_kinds.h"
#include "gen/slots/string_kinds.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "gen/type/predicate_seam.h"
#include "gen/type/slot_condition.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/type_loader.h"

namespace {

// A plain value of any size, for the placement rule.
class SizedSlot : public Slot {
public:
    SizedSlot(const char* n, uint32_t size) : size(size) { setName(n); }
    bool realize(SlotMaster* m) override { return placeAndBind(m, false, false, false, false); }
    // The size given here is what placement works with, so one class can stand for a value of 1,
    // 2, 3, 4 or 8 bytes.
    ValueKind valueKind() const override { return ValueKind::plain(size); }
    uint32_t size;
};

// Reads a u32 at the value and compares it.
class U32Is : public Predicate {
public:
    explicit U32Is(uint32_t v) : value(v) {}
    // A null value never matches, not even when 0 is asked for. The bytes are copied out because
    // the argument is an untyped pointer.
    bool evaluate(void* a) override
    {
        if (!a)
            return false;
        uint32_t v;
        memcpy(&v, a, 4);
        return v == value;
    }
    // Tells resolve that four plain bytes are read. A condition that pairs this predicate with a
    // string slot is refused on this answer.
    ValueKind argumentKind() const override { return ValueKind::plain(4); }
    uint32_t value;
};

// Gives a fixed answer and never looks at its argument, so it can stand in a condition entry that
// has no slot.
class Always : public Predicate {
public:
    explicit Always(bool v) : value(v) {}
    bool evaluate(void*) override { return value; }
    bool value;
};

// Offset counted from the end of the record header, so the layout tests can name plain numbers
// such as 0, 4 and 12 whatever size the header has.
uint32_t rel(const Slot& s)
{
    return s.offset - CType::headerSize();
}

// One path number followed by an all-ones word, which is why room for two is asked for.
uint32_t* pathOf(uint32_t a)
{
    uint32_t* p = newPath(2);
    p[0] = a;
    p[1] = 0xFFFFFFFFu;
    return p;
}

// Copies sizeof(T) raw bytes out of the record, so T must be a plain value. Strings and vectors in
// a record are reached through a reference to the value in place instead, as a byte copy would
// duplicate their inner pointers.
template <class T>
T valueAt(IObject* o, const Slot& s)
{
    T v;
    memcpy(&v, static_cast<char*>(o->record()) + s.offset, sizeof v);
    return v;
}

// Values sit on four-byte boundaries, even the eight-byte one. The single byte at 0 pushes b to 4,
// b ends at 12 where c goes, and c ends at 14, which rounds up to 16 for d. The record then ends
// at 20. Slot e is never added and takes no room.
TEST(TypeLayout, SizesOneEightTwoFourPlaceAtZeroFourTwelveSixteen)
{
    CType t;
    SizedSlot *a = new SizedSlot("a", 1), *b = new SizedSlot("b", 8), *c = new SizedSlot("c", 2),
              *d = new SizedSlot("d", 4), *e = new SizedSlot("e", 3);
    t.add(*a).add(*b).add(*c).add(*d);
    t.resolve();
    EXPECT_EQ(0u, rel(*a));
    EXPECT_EQ(4u, rel(*b));
    EXPECT_EQ(12u, rel(*c));
    EXPECT_EQ(16u, rel(*d));
    EXPECT_EQ(20u, t.recordSize - CType::headerSize());
    // With a header that is a multiple of 8, an offset has the same alignment whether it is
    // counted from the record start or from the header's end.
    EXPECT_EQ(0u, CType::headerSize() % 8);
    e->release();
}

TEST(TypeLayout, StringsAndVectorsSitOnEightByteBoundaries)
{
    CType t;
    t.path = pathOf(1);
    // The bools are there to disturb the alignment: b takes the first place and pushes s to 8, and
    // c after s pushes r to 24.
    t.add(sbool("b", nullptr)).add(sstring("s", nullptr)).add(sbool("c", nullptr)).add(sraw("r", nullptr));
    t.resolve();
    for (Slot* s : t.slots) {
        // Only values that need a constructor are held to the eight-byte boundary; the bools may
        // sit elsewhere.
        if (s->valueKind().constructed()) {
            EXPECT_EQ(0u, s->offset % 8) << s->name;
        }
    }
    EXPECT_EQ(8u, rel(*t.slot("s")));
    EXPECT_EQ(24u, rel(*t.slot("r")));
}

// Names of every length around the room a slot keeps in itself, read from a
// descriptor and set again (to a longer, a shorter, its own and no name): each reads
// back whole and finds its slot, and replacing never loses or mixes a text.
TEST(SlotNames, EveryLengthReadsBackAndIsFoundAfterReplacing)
{
    const std::string lengths[] = {
        "", "a", std::string(22, 'b'), std::string(23, 'c'), std::string(24, 'd'), std::string(200, 'e')};
    // The ids count from 1, so the name at index 5 gets 'u6' and the number still tells the slots
    // apart where the name is empty.
    std::string doc = "[{title:'T', path:[1], c:[";
    for (size_t i = 0; i < sizeof lengths / sizeof lengths[0]; ++i)
        doc += std::string(i ? "," : "") + "{type:'number', name:'" + lengths[i] + "', id:'u" +
               std::to_string(i + 1) + "'}";
    doc += "]}]";
    LoadedTypes types;
    loadTypes(types, doc.data(), doc.size());
    CType* t = types.byTitle("T");
    ASSERT_TRUE(t);
    ASSERT_EQ(sizeof lengths / sizeof lengths[0], t->slots.size());
    for (size_t i = 0; i < t->slots.size(); ++i) {
        Slot* s = t->slots[i];
        ASSERT_TRUE(s->name) << i;
        EXPECT_EQ(lengths[i], s->name);
        // The empty name at index 0 is read back but not used for a lookup.
        if (i) {
            EXPECT_EQ(s, t->slot(lengths[i].c_str()));
        }
        // Thirty more characters take even the empty name to 30, past the longest of the short
        // lengths. Each pass therefore goes to a long text and back to the first one.
        std::string longer = lengths[i] + std::string(30, 'x');
        s->setName(longer.c_str());
        EXPECT_EQ(longer, s->name);
        s->setName(lengths[i].c_str());
        EXPECT_EQ(lengths[i], s->name);
        // Source and target are the same text here. A setName that dropped the old text before
        // copying would read memory it had just given up.
        s->setName(s->name);  // its own text
        EXPECT_EQ(lengths[i], s->name);
    }
    // A null name leaves the slot in the list without one, and a lookup by name must still reach
    // slot 5.
    t->slots[1]->setName(nullptr);
    EXPECT_EQ(nullptr, t->slots[1]->name);
    EXPECT_EQ(t->slots[5], t->slot(lengths[5].c_str()));
}

TEST(TypeOverride, SameKindSharesTheOffsetAndDropsTheParentStart)
{
    // Locals are destroyed in reverse order, so the child goes before the parent it refers to.
    // Keep the parent first.
    CType parent, child;
    parent.add(snumber("mtu", nullptr).def(1500)).add(snumber("x", nullptr));
    parent.resolve();
    // The parent is resolved before this, since the child builds on its offsets and record size.
    // The child's own slots come after, because inherit is refused once a type has slots.
    child.inherit(&parent);
    SNumber& over = snumber("mtu", nullptr).def(9000);
    // The flag makes the slot take over the inherited value of the same name instead of adding a
    // second one. That is why the record size does not grow and both slots have one offset.
    over.flags |= Slot::FLAG_OVERRIDE;
    child.add(over);
    child.resolve();
    EXPECT_EQ(parent.recordSize, child.recordSize);
    EXPECT_EQ(parent.slot("mtu")->offset, over.offset);
    EXPECT_EQ(&over, child.slot("mtu"));
    // The override lives in the child only; the parent still finds its own slot and starts its
    // objects at 1500.
    EXPECT_EQ(parent.slot("mtu"), parent.slots[0]);
    DescriptorObject* o = child.createObject();
    o->retain();
    // Both slots start the same four bytes. If the parent's start were also run for a child
    // object, the result would hang on which of 1500 and 9000 was written last.
    EXPECT_EQ(9000u, valueAt<uint32_t>(o, over));
    o->release();
    DescriptorObject* p = parent.createObject();
    p->retain();
    EXPECT_EQ(1500u, valueAt<uint32_t>(p, *parent.slot("mtu")));
    p->release();
}

// The refused override is left out of the child, so looking up "n" gives the parent's number again
// and the record keeps its size.
TEST(TypeOverride, AStringOverANumberIsRefused)
{
    CType parent, child;
    parent.add(snumber("n", nullptr)).add(snumber("m", nullptr));
    parent.resolve();
    child.inherit(&parent);
    SString& over = sstring("n", nullptr);
    over.flags |= Slot::FLAG_OVERRIDE;
    child.add(over);
    LogCapture log;
    child.resolve();
    EXPECT_EQ("ERROR: override <n> does not fit the value it overrides\n", log.text());
    EXPECT_EQ(parent.recordSize, child.recordSize);
    EXPECT_EQ(parent.slot("n"), child.slot("n"));
    // Only numbers are left in the child, so there is nothing to construct or destroy. An entry
    // left behind by the refused string would treat the number's bytes as a string.
    EXPECT_TRUE(child.constructList.empty());
    EXPECT_TRUE(child.destroyList.empty());
    // Objects of the child neither construct nor free a string over the number.
    DescriptorObject* o = child.createObject();
    o->retain();
    o->release();
}

TEST(Conditions, AnOrOnCycleEndsAtResolveAndEvaluationStops)
{
    CType t;
    t.add(snumber("n", nullptr));
    SlotCondition& a = *scond("a");
    a.hide = true;
    // The two conditions name each other. They are resolved in the order added: a is linked to b
    // first, and then b's link back to a is refused because it would close the ring. Evaluation
    // can follow a to b and end there.
    a.on("n", new U32Is(1)).orOn("b");
    SlotCondition& b = *scond("b");
    b.hide = true;
    b.on("n", new U32Is(2)).orOn("a");
    t.add(a).add(b);
    LogCapture log;
    t.resolve();
    EXPECT_EQ("no cond <a> found for cond <b>\n", log.text());
    EXPECT_EQ(&b, a.orOnCondition);
    EXPECT_EQ(nullptr, b.orOnCondition);
    DescriptorObject* o = t.createObject();
    o->retain();
    // The number starts at 0, so neither a (wants 1) nor b (wants 2) holds. As hide is set, a
    // condition that does not hold hides its slots.
    EXPECT_FALSE(a.holds(o));
    EXPECT_TRUE(a.hiddenBy(o));
    uint32_t two = 2;
    memcpy(static_cast<char*>(o->record()) + t.slot("n")->offset, &two, 4);
    // With n at 2 the condition's own test for 1 still fails; it holds through the link to b.
    EXPECT_TRUE(a.holds(o));
    EXPECT_TRUE(a.match(nullptr));  // no object: an entry with a slot holds
    o->release();
}

TEST(Conditions, APredicateOfAnotherValueKindIsRefused)
{
    CType t;
    t.add(sstring("name", nullptr)).add(snumber("n", nullptr));
    SlotCondition& c = *scond("c");
    // Three entries go in and two stay. The string slot does not fit a predicate that reads four
    // plain bytes, the number does, and the last entry has no slot, so its slot pointer stays
    // null.
    c.on("name", new U32Is(0)).on("n", new U32Is(3)).on(new Always(true));
    t.add(c);
    LogCapture log;
    t.resolve();
    EXPECT_EQ("ERROR: cond <c> cannot test slot <name>: its value is not what the predicate reads\n",
              log.text());
    ASSERT_EQ(2u, c.entries.size());
    EXPECT_EQ(t.slot("n"), c.entries[0].slot);
    EXPECT_EQ(nullptr, c.entries[1].slot);
}

// One reference is used on objects of two types. The pad slot puts "x" at another offset in the
// first type, so a reference that kept the first slot it found would read the wrong bytes from the
// second object.
TEST(SlotRef, RemembersTheSlotOfEachType)
{
    CType one, two;
    one.add(snumber("pad", nullptr)).add(snumber("x", nullptr).def(11));
    two.add(snumber("x", nullptr).def(22));
    one.resolve();
    two.resolve();
    ASSERT_NE(one.slot("x")->offset, two.slot("x")->offset);
    DescriptorObject* a = one.createObject();
    DescriptorObject* b = two.createObject();
    a->retain();
    b->retain();
    ASlotRef ref("x");
    EXPECT_EQ(one.slot("x"), ref.lookupSlot(a));
    EXPECT_EQ(two.slot("x"), ref.lookupSlot(b));
    uint32_t v;
    memcpy(&v, ref.getValue(a), 4);
    EXPECT_EQ(11u, v);
    memcpy(&v, ref.getValue(b), 4);
    EXPECT_EQ(22u, v);
    LogCapture log;
    ASlotRef missing("nope");
    // A name the type lacks gives null and a log line; a reference with no name at all gives null
    // and an assert line. Neither ends the program, so callers have to check for null.
    EXPECT_EQ(nullptr, missing.getValue(a));
    ASlotRef unnamed(nullptr);
    EXPECT_EQ(nullptr, unnamed.getSlot(a));
    EXPECT_EQ("SlotRef nope: slot not found\nASSERT in gen/type:353\n", log.text());
    a->release();
    b->release();
}

// A descriptor's "slot" predicate finds the slot through the object's own type, so
// the same predicate reads each type's value at that type's offset.
TEST(SlotRef, SlotPredicatesReadThroughEachObjectsType)
{
    CType one, two;
    one.add(snumber("pad", nullptr)).add(snumber("x", nullptr).def(11));
    two.add(snumber("x", nullptr).def(22));
    one.resolve();
    two.resolve();
    DescriptorObject* a = one.createObject();
    DescriptorObject* b = two.createObject();
    a->retain();
    b->retain();
    Predicate* is11 = pslot("x", new U32Is(11));
    Predicate* is22 = pslot("x", new U32Is(22));
    // evaluate takes a void pointer, which loses the type. The cast hands over the address of the
    // IObject part, which need not be the address of the derived object.
    EXPECT_TRUE(is11->evaluate(static_cast<IObject*>(a)));
    EXPECT_FALSE(is11->evaluate(static_cast<IObject*>(b)));
    EXPECT_TRUE(is22->evaluate(static_cast<IObject*>(b)));
    delete is11;
    delete is22;
    a->release();
    b->release();
}

// Gives each packer test one resolved type and one object of it, held by a single reference. The
// letter and number of an id choose the message key: 'u2' is read and written at keyOf(2,
// TAG_U32).
struct PackerFixture : ::testing::Test {
    void SetUp() override
    {
        // The slots differ in what the packer must respect: "mtu" has a start value and a tag,
        // "count" is read-only, and "blob" is read-only and optional. The type's own def:'m30'
        // names the message field that carries defaults.
        static const char doc[] =
            "[{title:'T', path:[5], name:'Address', nameval:'name', def:'m30',"
            " c:[{type:'string', name:'name', id:'s1'},"
            "    {type:'number', name:'mtu', id:'u2', def:5, tag:9},"
            "    {type:'bool', name:'on', id:'b3'},"
            "    {type:'bignumber', name:'big', id:'q4'},"
            "    {type:'raw', name:'blob', id:'r5', ro:1, opt:1},"
            "    {type:'number', name:'count', id:'u6', ro:1},"
            "    {type:'number', name:'hidden', id:'u7'}]}]";
        loadTypes(types, doc, sizeof doc - 1);
        t = types.byTitle("T");
        ASSERT_TRUE(t && t->packer);
        o = t->createObject();
        o->retain();
    }
    void TearDown() override
    {
        // SetUp can stop at its assertion before the object exists. The object goes here, while
        // the fixture's types still live, since they are destroyed only with the fixture itself.
        if (o)
            o->release();
    }
    Slot* slot(const char* n) { return t->slot(n); }
    LoadedTypes types;
    CType* t = nullptr;
    DescriptorObject* o = nullptr;
};

TEST_F(PackerFixture, MessageToObjectToMessage)
{
    nv::message in;
    in.setString(nv::keyOf(1, TAG_STRING), string("ether1"));
    in.setU32(nv::keyOf(2, TAG_U32), 1400);
    in.setBool(nv::keyOf(3, TAG_BOOL), true);
    in.setU64(nv::keyOf(4, TAG_U64), 0x1122334455667788ull);
    in.setU32(nv::keyOf(6, TAG_U32), 77);
    in.setU32(nv::keyOf(7, TAG_U32), 8);
    t->packer->unpack(in, o);
    // The type's nameval picks the slot whose text stands for the whole object.
    EXPECT_EQ(std::string("ether1"), std::string(o->toString().c_str()));
    EXPECT_EQ(0x1122334455667788ull, valueAt<uint64_t>(o, *slot("big")));
    EXPECT_EQ(77u, valueAt<uint32_t>(o, *slot("count")));

    nv::message out;
    t->packer->pack(out, o);
    EXPECT_EQ(string("ether1"), out.getString(nv::keyOf(1, TAG_STRING), string()));
    EXPECT_EQ(1400u, out.getU32(nv::keyOf(2, TAG_U32), 0));
    EXPECT_TRUE(out.getBool(nv::keyOf(3, TAG_BOOL), false));
    EXPECT_EQ(0x1122334455667788ull, out.getU64(nv::keyOf(4, TAG_U64), 0));
    EXPECT_FALSE(out.hasU32(nv::keyOf(6, TAG_U32)));  // read-only: never sent back
    // Despite its name this slot has no condition and is not read-only, so its value goes back
    // out.
    EXPECT_EQ(8u, out.getU32(nv::keyOf(7, TAG_U32), 0));
}

// The second message does not mention field 5, so nothing in it would overwrite the three bytes of
// the first. Without the reset the object would keep showing a value the sender no longer gives.
TEST_F(PackerFixture, ReadOnlyOptionalValuesAreResetBeforeEachUnpack)
{
    nv::message with;
    unsigned char b[] = {1, 2, 3};
    with.setRaw(nv::keyOf(5, TAG_RAW), nv::bytes(b, b + 3));
    t->packer->unpack(with, o);
    EXPECT_EQ(
        3u, (reinterpret_cast<vector<unsigned char>*>(static_cast<char*>(o->record()) + slot("blob")->offset))
                ->size());
    nv::message without;
    without.setMessage(nv::keyOf(0x30, TAG_MESSAGE),
                       nv::message());  // a defaults message changes nothing here
    t->packer->unpack(without, o);
    EXPECT_EQ(
        0u, (reinterpret_cast<vector<unsigned char>*>(static_cast<char*>(o->record()) + slot("blob")->offset))
                ->size());
}

// Most types of a package never receive an object: the plain kinds make their field
// packers on the first ask, and every way the type's packer reaches a slot asks.
TEST_F(PackerFixture, PlainKindsMakeTheirFieldPackersOnFirstUse)
{
    struct Case {
        const char* slot;
        bool due;  // still to be made after resolve
    } cases[] = {{"name", true}, {"mtu", true}, {"on", true}, {"big", true}, {"blob", false}};
    // The order of the checks matters. The flag is read first because getPacker clears it, and
    // hasPacker must say yes while the packer is still due. Asking again must return the same
    // packer, not a second one.
    for (const Case& c : cases) {
        Slot* s = slot(c.slot);
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(c.due, s->hasFlag(Slot::FLAG_PACKERDUE));
        EXPECT_TRUE(s->hasPacker());
        Packer* p = s->getPacker();
        ASSERT_NE(nullptr, p);
        EXPECT_FALSE(s->hasFlag(Slot::FLAG_PACKERDUE));
        EXPECT_EQ(p, s->getPacker());
    }
    // A type being discarded drops a packer still due: none is made after.
    Slot* count = slot("count");
    // The loop above did not touch this slot, so its packer is still to be made.
    ASSERT_TRUE(count->hasFlag(Slot::FLAG_PACKERDUE));
    count->unrealize();
    EXPECT_FALSE(count->hasPacker());
    EXPECT_EQ(nullptr, count->getPacker());
}

// A bool whose id names a value it cannot hold has no packer to wait for: refused at
// resolve as before, not left to fail when the first object arrives.
TEST(GenericPacker, ABoolOfAStringIdIsRefusedAtResolve)
{
    CType t;
    t.path = pathOf(4);
    SBool& flag = sbool("flag", nullptr);
    // The field is set directly, with the letter of a string id on a bool slot.
    flag.field = FieldId{'s', 3};
    t.add(flag);
    LogCapture log;
    t.resolve();
    EXPECT_NE(std::string::npos, log.text().find("slot <flag> has no id"));
    EXPECT_FALSE(t.slot("flag")->hasPacker());
    DescriptorObject* o = t.createObject();
    o->retain();
    nv::message in;
    in.setString(nv::keyOf(3, TAG_STRING), string("x"));
    // The message does carry the string the id names, so the type's packer must pass over a slot
    // that has no packer of its own.
    t.packer->unpack(in, o);
    o->release();
}

TEST(GenericPacker, SlotsHiddenByTheirConditionAreNotPacked)
{
    CType t;
    t.path = pathOf(4);
    SlotCondition& c = *scond("big");
    c.hide = true;
    c.on("n", new U32Is(5));
    SNumber& hidden = snumber("h", nullptr).id(nv::u32_id(7));
    // The slot refers to its condition by name, and the condition is added after it. The name is
    // matched at resolve, so this order is allowed.
    hidden.setConditionName("big");
    t.add(snumber("n", nullptr).id(nv::u32_id(1))).add(hidden).add(c);
    t.resolve();
    DescriptorObject* o = t.createObject();
    o->retain();
    nv::message out;
    t.packer->pack(out, o);
    // The number starts at 0 and the condition wants 5, so "h" is left out. The same message is
    // used for the second pack, and this check shows that the field found later was written by
    // that pack.
    EXPECT_FALSE(out.hasU32(nv::keyOf(7, TAG_U32)));
    uint32_t five = 5;
    memcpy(static_cast<char*>(o->record()) + t.slot("n")->offset, &five, 4);
    t.packer->pack(out, o);
    EXPECT_TRUE(out.hasU32(nv::keyOf(7, TAG_U32)));
    o->release();
}

TEST_F(PackerFixture, TagsAddressSlots)
{

    uint32_t v = 1234, got = 0;
    // Tag 9 belongs to "mtu" in the fixture. Values pass through untyped pointers, so the caller's
    // variable must have the size of the slot's value, four bytes here. An unknown tag returns
    // false.
    EXPECT_TRUE(t->packer->setValue(9, o, &v));
    EXPECT_TRUE(t->packer->getValue(9, o, &got));
    EXPECT_EQ(1234u, got);
    EXPECT_FALSE(t->packer->setValue(10, o, &v));
    EXPECT_FALSE(t->packer->setValue(0xFFFFFFFFu, o, &v));  // untagged slots answer no tag
    EXPECT_TRUE(t->packer->hasField(9));
    EXPECT_TRUE(t->packer->isPacked(9));
    LogCapture log;
    // The slots of the type decide what is packed; adding a packer by hand is refused with a log
    // line.
    t->packer->add(nullptr, 1);
    EXPECT_EQ("ERROR: trying to add something to GenericPacker!\n", log.text());
}

TEST_F(PackerFixture, ObjectsNameThemselvesAndResetToDefaults)
{
    EXPECT_EQ(string("New Address"), o->getName());
    o->setID(3);
    nv::message in;
    in.setString(nv::keyOf(1, TAG_STRING), string("10.0.0.1/24"));
    in.setU32(nv::keyOf(2, TAG_U32), 1);
    t->packer->unpack(in, o);
    EXPECT_EQ(string("Address <10.0.0.1/24>"), o->getName());
    o->setToDefaults();
    // The message had set the number to 1, and the reset brings back the descriptor's 5. The name
    // slot has no default and becomes empty.
    EXPECT_EQ(5u, valueAt<uint32_t>(o, *slot("mtu")));
    EXPECT_EQ(string(), o->toString());
    EXPECT_EQ(0u, t->copyRecord(o, "x", 1));  // strings are not copied as bytes
}

TEST(Objects, WithoutANameSlotTheSkinMayRetitleTheObjects)
{
    static const char doc[] =
        "[{title:'T', path:[5], name:'Identity', c:[{type:'number', name:'mtu', id:'u2'}]}]";
    LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    CType* t = types.byTitle("T");
    ASSERT_TRUE(t);
    // Declared after the types, so the reference is dropped while the object's type still exists.
    Reference<IObject> o(t->createObject());
    Skin retitled, plain;
    retitled.title = string("System Identity");
    struct Case {
        Skin* skin;
        const char* title;
    } cases[] = {{nullptr, "Identity"}, {&plain, "Identity"}, {&retitled, "System Identity"}};
    // A skin replaces the title only when it has one itself; no skin and a skin without a title
    // both leave the descriptor's name.
    for (const Case& c : cases) {
        t->init(c.skin);
        EXPECT_EQ(string(c.title), t->objectTitle(o)) << c.title;
    }
    // Both skins are destroyed before the type, so the type is set back to no skin and cannot be
    // left pointing at one of them.
    t->init(nullptr);
}

TEST(Objects, StatusSlotsColourAndDynamicObjectsAreReadOnly)
{
    static const char doc[] =
        "[{title:'S', path:[1], colors:[{on:'flagged', color:'#0000ff'}],"
        " c:[{type:'enable'}, {type:'invalid'}, {type:'preset'}, {type:'dynamic'}, {type:'bool', name:'f', "
        "id:'b9'},"
        "    {type:'cond', name:'flagged', c:[{on:'f'}]}]}]";
    LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    CType* t = types.byTitle("S");
    DescriptorObject* o = t->createObject();
    o->retain();
    // The "flagged" condition has no predicate here, so it holds: its colour wins.
    EXPECT_EQ(0x00FF0000u, o->getColor());
    // The names belong to the entries as plain text and are freed by hand before the list is
    // emptied. With the list gone, the status slots alone decide the colour.
    for (CType::ColorEntry& e : t->colors)
        freeText(e.conditionName);
    t->colors.clear();
    nv::message m;
    m.setBool(nv::keyOf(STD_DISABLED, TAG_BOOL), true);
    m.setBool(nv::keyOf(STD_INACTIVE, TAG_BOOL), true);
    m.setBool(nv::keyOf(STD_PRESET, TAG_BOOL), true);
    t->packer->unpack(m, o);
    EXPECT_EQ(0x00808080u, o->getColor());  // grey comes last
    EXPECT_FALSE(t->isReadOnly(o));
    // The same message is sent again with one more field, so only the dynamic flag can have made
    // the object read-only.
    m.setBool(nv::keyOf(STD_DYNAMIC, TAG_BOOL), true);
    t->packer->unpack(m, o);
    EXPECT_TRUE(t->isReadOnly(o));
    o->release();
}

TEST(Tracing, SecretValuesAreNeverTraced)
{
    static const char doc[] =
        "[{title:'T', path:[1], c:[{type:'string', name:'!plain', id:'s1'}, {type:'secret', name:'!key', "
        "id:'s2'},"
        " {type:'password', name:'!pw', id:'s3'}]}]";
    LoadedTypes types;
    // The capture has to stand before the types are loaded, because the warnings are written
    // during loading. A name that begins with '!' asks for tracing, which the secret and password
    // kinds refuse.
    LogCapture log;
    loadTypes(types, doc, sizeof doc - 1);
    CType* t = types.byTitle("T");
    EXPECT_TRUE(isDebuggingFor(t->slot("!plain")->getPacker()));
    EXPECT_FALSE(isDebuggingFor(t->slot("!key")->getPacker()));
    EXPECT_FALSE(isDebuggingFor(t->slot("!pw")->getPacker()));
    EXPECT_EQ("WARNING: no tracing of secret slot <!key>\nWARNING: no tracing of secret slot <!pw>\n",
              log.text());
}

TEST(SlotFactory, EveryKeywordOnceAndUnknownOnesRefused)
{
    uint32_t n = 0;
    const SlotKind* kinds = slotKinds(n);
    // Adding or removing a keyword means changing this count.
    EXPECT_EQ(111u, n);
    for (uint32_t i = 0; i < n; ++i) {
        // Compares addresses, so the lookup has to return this very entry and not another one with
        // equal text.
        EXPECT_EQ(&kinds[i], findSlotKind(kinds[i].keyword)) << kinds[i].keyword;
        for (uint32_t j = i + 1; j < n; ++j)
            EXPECT_STRNE(kinds[i].keyword, kinds[j].keyword);
    }
    // The lookup is by the whole word and minds upper case. Conditions are written like slots in a
    // descriptor but are not a slot kind.
    EXPECT_EQ(nullptr, findSlotKind("Number"));
    EXPECT_EQ(nullptr, findSlotKind("numbe"));
    EXPECT_EQ(nullptr, findSlotKind("cond"));

    // A null slot alone does not mean an error. A condition, "networkmap", a type that is not text
    // and a missing type give null silently; an unknown word is logged as well.
    struct Case {
        const char* doc;
        const char* log;
        bool slot;
    } cases[] = {
        {"{type:'cond', name:'c'}", "", false},
        {"{type:'networkmap'}", "", false},
        {"{type:'networkmaps'}", "unknown slot type networkmaps\nASSERT in gen/slots:12261\n", false},
        {"{type:5}", "", false},
        {"{name:'x'}", "", false},
        {"{type:'lookup'}", "", true},
        {"{type:'as'}", "", true},
        {"{type:'age'}", "", true},
        {"{type:'tab'}", "", true},
        {"{type:'password', name:'p'}", "", true},
    };
    for (const Case& c : cases) {
        JSParser p;
        p.init();
        p.feed(c.doc, (uint32_t)strlen(c.doc));
        JSNode* node = p.finish();
        ASSERT_TRUE(node) << c.doc;
        LogCapture log;
        Slot* s = readSlot(node, nullptr);
        EXPECT_EQ(c.log, log.text()) << c.doc;
        EXPECT_EQ(c.slot, s != nullptr) << c.doc;
        if (s) {
            // Nobody holds the new slot yet, so taking a reference and dropping it disposes of it.
            s->retain();
            s->release();
        }
    }
}

// A key is a type code in the top five bits with the number in the 27 below. The codes step by
// 0x08000000 through b, u, q, a, s, m and r, and a capital letter adds 0x80000000. So 'u1a' is
// 0x08000000 + 0x1A, and 'uffffffff' loses its top five bits and gives 0x0FFFFFFF.
TEST(FieldIds, LetterAndHexNumber)
{
    struct Case {
        const char* doc;
        char letter;
        uint32_t key;
    } cases[] = {
        {"{id:'u1a'}", 'u', 0x0800001Au},
        {"{id:'sfe0009'}", 's', 0x20FE0009u},
        {"{id:'b1'}", 'b', 0x00000001u},
        {"{id:'U2'}", 'U', 0x88000002u},
        {"{id:'q3'}", 'q', 0x10000003u},
        {"{id:'Q3'}", 'Q', 0x90000003u},
        {"{id:'a4'}", 'a', 0x18000004u},
        {"{id:'A4'}", 'A', 0x98000004u},
        {"{id:'S5'}", 'S', 0xA0000005u},
        {"{id:'r6'}", 'r', 0x30000006u},
        {"{id:'R6'}", 'R', 0xB0000006u},
        {"{id:'m7'}", 'm', 0x28000007u},
        {"{id:'M7'}", 'M', 0xA8000007u},
        {"{id:'x1'}", 0, 0},
        {"{id:5}", 0, 0},
        {"{id:'uffffffff'}", 'u', 0x0FFFFFFFu},
    };
    for (const Case& c : cases) {
        JSParser p;
        p.init();
        p.feed(c.doc, (uint32_t)strlen(c.doc));
        JSNode* node = p.finish();
        FieldId f = readFieldId(node->find("id"));
        EXPECT_EQ(c.letter, f.letter) << c.doc;
        // An unknown letter or an id that is not text leaves the letter 0, and such an id has no
        // key to compare.
        if (f.valid()) {
            EXPECT_EQ(c.key, f.key()) << c.doc;
        }
    }
}

}  // namespace

#include "gen/slots/random_source.h"

namespace {

// Scaled to a byte this draw is 16384 * 256 / 32768 = 128, the value expected of each drawn byte
// below.
uint32_t fixedDraw()
{
    return 0x4000;  // the middle of the range
}

// Runs before anything in this program seeds the generator.
TEST(RandomSource, AnUnseededRunStartsFromTheSystemsGenerator)
{
    // A braced list is evaluated from left to right, so the array holds the draws in order. Only
    // all three numbers together count as the fixed start; a single one may turn up by chance.
    uint32_t first[3] = {descriptorRandom(), descriptorRandom(), descriptorRandom()};
    // The draws of a generator that starts where every run would start (seed 1).
    EXPECT_FALSE(first[0] == 41u && first[1] == 18467u && first[2] == 6334u);
}

TEST(RandomSource, OneGeneratorForBothBuildsAndAnInjectableSource)
{
    seedDescriptorRandom(1);
    // The first draws of the Windows runtime's generator from seed 1.
    EXPECT_EQ(41u, descriptorRandom());
    EXPECT_EQ(18467u, descriptorRandom());
    EXPECT_EQ(6334u, descriptorRandom());
    // The replacement source is used until null is set, which brings back the built-in generator.
    // It is seeded again afterwards so that the next draw is known to be 41.
    setDescriptorRandom(fixedDraw);
    EXPECT_EQ(128u, descriptorRandomByte());
    setDescriptorRandom(nullptr);
    seedDescriptorRandom(1);
    EXPECT_EQ(0u, descriptorRandomByte());  // 41 * 256 / 32768

    // A random default MAC address: 02 and five drawn bytes, fresh in every record.
    static const char doc[] =
        "[{title:'M', c:[{type:'macaddr', name:'mac', randomdef:1}, {type:'macaddr', name:'ff', def:255}]}]";
    LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    CType* t = types.byTitle("M");
    // Set before the object is made, because the random start is drawn while the record is filled
    // and not when the descriptor is read.
    setDescriptorRandom(fixedDraw);
    DescriptorObject* o = t->createObject();
    o->retain();
    const vector<unsigned char>& mac = *reinterpret_cast<const vector<unsigned char>*>(
        static_cast<char*>(o->record()) + t->slot("mac")->offset);
    const vector<unsigned char>& ff = *reinterpret_cast<const vector<unsigned char>*>(
        static_cast<char*>(o->record()) + t->slot("ff")->offset);
    ASSERT_EQ(6u, mac.size());
    EXPECT_EQ(0x02, mac[0]);
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(128, mac[i]);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(255, ff[i]);
    o->release();
    // The source is shared by the whole program, so it is put back for the tests that follow.
    setDescriptorRandom(nullptr);
}

}  // namespace

#include "gen/slots/tick_source.h"

namespace {

// The clock that feed sets. It is a global because the tick source is a plain function, which
// cannot carry state of its own.
uint32_t testNow = 0;
uint32_t testTicks()
{
    return testNow;
}

TEST(ChangeRate, RatePerSecondOfACounterSampledAtLeast901MsApart)
{
    static const char doc[] =
        "[{title:'R', path:[1], c:[{type:'number', name:'rx', id:'u1'}, {type:'bignumber', name:'bytes', "
        "id:'q2'},"
        " {type:'changerate', name:'rate', value:'rx'}, {type:'bigbitchangerate', name:'bits', "
        "value:'bytes'},"
        " {type:'bigchangerate', name:'wrong', value:'rx'}, {type:'changerate', name:'none'},"
        " {type:'changerate', name:'lost', value:'nosuch'}, {type:'changerate', name:'text', value:'t'},"
        " {type:'string', name:'t', id:'s3'}]}]";
    LoadedTypes types;
    std::string log;
    {
        // The inner block ends the capture once the types are loaded, so the text is copied out
        // first.
        LogCapture capture;
        loadTypes(types, doc, sizeof doc - 1);
        log = capture.text();
    }
    // The lines follow the slot order: "wrong" wants a 64-bit counter but gets a 32-bit one,
    // "none" names no counter, "lost" names one that does not exist, and "text" names a string.
    EXPECT_EQ(
        "ERROR: bigchangerate <wrong>: slot <rx> is not a 64-bit counter\n"
        "ASSERT in gen/slots:9035\n"
        "ASSERT in gen/slots:9037\n"
        "ERROR: changerate <text>: slot <t> is not a 32-bit counter\n",
        log);
    CType* t = types.byTitle("R");
    ASSERT_TRUE(t->slot("rate") && t->slot("bits"));
    EXPECT_EQ(nullptr, t->slot("wrong"));
    setDescriptorTicks(testTicks);
    DescriptorObject* o = t->createObject();
    o->retain();
    // The clock is moved before the unpack because the rates are worked out during it. Each call
    // sends both counters.
    auto feed = [&](uint32_t now, uint32_t rx, uint64_t bytes) {
        testNow = now;
        nv::message m;
        m.setU32(nv::keyOf(1, TAG_U32), rx);
        m.setU64(nv::keyOf(2, TAG_U64), bytes);
        t->packer->unpack(m, o);
    };
    feed(1000, 100, 1000);  // first sample
    EXPECT_EQ(0u, valueAt<uint32_t>(o, *t->slot("rate")));
    feed(1900, 5000, 100000);  // 900 ms later: too soon
    EXPECT_EQ(0u, valueAt<uint32_t>(o, *t->slot("rate")));
    // The sample at 1900 came too soon and must not become the new base, or 2100 would look like a
    // fall from 5000. Counted from the first sample, (2100 - 100) / 2 s is 1000, and (2001000 -
    // 1000) * 8 / 2 s is 8000000 bits.
    feed(3000, 2100, 2001000);  // 2 s after the first: 1000 per second, 8 Mbit/s
    EXPECT_EQ(1000u, valueAt<uint32_t>(o, *t->slot("rate")));
    EXPECT_EQ(8000000u, valueAt<uint64_t>(o, *t->slot("bits")));
    feed(5000, 50, 1000);  // counters went down: the rates stay
    EXPECT_EQ(1000u, valueAt<uint32_t>(o, *t->slot("rate")));
    EXPECT_EQ(8000000u, valueAt<uint64_t>(o, *t->slot("bits")));
    // The fall kept the old rates but did move the base. Now (2050 - 50) / 2 s gives 1000, and
    // (3000 - 1000) * 8 / 2 s gives 8000.
    feed(7000, 2050, 3000);  // from the reset counter on
    EXPECT_EQ(1000u, valueAt<uint32_t>(o, *t->slot("rate")));
    EXPECT_EQ(8000u, valueAt<uint64_t>(o, *t->slot("bits")));
    o->release();
    // Puts back the normal clock, which other tests share.
    setDescriptorTicks(nullptr);
}

}  // namespace

namespace {

// The slot nested in an enm edits the same value, for entries outside its list. "proto" starts at
// its own 6, "kind" has no default and takes the nested minimum of 3, and the string nested in
// "mode" is refused because it cannot lie over a number.
TEST(EnumSlot, TheOtherValueSlotSharesTheFieldAndStartsIt)
{
    static const char doc[] =
        "[{title:'E', path:[1], c:[{type:'enm', name:'proto', id:'u1', def:6, c:{type:'number', "
        "name:'proto', min:1}},"
        " {type:'enm', name:'kind', id:'u2', c:{type:'number', name:'kind', min:3}},"
        " {type:'enm', name:'mode', id:'u3', c:{type:'string', name:'mode', def:'x'}}]}]";
    LoadedTypes types;
    LogCapture log;
    loadTypes(types, doc, sizeof doc - 1);
    EXPECT_EQ("ERROR: enm <mode>: other-value slot of kind string cannot share its field\n", log.text());
    CType* t = types.byTitle("E");
    DescriptorObject* o = t->createObject();
    o->retain();
    EXPECT_EQ(6u, valueAt<uint32_t>(o, *t->slot("proto")));
    EXPECT_EQ(3u, valueAt<uint32_t>(o, *t->slot("kind")));
    SEnum* kind = static_cast<SEnum*>(t->slot("kind"));
    // One offset for both slots means a value typed in the nested field is the enum's value, with
    // nothing to copy between them.
    EXPECT_EQ(kind->offset, kind->other->offset);
    EXPECT_EQ(nullptr, static_cast<SEnum*>(t->slot("mode"))->other);
    o->release();
}

}  // namespace

namespace {

// Without defaults a pair starts at its limits, as "ports" does with 1 and 65535. "wide" has no
// limits either and starts as the full signed range. The key for the upper id is read as 'highid'
// and as 'idhigh'.
TEST(NumberPairs, StartsAndRoundTrip)
{
    static const char doc[] =
        "[{title:'P', path:[1], c:[{type:'numberrange', name:'ports', id:'u1', highid:'u2', min:1, "
        "max:65535},"
        " {type:'integerrange', name:'offset', id:'u3', idhigh:'u4', deflow:0xFFFFFFFB, defhigh:5},"
        " {type:'integerrange', name:'wide', id:'u5'},"
        " {type:'numberlist', name:'vlans', id:'U6', def:[1, 'x', 3]}]}]";
    LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    CType* t = types.byTitle("P");
    DescriptorObject* o = t->createObject();
    o->retain();
    NumberPair ports = valueAt<NumberPair>(o, *t->slot("ports"));
    NumberPair offset = valueAt<NumberPair>(o, *t->slot("offset"));
    NumberPair wide = valueAt<NumberPair>(o, *t->slot("wide"));
    EXPECT_EQ(1u, ports.first);
    EXPECT_EQ(65535u, ports.second);
    EXPECT_EQ(0xFFFFFFFBu, offset.first);  // -5 is below 5 as a signed number
    EXPECT_EQ(5u, offset.second);
    EXPECT_EQ(0x80000000u, wide.first);
    EXPECT_EQ(0x7FFFFFFFu, wide.second);
    const vector<unsigned int>& vlans = *reinterpret_cast<const vector<unsigned int>*>(
        static_cast<char*>(o->record()) + t->slot("vlans")->offset);
    ASSERT_EQ(3u, vlans.size());
    // The text in the default list is no number and becomes 0, but it keeps its place, so the list
    // still has three entries.
    EXPECT_EQ(0u, vlans[1]);
    nv::message out;
    t->packer->pack(out, o);
    // The upper half travels in a field of its own, id 2, beside the lower half in id 1.
    EXPECT_EQ(65535u, out.getU32(nv::keyOf(2, TAG_U32), 0));
    EXPECT_EQ(3u, out.countU32Array(nv::keyOf(6, TAG_U32_ARRAY)));
    nv::message in;
    in.setU32(nv::keyOf(1, TAG_U32), 80);
    t->packer->unpack(in, o);
    EXPECT_EQ(80u, valueAt<NumberPair>(o, *t->slot("ports")).first);
    o->release();
}

}  // namespace

namespace {

// Records what the type's packer hands it: the message of each unpack and the
// nested defaults message.
class RecordingPacker : public Packer {
public:
    // Key 1 is read in both calls, so the two fields show which message arrived by which way. A
    // message without the key records 0.
    void unpack(const nv::message& m, void*) override { plain = m.getU32(nv::keyOf(1, TAG_U32), 0); }
    void unpackNested(const nv::message& m, void*) override { nested = m.getU32(nv::keyOf(1, TAG_U32), 0); }
    void pack(nv::message&, const void*) override {}
    // Answering false does not keep the type's packer from calling unpack; the test below relies
    // on that.
    bool isIn(const nv::message&) override { return false; }
    void clear(nv::message&) override {}
    void setValue(void*, const void*) override {}
    void getValue(const void*, void*) override {}
    uint32_t plain = 0;
    uint32_t nested = 0;
};

TEST(GenericPacker, TheDefaultsMessageGoesToEveryBoundPacker)
{
    CType t;
    t.path = pathOf(2);
    // Field 0x1a with the message type code makes the key 0x2800001A used below, just as the id
    // 'm7' gives 0x28000007.
    t.defaultsField = 0x1a;
    SizedSlot* s = new SizedSlot("v", 4);
    RecordingPacker* p = new RecordingPacker();
    s->setPacker(p);
    t.add(*s);
    t.resolve();
    DescriptorObject* o = t.createObject();
    o->retain();
    nv::message defaults;
    defaults.setU32(nv::keyOf(1, TAG_U32), 42);
    nv::message m;
    m.setU32(nv::keyOf(1, TAG_U32), 7);
    t.packer->unpack(m, o);
    EXPECT_EQ(7u, p->plain);
    EXPECT_EQ(0u, p->nested);  // no defaults field: step left out
    m.setMessage(0x2800001Au, defaults);
    t.packer->unpack(m, o);
    EXPECT_EQ(42u, p->nested);
    o->release();
}

}  // namespace

#include "gen/holders/icon_list.h"

namespace {

// Returns the last type of the document, so a parent written first can serve the type under test.
// The list keeps ownership, and the result is null when nothing was loaded.
CType* loadOne(LoadedTypes& types, const char* doc)
{
    loadTypes(types, doc, strlen(doc));
    return types.types.empty() ? nullptr : types.types.back().get();
}

TEST(TypeBuilders, EdgeCasesOfAddingInheritingAndLookingUp)
{
    CType t;
    SNumber& later = snumber("later", nullptr);
    // A false condition leaves the slot out and its index at -1, so the same slot can be offered
    // again. Once added it has an index, and a further add is refused.
    t.add(false, later);
    EXPECT_EQ(-1, later.index);  // not added: may be added later
    t.add(true, later);
    EXPECT_EQ(0, later.index);
    LogCapture log;
    t.add(later);  // already added
    CType child;
    child.add(snumber("x", nullptr));
    child.inherit(&t);  // has slots already
    CType withCondition;
    // A condition counts as content just as a slot does, and inherit wants an empty type.
    withCondition.add(*scond("c"));
    withCondition.inherit(&t);  // has conditions already
    t.icon(3, 0);
    CIconList* other = new CIconList();
    t.icons(*other);  // has a list already
    // The type already made its own list for icon 3, so it did not take this one and the test
    // still owns it.
    delete other;
    // One assert line for each refused call, in the order of the calls. Each refusal leaves the
    // type as it was: the child has no parent and t has one slot.
    EXPECT_EQ(
        "ASSERT in gen/type:726\nASSERT in gen/type:717\nASSERT in gen/type:718\nASSERT in gen/type:827\n",
        log.text());
    EXPECT_EQ(nullptr, child.parent);
    EXPECT_EQ(1u, t.slots.size());
}

TEST(TypeBuilders, LookupsPassOverPseudoSlots)
{
    LoadedTypes types;
    CType* t = loadOne(types, "[{title:'T', c:[{type:'tab', name:'x'}, {type:'number', name:'x'}]}]");
    ASSERT_TRUE(t);
    // The tab stands earlier in the slot list and has the same name, yet the lookup gives the
    // number, which holds a value.
    EXPECT_EQ(t->slots[1], t->slot("x"));
}

// An inline tab leaves the layout at 0. With a tab and a grid cell in one type the later one
// decides: 2 when the cell is last, 1 when the tab is. An inherited cell layout of 2 stays even
// when the child adds a tab.
TEST(TypeBuilders, FormLayoutFollowsTabsAndGridCellsInSlotOrder)
{
    struct Case {
        const char* doc;
        uint32_t layout;
    } cases[] = {
        {"[{title:'A', c:[{type:'tab', name:'t', inline:1}]}]", 0},
        {"[{title:'B', c:[{type:'tab', name:'t'}, {type:'gridcell'}]}]", 2},
        {"[{title:'C', c:[{type:'gridcell'}, {type:'tab', name:'t'}]}]", 1},
        {"[{title:'P', c:[{type:'gridcell'}]}, {title:'D', inherit:'P', c:[{type:'tab', name:'t'}]}]", 2},
    };
    for (const Case& c : cases) {
        LoadedTypes types;
        CType* t = loadOne(types, c.doc);
        ASSERT_TRUE(t) << c.doc;
        EXPECT_EQ(c.layout, t->formLayout) << c.doc;
    }
}

TEST(TypeBuilders, ViewsNeverGrowAndHoldTheirViews)
{
    // Made on the heap so that the test can end the list's life early and count the references
    // left.
    Views* views = new Views(2);
    SNumber& s = snumber("s", nullptr);
    Reference<FakeView> a(new FakeView("a")), b(new FakeView("b"));
    // An index past the two places is ignored: the list keeps its size, holds no reference to the
    // view, and gives null when asked for that place.
    s.index = 5;
    views->add(&s, a.get());
    EXPECT_EQ(2u, views->size());
    EXPECT_EQ(nullptr, views->at(5));
    s.index = 1;
    views->add(&s, a.get());
    views->add(&s, b.get());
    EXPECT_EQ(static_cast<IView*>(b.get()), views->at(1));
    // The replaced view was let go, the kept one is held until the list goes.
    EXPECT_EQ(1, a->refCount());
    EXPECT_EQ(2, b->refCount());
    delete views;
    EXPECT_EQ(1, b->refCount());
    // This slot never joined a type that would own it, so the test disposes of it by taking and
    // dropping a reference.
    s.retain();
    s.release();
}

}  // namespace
