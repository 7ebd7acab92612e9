// The launcher column's plan: which entries stay in the column and which move into
// "More" as the column gets shorter, groups staying put, gap rows never copied.
#include <gtest/gtest.h>

#include <string>

#include "api/launcher/launcher_fit.h"

namespace {

// 'e' an entry, 'g' a group, '-' a gap row.
vector<LauncherRowInfo> rowsOf(const std::string& kinds)
{
    vector<LauncherRowInfo> rows;
    for (char k : kinds) {
        LauncherRowInfo r;
        r.group = k == 'g';
        r.emptyText = k == '-';
        rows.push_back(r);
    }
    return rows;
}

unsigned entries(const std::string& kinds)
{
    unsigned n = 0;
    for (char k : kinds)
        n += k != 'g';
    return n;
}

std::string visibility(const vector<bool>& v)
{
    std::string s;
    for (uint32_t i = 0; i < v.size(); ++i)
        s += v[i] ? 'x' : '.';
    return s;
}

struct Case {
    const char* kinds;
    int rowsThatFit;  // the client height is 2 + this many rows
    bool more;
    const char* root;
    const char* moreChildren;
};

}  // namespace

TEST(LauncherFit, EntriesMoveIntoMoreFromTheEndAndGroupsStay)
{
    const int rh = 20;
    const Case cases[] = {
        // Everything fits (N - 1 rows besides "More"): "More" hidden and empty.
        {"eeee", 4, false, "xxxx", "...."},
        {"eeee", 9, false, "xxxx", "...."},
        // One row short: "More" shows and takes its own row as well, so two entries move.
        {"eeee", 3, true, "xx..", "..xx"},
        {"eeee", 1, true, "....", "xxxx"},
        {"eeee", 0, true, "....", "xxxx"},
        // Groups stay in the column whatever the height; entries still move from the end.
        {"egeg", 4, false, "xxxx", ".."},
        {"egeg", 3, true, ".x.x", "xx"},
        {"egeg", 1, true, ".x.x", "xx"},
        // A gap row leaves the column like an entry but never appears in "More".
        {"ee-e", 3, true, "xx..", "...x"},
    };
    for (const Case& c : cases) {
        vector<LauncherRowInfo> rows = rowsOf(c.kinds);
        LauncherPlan plan = planLauncher(rows, entries(c.kinds), 2 + c.rowsThatFit * rh, rh);
        SCOPED_TRACE(std::string(c.kinds) + " fit " + std::to_string(c.rowsThatFit));
        EXPECT_EQ(c.more, plan.moreVisible);
        EXPECT_EQ(c.root, visibility(plan.rootVisible));
        EXPECT_EQ(c.moreChildren, visibility(plan.moreChildVisible));
    }
}

TEST(LauncherFit, MoreListsExactlyTheHiddenEntries)
{
    const std::string kinds = "eegeeeeg";
    for (int fit = 0; fit < 12; ++fit) {
        LauncherPlan plan = planLauncher(rowsOf(kinds), entries(kinds), 2 + fit * 10, 10);
        unsigned k = 0;
        for (uint32_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == 'g') {
                EXPECT_TRUE(plan.rootVisible[i]);
                continue;
            }
            EXPECT_NE(plan.rootVisible[i], plan.moreChildVisible[k]) << "fit " << fit << " row " << i;
            ++k;
        }
        // The rows shown never need more than the height: entries, groups and "More".
        int shown = plan.moreVisible ? 1 : 0;
        for (uint32_t i = 0; i < kinds.size(); ++i)
            shown += plan.rootVisible[i] ? 1 : 0;
        EXPECT_TRUE(shown <= (fit > 3 ? fit : 3)) << "fit " << fit << " shown " << shown;
    }
}

TEST(LauncherFit, RowCountAndRowAtPoint)
{
    // Unlimited or roomy: every row.
    EXPECT_EQ(6, launcherRowCount(6, 4, -1, 20, 4));
    EXPECT_EQ(6, launcherRowCount(6, 4, 124, 20, 4));
    // Short: the rows that fit, but never fewer than those that cannot move into "More".
    EXPECT_EQ(3, launcherRowCount(6, 4, 64, 20, 4));
    EXPECT_EQ(4, launcherRowCount(6, 2, 30, 20, 4));
    EXPECT_EQ(0, launcherRowCount(2, 4, 2, 20, 4));
    // Rows begin at y 2; y 0 and 1 are above them.
    EXPECT_EQ(-1, launcherRowAt(0, 20));
    EXPECT_EQ(-1, launcherRowAt(1, 20));
    EXPECT_EQ(0, launcherRowAt(2, 20));
    EXPECT_EQ(0, launcherRowAt(21, 20));
    EXPECT_EQ(1, launcherRowAt(22, 20));
}
