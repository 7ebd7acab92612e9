// Column renderers: the secret column masked in every text it gives out, joined texts,
// number bars (a maximum of 0 included) and flag gates.
#include <gtest/gtest.h>

#include "tests/convertor/test_host.h"

#include "tests/table/memory_source.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_model.h"

namespace {

// Starts with secrets hidden. Tests flip the flag on the living host, and columns made earlier
// follow it.
struct PasswordHost : TestConvertorHost {
    PasswordHost() { hiding = true; }
};

// Returns a bare new object; the caller puts it into a Reference at once.
Item* item(const char* name, const char* secret, int32_t a = 0)
{
    Item* it = new Item;
    it->name = name, it->secret = secret, it->a = a;
    return it;
}

TEST(SecretColumn, MaskedInEveryTextWhileHidden)
{
    PasswordHost host;
    Reference<ITableColumn> secret(
        secretColumn(ITEM_MEMBER(secret, mbr_type_string), textConvertor(0, 100, true)));
    Reference<ITableColumn> name(
        textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true));
    Reference<ITableColumn> joined(joinedColumn(name, secret, ": "));
    Reference<Item> x(item("ether1", "hunter2")), y(item("ether2", "abc"));

    // Five stars stand for a secret of seven letters, so the mask does not give the length away.
    EXPECT_EQ("*****", secret->getText(x));
    EXPECT_EQ("*****", secret->categoryName(x));
    EXPECT_EQ(-1, secret->category(x));
    // Neither row comes first while hidden, because the sort order alone would tell something
    // about the secrets.
    EXPECT_FALSE(secret->less(x, y));
    EXPECT_FALSE(secret->less(y, x));
    EXPECT_EQ("*****", secret->tooltipText(x, false));
    // No convertor is handed out, since a caller could use one to turn the raw value into text.
    EXPECT_EQ(nullptr, secret->getConvertor());
    EXPECT_EQ("ether1: *****", joined->getText(x));
    EXPECT_TRUE(joined->tooltipText(x, false).find("hunter2") == string::npos);
    EXPECT_EQ(host.switchSource.get(), secret->changeSource());

    // Sorting by the secret key leaves only the id to order the rows.
    Reference<MemorySource> source = new MemorySource;
    // Ids and secrets run in opposite orders: by id row 1 leads, by secret row 2 does. The first
    // row therefore shows which of the two decided.
    source->add(2)->secret = "a";
    source->add(1)->secret = "b";
    TableModel model(false);
    model.addColumn(secretColumn(ITEM_MEMBER(secret, mbr_type_string), textConvertor(0, 100, true)), "Key",
                    50, "", true, nullptr, false);
    model.setSource(source);
    EXPECT_EQ(1u, model.rowId(0));
    // Find never matches the hidden text.
    EXPECT_EQ(-1, model.find("b", false));
    model.setShowCategories(true);
    EXPECT_EQ("*****", model.categoryNameOf(0));

    // From here the same columns answer in clear, and "abc" sorts before "hunter2".
    host.hiding = false;
    EXPECT_EQ("hunter2", secret->getText(x));
    EXPECT_EQ("ether1: hunter2", joined->getText(x));
    EXPECT_TRUE(secret->less(y, x));
    // The flag was changed behind the model's back, so the rows are put in order again before the
    // first id is checked.
    model.refresh();
    EXPECT_EQ(2u, model.rowId(0));
    // Whichever row is found counts as 0, so the check asks only whether there is a match.
    EXPECT_EQ(0, model.find("b", false) >= 0 ? 0 : -1);
}

TEST(JoinedColumn, TextsAndOrder)
{
    Reference<ITableColumn> a(
        textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true));
    Reference<ITableColumn> b(
        textColumn(ITEM_MEMBER(comment, mbr_type_string), textConvertor(0, 100, false), true));
    Reference<ITableColumn> j(joinedColumn(a, b, " / "));
    struct {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {{"x", "", "x"}, {"", "y", "y"}, {"x", "y", "x / y"}, {"", "", ""}};
    // The separator appears only when both sides have text, so an empty side leaves no stray " /
    // ".
    for (auto& c : cases) {
        Reference<Item> it(item(c.first, ""));
        it->comment = c.second;
        EXPECT_EQ(c.joined, j->getText(it));
    }
    Reference<Item> p(item("a", "")), q(item("a", ""));
    p->comment = "2", q->comment = "1";
    EXPECT_TRUE(j->less(q, p));  // tie on the first goes to the second
    EXPECT_FALSE(j->less(p, q));
}

TEST(NumberBarColumn, BarsBucketsAndZeroMaximum)
{
    Reference<ITableColumn> bar(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 200));
    Reference<Item> it(item("", "", 13));
    EXPECT_EQ("13", bar->getText(it));
    // 13 of 200 is 0.065, or 6.5 percent, which falls into the bucket ending at 10 whether it is
    // rounded up or down.
    EXPECT_NEAR(0.065, bar->barFraction(it), 1e-9);
    EXPECT_EQ(10, bar->category(it));
    EXPECT_EQ("10%", bar->categoryName(it));
    // As 32 bits, -5 reads as 4294967291, and the fraction is capped at 1.
    it->a = -5;  // negative: above the maximum as an unsigned number
    EXPECT_EQ(1.0, bar->barFraction(it));
    // A bucket is named by its upper end, which belongs to it: 5 stays in 5, 6 moves on to 10, 11
    // to 30 and 51 to 100.
    struct {
        uint32_t percent;
        int32_t bucket;
    } buckets[] = {{0, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 30}, {30, 30}, {50, 50}, {51, 100}, {100, 100}};
    for (auto& b : buckets)
        EXPECT_EQ(b.bucket, numberBarBucket(b.percent)) << b.percent;

    // With a maximum of 0 there is nothing to divide by: the bar is empty and the row has no
    // category, but the number is still shown.
    Reference<ITableColumn> zero(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 0));
    it->a = 7;
    EXPECT_EQ(0.0, zero->barFraction(it));
    EXPECT_EQ(-1, zero->category(it));
    EXPECT_EQ("", zero->categoryName(it));
    EXPECT_EQ("7", zero->getText(it));
}

// Sorting asks a column for the order of a pair once: every kind answers as its less
// does both ways round (the secret column, while hidden, not at all).
TEST(ColumnOrder, IsTheLessBothWaysRound)
{
    PasswordHost host;
    // Makes a fresh column at each call, so the plain, joined and gated entries below do not share
    // one object.
    auto name = [] {
        return textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true);
    };
    // The secret column must stay at index 2, which the last check of the test uses.
    Reference<ITableColumn> columns[] = {
        name(),
        setTextColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true),
        secretColumn(ITEM_MEMBER(secret, mbr_type_string), textConvertor(0, 100, true)),
        joinedColumn(name(),
                     textColumn(ITEM_MEMBER(comment, mbr_type_string), textConvertor(0, 100, false), true),
                     " / "),
        numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 200),
        flagGatedColumn(ITEM_MEMBER(gate, mbr_type_generic(1)), name()),
        textColumn(ITEM_MEMBER(name, mbr_type_string), nullptr, true),
    };
    std::vector<Reference<Item>> items;
    // Holds a repeated name, an empty one, and "ether2" beside "ether10", a pair whose order
    // depends on whether digits are compared as text or as numbers.
    const char* names[] = {"ether2", "ether10", "ether2", "", "bridge"};
    // The different remainders mix ties with differences. Items 0 and 5 are both "ether2" but have
    // comments "y" and "x", so the joined column has to look at its second part; the numbers run
    // from -2 to 1 and include negative ones.
    for (int i = 0; i < 10; ++i) {
        Item* it = item(names[i % 5], i % 3 ? "b" : "a", i % 4 - 2);
        it->comment = i % 2 ? "x" : "y";
        it->gate = i % 3 ? 1 : 0;
        items.push_back(it);
    }
    for (bool hiding : {true, false}) {
        host.hiding = hiding;
        for (size_t k = 0; k < sizeof columns / sizeof columns[0]; ++k)
            for (auto& x : items)
                for (auto& y : items) {
                    // Folds the two less calls into -1, 1 or 0. The pairs include each item with
                    // itself, where the answer must be 0.
                    int32_t fromLess = columns[k]->less(x, y) ? -1 : columns[k]->less(y, x) ? 1 : 0;
                    EXPECT_EQ(fromLess, columns[k]->order(x, y)) << "column " << k << " hiding " << hiding;
                }
        // Item 0 has the secret "a" and item 1 "b", so the order is -1 in clear and 0 while
        // hidden.
        EXPECT_EQ(hiding ? 0 : -1, columns[2]->order(items[0], items[1]));
    }
}

TEST(FlagGatedColumn, ClosedRowsFirstAndEmpty)
{
    Reference<ITableColumn> inner(
        textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true));
    Reference<ITableColumn> gated(flagGatedColumn(ITEM_MEMBER(gate, mbr_type_generic(1)), inner));
    Reference<Item> open(item("b", "")), closed(item("a", "")), grey(item("c", ""));
    // Gate 0 closes the row and 2 greys it; the open row keeps the value a new item starts with.
    closed->gate = 0;
    grey->gate = 2;
    EXPECT_EQ("", gated->getText(closed));
    EXPECT_FALSE(gated->isSet(closed));
    EXPECT_EQ("b", gated->getText(open));
    EXPECT_TRUE(gated->less(closed, open));
    EXPECT_FALSE(gated->less(open, closed));
    EXPECT_TRUE(gated->greyed(grey));
    EXPECT_FALSE(gated->greyed(open));
    // A wider field is refused: the column shows nothing.
    Reference<ITableColumn> wide(flagGatedColumn(ITEM_MEMBER(a, mbr_type_generic(4)), inner));
    // The gate field here is four bytes wide instead of one, so even the row that was open before
    // gives an empty text.
    EXPECT_EQ("", wide->getText(open));
}

}  // namespace
