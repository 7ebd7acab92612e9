#include "foundation/enum.h"

#include <gtest/gtest.h>

namespace {

// Replaces only what it must: the defaults show through.
class Colours : public IEnum {
public:
    void values(vector<unsigned int>& out) override
    {
        out.push_back(1);
        out.push_back(2);
    }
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
