// Status bar fields: shares of the width, the last field's reach, zero weights, hits.
#include <gtest/gtest.h>

#include "vuz/statusbar/status_fields.h"

namespace {

Rect rect(int l, int t, int r, int b)
{
    Rect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

TEST(StatusFields, WeightedShares)
{
    StatusFields f;
    f.add(0);
    f.add(1);
    EXPECT_TRUE(f.setWeight(0, 10));
    EXPECT_FALSE(f.setWeight(1, 6));  // 6 already
    Rect client = rect(0, 0, 415, 20);
    f.layout(client, Insets());
    uint32_t free = 415 - (6 * 2 + 3);
    EXPECT_EQ(int32_t(10 * free / 16 + 4), f.at(0).rect.width());
    EXPECT_EQ(f.at(0).rect.right + 2, f.at(1).rect.left);
    EXPECT_EQ(client.right - 1, f.at(1).rect.right);

    // Margins narrow the area.
    f.layout(client, Insets(5, 2, 7, 3));
    EXPECT_EQ(5, f.at(0).rect.left);
    EXPECT_EQ(2, f.at(0).rect.top);
    EXPECT_EQ(17, f.at(0).rect.bottom);
    EXPECT_EQ(415 - 7 - 1, f.at(1).rect.right);
}

TEST(StatusFields, AllWeightsZeroShareEqually)
{
    StatusFields f;
    for (int k = 0; k < 3; ++k) {
        f.add(k);
        f.setWeight(k, 0);
    }
    f.layout(rect(0, 0, 321, 20), Insets());
    uint32_t free = 321 - (6 * 3 + 3);
    EXPECT_EQ(int32_t(free / 3 + 4), f.at(0).rect.width());
    EXPECT_EQ(int32_t(free / 3 + 4), f.at(1).rect.width());
    EXPECT_EQ(320, f.at(2).rect.right);
    // A narrow bar: free width 0, nothing negative.
    f.layout(rect(0, 0, 10, 20), Insets());
    EXPECT_EQ(4, f.at(0).rect.width());
}

// Fields that fit their texts take just that width, an empty one nothing; the weighted
// field takes the rest, also when it is not the last.
TEST(StatusFields, FittedFieldsTakeTheirTextsWidth)
{
    StatusFields f;
    for (int k = 0; k < 3; ++k)
        f.add(k);
    EXPECT_TRUE(f.setFitWidth(1, 70));
    EXPECT_TRUE(f.setFitWidth(2, 0));
    EXPECT_FALSE(f.setFitWidth(2, 0));
    Rect client = rect(0, 0, 400, 20);
    f.layout(client, Insets());
    EXPECT_EQ(0, f.at(0).rect.left);
    EXPECT_EQ(70, f.at(1).rect.width());
    EXPECT_EQ(f.at(0).rect.right + 2, f.at(1).rect.left);
    EXPECT_EQ(client.right - 1, f.at(1).rect.right) << "the empty field takes nothing after it";
    EXPECT_EQ(0, f.at(2).rect.width());

    struct Case {
        int32_t fit1, fit2;
        int32_t width0;
    } cases[] = {
        {0, 0, 399},          // both empty: field 0 has the whole bar
        {70, 90, 399 - 164},  // both shown, each with its gap
        {0, 90, 399 - 92},
    };
    for (const Case& c : cases) {
        f.setFitWidth(1, c.fit1);
        f.setFitWidth(2, c.fit2);
        f.layout(client, Insets());
        EXPECT_EQ(c.width0, f.at(0).rect.width()) << c.fit1 << " " << c.fit2;
        EXPECT_EQ(c.fit2, f.at(2).rect.width());
        if (c.fit2) {
            EXPECT_EQ(client.right - 1, f.at(2).rect.right);
        }
    }
    // Back to sharing by weight.
    f.setFitWidth(1, -1);
    f.setFitWidth(2, -1);
    f.layout(client, Insets());
    EXPECT_EQ(client.right - 1, f.at(2).rect.right);
    EXPECT_GT(f.at(1).rect.width(), 100);
}

TEST(StatusFields, TextsKeysAndHits)
{
    StatusFields f;
    f.add(7);
    f.add(9);
    EXPECT_TRUE(f.setText(7, "3 items"));
    EXPECT_FALSE(f.setText(7, "3 items"));  // unchanged: no repaint
    EXPECT_FALSE(f.setText(8, "x"));        // unknown key
    EXPECT_FALSE(f.remove(8));
    EXPECT_EQ(2u, f.count());
    EXPECT_TRUE(f.setColor(9, Color(255, 0, 0)));
    EXPECT_FALSE(f.setColor(9, Color(255, 0, 0)));
    Rect client = rect(0, 0, 200, 20);
    f.layout(client, Insets());
    EXPECT_EQ(nullptr, f.hit(client, Point(5, 1)));  // not strictly inside top + 1
    EXPECT_EQ(nullptr, f.hit(client, Point(5, 19)));
    ASSERT_NE(nullptr, f.hit(client, Point(5, 10)));
    EXPECT_EQ(7, f.hit(client, Point(5, 10))->key);
    EXPECT_EQ(9, f.hit(client, Point(190, 10))->key);
    EXPECT_TRUE(f.remove(7));
    EXPECT_EQ(9, f.at(0).key);
}

}  // namespace
