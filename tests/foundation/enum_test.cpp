/*
 * Checks how enumerations list their values and look up names, for three kinds of IEnum: a minimal
 * subclass that relies on the defaults, one built over a name array, and one built over a MapEntry
 * table. The two built-in kinds come from createEnum and are held by a Reference. A final test
 * checks that an enumeration event hands back the type, value and flag it was created with.
 */
#include "foundation/enum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Replaces only what it must: the defaults show through.
class Colours : public IEnum {
public:
    void values(vector<unsigned int>& out) override
    {
        out.push_back(1);
        out.push_back(2);
    }
    // The text pointer is optional, so a null one just asks whether the value exists. An unknown
    // value leaves the caller's string untouched.
    bool name(unsigned value, string* text) override
    {
        if (value != 1 && value != 2)
            return false;
        if (text)
            *text = value == 1 ? "red" : "green";
        return true;
    }
};

TEST(Enum, DefaultsAndCast)
{
    Reference<Colours> e(new Colours);
    EXPECT_EQ(string(), e->getValueText(1));
    EXPECT_FALSE(e->isValueFlagged(1));
    EXPECT_EQ(nullptr, e->changeSource());
    EXPECT_EQ(static_cast<IEnum*>(e.get()), e->cast(CAST_ENUM));
    EXPECT_EQ(nullptr, e->cast(CAST_EVENT_SOURCE));

    vector<unsigned int> v;
    v.push_back(9);
    e->values(v);  // appends
    // The 9 stays in front of 1 and 2, giving three entries. ASSERT_EQ ends the test on a wrong
    // size, before v[2] could read out of bounds.
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ(2u, v[2]);
    string text("old");
    EXPECT_FALSE(e->name(3, &text));
    EXPECT_EQ(string("old"), text);
    EXPECT_TRUE(e->name(2, nullptr));
    EXPECT_TRUE(e->name(2, &text));
    EXPECT_EQ(string("green"), text);
}

}  // namespace

namespace {

// Collects into the vector type that values() takes, then copies to std::vector so that results
// compare with literal lists.
std::vector<unsigned> valuesOf(IEnum* e)
{
    vector<unsigned int> v;
    e->values(v);
    return std::vector<unsigned>(v.begin(), v.end());
}

// The index is the value and the null pointer ends the array. The empty name at 1 is left out of
// the listing, yet looking it up succeeds.
char const* const kNames[] = {"a", "", "c", nullptr};
// A row with a null name ends the table. The value 5 appears twice to show which row a lookup
// picks.
MapEntry const kTable[] = {{5, "five"}, {7, "seven"}, {5, "again"}, {0, nullptr}};

}  // namespace

TEST(Enum, OverNames)
{
    Reference<IEnum> e(createEnum(const_cast<char const**>(kNames)));
    EXPECT_EQ((std::vector<unsigned>{0, 2}), valuesOf(e));
    string name("x");
    EXPECT_TRUE(e->name(1, &name));
    EXPECT_EQ(string(), name);
    EXPECT_TRUE(e->name(2, &name));
    EXPECT_EQ(string("c"), name);
    EXPECT_TRUE(e->name(0, nullptr));
    // Index 3 is the terminator and 0xFFFFFFFF lies far past it; both must be refused, not used to
    // read the array.
    EXPECT_FALSE(e->name(3, &name));
    EXPECT_FALSE(e->name(0xFFFFFFFFu, &name));
    EXPECT_EQ(string(), e->getValueText(0));
    EXPECT_FALSE(e->isValueFlagged(0));
    EXPECT_EQ(nullptr, e->changeSource());
    EXPECT_EQ(static_cast<IEnum*>(e), castTo<IEnum>(e, CAST_ENUM));
}

TEST(Enum, OverMapTableFirstRowWins)
{
    Reference<IEnum> e(createEnum(kTable));
    // Listing keeps the duplicate 5, while the lookup below stops at its first row and gives
    // "five".
    EXPECT_EQ((std::vector<unsigned>{5, 7, 5}), valuesOf(e));
    string name;
    EXPECT_TRUE(e->name(5, &name));
    EXPECT_EQ(string("five"), name);
    EXPECT_FALSE(e->name(6, &name));
    EXPECT_TRUE(e->name(7, nullptr));
    EXPECT_EQ(nullptr, e->changeSource());

    // The null name alone ends the table, even beside a nonzero value, so 1 is neither listed nor
    // found.
    MapEntry const empty[] = {{1, nullptr}};
    Reference<IEnum> none(createEnum(empty));
    EXPECT_TRUE(valuesOf(none).empty());
    EXPECT_FALSE(none->name(1, nullptr));
}

TEST(Enum, EventCarriesItsValues)
{
    Reference<IEnumEvent> added(createEnumEvent(IEnumEvent::VALUE_ADDED, 3, true));
    EXPECT_EQ(IEnumEvent::VALUE_ADDED, added->getType());
    EXPECT_EQ(3u, added->getValue());
    EXPECT_TRUE(added->getFlag());
    // A type copied through from another enumeration stays as it was.
    Reference<IEnumEvent> other(createEnumEvent((IEnumEvent::EventType)2, 0xFFFFFFFFu, false));
    EXPECT_EQ(2u, (unsigned)other->getType());
    EXPECT_EQ(0xFFFFFFFFu, other->getValue());
    EXPECT_FALSE(other->getFlag());
}
