// The program's service host: services put their entries into the real launcher
// (groups, icons, skins) and open real table windows, tabbed by map container, whose
// panes the containers reach through tableWindowOf.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/launcher/launcher.h"
#include "api/tablepane/table_window.h"
#include "gen/service/cservice.h"
#include "gen/slots/slot.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/type/ctype.h"
#include "vuz/window/window.h"

namespace {

// Lists the shown names of a group's direct children in launcher order. A null group gives an
// empty list, so a failed lookup shows up as a mismatch instead of a crash.
std::vector<std::string> names(IMenuEntry* group)
{
    std::vector<std::string> out;
    string n;
    for (unsigned i = 0; group && i < group->getCount(); ++i) {
        group->getChild(i)->getName(n);
        out.push_back(std::string(n.c_str()));
    }
    return out;
}

// Finds a direct child by its shown name, which is the skin's name where the skin renames it. It
// does not search subgroups, returns null when nothing matches, and needs a non-null group.
IMenuEntry* child(IMenuEntry* group, const char* name)
{
    string n;
    for (unsigned i = 0; i < group->getCount(); ++i) {
        group->getChild(i)->getName(n);
        if (n == name)
            return group->getChild(i);
    }
    return nullptr;
}

// A map container as far as the service sees it: a titled table that notes which
// table window and pane it was added to.
class TableContainer : public CType {
public:
    explicit TableContainer(const char* text) { title = dupText(text); }
    bool isTable() override { return true; }
    void addToTableWindow(IWindow* window) override
    {
        table = tableWindowOf(window);
        // Taken at the moment of the call, so it tells how many panes existed when this container
        // was added; zero if the window has no table.
        panes = table ? table->getPaneCount() : 0;
    }
    TablePaneWindow* table = nullptr;
    unsigned panes = 0;
};

// Services, launcher, skin and host are global, so each test starts by clearing them. The empty
// skin matters because TearDown leaves the last loaded one in place, and its renames would carry
// over into the next test.
class ServiceHostWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetServices();
        resetLauncher();
        loadSkin("{}", 2);
        setServiceHost(windowsServiceHost());
    }
    void TearDown() override
    {
        setServiceHost(nullptr);
        resetServices();
        resetLauncher();
    }
};

TEST_F(ServiceHostWin, EntriesGoIntoTheLauncher)
{
    CService plain("Plain", "Plain", 10);
    plain.icon(3);
    CService grouped("IP", "Routes", "Routes", 20);
    grouped.groupIcon(4);
    CService renamed("IP", "Pool", "Pool", 30);
    CService hidden("Hidden", "Hidden", 40);
    CService secret("Secret", "Secret", 50);
    secret.nonpublic();
    // Keys are the declared names: the group IP becomes "Addressing" and its entry Pool becomes
    // "Pools", while Hidden is switched off with 0. It has to be loaded before initServices, which
    // fills the launcher.
    const char* skin = "{IP:{name:'Addressing',Pool:{name:'Pools'}},Hidden:0}";
    loadSkin(skin, (uint32_t)strlen(skin));
    initServices();
    IMenuEntry* root = getLauncherRoot();
    // Neither the entry the skin hides nor the nonpublic one appears at the top level.
    EXPECT_EQ(names(root), (std::vector<std::string>{"Plain", "Addressing", "More"}));
    IMenuEntry* group = child(root, "Addressing");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isGroup());
    // "Pools" comes first although Routes was declared earlier and with the lower number.
    EXPECT_EQ(names(group), (std::vector<std::string>{"Pools", "Routes"}));
    EXPECT_NE(group->getIcon(), nullptr);
    EXPECT_NE(child(root, "Plain")->getIcon(), nullptr);
}

TEST_F(ServiceHostWin, TableWindowsHaveATabPerMapContainer)
{
    CService routes("Routes", "Routes", 1);
    TableContainer* first = new TableContainer("Static");
    TableContainer* second = new TableContainer("Dynamic");
    routes.add(*first).add(*second);
    initServices();
    IWindow* window = routes.service()->createWindow();
    ASSERT_NE(window, nullptr);
    // Holds a reference to the window while the checks below use it.
    Reference<IWindow> hold(window);
    TablePaneWindow* table = tableWindowOf(window);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(first->table, table);
    EXPECT_EQ(second->table, table);
    // Each container finds the pane of its own tab.
    EXPECT_EQ(first->panes, 1u);
    // Counts of 1 and then 2 show that each pane is in place before its container is called, and
    // that the next tab is not yet there.
    EXPECT_EQ(second->panes, 2u);
    EXPECT_NE(table->getTabbedPane(), nullptr);
    EXPECT_EQ(tableWindowOf(nullptr), nullptr);

    // One map container: no tabs.
    resetServices();
    CService one("Addresses", "Address List", 1);
    TableContainer* only = new TableContainer("Address");
    one.add(*only);
    initServices();
    IWindow* single = one.service()->createWindow();
    ASSERT_NE(single, nullptr);
    ASSERT_NE(tableWindowOf(single), nullptr);
    EXPECT_EQ(tableWindowOf(single)->getTabbedPane(), nullptr);
    EXPECT_EQ(only->table, tableWindowOf(single));
}

}  // namespace
