// The table window's mouse drags, drops, shortcuts and menu hooks on the test display,
// with real mouse and key input (OLE initialised first, as the program does).
#include <gtest/gtest.h>

#include <thread>

#include "tests/gdi/log_capture.h"
#include "tests/ole/ole_hooks.h"
#include "tests/table/memory_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/gdi/dpi.h"
#include "vuz/menu/menu.h"
#include "vuz/ole/drop_parts.h"
#include "vuz/table/table.h"

namespace {

using widgettest::FormWindow;
using widgettest::makeForm;

// A click with a modifier held, through the display server so the button message
// carries the modifier.
void clickWith(const char* modifier, Point p)
{
    // The click lands wherever the pointer rests, so the move has to come first.
    screen::moveMouse(p.x, p.y);
    // Key down, click and key up go in one command, so the modifier is held for exactly this click
    // and is up again for the next step. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    ASSERT_TRUE(screen::xdotool(std::string("keydown ") + modifier + " click 1 keyup " + modifier));
    screen::settle();
}

// The helpers wait for each move and button to be taken in; what it set off runs too.
void press(Point p)
{
    // Leaves the button down, so each press needs a matching release before the next one.
    screen::leftButton(p.x, p.y, true);
    screen::settle();
}

void release(Point p)
{
    screen::leftButton(p.x, p.y, false);
    screen::settle();
}

// A drag in small steps, so every move passes through the window.
void dragTo(Point from, Point to)
{
    // The start point itself is not sent, and multiplying before dividing makes the last step land
    // exactly on the target. A drag of +15 goes through +2, +5, +7, +10, +12 and +15.
    for (int i = 1; i <= 6; ++i) {
        Point p(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
        screen::moveMouse(p.x, p.y);
        screen::settle();
    }
}

// One listener for both table and shortcut events. Each event overwrites the fields of its kind
// while calls keeps counting. Target and column start at -2 because -1 is a value the table itself
// reports, so a field that was never set can be told apart from "none".
struct Recorder : public EventListener {
    int calls = 0;
    Reference<IBase> object;
    int32_t target = -2, column = -2, value = 0;
    uint32_t key = 0;
    bool doubleClick = false;
    ITable* table = nullptr;
    void onEvent(IEvent* e) override
    {
        ++calls;
        if (TableEvent* t = dynamic_cast<TableEvent*>(e)) {
            object = t->getObject(), target = t->getTarget(), column = t->getColumn();
            doubleClick = t->isDoubleClick(), table = t->getTable();
        }
        // An event of the other kind leaves these fields as they were; only calls changes for it.
        if (ShortcutEvent* s = dynamic_cast<ShortcutEvent*>(e))
            value = s->getValue(), key = s->getKey();
    }
};

// Counts the times the table asks for items and remembers the row object of the last request.
// chosen starts at 0, which neither item id uses, so a test can wait for it to become nonzero.
class MenuHooks : public ITableMenuHooks {
public:
    int adds = 0, chosen = 0;
    bool withItems = false;
    Reference<IBase> object, chosenObject;
    void addItems(TableEvent* e, IMenu* menu) override
    {
        // The object is overwritten on every request, so a menu opened without a row clears what
        // an earlier row left here.
        ++adds, object = e->getObject();
        if (withItems) {
            menu->addItem(4096, string("Edit"), false);
            menu->addItem(4097, string("Remove"), false);
        }
    }
    void itemChosen(TableEvent* e, int id) override { chosen = id, chosenObject = e->getObject(); }
};

// A table on a form, with helpers that turn rows and header positions into mouse points. The
// points are worked out from the current scroll position and column widths, so they must be taken
// after open() and again after anything that scrolls or resizes.
struct TableInput : tabletest::TableOnScreen<> {

    // Row r, counted from 0, gets the id (r + 1) * 10: row 1 is id 20 and row 4 is id 50, which is
    // how the tests arrive at their expected targets. The values of A rise with the id, so sorting
    // by A ascending keeps the rows in the order they were added. A small height with many rows
    // gives the scrolling tests something to scroll.
    void open(uint32_t rows, bool strictOrder = false, int height = 260)
    {
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id * 10, static_cast<int32_t>(id * 3), static_cast<int32_t>(id));
        table = createTable(strictOrder);
        // Called once for each column, so each gets a convertor of its own.
        auto convertor = [] { return integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0); };
        table->addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)), convertor(), false), "A", 80, "",
                         true, nullptr, false);
        table->addColumn(textColumn(ITEM_MEMBER(b, mbr_type_generic(4)), convertor(), false), "B", 60, "",
                         true, nullptr, false);
        table->setSource(source);
        form = makeForm(Rect(Point(100, 100), Point(100 + 340, 100 + height)), table);
        show();
    }
    int32_t rowY(uint32_t row)
    {
        TableModel& m = table->model();
        // The middle of the row in client coordinates. A row scrolled out of view gives a point
        // above the data or below the window, so this does not make sure that the row can be
        // clicked.
        return table->dataTop() + m.rowTop(row) - m.scrollPosition() + m.rowHeightAt(row) / 2;
    }
    // x = 60 falls in column A. dy counts from the middle of the row: with R the row height, -R /
    // 2 + 2 cancels the half height and lands two pixels below the row's top edge.
    Point rowPoint(uint32_t row, int32_t dy = 0) { return table->toScreen(Point(60, rowY(row) + dy)); }
    Point headerPoint(int32_t x) { return table->toScreen(Point(x, table->headerHeight() / 2)); }
    uint32_t columnIndex(const char* name)
    {
        return static_cast<uint32_t>(table->model().columnIndexOf(string(name)));
    }
};

TEST_F(TableInput, DraggingTheGripResizesTheColumnWithinTheDataArea)
{
    open(5);
    uint32_t a = columnIndex("A");
    TableColumnRecord* c = table->model().column(a);
    int32_t right = table->columnLeft(a) + c->deviceWidth;
    // The grip is taken one pixel inside the column's right edge. That edge moves with every
    // resize, so the point is worked out again before each drag.
    Point grip = table->toScreen(Point(right - 1, table->headerHeight() / 2));
    press(grip);
    EXPECT_EQ(static_cast<int32_t>(a), table->resizingColumn());
    dragTo(grip, Point(grip.x + 30, grip.y));
    release(Point(grip.x + 30, grip.y));
    EXPECT_EQ(-1, table->resizingColumn());
    // The column starts 80 wide and the mouse moves 30 to the right: 80 + 30 = 110.
    EXPECT_EQ(110, c->deviceWidth);
    // The record also keeps the width in units of 96 dpi. At 96 dpi 110 stays 110; at 120 dpi it
    // would be 110 * 96 / 120 = 88.
    EXPECT_EQ(MulDiv(110, 96, getDpi()), c->width);
    // Far left: 6; far right: the data width minus the column's left minus 4.
    grip = table->toScreen(Point(table->columnLeft(a) + c->deviceWidth - 1, table->headerHeight() / 2));
    press(grip);
    // 600 pixels is more than the form's width of 340, so the pointer ends well outside the
    // column's range and the limit decides the width, not the mouse.
    dragTo(grip, Point(grip.x - 600, grip.y));
    release(Point(grip.x - 600, grip.y));
    EXPECT_EQ(6, c->deviceWidth);
    grip = table->toScreen(Point(table->columnLeft(a) + c->deviceWidth - 1, table->headerHeight() / 2));
    press(grip);
    dragTo(grip, Point(grip.x + 600, grip.y));
    release(Point(grip.x + 600, grip.y));
    Rect client = table->getClientAreaBounds();
    int32_t dataWidth = client.width() - 2;
    // With a client width of 330 and the column starting at 31, the limit would be 328 - 30 - 4 =
    // 294.
    EXPECT_EQ(dataWidth - (table->columnLeft(a) - 1) - 4, c->deviceWidth);
}

TEST_F(TableInput, AColumnDraggedPastCommentLandsAfterIt)
{
    open(5);
    TableModel& m = table->model();
    // The flag is set straight in the model, so the window has to be told to redraw before the
    // header is used.
    m.column(static_cast<uint32_t>(m.commentColumnIndex()))->visible = 1;
    table->invalidate(false);
    screen::settle();
    uint32_t a = columnIndex("A"), comment = columnIndex("Comment");
    Point from = headerPoint(table->columnLeft(a) + 30);
    int32_t commentLeft = table->columnLeft(comment);
    // Three quarters across Comment, in its right half, so the drop position is after it and not
    // before it.
    Point to = headerPoint(commentLeft + m.column(comment)->deviceWidth * 3 / 4);
    press(from);
    dragTo(from, to);
    EXPECT_EQ(static_cast<int32_t>(a), table->draggedColumn());
    // The insertion value is a gap between columns: the column count stands for the gap after the
    // last one. It has to be checked while the button is down, since the release ends the drag.
    EXPECT_EQ(static_cast<int32_t>(m.columnCount()), table->columnInsertion());
    screen::settle();
    // The insertion indicator is drawn at the right edge of "Comment".
    screen::Capture shot = screen::captureClient(form);
    int32_t edge = commentLeft + m.column(comment)->deviceWidth;
    // Only the absence of the plain button face colour is checked, not the indicator's own colour.
    // The picture was taken with the drag still going on.
    EXPECT_NE(screen::rgbOf(GetSysColor(COLOR_BTNFACE)), shot.at(edge, table->headerHeight() / 2));
    release(to);
    EXPECT_EQ(-1, table->draggedColumn());
    // The indexes a and comment were taken before the move and no longer fit, so the columns are
    // found by position.
    EXPECT_EQ("A", m.column(m.columnCount() - 1)->name);
    EXPECT_EQ("Comment", m.column(m.columnCount() - 2)->name);
    // No sort key toggled by the drag's release.
    bool ascending = true;
    // Rank 1 is the first sort key. A click on the header of a sorted column flips its direction,
    // so an unchanged ascending order shows that the release did not count as a click.
    EXPECT_EQ(1, m.sortRank(m.columnCount() - 1, &ascending));
    EXPECT_TRUE(ascending);
}

TEST_F(TableInput, ARowMovedInStrictOrderTellsTheMoveListenerItsTarget)
{
    open(8);
    Reference<Recorder> moves = new Recorder;
    // The table was opened without strict order. Setting a move listener switches it on, and
    // removing the listener at the end switches it off again.
    table->setMoveListener(moves);
    EXPECT_TRUE(table->model().isStrictOrder());
    EXPECT_TRUE(table->model().column(0)->visible) << "strict order shows \"#\"";
    screen::settle();
    // Row 1 dragged to just inside the top of row 4: it goes before row 4.
    Point from = rowPoint(1);
    int32_t R = table->model().rowHeight();
    Point to = rowPoint(4, -R / 2 + 2);
    press(from);
    dragTo(from, to);
    EXPECT_EQ(1, table->model().anchorRow());
    // The insertion row is the one the dragged row would go in front of.
    EXPECT_EQ(4, table->rowInsertion());
    release(to);
    ASSERT_EQ(1, moves->calls);
    EXPECT_EQ(source->items[1].get(), moves->object.get());
    // The target is the id of row 4, (4 + 1) * 10 = 50, not its row number.
    EXPECT_EQ(50, moves->target);
    EXPECT_EQ(static_cast<ITable*>(table), moves->table);
    // Taking row 1 out moves the rows below it up by one, so the place before row 4 becomes row 3,
    // and the focus goes there.
    EXPECT_EQ(3, table->model().focusedRow());
    EXPECT_EQ(2u, source->items[1]->id / 10) << "the table leaves the order to the listener";
    // Released over all but the last 8 pixels of itself: the target is its own id.
    from = rowPoint(5);
    // The rows have not changed order, because this listener only records, so row 5 is still id
    // 60. The drag goes 15 pixels down and back up to one pixel below the row's own top; the
    // listener is told all the same.
    press(from);
    dragTo(from, Point(from.x, from.y + 15));
    dragTo(Point(from.x, from.y + 15), rowPoint(5, -R / 2 + 1));
    release(rowPoint(5, -R / 2 + 1));
    ASSERT_EQ(2, moves->calls);
    EXPECT_EQ(60, moves->target);
    table->removeMoveListener(moves);
    EXPECT_FALSE(table->model().isStrictOrder());
}

// Held below the view without moving, the drag keeps scrolling on its 200 ms timer.
TEST_F(TableInput, RowDragAutoScrollsBelowTheViewWithoutMoving)
{
    open(60, true, 200);
    Reference<Recorder> moves = new Recorder;
    table->setMoveListener(moves);
    screen::settle();
    Point from = rowPoint(1);
    Rect client = table->getClientAreaBounds();
    // 20 pixels under the client area, so the release later also happens outside the window.
    Point below = table->toScreen(Point(60, client.height() + 20));
    press(from);
    dragTo(from, below);
    // End with the pointer resting below the view, so the last move the table saw is there.
    for (int i = 0; i < 3; ++i)
        screen::moveMouse(below.x, below.y + i);
    screen::settle();
    // Taken after the last mouse move, so any scrolling beyond this value comes from the timer
    // alone.
    int32_t first = table->model().scrollPosition();
    EXPECT_GT(first, 0);
    // Scroll positions are in pixels, so three steps of one row are 3 * R: with R = 17 and first =
    // 34 the wait ends at 85.
    int32_t R = table->model().rowHeight();
    // Three timer steps: on a busy machine they may take far longer than their 600 ms.
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().scrollPosition() >= first + 3 * R; }, 30000));
    release(below);
    int32_t stopped = table->model().scrollPosition();
    // 500 ms would hold two more 200 ms steps, so a timer still running would show up as a changed
    // position.
    screen::pumpFor(500);
    EXPECT_EQ(stopped, table->model().scrollPosition()) << "the release stops the timer";
    EXPECT_EQ(1, moves->calls);
    EXPECT_EQ(-1, table->rowInsertion());
}

TEST_F(TableInput, APlainClickOnASelectedRowKeepsTheSelectionUntilRelease)
{
    open(8);
    screen::clickAt(rowPoint(1), 40);
    // Keys go to the window with the focus, so the test waits for it before it sends any.
    ASSERT_TRUE(screen::pumpUntil([&] { return table->hasFocus(); }));
    // Shift+Down twice extends the selection from row 1 to rows 1 to 3.
    screen::pressKey(VK_DOWN, false, true);
    screen::pressKey(VK_DOWN, false, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().selectionCount() == 3; }));
    // Row 2 lies inside the selection, and a button press there may be the start of a drag of all
    // three rows. Only the release shows that it was a plain click, and it then reduces the
    // selection to row 2.
    press(rowPoint(2));
    EXPECT_EQ(3u, table->model().selectionCount());
    release(rowPoint(2));
    EXPECT_EQ(1u, table->model().selectionCount());
    EXPECT_TRUE(table->model().isSelected(2));
}

TEST_F(TableInput, SingleSelectionCtrlAndShiftClicksSelectOnlyTheClickedRow)
{
    open(8);
    table->setSingleSelection(true);
    screen::clickAt(rowPoint(1), 40);
    clickWith("ctrl", rowPoint(3));
    EXPECT_EQ(1u, table->model().selectionCount());
    EXPECT_TRUE(table->model().isSelected(3));
    clickWith("shift", rowPoint(5));
    EXPECT_EQ(1u, table->model().selectionCount());
    EXPECT_TRUE(table->model().isSelected(5));
    // Multiple selection: Ctrl adds.
    table->setSingleSelection(false);
    // Row 5 is still selected from the step before, so adding row 2 makes two.
    clickWith("ctrl", rowPoint(2));
    EXPECT_EQ(2u, table->model().selectionCount());
}

TEST_F(TableInput, ShortcutsReachTheirListenerWithValueAndKey)
{
    open(5);
    Reference<Recorder> ctrlK = new Recorder, del = new Recorder;
    // The top bit marks a shortcut that needs Ctrl. The listener gets the combined value back as
    // the key, 0x8000004B for Ctrl+K, together with the value 7 given here.
    table->addShortcut(0x80000000u | 'K', ctrlK, 7);
    table->addShortcut(VK_DELETE, del, 9);
    screen::clickAt(rowPoint(1), 40);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->hasFocus(); }));
    screen::pressKey('K', true);
    ASSERT_TRUE(screen::pumpUntil([&] { return ctrlK->calls == 1; }));
    EXPECT_EQ(7, ctrlK->value);
    EXPECT_EQ(0x80000000u | 'K', ctrlK->key);
    screen::pressKey('K');                     // without Ctrl: not registered
    screen::pressKey(VK_DELETE, false, true);  // with Shift: never a shortcut
    screen::pressKey(VK_DELETE);
    ASSERT_TRUE(screen::pumpUntil([&] { return del->calls == 1; }));
    EXPECT_EQ(9, del->value);
    // Keys arrive in order, so by the time a Delete has been handled the plain K before it has
    // been too, and it added no call.
    EXPECT_EQ(1, ctrlK->calls);
}

// OLE drag and drop needs a second party to drive its modal loop, so the drop target's
// decisions are checked through the table's IPasteHooks directly.
TEST_F(TableInput, DropTargetHooksHighlightInsertAndForward)
{
    open(30, false, 200);
    IPasteHooks* target = table->dropHooks();
    ASSERT_NE(nullptr, target);
    // The hooks' answer carries a bit besides the drop effect. The table uses it to choose what to
    // show and hands only the effect back: 0x40 highlights the row itself, 0x80 shows the
    // insertion line.
    Reference<oletest::TextPaste> paste = new oletest::TextPaste(0x40 | DROPEFFECT_COPY);
    table->setPasteHooks(paste);
    Reference<oletest::TextCopy> text = new oletest::TextCopy("dropped");
    // A raw pointer whose reference the test owns; the Release at the end gives it back.
    IDataObject* data = createDataObject(text);
    text->fill(nullptr, data);
    // One pixel below the top of row 2, in client coordinates, which is what accept and drop take
    // here, unlike the mouse helpers with their screen points.
    Point onRow2(60, rowY(2) - table->model().rowHeight() / 2 + 1);
    EXPECT_EQ(DROPEFFECT_COPY, target->accept(table, data, onRow2));
    EXPECT_EQ(2, table->dropHighlightRow());
    EXPECT_EQ(-1, table->dropInsertionRow());
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    EXPECT_EQ(screen::rgbOf(Color(157, 192, 234).brightness(80).value), shot.at(120, rowY(2)))
        << "the drop-on row in the selection colour at brightness 80";
    // Above the data: no effect, the hooks are not asked.
    EXPECT_EQ(DROPEFFECT_NONE, target->accept(table, data, Point(60, 2)));
    // Still the one call made for row 2.
    EXPECT_EQ(1, paste->accepts);
    // Insert-and-copy shows the row insertion indicator instead.
    paste->answer = 0x80 | DROPEFFECT_COPY;
    EXPECT_EQ(DROPEFFECT_COPY, target->accept(table, data, onRow2));
    EXPECT_EQ(-1, table->dropHighlightRow());
    EXPECT_EQ(2, table->dropInsertionRow());
    EXPECT_TRUE(target->drop(table, data, onRow2));
    EXPECT_EQ("dropped", paste->text);
    EXPECT_EQ(-1, table->dropInsertionRow());
    EXPECT_EQ(2, table->model().focusedRow());
    // Puts the insertion line back after the drop has cleared it, so that leave has something to
    // remove.
    target->accept(table, data, onRow2);
    target->leave(table, data);
    EXPECT_EQ(1, paste->leaves);
    EXPECT_EQ(-1, table->dropInsertionRow());
    data->Release();
}

TEST_F(TableInput, DropAutoScrollNearTheBottomGrowsItsSteps)
{
    open(40, false, 200);
    // The tick function is a lambda without captures, and it can still read a static. A static
    // also keeps its value between runs in one process, so the clock is set again on the next
    // line.
    static uint64_t now = 0;
    now = 5000;
    table->setTickFunction([] { return now; });
    Reference<oletest::TextPaste> paste = new oletest::TextPaste(DROPEFFECT_COPY);
    table->setPasteHooks(paste);
    Reference<oletest::TextCopy> text = new oletest::TextCopy("x");
    IDataObject* data = createDataObject(text);
    Rect client = table->getClientAreaBounds();
    Point nearBottom(60, client.height() - 10);
    std::vector<int32_t> moved;
    int32_t last = table->model().scrollPosition();
    // Each pass stands for one drag-over call, 300 ms apart on the fake clock, so no real time is
    // spent waiting.
    for (int i = 0; i < 7; ++i) {
        table->accept(data, nearBottom);
        moved.push_back(table->model().scrollPosition() - last);
        last = table->model().scrollPosition();
        now += 300;
    }
    // The call at 5000 only starts the scrolling. Those at 5300 and 5600 move by 1, at 5900 and
    // 6200 by 2, at 6500 and 6800 by 4: the step doubles after every two moves, 14 in all.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 2, 2, 4, 4}), moved);
    table->leave(data);
    data->Release();
}

TEST_F(TableInput, LocalRowDropInStrictOrderMovesTheAnchorRow)
{
    open(8);
    Reference<Recorder> moves = new Recorder;
    table->setMoveListener(moves);
    screen::settle();
    // The click selects row 1 and makes it the anchor, the row that the drop will move.
    screen::clickAt(rowPoint(1), 40);
    IDataObject* data = createDataObject(table->ownCopyHooks());
    // The data carries the table it came from, so the table can tell that its own row is being
    // dropped.
    ASSERT_TRUE(addSource(data, static_cast<ITable*>(table)));
    // On the selected row itself: refused; on another row: insert-and-move.
    EXPECT_EQ(DROPEFFECT_NONE, table->accept(data, Point(60, rowY(1))));
    EXPECT_EQ(DROPEFFECT_MOVE, table->accept(data, Point(60, rowY(5))));
    // The point is the middle of row 5, where the line may fall before or after the row, so 5 is
    // only the lower bound. The drop below uses a point just under the row's top, which means
    // before row 5, id 60.
    EXPECT_GE(table->dropInsertionRow(), 5);
    EXPECT_TRUE(table->drop(data, Point(60, rowY(5) - table->model().rowHeight() / 2 + 1)));
    ASSERT_EQ(1, moves->calls);
    EXPECT_EQ(source->items[1].get(), moves->object.get());
    EXPECT_EQ(60, moves->target);
    data->Release();
}

TEST_F(TableInput, RightClickSelectsTheRowAndAsksTheMenuHooks)
{
    open(8);
    screen::clickAt(rowPoint(1), 40);
    Point p = rowPoint(4);
    // Without hooks the menu holds the table's own items only; Escape closes it.
    std::thread away(screen::keysToMenu, std::vector<WORD>{VK_ESCAPE});
    screen::moveMouse(p.x, p.y);
    screen::pumpFor(100);
    // The last argument asks for the right button. An open menu keeps this thread in its own loop,
    // so the Escape that closes it has to come from the other thread, started beforehand.
    screen::click(p.x, p.y, true);
    bool selected = screen::pumpUntil([&] { return table->model().isSelected(4); });
    // Joined before any assertion that could leave the test: destroying a thread that is still
    // joinable ends the whole program.
    away.join();
    EXPECT_TRUE(selected) << "the row under the mouse is selected";
    Reference<MenuHooks> hooks = new MenuHooks;
    table->setMenuHooks(hooks);
    screen::clickAt(rowPoint(1), 40);
    std::thread away2(screen::keysToMenu, std::vector<WORD>{VK_ESCAPE});
    screen::moveMouse(p.x, p.y);
    screen::pumpFor(100);
    screen::click(p.x, p.y, true);
    bool asked = screen::pumpUntil([&] { return hooks->adds == 1; });
    away2.join();
    ASSERT_TRUE(asked);
    EXPECT_EQ(source->items[4].get(), hooks->object.get());
    EXPECT_EQ(1u, table->model().selectionCount());
    EXPECT_TRUE(table->model().isSelected(4));
    EXPECT_EQ(4, table->model().focusedRow());
    // The corner button opens the menu without a row.
    IWindow* corner = table->cornerButton();
    ASSERT_NE(nullptr, corner);
    ASSERT_TRUE(corner->isVisible());
    Rect b = corner->getClientAreaBounds();
    std::thread away3(screen::keysToMenu, std::vector<WORD>{VK_ESCAPE});
    screen::clickAt(corner->toScreen(Point(b.width() / 2, b.height() / 2)), 40);
    asked = screen::pumpUntil([&] { return hooks->adds == 2; });
    away3.join();
    ASSERT_TRUE(asked);
    // The request overwrote the object of row 4 with null, since the corner button belongs to no
    // row.
    EXPECT_EQ(nullptr, hooks->object.get());
    // With items: the hooks' items come last; the chosen one comes back with its row.
    hooks->withItems = true;
    // Up in a freshly opened menu goes to its last item. The hooks' items come last and "Remove"
    // is the second of them, so Return picks 4097.
    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_UP, VK_RETURN});
    Point q = rowPoint(6);
    screen::click(q.x, q.y, true);
    bool chosen = screen::pumpUntil([&] { return hooks->chosen != 0; }, 8000);
    pick.join();
    ASSERT_TRUE(chosen) << "adds " << hooks->adds << " chosen " << hooks->chosen;
    EXPECT_EQ(4097, hooks->chosen);
    EXPECT_EQ(source->items[6].get(), hooks->chosenObject.get());
}

TEST_F(TableInput, ActivateListenerGetsTheDoubleClickedRowAndColumn)
{
    open(5);
    Reference<Recorder> activated = new Recorder;
    table->setActivateListener(activated, false);
    Point p = rowPoint(2);
    screen::moveMouse(p.x, p.y);
    // Both clicks are sent by one command, 60 ms apart, so that they count as a double click.
    ASSERT_TRUE(screen::xdotool("click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(screen::pumpUntil([&] { return activated->calls >= 1; }));
    EXPECT_TRUE(activated->doubleClick);
    EXPECT_EQ(source->items[2].get(), activated->object.get());
    // The event counts from the first added column: A is 0 here, although "#" and the flag column
    // stand at 0 and 1 in the model.
    EXPECT_EQ(0, activated->column);
    // No row target goes with an activation. The recorder starts at -2, so this -1 came from the
    // event.
    EXPECT_EQ(-1, activated->target);
}

TEST_F(TableInput, HeaderClicksSortAndCtrlShiftClickLogsTheColumnWidths)
{
    open(5);
    TableModel& m = table->model();
    uint32_t b = columnIndex("B");
    bool ascending = true;
    // Rank 0 means that the column is not a sort key.
    ASSERT_EQ(0, m.sortRank(b, &ascending));
    screen::clickAt(headerPoint(table->columnLeft(b) + 20), 40);
    EXPECT_EQ(1, m.sortRank(b, &ascending));
    EXPECT_TRUE(ascending);
    // Clicked again after the double-click time: the direction flips.
    screen::pumpFor(GetDoubleClickTime() + 100);
    screen::clickAt(headerPoint(table->columnLeft(b) + 20), 40);
    EXPECT_EQ(1, m.sortRank(b, &ascending));
    EXPECT_FALSE(ascending);
    // Has to exist before the click, as it can only hold what is logged from now on.
    LogCapture log;
    Point p = rowPoint(2);
    screen::moveMouse(p.x, p.y);
    ASSERT_TRUE(screen::xdotool("keydown ctrl keydown shift click 1 keyup shift keyup ctrl"));
    ASSERT_TRUE(screen::pumpUntil([&] { return log.text().find("Comment=100") != std::string::npos; }));
    EXPECT_NE(std::string::npos, log.text().find("A=80"));
    EXPECT_NE(std::string::npos, log.text().find("#=24"));
}

TEST_F(TableInput, CopyAndPasteGoThroughTheHooksAndTheClipboard)
{
    open(3);
    EXPECT_FALSE(table->copy()) << "no copy hooks";
    EXPECT_FALSE(table->paste()) << "no paste hooks";
    Reference<oletest::TextCopy> copyHooks = new oletest::TextCopy("rows 1-3");
    table->setCopyHooks(copyHooks);
    EXPECT_TRUE(table->copy());
    EXPECT_EQ(1, copyHooks->fills);
    Reference<oletest::TextPaste> pasteHooks = new oletest::TextPaste(DROPEFFECT_COPY);
    table->setPasteHooks(pasteHooks);
    EXPECT_TRUE(table->paste());
    EXPECT_EQ("rows 1-3", pasteHooks->text);
    // A paste from the clipboard has no mouse position, so the hooks get (-1, -1).
    EXPECT_EQ(Point(-1, -1), pasteHooks->lastWhere);
}

TEST_F(TableInput, ITableSlotsFreezeScrollAndTheFlagColumn)
{
    open(60, false, 200);
    ITable* t = static_cast<ITable*>(table->cast(CAST_TABLE));
    ASSERT_EQ(static_cast<ITable*>(table), t);
    EXPECT_EQ(static_cast<ITableSource*>(source.get()), t->getSource());
    // Frozen: live changes wait; unfrozen: refreshed and scrolled to the last row.
    t->freeze(true);
    source->liveAdd(999, 1);
    // The new object is already in the source; the table takes it in only when it is unfrozen.
    EXPECT_EQ(60u, table->model().rowCount());
    t->freeze(false);
    EXPECT_EQ(61u, table->model().rowCount());
    EXPECT_TRUE(table->model().isRowFullyVisible(60));
    t->scrollToObject(20);
    // The row is looked up by id, because the object added above may have shifted the row numbers.
    EXPECT_TRUE(table->model().isRowFullyVisible(static_cast<uint32_t>(table->model().rowOfId(20))));
    t->setFlagColumnWidth(0);
    EXPECT_FALSE(table->model().column(1)->visible);
    t->setFlagColumnWidth(2);
    TableColumnRecord* flags = table->model().column(1);
    EXPECT_TRUE(flags->visible);
    // With an X 7 pixels wide the column would be 2 * 7 + 6 = 20. The two checks ask only for an X
    // wider than 4 and an even remainder, so they do not depend on the font.
    EXPECT_GT(flags->width, 2 * 4 + 6);
    EXPECT_EQ(0, (flags->width - 6) % 2) << "2 × the width of X, plus 6";
    EXPECT_FALSE(t->hasColumnFilter());
    EXPECT_FALSE(t->hasExtraIds());
    Reference<Recorder> activated = new Recorder;
    // With true a single click activates, and the event then says that it was not a double click.
    t->setActivateListener(activated, true);
    screen::clickAt(rowPoint(2), 40);
    ASSERT_TRUE(screen::pumpUntil([&] { return activated->calls == 1; }));
    EXPECT_EQ(table->model().rowObject(2), activated->object.get());
    EXPECT_FALSE(activated->doubleClick);
    EXPECT_EQ(0, activated->column) << "clicked in column A";
    t->removeActivateListener(activated);
    screen::pressKey(VK_DOWN);
    screen::settle();
    EXPECT_EQ(1, activated->calls);
}

TEST_F(TableInput, DragImageHoldsTheSelectedRowsInView)
{
    open(8);
    screen::clickAt(rowPoint(2), 40);
    screen::pressKey(VK_DOWN, false, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().selectionCount() == 2; }));
    Reference<DragImageContext> context = new DragImageContext();
    Point p(60, rowY(2));
    ASSERT_TRUE(table->createDragImage(context, p));
    int32_t R = table->model().rowHeight();
    // Two selected rows plus 7 pixels: with R = 17 the image is 41 high.
    EXPECT_EQ(2 * R + 7, context->image.sizeDragImage.cy);
    Rect client = table->getClientAreaBounds();
    // The image reaches 200 pixels to the right of the mouse, 260 here, unless the data area ends
    // sooner.
    EXPECT_EQ(std::min<int32_t>(60 + 200, client.width() - 2), context->image.sizeDragImage.cx);
    EXPECT_EQ(60 - 1, context->image.ptOffset.x);
    // With nothing selected there is nothing to draw, and the call returns false.
    table->model().clearSelection();
    Reference<DragImageContext> none = new DragImageContext();
    EXPECT_FALSE(table->createDragImage(none, p));
}

// A row dragged out with copy hooks goes through OLE into another table whose paste
// hooks take it: the second table's drop target forwards accept and drop.
TEST_F(TableInput, RowsDraggedOutDropIntoAnotherTablesPasteHooks)
{
    open(5);
    Reference<oletest::TextCopy> copyHooks = new oletest::TextCopy("row 20");
    table->setCopyHooks(copyHooks);
    Reference<MemorySource> otherSource = new MemorySource;
    otherSource->add(1, 1);
    TableWindow* other = createTable(false);
    other->setSource(otherSource);
    // Starts at x = 600, clear of the first form, which ends at 440, so neither covers the other.
    FormWindow* otherForm = makeForm(Rect(Point(600, 100), Point(600 + 300, 100 + 200)), other);
    Reference<oletest::TextPaste> paste = new oletest::TextPaste(DROPEFFECT_COPY);
    other->setPasteHooks(paste);
    screen::settle();
    ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    // All points are worked out here, before the second thread starts, so that thread only sends
    // input and never calls into the windows.
    Point from = rowPoint(1), mid = other->toScreen(Point(60, 60)), to = other->toScreen(Point(80, 70));
    if (!screen::xdotool("mousemove " + screen::xdotoolPoint(from)))
        GTEST_SKIP() << "xdotool not available on this display";
    // The drag loop runs inside the table's move handler: its input comes from another
    // thread, each step once the loop has taken in the one before.
    std::thread steps([&] {
        screen::leftButton(from.x, from.y, true);
        screen::moveMouse(from.x, from.y + 10);
        screen::moveMouse(mid.x, mid.y);
        screen::moveMouse(to.x, to.y);
        screen::leftButton(to.x, to.y, false);
    });
    // Pumping here lets the table handle the press and the moves; its handler then stays in the
    // drag loop until the button goes up over the other table.
    bool dropped = screen::pumpUntil([&] { return paste->drops == 1; }, 8000);
    steps.join();
    screen::settle();
    // The thread is joined and the second form destroyed before the first ASSERT, so a failed drop
    // leaves neither behind.
    otherForm->destroy();
    ASSERT_TRUE(dropped);
    EXPECT_EQ("row 20", paste->text);
    EXPECT_TRUE(paste->localAtDrop);
    EXPECT_GE(paste->accepts, 1);
    // The drop point arrives in the second table's client coordinates, the same (80, 70) that "to"
    // was made from.
    EXPECT_EQ(Point(80, 70), paste->lastWhere);
    EXPECT_EQ(1, copyHooks->fills);
}

}  // namespace
