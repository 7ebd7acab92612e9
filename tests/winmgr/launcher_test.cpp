// The launcher's groups as the window manager and services fill them: order by key with
// ties kept in arrival order, text order in named groups, a group shown and hidden with
// its children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/launcher/launcher.h"
#include "api/launcher/launcher_group.h"

namespace {

std::vector<std::string> names(IMenuEntry* group)
{
    std::vector<std::string> out;
    string n;
    for (unsigned i = 0; i < group->getCount(); ++i) {
        group->getChild(i)->getName(n);
        out.push_back(std::string(n.c_str()));
    }
    return out;
}

class Counter : public EventListener {
public:
    void onEvent(IEvent*) override { ++fired; }
    int fired = 0;
};

}  // namespace

TEST(Launcher, RootOrdersByKeyAndKeepsArrivalOrderOfEqualKeys)
{
    resetLauncher();
    Reference<Counter> a(new Counter), b(new Counter);
    addToLauncher(a, string("Interfaces"), nullptr, 20);
    addToLauncher(b, string("Bridge"), nullptr, 10);
    addToLauncher(static_cast<EventListener*>(nullptr), string("Second"), nullptr, 20);
    EXPECT_EQ((std::vector<std::string>{"Bridge", "Interfaces", "Second", "More"}), names(getLauncherRoot()));
    // "More" mirrors the root's entries, in the same order.
    EXPECT_EQ((std::vector<std::string>{"Bridge", "Interfaces", "Second"}), names(getLauncherMore()));
    getLauncherRoot()->getChild(1)->activate();
    EXPECT_EQ(1, a->fired);
    EXPECT_EQ(0, b->fired);
    resetLauncher();
}

TEST(Launcher, NamedGroupSortsByTextAndShowsOnlyWhileNotEmpty)
{
    resetLauncher();
    Reference<IMenuEntry> x(new LauncherItem(string("zeta"), nullptr, nullptr));
    Reference<IMenuEntry> y(new LauncherItem(string("alpha"), nullptr, nullptr));
    addEntryToLauncherGroup(x, string("Windows"), 1002);
    addEntryToLauncherGroup(y, string("Windows"), 1);
    IMenuEntry* g = findLauncherGroup(string("Windows"), 0);
    EXPECT_TRUE(g->isGroup());
    EXPECT_EQ((std::vector<std::string>{"alpha", "zeta"}), names(g));
    EXPECT_TRUE(getLauncherRoot()->isVisible(g));
    removeFromLauncherGroup(string("Windows"), x);
    EXPECT_TRUE(getLauncherRoot()->isVisible(g));
    removeFromLauncherGroup(string("Windows"), y);
    EXPECT_FALSE(getLauncherRoot()->isVisible(g)) << "an empty group is hidden";
    addEntryToLauncherGroup(x, string("Windows"), 1002);
    EXPECT_TRUE(getLauncherRoot()->isVisible(g)) << "its first entry shows it again";
    EXPECT_EQ(g, findLauncherGroup(string("Windows"), 5)) << "one group per name";
    resetLauncher();
}

TEST(Launcher, MoreStaysLastWhateverKeyAnEntryHas)
{
    // The largest key there is ties with "More"'s own: such entries still go before it,
    // or the column, which takes its last row for "More", would lose them.
    resetLauncher();
    addToLauncher(static_cast<EventListener*>(nullptr), string("Saturated"), nullptr, 0xFFFFFFFFu);
    addToLauncher(static_cast<EventListener*>(nullptr), string("First"), nullptr, 0);
    addToLauncher(static_cast<EventListener*>(nullptr), string("Also saturated"), nullptr, 0xFFFFFFFFu);
    Reference<IMenuEntry> item(new LauncherItem(string("In group"), nullptr, nullptr));
    addEntryToLauncherGroup(item, string("Group"), 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<std::string>{"First", "Saturated", "Also saturated", "Group", "More"}),
              names(getLauncherRoot()));
    EXPECT_EQ(getLauncherMore(), getLauncherRoot()->getChild(getLauncherRoot()->getCount() - 1));
    EXPECT_EQ((std::vector<std::string>{"First", "Saturated", "Also saturated"}), names(getLauncherMore()));
    resetLauncher();
}
