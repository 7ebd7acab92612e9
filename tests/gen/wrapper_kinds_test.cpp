// The wrapper and reference kinds from descriptor fixtures: "opt" with and without a
// field of its own (the defaults state included), "not", "prefix" inside a tuple,
// "concat" and its refused cycles, "objtype" and the "filter" choices and row test.
#include <gtest/gtest.h>

#include "foundation/enum.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/structured_kinds.h"
#include "gen/slots/wrapper_kinds.h"
#include "gen/type/cmap.h"
#include "gen/type/slot_condition.h"
#include "vuz/table/table_column.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/kind_fixture.h"

namespace {

using namespace kinds;

// A bare "values" entry without enclosing braces, so each descriptor below splices it in and
// closes the slot itself. It gives 0, 1 and 2 the texts "zero", "one" and "two"; a number outside
// the map reads "unknown".
const char kNames[] = "values:{type:'static',map:['zero','one','two']}";

// An "opt" without an id has no flag on the wire: its byte in the record is worked out from the
// inner field. The states seen here are 0 for not given, 1 for given and 2 for a value taken from
// the type's defaults.
TEST(OptKind, OwnBindingFollowsTheInnerField)
{
    // Neither "opt" has an id, so "o" depends on u5 and "d" on u6. The digits of an id are
    // hexadecimal: 'm30' is the message field keyed 0x30 below, which carries the defaults.
    Loaded l(std::string("{type:'opt',name:'o',c:{type:'enm',name:'v',id:'u5',") + kNames +
                 "}},{type:'opt',name:'d',def:1,showdef:1,c:{type:'enm',name:'w',id:'u6'," + kNames + "}}",
             ", def:'m30'");
    ASSERT_TRUE(l.o);
    EXPECT_EQ(0, l.at<uint8_t>("o"));
    EXPECT_EQ(1, l.at<uint8_t>("d"));  // "def": a new object has its value given
    // The inner value is 0, which would read "zero", but a flag of 0 leaves the whole text empty.
    EXPECT_EQ("", l.text("o"));

    nv::message in;
    // Only u5 arrives. Its presence sets "o" to 1, while the missing u6 takes "d" from its initial
    // 1 to not given, which the packed message confirms.
    in.setU32(u32Key(5), 2);
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ(1, l.at<uint8_t>("o"));
    EXPECT_EQ("two", l.text("o"));
    EXPECT_EQ("two", str(l.slot("o")->valueText(l.record())));
    nv::message out = l.pack();
    EXPECT_EQ(2u, out.getU32(u32Key(5), 0));
    EXPECT_FALSE(out.hasU32(u32Key(6)));  // not given: cleared

    // A value from the type's defaults shows, and is not sent back as given.
    nv::message defaults;
    defaults.setU32(u32Key(6), 1);
    nv::message withDefaults;
    // The defaults travel as a nested message in the same input, and u6 appears only inside it,
    // never at the top level.
    withDefaults.setMessage(nv::keyOf(0x30, TAG_MESSAGE), defaults);
    l.t->packer->unpack(withDefaults, l.o);
    // The new message has no u5, so unpacking resets the 1 left by the previous message.
    EXPECT_EQ(0, l.at<uint8_t>("o"));
    EXPECT_EQ(2, l.at<uint8_t>("d"));
    // The inner slot does hold the default value; only the flag tells it apart from a given one.
    // Packing must check for 1 and not merely for nonzero, or state 2 would be sent back as u6.
    EXPECT_EQ(1u, l.at<uint32_t>("w"));
    out = l.pack();
    EXPECT_FALSE(out.hasU32(u32Key(6)));
    EXPECT_FALSE(out.hasU32(u32Key(5)));
}

TEST(OptKind, FlagFieldViewsAndRefusal)
{
    // With an id of its own the "opt" reads and writes its flag as bool 7, and the enum keeps u5
    // as a separate field.
    Loaded l(std::string("{type:'opt',name:'o',id:'b7',c:{type:'enm',name:'v',id:'u5',") + kNames + "}}");
    ASSERT_TRUE(l.o);
    nv::message in;
    in.setBool(boolKey(7), true);
    in.setU32(u32Key(5), 1);
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ(1, l.at<uint8_t>("o"));
    EXPECT_EQ(1u, l.at<uint32_t>("v"));
    nv::message out = l.pack();
    EXPECT_TRUE(out.getBool(boolKey(7), false));
    EXPECT_EQ(1u, out.getU32(u32Key(5), 0));  // the inner slot binds its own field
#ifndef _WIN32
    EXPECT_EQ("presenceDefaultView(o) extra= [enumView(v) sortByName=1 noFallback=0]", l.view("o"));
    // Only the first 19 characters, the length of "unsetDisplayView(o)", are compared, so what
    // follows them is not fixed by this test.
    EXPECT_EQ("unsetDisplayView(o)", l.view("o", true).substr(0, 19));
#endif
    // The capture has to exist before the descriptor is loaded, since the refusal is logged during
    // loading.
    LogCapture log;
    // Neither the "opt" nor the tuple inside it has an id, so there is no field from which the
    // flag could follow.
    Loaded bad("{type:'opt',name:'o',c:{type:'tuple',name:'t'}}");
    EXPECT_EQ(nullptr, bad.slot("o"));
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:7777")) << log.text();
}

TEST(NotKind, NegationAndInnerTravelTogether)
{
    // Two forms: "n" negates an inner enum and carries its own bool, while "plain" has no inner
    // slot and shows the bool itself.
    Loaded l(std::string("{type:'not',name:'n',id:'b8',c:{type:'enm',name:'v',id:'u5',") + kNames +
             "}},{type:'not',name:'plain',id:'b9'}");
    ASSERT_TRUE(l.o);
    nv::message in;
    in.setBool(boolKey(8), true);
    in.setU32(u32Key(5), 2);
    l.t->packer->unpack(in, l.o);
    // A set flag puts "!" before the inner text. b9 is absent from the message, so "plain" reads
    // as false, "no".
    EXPECT_EQ("!two", l.text("n"));
    EXPECT_EQ("no", l.text("plain"));
    // Writes the flag straight into the record. The inner value stays 2, so only the "!" goes
    // away; the flag is set again before packing so that both fields can be checked in the output.
    l.at<uint8_t>("n") = 0;
    EXPECT_EQ("two", l.text("n"));
    l.at<uint8_t>("n") = 1;
    nv::message out = l.pack();
    EXPECT_TRUE(out.getBool(boolKey(8), false));
    EXPECT_EQ(2u, out.getU32(u32Key(5), 0));
#ifndef _WIN32
    EXPECT_EQ("notView() [enumView(v) sortByName=1 noFallback=0]", l.view("n"));
    EXPECT_EQ("notView(plain)", l.view("plain"));
#endif
    LogCapture log;
    // Unlike "opt", a "not" cannot borrow the inner field: u5 is there, yet the slot is refused
    // for want of its own id. The log is compared whole, so this must be the only message.
    Loaded bad(std::string("{type:'not',name:'n',c:{type:'enm',name:'v',id:'u5',") + kNames + "}}");
    EXPECT_EQ(nullptr, bad.slot("n"));
    EXPECT_EQ("ERROR: not <n> has no id\n", log.text());
}

TEST(PrefixKind, LeadingTextInsideATuple)
{
    Loaded l(std::string("{type:'tuple',name:'t',sep:' ',c:[{type:'prefix',name:'via',c:{type:'enm',name:'a',id:'u1',") +
             kNames + "}},{type:'enm',name:'b',id:'u2'," + kNames + "}]}");
    ASSERT_TRUE(l.o);
    l.at<uint32_t>("a") = 1;
    l.at<uint32_t>("b") = 2;
    // The prefix text is the slot's name, joined to the inner text with no space: "via" + "one".
    // The tuple's separator comes only between its children, before "two".
    EXPECT_EQ("viaone two", l.text("t"));
    EXPECT_EQ(nullptr, l.slot("via")->createTableColumn());
}

TEST(ConcatKind, JoinsTwoTextsAndRefusesCycles)
{
    // A part of a "concat" may be the name of a slot or an inline descriptor. Named slots are
    // declared before the "concat" that uses them.
    Loaded l(std::string("{type:'enm',name:'a',id:'u1',") + kNames + "},{type:'enm',name:'b',id:'u2'," + kNames +
             "},{type:'concat',name:'ab',first:'a',second:'b',sep:'-'},"
             "{type:'concat',name:'nested',first:{type:'enm',name:'c',id:'u3'," +
             kNames + "},second:'ab',sep:'/'}");
    ASSERT_TRUE(l.o);
    l.at<uint32_t>("a") = 1;
    l.at<uint32_t>("b") = 2;
    EXPECT_EQ("one-two", str(l.slot("ab")->valueText(l.record())));
    // "c" was never set and stays 0, hence "zero"; the second part is the finished text of "ab"
    // with its own separator.
    EXPECT_EQ("zero/one-two", str(l.slot("nested")->valueText(l.record())));
    l.at<uint32_t>("a") = 9;  // "unknown" is a text too; an empty part is what is left out
    EXPECT_EQ("unknown-two", str(l.slot("ab")->valueText(l.record())));

    LogCapture log;
    // Covers a slot naming itself and a pair naming each other. The bool at the end shows that a
    // refused slot does not stop the later ones from loading.
    Loaded self("{type:'concat',name:'x',first:'x',second:'x'},"
                "{type:'concat',name:'p',first:'q'},{type:'concat',name:'q',first:'p'},"
                "{type:'bool',name:'on',id:'b1'}");
    ASSERT_TRUE(self.o);
    EXPECT_EQ(nullptr, self.slot("x"));
    EXPECT_NE(nullptr, self.slot("on"));
    // The first of a pair cannot see the second yet; the second sees the cycle.
    EXPECT_EQ(nullptr, self.slot("q"));
    EXPECT_NE(std::string::npos, log.text().find("ERROR: concat <x> refers to itself")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("ERROR: concat <q> refers to itself")) << log.text();
    // Whether "p" survives is left open, but if it does, its missing part must give an empty text.
    if (Slot* p = self.slot("p")) {
        EXPECT_EQ("", str(p->valueText(self.record())));
    }
}

TEST(PacketKind, BoundAsAStringShownInALargeBox)
{
    Loaded l("{type:'packet',name:'dump',id:'s4'}");
    ASSERT_TRUE(l.o);
    nv::message in;
    in.setString(nv::keyOf(4, TAG_STRING), string("00 01 02"));
    l.t->packer->unpack(in, l.o);
    EXPECT_EQ("00 01 02", l.text("dump"));
#ifndef _WIN32
    EXPECT_EQ("packetView(dump)", l.view("dump"));
#endif
}

TEST(ObjTypeKind, ShowsTheTypesTitle)
{
    // There is no id: the text comes from the type, not from a field of the message.
    Loaded l("{type:'objtype',name:'kind'}");
    ASSERT_TRUE(l.o);
    EXPECT_EQ("T", l.text("kind"));
    Reference<ITableColumn> column(l.slot("kind")->createTableColumn());
    EXPECT_TRUE(column);
}

// A generic map's columns come from the parent type while its rows are objects of the
// subtypes: each row shows its own type's title. An element record of a list has no
// object of its own and shows the type's title without reading one.
TEST(ObjTypeKind, EachRowShowsItsOwnTypesTitle)
{
    // "Rule" is the generic parent, and the number in "kind" selects the subtype whose "typevalue"
    // equals it.
    const char doc[] = "[{type:'map', title:'Rule', path:[40,1], generic:'g', typeon:'kind',"
                       " c:[{type:'number', name:'kind', id:'u1', ro:1}, {type:'objtype', name:'what'},"
                       "    {type:'multi', name:'parts', id:'M20', c:{type:'tuple', c:["
                       "      {type:'objtype', name:'part'}, {type:'number', name:'n', id:'u1'}]}}]},"
                       " {type:'map', title:'Accept', inherit:'g', typevalue:1},"
                       " {type:'map', title:'Drop', inherit:'g', typevalue:2}]";
    LoadedTypes types;
    // The size leaves out the terminating zero of the literal.
    loadTypes(types, doc, sizeof doc - 1);
    CMap* rule = static_cast<CMap*>(types.byTitle("Rule"));
    ASSERT_TRUE(rule && rule->getFactory());
    Slot* what = rule->slot("what");
    ASSERT_TRUE(what);
    Reference<ITableColumn> column(what->createTableColumn());
    ASSERT_TRUE(column);
    const struct {
        uint32_t kind;
        const char* title;
    } rows[] = {{1, "Accept"}, {2, "Drop"}, {7, "Rule"}};
    // Keeps the objects referenced after the loop, because the ordering checks need two of them at
    // once.
    std::vector<Reference<IObject>> objects;
    for (const auto& r : rows) {
        nv::message m;
        m.setU32(u32Key(1), r.kind);
        Reference<IObject> o(rule->getFactory()->create(m));
        ASSERT_TRUE(o);
        EXPECT_EQ(r.title, str(column->getText(o.get()))) << r.kind;
        // The column is given the object and the convertor only its record; both must reach the
        // same subtype title.
        EXPECT_EQ(r.title, str(what->convertor()->format(o->record()))) << r.kind;
        objects.push_back(o);
    }
    // Rows order by the texts.
    EXPECT_TRUE(column->less(objects[0].get(), objects[1].get()));
    EXPECT_FALSE(column->less(objects[1].get(), objects[0].get()));
    IConvertor* c = what->convertor();
    // The title does not depend on a field, so it counts as set and there is no change source to
    // watch.
    EXPECT_TRUE(c->isSet(objects[0]->record()));
    EXPECT_EQ("", str(c->describe()));
    EXPECT_EQ(nullptr, c->changeSource());

    SMulti* parts = dynamic_cast<SMulti*>(rule->slot("parts"));
    ASSERT_TRUE(parts);
    SObjType* part = nullptr;
    // The slot may be an element slot itself or a child of a tuple among them, so both levels are
    // searched and the first match is kept.
    for (Slot* s : parts->elementSlots) {
        if (!part)
            part = dynamic_cast<SObjType*>(s);
        if (STuple* t = dynamic_cast<STuple*>(s))
            for (Slot* c : t->children)
                if (!part)
                    part = dynamic_cast<SObjType*>(c);
    }
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->recordsAreObjects);
    // A zeroed buffer stands for a list element with no object around it. Formatting must take the
    // title from the slot's type, here "Rule", without looking for an object behind the record.
    std::vector<char> element(64, 0);
    EXPECT_EQ("Rule", str(part->convertor()->format(element.data())));
}

TEST(FilterKind, ChoicesAndRowTest)
{
    // The filter offers both named conditions and the plain values of "state". The third entry of
    // "conds" has no "on" and yields no choice.
    Loaded l(std::string("{type:'enm',name:'state',id:'u1',") + kNames +
                 "},{type:'cond',name:'isOne',c:[{on:'state',pred:{type:'number',value:[1]}}]},"
                 "{type:'cond',name:'isTwo',c:[{on:'state',pred:{type:'number',value:[2]}}]},"
                 "{type:'filter',name:'f',filteron:'state',values:{type:'static',map:['zero','one','two']},"
                 "conds:[{name:'One',on:'isOne'},{name:'Two',on:'isTwo'},{name:'skipped'}]}");
    ASSERT_TRUE(l.o);
    SFilter* f = dynamic_cast<SFilter*>(l.slot("f"));
    ASSERT_TRUE(f);
    vector<unsigned int> v;
    f->choices()->values(v);
    // 0xFFFFFFFF is "all", and the conditions count down from there: "One" is 0xFFFFFFFE and "Two"
    // is 0xFFFFFFFD. The values of the map follow under their own numbers.
    EXPECT_EQ((std::vector<unsigned int>{0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0, 1, 2}), std32(v));
    string name;
    f->choices()->name(0xFFFFFFFFu, &name);
    EXPECT_EQ("all", str(name));
    f->choices()->name(0xFFFFFFFDu, &name);
    EXPECT_EQ("Two", str(name));
    // With "state" at 2, "all" and "Two" accept the row and "One" does not; a plain choice is
    // compared with the field itself, so 2 passes and 1 fails.
    l.at<uint32_t>("state") = 2;
    EXPECT_TRUE(f->accepts(l.record(), 0xFFFFFFFFu));
    EXPECT_FALSE(f->accepts(l.record(), 0xFFFFFFFEu));
    EXPECT_TRUE(f->accepts(l.record(), 0xFFFFFFFDu));
    EXPECT_TRUE(f->accepts(l.record(), 2));
    EXPECT_FALSE(f->accepts(l.record(), 1));
    // Choosing a plain value works the other way too: it is written into the filtered field,
    // turning 2 into 1.
    f->initialise(l.record(), 1);
    EXPECT_EQ(1u, l.at<uint32_t>("state"));

    LogCapture log;
    // One filter names an unknown condition and the other an unknown field; both are refused, and
    // the log must hold two different assertions.
    Loaded bad("{type:'filter',name:'f',conds:[{name:'x',on:'nope'}]},{type:'filter',name:'g',filteron:'nope'}");
    EXPECT_EQ(nullptr, bad.slot("f"));
    EXPECT_EQ(nullptr, bad.slot("g"));
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:10454")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:10459")) << log.text();
}

}  // namespace
