// The field pane: measuring and laying out label/field rows, scrolling by rows.
#include "vuz/widget/field_pane.h"

#include "vuz/gdi/dpi.h"
#include "vuz/widget/scroll_bar.h"

// Arranges rows of label, field and extra window, or of one full-width window, and scrolls them by
// whole rows. computeSize measures the rows and stores the width of the extra column in X, which
// layoutRows reads later, so measuring has to come before layout. Nested tables are found through
// cast and share one label column: their minimum widths flow up and the chosen width is handed
// down with setColumnWidth. Scrolling, the wheel and focus changes set the bar's position and then
// run layoutRows, which returns false when the bar or the first row changed and a second pass is
// needed.
IWindow* continuationLabel()
{
    // A reserved address that no window can have.
    static char sentinel;
    // Serves for comparison only: the address points at a char, so calling a method through it
    // would be undefined. Label pointers therefore go through isReal before use.
    return reinterpret_cast<IWindow*>(&sentinel);
}

namespace {

// As a width or height this stands for "no limit"; computeSize does not subtract margins or
// columns from it.
int const SIZE_LIMIT = 16384;

bool isReal(IWindow* w)
{
    return w && w != continuationLabel();
}

bool emptyRect(IWindow* w)
{
    Rect b = w->getBounds();
    return b.width() <= 0 || b.height() <= 0;
}

// A row without label and field is a full row, whose window sits in extra. The continuation
// sentinel marks a row that belongs to the label of an earlier row.
struct Row {
    IWindow* label;  // a window, the continuation sentinel or null
    IWindow* field;
    IWindow* extra;
    bool full() const { return !label && !field; }
};

class FieldPane : public IFieldPane {
public:
    explicit FieldPane(bool scrollable)
    {
        int e = emToPixels(1.0f);
        margins = Insets(e, e, e - 1, e - 1);
        if (scrollable) {
            // The bar starts hidden; layoutRows shows it once the rows no longer fit.
            bar = static_cast<IScrollBar*>(createScrollBar(true));
            bar->setVisible(false);
            scrollListener = createListener(this, &FieldPane::onScroll);
            bar->addListener(scrollListener);
            add(bar);
        }
    }
    ~FieldPane() override {}

    void realize(IWindow* parent) override { createLightweight(parent); }
    void destroyed() override
    {
        // The listener calls back into this pane, so it is unhooked before the bar could outlive
        // the pane.
        if (bar)
            bar->removeListener(scrollListener);
    }
    // Lets an outer pane recognise this one as a nested table. The static_cast selects the right
    // base before the pointer becomes void*, which can no longer be adjusted.
    void* cast(unsigned id) override
    {
        if (id == CAST_FIELD_TABLE)
            return static_cast<IFieldTable*>(this);
        if (id == CAST_FIELD_PANE)
            return static_cast<IFieldPane*>(this);
        return IWindow::cast(id);
    }

    int gap() { return emToPixels(0.3f); }

    void setInsets(Insets const& i) override { margins = i; }
    void setGrowToFit(bool on) override { growToFit = on; }
    IScrollBar* getScrollBar() override { return bar.get(); }
    unsigned rowCount() override { return rows.size(); }

    // ---- rows ----
    int findRow(IWindow* anchor)
    {
        if (!anchor)
            return -1;
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (rows[i].field == anchor || rows[i].extra == anchor)
                return (int)i;
        return -1;
    }
    void insertAt(uint32_t at, Row row)
    {
        rows.insert(rows.begin() + at, row);
        // New fields and extras are added before the next row's field, or its extra if it has no
        // field, so that child order follows row order.
        IWindow* before = nullptr;
        if (at + 1 < rows.size())
            before = rows[at + 1].field ? rows[at + 1].field : rows[at + 1].extra;
        if (row.full()) {
            if (row.extra)
                add(row.extra);
            return;
        }
        if (isReal(row.label))
            add(row.label);
        if (row.field)
            before ? addBefore(row.field, before) : add(row.field);
        if (row.extra)
            before ? addBefore(row.extra, before) : add(row.extra);
    }
    void insertRowAfter(IWindow* label, IWindow* field, IWindow* extra, IWindow* anchor) override
    {
        int i = findRow(anchor);
        insertAt(i < 0 ? rows.size() : (uint32_t)i + 1, Row{label, field, extra});
    }
    void insertFullRowAfter(IWindow* window, IWindow* anchor) override
    {
        int i = findRow(anchor);
        insertAt(i < 0 ? rows.size() : (uint32_t)i + 1, Row{nullptr, nullptr, window});
    }
    void insertRowBefore(IWindow* label, IWindow* field, IWindow* extra, IWindow* anchor) override
    {
        int i = findRow(anchor);
        insertAt(i < 0 ? rows.size() : (uint32_t)i, Row{label, field, extra});
    }
    void insertFullRowBefore(IWindow* window, IWindow* anchor) override
    {
        int i = findRow(anchor);
        insertAt(i < 0 ? rows.size() : (uint32_t)i, Row{nullptr, nullptr, window});
    }
    // Swaps only the pointer in the row; adding the new label as a child or removing the old one
    // is left to the caller.
    void setLabel(IWindow* field, IWindow* label) override
    {
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (rows[i].field == field) {
                rows[i].label = label;
                return;
            }
    }
    IWindow* previousField(IWindow* field) override
    {
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (rows[i].field == field && field)
                return i > 0 ? rows[i - 1].field : nullptr;
        return nullptr;
    }

    // The field decides for its whole row, so hiding a field takes its label and extra along. A
    // row with a real label and no field counts as visible even if the label itself is hidden.
    bool rowVisible(Row const& r)
    {
        if (isReal(r.label))
            return !r.field || r.field->isVisible();
        if (r.field)
            return r.field->isVisible();
        if (r.extra)
            return r.extra->isVisible();
        return false;
    }

    // ---- label column ----
    int minimumColumnWidth() override
    {
        int widest = 0;
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            if (isReal(r.label)) {
                // Labels count even when their row is hidden, so the column does not jump as
                // fields are shown and hidden. Nested tables count only while visible.
                int w = r.label->computeSize(0, 0).x;
                if (w > widest)
                    widest = w;
            } else if (r.full() && r.extra && r.extra->isVisible()) {
                IFieldTable* t = castTo<IFieldTable>(r.extra, CAST_FIELD_TABLE);
                if (t && t->minimumColumnWidth() > widest)
                    widest = t->minimumColumnWidth();
            }
        }
        // The left margin is included: a widest label of 80 and a margin of 10 give 90. layoutRows
        // subtracts it again for its own column.
        return (unsigned)(widest + margins.left);
    }
    void setColumnWidth(int w) override { imposed = (int)w; }
    // Has to run before nested tables are measured or placed, since their sizes depend on the
    // column width they are given.
    void propagate(int width)
    {
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            if (!r.label && !r.field && r.extra) {
                IFieldTable* t = castTo<IFieldTable>(r.extra, CAST_FIELD_TABLE);
                if (t)
                    t->setColumnWidth(width < 0 ? 0 : width);
            }
        }
    }

    // ---- size ----
    Point computeSize(int w, int h) override
    {
        if (rows.size() == 0)
            return Point(0, 0);
        int g = gap();
        // 1. the label column
        int L = imposed;
        vector<Point> labelSizes;
        Point lastLabel;
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            if (isReal(r.label))
                lastLabel = r.label->computeSize(0, 0);
            // A continuation row takes the size of the last real label above it; a row without
            // label gets an empty size.
            Point ls = r.label ? lastLabel : Point();
            labelSizes.push_back(ls);
            if (ls.x > L)
                L = ls.x;
            if (r.full() && r.extra && r.extra->isVisible()) {
                IFieldTable* t = castTo<IFieldTable>(r.extra, CAST_FIELD_TABLE);
                if (t && t->minimumColumnWidth() > L)
                    L = t->minimumColumnWidth();
            }
        }
        // 2. the extra column
        X = 0;
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (!rows[i].full() && rows[i].extra) {
                int xw = rows[i].extra->computeSize(0, 0).x;
                if (xw > X)
                    X = xw;
            }
        // 3.
        propagate(L);
        if (L > 0)
            L += g;
        // 4.
        bool definite = w > 0 && w != SIZE_LIMIT;
        int fieldRoom = definite ? w - L - margins.left - margins.right : w;
        int fullRoom = definite ? w - margins.left - margins.right : w;
        if (definite && fieldRoom < 0)
            fieldRoom = 0;
        if (definite && fullRoom < 0)
            fullRoom = 0;
        // 5.
        uint32_t counted = rows.size() > 30 ? rows.size() / 2 : rows.size();
        // 6., 7.
        int widestField = 0, widestFull = 0, total = 0, fourRows = 0, tall = 0;
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            int rowH = -1;
            if (r.full()) {
                if (r.extra && r.extra->isVisible()) {
                    Point s = r.extra->computeSize(fullRoom, 0);
                    if (s.x > widestFull)
                        widestFull = s.x;
                    rowH = s.y;
                }
            } else if (r.field) {
                if (!r.field->isVisible())
                    continue;
                // The row is as high as its highest part, beginning with the label. The extra
                // window and half a gap are taken from the field's room, which never drops below
                // 0.
                int extraPart = 0, room = fieldRoom, height = labelSizes[i].y;
                if (r.extra) {
                    Point xs = r.extra->computeSize(X, 0);
                    extraPart = xs.x + g / 2;
                    if (room > 0 && room != SIZE_LIMIT)
                        room = room - extraPart > 0 ? room - extraPart : 0;
                    if (xs.y > height)
                        height = xs.y;
                }
                Point fs = r.field->computeSize(room, 0);
                if (fs.y > height)
                    height = fs.y;
                if (extraPart + fs.x > widestField)
                    widestField = extraPart + fs.x;
                rowH = height;
            } else if (isReal(r.label)) {
                rowH = labelSizes[i].y;
            }
            // Every visible row has affected the width by now, but in a pane of more than 30 rows
            // only the first half adds height: 40 rows count 20, while 30 rows count all 30.
            if (rowH < 0 || i >= counted)
                continue;
            total += rowH + g;
            // Records the height reached after at most four rows of more than 4 pixels, the least
            // height a scrollable pane shrinks to below.
            if (rowH > 4 && tall < 4) {
                ++tall;
                fourRows = total;
            }
        }
        // 8.
        int width = L + widestField > widestFull ? L + widestField : widestFull;
        // Each row added a gap, so the last one is taken off. With no counted rows the result is
        // not positive and the size is empty.
        int height = total - g;
        if (height <= 0 || width == 0)
            return Point(0, 0);
        // 9.
        if (bar)
            width += bar->computeSize(0, 0).x + g;
        width += margins.left + margins.right;
        height += margins.top + margins.bottom;
        // 10.
        if (bar && h != -1 && h < height) {
            int shrunk = fourRows - g + margins.top + margins.bottom;
            height = h > shrunk ? h : shrunk;
        }
        // 11.
        if (growToFit)
            return Point(width > w ? width : w, height > h ? height : h);
        return Point(width, height);
    }

    // ---- layout ----
    void layout() override
    {
        if (!isVisible())
            return;
        // The first pass may show or hide the bar or move the first row, which makes its own
        // placement stale. Only one repeat is made, so the two states cannot alternate forever.
        if (!layoutRows(false))
            layoutRows(false);
    }

    // Rows are hidden with empty bounds rather than setVisible, because rowVisible reads the
    // visible flags as the caller's wish, and onChildFocus recognises a scrolled-off field by its
    // empty bounds.
    void hideRow(Row& r)
    {
        if (isReal(r.label))
            r.label->setBounds(nullptr, Rect(), 0);
        if (r.field)
            r.field->setBounds(nullptr, Rect(), 0);
        if (r.extra)
            r.extra->setBounds(nullptr, Rect(), 0);
    }

    // Numbers the visible rows from 1 and shows those with first < position <= last, where first
    // is the count of rows scrolled off above. keepFirst is set after a deliberate scroll and
    // stops the step that takes rows back. False means that the pass must be repeated.
    bool layoutRows(bool keepFirst)
    {
        int g = gap();
        bool barShown = bar && bar->isVisible();
        int first = barShown ? bar->getPosition() : 0;
        int startFirst = first;
        // The wider of the pane's own label column and the imposed one wins: labels needing 80
        // under an imposed 100 give 100.
        int C = minimumColumnWidth() - margins.left;
        if ((unsigned)C < (unsigned)imposed || C < 0)
            C = imposed;
        propagate(C);
        Rect r = getClientAreaBounds();
        int roomW = r.width() - margins.left - margins.right;
        int roomH = r.height() - margins.top - margins.bottom;
        if (barShown) {
            Point s = bar->computeSize(0, roomH);
            bar->setBounds(nullptr,
                           Rect(Point(r.right - s.x - margins.right, r.top + margins.top), Point(s.x, roomH)),
                           0);
            roomW -= s.x + g;
        }
        int x0 = r.left + margins.left;
        int y = r.top + margins.top;
        int bottom = y + roomH;
        int fieldX = x0 + C + (C ? g : 0);
        int fieldW = roomW - C - (C ? g : 0);
        int n = 0;
        // The start value means that no row has overflowed yet. The first row that crosses the
        // bottom sets last to the position before it.
        int last = 0x7FFFFFFF;
        IWindow* carried = nullptr;
        vector<int> heights;  // by position, from 1
        // A filler for position 0, so that heights can be indexed by the position numbers, which
        // start at 1.
        heights.push_back(0);
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            if (!rowVisible(row)) {
                hideRow(row);
                // The label of a hidden row is kept for the next visible continuation row. If a
                // labelled field is hidden and a continuation follows, the label moves down to
                // that one; once a row is placed, carried is cleared so the label appears once.
                if (isReal(row.label))
                    carried = row.label;
                continue;
            }
            if (row.full()) {
                bool lastRow = i + 1 == rows.size();
                // The window is first asked for its size without limits, and only the last row may
                // claim the remaining height. It is measured again at the clamped size, since a
                // narrower window can become higher.
                Point s = row.extra->computeSize(SIZE_LIMIT, lastRow ? SIZE_LIMIT : 0);
                s = s.min(Point(roomW, bottom - y));
                s = row.extra->computeSize(s.x, s.y).min(Point(roomW, SIZE_LIMIT));
                int position = n;
                // A full row under 5 pixels high takes no scroll position of its own; it shares
                // the number of the row before it and is shown or hidden with it.
                if (s.y >= 5) {
                    position = ++n;
                    heights.push_back(s.y);
                    if (y + s.y > bottom && last == 0x7FFFFFFF)
                        last = position - 1;
                }
                if (first < position && position <= last) {
                    row.extra->setBounds(nullptr, Rect(Point(x0, y), s), 0);
                    y += s.y + g;
                    carried = nullptr;
                } else {
                    row.extra->setBounds(nullptr, Rect(), 0);
                }
                continue;
            }
            int position = ++n;
            IWindow* label = isReal(row.label) ? row.label : (row.label ? carried : nullptr);
            Point ls = label ? label->computeSize(0, 0) : Point();
            Point fs = row.field ? row.field->computeSize(0, 0) : Point();
            Point xs = row.extra ? row.extra->computeSize(X, 0) : Point();
            int rowH = ls.y;
            if (fs.y > rowH)
                rowH = fs.y;
            if (xs.y > rowH)
                rowH = xs.y;
            heights.push_back(rowH);
            if (y + rowH > bottom && last == 0x7FFFFFFF)
                last = position - 1;
            if (!(first < position && position <= last)) {
                hideRow(row);
                if (label && label != row.label)
                    label->setBounds(nullptr, Rect(), 0);
                continue;
            }
            // base is the lowest baseline in the row, and each window moves down by the difference
            // to its own. With baselines of 12 for the label and 16 for the field, the label drops
            // 4 pixels and their text lines up.
            int base = 0;
            if (label && label->getBaseline(rowH) > base)
                base = label->getBaseline(rowH);
            if (row.field && row.field->getBaseline(rowH) > base)
                base = row.field->getBaseline(rowH);
            if (row.extra && row.extra->getBaseline(rowH) > base)
                base = row.extra->getBaseline(rowH);
            if (label)
                label->setBounds(nullptr, Rect(Point(x0 + C - ls.x, y + base - label->getBaseline(rowH)), ls),
                                 0);
            if (row.field) {
                int room = fieldW - (row.extra ? xs.x + g : 0);
                Point f = row.field->computeSize(room, fs.y);
                if (f.x > room)
                    f.x = room < 0 ? 0 : room;
                if (f.y > SIZE_LIMIT)
                    f.y = SIZE_LIMIT;
                row.field->setBounds(nullptr, Rect(Point(fieldX, y + base - row.field->getBaseline(f.y)), f),
                                     0);
                if (row.extra) {
                    Point xm = row.extra->computeSize(0, 0);
                    // The extra window follows the field's actual right edge, so it moves left
                    // when the field is narrower than its room.
                    row.extra->setBounds(
                        nullptr,
                        Rect(Point(fieldX + f.x + g / 2, y + base - row.extra->getBaseline(xm.y)), xm), 0);
                }
            }
            y += rowH + g;
            carried = nullptr;
        }
        // 7. Scrolled too far: take back rows while whole ones fit below.
        if (!keepFirst && first > 0) {
            int spare = bottom - (y - g);
            // heights[first] is the row scrolled off last. With 60 pixels spare, rows of 20 and
            // gaps of 4, two rows come back and 12 pixels remain. The changed first makes this
            // pass return false, so the rows are placed again.
            while (first > 0 && first < (int)heights.size() && heights[first] > 0 &&
                   heights[first] + g <= spare) {
                spare -= heights[first] + g;
                --first;
            }
        }
        if (!bar)
            return true;
        // 8.
        bar->setPosition(first);
        // Counted from startFirst, because the rows of this pass were placed with it and not with
        // the adjusted first.
        int shown = (last < n ? last : n) - startFirst;
        if (shown >= n) {
            if (bar->isVisible()) {
                bar->setPosition(0);
                bar->setVisible(false);
                IWindow* top = getTopParent();
                // The call pairs with blockAutoExpand(true) below; both are made only when the
                // bar's visibility changes.
                if (top)
                    top->blockAutoExpand(false);
                return false;
            }
            return first == startFirst;
        }
        // The page size is at least 1, even when the pane is too low to show a single row.
        bar->setRange(0, n - 1, shown > 0 ? shown : 1, false);
        // The earlier setPosition was made against the old range, so it is repeated now that the
        // new one is set.
        bar->setPosition(first);
        if (!bar->isVisible()) {
            bar->setVisible(true);
            IWindow* top = getTopParent();
            if (top)
                top->blockAutoExpand(true);
            // The rows were placed across the full width, so another pass has to make room for the
            // bar.
            return false;
        }
        return first == startFirst;
    }

    // ---- scrolling ----
    void scrollRows(int code, int delta, int position) override
    {
        if (!bar)
            return;
        int cur = bar->getPosition();
        int step;
        switch (code) {
        case SB_LINEUP:
            step = -1;
            break;
        case SB_LINEDOWN:
            step = 1;
            break;
        case SB_PAGEUP:
            step = -5;
            break;
        case SB_PAGEDOWN:
            step = 5;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            step = position - cur;
            break;
        case SB_TOP:
            step = -cur;
            break;
        case SB_BOTTOM:
            step = bar->getTotal() - cur;
            break;
        default:
            step = delta;
        }
        // The last page ends at the last row: total 9, page 4 and position 3 allow 3 more steps.
        // The lower limit is applied second, so a page larger than the range still cannot push the
        // position below 0.
        int most = bar->getTotal() + 1 - bar->getPage() - cur;
        if (step > most)
            step = most;
        if (step < -cur)
            step = -cur;
        if (step == 0)
            return;
        bar->setPosition(cur + step);
        if (!layoutRows(true))
            layoutRows(true);
        invalidate(false);
    }
    void onScroll(IEvent* e)
    {
        IScrollEvent* s = dynamic_cast<IScrollEvent*>(e);
        if (s)
            scrollRows(s->getKind(), 0, s->getValue());
    }
    bool onMouseWheel(int, Point const&, int delta) override
    {
        if (!bar)
            return true;
        // Small deltas add up until they make a full notch of 120: three of 50 scroll one row up
        // and leave 30. The code -1 matches no case in scrollRows, so its delta is used.
        wheel += delta;
        int rowsBy = wheel / 120;
        if (rowsBy)
            scrollRows(-1, -rowsBy, 0);
        wheel -= 120 * rowsBy;
        return true;
    }
    void onChildFocus(IWindow* child) override
    {
        // Only a field with empty bounds needs scrolling into view; one that is already placed
        // stays where it is.
        if (!bar || !bar->isVisible() || !emptyRect(child))
            return;
        int index = -1, shown = 0, i = 0;
        for (uint32_t k = 0; k < rows.size(); ++k) {
            Row& r = rows[k];
            if (!rowVisible(r))
                continue;
            if (r.field == child && index < 0)
                index = i;
            IWindow* w = r.field ? r.field : r.extra;
            if (w && !emptyRect(w))
                ++shown;
            ++i;
        }
        if (index < 0)
            return;
        int pos = bar->getPosition();
        // Moves as little as possible: a field above becomes the first row shown, one below the
        // last. With position 2, 4 rows shown and index 7, the position becomes 4 and rows 4 to 7
        // are shown.
        if (pos > index)
            pos = index;
        else if (index >= pos + shown)
            pos = index + 1 - shown;
        bar->setPosition(pos);
        if (!layoutRows(true))
            layoutRows(true);
        invalidate(false);
    }

    // The first visible row that has a field or is full decides, so rows with only a label are
    // passed over. If none is found the result is 0.
    int getBaseline(int h) override
    {
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            if (!rowVisible(r))
                continue;
            if (r.full())
                return r.extra->getBaseline(h);
            if (r.field) {
                int base = r.field->getBaseline(h);
                if (isReal(r.label) && r.label->getBaseline(h) > base)
                    base = r.label->getBaseline(h);
                if (r.extra && r.extra->getBaseline(h) > base)
                    base = r.extra->getBaseline(h);
                return base;
            }
        }
        return 0;
    }

    void remove(IWindow* child) override
    {
        // After the base class lets go of the child, its pointer must leave the row too, or later
        // measuring would call a window that may be gone.
        IWindow::remove(child);
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            bool hit = false;
            if (r.label == child) {
                r.label = nullptr;
                hit = true;
            } else if (r.field == child) {
                r.field = nullptr;
                hit = true;
            } else if (r.extra == child) {
                r.extra = nullptr;
                hit = true;
            }
            if (hit) {
                // A row left with nothing but the continuation sentinel is dropped. If only the
                // extra window remains and the label is null, the row turns into a full row. The
                // loop ends here, so the shifted indices are not used.
                if (!isReal(r.label) && !r.field && !r.extra)
                    rows.erase(rows.begin() + i);
                break;
            }
        }
        if (getChildrenCount() == 0)
            rows.clear();
    }

    // The imposed width is in pixels of the old scale and would act as a minimum; an outer pane
    // hands down a new one when it next measures or lays out.
    void dpiChanged() override { imposed = 0; }

    void paint(IDC* dc) override { fillColor(dc, getBounds(), SysColor(COLOR_BTNFACE)); }

private:
    vector<Row> rows;
    Reference<IScrollBar> bar;
    EventListener* scrollListener = nullptr;
    Insets margins;
    int imposed = 0;
    // Written by computeSize and read by layoutRows; it stays 0 until the first measurement.
    int X = 0;
    bool growToFit = true;
    int wheel = 0;
};

}  // namespace

IFieldPane* createFieldPane(bool scrollable)
{
    return new FieldPane(scrollable);
}
