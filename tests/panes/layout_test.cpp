// Size queries and layout passes of the layout panes, with scripted children
// in unrealized trees: a pane laid out with setBounds places its children by
// storing their rectangles, so every position can be checked exactly.
#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "tests/gdi/log_capture.h"
#include "tests/panes/scripted.h"
#include "vuz/panes/balanced_pane.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/panes/field_table.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/panes/grid_row.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/panes/surrounded_pane.h"

using namespace panetest;

namespace {

// Takes four edges, not a position and a size: R(100, 50, 230, 80) is 130 wide and 30 high.
Rect R(int l, int t, int r, int b)
{
    Rect x;
    x.left = l;
    x.top = t;
    x.right = r;
    x.bottom = b;
    return x;
}

void layOut(IWindow* pane, Rect const& r)
{
    pane->setBounds(nullptr, r, 0);
}

// ---- flow pane ----

TEST(FlowPane, HiddenChildrenLeaveOnlyTheMargins)
{
    Reference<IFlowPane> p(createFlowPane(5, false, false));
    p->setInsets(Insets(3, 4, 7, 9));
    Scripted* a = fixed(50, 20);
    Scripted* b = fixed(60, 30);
    p->add(a);
    p->add(b);
    a->setVisible(false);
    b->setVisible(false);
    // The margins alone give 3 + 7 = 10 by 4 + 9 = 13. The offers cover zero, -1, a huge size and
    // an ordinary one, because none of them may show in the answer while no child is visible.
    for (Point ask : {Point(0, 0), Point(-1, -1), Point(0x4000, 0x4000), Point(300, 40)})
        EXPECT_EQ(p->computeSize(ask.x, ask.y), Point(10, 13)) << ask.x;
    Reference<IFlowPane> empty(createFlowPane(5, false, false));
    empty->setInsets(Insets(3, 4, 7, 9));
    EXPECT_EQ(empty->computeSize(-1, -1), Point(10, 0)) << "no child: no top and bottom margins";
}

TEST(FlowPane, OfferedWidthGrowsUpToWhatTheChildrenCanUse)
{
    Reference<IFlowPane> p(createFlowPane(10, false, true));
    p->setInsets(Insets(20, 0, 20, 0));
    p->add(stretchy(Point(70, 10), Point(90, 10)));
    p->add(stretchy(Point(80, 12), Point(110, 12)));
    // minimum: 70 + 80 + 10 + 40 = 200; maximum: 90 + 110 + 10 + 40 = 250
    struct {
        // The answer is the offer held between those two sums: 220 comes back unchanged, 180 rises
        // to 200 and 300 falls to 250.
        int offered;
        int width;
    } cases[] = {{300, 250}, {220, 220}, {250, 250}, {180, 200}, {0, 200}, {0x4000, 250}};
    for (auto c : cases)
        EXPECT_EQ(p->computeSize(c.offered, -1).x, c.width) << c.offered;
    // Children stand side by side, so the height is that of the tallest, max(10, 12), and not a
    // sum.
    EXPECT_EQ(p->computeSize(-1, -1).y, 12);
}

TEST(FlowPane, LastChildStretchesAndTheRowEndsAtTheRightMargin)
{
    Reference<IFlowPane> p(createFlowPane(4, false, true));
    p->setInsets(Insets(2, 1, 6, 1));
    Scripted* a = stretchy(Point(30, 10), Point(100, 10));
    Scripted* b = stretchy(Point(50, 20), Point(60, 20));  // takes only 10 more
    p->add(a);
    p->add(b);
    // width 130: spare = 130 - (30 + 4 + 50) - 8 = 38; b grows by 10; 28 shift the row.
    layOut(p, R(100, 50, 230, 80));
    // The row starts at 100 + 2 for the margin and moves right by the 28 that b could not use, so
    // a begins at 130. Each child is centred in the height on its own: a, 10 high in 30, starts 10
    // down, and b, 20 high, starts 5 down.
    EXPECT_EQ(a->bounds(), R(102 + 28, 50 + (30 - 10) / 2, 102 + 28 + 30, 50 + 10 + 10));
    EXPECT_EQ(b->bounds(), R(130 + 34, 55, 130 + 34 + 60, 75));
    EXPECT_EQ(b->bounds().right, 230 - 6) << "row ends at the right margin";
}

TEST(FlowPane, WithoutStretchTheSpareGoesToTheFirstChildrenInOrder)
{
    Reference<IFlowPane> p(createFlowPane(0, true, true));
    Scripted* a = stretchy(Point(20, 10), Point(35, 10));   // takes 15
    Scripted* b = stretchy(Point(20, 10), Point(100, 10));  // takes the other 25
    Scripted* c = stretchy(Point(20, 10), Point(100, 10));  // nothing left
    p->add(a);
    p->add(b);
    p->add(c);
    layOut(p, R(0, 0, 100, 10));
    // The minimums use 60 of the 100, which leaves 40 to hand out from the left. The widths come
    // to 35 + 45 + 20 = 100, so the row fills the pane exactly and c stays at its minimum although
    // it could grow.
    EXPECT_EQ(a->bounds(), R(0, 0, 35, 10));
    EXPECT_EQ(b->bounds(), R(35, 0, 80, 10));
    EXPECT_EQ(c->bounds(), R(80, 0, 100, 10));
}

TEST(FlowPane, BaselineAlignsChildrenAndMeasuresAboveAndBelow)
{
    Reference<IFlowPane> p(createFlowPane(2, true, false));
    Scripted* a = fixed(10, 20);
    a->baseline = 15;
    Scripted* b = fixed(10, 12);
    b->baseline = 6;  // 6 below the baseline
    p->add(a);
    p->add(b);
    // above = 15, below = max(5, 6) = 6
    EXPECT_EQ(p->computeSize(-1, -1), Point(22, 21));
    // The row's own baseline is the largest part above any child's baseline, here that of a.
    EXPECT_EQ(p->getBaseline(30), 15);
    layOut(p, R(0, 100, 22, 121));
    EXPECT_EQ(a->bounds(), R(0, 100, 10, 120));
    // b moves down by 15 - 6 = 9 so that both baselines meet at y 115. This is why the row needs
    // 21 pixels although its tallest child has only 20.
    EXPECT_EQ(b->bounds(), R(12, 109, 22, 121));
}

TEST(FlowPane, HiddenChildTakesNoPlace)
{
    Reference<IFlowPane> p(createFlowPane(5, true, true));
    Scripted* a = fixed(10, 10);
    Scripted* hidden = fixed(40, 10);
    Scripted* b = fixed(10, 10);
    p->add(a);
    p->add(hidden);
    p->add(b);
    hidden->setVisible(false);
    // The hidden child takes its gap away with it: 10 + 5 + 10 = 25. Counting it would give 70,
    // and keeping only its gap would give 30.
    EXPECT_EQ(p->computeSize(-1, -1).x, 25);
    layOut(p, R(0, 0, 25, 10));
    EXPECT_EQ(b->bounds(), R(15, 0, 25, 10));
}

TEST(FlowPane, ChildWantingMoreThanOfferedIsWarnedAboutNotFatal)
{
    // A label whose text came from the router can answer wider than offered.
    struct Greedy : Scripted {
        Greedy() : Scripted(Point(10, 10), Point(10, 10), Point(10, 10)) {}
        // Only the 0 by 0 question, which asks for the minimum, gets the modest answer. Any other
        // offer is answered with 400, so the pane plans with 10 and is surprised during the
        // layout.
        Point computeSize(int w, int h) override { return w == 0 && h == 0 ? least : Point(400, 10); }
    };
    Reference<IFlowPane> q(createFlowPane(0, true, true));
    Greedy* g = new Greedy;
    Scripted* next = fixed(10, 10);
    q->add(g);
    q->add(next);
    // The capture has to exist before the layout runs, or the warning would be written before
    // anything collects it.
    LogCapture log;
    layOut(q, R(0, 0, 50, 10));
    EXPECT_NE(log.text().find("WARNING: flow pane child wants"), std::string::npos) << log.text();
    EXPECT_EQ(g->getBounds(), R(0, 0, 400, 10));
    EXPECT_EQ(next->bounds(), R(400, 0, 410, 10)) << "the rest is offered nothing, not a negative width";
    // By now the row is far past the pane's right edge at 50, so what remains is negative. The
    // child is still asked with its minimum of 10 by 10, and it is placed right after the greedy
    // one.
    EXPECT_EQ(next->queries.back(), Point(10, 10));
}

// ---- grid pane ----

TEST(GridPane, RowsAndCellSizes)
{
    struct Case {
        // Rows are the children divided by the columns, rounded up, with gaps only between cells.
        // Five children in one column need 5 x 20 + 4 x 4 = 116, and three in three columns need 3
        // x 30 + 2 x 6 = 102. In the last case the 97 wins because it is more than the 66 of both
        // columns together.
        int children, columns;
        Point ask, expect;
    } cases[] = {
        // 5 children, 2 columns: 3 rows of 20 with vgap 4; 2 columns of 30 with hgap 6
        {5, 2, Point(-1, -1), Point(66, 68)},
        {4, 2, Point(-1, -1), Point(66, 44)},
        {5, 0, Point(-1, -1), Point(30, 116)},   // 0 columns is taken as 1
        {5, -3, Point(-1, -1), Point(30, 116)},  // and so is a negative count
        {3, 3, Point(-1, -1), Point(102, 20)},
        {1, 3, Point(-1, -1), Point(30, 20)},  // one answering child: its own size
        {0, 2, Point(-1, -1), Point(0, 0)},
        {5, 2, Point(200, -1), Point(97, 68)},  // offered cell (200 + 6) / 2 - 6 = 97 wins
    };
    for (Case const& c : cases) {
        Reference<IGridPane> g(createGridPane(6, 4, false));
        g->setColumns(c.columns);
        for (int i = 0; i < c.children; ++i)
            g->add(fixed(30, 20));
        EXPECT_EQ(g->computeSize(c.ask.x, c.ask.y), c.expect) << c.children << " children, " << c.columns;
        layOut(g, R(0, 0, 120, 90));  // never divides by zero
    }
}

TEST(GridPane, ChildrenFillCellsCutToTheCell)
{
    Reference<IGridPane> g(createGridPane(10, 5, false));
    g->setColumns(2);
    Scripted* big = stretchy(Point(5, 5), Point(500, 500));
    Scripted* small = stretchy(Point(5, 5), Point(20, 15));
    Scripted* third = stretchy(Point(5, 5), Point(500, 500));
    g->add(big);
    g->add(small);
    g->add(third);
    // 2 rows: cell height (105 - 5) / 2 = 50; cell width (210 - 10) / 2 = 100
    layOut(g, R(10, 20, 220, 125));
    // The second column starts at 10 + 100 + 10 = 120 and the second row at 20 + 50 + 5 = 75. The
    // maximum of 500 is cut to the 100 by 50 cell, and the fourth cell stays empty.
    EXPECT_EQ(big->bounds(), R(10, 20, 110, 70));
    EXPECT_EQ(small->bounds(), R(120, 20, 140, 35)) << "smaller child keeps its maximum at the top-left";
    EXPECT_EQ(third->bounds(), R(10, 75, 110, 125));
}

TEST(GridPane, OneChildWithSizeTakesTheWholeArea)
{
    Reference<IGridPane> g(createGridPane(10, 5, false));
    g->setColumns(3);
    // A child that answers 0 by 0 counts as having no size. With two of these, the middle child is
    // the only one to place, so it gets the full 300 by 200 and not one of three columns.
    Scripted* none1 = fixed(0, 0);
    Scripted* real = stretchy(Point(5, 5), Point(1000, 1000));
    Scripted* none2 = fixed(0, 0);
    g->add(none1);
    g->add(real);
    g->add(none2);
    layOut(g, R(3, 4, 303, 204));
    EXPECT_EQ(real->bounds(), R(3, 4, 303, 204));
    // offered cell (400 + 10) / 3 - 10 = 126; one answering child: that cell
    EXPECT_EQ(g->computeSize(400, -1), Point(126, 5));
}

TEST(GridPane, BaselineOfTheFirstRow)
{
    Reference<IGridPane> g(createGridPane(0, 0, false));
    g->setColumns(2);
    Scripted* a = fixed(10, 10);
    a->baseline = 4;
    Scripted* b = fixed(10, 10);
    b->baseline = 7;
    Scripted* c = fixed(10, 10);
    c->baseline = 9;  // second row: does not count
    g->add(a);
    g->add(b);
    g->add(c);
    // With two columns only a and b are in the first row, and the larger of 4 and 7 is taken, not
    // that of the first child.
    EXPECT_EQ(g->getBaseline(10), 7);
}

// ---- grid rows ----

TEST(GridRow, MasterGivesEveryRowTheWidestColumns)
{
    Reference<IGridRow> master(createGridRow(nullptr, 5, true));
    IGridRow* second = createGridRow(master, 5, true);
    Reference<IGridRow> holdSecond(second);
    master->add(fixed(40, 10));
    master->add(fixed(30, 12));
    second->add(fixed(20, 10));
    second->add(fixed(70, 10));  // wider in column 1
    // Column widths are the maximum over both rows: max(40, 20) = 40 and max(30, 70) = 70. Heights
    // are not shared, so the master answers 12 and the second row 10.
    EXPECT_EQ(master->computeSize(-1, -1), Point(40 + 5 + 70, 12));
    EXPECT_EQ(second->computeSize(-1, -1), Point(115, 10)) << "rows take the master's widths";
    layOut(second, R(0, 0, 115, 10));
    // getChild(nullptr) gives the first child and getChild(child) the one after it, so this is the
    // child in column 1. It starts at 40 + 5 = 45, after the master's column width and not after
    // its own row's 20.
    Scripted* col1 = static_cast<Scripted*>(second->getChild(second->getChild(nullptr)));
    EXPECT_EQ(col1->bounds().left, 45);
    // This reports the master's own child, 30, and not the shared 70. A column past the end
    // answers 0.
    EXPECT_EQ(master->columnMinWidth(1), 30);
    EXPECT_EQ(master->columnMinWidth(7), 0);
}

TEST(GridRow, WithoutPerColumnEveryColumnSharesTheWidth)
{
    Reference<IGridRow> row(createGridRow(nullptr, 4, false));
    Scripted* a = stretchy(Point(10, 10), Point(200, 10));
    Scripted* b = stretchy(Point(30, 10), Point(200, 10));
    row->add(a);
    row->add(b);
    row->computeSize(-1, -1);
    // (W + 1 - n x gap) / n = (101 - 8) / 2 = 46
    layOut(row, R(0, 0, 100, 10));
    // Both columns get 46 although the minimums are 10 and 30. The second starts at 46 + 4 = 50,
    // and the division's remainder leaves the last 4 pixels unused.
    EXPECT_EQ(a->bounds(), R(0, 0, 46, 10));
    EXPECT_EQ(b->bounds(), R(50, 0, 96, 10));
    layOut(row, R(0, 0, 3, 10));  // narrower than its gaps: no negative widths asked
    // The same formula would give (3 + 1 - 8) / 2 = -2 here, so the width has to be held at 0.
    EXPECT_GE(a->queries.back().x, 0);
}

// ---- surrounded pane ----

TEST(SurroundedPane, TopAloneSpansTheWidthAndCentreFollowsBelowTheGap)
{
    Reference<ISurroundedPane> p(createSurroundedPane(0, 4));
    Scripted* top = stretchy(Point(10, 20), Point(1000, 1000));
    p->setTop(top);
    layOut(p, R(0, 0, 300, 200));
    EXPECT_EQ(top->bounds(), R(0, 0, 300, 20));
    // The maximum height lies below the minimum, so this child shows which of the two decides. The
    // centre then starts at 16 + 4 = 20, measured from the capped height.
    Scripted* capped = stretchy(Point(10, 20), Point(1000, 16));
    Reference<ISurroundedPane> q(createSurroundedPane(0, 4));
    q->setTop(capped);
    Scripted* centre = stretchy(Point(1, 1), Point(1000, 1000));
    q->setCenter(centre);
    layOut(q, R(0, 0, 300, 200));
    EXPECT_EQ(capped->bounds(), R(0, 0, 300, 16)) << "min(20, maximum height)";
    EXPECT_EQ(centre->bounds(), R(0, 20, 300, 200));
}

TEST(SurroundedPane, AllFivePlacesWithMarginsAndGaps)
{
    Reference<ISurroundedPane> p(createSurroundedPane(3, 2));
    p->setInsets(Insets(1, 2, 3, 4));
    Scripted* top = stretchy(Point(10, 10), Point(1000, 1000));
    Scripted* bottom = stretchy(Point(10, 8), Point(1000, 1000));
    Scripted* left = stretchy(Point(20, 5), Point(1000, 1000));
    Scripted* right = stretchy(Point(25, 5), Point(1000, 1000));
    Scripted* centre = stretchy(Point(5, 5), Point(1000, 1000));
    p->setTop(top);
    p->setBottom(bottom);
    p->setLeft(left);
    p->setRight(right);
    p->setCenter(centre);
    layOut(p, R(0, 0, 200, 100));
    // inner rectangle (1, 2)-(197, 96)
    EXPECT_EQ(top->bounds(), R(1, 2, 197, 12));
    EXPECT_EQ(bottom->bounds(), R(1, 88, 197, 96));
    // Top and bottom are placed first and span the full width. The middle band is what they leave
    // less the vertical gap of 2 on either side: 12 + 2 = 14 to 88 - 2 = 86. Within it the sides
    // keep their minimum widths, and the centre lies 3 pixels from each: 21 + 3 = 24 to 172 - 3 =
    // 169.
    EXPECT_EQ(left->bounds(), R(1, 14, 21, 86));
    EXPECT_EQ(right->bounds(), R(172, 14, 197, 86));
    EXPECT_EQ(centre->bounds(), R(24, 14, 169, 86));
    // minimum: sides 20 + 25 + 2 x 3, centre 5; heights 10 + 8 + 2 x 2 + max(5, 5)
    EXPECT_EQ(p->computeSize(0, 0), Point(5 + 51 + 4, 5 + 22 + 6));
    // an offered width reaches the centre less frame, sides and margins
    p->computeSize(150, 80);
    // The last question the centre got was 95 by 52, so a child that wraps or clips can answer for
    // the room it will really have.
    EXPECT_EQ(centre->queries.back(), Point(150 - 51 - 4, 80 - 22 - 6));
}

TEST(SurroundedPane, SidesWithoutCentreStillCountTheirGaps)
{
    Reference<ISurroundedPane> p(createSurroundedPane(7, 0));
    p->setLeft(fixed(20, 10));
    p->setRight(fixed(30, 15));
    // Both gaps count although nothing stands between the sides, which gives 64. The height is the
    // taller side, max(10, 15).
    EXPECT_EQ(p->computeSize(-1, -1), Point(20 + 30 + 2 * 7, 15));
}

TEST(SurroundedPane, BaselineOfTheFirstOfTopCentreBottom)
{
    Reference<ISurroundedPane> p(createSurroundedPane(0, 0));
    p->setInsets(Insets(0, 6, 0, 0));
    // Without children the answer is the top margin alone. The bottom child then gives 6 + 8 = 14,
    // until a centre is set and takes precedence with 6 + 3 = 9.
    EXPECT_EQ(p->getBaseline(50), 6);
    Scripted* bottom = fixed(10, 10);
    bottom->baseline = 8;
    p->setBottom(bottom);
    EXPECT_EQ(p->getBaseline(50), 14);
    Scripted* centre = fixed(10, 10);
    centre->baseline = 3;
    p->setCenter(centre);
    EXPECT_EQ(p->getBaseline(50), 9);
}

// A scripted child that is also a field table: it reports a fixed minimum column width and keeps
// the last width it was given.
struct Table : Scripted, IFieldTable {
    Table(int need) : Scripted(Point(1, 1), Point(1, 1), Point(1, 1)), need(need) {}
    void* cast(unsigned id) override
    {
        // The static_cast is needed because the result is a void pointer: with two bases, the
        // IFieldTable part lies at another address than the start of the object, and a plain this
        // would be read as the wrong type.
        return id == CAST_FIELD_TABLE ? static_cast<IFieldTable*>(this) : Scripted::cast(id);
    }
    int minimumColumnWidth() override { return need; }
    void setColumnWidth(int w) override { given = w; }
    int need;
    // Starts at -1 so that a width of 0 passed on by a pane can be told from no call at all.
    int given = -1;
};

TEST(SurroundedPane, FieldTableGoesThroughTheCentreWithTheLeftMargin)
{
    Reference<ISurroundedPane> p(createSurroundedPane(0, 0));
    p->setInsets(Insets(12, 0, 0, 0));
    IFieldTable* ft = castTo<IFieldTable>(p.get(), CAST_FIELD_TABLE);
    ASSERT_TRUE(ft);
    EXPECT_EQ(ft->minimumColumnWidth(), 0);
    ft->setColumnWidth(50);  // no centre: ignored
    Table* t = new Table(40);
    p->setCenter(t);
    // The margin is added on the way up, 40 + 12 = 52, and taken off on the way down, 60 - 12 =
    // 48. A width smaller than the margin, 5 - 12 = -7, reaches the table as 0. The interface was
    // fetched before the centre was set, so the pane must look up its centre at each call.
    EXPECT_EQ(ft->minimumColumnWidth(), 52);
    ft->setColumnWidth(60);
    EXPECT_EQ(t->given, 48);
    ft->setColumnWidth(5);
    EXPECT_EQ(t->given, 0);
}

// ---- deck pane ----

TEST(DeckPane, SelectShowsOneCardAndAnIndexPastTheEndShowsNone)
{
    Reference<IDeckPane> d(createDeckPane());
    Scripted* cards[3];
    for (auto& c : cards) {
        c = stretchy(Point(10, 10), Point(1000, 1000));
        d->add(c);
    }
    cards[2]->least = Point(40, 30);
    layOut(d, R(5, 5, 105, 55));
    for (auto c : cards)
        EXPECT_FALSE(c->isVisible()) << "before the first select every card is hidden";
    EXPECT_EQ(d->computeSize(0, 0), Point(0, 0));
    d->select(1);
    EXPECT_TRUE(cards[1]->isVisible());
    layOut(d, R(5, 5, 105, 55));
    EXPECT_EQ(cards[1]->bounds(), R(5, 5, 105, 55));
    d->select(2);
    EXPECT_FALSE(cards[1]->isVisible());
    // A card that loses the selection is hidden and also gets an empty rectangle, so its earlier
    // bounds do not linger.
    EXPECT_EQ(cards[1]->bounds(), Rect());
    EXPECT_EQ(d->computeSize(0, 0), Point(40, 30));
    // 3 is one past the last index. It is accepted as a way to show no card, and the size falls
    // back to 0 by 0.
    d->select(3);
    for (auto c : cards)
        EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(d->computeSize(0, 0), Point(0, 0));
}

TEST(DeckPane, FieldTableAlignsEveryCard)
{
    Reference<IDeckPane> d(createDeckPane());
    Table* a = new Table(30);
    Table* b = new Table(45);
    d->add(a);
    d->add(fixed(5, 5));
    d->add(b);
    IFieldTable* ft = castTo<IFieldTable>(d.get(), CAST_FIELD_TABLE);
    ASSERT_TRUE(ft);
    // No card has been selected, so hidden cards take part too: the result is max(30, 45) = 45.
    // The plain card in between is no field table and is passed over. A deck has no margin to take
    // off, so both tables receive the 50 unchanged.
    EXPECT_EQ(ft->minimumColumnWidth(), 45);
    ft->setColumnWidth(50);
    EXPECT_EQ(a->given, 50);
    EXPECT_EQ(b->given, 50);
}

// ---- stack pane ----

TEST(StackPane, LastChildTakesAllSpareAndMiddleStopsAtNatural)
{
    Insets m(2, 3, 4, 5);
    Reference<IWindow> s(createStackPane(6, m));
    Scripted* a = fixed(50, 10);
    Scripted* mid = new Scripted(Point(10, 10), Point(10, 25), Point(1000, 1000));
    Scripted* last = stretchy(Point(10, 10), Point(1000, 1000));
    s->add(a);
    s->add(mid);
    s->add(last);
    layOut(s, R(0, 0, 106, 208));
    // inner (2, 3)-(102, 203): 100 x 200; base heights 10 + 10 + 10 + 2 x 6 = 42; spare 158
    EXPECT_EQ(a->bounds(), R(2, 3, 52, 13));
    EXPECT_EQ(mid->bounds(), R(2, 19, 102, 44)) << "up to its natural height";
    // Of the spare 158, mid takes 15 to get from 10 to its natural 25, and last gets the other 143
    // on top of its 10. It runs from 44 + 6 = 50 to 203, the lower edge of the inner area.
    EXPECT_EQ(last->bounds(), R(2, 50, 102, 203)) << "all that is left";
    EXPECT_EQ(s->computeSize(-1, -1), Point(6 + 50, 8 + 10 + 25 + 10 + 12));
}

TEST(StackPane, NoChildMeasuresTheMargins)
{
    Reference<IWindow> s(createStackPane(6, Insets(2, 3, 4, 5)));
    // The margins are 2 + 4 = 6 by 3 + 5 = 8. Unlike a flow pane without children, an empty stack
    // keeps its top and bottom margins. The layout below only has to get through with nothing to
    // place.
    EXPECT_EQ(s->computeSize(-1, -1), Point(6, 8));
    EXPECT_EQ(s->computeSize(0, 0), Point(6, 8));
    layOut(s, R(0, 0, 10, 10));
}

// ---- balanced pane ----

TEST(BalancedPane, OddSpareGivesTheExtraPixelToTheLeft)
{
    Reference<IWindow> b(createBalancedPane(4));
    Scripted* l = stretchy(Point(5, 10), Point(1000, 10));
    Scripted* m = fixed(20, 6);
    Scripted* r = stretchy(Point(5, 10), Point(1000, 10));
    b->add(l);
    b->add(m);
    b->add(r);
    // W 101: rest = 101 - 20 - 8 = 73: left 37, right 36
    layOut(b, R(0, 0, 101, 20));
    // The middle child starts at 37 + 4 = 41 and the right one at 61 + 4 = 65, which ends exactly
    // at 101. Each is centred in the height of 20: 10 high starts at 5, 6 high at 7.
    EXPECT_EQ(l->bounds(), R(0, 5, 37, 15));
    EXPECT_EQ(m->bounds(), R(41, 7, 61, 13));
    EXPECT_EQ(r->bounds(), R(65, 5, 101, 15));
    EXPECT_EQ(b->computeSize(0, 0), Point(2 * 5 + 28, 10));
    // The 28 is the middle child with its two gaps. The size query rounds both halves down to 36
    // and answers 100, while the layout gives the odd pixel away and fills 101.
    EXPECT_EQ(b->computeSize(101, -1).x, 2 * 36 + 28);
    layOut(b, R(0, 0, 10, 20));  // narrower than the middle: halves offered 0, not -1
    EXPECT_EQ(l->queries.back().x, 0);
    EXPECT_EQ(r->queries.back().x, 0);
}

// ---- size queries across a pass ----

TEST(PanePass, AnswersAreRememberedWithinAPassOnly)
{
    // A flow row inside a stack inside a surrounded pane: the leaf sizes change
    // between two passes and the second pass must see the change.
    Reference<ISurroundedPane> frame(createSurroundedPane(0, 0));
    IWindow* stack = createStackPane(0, Insets());
    IFlowPane* row = createFlowPane(0, true, true);
    Scripted* leaf = stretchy(Point(30, 10), Point(30, 10));
    row->add(leaf);
    stack->add(row);
    frame->setCenter(stack);
    layOut(frame, R(0, 0, 200, 100));
    EXPECT_EQ(leaf->bounds(), R(0, 0, 30, 10));
    // The sizes are changed directly in the leaf and no pane is told, so an answer kept from the
    // first layout would leave the leaf at 30 by 10.
    leaf->least = leaf->most = leaf->natural = Point(70, 20);
    layOut(frame, R(0, 0, 200, 100));
    EXPECT_EQ(leaf->bounds(), R(0, 0, 70, 20));
    EXPECT_EQ(frame->computeSize(0, 0), Point(70, 20)) << "outside a pass nothing is remembered";
    // Changing the minimum is enough here, because a query of 0 by 0 asks for just that.
    leaf->least = Point(90, 20);
    EXPECT_EQ(frame->computeSize(0, 0), Point(90, 20));
}

TEST(PanePass, NestingDepthDoesNotMultiplyLeafQueries)
{
    // Frames nested as MDI windows nest them: every level would otherwise ask the
    // whole form below it again.
    auto leafQueries = [](int depth) {
        IWindow* stack = createStackPane(2, Insets());
        std::vector<Scripted*> leaves;
        for (int i = 0; i < 20; ++i) {
            IFlowPane* row = createFlowPane(4, false, false);
            Scripted* label = fixed(60, 14);
            Scripted* field = stretchy(Point(80, 18), Point(400, 18));
            row->add(label);
            row->add(field);
            stack->add(row);
            leaves.push_back(label);
            leaves.push_back(field);
        }
        IWindow* inner = stack;
        for (int d = 0; d < depth; ++d) {
            ISurroundedPane* f = createSurroundedPane(2, 2);
            f->setTop(fixed(40, 16));
            f->setCenter(inner);
            inner = f;
        }
        // root holds the tree until the lambda returns. The plain pointers in leaves are used only
        // within that time, and just the count leaves the lambda.
        Reference<IWindow> root(inner);
        layOut(root, R(0, 0, 500, 900));
        // Questions from the first layout are dropped, so only the second one is counted. It uses
        // another width, 520 instead of 500, so the panes have a new rectangle to work out.
        for (Scripted* l : leaves)
            l->queries.clear();
        layOut(root, R(0, 0, 520, 900));
        size_t most = 0;
        for (Scripted* l : leaves)
            most = l->queries.size() > most ? l->queries.size() : most;
        return most;
    };
    size_t shallow = leafQueries(1);
    // Guards the comparison below: if no leaf were asked anything, 0 would equal 0 and the test
    // would prove nothing.
    EXPECT_GT(shallow, 0u);
    // The count must match exactly, not roughly. If each frame passed on just two questions for
    // every one it got, the eleven extra levels would multiply it by 2048.
    EXPECT_EQ(leafQueries(12), shallow);
}

}  // namespace
