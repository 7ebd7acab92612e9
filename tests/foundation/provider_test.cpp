#include "foundation/provider.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Thing : public virtual IBase {};

class Consumer : public IObjectConsumer {
public:
    void consume(IBase* object) override { got.push_back(object); }
    // Plain pointers, not references: the test's own Reference variables keep the objects alive
    // while they are compared.
    std::vector<IBase*> got;
};

class Provider : public IObjectProvider {
public:
    explicit Provider(IBase* answer) : answer(answer) {}
    void lookup(string const& key, unsigned flags, IObjectConsumer* consumer) override
    {
        keys.push_back(key);
        lastFlags = flags;
        consumer->consume(answer);
    }
    // Not retained here. The test declares t1 and t2 before the providers, so they are released
    // after them.
    IBase* answer;
    std::vector<string> keys;
    unsigned lastFlags = 0;
};

}  // namespace

TEST(Provider, FirstRegistrationWinsAndOnlyTheOwnerUnregisters)
{
    Reference<Thing> t1(new Thing), t2(new Thing);
    Reference<Provider> p1(new Provider(t1)), p2(new Provider(t2));
    Reference<Consumer> c(new Consumer);
    registerProvider("ports", p1);
    registerProvider("ports", p2);
    lookupObject("ports", "ether1", 7, c);
    ASSERT_EQ(1u, c->got.size());
    EXPECT_EQ(static_cast<IBase*>(t1), c->got[0]);
    ASSERT_EQ(1u, p1->keys.size());
    EXPECT_EQ(string("ether1"), p1->keys[0]);
    EXPECT_EQ(7u, p1->lastFlags);
    EXPECT_TRUE(p2->keys.empty());

    unregisterProvider("ports", p2);  // not the owner: p1 stays
    lookupObject("ports", "x", 0, c);
    EXPECT_EQ(2u, p1->keys.size());

    // Names match exactly: neither a prefix nor another case reaches p1.
    lookupObject("port", "x", 0, c);
    lookupObject("Ports", "x", 0, c);
    EXPECT_EQ(2u, p1->keys.size());

    unregisterProvider("ports", p1);
    lookupObject("ports", "x", 0, c);
    EXPECT_EQ(2u, p1->keys.size());
    // Five lookups have given five answers: 0 and 1 from p1, 2 and 3 from the names that match
    // nothing, 4 from the lookup after p1 was unregistered. A miss still calls the consumer, with
    // null.
    ASSERT_EQ(5u, c->got.size());
    EXPECT_EQ(nullptr, c->got[2]);
    EXPECT_EQ(nullptr, c->got[4]);

    // The name is free again for another provider.
    registerProvider("ports", p2);
    lookupObject("ports", "y", 0, c);
    EXPECT_EQ(static_cast<IBase*>(t2), c->got.back());
    unregisterProvider("ports", p2);
}

TEST(Provider, UnregisteredNameAnswersNullAtOnce)
{
    Reference<Consumer> c(new Consumer);
    lookupObject("nobody", "k", 0, c);
    ASSERT_EQ(1u, c->got.size());
    EXPECT_EQ(nullptr, c->got[0]);
}

TEST(Provider, ShortNames)
{
    struct Case {
        char const* text;
        char const* shortName;
    };
    // Letters become lower case, white space becomes a dash, and the result is cut at 10 bytes:
    // "Bridge Ports" has 12, so its last two are dropped.
    Case const cases[] = {
        {"Bridge Ports", "bridge-por"},
        {"", ""},
        {"IP", "ip"},
        {"a\tb\nc", "a-b-c"},
        {"0123456789AB", "0123456789"},
        // Bytes of 0x80 and above pass through unchanged.
        {"\xC3\x84pfel \xFF", "\xC3\x84pfel-\xFF"},
    };
    for (Case const& k : cases)
        EXPECT_EQ(string(k.shortName), makeShortName(k.text)) << k.text;
    EXPECT_EQ(string(), makeShortName(nullptr));
}
