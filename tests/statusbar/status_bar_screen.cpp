// The status bar window on the test display: layout across its bounds, repaints only on
// real changes, ellipsis tooltips, double clicks, and a table's counts text in a field.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/statusbar/status_bar.h"

namespace {

class Counter : public EventListener {
public:
    int events = 0;
    void onEvent(IEvent*) override { ++events; }
};

TEST(StatusBarScreen, FieldsTextsTooltipsAndDoubleClicks)
{
    IStatusBar* bar = createStatusBar();
    bar->addField(0);
    bar->addField(1);
    // Field 1 keeps the default weight of 6, so 10 against 6 makes field 0 the wider one, as
    // checked below.
    bar->setWeight(0, 10);
    widgettest::FormWindow* form = widgettest::makeForm(Rect(Point(100, 100), Point(420, 80)), bar);
    ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    screen::settle();
    Rect b = bar->getBounds();
    StatusFields& f = bar->fields();
    // The last field reaches to one pixel before the right edge of the bar.
    EXPECT_EQ(b.right - 1, f.at(1).rect.right);
    EXPECT_GT(f.at(0).rect.width(), f.at(1).rect.width());

    Reference<IStatusText> counts(createStatusText(bar, 0));
    counts->setText("12 items");
    screen::settle();
    // The count is taken after the first text has settled, so its own repaint is not charged to
    // the repeated text.
    int after = bar->repaints();
    counts->setText("12 items");
    screen::settle();
    EXPECT_EQ(after, bar->repaints()) << "the same text repaints nothing";
    EXPECT_EQ("12 items", f.at(0).text);
    screen::Capture shot = screen::captureClient(form);
    // Searches the picture for pure black pixels; without any, the rectangle would be null.
    Rect dark = shot.boundsOf(0x000000);
    EXPECT_FALSE(dark.isNull()) << "the text is drawn in black";

    // Both points lie five pixels inside their field and halfway down the bar, clear of the edges
    // where a hit is refused.
    Point inFirst(f.at(0).rect.left + 5, (b.top + b.bottom) / 2);
    Point inSecond(f.at(1).rect.left + 5, (b.top + b.bottom) / 2);
    // The short text fits, so there is no tooltip; the long one set next does not.
    EXPECT_EQ(nullptr, bar->getTooltipWindow(inFirst));
    bar->setText(1, "a text far too long to fit into the second and narrower of the two fields");
    Reference<IWindow> tip(bar->getTooltipWindow(inSecond));
    EXPECT_NE(nullptr, tip.get());

    Reference<Counter> clicks = new Counter;
    bar->setFieldListener(1, clicks);
    EXPECT_TRUE(bar->doubleClick(0, inSecond));
    EXPECT_TRUE(bar->doubleClick(0, inFirst));  // no listener there: handled, nothing sent
    EXPECT_EQ(1, clicks->events);
    bar->removeFieldListener(1, clicks);
    // The listener is gone, so the count must stay at 1.
    bar->doubleClick(0, inSecond);
    EXPECT_EQ(1, clicks->events);
    // The text object was made for the bar, so it is let go before the form is destroyed.
    counts = nullptr;
    form->destroy();
    screen::settle();
}

}  // namespace
