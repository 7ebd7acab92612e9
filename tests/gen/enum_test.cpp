// Descriptor enumerations: every kind read from descriptor text, the exported
// factories and paths, the dependent kinds against a fake form, the map-fed kinds
// against an object map served in-process, and the query kind's requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "gen/holders/cenum.h"
#include "gen/holders/slot_views.h"
#include "gen/predicate/predicate.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/descriptor_fixture.h"
#include "tests/link/link_fixture.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"
#include "foundation/listener_list.h"
#include "vuz/view/view.h"

namespace {

// The Doc is local and its nodes die on return, so whatever a test does with the result happens
// after the document is gone. A text that does not parse fails the expectation but does not stop
// the test.
std::unique_ptr<CEnum> read(const char* text)
{
    Doc d(text);
    EXPECT_NE(nullptr, d.root) << text;
    return std::unique_ptr<CEnum>(readEnum(d.root));
}

std::vector<uint32_t> valuesOf(IEnum* e)
{
    vector<unsigned int> v;
    if (e)
        e->values(v);
    return std::vector<uint32_t>(v.begin(), v.end());
}

std::string nameOf(IEnum* e, uint32_t value)
{
    string s;
    if (!e->name(value, &s))
        return "<none>";
    return std::string(s.c_str(), s.length());
}

TEST(EnumReadTest, StaticLists)
{
    std::unique_ptr<CEnum> list = read("{type:'static',map:['a','','c']}");
    ASSERT_TRUE(list);
    IEnum* e = list->get();
    EXPECT_EQ(e, list->get());  // made once
    // In a list the position is the value. The empty text at 1 keeps its position but offers no
    // value, so 'c' stays 2.
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), valuesOf(e));
    EXPECT_EQ("a", nameOf(e, 0));
    EXPECT_EQ("<none>", nameOf(e, 1));
    EXPECT_EQ("c", nameOf(e, 2));
    EXPECT_EQ("<none>", nameOf(e, 3));
    // A static enumeration depends on neither object nor form, so getFor accepts null for both and
    // hands out the same instance as get.
    EXPECT_EQ(e, list->getFor(nullptr, nullptr));
    // A list ends at its first element that is not a string.
    EXPECT_EQ((std::vector<uint32_t>{0}), valuesOf(read("{type:'static',map:['a',7,'c']}")->get()));

    std::unique_ptr<CEnum> table =
        read("{type:'static',map:{'1':'up','2':'','0x3':'x',4:5,'5':'five','1':'again'}}");
    e = table->get();
    // Entry by entry: '1' gives 1, the empty name of '2' drops out, '0x3' is read as decimal up to
    // the x and gives 0, 4:5 is skipped because its name is no string, '5' gives 5, and the second
    // '1' stays as a duplicate. Unlike a list, a table goes on after a bad entry.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 5, 1}), valuesOf(e));
    EXPECT_EQ("up", nameOf(e, 1));  // its first entry
    EXPECT_EQ("x", nameOf(e, 0));
    EXPECT_EQ("<none>", nameOf(e, 2));
}

TEST(EnumReadTest, ComposedKinds)
{
    std::unique_ptr<CEnum> def =
        read("{type:'defenum',defid:4294967295,defname:'none',values:{type:'static',map:['a','b']}}");
    IEnum* e = def->get();
    // The default comes before the inner values, and its id may use the full 32-bit range:
    // 4294967295 is 0xFFFFFFFF.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 0, 1}), valuesOf(e));
    EXPECT_EQ("none", nameOf(e, 0xFFFFFFFF));
    EXPECT_EQ("b", nameOf(e, 1));
    // Without a default name and inner enumeration: the default alone, named "".
    EXPECT_EQ((std::vector<uint32_t>{0}), valuesOf(read("{type:'defenum'}")->get()));

    std::unique_ptr<CEnum> pair =
        read("{type:'pair',c:[{type:'static',map:['a','b']},{type:'static',map:{'1':'one','7':'seven'}}]}");
    e = pair->get();
    // The parts are put one after the other without merging: 0 and 1 from the list, then 1 and 7
    // from the table, so 1 shows up twice.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1, 7}), valuesOf(e));
    EXPECT_EQ("b", nameOf(e, 1));  // the first that knows it
    EXPECT_EQ("seven", nameOf(e, 7));
    EXPECT_EQ((std::vector<uint32_t>{0}),
              valuesOf(read("{type:'pair',c:[{type:'static',map:['a']}]}")->get()));
    // A "c" that is no array still gives an enumeration, just one without values.
    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(read("{type:'pair',c:3}")->get()));
}

TEST(EnumReadTest, RefusedDocumentsAreLogged)
{
    struct Case {
        const char* text;
        const char* log;
    } cases[] = {
        {"{map:['a']}", "node without type\n"},          {"{type:3,map:['a']}", "node without type\n"},
        {"{type:'frob'}", "unknown enum frob\n"},        {"{type:'static'}", "bad static map\n"},
        {"{type:'static',map:'a'}", "bad static map\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the messages of one document out of the comparison for
        // the next.
        LogCapture log;
        EXPECT_EQ(nullptr, read(c.text)) << c.text;
        EXPECT_EQ(c.log, log.text()) << c.text;
    }
    // A refused inner enumeration leaves its holder without values.
    LogCapture log;
    std::unique_ptr<CEnum> def = read("{type:'defenum',defid:3,values:{type:'frob'}}");
    ASSERT_TRUE(def);
    // Only the default id is left, since the inner enumeration of the unknown type could not be
    // made.
    EXPECT_EQ((std::vector<uint32_t>{3}), valuesOf(def->get()));
}

TEST(EnumReadTest, DeepNestingEndsInAnOrderlyRefusal)
{
    // The parser would refuse such a depth, so the nodes are built by hand to reach the limit of
    // readEnum itself. Recursion through all 100000 levels without a limit could use up the stack.
    DeepChain chain(100000, "defenum", "values", "static");
    LogCapture log;
    std::unique_ptr<CEnum> e(readEnum(chain.top));
    // The outermost holder is still returned; it is an inner level that gets refused, and the
    // message appears exactly once.
    ASSERT_TRUE(e);
    EXPECT_EQ("enum nested too deeply\n", log.text());
}

TEST(EnumFactoryTest, FactoriesAndPaths)
{
    // The null pointer ends the list. The empty text does not: it only leaves its position without
    // a value, which gives 0 and 2.
    static const char* const texts[] = {"a", "", "c", nullptr};
    std::unique_ptr<CEnum> list(cenum(texts));
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), valuesOf(list->get()));
    // A null name ends the table, so the 1 beside it is not a value.
    static const MapEntry table[] = {{4, "four"}, {9, "nine"}, {1, nullptr}};
    std::unique_ptr<CEnum> t(cenum(table));
    EXPECT_EQ((std::vector<uint32_t>{4, 9}), valuesOf(t->get()));
    // The two inner enumerations are passed on as raw pointers and the test does not delete them;
    // it keeps only the joined one.
    std::unique_ptr<CEnum> joined(cenum(cenum(texts), cenum(table)));
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 4, 9}), valuesOf(joined->get()));
    std::unique_ptr<CEnum> def(cenum(defenum{cenum(table), 7, "seven"}));
    EXPECT_EQ((std::vector<uint32_t>{7, 4, 9}), valuesOf(def->get()));

    // path returns an array one longer than its ids, closed by 0xFFFFFFFF: path(5) is {5,
    // 0xFFFFFFFF}. The caller gives it back with freePath.
    uint32_t* p1 = path(5);
    EXPECT_EQ(5u, p1[0]);
    EXPECT_EQ(0xFFFFFFFFu, p1[1]);
    uint32_t* p4 = path(1, 2, 3, 4);
    EXPECT_EQ(4u, p4[3]);
    EXPECT_EQ(0xFFFFFFFFu, p4[4]);
    uint32_t* p2 = path(8, 9);
    EXPECT_EQ(0xFFFFFFFFu, p2[2]);
    freePath(p1);
    freePath(p2);
    freePath(p4);
}

// --- kinds fed by object maps ---------------------------------------------------------

const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};

// The table is static so that it outlives the objects whose getCType points at it. That CType
// pointer is really a FakeType, so it may be read only while fakeFinder is installed.
FakeType& itemType()
{
    static FakeType t;
    t.slots["number"] = SlotField{(uint32_t)offsetof(Item::Rec, number), u32ValueKind()};
    return t;
}

// A test Item with a type whose "number" slot is its number.
class TypedItem : public Item {
public:
    CType* getCType() override { return itemType().asCType(); }
    // The cast to IObject* comes before the conversion to void* because the pointer loses its type
    // there. Whoever receives it has to turn it back into the same base, whose address may differ
    // from that of the whole object.
    static void* create(const nv::message&) { return static_cast<IObject*>(new TypedItem); }
};

class MapEnumTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The predicates on "number" find their slot through this finder, which knows how to read
        // the fake types.
        setSlotFieldFinder(fakeFinder);
        router = new TableRouter;
        getLooper()->setProxy(router);
        router->putRow(1, itemRow("one", 1));
        router->putRow(2, itemRow("two", 2));
        // Rows 2 and 3 share the number 2 on purpose: a test for 2 picks two objects, a test for 1
        // picks only the first.
        router->putRow(3, itemRow("three", 2));
    }
    void TearDown() override
    {
        // The map is closed while the router is still there, and both go before the base class
        // ends the link. Resetting the finder keeps the fake types out of later tests.
        if (map)
            map->close();
        map = nullptr;
        router = nullptr;
        setSlotFieldFinder(nullptr);
        LinkTest::TearDown();
    }
    // The map is created by each test and not in SetUp, so that a test can first see what happens
    // without one. Creating it does not yet load the rows: a test calls activate, or lets an
    // enumeration's get ask for them, and then flushes.
    void open(const uint32_t* p = kPath)
    {
        map = createObjectMap(&TypedItem::create, p, true, 0);
        router->flush();
    }
    Reference<TableRouter> router;
    Reference<ObjectMap> map;
};

TEST_F(MapEnumTest, ADynamicEnumerationFollowsItsMap)
{
    std::unique_ptr<CEnum> dyn = read("{type:'dynamic',path:[20,3]}");
    // The map is looked up when get is called and a miss is not remembered, so the same
    // enumeration finds the map once it is open.
    EXPECT_EQ(nullptr, dyn->get());  // no map yet
    open();
    IEnum* e = dyn->get();
    ASSERT_TRUE(e);
    router->flush();  // asked to load: the map subscribes and fetches
    EXPECT_TRUE(map->isSubscribed());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), valuesOf(e));
    EXPECT_EQ("two", nameOf(e, 2));

    // A row the router adds reaches the enumeration's listeners and values.
    Reference<EnumEvents> events(new EnumEvents);
    Reference<IEventSource> source(e->changeSource());
    ASSERT_TRUE(source);
    source->addListener(events);
    nv::message row = itemRow("four", 4);
    // The row's id is set in the message itself, because the notification carries only the
    // message, whereas putRow is given the id separately.
    row.setU32(nv::keyOf(STD_ID, TAG_U32), 4);
    router->putRow(4, row);
    // Storing the row and announcing it are two steps: putRow changes the router's table, and
    // notify tells the subscribed map.
    router->notify({row});
    router->flush();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), valuesOf(e));
    EXPECT_EQ("four", nameOf(e, 4));
    source->removeListener(events);
}

TEST_F(MapEnumTest, ADynamicEnumerationWithAPredicateAndAnObjectPredicate)
{
    open();
    // The rows are loaded up front because the values are read right after get below, with no
    // flush in between.
    map->activate(true);
    router->flush();
    std::unique_ptr<CEnum> dyn =
        read("{type:'dynamic',path:[20,3],pred:{type:'slot',slot:'number',pred:{type:'number',value:[2]}}}");
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), valuesOf(dyn->get()));

    // The temporary Doc dies at the end of this statement, so the predicate is evaluated after its
    // document is gone.
    std::unique_ptr<Predicate> p(readPredicate(
        Doc("{type:'object',path:[20,3],pred:{type:'slot',slot:'number',pred:{type:'number',value:[1]}}}")
            .root));
    uint32_t one = 1, two = 2, nine = 9;
    // The predicate gets a pointer to an id, looks the object up in the map at [20,3] and tests
    // that object's slot. Id 1 has number 1 and passes; id 2 has number 2 and fails.
    EXPECT_TRUE(p->evaluate(&one));
    EXPECT_FALSE(p->evaluate(&two));
    EXPECT_FALSE(p->evaluate(&nine));  // no such object
    std::unique_ptr<Predicate> nowhere(
        readPredicate(Doc("{type:'object',path:[20,9],pred:{type:'ruvelo'}}").root));
    // No map is open at [20,9], so there is no object to test and the answer is false whatever the
    // inner predicate says.
    EXPECT_FALSE(nowhere->evaluate(&one));
    std::unique_ptr<Predicate> built(
        pobject(path(20, 3), pslot("number", readPredicate(Doc("{type:'number',value:[2]}").root))));
    EXPECT_TRUE(built->evaluate(&two));
}

TEST_F(MapEnumTest, ADynamicPathKeepsItsFirstFourIds)
{
    const uint32_t four[] = {20, 3, 7, 8, 0xFFFFFFFF};
    open(four);
    const uint32_t six[] = {20, 3, 7, 8, 9, 10, 0xFFFFFFFF};
    std::unique_ptr<CEnum> dyn(cenum(six));
    // Both the factory and the reader cut the six ids to {20, 3, 7, 8}, the path of the open map.
    // Without a predicate, get returns the map's own enumeration and not a wrapper, so the
    // pointers can be compared.
    EXPECT_EQ(map->asEnum(), dyn->get());
    std::unique_ptr<CEnum> read6 = read("{type:'dynamic',path:[20,3,7,8,9,10]}");
    EXPECT_EQ(map->asEnum(), read6->get());
    // Both gets asked the map to load; what that queued is delivered before TearDown closes the
    // map.
    router->flush();
}

TEST_F(MapEnumTest, ARemappedEnumerationFollowsItsMaster)
{
    open();
    map->activate(true);
    router->flush();
    // The form's value "m" is an id in the map at [20,3]. The filters test the object with that
    // id, not the object passed to getFor.
    std::unique_ptr<CEnum> remap = read(
        "{type:'remapenum',master:'m',path:[20,3],values:{type:'enumfilter',"
        "values:{type:'static',map:{'7':'seven','8':'eight'}},"
        "filters:[{id:7,pred:{type:'slot',slot:'number',pred:{type:'number',value:[1]}}},"
        "{id:8,pred:{type:'slot',slot:'number',pred:{type:'number',value:[2]}}}]}}");
    ASSERT_TRUE(remap);
    Reference<FakeForm> form(new FakeForm);
    EXPECT_EQ(nullptr, remap->getFor(nullptr, form));  // no master in the form
    FakeValue* master = form->add("m", 9);
    Reference<IEnum> e(remap->getFor(nullptr, form));
    ASSERT_TRUE(e);
    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);
    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(e));  // object 9 is not in the map
    // Object 1 has number 1, so only the filter for 7 passes. With the master at 2, the object's
    // number is 2 and only 8 is left.
    master->set(1);
    EXPECT_EQ(1, events->allChanged);
    EXPECT_EQ((std::vector<uint32_t>{7}), valuesOf(e));
    EXPECT_EQ("seven", nameOf(e, 7));
    master->set(2);
    EXPECT_EQ(2, events->allChanged);
    EXPECT_EQ((std::vector<uint32_t>{8}), valuesOf(e));
    e->changeSource()->removeListener(events);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), valuesOf(remap->get()));  // the inner get, unfiltered
}

TEST_F(MapEnumTest, ARemappedEnumerationFindsAMapRegisteredLater)
{
    std::unique_ptr<CEnum> remap = read(
        "{type:'remapenum',master:'m',path:[20,3],values:{type:'enumfilter',"
        "values:{type:'static',map:{'7':'seven'}},"
        "filters:[{id:7,pred:{type:'slot',slot:'number',pred:{type:'number',value:[1]}}}]}}");
    Reference<FakeForm> form(new FakeForm);
    FakeValue* master = form->add("m", 1);
    // A master in the form is enough to get an enumeration; the missing map only leaves it without
    // values.
    Reference<IEnum> e(remap->getFor(nullptr, form));
    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(e));
    open();
    map->activate(true);
    router->flush();
    // The master stays at 1, so only a new lookup of the map can turn the empty answer into 7.
    master->set(1);
    EXPECT_EQ((std::vector<uint32_t>{7}), valuesOf(e));
}

// --- kinds that follow the form -------------------------------------------------------------

class FormEnumTest : public ::testing::Test {
protected:
    // Three slots cover the kinds these tests read: "off" is a single number, "vals" a list of
    // numbers and "names" a list of texts, each at its own field of FakeRecord.
    void SetUp() override
    {
        setSlotFieldFinder(fakeFinder);
        type.slots["off"] = FAKE_SLOT(number, u32ValueKind());
        type.slots["vals"] = FAKE_SLOT(list, u32VectorValueKind());
        type.slots["names"] = FAKE_SLOT(names, stringVectorValueKind());
        object = new FakeObject(&type, 42);
        form = new FakeForm;
    }
    void TearDown() override { setSlotFieldFinder(nullptr); }
    // The object holds a plain pointer to this type. Members are destroyed in reverse order, so
    // the type has to stay declared before the object.
    FakeType type;
    Reference<FakeObject> object;
    Reference<FakeForm> form;
};

TEST_F(FormEnumTest, AFilteredEnumerationFollowsTheNamedSlot)
{
    // Filter 1 wants the slot "sel" to be 5, filter 2 has no predicate and passes at any value,
    // and the third has no id and adds nothing. So 4 gives {2} and 5 gives {1, 2}.
    std::unique_ptr<CEnum> f = read(
        "{type:'enumfilter',no:'sel',values:{type:'static',map:{'1':'one','2':'two'}},"
        "filters:[{id:1,pred:{type:'number',value:[5]}},{id:2},{pred:{type:'ruvelo'}}]}");
    ASSERT_TRUE(f);
    FakeValue* sel = form->add("sel", 4);
    Reference<IEnum> e(f->getFor(object, form));
    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);
    EXPECT_EQ((std::vector<uint32_t>{2}), valuesOf(e));
    EXPECT_EQ("two", nameOf(e, 2));
    sel->set(5);
    EXPECT_EQ(1, events->allChanged);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), valuesOf(e));
    e->changeSource()->removeListener(events);
    EXPECT_TRUE(sel->listeners.empty());  // listens only while it has listeners
    // The last listener is gone, so this change reaches nobody and the count stays at 1.
    sel->set(4);
    EXPECT_EQ(1, events->allChanged);
    // get: the inner enumeration, unfiltered.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), valuesOf(f->get()));

    // No live value: logged, and the filters test the object itself (a value test
    // never reads the object as a number).
    LogCapture log;
    Reference<FakeForm> empty(new FakeForm);
    Reference<IEnum> alone(f->getFor(object, empty));
    // The message is compared in full, number included, so the assertion's text must stay as it is
    // for this test to pass.
    EXPECT_EQ("ASSERT in gen/holders:544\n", log.text());
    EXPECT_EQ((std::vector<uint32_t>{2}), valuesOf(alone));
}

TEST_F(FormEnumTest, OffsetAndSlotEnumerations)
{
    std::unique_ptr<CEnum> off = read("{type:'offsetenum',slot:'off',values:{type:'static',map:['a','b']}}");
    Reference<IEnum> e(off->getFor(object, form));
    // The slot is changed after getFor, which shows that the offset is read when a text is asked
    // for and not when the enumeration is bound.
    object->rec.number = 10;
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), valuesOf(e));
    // The values stay 0 and 1; only the text is shifted: 10 + 1 gives "11". An offset of 0 gives
    // an empty text, not "1".
    EXPECT_EQ("11", std::string(e->getValueText(1).c_str()));
    object->rec.number = 0;
    EXPECT_EQ("", std::string(e->getValueText(1).c_str()));

    std::unique_ptr<CEnum> slots = read("{type:'slotenum',values:'vals',names:'names'}");
    // The values lie in an object's record, so without an object there is no enumeration at all.
    EXPECT_EQ(nullptr, slots->get());
    object->rec.list.push_back(3);
    object->rec.list.push_back(4);
    object->rec.names.push_back(string("c"));
    Reference<IEnum> s(slots->getFor(object, form));
    vector<unsigned int> out;
    out.push_back(99);
    s->values(out);  // replaces what was there
    EXPECT_EQ(2u, out.size());
    EXPECT_EQ(3u, out[0]);
    EXPECT_EQ("c", nameOf(s, 3));
    // Values and names are matched by position: 3 is first and gets "c", 4 is second where there
    // is no name and gets an empty text. 5 is no value at all, so it is unknown.
    EXPECT_EQ("", nameOf(s, 4));  // no text at that position
    EXPECT_EQ("<none>", nameOf(s, 5));
    // A names slot of another kind is not read.
    std::unique_ptr<CEnum> wrong = read("{type:'slotenum',values:'off',names:'names'}");
    LogCapture log;
    // "off" is a single number and not a list, so as the source of values it gives none. The
    // temporary Reference lives until the end of the statement, long enough for valuesOf to use
    // the plain pointer.
    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(Reference<IEnum>(wrong->getFor(object, form))));
}

// --- "queryenum" ---------------------------------------------------------------------------------

class QueryEnumTest : public LinkTest {
protected:
    // The query commands the router got.
    std::vector<nv::message> queries()
    {
        // Other traffic on the link is filtered out here, so the counts below are of command 7
        // alone. The messages are copies and stay valid when more are sent.
        std::vector<nv::message> out;
        for (const nv::message& m : proxy->sent) {
            if (m.getU32(linkid::kCmd, 0) == 7)
                out.push_back(m);
        }
        return out;
    }
    // The reply goes back to the sender of the query and carries its request id, which ties it to
    // that query. The message is taken by value, so the caller's own stays without these fields.
    // The tests look at the result straight after the call.
    void answer(const nv::message& q, nv::message r)
    {
        r.setU32Array(linkid::kTo, q.getU32ArrayRef(linkid::kFrom));
        r.setU32(linkid::kType, TYPE_REPLY);
        r.setU32(linkid::kReqId, q.getU32(linkid::kReqId, 0));
        getLooper()->receive(r);
    }
    // A missing field reads as 0xFFFFFFFF, which lets a test check that a parameter was not sent.
    uint32_t u32(const nv::message& m, uint32_t id) { return m.getU32(nv::keyOf(id, TAG_U32), 0xFFFFFFFF); }
};

TEST_F(QueryEnumTest, TheQueryGoesOutOnlyWhenAParameterChanged)
{
    // Only the first two parameters count: u1 follows the form's "p", and u2 has no name and takes
    // the object's id. The one with the unusable id 'x3' and the one without an id are dropped,
    // and neither holds the query back.
    std::unique_ptr<CEnum> q = read(
        "{type:'queryenum',path:[30,1],c:7,valuesid:'U5',bvaluesid:'U6',"
        "params:[{id:'u1',name:'p'},{id:'u2'},{id:'x3',name:'bad'},{name:'noid'}]}");
    ASSERT_TRUE(q);
    Reference<FakeForm> form(new FakeForm);
    FakeValue* p = form->add("p", 0xFFFFFFFF);
    Reference<FakeObject> object(new FakeObject(nullptr, 42));
    Reference<IEnum> e(q->getFor(object, form));
    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);

    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(e));
    EXPECT_EQ(0u, queries().size());  // the parameter is not set: nothing asked
    p->set(3);
    ASSERT_EQ(1u, queries().size());
    nv::message sent = queries()[0];
    EXPECT_EQ(3u, u32(sent, 1));
    EXPECT_EQ(42u, u32(sent, 2));  // the object's own id
    EXPECT_EQ(0xFFFFFFFFu, u32(sent, 3));
    EXPECT_EQ((std::vector<unsigned int>{30, 1}), path(sent, linkid::kTo));

    nv::message r;
    vector<unsigned int> values, flags;
    values.push_back(10);
    values.push_back(11);
    flags.push_back(11);
    // Array 5 fills valuesid 'U5' and array 6 fills bvaluesid 'U6', so 11 is both a value and a
    // flagged one while 10 is only a value.
    r.set(nv::u32_array_id(5), values);
    r.set(nv::u32_array_id(6), flags);
    answer(sent, r);
    EXPECT_EQ(1, events->allChanged);
    EXPECT_EQ((std::vector<uint32_t>{10, 11}), valuesOf(e));
    // The answer brings numbers without texts, so a value's name is the number itself. 12 was not
    // in the answer and stays unknown.
    EXPECT_EQ("10", nameOf(e, 10));
    EXPECT_EQ("<none>", nameOf(e, 12));
    EXPECT_TRUE(e->isValueFlagged(11));
    EXPECT_FALSE(e->isValueFlagged(10));

    // A change notice that leaves the value as sent asks nothing.
    p->set(3);
    EXPECT_EQ(1u, queries().size());
    p->set(4);
    ASSERT_EQ(2u, queries().size());
    EXPECT_EQ(4u, u32(queries()[1], 1));
    // An error reply changes nothing.
    nv::message err;
    err.setU32(linkid::kStatus, STATUS_ERROR);
    err.setU32(linkid::kErrno, 2);
    answer(queries()[1], err);
    // The values of the last good answer stay in place, and the listeners hear nothing.
    EXPECT_EQ((std::vector<uint32_t>{10, 11}), valuesOf(e));
    EXPECT_EQ(1, events->allChanged);
    e->changeSource()->removeListener(events);
}

TEST_F(QueryEnumTest, WithoutNamedParametersItAsksOnce)
{
    std::unique_ptr<CEnum> q = read("{type:'queryenum',path:[30,1],c:7,valuesid:'U5',params:[{id:'u2'}]}");
    Reference<FakeObject> object(new FakeObject(nullptr, 42));
    // No parameter names a form value, so the form may be null.
    Reference<IEnum> e(q->getFor(object, nullptr));
    EXPECT_EQ("<none>", nameOf(e, 1));  // a name asked first starts the query too
    ASSERT_EQ(1u, queries().size());
    EXPECT_EQ(42u, u32(queries()[0], 2));
    // The first query is still unanswered, and asking for the values again must not send a second
    // one.
    valuesOf(e);
    nv::message r;
    vector<unsigned int> values;
    values.push_back(1);
    r.set(nv::u32_array_id(5), values);
    answer(queries()[0], r);
    EXPECT_EQ((std::vector<uint32_t>{1}), valuesOf(e));
    EXPECT_EQ(1u, queries().size());

    // A named parameter the form has no view of: logged, then treated as absent.
    std::unique_ptr<CEnum> lost =
        read("{type:'queryenum',path:[30,1],c:7,valuesid:'U5',params:[{id:'u1',name:'q'}]}");
    Reference<FakeForm> form(new FakeForm);
    Reference<IEnum> l(lost->getFor(object, form));
    // The capture starts after getFor, so the two messages below come from asking for the values
    // and not from binding.
    LogCapture log;
    valuesOf(l);
    EXPECT_EQ("unknown view <q>\nASSERT in gen/holders:753\n", log.text());
    // A missing view does not stop the query, so this second enumeration adds one to the count. A
    // view whose value is 0xFFFFFFFF does hold it back, as the test above shows.
    EXPECT_EQ(2u, queries().size());
}

TEST_F(QueryEnumTest, WithoutAnObjectNothingIsAsked)
{
    std::unique_ptr<CEnum> q = read("{type:'queryenum',path:[30,1],c:7,valuesid:'U5'}");
    IEnum* a = q->get();
    // The plain pointer from get is put into a Reference at once, which keeps it alive for the
    // rest of the test.
    Reference<IEnum> hold(a);
    Reference<IEnum> b(q->get());
    EXPECT_NE(a, b.get());  // a new one each time
    EXPECT_EQ((std::vector<uint32_t>{}), valuesOf(a));
    // With no object there is no answer to check against, so even a value that is not listed is
    // named by its number. Once bound to an object, the enumeration calls such a value unknown.
    EXPECT_EQ("17", nameOf(a, 17));
    EXPECT_EQ(nullptr, a->changeSource());
    EXPECT_EQ(0u, queries().size());
}

}  // namespace

namespace {

// An owner that tells an object's listeners of a change when the test asks.
class FakeOwner : public IObjectOwner {
public:
    void addObjectListener(IObject*, EventListener* l) override { listeners.push_back(l); }
    // Only the first match is removed, so a listener added twice has to be removed twice.
    void removeObjectListener(IObject*, EventListener* l) override
    {
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].get() == l) {
                listeners.erase(listeners.begin() + i);
                return;
            }
        }
    }
    void changed()
    {
        Reference<IEvent> e(createEvent());
        // The loop runs over a copy, because a listener may add or remove itself while it is being
        // told. The references in the copy also keep each one alive until its call.
        std::vector<Reference<EventListener>> now = listeners;
        for (auto& l : now)
            l->onEvent(e);
    }
    void submit(IObject*, EventListener*) override {}
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override { return string(); }
    std::vector<Reference<EventListener>> listeners;
};

TEST_F(FormEnumTest, SlotEnumerationsAndObjectFiltersFollowTheObjectsOwner)
{
    Reference<FakeOwner> owner(new FakeOwner);
    // The owner has to be set before the listeners are added, since the enumerations reach the
    // object's changes through it.
    object->setOwner(owner);
    object->rec.list.push_back(1);
    std::unique_ptr<CEnum> slots = read("{type:'slotenum',values:'vals'}");
    Reference<IEnum> s(slots->getFor(object, form));
    // A filter without a slot tests the object, and hears of it through its owner.
    std::unique_ptr<CEnum> f = read(
        "{type:'enumfilter',values:{type:'static',map:['a','b']},"
        "filters:[{id:1,pred:{type:'slot',slot:'off',pred:{type:'number',value:[3]}}},{id:0}]}");
    Reference<IEnum> byObject(f->getFor(object, form));
    Reference<EnumEvents> events(new EnumEvents);
    s->changeSource()->addListener(events);
    byObject->changeSource()->addListener(events);
    // One registration for each enumeration, although both pass on to the same EnumEvents. One
    // change therefore counts twice below.
    EXPECT_EQ(2u, owner->listeners.size());
    EXPECT_EQ((std::vector<uint32_t>{0}), valuesOf(byObject));
    object->rec.number = 3;
    object->rec.list.push_back(2);
    owner->changed();
    EXPECT_EQ(2, events->allChanged);
    // The order is that of the filters and not of the static list: the filter for 1 stands first
    // and passes now that the number is 3, and 0 has no predicate and follows.
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), valuesOf(byObject));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), valuesOf(s));
    s->changeSource()->removeListener(events);
    byObject->changeSource()->removeListener(events);
    EXPECT_TRUE(owner->listeners.empty());
    // The object belongs to the fixture and outlives this test's local owner, so the link between
    // them is cut here.
    object->setOwner(nullptr);
}

TEST_F(FormEnumTest, ComposedEnumerationsPassOnTheirInnerChanges)
{
    // Two filtered enumerations over one slot, joined: one change, heard through both.
    std::unique_ptr<CEnum> pair = read(
        "{type:'defenum',defid:9,defname:'none',values:{type:'enumfilter',no:'sel',"
        "values:{type:'static',map:['a','b']},filters:[{id:1,pred:{type:'number',value:[5]}}]}}");
    FakeValue* sel = form->add("sel", 4);
    // Binding the outer enumeration binds the inner one to the same object and form, which is how
    // a change of "sel" gets through to the outer listeners.
    Reference<IEnum> e(pair->getFor(object, form));
    Reference<EnumEvents> events(new EnumEvents);
    e->changeSource()->addListener(events);
    EXPECT_EQ((std::vector<uint32_t>{9}), valuesOf(e));
    sel->set(5);
    EXPECT_EQ(1, events->allChanged);
    // The default 9 is there at any value of "sel". With 5 the inner filter lets 1 through, and it
    // follows the default.
    EXPECT_EQ((std::vector<uint32_t>{9, 1}), valuesOf(e));
    EXPECT_EQ("none", nameOf(e, 9));
    EXPECT_EQ("b", nameOf(e, 1));
    e->changeSource()->removeListener(events);
    // Taking the listener off the outer enumeration also ends the inner one's hold on the form
    // value.
    EXPECT_TRUE(sel->listeners.empty());
}

}  // namespace

namespace {

TEST_F(FormEnumTest, TheRecordFactoriesTakeStaticTexts)
{
    static const char* const texts[] = {"a", "b", nullptr};
    object->rec.number = 5;
    std::unique_ptr<CEnum> off(cenum(offsetenum{cenum(texts), "off"}));
    Reference<IEnum> o(off->getFor(object, form));
    // The slot holds 5, so the text of value 1 is 5 + 1.
    EXPECT_EQ("6", std::string(o->getValueText(1).c_str()));

    object->rec.list.push_back(8);
    object->rec.names.push_back(string("eight"));
    std::unique_ptr<CEnum> slots(cenum(slotenum{"vals", "names"}));
    Reference<IEnum> s(slots->getFor(object, form));
    EXPECT_EQ("eight", nameOf(s, 8));

    enumfilter f;
    f.values = cenum(texts);
    // The number is the value the predicate decides on, as "id" is in the descriptor text. 0 has
    // no filter here, so it is not offered even though the list contains it.
    f.filters.push_back(std::make_pair(1u, readPredicate(Doc("{type:'number',value:[5]}").root)));
    f.no = "sel";
    std::unique_ptr<CEnum> filtered(cenum(f));
    // The form value only has to exist when getFor is called, not when the enumeration is built.
    form->add("sel", 5);
    Reference<IEnum> fe(filtered->getFor(object, form));
    EXPECT_EQ((std::vector<uint32_t>{1}), valuesOf(fe));

    queryenum q;
    q.params.push_back(std::make_pair("sel", 1u));
    // A null name plays the part of a parameter without "name" in the text form: the field takes
    // the object's id.
    q.params.push_back(std::make_pair((const char*)nullptr, 2u));
    q.path = path(30, 1);
    q.command = 7;
    q.valuesId = 5;
    q.flagsId = 0xFFFFFFFF;
    std::unique_ptr<CEnum> query(cenum(q));
    Reference<IEnum> qe(query->getFor(object, form));
    // Only the binding is checked; the values are not asked for, so no query is needed.
    EXPECT_TRUE(qe);

    std::unique_ptr<CEnum> remap(cenum(remapenum{cenum(texts), "sel", path(20, 3)}));
    // "sel" is in the form, so binding works although this fixture opens no map at [20,3].
    EXPECT_TRUE(Reference<IEnum>(remap->getFor(object, form)));
}

}  // namespace
