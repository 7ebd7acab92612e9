// The enumerated, structured and list kinds from descriptor fixtures: the text, view,
// filter and packing each produces, the union's selector and single bindings, element
// records of nested messages that round-trip unchanged, copies of every list, the
// presence byte's three states, and the refusals of malformed descriptors.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/message/message.h"
#include "gen/skin.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/slot.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recording_pane.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/recorded/recorded_view.h"
#include "vuz/view/view.h"

namespace {

using namespace kinds;

// A value's position in the map is its number: red is 0, green 1, blue 2. The tests paste this
// text into each descriptor that needs an enum, so adding or reordering entries changes the
// expected texts further down.
const char kColours[] = "values:{type:'static',map:['red','green','blue']}";

// ---- enm, bool, set ----------------------------------------------------------------------

TEST(StructuredKinds, EnumBoolAndSetTextsFiltersAndPacking)
{
    // The digits of an id are hexadecimal: 'u10' is looked up below as u32Key(0x10) and 'b11' as
    // boolKey(0x11). With def:2 the enum starts at the third value, blue.
    Loaded l(std::string("{type:'enm',name:'colour',id:'u10',def:2,") + kColours +
             "},"
             "{type:'bool',name:'on',id:'b11',def:1},"
             "{type:'bool',name:'bit',id:'u12',bit:4},"
             "{type:'set',name:'flags',id:'u13'," +
             kColours + "},{type:'set',name:'small',id:'u14',small:1," + kColours + "}");
    ASSERT_TRUE(l.o);
    EXPECT_EQ("blue", l.text("colour"));
    EXPECT_EQ("yes", l.text("on"));
    EXPECT_EQ("no", l.text("bit"));
    // Writes straight into the record, past unpacking, to put in a number that the three-entry map
    // has no name for. The text becomes "unknown", but the number itself stays and is packed as 7
    // further down.
    l.at<uint32_t>("colour") = 7;
    EXPECT_EQ("unknown", l.text("colour"));
    EXPECT_TRUE(l.slot("colour")->filter());
    EXPECT_TRUE(l.slot("on")->filter());
    EXPECT_TRUE(l.slot("flags")->filter());
    EXPECT_EQ(2, static_cast<SSet*>(l.slot("flags"))->columns);  // the default
    // small:1 brings the column count down from 2 to 0; the two set descriptors otherwise differ
    // only in name and id.
    EXPECT_EQ(0, static_cast<SSet*>(l.slot("small"))->columns);

    nv::message in;
    // 0x14 is 10100 in binary, so it has both the mask 0x04 and bit number 4 (0x10) set; the
    // boolean over field 0x12 turns from "no" to "yes".
    in.setU32(u32Key(0x12), 0x14);
    in.setU32(u32Key(0x13), 5);
    // The message carries neither 0x10 nor 0x11, and unpacking leaves slots alone when their field
    // is absent. The checks after packing rely on this: colour is still the 7 written above and on
    // is still its default of true.
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ("yes", l.text("bit"));
    // A set lives in the record as a NumberPair, with the received bits in first; reading it as a
    // plain uint32_t would give the wrong type.
    EXPECT_EQ(5u, l.at<NumberPair>("flags").first);
    nv::message out = l.pack();
    EXPECT_EQ(7u, out.getU32(u32Key(0x10), 0));
    EXPECT_TRUE(out.getBool(boolKey(0x11), false));
    EXPECT_EQ(5u, out.getU32(u32Key(0x13), 0));
}

TEST(StructuredKinds, EnumBoolAndSetViews)
{
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so none of the view expectations below run on
    // Windows.
    GTEST_SKIP() << "the stand-in views are the host build's";
#endif
    Loaded l(std::string("{type:'enm',name:'colour',id:'u10',") + kColours +
             "},"
             "{type:'enm',name:'radio',id:'u11',radio:1," +
             kColours +
             "},"
             "{type:'enm',name:'nameless',id:'u12'},"
             "{type:'bool',name:'on',id:'b13'},"
             "{type:'set',name:'flags',id:'u14'," +
             kColours + "}");
    ASSERT_TRUE(l.o);
    // Neither option is given in the descriptor, so this line also fixes the defaults: sorting by
    // name is on and noFallback is off.
    EXPECT_EQ("enumView(colour) sortByName=1 noFallback=0", l.view("colour"));
    // Only the first 16 characters, the view's kind and slot name, are compared. Whatever the
    // recorded view prints after them may change without breaking the test.
    EXPECT_EQ("radioView(radio)", l.view("radio").substr(0, 16));
    EXPECT_EQ("checkBoxView(on)", l.view("on"));
    // The second argument asks for the read-only form of the view. A boolean changes to another
    // check box, while a set changes to the multiView that lists use, with min=-1.
    EXPECT_EQ("readOnlyCheckBoxView(on)", l.view("on", true));
    EXPECT_EQ("smallSetView(flags)", l.view("flags").substr(0, 19));
    EXPECT_EQ("multiView(flags) min=-1 max=0 autoHide=0 presence=0", l.view("flags", true));
    // Opened only now because the log is compared as a whole, so it must hold just the complaint
    // about the nameless enum. That enum loads without values and fails only when a view is
    // requested, unlike a set, which is refused at load.
    LogCapture log;
    EXPECT_EQ("none", l.view("nameless"));
    EXPECT_EQ("senum(\"nameless\") does not have values\n", log.text());
}

TEST(StructuredKinds, SetWithoutValuesIsRefused)
{
    // The capture must exist before the descriptor is loaded, since the refusal is logged during
    // loading.
    LogCapture log;
    Loaded l("{type:'set',name:'flags',id:'u14'},{type:'bool',name:'on',id:'b13'}");
    ASSERT_TRUE(l.o);
    // Refusal is per slot: the object is still created, the bad slot is missing from it, and the
    // slot that follows it in the descriptor is there.
    EXPECT_EQ(nullptr, l.slot("flags"));
    EXPECT_NE(nullptr, l.slot("on"));
    EXPECT_NE(std::string::npos, log.text().find("ERROR: sset flags has no enum!\nASSERT in gen/slots:3970\n"))
        << log.text();
}

TEST(StructuredKinds, AnEnumWhoseOtherValueSlotCannotBeMadeIsRefused)
{
    // Four ways for "c" to yield no slot: an unknown type name, a type that gives no slot here, an
    // object with no type, and a plain number. Only the unknown name makes the slot factory log
    // something of its own before the enum's error.
    struct Case {
        const char* c;
        const char* factoryLog;  // what the slot factory said first
    } cases[] = {
        {"{type:'nosuchkind',name:'x'}", "unknown slot type nosuchkind\nASSERT in gen/slots:12261\n"},
        {"{type:'cond',on:'on'}", ""},
        {"{name:'x'}", ""},
        {"5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        LogCapture log;
        Loaded l(std::string("{type:'enm',name:'colour',id:'u10',c:") + c.c + "," + kColours +
                 "},{type:'bool',name:'on',id:'b13'}");
        ASSERT_TRUE(l.o);
        EXPECT_EQ(nullptr, l.slot("colour"));
        EXPECT_NE(nullptr, l.slot("on"));
        // The whole log is compared, not searched, so an extra message or a changed order of the
        // factory's and the enum's lines fails the case.
        EXPECT_EQ(std::string(c.factoryLog) +
                      "ERROR: enm <colour>: its \"c\" is no slot\nASSERT in gen/slots:3701\n",
                  log.text());
    }
    // A later "c" that is a slot replaces the one that was not.
    Loaded l(std::string("{type:'enm',name:'colour',id:'u10',c:{name:'x'},c:{type:'number',name:'colour'},") +
             kColours + "}");
    ASSERT_TRUE(l.o);
    EXPECT_NE(nullptr, l.slot("colour"));
}

TEST(StructuredKinds, TupleTextsAndColumns)
{
    Loaded l(std::string("{type:'tuple',name:'t',c:[{type:'enm',name:'a',id:'u1',") + kColours +
             "},{type:'enm',name:'b',id:'u2'," + kColours + "},{type:'bool',name:'c',id:'b3'}]},"
             "{type:'tuple',name:'s',separate:1,sep:'-',c:[{type:'enm',name:'d',id:'u4'," + kColours +
             "},{type:'enm',name:'e',id:'u5'," + kColours + "}]}");
    ASSERT_TRUE(l.o);
    // Sub-slots of a tuple have their own places in the outer record and are reached by their own
    // names. The third, c, is left untouched at false, which gives the closing "no".
    l.at<uint32_t>("a") = 1;
    l.at<uint32_t>("b") = 2;
    EXPECT_EQ("green/blue/no", l.text("t"));  // three texts joined by "/"
    RecordingPane pane;
    // A plain tuple adds one column under its own name and none for its parts. With separate:1 it
    // is the other way round: d and e get columns and s gets none. The space after each name in
    // the searches keeps a short name from matching a longer one.
    l.t->addColumns(nullptr, &pane);
    std::string columns = pane.text();
    EXPECT_NE(std::string::npos, columns.find("column t ")) << columns;
    EXPECT_EQ(std::string::npos, columns.find("column s ")) << columns;
    EXPECT_NE(std::string::npos, columns.find("column d ")) << columns;
    EXPECT_NE(std::string::npos, columns.find("column e ")) << columns;
    EXPECT_EQ(std::string::npos, columns.find("column a ")) << columns;
#ifndef _WIN32
    EXPECT_EQ("pairView(s)", l.view("s").substr(0, 11));
#endif
}

// ---- union -------------------------------------------------------------------------------

const char kUnion[] =
    "{type:'union',name:'u',id:'u1',mapping:[5,9],c:["
    "{type:'enm',name:'a',id:'u10',values:{type:'static',map:['zero','one']}},"
    "{type:'bool',name:'b',id:'b11'},"
    "{type:'enm',name:'c',id:'u12',values:{type:'static',map:['x','y']}}]}";

// The union has its own field, u1, holding the selector, and three cases with a field each.
// Unpacking looks up the selector first, and then only the chosen case is read, shown and packed.
TEST(UnionKind, SelectorChoosesWhatIsReadShownAndSent)
{
    Loaded l(kUnion);
    ASSERT_TRUE(l.o);
    SUnion* u = static_cast<SUnion*>(l.slot("u"));
    // The mapping names selectors for the first two cases only. The third falls back on its own
    // index, so the list becomes 5, 9, 2.
    EXPECT_EQ((std::vector<uint32_t>{5, 9, 2}), std::vector<uint32_t>(u->selectors.begin(), u->selectors.end()));
    EXPECT_EQ(3u, l.at<uint32_t>("u"));  // no "def": the number of sub-slots

    nv::message in;
    in.setU32(u32Key(1), 5);
    in.setU32(u32Key(0x10), 1);
    in.setBool(boolKey(0x11), true);  // not the chosen case: not read
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ(1u, l.at<uint32_t>("a"));
    // Reads the boolean's byte directly. It must still be 0 although the message holds true under
    // 0x11, because selector 5 picks case a.
    EXPECT_EQ(0, l.record()[l.slot("b")->offset]);
    EXPECT_EQ("one", l.text("u"));
    nv::message out = l.pack();
    EXPECT_EQ(5u, out.getU32(u32Key(1), 0));
    // The fallback of 7 differs from the expected 1, so a field missing from the packed message
    // cannot pass for a correct one.
    EXPECT_EQ(1u, out.getU32(u32Key(0x10), 7));
    EXPECT_FALSE(out.hasBool(boolKey(0x11)));
    EXPECT_FALSE(out.hasU32(u32Key(0x12)));

    // Same message, other selector: 9 picks case b, so the 0x11 field ignored a moment ago is now
    // read and the union's text becomes "yes".
    in.setU32(u32Key(1), 9);
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ("yes", l.text("u"));
}

TEST(UnionKind, ASelectorWithoutACaseIsUnknownAndSentBackAsReceived)
{
    Loaded l(kUnion);
    ASSERT_TRUE(l.o);
    nv::message in;
    // 77 is neither in the mapping nor the index given to the third case, so no case matches.
    in.setU32(u32Key(1), 77);
    in.setU32(u32Key(0x10), 1);
    LogCapture log;
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ("u did not find mapping 77\n", log.text());
    EXPECT_EQ(0u, l.at<uint32_t>("a"));  // nothing read through a case not chosen
    EXPECT_EQ("unknown", l.text("u"));
    // The convertor is given the address of the slot's own value, the record plus the slot's
    // offset, and not the start of the record.
    IConvertor* c = l.slot("u")->convertor();
    EXPECT_FALSE(c->isSet(l.record() + l.slot("u")->offset));
    nv::message out = l.pack();
    // The unmatched selector survives a round trip, so packing an object with a selector this
    // descriptor does not know sends 77 back and no case's field with it.
    EXPECT_EQ(77u, out.getU32(u32Key(1), 0));
    EXPECT_FALSE(out.hasU32(u32Key(0x10)));
    EXPECT_FALSE(out.hasBool(boolKey(0x11)));
    EXPECT_FALSE(out.hasU32(u32Key(0x12)));
}

TEST(UnionKind, SingleBindingChoosesByThePresentField)
{
    // With single:1 the union has no id and so no selector field. The sub-slot whose field is
    // present in the message becomes the choice, stored as its index: 0x11 belongs to b, so the
    // value is 1.
    Loaded l("{type:'union',name:'u',single:1,c:["
             "{type:'enm',name:'a',id:'u10',values:{type:'static',map:['zero','one']}},"
             "{type:'bool',name:'b',id:'b11'}]}");
    ASSERT_TRUE(l.o);
    nv::message in;
    in.setBool(boolKey(0x11), true);
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ(1u, l.at<uint32_t>("u"));
    EXPECT_EQ("yes", l.text("u"));
    nv::message out = l.pack();
    // Packing writes the chosen case's field alone; its presence is what lets the receiver make
    // the same choice.
    EXPECT_TRUE(out.getBool(boolKey(0x11), false));
    EXPECT_FALSE(out.hasU32(u32Key(0x10)));
    // Nothing present changes nothing.
    l.t->packer->unpack(nv::message(), l.o);
    EXPECT_EQ(1u, l.at<uint32_t>("u"));

    LogCapture log;
    // The tuple has no id, so it offers no field of its own whose presence could select it. The
    // union as a whole is refused, not just that sub-slot.
    Loaded bad("{type:'union',name:'u',single:1,c:[{type:'enm',name:'a',id:'u10'},{type:'tuple',name:'t'}]}");
    EXPECT_EQ(nullptr, bad.slot("u"));
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:4314")) << log.text();
}

// ---- object ------------------------------------------------------------------------------

TEST(ObjectKind, NestedMessageOrOwnFieldsRoundTripAndCopy)
{
    // The id decides where the fields travel. inner has one, so its fields sit in a nested message
    // under 0x40 with keys of their own; merged has none, so its flag is read from and written to
    // the outer message directly.
    Loaded l("{type:'object',name:'inner',id:'m40',c:["
             "{type:'enm',name:'v',id:'u1',values:{type:'static',map:['a','b']}},"
             "{type:'multinumber',name:'list',id:'U2',c:{type:'number'}}]},"
             "{type:'object',name:'merged',c:[{type:'bool',name:'flag',id:'b9'}]}");
    ASSERT_TRUE(l.o);
    nv::message nested;
    nested.setU32(u32Key(1), 1);
    nested.setU32Array(nv::keyOf(2, TAG_U32_ARRAY), u32s({3, 4}));
    nv::message in;
    in.setMessage(nv::keyOf(0x40, TAG_MESSAGE), nested);
    in.setBool(boolKey(9), true);
    l.t->packer->unpack(in, l.o);
    nv::message out = l.pack();
    ASSERT_TRUE(out.hasItem(nv::keyOf(0x40, TAG_MESSAGE)));
    nv::message back = out.getMessage(nv::keyOf(0x40, TAG_MESSAGE), nv::message());
    EXPECT_EQ(1u, back.getU32(u32Key(1), 0));
    EXPECT_EQ((std::vector<unsigned int>{3, 4}), std32(back.getU32Array(nv::keyOf(2, TAG_U32_ARRAY))));
    EXPECT_TRUE(out.getBool(boolKey(9), false));

    // The object is reference counted: the test takes its own reference here and gives it back at
    // the end, after the last use of the copy's record.
    DescriptorObject* copy = l.t->createObject();
    copy->retain();
    // Destination comes first, then source. Both are starts of whole records, and the slot adds
    // its own offset; passing an address that already includes the offset would shift it twice.
    l.slot("inner")->copy(copy->record(), l.record());
    l.slot("merged")->copy(copy->record(), l.record());
    nv::message copied;
    // The copy is checked by packing it, which goes through the nested object and its list, so
    // values that did not reach the copy show up as missing fields.
    l.t->packer->pack(copied, copy);
    back = copied.getMessage(nv::keyOf(0x40, TAG_MESSAGE), nv::message());
    EXPECT_EQ(1u, back.getU32(u32Key(1), 0));
    EXPECT_EQ((std::vector<unsigned int>{3, 4}), std32(back.getU32Array(nv::keyOf(2, TAG_U32_ARRAY))));
    EXPECT_TRUE(copied.getBool(boolKey(9), false));
    copy->release();
}

namespace {

// What an object's container is asked for.
class OuterOwner : public IObjectOwner {
public:
    void addObjectListener(IObject*, EventListener*) override {}
    void removeObjectListener(IObject*, EventListener*) override {}
    // Keeps the bare pointer without taking a reference. The test only compares it with the outer
    // object while that object is alive.
    void submit(IObject* o, EventListener*) override { submitted = o; }
    void refresh(IObject* o, uint32_t) override { refreshed = o; }
    bool policiesKnown() override { return true; }
    // This answer and the "outer" type key let the test see that a question put to the nested
    // object's owner is answered by the outer object's container.
    bool canChange() override { return false; }
    string getTypeKey() override { return string("outer"); }
    IObject* submitted = nullptr;
    IObject* refreshed = nullptr;
};

// Counts map events of kind MAP_CHANGED. The dynamic_cast gives null for other classes of event,
// which are then ignored.
struct ChangeCount : EventListener {
    void onEvent(IEvent* e) override
    {
        MapEvent* m = dynamic_cast<MapEvent*>(e);
        if (m && m->getKind() == MAP_CHANGED)
            ++changes;
    }
    int changes = 0;
};

}  // namespace

// A form shows a nested object as an object of its own: it follows the nested object
// through its owner, which hears of every new reading of the outer object, and what it
// sends or refreshes goes to the outer object's container.
TEST(ObjectKind, TheNestedObjectsOwnerTellsItsListenersAndForwardsToTheOuterObject)
{
    Reference<OuterOwner> container(new OuterOwner);
    // Held outside the inner block so that the owner can still be asked for its listener count
    // once the outer object has been released.
    Reference<NestedObjectOwner> owner;
    {
        // Declared before l, so leaving the block would destroy it after l and the type l holds.
        // That is why it is reset by hand as the last step of the block.
        Reference<IObject> inner;
        Loaded l("{type:'object',name:'inner',id:'m40',c:[{type:'number',name:'v',id:'u1'}]},"
                 "{type:'object',name:'merged',c:[{type:'bool',name:'flag',id:'b9'}]}");
        ASSERT_TRUE(l.o);
        // The container has to be set before the type key and canChange are asked for through the
        // nested object, since the nested owner passes both questions on to it.
        l.o->setOwner(container.get());
        SObject* slot = dynamic_cast<SObject*>(l.slot("inner"));
        ASSERT_TRUE(slot);
        inner = slot->nested(l.record());
        ASSERT_TRUE(inner);
        owner = slot->nestedOwner;
        ASSERT_EQ(owner.get(), inner->getOwner());
        EXPECT_EQ("outer", str(inner->getOwner()->getTypeKey()));
        EXPECT_FALSE(inner->getOwner()->canChange());

        Reference<ChangeCount> form(new ChangeCount), other(new ChangeCount);
        // Listeners are registered per nested object: the object passed here is the key under
        // which the owner files them, as the listener counts further down show.
        inner->getOwner()->addObjectListener(inner, form);
        inner->getOwner()->addObjectListener(inner, other);
        nv::message nested;
        nested.setU32(u32Key(1), 7);
        nv::message in;
        in.setMessage(nv::keyOf(0x40, TAG_MESSAGE), nested);
        l.t->packer->unpack(in, l.o);
        // One unpack that contains the nested message gives each listener exactly one change
        // event, however many fields were read.
        EXPECT_EQ(1, form->changes);
        EXPECT_EQ(1, other->changes);
        // A reading without the nested message leaves the nested object as it was.
        l.t->packer->unpack(nv::message(), l.o);
        EXPECT_EQ(1, form->changes);
        // Removing one listener must not disturb the other: the next reading takes form to 2 while
        // other stays at 1.
        inner->getOwner()->removeObjectListener(inner, other);
        l.t->packer->unpack(in, l.o);
        EXPECT_EQ(2, form->changes);
        EXPECT_EQ(1, other->changes);
        // The other nested object has listeners of its own.
        SObject* merged = dynamic_cast<SObject*>(l.slot("merged"));
        IObject* flags = merged->nested(l.record());
        EXPECT_EQ(0u, merged->nestedOwner->listenerCount(flags));
        EXPECT_EQ(1u, owner->listenerCount(inner));

        // The nested object is passed in, but the container must receive the outer one, since that
        // is the object it knows. Refreshing follows the same rule.
        inner->getOwner()->submit(inner, nullptr);
        EXPECT_EQ(static_cast<IObject*>(l.o), container->submitted);
        inner->getOwner()->refresh(inner, 0);
        EXPECT_EQ(static_cast<IObject*>(l.o), container->refreshed);
        inner->getOwner()->removeObjectListener(inner, form);

        // The outer object goes; a window still holding the nested object finds no owner.
        l.o->release();
        // Cleared because the reference was just given up, so l no longer points at the released
        // object. inner stays valid through its own reference, but its owner must now be null.
        l.o = nullptr;
        EXPECT_EQ(nullptr, inner->getOwner());
        EXPECT_EQ(0u, owner->listenerCount(inner));
        inner = nullptr;  // before its type
    }
}

// ---- lists -------------------------------------------------------------------------------

// Nested messages with an optional sub-field present in some elements only.
const char kRecords[] =
    "{type:'multi',name:'rules',id:'M20',c:{type:'tuple',c:["
    "{type:'enm',name:'action',id:'u1',values:{type:'static',map:['accept','drop']}},"
    "{type:'bool',name:'log',id:'b2',opt:1},"
    "{type:'multibits',name:'ports',id:'u3',maskid:'u4',c:{type:'number'}}]}}";

// log has three states: negative leaves the field out, 0 sends false, any other value sends true.
// This is how the optional sub-field is made present in some elements only.
nv::message element(uint32_t action, int log, uint32_t ports, uint32_t mask)
{
    nv::message m;
    m.setU32(u32Key(1), action);
    if (log >= 0)
        m.setBool(boolKey(2), log != 0);
    m.setU32(u32Key(3), ports);
    m.setU32(u32Key(4), mask);
    return m;
}

// Each element is flattened to bytes first, because a message array holds serialized messages. The
// key 0x20 matches the id 'M20' in the descriptor.
nv::message withElements(const std::vector<nv::message>& elements)
{
    vector<nv::bytes> items;
    for (const nv::message& e : elements) {
        nv::bytes flat;
        nv::flatten(e, flat);
        items.push_back(flat);
    }
    nv::message m;
    m.setMessageArray(nv::keyOf(0x20, TAG_MESSAGE_ARRAY), items);
    return m;
}

// Turns each element into action/log/ports/mask in decimal. A dash marks an absent log field and
// 99 an absent number, so a field that was dropped can be told from one sent as false or 0.
std::vector<std::string> elementsOf(const nv::message& m)
{
    std::vector<std::string> out;
    for (const nv::bytes& b : m.getMessageArrayRef(nv::keyOf(0x20, TAG_MESSAGE_ARRAY))) {
        nv::message e(b.data(), b.size());
        std::string s = std::to_string(e.getU32(u32Key(1), 99)) + "/" +
                        (e.hasBool(boolKey(2)) ? (e.getBool(boolKey(2), false) ? "1" : "0") : "-") + "/" +
                        std::to_string(e.getU32(u32Key(3), 99)) + "/" + std::to_string(e.getU32(u32Key(4), 99));
        out.push_back(s);
    }
    return out;
}

TEST(ListKinds, NestedMessagesRoundTripUnchanged)
{
    Loaded l(kRecords);
    ASSERT_TRUE(l.o);
    // The values catch changes that look harmless. In the first element ports 0x81 has no bit in
    // common with mask 0x2, so masking the value would give 0 instead of 129. The others have
    // ports or mask at 0, which must still be sent and not left out.
    nv::message in = withElements({element(0, -1, 0x81, 0x2), element(1, 1, 0, 0xFF), element(1, -1, 7, 0)});
    l.t->packer->unpack(in, l.o);
    IArrayAccessor* a = static_cast<SMulti*>(l.slot("rules"))->accessor();
    EXPECT_EQ(3u, a->count(l.record() + l.slot("rules")->offset));
    std::vector<std::string> expected{"0/-/129/2", "1/1/0/255", "1/-/7/0"};
    EXPECT_EQ(expected, elementsOf(l.pack()));

    // A copy of the object keeps every element, the bit masks of each included.
    DescriptorObject* copy = l.t->createObject();
    copy->retain();
    l.slot("rules")->copy(copy->record(), l.record());
    nv::message out;
    l.t->packer->pack(out, copy);
    EXPECT_EQ(expected, elementsOf(out));
    copy->release();
}

TEST(ListKinds, CopiesKeepEveryListKind)
{
    // Every list kind gets different numbers, and each value shares no bits with its mask (0x11
    // with 0x22, 0x33 with 0x44). A mask lost, swapped or merged with its value during the copy
    // therefore shows in the result.
    Loaded l("{type:'multibits',name:'bits',id:'u1',maskid:'u2',c:{type:'number'}},"
             "{type:'multitristate',name:'tri',id:'u3',maskid:'u4',c:{type:'tristate'}},"
             "{type:'multistring',name:'names',id:'S5',c:{type:'string'}},"
             "{type:'multinumber',name:'nums',id:'U6',c:{type:'number'}}");
    ASSERT_TRUE(l.o);
    nv::message in;
    in.setU32(u32Key(1), 0x11);
    in.setU32(u32Key(2), 0x22);
    in.setU32(u32Key(3), 0x33);
    in.setU32(u32Key(4), 0x44);
    vector<string> names;
    names.push_back(string("a"));
    names.push_back(string("bc"));
    in.setStringArray(nv::keyOf(5, TAG_STRING_ARRAY), names);
    in.setU32Array(nv::keyOf(6, TAG_U32_ARRAY), u32s({4, 5, 6}));
    l.t->packer->unpack(in, l.o);
    DescriptorObject* copy = l.t->createObject();
    copy->retain();
    for (const char* n : {"bits", "tri", "names", "nums"})
        l.slot(n)->copy(copy->record(), l.record());
    nv::message out;
    l.t->packer->pack(out, copy);
    EXPECT_EQ(0x11u, out.getU32(u32Key(1), 0));
    EXPECT_EQ(0x22u, out.getU32(u32Key(2), 0));
    EXPECT_EQ(0x33u, out.getU32(u32Key(3), 0));
    EXPECT_EQ(0x44u, out.getU32(u32Key(4), 0));
    EXPECT_EQ(2u, out.getStringArray(nv::keyOf(5, TAG_STRING_ARRAY)).size());
    EXPECT_EQ((std::vector<unsigned int>{4, 5, 6}), std32(out.getU32Array(nv::keyOf(6, TAG_U32_ARRAY))));
    copy->release();
}

TEST(ListKinds, PresenceByteSaysWhereTheListCameFrom)
{
    // The second argument adds def:'m30' to the type, which names nested message 0x30 as the place
    // where default values arrive.
    Loaded l("{type:'multinumber',name:'nums',id:'U6',showdef:1,c:{type:'number'}}", ", def:'m30'");
    ASSERT_TRUE(l.o);
    SMulti* s = static_cast<SMulti*>(l.slot("nums"));
    // The presence byte lies directly behind the list in the record, at offset plus listSize. The
    // lambda reads it afresh on each call, and the cast through unsigned char keeps large values
    // from turning negative.
    auto presence = [&] { return (int)(unsigned char)l.record()[s->offset + s->listSize()]; };
    nv::message sent;
    sent.setU32Array(nv::keyOf(6, TAG_U32_ARRAY), u32s({1}));
    l.t->packer->unpack(sent, l.o);
    EXPECT_EQ(1, presence());
    l.t->packer->unpack(nv::message(), l.o);
    // A message with neither the list nor defaults resets the byte to 0, so it describes the
    // latest reading and not an earlier one.
    EXPECT_EQ(0, presence());
    nv::message defaults;
    defaults.setU32Array(nv::keyOf(6, TAG_U32_ARRAY), u32s({8, 9}));
    nv::message withDefaults;
    // The defaults use the same key, 6, as the list itself, only one level down inside 0x30.
    withDefaults.setMessage(nv::keyOf(0x30, TAG_MESSAGE), defaults);
    l.t->packer->unpack(withDefaults, l.o);
    EXPECT_EQ(2, presence());
    EXPECT_EQ((std::vector<unsigned int>{8, 9}), std32(l.at<vector<unsigned int>>("nums")));
    // Sent by the router, the defaults do not replace it.
    sent.setMessage(nv::keyOf(0x30, TAG_MESSAGE), defaults);
    l.t->packer->unpack(sent, l.o);
    // The message now holds both {1} and the defaults {8, 9}. The list sent directly wins, so the
    // byte is 1 and not 2.
    EXPECT_EQ(1, presence());
    EXPECT_EQ((std::vector<unsigned int>{1}), std32(l.at<vector<unsigned int>>("nums")));
}

TEST(ListKinds, ListTextsViewsAndLimits)
{
    Loaded l("{type:'multinumber',name:'nums',id:'U6',min:3,max:0,defsize:2,c:{type:'enm',def:1,"
             "values:{type:'static',map:['zero','one']}}},"
             "{type:'multistring',name:'names',id:'S5',ro:1,hideonempty:1,c:{type:'string'}},"
             "{type:'multinumber',name:'shown',id:'U7',showdef:1,c:{type:'enm',"
             "values:{type:'static',map:['zero','one']}}}");
    ASSERT_TRUE(l.o);
    // defsize:2 creates two elements and each takes the element slot's def:1, which gives {1, 1}
    // and, through the enum, "one, one".
    EXPECT_EQ((std::vector<unsigned int>{1, 1}), std32(l.at<vector<unsigned int>>("nums")));
    EXPECT_EQ("one, one", l.text("nums"));
    EXPECT_TRUE(l.slot("nums")->filter());
#ifndef _WIN32
    EXPECT_EQ("multiView(nums) min=3 max=0 autoHide=0 presence=0", l.view("nums"));
    // The read-only view drops the descriptor's min of 3 and reports -1. The names list gets the
    // same from ro:1 without being asked for a read-only view.
    EXPECT_EQ("multiView(nums) min=-1 max=0 autoHide=0 presence=0", l.view("nums", true));
    EXPECT_EQ("multiView(names) min=-1 max=0 autoHide=1 presence=0", l.view("names"));
    // Without min and max in the descriptor the limits are 0 and 256. showdef:1 is what turns
    // presence on.
    EXPECT_EQ("multiView(shown) min=0 max=256 autoHide=0 presence=1", l.view("shown"));
#endif
}

TEST(ListKinds, PairsOfListsShowAndEditTogether)
{
    Loaded l("{type:'multituple',name:'pairs',sep:':',c:["
             "{type:'multinumber',name:'from',id:'U1',c:{type:'enm',values:{type:'static',map:['a','b','c']}}},"
             "{type:'multinumber',name:'to',id:'U2',c:{type:'enm',values:{type:'static',map:['x','y','z']}}}]}");
    ASSERT_TRUE(l.o);
    // The first list has three entries and the second two: 0 pairs with 2 (a:z), 1 with 1 (b:y),
    // and the third entry, c, is not shown. The descriptor's sep joins the halves of a pair, while
    // ", " separates the pairs.
    l.at<vector<unsigned int>>("from") = u32s({0, 1, 2});
    l.at<vector<unsigned int>>("to") = u32s({2, 1});
    EXPECT_EQ("a:z, b:y", l.text("pairs"));  // as many as the shorter list
    // The tuple has no id of its own. Each list arrives under its own key, and the new lists
    // replace the old ones completely, leaving the single pair b:x.
    nv::message in;
    in.setU32Array(nv::keyOf(1, TAG_U32_ARRAY), u32s({1}));
    in.setU32Array(nv::keyOf(2, TAG_U32_ARRAY), u32s({0}));
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ("b:x", l.text("pairs"));
#ifndef _WIN32
    EXPECT_EQ("multiView(pairs) min=0 max=256 autoHide=0 presence=0", l.view("pairs"));
#endif
    LogCapture log;
    // A tuple with a single list is refused, though that list on its own is well formed.
    Loaded bad("{type:'multituple',name:'pairs',c:[{type:'multinumber',name:'from',id:'U1',c:{type:'number'}}]}");
    EXPECT_EQ(nullptr, bad.slot("pairs"));
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:5435")) << log.text();
}

TEST(ListKinds, MalformedListsAreRefused)
{
    LogCapture log;
    // Three different mistakes: a number list whose id begins with S, a list without an element
    // slot, and a multi with a U id where the good descriptor uses M. The assert codes are
    // searched for separately, so their order in the log does not matter.
    Loaded l("{type:'multinumber',name:'a',id:'S6',c:{type:'number'}},"
             "{type:'multinumber',name:'b',id:'U6'},"
             "{type:'multi',name:'c',id:'U7',c:{type:'number',id:'u1'}},"
             "{type:'bool',name:'on',id:'b13'}");
    ASSERT_TRUE(l.o);
    EXPECT_EQ(nullptr, l.slot("a"));
    EXPECT_EQ(nullptr, l.slot("b"));
    EXPECT_EQ(nullptr, l.slot("c"));
    EXPECT_NE(nullptr, l.slot("on"));
    std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("ASSERT in gen/slots:5511")) << text;
    EXPECT_NE(std::string::npos, text.find("ASSERT in gen/slots:5284")) << text;
    EXPECT_NE(std::string::npos, text.find("ASSERT in gen/slots:5299")) << text;
}

TEST(NumberTableKind, RowsFromTheListAndPlainRowsOnly)
{
    Loaded l("{type:'numbertable',name:'t',id:'U6',c:[{type:'number',name:'a'},{type:'number',name:'b',def:7}]}");
    ASSERT_TRUE(l.o);
    SNumberTable* t = dynamic_cast<SNumberTable*>(l.slot("t"));
    ASSERT_TRUE(t);
    // Five numbers over two columns make three rows: (1, 2), (3, 4) and a last one with only its
    // first cell filled.
    l.at<vector<unsigned int>>("t") = u32s({1, 2, 3, 4, 5});
    vector<uint32_t> ids;
    vector<IObject*> rows;
    t->loadRows(l.record() + t->offset, ids, rows);
    ASSERT_EQ(3u, rows.size());
    // A row's id is the byte position in the list where its numbers end, at four bytes each: 2, 4
    // and 5 numbers give 8, 16 and 20. The short last row therefore ends at 20, not 24.
    EXPECT_EQ((std::vector<unsigned int>{8, 16, 20}), std32(ids));
    // Takes the offset from the row type, because a cell lies in its row object's record and not
    // in the outer one. memcpy reads the four bytes without relying on their alignment.
    auto cell = [&](uint32_t row, const char* name) {
        uint32_t v;
        memcpy(&v, static_cast<char*>(rows[row]->record()) + t->rowType->slot(name)->offset, 4);
        return v;
    };
    EXPECT_EQ(3u, cell(1, "a"));
    EXPECT_EQ(4u, cell(1, "b"));
    EXPECT_EQ(5u, cell(2, "a"));
    EXPECT_EQ(7u, cell(2, "b"));  // the rest of a short last row as the row type made it
    // loadRows hands over a reference to each row object, so the caller releases them, here while
    // the row type is still alive.
    for (IObject* o : rows)
        o->release();

    LogCapture log;
    // Rows may hold plain values only, so the string column makes the whole table refused, with an
    // error naming that column and its kind. The second table has a lower-case 'u6' where the
    // working one has 'U6'.
    Loaded bad("{type:'numbertable',name:'t',id:'U6',c:[{type:'number',name:'a'},{type:'string',name:'s'}]},"
               "{type:'numbertable',name:'x',id:'u6'}");
    ASSERT_TRUE(bad.o);
    EXPECT_EQ(nullptr, bad.slot("t"));
    EXPECT_EQ(nullptr, bad.slot("x"));
    EXPECT_NE(std::string::npos,
              log.text().find("ERROR: numbertable <t>: row slot <s> of kind string does not hold a plain value"))
        << log.text();
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:5511")) << log.text();
}

}  // namespace
