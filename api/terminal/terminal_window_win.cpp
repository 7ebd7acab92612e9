/*
 * Bytes go through feed into the screen model, which hands back the rectangle of changed cells;
 * that is turned into pixels and invalidated, and a later paint reads the cells again, row by row.
 * Input runs the other way: onKeyDown, onChar and paste all end in send, which wraps the text in
 * an event for the output listener. Lines are counted absolutely, scrollback first, and position
 * is the line at the top of the view, so scrolling, hit testing, selection and painting all
 * convert through position and the cell size. scrollLock decides whether a change of the screen
 * pulls the view back to the bottom. layout measures the cell before it derives rows and columns
 * from it.
 */
#include "api/terminal/terminal_window.h"

#include <ctype.h>

#include "api/terminal/terminal_copy.h"
#include "api/terminal/text_event.h"
#include "foundation/listener_list.h"
#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/menu/menu.h"
#include "vuz/widget/scroll_bar.h"

namespace {

// The order matters: paintRow adds 8 to a colour of 0 to 7 to get its lighter partner, so 1 (155,
// 0, 0) becomes 9 (255, 85, 85).
const uint8_t palette[16][3] = {
    {0, 0, 0},     {155, 0, 0},     {0, 155, 0},    {155, 155, 0},   {0, 0, 155},   {155, 0, 155},
    {0, 155, 155}, {155, 155, 155}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

// The background index the cursor cell is painted with.
const uint32_t CURSOR_BACKGROUND = 14;

// The gap at 4 is the id popupMenu gives to the separator.
enum { MENU_COPY = 1, MENU_COPY_SCREEN = 2, MENU_COPY_ALL = 3, MENU_PASTE = 5 };

bool held(int vk)
{
    // The high bit of GetKeyState is set while the key is down; the low bit is only the toggle
    // state and must not count.
    return (GetKeyState(vk) & 0x8000) != 0;
}

// Reading order: the line decides first and the column only within one line, so (79, 2) comes
// before (0, 3).
bool before(Point const& a, Point const& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

}  // namespace

Color TerminalWindow::textColor(uint32_t index)
{
    // Keeps the index inside the 16 entries whatever the caller passes; 17 reads entry 1.
    index &= 15;
    return Color(palette[index][0], palette[index][1], palette[index][2]);
}

// Backgrounds share only 0 to 7 with the text colours. 14 is the cursor's colour and 15 the
// system's window colour, so the same index can give another colour here than in textColor. Other
// values are logged and give black.
Color TerminalWindow::backgroundColor(uint32_t index)
{
    if (index <= 7)
        return textColor(index);
    if (index == CURSOR_BACKGROUND)
        return Color(255, 130, 198);
    if (index == 15)
        return SysColor(COLOR_WINDOW);
    cout << "ERROR: getting bg color " << index << endl;
    return Color(0, 0, 0);
}

// The cell starts as 8 by 16 so that it is usable even if no font can be measured. The bar may be
// null when the cast fails, which is why the other methods test it before use.
TerminalWindow::TerminalWindow()
    : screen(createTerminalScreen()), bar(nullptr), boldMade(false), cell(8, 16), selecting(false),
      selectionPresent(false), scrollLock(0), wheelRemainder(0), position(0), paints(0)
{
    changeListener = createListener(this, &TerminalWindow::onScreenChange);
    screen->setChangeListener(changeListener);
    bar = dynamic_cast<IScrollBar*>(createScrollBar(true));
    if (bar) {
        barHold = bar;
        add(bar);
        scrollListener = createListener(this, &TerminalWindow::onScroll);
        bar->addListener(scrollListener);
    }
    makeFonts();
}

TerminalWindow::~TerminalWindow()
{
    // The listeners made in the constructor call into this object, while the bar and the screen
    // may live on if someone else holds them. They are detached here so that no event reaches a
    // destroyed window.
    if (bar && scrollListener)
        bar->removeListener(scrollListener);
    screen->setChangeListener(nullptr);
    screen->setOutputListener(nullptr);
}

void TerminalWindow::setOutputListener(EventListener* listener)
{
    // Kept in two places because there are two sources: send uses this one for keys and pasted
    // text, while the screen passes its own replies straight to the listener.
    outputListener = listener;
    screen->setOutputListener(listener);
}

void TerminalWindow::setResizeListener(EventListener* listener)
{
    resizeListener = listener;
}

int32_t TerminalWindow::getColumns()
{
    return screen->getColumns();
}

int32_t TerminalWindow::getRows()
{
    return screen->getRows();
}

int32_t TerminalWindow::getTopLine()
{
    return position;
}

void TerminalWindow::makeFonts()
{
    normalFont = createFont(12, false, false, true, 0);
    // Painting places each character at column times cell width, so a proportional font would not
    // fit the grid; the system's fixed font takes its place.
    if (!normalFont || !isMonospaced(normalFont))
        normalFont = getAnsiFixedFont();
    measureCell();
}

void TerminalWindow::measureCell()
{
    // The font follows the DPI by itself; the cell size is taken again at each layout.
    Reference<IDC> dc(createScreenDC());
    if (dc && normalFont) {
        dc->selectFont(normalFont);
        TEXTMETRICA m;
        // Only positive sizes are taken and otherwise the previous cell stays, so the divisions by
        // cell.x and cell.y in layout and paint cannot meet a zero.
        if (dc->getTextMetrics(&m) && m.tmAveCharWidth > 0 && m.tmHeight > 0)
            cell = Point(m.tmAveCharWidth, m.tmHeight);
    }
}

IBrush* TerminalWindow::brush(uint32_t index)
{
    index &= 15;
    // Each brush is made on first use and kept for the life of the window, since paintRow asks for
    // one for each run of cells.
    if (!brushes[index])
        brushes[index] = createSolidBrush(backgroundColor(index));
    return brushes[index].get();
}

void TerminalWindow::realize(IWindow* parent)
{
    // Self-painted through a buffer: no background erase, no flicker.
    createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), 0);
    setTabStop(true);
    if (bar)
        bar->setRange(0, 0, 0, false);
}

void TerminalWindow::destroyed()
{
    // From here on the screen's replies have no receiver and send returns at once, even if the
    // window object itself is still referenced.
    screen->setOutputListener(nullptr);
    outputListener = nullptr;
    resizeListener = nullptr;
    IWindow::destroyed();
}

// ---- feeding and the screen's changes ----

void TerminalWindow::feed(const char* bytes, uint32_t n)
{
    // Listeners run during a feed and may let go of the window; this reference keeps it alive
    // until the method returns. The other methods with such a hold do it for the same reason.
    Reference<TerminalWindow> hold(this);
    Rect changed = screen->feed(bytes, n);
    // The bytes are already in the screen by now; without a realized window there is just nothing
    // to invalidate, and a later paint shows the current cells.
    if (changed.width() <= 0 || changed.height() <= 0 || !isRealized())
        return;
    // Rows on the screen are lines scrollback + row; the view starts at position.
    int32_t offset = static_cast<int32_t>(screen->getScrollbackCount()) - position;
    Rect area = textArea();
    // With 100 lines of scrollback and position 90 the offset is 10, so a change in screen row 0
    // is invalidated at view row 10. Changes below a scrolled-back view fall outside the area and
    // the intersection drops them.
    Rect pixels(Point(area.left + changed.left * cell.x, area.top + (changed.top + offset) * cell.y),
                Point(changed.width() * cell.x, changed.height() * cell.y));
    // A cell past the columns or the cut line's remainder is background: widen to the edge.
    if (changed.right >= screen->getColumns())
        pixels.right = area.right;
    pixels = pixels.intersect(area);
    // Painted when the loop has nothing else to do: one paint for a burst of feeds.
    if (pixels.width() > 0 && pixels.height() > 0)
        invalidate(pixels, false);
}

void TerminalWindow::onScreenChange(IEvent*)
{
    // The bar gets its new range before the view moves, as the amount of scrollback may have
    // changed. Under the scroll lock the view stays on its line, unless fewer lines are left than
    // it stands at, for instance after a switch to a screen with less scrollback.
    updateScrollBar();
    if (!scrollLock)
        showBottom();
    else if (position > static_cast<int32_t>(screen->getScrollbackCount()))
        scrollTo(static_cast<int32_t>(screen->getScrollbackCount()));
}

void TerminalWindow::send(const string& text)
{
    if (!outputListener || text.size() == 0)
        return;
    // A second reference, because the listener may replace or clear outputListener while it
    // handles the event.
    Reference<EventListener> listener(outputListener);
    Reference<TextEvent> e(createTextEvent(text));
    listener->onEvent(e);
}

// ---- geometry and scrolling ----

Rect TerminalWindow::textArea()
{
    Rect client = getClientAreaBounds().toOrigin();
    if (bar && bar->isVisible())
        client.right -= bar->getBounds().width();
    if (client.right < client.left)
        client.right = client.left;
    return client;
}

Point TerminalWindow::cellAt(Point const& p)
{
    int32_t column = p.x / (cell.x > 0 ? cell.x : 1);
    int32_t line = p.y / (cell.y > 0 ? cell.y : 1) + position;
    if (column < 0)
        column = 0;
    if (line < 0)
        line = 0;
    return Point(column, line);
}

void TerminalWindow::updateScrollBar()
{
    if (!bar)
        return;
    uint32_t back = screen->getScrollbackCount();
    // The range counts lines and the page is one screen. With 100 lines back and 24 rows it runs
    // from 0 to 123, and 123 - 24 + 1 = 100 is the position at which the view shows the bottom.
    if (back > 0)
        bar->setRange(0, screen->getRows() + static_cast<int32_t>(back) - 1, screen->getRows(), false);
    else
        bar->setRange(0, 0, 0, false);
    bar->setPosition(position);
}

void TerminalWindow::showBottom()
{
    int32_t back = static_cast<int32_t>(screen->getScrollbackCount());
    // With scrollback the area is repainted even when position stays the same: once the scrollback
    // is full, new lines move the contents without changing the count.
    if (position != back || back > 0) {
        position = back;
        if (bar)
            bar->setPosition(position);
        invalidate(textArea(), false);
    }
}

void TerminalWindow::scrollTo(int32_t line)
{
    scrollBy(line - position);
}

void TerminalWindow::scrollBy(int32_t d)
{
    // The target is held between 0 and the scrollback count, so callers may ask for any distance.
    // Nothing is repainted when the view is already at that end.
    int32_t back = static_cast<int32_t>(screen->getScrollbackCount());
    int32_t to = position + d;
    if (to > back)
        to = back;
    if (to < 0)
        to = 0;
    if (to == position)
        return;
    int32_t moved = to - position;
    position = to;
    if (bar)
        bar->setPosition(position);
    if (!isRealized())
        return;
    int32_t magnitude = moved < 0 ? -moved : moved;
    // Short moves shift the pixels already there and repaint only the uncovered strip; with 24
    // rows that is up to 11 lines, and from 12 on the whole area is repainted. Moving forward
    // shifts the contents up, hence the minus sign: 3 lines of 16 pixels are -48.
    if (magnitude < screen->getRows() / 2)
        vScroll(-moved * cell.y, textArea(), SW_INVALIDATE);
    else
        invalidate(textArea(), false);
}

void TerminalWindow::onScroll(IEvent* event)
{
    IScrollEvent* e = dynamic_cast<IScrollEvent*>(event);
    if (!e)
        return;
    Reference<TerminalWindow> hold(this);
    int32_t rows = screen->getRows();
    switch (e->getKind()) {
    case SCROLL_LINE_BACK:
        scrollBy(-1);
        break;
    case SCROLL_LINE_FORWARD:
        scrollBy(1);
        break;
    case SCROLL_PAGE_BACK:
        scrollBy(-rows);
        break;
    case SCROLL_PAGE_FORWARD:
        scrollBy(rows);
        break;
    case SCROLL_THUMB_DRAGGED:
        // Holding the thumb locks the view, so that output arriving during the drag does not pull
        // it to the bottom. Letting go clears the lock but does not move the view; the next
        // reported change does.
        scrollLock = 1;
        scrollTo(e->getValue());
        break;
    case SCROLL_THUMB_RELEASED:
        scrollLock = 0;
        break;
    case SCROLL_TO_START:
        scrollTo(0);
        break;
    case SCROLL_TO_END:
        scrollTo(static_cast<int32_t>(screen->getScrollbackCount()));
        break;
    }
}

bool TerminalWindow::onMouseWheel(int keys, Point const& p, int delta)
{
    // Fine wheels send less than one notch of 120 at a time, so the rest is carried over: three
    // deltas of 50 give 150, which scrolls one line and leaves 30. The division truncates towards
    // zero, so it works alike in both directions.
    wheelRemainder += delta;
    int32_t lines = wheelRemainder / 120;
    if (lines != 0) {
        wheelRemainder -= lines * 120;
        // Away from the user scrolls back.
        scrollBy(-lines);
    }
    return true;
}

// ---- size ----

Point TerminalWindow::computeSize(int w, int h)
{
    int32_t barWidth = bar ? bar->computeSize(-1, -1).x : 0;
    Point out(w, h);
    if (w < 0)
        out.x = 80 * cell.x + GetSystemMetrics(SM_CXVSCROLL) + barWidth;
    if (h < 0)
        out.y = 24 * cell.y;
    if (out.x < 64)
        out.x = 64;
    if (out.y < 64)
        out.y = 64;
    return out;
}

void TerminalWindow::layout()
{
    if (!isRealized())
        return;
    Rect client = getClientAreaBounds().toOrigin();
    if (client.width() <= 0 || client.height() <= 0)
        return;
    int32_t barWidth = 0;
    if (bar) {
        barWidth = bar->computeSize(-1, client.height()).x;
        bar->setBounds(nullptr, Rect(Point(client.right - barWidth, 0), Point(barWidth, client.height())), 0);
    }
    measureCell();
    // A child smaller than one cell still holds a 1 by 1 screen: the router is never
    // told a size of 0, and only a real change is told at all.
    int32_t rows = client.height() / cell.y;
    // A client 656 pixels wide with a bar of 16 and cells of 8 gives 80 columns; a partial cell at
    // the right or the bottom is not counted.
    int32_t columns = (client.width() - barWidth) / cell.x;
    if (rows < 1)
        rows = 1;
    if (columns < 1)
        columns = 1;
    // Compared before the setters overwrite the old size. The listener runs after them, so it
    // reads the new size from getColumns and getRows.
    bool changed = rows != screen->getRows() || columns != screen->getColumns();
    screen->setRows(rows);
    screen->setColumns(columns);
    invalidate(false);
    if (changed && resizeListener) {
        Reference<EventListener> listener(resizeListener);
        Reference<IEvent> e(createEvent());
        listener->onEvent(e);
    }
    updateScrollBar();
    showBottom();
}

int TerminalWindow::getDialogCode(MSG* msg)
{
    int code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR)) {
        WPARAM k = msg->wParam;
        // In a dialog these keys would otherwise move the focus or press a button. Ctrl+F4 is left
        // out, so it is not claimed for the terminal.
        if (k == VK_TAB || k == VK_RETURN || k == VK_ESCAPE || (k == VK_F4 && !held(VK_CONTROL)))
            code |= DLGC_WANTALLKEYS;
    }
    return code;
}

bool TerminalWindow::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    if (msg == WM_GETDLGCODE) {
        *result = getDialogCode(reinterpret_cast<MSG*>(l));
        return true;
    }
    // Only counted here; returning false leaves the painting itself to the normal handling.
    if (msg == WM_PAINT)
        ++paints;
    return false;
}

// ---- keys ----

void TerminalWindow::sendKeySequence(const char* sequence)
{
    send(string(sequence));
    // Only the flag is cleared, so that the next Enter or Ctrl+C is sent instead of copying. The
    // bounds stay, and painting goes by the bounds.
    selectionPresent = false;
}

bool TerminalWindow::onKeyDown(int key, int lParam)
{
    Reference<TerminalWindow> hold(this);
    int32_t rows = screen->getRows();
    // With Shift the navigation keys move the view and send nothing to the host. They set the
    // scroll lock, so that new output does not pull the view away while the user reads. Other keys
    // pressed with Shift fall through to the handling below.
    if (held(VK_SHIFT)) {
        switch (key) {
        case VK_PRIOR:
            scrollLock = 1;
            scrollBy(-rows);
            return true;
        case VK_NEXT:
            scrollLock = 1;
            scrollBy(rows);
            return true;
        case VK_UP:
            scrollLock = 1;
            scrollBy(-1);
            return true;
        case VK_DOWN:
            scrollLock = 1;
            scrollBy(1);
            return true;
        case VK_HOME:
            scrollLock = 1;
            scrollTo(0);
            return true;
        case VK_END:
            scrollLock = 1;
            scrollTo(static_cast<int32_t>(screen->getScrollbackCount()));
            return true;
        case VK_INSERT:
            paste();
            return true;
        default:
            break;
        }
    }
    // Modifiers alone change nothing: Shift must not drop the scroll lock it sets.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    scrollLock = 0;
    showBottom();
    // The host chooses the form of the arrow keys through the screen's cursor keys mode: Up is ESC
    // O A when it is on and ESC [ A when it is off. The other keys below have one fixed sequence.
    const char* cursorPrefix = screen->isCursorKeysMode() ? "\x1bO" : "\x1b[";
    char arrow[4] = {cursorPrefix[0], cursorPrefix[1], 0, 0};
    switch (key) {
    case VK_HOME:
        sendKeySequence("\x1b[1~");
        return true;
    case VK_END:
        sendKeySequence("\x1b[4~");
        return true;
    case VK_PRIOR:
        sendKeySequence("\x1b[5~");
        return true;
    case VK_NEXT:
        sendKeySequence("\x1b[6~");
        return true;
    case VK_DELETE:
        sendKeySequence("\x1b[3~");
        return true;
    case VK_UP:
        arrow[2] = 'A';
        sendKeySequence(arrow);
        return true;
    case VK_DOWN:
        arrow[2] = 'B';
        sendKeySequence(arrow);
        return true;
    case VK_RIGHT:
        arrow[2] = 'C';
        sendKeySequence(arrow);
        return true;
    case VK_LEFT:
        arrow[2] = 'D';
        sendKeySequence(arrow);
        return true;
    case VK_F1:
        sendKeySequence("\x1bOP");
        return true;
    case VK_F2:
        sendKeySequence("\x1bOQ");
        return true;
    case VK_F3:
        sendKeySequence("\x1bOR");
        return true;
    case VK_F4:
        sendKeySequence("\x1bOS");
        return true;
    case VK_F5:
        sendKeySequence("\x1b[15~");
        return true;
    case VK_F6:
        sendKeySequence("\x1b[17~");
        return true;
    case VK_F7:
        sendKeySequence("\x1b[18~");
        return true;
    case VK_F8:
        sendKeySequence("\x1b[19~");
        return true;
    case VK_F9:
        sendKeySequence("\x1b[20~");
        return true;
    case VK_F10:
        sendKeySequence("\x1b[21~");
        return true;
    default:
        // Keys without a sequence are left unhandled here; those that produce a character arrive
        // in onChar.
        return false;
    }
}

bool TerminalWindow::onChar(char c, int lParam)
{
    Reference<TerminalWindow> hold(this);
    scrollLock = 0;
    showBottom();
    uint8_t b = static_cast<uint8_t>(c);
    // Enter (13) and Ctrl+C (3) copy while a selection is present and are not sent. As the flag is
    // cleared below, a second Ctrl+C reaches the host. Ctrl+V arrives as 22 and pastes.
    if ((b == 13 || b == 3) && selectionPresent) {
        copy(selStart, selEnd);
    } else if (b == 22) {
        paste();
    } else {
        send(string(&c, 1));
    }
    selectionPresent = false;
    return true;
}

// ---- selection ----

bool TerminalWindow::isSelected(int32_t column, int32_t line) const
{
    Point p(column, line);
    return !before(p, selStart) && before(p, selEnd);
}

void TerminalWindow::invalidateLines(int32_t first, int32_t last)
{
    // The lines may come in either order, since a drag can go up or down; both end lines are
    // included.
    if (first > last) {
        int32_t t = first;
        first = last;
        last = t;
    }
    Rect area = textArea();
    Rect r(Point(area.left, area.top + (first - position) * cell.y),
           Point(area.width(), (last - first + 1) * cell.y));
    r = r.intersect(area);
    if (r.width() > 0 && r.height() > 0)
        invalidate(r, false);
}

bool TerminalWindow::onLButtonDown(int keys, Point const& p)
{
    selecting = true;
    requestFocus();
    // The old highlight must be invalidated before the bounds are overwritten, or its lines would
    // stay painted as selected. Equal bounds mean that nothing is selected.
    if (selStart != selEnd)
        invalidateLines(selStart.y, selEnd.y);
    Point c = cellAt(p);
    selStart = selEnd = anchor = current = c;
    captureCursor();
    return true;
}

bool TerminalWindow::onMouseMove(int keys, Point const& p)
{
    if (!selecting || !(keys & MK_LBUTTON))
        return false;
    Point c = cellAt(p);
    if (c == current)
        return true;
    // The anchor stays fixed, so only cells between the previous and the new mouse position can
    // change their look; the other lines need no repaint.
    invalidateLines(current.y, c.y);
    current = c;
    // Keeps selStart before selEnd whichever way the mouse goes, as isSelected and paintRow rely
    // on that order.
    if (before(c, anchor)) {
        selStart = c;
        selEnd = anchor;
    } else {
        selStart = anchor;
        selEnd = c;
    }
    selectionPresent = true;
    return true;
}

bool TerminalWindow::onLButtonUp(int keys, Point const& p)
{
    selecting = false;
    if (hasCapturedCursor())
        releaseCursor();
    return true;
}

bool TerminalWindow::onLButtonDblClick(int keys, Point const& p)
{
    Point c = cellAt(p);
    // A line that does not exist comes back empty, so the size test below also covers clicks under
    // the last line.
    const TerminalLine& line = screen->getLine(c.y);
    if (c.x >= static_cast<int32_t>(line.size()))
        return true;
    uint16_t ch = line[static_cast<uint32_t>(c.x)].character;
    // isspace is defined only for values of an unsigned char, so wider characters are never passed
    // to it and count as part of a word.
    if (ch < 256 && isspace(ch))
        return true;
    auto isWord = [&line](int32_t i) {
        uint16_t x = line[static_cast<uint32_t>(i)].character;
        return !(x < 256 && isspace(x));
    };
    // Grows to both sides up to a blank or the end of the line. In "show ip route" a click on
    // column 6 gives 5 to 7, end exclusive, which is "ip".
    int32_t from = c.x, to = c.x + 1;
    while (from > 0 && isWord(from - 1))
        --from;
    while (to < static_cast<int32_t>(line.size()) && isWord(to))
        ++to;
    if (selStart != selEnd)
        invalidateLines(selStart.y, selEnd.y);
    selStart = Point(from, c.y);
    selEnd = Point(to, c.y);
    invalidateLines(c.y, c.y);
    copy(selStart, selEnd);
    return true;
}

bool TerminalWindow::onRButtonUp(int keys, Point const& p)
{
    Rect client = getClientAreaBounds().toOrigin();
    if (p.x < client.left || p.y < client.top || p.x >= client.right || p.y >= client.bottom)
        return false;
    popupMenu(p);
    return true;
}

void TerminalWindow::popupMenu(Point const& p)
{
    Reference<TerminalWindow> hold(this);
    Reference<IMenu> menu(createPopupMenu());
    if (!menu)
        return;
    menu->addItem(MENU_COPY, string("Copy"), false);
    menu->addItem(MENU_COPY_SCREEN, string("Copy Screen"), false);
    menu->addItem(MENU_COPY_ALL, string("Copy All"), false);
    menu->addSeparator(4);
    menu->addItem(MENU_PASTE, string("Paste"), false);
    menu->enable(MENU_COPY, selStart != selEnd);
    menu->enable(MENU_PASTE, IsClipboardFormatAvailable(CF_TEXT) != 0);
    int choice = menu->show(this, toScreen(p));
    // Messages are handled while the menu is open, so the window may have been destroyed in the
    // meantime. The hold keeps the object valid, and this test stops it from working on a window
    // that is gone.
    if (isDestroyed())
        return;
    Rect area = textArea();
    switch (choice) {
    case MENU_COPY:
        copy(selStart, selEnd);
        break;
    case MENU_COPY_SCREEN:
        copy(cellAt(Point(area.left, area.top)), cellAt(Point(area.right - cell.x, area.bottom - cell.y)));
        break;
    case MENU_COPY_ALL:
        copy(Point(0, 0), Point(0, screen->getRows() + static_cast<int32_t>(screen->getScrollbackCount())));
        break;
    case MENU_PASTE:
        paste();
        break;
    default:
        break;
    }
}

// ---- clipboard ----

void TerminalWindow::copy(Point from, Point to)
{
    // The text is built first, so the clipboard, which other programs cannot open meanwhile, is
    // held only for the transfer.
    string text = terminalCopyText(*screen, from.x, from.y, to.x, to.y);
    if (!OpenClipboard(isRealized() ? getHandle() : nullptr))
        return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (block) {
        char* bytes = static_cast<char*>(GlobalLock(block));
        if (bytes) {
            memcpy(bytes, text.data(), text.size());
            bytes[text.size()] = 0;
            GlobalUnlock(block);
            // After a successful SetClipboardData the system owns the block and it must not be
            // freed here; only on failure is it still ours.
            if (!SetClipboardData(CF_TEXT, block))
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

void TerminalWindow::paste()
{
    Reference<TerminalWindow> hold(this);
    if (!OpenClipboard(isRealized() ? getHandle() : nullptr))
        return;
    string text;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        if (bytes) {
            // The block may be larger than the text: the text ends at its zero.
            SIZE_T most = GlobalSize(data);
            SIZE_T n = 0;
            while (n < most && bytes[n])
                ++n;
            text = string(bytes, static_cast<uint32_t>(n));
            GlobalUnlock(data);
        }
    }
    // The text has been copied out, so the clipboard is closed before any sending; the listener
    // then runs without it being held open.
    CloseClipboard();
    if (text.size() > TERMINAL_PASTE_WHOLE) {
        // Long text goes out as several events in order, the last one holding what is left over. A
        // text up to the limit is sent as a single event, and an empty one is dropped by send.
        for (uint32_t at = 0; at < text.size(); at += TERMINAL_PASTE_PIECE) {
            uint32_t n = text.size() - at < TERMINAL_PASTE_PIECE ? text.size() - at : TERMINAL_PASTE_PIECE;
            send(string(text.data() + at, n));
        }
    } else {
        send(text);
    }
}

// ---- painting ----

void TerminalWindow::paint(IDC* dc)
{
    Rect area = textArea();
    Rect clip = dc->getClipBox().intersect(area);
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    int32_t firstRow = (clip.top - area.top) / cell.y;
    // The clip's bottom is exclusive, hence the 1: with cells 16 high a clip from 16 to 48 covers
    // rows 1 and 2, not 3.
    int32_t lastRow = (clip.bottom - area.top - 1) / cell.y;
    dc->setBkMode(TRANSPARENT);
    for (int32_t row = firstRow; row <= lastRow; ++row)
        paintRow(dc, row, row + position);
    // Below the last whole row.
    int32_t below = area.top + (lastRow + 1) * cell.y;
    if (below < clip.bottom)
        dc->fillRect(Rect(Point(clip.left, below), Point(clip.width(), clip.bottom - below)), brush(15));
}

// Paints one line in two parts: the written cells as runs that look alike, then the rest up to the
// right edge. row gives the place in the window and line the absolute index in the screen; a line
// that does not exist is empty and gets only the second part.
void TerminalWindow::paintRow(IDC* dc, int32_t row, int32_t line)
{
    Rect area = textArea();
    int32_t top = area.top + row * cell.y;
    int32_t columns = screen->getColumns();
    const TerminalLine& cells = screen->getLine(line);
    int32_t length = static_cast<int32_t>(cells.size());
    if (length > columns)
        length = columns;
    int32_t cursorLine = static_cast<int32_t>(screen->getScrollbackCount()) + screen->getCursorY();
    // -1 matches no cell, so on other lines neither the runs nor the rest of the row show a
    // cursor.
    int32_t cursorColumn = line == cursorLine ? screen->getCursorX() : -1;

    auto backgroundOf = [&](int32_t c) {
        // The cursor is shown as a background of its own, which also ends a run where that
        // background begins or ends.
        uint32_t g = terminalBackground(cells[static_cast<uint32_t>(c)].attribute);
        return c == cursorColumn ? CURSOR_BACKGROUND : g;
    };
    int32_t c = 0;
    while (c < length) {
        TerminalAttribute a = cells[static_cast<uint32_t>(c)].attribute;
        uint32_t g = backgroundOf(c);
        bool selected = isSelected(c, line);
        bool underscore = cells[static_cast<uint32_t>(c)].character == '_';
        int32_t end = c + 1;
        while (end < length) {
            const TerminalCell& n = cells[static_cast<uint32_t>(end)];
            // A run goes on only while attribute, background and selection stay the same, as it is
            // painted with one brush, one font and one text colour. Underscores form runs of their
            // own because they are never drawn bold.
            if ((n.attribute & 0xFF) != (a & 0xFF) || backgroundOf(end) != g ||
                isSelected(end, line) != selected || (n.character == '_') != underscore)
                break;
            ++end;
        }
        uint32_t style = a & TATTR_STYLE_MASK;
        bool bright = (a & TATTR_BRIGHT) != 0;
        bool reverse = (a & TATTR_REVERSE) != 0;
        uint32_t f = terminalForeground(a);
        uint32_t t = reverse ? g : f;
        uint32_t k = reverse ? f : g;
        bool bold = false;
        // A bright colour moves to the lighter half of the palette, so 1 becomes 9, and is bold
        // only if the style says so. Bold without bright uses the bold font on the default
        // background 15 and the lighter colour on others. The cell's own background is asked, not
        // g, so the cursor does not change how its letter is drawn.
        if (t <= 7 && bright) {
            t += 8;
            bold = style == TATTR_STYLE_BOLD;
        } else if (t <= 7 && style == TATTR_STYLE_BOLD) {
            if (terminalBackground(a) == 15)
                bold = true;
            else
                t += 8;
        } else if (t > 7) {
            bold = style == TATTR_STYLE_BOLD;
        }
        if (underscore)
            bold = false;
        // Selected cells swap text and background after the colours are settled: black on the
        // default background turns into white on black, which matches the black used for the
        // selected rest of the row.
        if (selected) {
            uint32_t s = t;
            t = k;
            k = s;
        }
        IFont* font = normalFont.get();
        if (bold) {
            // Made when first needed and tried only once, even if that fails. A bold font that is
            // not monospaced is dropped, and the normal font is used for bold text.
            if (!boldMade) {
                boldMade = true;
                boldFont = createFont(12, true, false, true, 0);
                if (boldFont && !isMonospaced(boldFont))
                    boldFont = nullptr;
            }
            if (boldFont)
                font = boldFont.get();
        }
        Rect run(Point(area.left + c * cell.x, top), Point((end - c) * cell.x, cell.y));
        dc->fillRect(run, brush(k));
        dc->selectFont(font);
        dc->setTextColor(textColor(t));
        // The letters go out in pieces of a fixed buffer, each piece at its own cells, so
        // that a run as wide as a very wide window is written to its end.
        for (int32_t from = c; from < end;) {
            wchar_t text[512];
            // A run of 1200 cells goes out as 512, 512 and 176. Each piece starts at a cell
            // position computed anew, so differences in text width cannot add up across pieces.
            int32_t n = end - from < 512 ? end - from : 512;
            for (int32_t i = 0; i < n; ++i)
                text[i] = static_cast<wchar_t>(cells[static_cast<uint32_t>(from + i)].character);
            RECT r = {area.left + from * cell.x, run.top, area.left + (from + n) * cell.x, run.bottom};
            DrawTextExW(dc->getHandle(), text, n, &r, DT_NOPREFIX | DT_SINGLELINE, nullptr);
            from += n;
        }
        if (style == TATTR_STYLE_UNDERLINE) {
            Reference<IPen> pen(createPen(PS_SOLID, 1, textColor(t)));
            dc->selectPen(pen);
            dc->drawLine(run.left, run.bottom - 1, run.right, run.bottom - 1);
        }
        c = end;
    }
    // The rest of the row: the default background, black where selected; the cursor
    // past its line's cells is one cell of its own.
    int32_t restLeft = area.left + length * cell.x;
    if (restLeft >= area.right)
        return;
    // Rounded up so that a partial column is covered too: 645 pixels with cells of 8 give 81, and
    // fill cuts the last one at the area's edge.
    int32_t edge = (area.right - area.left + cell.x - 1) / cell.x;  // columns that reach the edge
    int32_t sa = edge, sb = edge;
    if (selStart != selEnd && line >= selStart.y && line <= selEnd.y) {
        sa = line == selStart.y ? selStart.x : 0;
        sb = line == selEnd.y ? selEnd.x : edge;
    }
    // The three steps, in this order, leave length <= sa <= sb, so the fills below neither overlap
    // nor touch the written cells. With 10 cells written, an edge of 81 and a selection from
    // column 20 into a later line, 10 to 20 is default and 20 to 81 is black.
    if (sa < length)
        sa = length;
    if (sb > edge)
        sb = edge;
    if (sb < sa)
        sb = sa;
    auto fill = [&](int32_t from, int32_t to, uint32_t index) {
        if (to <= from)
            return;
        int32_t left = area.left + from * cell.x;
        int32_t right = area.left + to * cell.x;
        if (right > area.right)
            right = area.right;
        dc->fillRect(Rect(Point(left, top), Point(right - left, cell.y)), brush(index));
    };
    fill(length, sa, 15);
    fill(sa, sb, 0);
    fill(sb, edge, 15);
    // Comes last so that it covers the fill beneath it; a cursor within the written cells was
    // already painted with its run.
    if (cursorColumn >= length)
        fill(cursorColumn, cursorColumn + 1, CURSOR_BACKGROUND);
}

TerminalWindow* createTerminalWindow()
{
    return new TerminalWindow();
}
