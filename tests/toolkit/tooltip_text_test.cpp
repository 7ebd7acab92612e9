// Tooltip text splitting (no display needed).
#include <gtest/gtest.h>

#include "vuz/window/tooltip.h"

// Builds a tooltip from each text, without showing it, and compares its lines with the expected
// list. A line feed ends a line and opens no new one after it: "a\n" gives one line, "\n" one
// empty line, "" none. Text set later is appended, so "x" and then "y\nz" make three lines.
TEST(TooltipText, SplitsAtLineFeeds)
{
    struct Case {
        char const* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}}, {"a\n", {"a"}}, {"", {}}, {"\n", {""}}, {"one line", {"one line"}},
    };
    for (auto const& c : cases) {
        Reference<IWindow> w(createTooltip(string(c.text)));
        TooltipWindow* t = static_cast<TooltipWindow*>(static_cast<IWindow*>(w->cast(CAST_TOOLTIP_WINDOW)));
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(w->isVisible());
        std::vector<std::string> got;
        for (uint32_t i = 0; i < t->getLines().size(); ++i)
            got.push_back(t->getLines()[i].c_str());
        EXPECT_EQ(got, c.lines) << c.text;
    }
    // Appending keeps the lines already held.
    Reference<IWindow> w(createTooltip(string("x")));
    TooltipWindow* t = static_cast<TooltipWindow*>(static_cast<IWindow*>(w->cast(CAST_TOOLTIP_WINDOW)));
    t->setTipText(string("y\nz"));
    EXPECT_EQ(t->getLines().size(), 3u);
    EXPECT_EQ(w->cast(CAST_WINDOW), static_cast<void*>(w.get()));
    EXPECT_TRUE(w->isTopWindow());
}
