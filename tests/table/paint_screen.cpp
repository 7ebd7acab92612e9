// The table's painting side on the test display: the horizontal bar and offsets, detail
// rows, row style icons and flags, and the find box with its keys and match highlight.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tests/table/memory_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/flag.h"
#include "vuz/gdi/icon.h"
#include "vuz/table/table.h"
#include "vuz/table/table_draw.h"
#include "vuz/table/table_geometry.h"
#include "vuz/widget/text_edit.h"

namespace {

using widgettest::FormWindow;

using screen::clickAt;

// A form with an optional find box along its top and the table under it.
class TableForm : public FormWindow {
public:
    IWindow* box = nullptr;
    IWindow* table = nullptr;
    void layout() override
    {
        Rect c = getClientAreaBounds().toOrigin();
        int32_t top = 0;
        if (box) {
            Rect b = c;
            b.bottom = b.top + 22;
            box->setBounds(nullptr, b, 0);
            top = 24;
        }
        if (table) {
            Rect t = c;
            t.top += top;
            table->setBounds(nullptr, t, 0);
        }
    }
};

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

// Saves a capture as a PPM picture when RUVELO_SHOTS names a folder (for looking at a
// failing test's window).
void dump(const screen::Capture& shot, const char* name)
{
    const char* folder = getenv("RUVELO_SHOTS");
    if (!folder)
        return;
    std::string path = std::string(folder) + "\\" + name + ".ppm";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (uint32_t p : shot.pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                static_cast<unsigned char>(p)};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
}

const uint32_t barBlue = 0x3FBBEF;  // (63, 187, 239)
const uint32_t selected = 0x9DC0EA;

// Icons and flags through the row style.
class StyledSource : public MemorySource {
public:
    Reference<IFlag> flag = createFlag('X', "marked", Color(0, 160, 0), 1);
    Reference<IIcon> icon;
    uint32_t disabledId = 0;
    void rowStyle(IBase* o, RowStyle* style) override
    {
        if (item(o)->id % 2)
            style->flags.push_back(Reference<IBase>(flag.get()));
        style->icon = icon.get();
        style->enabled = item(o)->id != disabledId;
    }
};

// A 16-pixel icon of one colour.
HICON solidIcon(COLORREF colour)
{
    HDC screenDC = GetDC(nullptr);
    HBITMAP image = CreateCompatibleBitmap(screenDC, 16, 16);
    HDC mem = CreateCompatibleDC(screenDC);
    HGDIOBJ old = SelectObject(mem, image);
    RECT r = {0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screenDC);
    std::vector<unsigned char> opaque(16 * 2, 0);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque.data());
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(image);
    return icon;
}

struct PaintScreen : tabletest::TableOnScreen<StyledSource, TableForm> {
    TextEdit* box = nullptr;

    void open(uint32_t rows, int32_t width, int32_t height, bool withBox = false)
    {
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id, static_cast<int32_t>(id * 3), static_cast<int32_t>(id));
        if (!table)
            table = createTable(false);
        form = new TableForm();
        if (withBox) {
            box = new TextEdit();
            form->box = box;
            form->add(box);
        }
        form->table = table;
        form->add(table);
        form->setBounds(nullptr, Rect(Point(60, 60), Point(width, height)), 0);
        form->create(nullptr);
        form->layout();
        table->setSource(source);
        if (box)
            table->setFindBox(box);
        show();
    }
    int32_t rowTopY(uint32_t row)
    {
        TableModel& m = table->model();
        return table->dataTop() + m.rowTop(row) - m.scrollPosition() + m.bandHeightAt(row);
    }
    // A table sorted by B holding rows 1..rows, its vertical bar shown and nothing left to
    // repaint; false when it does not get there.
    bool openSortedByB(uint32_t rows)
    {
        table = createTable(false);
        table->model().addColumn(intColumn(&Item::b), "B", 60, "", true, nullptr, false);
        open(rows, 300, 220);
        IScrollBar* bar = table->verticalBar();
        if (!screen::pumpUntil([&] { return bar->isVisible(); }))
            return false;
        screen::settle();
        return !GetUpdateRect(table->getHandle(), nullptr, FALSE);
    }
    // A page of a load: rows with these ids arrive, B their id or `b` when not negative.
    void page(const std::vector<uint32_t>& ids, int32_t b = -1)
    {
        for (uint32_t id : ids)
            source->add(id, 3, b < 0 ? static_cast<int32_t>(id) : b);
        Reference<ITableChange> e(
            new TableBatchChange(ids, std::vector<uint32_t>(), std::vector<uint32_t>()));
        source->listeners->fire(e);
    }
    // The leftmost x of a colour on one client line of the table, -1 when absent.
    int32_t firstX(const screen::Capture& shot, int32_t y, uint32_t rgb)
    {
        for (int32_t x = 0; x < shot.width; ++x)
            if (shot.at(x, y) == rgb)
                return x;
        return -1;
    }
};

TEST_F(PaintScreen, HorizontalBarShowsForWideColumnsAndScrollingMovesTheCells)
{
    table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 1000, 1000), "Bar", 150, "", true,
                nullptr, false);
    m.addColumn(intColumn(&Item::a), "A", 150, "", true, nullptr, false);
    m.addColumn(intColumn(&Item::b), "B", 150, "", true, nullptr, false);
    m.addColumn(intColumn(&Item::b), "D", 150, "", true, nullptr, false);
    open(5, 320, 200);
    IScrollBar* bar = table->horizontalBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->isVisible(); }));
    EXPECT_FALSE(table->verticalBar()->isVisible());
    EXPECT_EQ(0, table->horizontalPosition());

    int32_t y = rowTopY(1) + m.rowHeight() / 2;
    screen::Capture before = screen::captureClient(table);
    dump(before, "hbar");
    int32_t barX = firstX(before, y, barBlue);
    ASSERT_GT(barX, 0) << "the bar column is partly in view";
    EXPECT_EQ(table->columnLeft(SYS_COLUMNS_CNT) + 2 + (150 - 5) / 3, barX);

    // The bar's right arrow moves one column: the cells move left by that much.
    Rect right = bar->partRect(2);
    ASSERT_FALSE(right.isNull());
    clickAt(table->toScreen(Point((right.left + right.right) / 2, (right.top + right.bottom) / 2)));
    ASSERT_TRUE(screen::pumpUntil([&] { return table->horizontalPosition() > 0; }));
    int32_t moved = table->horizontalPosition();
    EXPECT_EQ(24, moved) << "to the start of the first user column";
    EXPECT_EQ(moved, bar->getPosition());
    screen::settle();
    screen::Capture after = screen::captureClient(table);
    EXPECT_EQ(barX - moved, firstX(after, y, barBlue));
    // Hit-testing follows the offset.
    EXPECT_EQ(table->columnLeft(SYS_COLUMNS_CNT), 1);

    // To the far right: the last column ends inside the data area.
    table->scrollHorizontally(table_geometry::STEP_RIGHTMOST, 0);
    screen::settle();
    int32_t last = table->columnLeft(SYS_COLUMNS_CNT + 2);  // "B" and "D" fit after it
    EXPECT_EQ(1, last) << "the largest position puts a column's left edge at the data area's left";
    EXPECT_EQ(table->horizontalPosition(), bar->getPosition());
}

// Pixels of one colour on one client line of a capture.
int32_t countOnLine(const screen::Capture& shot, int32_t y, uint32_t rgb)
{
    int32_t n = 0;
    for (int32_t x = 0; x < shot.width; ++x)
        n += shot.at(x, y) == rgb;
    return n;
}

// Live changes of values: a row in view is repainted with its new value, changes that
// come between two paints all show, a row out of view changes nothing on screen and
// shows its new value once scrolled to, and an added row grows the scroll range.
TEST_F(PaintScreen, LiveChangesRepaintRowsInViewAndOutOfView)
{
    table = createTable(false);
    TableModel& m = table->model();
    // Sorted by B (the id): a change of A keeps every row in its place.
    m.addColumn(intColumn(&Item::b), "B", 60, "", true, nullptr, false);
    m.addColumn(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 1000), "Bar", 150, "", true,
                nullptr, false);
    open(60, 300, 220);  // row r holds id r + 1 with a = 3 (r + 1): short bars
    IScrollBar* bar = table->verticalBar();
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->isVisible(); }));
    screen::settle();
    auto length = [&](uint32_t row) {
        return countOnLine(screen::captureClient(table), rowTopY(row) + m.rowHeight() / 2, barBlue);
    };
    int32_t shortBar = length(2);
    int32_t untouched = length(1);

    // Two rows in view change before the window paints: both show their long bars.
    source->items[0]->a = 900;
    source->fire(TABLE_CHANGED, 1);
    source->items[2]->a = 900;
    source->fire(TABLE_CHANGED, 3);
    ASSERT_TRUE(screen::pumpUntil([&] { return length(2) > shortBar + 50; })) << "row 2 repainted";
    int32_t longBar = length(2);
    EXPECT_EQ(longBar, length(0)) << "row 0 repainted with the same value";
    EXPECT_EQ(untouched, length(1)) << "the row between is as it was";

    // A row far below the view: nothing in view changes, the bar keeps its place...
    int32_t position = bar->getPosition(), maximum = bar->getMaximum();
    source->items[50]->a = 900;
    source->fire(TABLE_CHANGED, 51);
    screen::settle();
    EXPECT_EQ(untouched, length(1));
    EXPECT_EQ(longBar, length(2));
    EXPECT_EQ(position, bar->getPosition());
    EXPECT_EQ(maximum, bar->getMaximum());
    // ...and the row shows its new value once it is scrolled to.
    table->scrollToObject(51);
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->getPosition() > position; }));
    screen::settle();
    EXPECT_EQ(longBar, length(50));
    EXPECT_LT(length(49), longBar) << "its neighbour keeps its own value";

    // A row added at the end grows the scroll range.
    source->liveAdd(61, 900, 61);
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->getMaximum() > maximum; }));
    EXPECT_EQ(61u, m.rowCount());
}

// A page of a load whose rows all land below the view asks for the scroll bar alone to
// be repainted; one with a row that lands in view asks for the rows.
TEST_F(PaintScreen, APageBelowTheViewRepaintsTheScrollBarAlone)
{
    ASSERT_TRUE(openSortedByB(60));
    TableModel& m = table->model();
    IScrollBar* bar = table->verticalBar();
    HWND h = table->getHandle();

    int32_t maximum = bar->getMaximum();
    page({61, 62, 63, 64, 65});
    RECT r;
    ASSERT_TRUE(GetUpdateRect(h, &r, FALSE)) << "the bar's range grew";
    EXPECT_GE(r.left, bar->getBounds().left) << "nothing left of the scroll bar is to be repainted";
    ASSERT_TRUE(screen::pumpUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
    EXPECT_GT(bar->getMaximum(), maximum);
    EXPECT_EQ(65u, m.rowCount());

    page({70}, 0);  // sorted first
    ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
    EXPECT_LT(r.left, bar->getBounds().left) << "the rows are to be repainted";
    EXPECT_EQ(70u, m.rowId(0));
}

// Once the thumb is at its least size at the top, a page of rows below the view changes
// no pixel: nothing is repainted, and a whole repaint afterwards draws what was there.
TEST_F(PaintScreen, APageThatLeavesTheThumbWhereItWasRepaintsNothing)
{
    ASSERT_TRUE(openSortedByB(600));
    TableModel& m = table->model();
    IScrollBar* bar = table->verticalBar();
    HWND h = table->getHandle();
    Rect thumb = bar->partRect(5);
    int32_t maximum = bar->getMaximum();
    screen::Capture before = screen::captureClient(table);

    std::vector<uint32_t> ids;
    for (uint32_t id = 601; id <= 700; ++id)
        ids.push_back(id);
    page(ids);

    EXPECT_EQ(700u, m.rowCount());
    EXPECT_GT(bar->getMaximum(), maximum);
    EXPECT_EQ(thumb, bar->partRect(5));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "nothing on the screen changed";
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    screen::settle();
    screen::Capture after = screen::captureClient(table);
    EXPECT_TRUE(before.pixels == after.pixels) << "a whole repaint draws what was on the screen";
}

TEST_F(PaintScreen, SquareBetweenBothBars)
{
    table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(intColumn(&Item::a), "A", 200, "", true, nullptr, false);
    m.addColumn(intColumn(&Item::b), "B", 200, "", true, nullptr, false);
    open(60, 300, 220);
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return table->horizontalBar()->isVisible() && table->verticalBar()->isVisible(); }));
    screen::settle();
    Rect h = table->horizontalBar()->getBounds();
    Rect v = table->verticalBar()->getBounds();
    EXPECT_EQ(h.right, v.left);
    EXPECT_EQ(v.bottom, h.top);
    screen::Capture shot = screen::captureClient(table);
    EXPECT_EQ(screen::rgbOf(GetSysColor(COLOR_BTNFACE)), shot.at(v.left + 5, h.top + 5));
}

// The block a user takes for the thumb, the one that stands out from the track, is where
// the columns in view are: at the start while the leftmost columns show and at the end
// once scrolled to the far right.
TEST_F(PaintScreen, TheHorizontalThumbStandsOutWhereTheColumnsInViewAre)
{
    table = createTable(false);
    TableModel& m = table->model();
    for (const char* name : {"A", "B", "C"})
        m.addColumn(intColumn(&Item::a), name, 150, "", true, nullptr, false);
    open(5, 320, 200);
    IScrollBar* bar = table->horizontalBar();
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->isVisible(); }));
    // Mean brightness inside a part of the bar (its outline left out).
    auto brightness = [&](const screen::Capture& shot, int part) {
        Rect r = bar->partRect(part);
        r.narrow(Insets(2, 2, 2, 2));
        long sum = 0, n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x, ++n) {
                uint32_t p = shot.at(x, y);
                sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            }
        return n ? sum / n : -1;
    };
    const int back = 3, forward = 4, thumb = 5;
    screen::settle();
    screen::Capture start = screen::captureClient(table);
    EXPECT_EQ(bar->partRect(1).right - 1, bar->partRect(thumb).left) << "the thumb at the track's start";
    ASSERT_GT(bar->partRect(forward).width(), 8);
    EXPECT_LT(brightness(start, thumb), brightness(start, forward))
        << "the thumb stands out as the darker block";

    table->scrollHorizontally(table_geometry::STEP_RIGHTMOST, 0);
    screen::settle();
    screen::Capture end = screen::captureClient(table);
    EXPECT_EQ(bar->partRect(2).left + 1, bar->partRect(thumb).right) << "the thumb at the track's end";
    ASSERT_GT(bar->partRect(back).width(), 8);
    EXPECT_LT(brightness(end, thumb), brightness(end, back));
}

TEST_F(PaintScreen, DetailModeWithSevenSetFieldsAndThreePairsDrawsThreeLines)
{
    table = createTable(false);
    TableModel& m = table->model();
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (const char* n : names)
        m.addColumn(intColumn(&Item::a), n, 60, "", true, nullptr, false);
    // Name and value widths of 60: V = 24 + 60 + 60, a pair 120, so 3 pairs need a data
    // width from 384 up to 503.
    m.column(2)->width = m.column(2)->deviceWidth = 60;
    m.column(3)->width = m.column(3)->deviceWidth = 60;
    open(8, 470, 300);
    table->setDetailMode(true);
    screen::settle();
    ASSERT_TRUE(table->isDetailMode());
    ASSERT_EQ(3, m.pairsPerLine());
    int32_t R = m.rowHeight();
    EXPECT_EQ(3 * R, m.rowHeightAt(0));
    EXPECT_EQ(3 * R, m.rowHeightAt(1));
    // Selecting the first row colours all three of its lines; the third line holds one
    // pair, so its other slots show the bare selection colour.
    clickAt(table->toScreen(Point(60, rowTopY(0) + R / 2)));
    ASSERT_TRUE(screen::pumpUntil([&] { return m.isSelected(0); }));
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    dump(shot, "detail");
    int32_t slots = 1 + 24;  // the pair slots start after ""
    int32_t third = rowTopY(0) + 2 * R + R / 2;
    EXPECT_EQ(selected, shot.at(slots + 120 + 30, third));
    EXPECT_EQ(selected, shot.at(slots + 240 + 30, third));
    // The seventh pair's value is drawn in slot 0 of the third line.
    int dark = 0;
    for (int32_t x = slots + 60; x < slots + 112; ++x)
        for (int32_t yy = rowTopY(0) + 2 * R; yy < rowTopY(0) + 3 * R - 1; ++yy)
            dark += (shot.at(x, yy) & 0xFF) < 0x60;
    EXPECT_GT(dark, 3);
    // The second row starts under the three lines.
    EXPECT_NE(selected, shot.at(slots + 150, rowTopY(1) + R / 2));
    // Only the first four columns take part in the header: "A" is not drawn there.
    EXPECT_EQ(INT32_MIN, table->columnLeft(SYS_COLUMNS_CNT));

    // Back to normal rows, the first row still at the top.
    table->setDetailMode(false);
    screen::settle();
    EXPECT_EQ(R, m.rowHeightAt(0));
    EXPECT_EQ(0, m.firstRowInView());
}

TEST_F(PaintScreen, FlagColumnDrawsTheRowStyleFlags)
{
    table = createTable(false);
    table->model().addColumn(intColumn(&Item::a), "A", 60, "", true, nullptr, false);
    open(6, 300, 200);
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    dump(shot, "flags");
    int32_t R = table->model().rowHeight();
    auto greenIn = [&](uint32_t row) {
        int n = 0;
        for (int32_t x = 1; x < 25; ++x)
            for (int32_t y = rowTopY(row); y < rowTopY(row) + R - 1; ++y) {
                uint32_t p = shot.at(x, y);
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                n += g > r + 60 && g > b + 60;
            }
        return n;
    };
    EXPECT_GT(greenIn(0), 3) << "id 1 carries the flag";
    EXPECT_EQ(0, greenIn(1));
}

TEST_F(PaintScreen, RowIconsAtTheFirstUserColumnGreyedWhenNotEnabled)
{
    IIcon* grey = new IIcon(solidIcon(RGB(128, 128, 128)), nullptr, nullptr, nullptr, nullptr);
    source->icon = new IIcon(solidIcon(RGB(255, 0, 0)), nullptr, nullptr, nullptr, grey);
    source->disabledId = 2;
    table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                           integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), true),
                "A", 80, "", true, nullptr, false);
    // A column after it: the last column reaches the table's edge and is never narrow.
    m.addColumn(intColumn(&Item::b), "B", 80, "", true, nullptr, false);
    open(4, 300, 200);
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    dump(shot, "icons");
    int32_t left = table->columnLeft(SYS_COLUMNS_CNT) + 2;
    int32_t R = m.rowHeight();
    auto countIn = [&](uint32_t row, int32_t from, int32_t to, uint32_t rgb) {
        int n = 0;
        for (int32_t x = from; x < to; ++x)
            for (int32_t y = rowTopY(row); y < rowTopY(row) + R - 1; ++y)
                n += shot.at(x, y) == rgb;
        return n;
    };
    EXPECT_GT(countIn(0, left, left + 16, 0xFF0000), 100);
    EXPECT_EQ(0, countIn(1, left, left + 16, 0xFF0000)) << "not enabled: the greyed icon";
    EXPECT_GT(countIn(1, left, left + 16, 0x808080), 100);
    // The text moved right by the icon's width: nothing dark under the icon.
    EXPECT_EQ(0, countIn(0, left + 16, left + 18, 0xFF0000));
    // The icon needs 16 pixels: a narrower column draws none.
    m.column(SYS_COLUMNS_CNT)->deviceWidth = 18;
    table->layout();
    screen::settle();
    shot = screen::captureClient(table);
    EXPECT_EQ(0, countIn(0, left, left + 13, 0xFF0000));
}

// The whole 16-pixel icon shows in its row, above the row's grid line, whatever the
// font's height.
TEST_F(PaintScreen, TheRowIconShowsWhole)
{
    source->icon = new IIcon(solidIcon(RGB(255, 0, 0)), nullptr, nullptr, nullptr, nullptr);
    table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(intColumn(&Item::a), "A", 80, "", true, nullptr, false);
    open(2, 300, 200);
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    int32_t left = table->columnLeft(SYS_COLUMNS_CNT) + 2;
    int n = 0;
    for (int32_t y = rowTopY(0); y < rowTopY(0) + m.rowHeight(); ++y)
        for (int32_t x = left; x < left + 16; ++x)
            n += shot.at(x, y) == 0xFF0000;
    EXPECT_EQ(16 * 16, n) << "row height " << m.rowHeight();
}

// The last column reaches the right edge of a wide table: its header and its texts show
// whole beside what would be empty space.
TEST_F(PaintScreen, TheLastColumnFillsTheWidthOfAWideTable)
{
    table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(intColumn(&Item::a), "A", 100, "", true, nullptr, false);
    m.addColumn(intColumn(&Item::b), "Distance to the far end", 40, "", true, nullptr, false);
    open(2, 500, 200);
    screen::settle();
    uint32_t last = SYS_COLUMNS_CNT + 1;
    int32_t storedRight = table->columnLeft(last) + 40;
    int32_t right = table->getClientAreaBounds().width() - 4;
    ASSERT_GT(right, storedRight + 100) << "room beside the last column";
    screen::Capture shot = screen::captureClient(table);
    uint32_t ink = screen::rgbOf(GetSysColor(COLOR_BTNTEXT));
    auto inkIn = [&](int32_t top, int32_t bottom, int32_t from, int32_t to) {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = from; x < to; ++x)
                n += shot.at(x, y) == ink;
        return n;
    };
    // The header's text goes on past the stored width (it was cut there).
    EXPECT_GT(inkIn(table->dataTop() - emToPixels(1.3f), table->dataTop(), storedRight, storedRight + 80), 20)
        << "the header's text beyond the stored width";
    // The number, right-aligned in its cell, sits at the table's right edge.
    EXPECT_GT(inkIn(rowTopY(0), rowTopY(0) + m.rowHeight() - 1, right - 20, right), 3)
        << "the cell reaches the edge";
    EXPECT_EQ(40, m.column(last)->deviceWidth) << "the stored width stays";
}

TEST_F(PaintScreen, CommentLineGrowsTheRowAndTheScrollRange)
{
    table = createTable(false);
    table->model().addColumn(intColumn(&Item::a), "A", 80, "", true, nullptr, false);
    open(40, 300, 240);
    TableModel& m = table->model();
    IScrollBar* bar = table->verticalBar();
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->isVisible(); }));
    m.setScrollPosition(2 * m.rowHeight());
    table->layout();
    screen::settle();
    int32_t R = m.rowHeight(), total = bar->getTotal(), position = m.scrollPosition();
    int32_t below = rowTopY(5);
    source->items[3]->comment = "a note";
    source->fire(TABLE_CHANGED, 4);
    screen::settle();
    EXPECT_EQ(2 * R, m.rowHeightAt(3));
    EXPECT_EQ(below + R, rowTopY(5)) << "rows below move down";
    EXPECT_EQ(position, m.scrollPosition()) << "the position stays";
    EXPECT_EQ(total + R, bar->getTotal()) << "the scroll range grows";
    // The ";;; " line above the cells: dark text pixels in the comment line.
    screen::Capture shot = screen::captureClient(table);
    int dark = 0;
    for (int32_t x = 1; x < 120; ++x)
        for (int32_t y = rowTopY(3); y < rowTopY(3) + R - 1; ++y)
            dark += (shot.at(x, y) & 0xFF) < 0x60;
    EXPECT_GT(dark, 5);
}

TEST_F(PaintScreen, ShowCategoriesKeepsTheFirstRowInView)
{
    table = createTable(false);
    table->model().addColumn(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 100), "Load", 100, "",
                             true, nullptr, false);
    open(60, 300, 240);
    TableModel& m = table->model();
    m.setScrollPosition(m.rowTop(20));
    table->layout();
    screen::settle();
    ASSERT_EQ(20, m.firstRowInView());
    table->setShowCategories(true);
    screen::settle();
    EXPECT_TRUE(table->isShowingCategories());
    EXPECT_EQ(20, m.firstRowInView());
    EXPECT_EQ(m.rowTop(20), m.scrollPosition());
    int bands = 0;
    for (uint32_t r = 0; r < m.rowCount(); ++r)
        bands += m.bandHeightAt(r) != 0;
    EXPECT_GT(bands, 1);
    table->setShowCategories(false);
    screen::settle();
    EXPECT_EQ(20, m.firstRowInView());
    EXPECT_EQ(20 * m.rowHeight(), m.scrollPosition());
}

TEST_F(PaintScreen, FindBoxTypingBackspaceF3AndCtrlG)
{
    table = createTable(false);
    table->model().addColumn(intColumn(&Item::a), "A", 80, "", true, nullptr, false);
    open(40, 300, 320, true);
    // Values 3, 6, 9, ... 30 (row 9), 33 (row 10).
    clickAt(box->toScreen(Point(10, 10)));
    ASSERT_TRUE(screen::pumpUntil([&] { return box->hasFocus(); }));
    screen::pressKey('3');
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().focusedRow() == 0; }));
    screen::pressKey('3');
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().focusedRow() == 10; }));
    EXPECT_EQ("33", table->model().findText());
    // The match is marked on the cell background at brightness 75.
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    uint32_t mark = screen::rgbOf(GetSysColor(COLOR_WINDOW));
    Color marked = Color((mark >> 16) & 0xFF, (mark >> 8) & 0xFF, mark & 0xFF).brightness(75);
    uint32_t markRgb = (uint32_t(marked.red()) << 16) | (uint32_t(marked.green()) << 8) | marked.blue();
    int32_t R = table->model().rowHeight();
    int inRow = 0, elsewhere = 0;
    for (int32_t y = table->dataTop(); y < shot.height - 2; ++y)
        for (int32_t x = 1; x < shot.width - 20; ++x)
            if (shot.at(x, y) == markRgb)
                (y >= rowTopY(10) && y < rowTopY(10) + R ? inRow : elsewhere)++;
    EXPECT_GT(inRow, 20);
    EXPECT_EQ(0, elsewhere) << "only cells containing the text are marked";

    // Backspace returns to the row where "3" was found.
    screen::pressKey(VK_BACK);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().focusedRow() == 0; }));
    // F3 in the box finds the next "3": 30 in row 9; Ctrl+G the next: 33 in row 10.
    screen::pressKey(VK_F3);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().focusedRow() == 9; }));
    screen::pressKey('G', true);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().focusedRow() == 10; }));
    EXPECT_TRUE(box->hasFocus());
    // Escape in the box clears it and the find and gives the table the focus.
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->hasFocus(); }));
    EXPECT_EQ("", box->getText());
    EXPECT_EQ("", table->model().findText());
    // "/" typed in the table focuses the box; Ctrl+F too.
    screen::pressKey(VK_OEM_2);
    ASSERT_TRUE(screen::pumpUntil([&] { return box->hasFocus(); }));
    clickAt(table->toScreen(Point(40, rowTopY(2) + 4)));
    ASSERT_TRUE(screen::pumpUntil([&] { return table->hasFocus(); }));
    screen::pressKey('F', true);
    ASSERT_TRUE(screen::pumpUntil([&] { return box->hasFocus(); }));
    // The box's tooltip once it has had the focus.
    IWindow* tip = box->getTooltipWindow(Point(5, 5));
    EXPECT_NE(nullptr, tip);
    if (tip) {
        Reference<IWindow> keep(tip);
    }
}

}  // namespace
