// Icons of an icon list come from the program's icon sheets on first use, are kept
// by the list, and are let go with it.
#include <gtest/gtest.h>

#include "foundation/base.h"
#include "gen/holders/icon_list.h"
#include "vuz/gdi/icon.h"

namespace {

TEST(CIconListWin, IconsMadeOnceAndReleasedWithTheList)
{
    Reference<IIcon> kept;
    {
        CIconList list;
        list.add(12, 0);
        list.add(7, 2);
        list.add(5, 0);
        EXPECT_EQ(list.get(5), nullptr);
        IIcon* first = list.get(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(list.get(0), first);  // made once
        EXPECT_EQ(list[0].icon, first);
        EXPECT_EQ(list[2].icon, nullptr);  // the second entry of state 0 is never asked for
        EXPECT_EQ(static_cast<IBase*>(first)->refCount(), 1);
        IIcon* other = list.get(2);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
        kept = first;
        EXPECT_EQ(static_cast<IBase*>(first)->refCount(), 2);
    }
    EXPECT_EQ(static_cast<IBase*>(kept.get())->refCount(), 1);
}

}  // namespace
