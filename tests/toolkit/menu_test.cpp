// Menus: items with ids, check and grey states, submenus kept alive by their parent
// and each handle destroyed once by its owner, and the popup's modal answer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/menu/menu.h"

using namespace testwin;

namespace {

UINT stateOf(IMenu* m, int id)
{
    return GetMenuState(m->getHandle(), (UINT)id, MF_BYCOMMAND);
}

UINT typeAt(IMenu* m, int position)
{
    MENUITEMINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    GetMenuItemInfoA(m->getHandle(), (UINT)position, TRUE, &info);
    return info.fType;
}

std::string textOf(IMenu* m, int id)
{
    char buf[64] = "";
    GetMenuStringA(m->getHandle(), (UINT)id, buf, sizeof buf, MF_BYCOMMAND);
    return buf;
}

DWORD userObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
}

}  // namespace

TEST(Menu, ItemsIdsChecksAndGreying)
{
    Reference<IMenu> m(createPopupMenu());
    m->addItem(10, string("Open"), false);
    m->addItem(11, string("Show hidden"), true);
    m->addSeparator(12);
    m->addItem(13, string(""), false);
    ASSERT_EQ(4, GetMenuItemCount(m->getHandle()));
    int const ids[] = {10, 11, 12, 13};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((UINT)ids[i], GetMenuItemID(m->getHandle(), i));
    EXPECT_EQ("Open", textOf(m, 10));
    EXPECT_EQ("Show hidden", textOf(m, 11));
    EXPECT_EQ((UINT)MFT_SEPARATOR, typeAt(m, 2) & MFT_SEPARATOR);
    EXPECT_EQ(0u, typeAt(m, 0) & MFT_SEPARATOR);

    EXPECT_EQ(0u, stateOf(m, 10) & MF_CHECKED);
    EXPECT_NE(0u, stateOf(m, 11) & MF_CHECKED);

    m->enable(10, false);
    EXPECT_NE(0u, stateOf(m, 10) & MF_GRAYED);
    m->enable(10, true);
    EXPECT_EQ(0u, stateOf(m, 10) & MF_GRAYED);

    // Setting the check replaces the whole state: a greyed item comes back enabled.
    m->enable(11, false);
    m->setChecked(11, false);
    EXPECT_EQ(0u, stateOf(m, 11) & (MF_GRAYED | MF_CHECKED));
    m->setChecked(10, true);
    EXPECT_NE(0u, stateOf(m, 10) & MF_CHECKED);

    // Ids that name no item change nothing.
    m->enable(99, false);
    m->setChecked(99, true);
    EXPECT_EQ(4, GetMenuItemCount(m->getHandle()));

    Reference<IMenu> bar(createMenu());
    bar->addItem(1, string("File"), false);
    EXPECT_EQ(1, GetMenuItemCount(bar->getHandle()));
}

TEST(Menu, SubmenuLivesWithItsParentAndEachHandleDiesOnce)
{
    HMENU subHandle;
    {
        Reference<IMenu> parent(createPopupMenu());
        {
            IMenu* sub = createPopupMenu();
            sub->addItem(21, string("Inner"), false);
            subHandle = sub->getHandle();
            parent->addItem(20, string("More"), sub);  // the parent takes its hold
        }
        // The creator let go: the submenu still works while the parent lives.
        EXPECT_TRUE(IsMenu(subHandle));
        EXPECT_EQ(subHandle, GetSubMenu(parent->getHandle(), 0));
        EXPECT_EQ(1, GetMenuItemCount(subHandle));
    }
    EXPECT_FALSE(IsMenu(subHandle));

    // A submenu that outlives its parent keeps its own handle.
    Reference<IMenu> kept(createPopupMenu());
    kept->addItem(31, string("Kept"), false);
    HMENU parentHandle;
    {
        Reference<IMenu> parent(createPopupMenu());
        parent->addItem(30, string("Sub"), kept);
        parentHandle = parent->getHandle();
    }
    EXPECT_FALSE(IsMenu(parentHandle));
    EXPECT_TRUE(IsMenu(kept->getHandle())) << "the parent's DestroyMenu took the submenu's handle with it";
    EXPECT_EQ(1, GetMenuItemCount(kept->getHandle()));

    // The same submenu under two parents survives the first one's end.
    {
        Reference<IMenu> a(createPopupMenu()), b(createPopupMenu());
        a->addItem(1, string("a"), kept);
        b->addItem(1, string("b"), kept);
        a = nullptr;
        EXPECT_TRUE(IsMenu(kept->getHandle()));
        EXPECT_TRUE(IsMenu(b->getHandle()));
    }
    EXPECT_TRUE(IsMenu(kept->getHandle()));
}

TEST(Menu, CreatedAndDestroyedManyTimesLeaksNoHandle)
{
    DWORD before = userObjects();
    std::vector<HMENU> handles;
    for (int round = 0; round < 200; ++round) {
        Reference<IMenu> top(createMenu());
        for (int i = 0; i < 3; ++i) {
            Reference<IMenu> sub(createPopupMenu());
            Reference<IMenu> subsub(createPopupMenu());
            subsub->addItem(100 + i, string("deep"), true);
            sub->addItem(50 + i, string("mid"), subsub);
            top->addItem(i + 1, string("top"), sub);
            handles.push_back(sub->getHandle());
            handles.push_back(subsub->getHandle());
        }
        handles.push_back(top->getHandle());
    }
    DWORD after = userObjects();
    // Where the system counts USER objects, the count is back where it was.
    if (before || after) {
        EXPECT_EQ(before, after);
    }
    unsigned alive = 0;
    for (HMENU h : handles)
        alive += IsMenu(h) ? 1 : 0;
    EXPECT_EQ(0u, alive);
}

TEST(Menu, ShowAnswersTheChoiceOrZero)
{
    Reference<Probe> top(makeTop(Rect(Point(100, 100), Point(300, 200)), "menu owner"));
    screen::bringToFront(top->getHandle());
    Reference<IMenu> m(createPopupMenu());
    m->addItem(7, string("Seven"), false);
    m->addItem(8, string("Eight"), false);
    Point at = top->toScreen(Point(20, 20));

    std::thread escape(screen::keysToMenu, std::vector<WORD>{VK_ESCAPE});
    int chosen = m->show(top, at);
    escape.join();
    EXPECT_EQ(0, chosen);

    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_RETURN});
    chosen = m->show(top, at.x, at.y);
    pick.join();
    EXPECT_EQ(8, chosen);

    // No owner window: nothing to show it for.
    EXPECT_EQ(0, m->show(nullptr, at));
    top->destroy();
    screen::settle();
}
