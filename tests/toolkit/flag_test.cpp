// Indicators: letter and icon flags, their labels and what they draw.
#include <gtest/gtest.h>

#include "vuz/gdi/dc.h"
#include "vuz/gdi/flag.h"
#include "vuz/gdi/icon.h"

TEST(Flag, LetterIndicator)
{
    // A letter of 0 stands for no indicator: nothing is drawn, so the width is 0, and the label
    // stays empty although the text and tag are kept.
    Reference<IDC> dc(createScreenDC());
    Reference<IFlag> none(createFlag(0, string("nothing"), Color(1, 2, 3), 5));
    EXPECT_EQ(0, none->draw(dc, Point(0, 0)));
    EXPECT_EQ(string(), none->getLabel());
    EXPECT_EQ(string("nothing"), none->getText());
    EXPECT_EQ(5, none->getTag());

    // The label joins letter and text as "X - disabled", while draw returns the width taken, here
    // that of the one character in the DC's font.
    Reference<IFlag> x(createFlag('X', string("disabled"), Color(200, 0, 0), 3));
    EXPECT_EQ(string("X - disabled"), x->getLabel());
    EXPECT_EQ('X', x->getLetter());
    EXPECT_EQ(Color(200, 0, 0), x->getColor());
    EXPECT_EQ(3, x->getTag());
    EXPECT_EQ(dc->getCharWidth('X'), x->draw(dc, Point(0, 0)));
    EXPECT_GT(x->draw(dc, Point(0, 0)), 0);

    // Without text the separator goes too, so the label is just "D".
    Reference<IFlag> bare(createFlag('D', string(), Color(), 0));
    EXPECT_EQ(string("D"), bare->getLabel());
}

TEST(Flag, IconIndicator)
{
    Reference<IIcon> icon(loadCursor((char const*)IDC_ARROW));
    ASSERT_TRUE(icon.get());
    // The count is compared with its starting value, since the icon may have other holders.
    int before = icon->refCount();
    Reference<IFlag> f(createFlag(icon, 18, string("running")));
    EXPECT_EQ(before + 1, icon->refCount());
    Reference<IDC> dc(createScreenDC());
    EXPECT_EQ(18, f->draw(dc, Point(0, 0)));
    EXPECT_EQ(string("running"), f->getText());
    EXPECT_EQ(string("running"), f->getLabel());
    EXPECT_EQ(' ', f->getLetter());
    EXPECT_EQ(Color(), f->getColor());
    EXPECT_EQ(0, f->getTag());
    // Dropping the last reference to the flag must give back its hold on the icon.
    f = nullptr;
    EXPECT_EQ(before, icon->refCount());
}
