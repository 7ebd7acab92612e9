// Remote object base: defaults, type keys, subtypes, services and factories.
#include <gtest/gtest.h>

#include "api/container/object_map.h"
#include "tests/object/test_objects.h"

namespace {

// A service whose subtype is the given name, which is what getProducer is asked for below.
class Named : public IService {
public:
    explicit Named(const char* n) : name(n) {}
    string getSubtype() override { return name; }
    string name;
};

// Overrides just the packer and the text, so that the other answers in the test are the base
// class's defaults.
class Plain : public IObject {
public:
    IPacker* getPacker() override { return nullptr; }
    string toString() override { return string("plain"); }
};

TEST(RemoteObject, DefaultsCastsAndNames)
{
    Reference<Plain> o(new Plain);
    EXPECT_EQ(static_cast<IObject*>(o.get()), o->cast(CAST_OBJECT));
    EXPECT_EQ(nullptr, o->cast(CAST_WINDOW));
    EXPECT_FALSE(o->hasID());
    EXPECT_EQ(nullptr, o->getOwner());
    EXPECT_EQ(0u, o->getOrderLink());
    EXPECT_EQ("plain", o->getName());  // getName follows an overridden toString
    EXPECT_TRUE(o->canRemove());
    EXPECT_EQ("", o->getSubtype());  // no packer, no value 5
    Reference<Item> item(new Item);
    EXPECT_EQ("", item->getSubtype());  // a packer without value 5
    o->setID(7);
    EXPECT_EQ(7u, o->getProducerID());

    Reference<Named> s(new Named("x"));
    EXPECT_EQ(static_cast<IService*>(s.get()), castService(s, CAST_OBJECT));
    EXPECT_EQ(nullptr, castService(s, 1));
    EXPECT_EQ("srvc", s->getType());
    EXPECT_EQ(static_cast<IWindowProducer*>(s.get()), s->getProducer(string("x")));
    // The subtype must match as a whole: "x" is a prefix of "xy" and still finds nothing.
    Reference<Named> xy(new Named("xy"));
    EXPECT_EQ(nullptr, xy->getProducer(string("x")));
}

TEST(RemoteObject, TypeKeysPackTwoBytesPerPathElement)
{
    const uint32_t a[] = {13, 4, 0xFFFFFFFF};
    const uint32_t b[] = {13, 4, 2, 0xFFFFFFFF};
    EXPECT_EQ(4u, packArray16(a).length());
    EXPECT_EQ(6u, packArray16(b).length());
    // Each element gives its low byte first, so 13 becomes 0d 00, and the end mark adds nothing.
    // The length 4 is passed because the literal contains zero bytes, which would otherwise end
    // the text early.
    EXPECT_EQ(string("\x0d\x00\x04\x00", 4), packArray16(a));
    const uint32_t empty[] = {0xFFFFFFFF};
    EXPECT_EQ(0u, packArray16(empty).length());
}

// The object makeA made last, kept to compare pointers. It owns nothing; the test's Reference
// does.
IObject* made = nullptr;
void* makeA(const nv::message&)
{
    made = new Item;
    return made;
}
void* makeNull(const nv::message&)
{
    return nullptr;
}

TEST(RemoteObject, FunctionFactoryPicksTheSubtypeByItsField)
{
    // The factory reads the u32 field 0x10005 of the message: 3 leads to makeA, and Item::create
    // is the default.
    Reference<FunctionObjectFactory> f(new FunctionObjectFactory(&Item::create, 0x10005));
    f->addSubtype(3, string("three"), &makeA, true);
    f->addSubtype(4, string("hidden"), &makeNull, false);
    nv::message m;
    m.setU32(nv::keyOf(0x10005, TAG_U32), 3);
    Reference<IObject> a(f->create(m));
    EXPECT_EQ(made, a.get());
    EXPECT_FALSE(a->hasID());
    Reference<IObject> other(f->create(nv::message()));  // absent field: the default creator
    EXPECT_NE(made, other.get());
    EXPECT_EQ(nullptr, f->createByKey(4));  // a creator that makes nothing
    vector<IObjectFactory::Subtype> listed;
    // The last argument of addSubtype decides what is listed. "hidden" was added with false, so it
    // is left out here, though its creator can still be reached by key 4.
    f->listSubtypes(listed);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("three", listed[0].name);
    EXPECT_EQ(Item::packer(), f->getPacker());
    // With the default creator gone, a message without the subtype field makes no object.
    f->setCreator(nullptr);
    EXPECT_EQ(nullptr, f->create(nv::message()));
}

}  // namespace
