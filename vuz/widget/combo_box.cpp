// The combo box, its drop-down button and its drop-down list.
#include "vuz/widget/combo_box.h"

#include "foundation/sort.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "foundation/enum.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/window/notifier.h"
#include "vuz/window/window_event.h"

namespace {

// Lets the user pick one value of an enumeration, with or without a text edit beside the drop-down
// button. The box holds the chosen value and its text, and builds a new popup list whenever it
// opens; the list keeps its own copy of the values and a highlight that mouse moves change without
// touching the box. A click released on a row closes the list and then goes through setValue(),
// which tells listeners through the window notifier. Keys go to the box and step from the list's
// highlight while it is open. A change in the enumeration reaches enumChanged(), which repairs the
// value, the text and the cached widths before it reloads the list.
unsigned const NONE = 0xFFFFFFFF;
int const COMBO_CHANGE = 9;

// A null enumeration or a value without a name gives "unknown", so drawing and measuring need no
// check of their own. Code that must tell a real name from this fallback calls name() itself, as
// resolveValue() does.
string nameOf(IEnum* e, unsigned v)
{
    string n;
    if (!e || !e->name(v, &n))
        return string("unknown");
    return n;
}

// The flag is read as a number: 1 gives bold, 2 italic, and everything else the normal font. NONE
// is not passed to the enumeration.
IFont* styleFont(IEnum* e, unsigned v)
{
    int style = e && v != NONE ? (int)e->isValueFlagged(v) : 0;
    if (style == 1)
        return getDefaultBoldFont();
    if (style == 2)
        return getDefaultItalicFont();
    return getDefaultGUIFont();
}

// The values of an enumeration, ordered by name when asked (a stable insertion
// sort: lists are short and equal names keep their order).
vector<unsigned> valuesOf(IEnum* e, bool sorted)
{
    vector<unsigned> v;
    if (!e)
        return v;
    e->values(v);
    if (!sorted)
        return v;
    // The names are fetched once and kept in step with the values, so each swap below must move
    // both. Names C, A, B become A, C, B after the first pass and A, B, C after the second.
    vector<string> names;
    for (uint32_t i = 0; i < v.size(); ++i)
        names.push_back(nameOf(e, v[i]));
    for (uint32_t i = 1; i < v.size(); ++i) {
        for (uint32_t j = i; j > 0 && names[j].compare(names[j - 1]) < 0; --j) {
            unsigned tv = v[j];
            v[j] = v[j - 1];
            v[j - 1] = tv;
            names[j].swap(names[j - 1]);
        }
    }
    return v;
}

// Gives the first match, or -1 when the value is not there; callers test for a negative result.
int indexOf(vector<unsigned> const& v, unsigned value)
{
    for (uint32_t i = 0; i < v.size(); ++i)
        if (v[i] == value)
            return (int)i;
    return -1;
}

class ComboBox;

// Draws itself from the pressed flag and handles no mouse input here. The combo box sets the flag
// and must then invalidate the button.
class ComboButton : public IWindow {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }
    void paint(IDC* dc) override
    {
        Rect r = getBounds();
        Rect in = r;
        in.narrow(Insets(1, 1, 1, 1));
        fillColor(dc, in, SysColor(COLOR_BTNFACE));
        drawSunkenBorder(dc, r);
        Color light = SysColor(COLOR_BTNHIGHLIGHT);
        if (!pressed) {
            Rect t = in;
            t.bottom -= 1;
            drawTopLeftColor(dc, t, light);
        } else {
            Rect t = in;
            t.left -= 1;
            drawBottomRightColor(dc, t, light);
        }
        // The drop-down image: a short bar over a down arrow.
        int s = scaleToDpi(16);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        Color ink = isEnabled() ? Color(0, 0, 0) : SysColor(COLOR_GRAYTEXT);
        Reference<IPen> pen(createPen(ink));
        dc->selectPen(pen);
        // With s = 16, n is 4: the bar runs from cx - 4 to cx + 5 at cy - 4. The arrow rows go
        // from cy - 2 down to cy + 2 and lose one unit at both ends per row, until the last one
        // runs from cx to cx + 1.
        int n = s / 4;
        dc->drawLine(cx - n, cy - n / 2 - 2, cx + n + 1, cy - n / 2 - 2);
        for (int i = 0; i <= n; ++i)
            dc->drawLine(cx - n + i, cy - n / 2 + i, cx + n - i + 1, cy - n / 2 + i);
    }
    bool pressed = false;
};

// The popup lives from openList() to closeList(). Its highlight may differ from the box's value
// until a click is released on a row.
class ComboList : public IWindow {
public:
    // The selected value is only a wish at this point: values stays empty until load() runs and
    // looks the value up.
    ComboList(ComboBox* owner, IEnum* e, unsigned selected, bool sorted)
        : owner(owner), enumeration(e), selected(selected), sorted(sorted)
    {
        Reference<IDC> dc(createScreenDC());
        dc->selectFont(getDefaultGUIFont());
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        dc->getTextMetrics(&tm);
        // Never below 1, because visibleRows() and rowAt() divide by it.
        rowHeight = tm.tmHeight > 0 ? tm.tmHeight : 1;
        bar = static_cast<IScrollBar*>(createScrollBar(true));
        scrollListener = createListener(this, &ComboList::onScroll);
        bar->addListener(scrollListener);
        add(bar);
    }
    ~ComboList() override {}

    // The popup style lets the list reach past the edges of the window that holds the box, and
    // topmost keeps it above ordinary windows.
    void realize(IWindow* parent) override { createLightCanvas(parent, (int)WS_POPUP, WS_EX_TOPMOST); }
    bool isTopWindow() override { return true; }
    void destroyed() override
    {
        if (bar)
            bar->removeListener(scrollListener);
    }
    void onFocus() override;
    void onFocusLost() override;

    int e() { return widgetE(); }
    // Asks for 1 to 20 rows plus the border; a positive h only cuts this down. With 30 values, a
    // row height of 13 and e() at 1, the height is 20 * 13 + 2 + 2 = 264. The scroll bar's width
    // comes on top of w, so the list is wider than the box.
    Point computeSize(int w, int h) override
    {
        int rows = values.size() < 20 ? (int)values.size() : 20;
        if (rows < 1)
            rows = 1;
        int want = rows * rowHeight + 2 * e() + 2;
        int hh = h > 0 && h < want ? h : want;
        int width = (w > 2 * e() + 2 ? w : 2 * e() + 2) + bar->computeSize(0, hh).x;
        return Point(width, hh);
    }
    void layout() override
    {
        Rect c = getClientAreaBounds();
        Point sb = bar->computeSize(0, c.height() - 1);
        bar->setBounds(nullptr, Rect(Point(c.right - sb.x - 1, c.top), Point(sb.x, c.height() - 1)), 0);
        updateRange();
    }
    // The scroll bar must have its bounds before this is right, since a visible bar sets the right
    // edge.
    Rect textArea()
    {
        Rect c = getClientAreaBounds();
        int m = e() + 1;
        c.narrow(Insets(m, m, m, m));
        if (bar->isVisible())
            c.right = bar->getBounds().left + 1;
        return c;
    }
    // Counts whole rows in the full client height, border included: 264 / 13 gives 20.
    int visibleRows() { return getClientAreaBounds().height() / rowHeight; }
    // 30 values with 20 visible rows give a range of 0 to 29 and a third argument of 20; when all
    // values fit, both are 0. It depends on the list's height, so layout() calls it again.
    void updateRange()
    {
        int c = (int)values.size(), r = visibleRows();
        bar->setRange(0, r < c ? c - 1 : 0, r < c ? r : 0, true);
    }
    // Runs at opening and after each change the box passes on, and tries to keep the highlight
    // where it was.
    void load()
    {
        vector<unsigned> fresh = valuesOf(enumeration, sorted);
        int found = -1;
        if (selected != NONE) {
            found = indexOf(fresh, selected);
            // A value that has vanished is looked up in the old list, so the highlight stays at
            // the same position. This must happen before the swap below.
            if (found < 0)
                found = indexOf(values, selected);
        }
        bool countChanged = fresh.size() != values.size();
        values.swap(fresh);
        if (countChanged)
            updateRange();
        if (found >= 0 && values.size()) {
            // If the highlight was at index 4 and only 3 values are left, it lands on index 2.
            int i = found < (int)values.size() - 1 ? found : (int)values.size() - 1;
            // Without this reset selectIndex() would return early for an unchanged value, and
            // neither repaint nor scroll.
            selected = NONE;
            selectIndex(i);
        } else {
            selected = NONE;
            invalidate(false);
        }
    }
    // Moves the highlight only; the box's value stays and no listener is told. An index out of
    // range, such as the -1 that rowAt() gives for an empty list, is ignored. It scrolls just far
    // enough: at position 0 with 20 rows, index 25 moves the position to 6.
    void selectIndex(int i)
    {
        if (i < 0 || i >= (int)values.size() || values[i] == selected)
            return;
        selected = values[i];
        invalidate(false);
        int pos = bar->getPosition(), rows = visibleRows();
        if (i < pos)
            bar->setPosition(i);
        else if (rows > 0 && i > pos + rows - 1)
            bar->setPosition(i - rows + 1);
    }
    // Cuts the step so that the position stays between 0 and the last full page. With 30 values
    // and 20 rows the last position is 10, so a step of 5 from 8 becomes 2.
    void scrollBy(int n)
    {
        int pos = bar->getPosition();
        int last = (int)values.size() - visibleRows();
        if (last < 0)
            last = 0;
        if (pos + n > last)
            n = last - pos;
        if (pos + n < 0)
            n = -pos;
        bar->setPosition(pos + n);
        invalidate(false);
    }
    // The bar reports what the user asked for, and the list moves the position itself through
    // scrollBy(), which keeps it in range.
    void onScroll(IEvent* ev)
    {
        IScrollEvent* s = dynamic_cast<IScrollEvent*>(ev);
        if (!s)
            return;
        int rows = visibleRows(), pos = bar->getPosition();
        switch (s->getKind()) {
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
        case SCROLL_THUMB_RELEASED:
        case SCROLL_THUMB_DRAGGED:
            // The event carries a target position, while scrollBy() wants a distance.
            scrollBy(s->getValue() - pos);
            break;
        case SCROLL_TO_START:
            scrollBy(-pos);
            break;
        case SCROLL_TO_END:
            // Larger than needed; scrollBy() cuts it to the last full page.
            scrollBy((int)values.size());
            break;
        }
    }
    // Windows reports 120 for one wheel notch, and fine wheels send less, so the rest is carried
    // over: two deltas of 80 give no row, then one row with 40 left. A positive delta scrolls
    // towards the start, hence the minus sign.
    bool onMouseWheel(int, Point const&, int delta) override
    {
        wheel += delta;
        int rows = wheel / 120;
        wheel -= rows * 120;
        if (rows)
            scrollBy(-rows);
        return true;
    }
    int rowAt(Point const& p)
    {
        int y = p.y - textArea().top;
        // Division in C++ rounds towards zero, which would put a point just above the text in row
        // 0. This form rounds down: with a row height of 13, y = -1 gives -1 and y = -14 gives -2.
        int r = y >= 0 ? y / rowHeight : -((-y + rowHeight - 1) / rowHeight);
        int row = bar->getPosition() + r;
        if (row < 0)
            row = 0;
        // This test comes last, so an empty list gives -1, which selectIndex() refuses.
        if (row >= (int)values.size())
            row = (int)values.size() - 1;
        return row;
    }
    bool onMouseMove(int keys, Point const& p) override
    {
        // The list has the cursor captured during a thumb drag, so the bar sees moves only if they
        // are passed on.
        if (sbDrag)
            return bar->onMouseMove(keys, p);
        if (textArea().includes(p))
            selectIndex(rowAt(p));
        return true;
    }
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonDblClick(int keys, Point const& p) override { return onLButtonDown(keys, p); }
    bool onLButtonUp(int keys, Point const& p) override;

    void paint(IDC* dc) override
    {
        Rect c = getClientAreaBounds();
        fillColor(dc, c, SysColor(COLOR_WINDOW));
        Color shadow = SysColor(COLOR_BTNSHADOW);
        Rect outline = c;
        outline.narrow(Insets(0, 0, 1, 1));
        drawRectColor(dc, outline, shadow);
        drawBottomRightColor(dc, c, shadow.brightness(50));
        dc->setBkMode(TRANSPARENT);
        Rect t = textArea();
        int y = t.top;
        int min2 = emToPixels(2.0f);
        // Drawing starts at the scroll position and stops at the first row that begins below the
        // text area.
        for (int i = bar->getPosition(); i < (int)values.size() && y < t.bottom; ++i, y += rowHeight) {
            unsigned v = values[i];
            bool sel = v == selected;
            if (sel)
                fillColor(dc, Rect(Point(c.left + 1, y), Point(t.right - c.left - 1, rowHeight)),
                          SysColor(COLOR_HIGHLIGHT));
            dc->setTextColor(SysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            dc->selectFont(styleFont(enumeration, v));
            string name = nameOf(enumeration, v);
            dc->drawText(t.left, y, name, t.width(), false, true);
            string extra = enumeration ? enumeration->getValueText(v) : string();
            if (!extra.empty()) {
                string spaced = name;
                spaced += " ";
                // Measured with the font chosen for the name, so that a bold name pushes the extra
                // text far enough to the right.
                int used = dc->getTextExtent(spaced).x;
                int free = t.width() - used;
                // The extra text is left out unless more than two ems remain beside the name.
                if (free > min2) {
                    dc->setTextColor(Color(SysColor(COLOR_WINDOWTEXT)).brightness(150));
                    dc->drawText(t.left + used, y, extra, free, false, false);
                }
            }
        }
    }

    ComboBox* owner;  // not held: the combo box holds the list
    Reference<IEnum> enumeration;
    Reference<IScrollBar> bar;  // a child, held so that destroyed() can still reach it
    EventListener* scrollListener;
    // A copy made by load(); an index into it means nothing after the next load.
    vector<unsigned> values;
    // The highlighted value, or NONE. Kept as a value and not an index, so it survives a new
    // order.
    unsigned selected;
    int rowHeight;
    // Wheel movement not yet turned into rows, from -119 to 119 between events.
    int wheel = 0;
    bool sorted;
    // Set by a press inside the list. The press that opens the list lands on the box, so its
    // release finds this false and leaves the list open.
    bool pressedInList = false;
    // While set, moves and the release go to the scroll bar.
    bool sbDrag = false;
};

// Has two forms. With an edit, the edit shows the text and takes the focus; without one, the box
// paints the text itself and is a tab stop. A list exists only while it is open.
class ComboBox : public IComboBox {
public:
    ComboBox(IEnum* e, bool editable)
    {
        changeListener = createListener(this, &ComboBox::onEnumChange);
        // Held for the whole life of the box, since the same listener moves from one enumeration
        // to the next; the destructor gives it back.
        changeListener->retain();
        button = new ComboButton();
        add(button);
        if (editable) {
            TextEdit* t = new TextEdit();
            edit = t;
            add(t);
            t->setPartner(this);
        } else {
            setTabStop(true);
        }
        setEnum(e);
    }
    ~ComboBox() override
    {
        // Must come before the release below, because removeListener() still needs the listener.
        unsubscribe();
        changeListener->release();
    }

    void realize(IWindow* parent) override
    {
        createLightweight(parent);
        if (enumeration)
            refresh();
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_COMBO_BOX)
            return static_cast<IComboBox*>(this);
        return IWindow::cast(id);
    }
    void destroyed() override
    {
        closeList();
        unsubscribe();
        enumeration = nullptr;
    }
    // Uses the remembered source, not the enumeration, so the listener leaves the very source it
    // joined. A second call does nothing.
    void unsubscribe()
    {
        if (source)
            source->removeListener(changeListener);
        source = nullptr;
    }

    // ---- values ----
    void setEnum(IEnum* e) override
    {
        // The old source is left before the enumeration is replaced. A null enumeration stops
        // further down, with the value and text left as they were.
        unsubscribe();
        enumeration = e;
        if (!e)
            return;
        // Zero means not measured, so the next computeSize() measures the new names.
        widest = 0;
        if (isRealized())
            refresh();
        IEventSource* s = e->changeSource();
        if (s) {
            source = s;
            s->addListener(changeListener);
        }
    }
    void setGrowOnAdd(bool on) override { growOnAdd = on; }
    // Stepping and first-letter search use the new order at once, but an open list has its own
    // flag and keeps its order until it is opened again.
    void setSorted(bool on) override { sorted = on; }
    void setWidthChars(int n) override
    {
        widthChars = n;
        // An empty size makes the next computeSize() measure again; no layout is started here.
        cached = Point();
    }
    void setKeepValid(bool on) override { keepValid = on; }
    bool isListOpen() override { return list.get() != nullptr; }
    ITextEdit* getEdit() override { return edit.get(); }
    void setCueText(string const& t) override
    {
        if (edit)
            edit->setCueText(t);
    }
    void setFlush(bool on) override { flush = on; }
    void getSelection(int* s, int* e) override
    {
        if (edit) {
            edit->getSelection(s, e);
            return;
        }
        if (s)
            *s = -1;
        if (e)
            *e = 0;
    }
    void setSelection(int s, int e) override
    {
        if (edit)
            edit->setSelection(s, e);
    }
    unsigned getValue() override { return current; }

    // Moves the highlight of an open list, stores the value, updates the text and notifies. A
    // value without a name is still stored: the box then shows "unknown", but an edit keeps what
    // it contains.
    void setValue(unsigned v) override
    {
        // Listeners called below may drop the last outside reference to the box.
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        if (list) {
            int i = indexOf(list->values, v);
            if (i >= 0)
                list->selectIndex(i);
        }
        current = v;
        string n;
        bool named = enumeration && v != NONE && enumeration->name(v, &n);
        if (!named)
            n = "unknown";
        if (named && edit) {
            edit->setText(n);
            edit->setSelection(0, -1);
        }
        if (!(n == text)) {
            text = n;
            if (!edit)
                invalidate(false);
        }
        // Sent on every call, even when the value is the same as before.
        Reference<WindowEvent> ev(createWindowEvent(this, WM_COMMAND, COMBO_CHANGE));
        getWindowNotifier()->notify(this, WM_COMMAND, COMBO_CHANGE, ev);
    }
    // Takes the first value in the enumeration's own order, even when the list is sorted. With no
    // values nothing changes and nobody is told.
    void selectFirst() override
    {
        vector<unsigned> v;
        if (enumeration)
            enumeration->values(v);
        if (v.size())
            setValue(v[0]);
    }
    // Trusts the stored value only while an edit still shows its name; otherwise it searches for a
    // value whose name equals the text exactly. If the value is named Red but the user typed Blue,
    // the value named Blue is returned. The output is written only on success.
    bool resolveValue(int* out) override
    {
        if (current != NONE) {
            if (!enumeration) {
                *out = (int)current;
                return true;
            }
            string n;
            if (enumeration->name(current, &n) && (!edit || edit->getText() == n)) {
                *out = (int)current;
                return true;
            }
        }
        if (!enumeration)
            return false;
        string t = edit ? edit->getText() : text;
        vector<unsigned> v;
        enumeration->values(v);
        for (uint32_t i = 0; i < v.size(); ++i) {
            string n;
            if (enumeration->name(v[i], &n) && n == t) {
                *out = (int)v[i];
                return true;
            }
        }
        return false;
    }
    void refresh() override
    {
        // Acts as if the whole enumeration had changed; the false flag lets the keepValid check
        // run.
        Reference<IEnumEvent> e(createEnumEvent(IEnumEvent::ALL_CHANGED, NONE, false));
        enumChanged(e);
    }
    void setText(string const& t) override
    {
        if (t == text)
            return;
        // Free text belongs to no value until resolveValue() matches it with a name. No change
        // event is sent.
        current = NONE;
        text = t;
        invalidate(false);
        if (edit)
            edit->setText(t);
    }
    string getText() override { return edit ? edit->getText() : text; }

    unsigned startValue() { return list ? list->selected : current; }
    // Only works out the value; the caller sets it. With nothing selected it gives the first value
    // whatever n is, and a start value missing from the enumeration gives NONE.
    unsigned stepValue(int n) override
    {
        vector<unsigned> v = valuesOf(enumeration, sorted);
        if (v.size() == 0)
            return NONE;
        unsigned start = startValue();
        if (start == NONE)
            return v[0];
        int i = indexOf(v, start);
        if (i < 0)
            return NONE;
        // 64 bits are needed because Home and End pass the extreme int values: index 3 plus
        // 0x7FFFFFFF would overflow an int. The result is then cut to the first or last index.
        int64_t j = (int64_t)i + n;
        if (j < 0)
            j = 0;
        if (j > (int64_t)v.size() - 1)
            j = v.size() - 1;
        return v[(uint32_t)j];
    }
    // Searches from the value after the start and wraps round, so repeated typing walks through
    // all matches. With Ant, Bee, Bat and a start at Bee, B gives Bat, and the next B gives Bee.
    // Upper and lower case differ.
    unsigned findByFirstChar(char ch) override
    {
        vector<unsigned> v = valuesOf(enumeration, sorted);
        int count = (int)v.size();
        if (count == 0)
            return NONE;
        unsigned start = startValue();
        // Without a start the search begins at the last index, so the first value tried is index
        // 0.
        int s = start == NONE ? count - 1 : indexOf(v, start);
        if (s < 0)
            s = count - 1;
        // With a known start the count - 1 other values are tried, so NONE comes back if only the
        // start itself matches. Without one, all count values are tried.
        for (int k = 1; k < count + (start == NONE || indexOf(v, start) < 0 ? 1 : 0); ++k) {
            unsigned value = v[(s + k) % count];
            string n;
            if (enumeration->name(value, &n) && !n.empty() && n[0] == ch)
                return value;
        }
        return NONE;
    }

    void onEnumChange(IEvent* ev)
    {
        IEnumEvent* e = dynamic_cast<IEnumEvent*>(ev);
        if (e && e->getType() != IEnumEvent::STATUS)
            enumChanged(e);
    }
    // The order matters: the value is repaired first, then the widths and shown text follow it,
    // and an open list reloads last.
    void enumChanged(IEnumEvent* e)
    {
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        if (!e->getFlag() && keepValid && enumeration) {
            string n;
            bool named = current != NONE && enumeration->name(current, &n);
            // A lost value falls back to the first one, unless an edit holds text. That text may
            // stay as long as it equals some name, which the loop below checks.
            if (!named && (!edit || edit->getText().empty())) {
                selectFirst();
            } else if (edit) {
                string t = edit->getText();
                vector<unsigned> v;
                enumeration->values(v);
                bool any = false;
                for (uint32_t i = 0; i < v.size() && !any; ++i) {
                    string vn;
                    any = enumeration->name(v[i], &vn) && vn == t;
                }
                if (!any)
                    selectFirst();
            }
        }
        if (isRealized()) {
            int w0 = widest;
            // Only a name wider than the widest one so far forces a new layout. For an empty
            // enumeration widest is -1, so the first value added counts as wider.
            if (growOnAdd && e->getType() == IEnumEvent::VALUE_ADDED && widest != 0) {
                Reference<IDC> dc(createMeasuringDC());
                dc->selectFont(getDefaultGUIFont());
                if (dc->getTextExtent(nameOf(enumeration, e->getValue())).x > widest)
                    widest = 0;
            }
            if (e->getType() == IEnumEvent::ALL_CHANGED)
                cached = Point();
            if (w0 != 0 && widest == 0)
                relayout();
            // A change of the current value's name shows up here; events about other values leave
            // the text alone.
            if (!edit && (e->getType() == IEnumEvent::ALL_CHANGED || e->getValue() == current)) {
                string n = nameOf(enumeration, current);
                if (!(n == text)) {
                    text = n;
                    invalidate(false);
                }
            }
        }
        if (list)
            list->load();
    }

    // ---- size and layout ----
    Point computeSize(int w, int) override
    {
        int s = scaleToDpi(16);
        Insets m = textInsets();
        // Measuring all names is slow for long enumerations, so the result is kept until either
        // mark is reset.
        if ((cached.x == 0 && cached.y == 0) || widest == 0) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(getDefaultGUIFont());
            vector<unsigned> v;
            if (enumeration)
                enumeration->values(v);
            Point size;
            for (uint32_t i = 0; i < v.size(); ++i) {
                Point ext = dc->getTextExtent(nameOf(enumeration, v[i]));
                size = size.max(ext);
            }
            if (v.size() == 0) {
                size = dc->getTextExtent(string("unknown"));
                // Not 0, which would mean not measured, and smaller than any real text width.
                widest = -1;
            } else {
                widest = size.x > 0 ? size.x : 1;
            }
            // The character count can only widen the box. It does not go into widest, which stays
            // the width of the names.
            if (widthChars > 0) {
                int wc = dc->getTextExtent(string("W")).x * widthChars;
                if (wc > size.x)
                    size.x = wc;
            }
            cached = size;
        }
        int width = s + cached.x + m.left + m.right + 7;
        // The w passed in is a minimum; a narrower request still gets the full width.
        return Point(w > width ? w : width, cached.y + m.top + m.bottom);
    }
    int getBaseline(int) override { return computeSize(0, 0).y - textInsets().bottom; }

    // With a width of 120 and s = 16, the button takes the right 18 units and the edit the other
    // 102, or 104 when flush, so that it overlaps the button's edge.
    void layout() override
    {
        Rect b = getBounds();
        int s = scaleToDpi(16);
        button->setBounds(nullptr, Rect(Point(b.right - (s + 2), b.top), Point(s + 2, b.height())), 0);
        if (edit)
            edit->setBounds(nullptr,
                            Rect(b.origin(), Point(b.width() - (s + 2) + (flush ? 2 : 0), b.height())), 0);
        if (list) {
            Point corner = toScreen(Point(b.left - 1, b.bottom - 2));
            Point top = toScreen(Point(b.left, b.top));
            RECT wa;
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
            int waHeight = wa.bottom - wa.top;
            // The list may use the larger of the spaces below and above the box. With a height of
            // 1000, a corner at 900 and a box top at 880, that is 880; a list 264 high does not
            // fit below, so it goes above, at 616.
            int avail = waHeight - corner.y;
            if (avail < top.y)
                avail = top.y;
            Point size = list->computeSize(b.width(), avail);
            Point at = corner;
            if (waHeight < size.y + corner.y)
                at = Point(top.x, top.y - size.y);
            list->setBounds(nullptr, Rect(at, size), 0);
        }
    }
    // The text colour of the box and of its edit (a filter row marks changed and failed
    // parts with it).
    void setForeground(Color const& c) override
    {
        colour = c;
        if (edit)
            edit->setForeground(c);
        invalidate(false);
    }
    Color getForeground() override { return colour; }
    void setEnabled(bool on) override
    {
        IWindow::setEnabled(on);
        button->setEnabled(on);
        if (edit)
            edit->setEnabled(on);
    }

    // ---- paint ----
    void paint(IDC* dc) override
    {
        // The edit draws the text in this form.
        if (edit)
            return;
        int s = scaleToDpi(16);
        Rect r = getBounds();
        r.right -= flush ? s : s + 2;
        bool open = list.get() != nullptr;
        fillColor(dc, r, SysColor(isEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
        // While the list is open, the highlighted row there shows the selection instead.
        bool focused = hasFocus() && !open;
        if (focused) {
            Rect f = r;
            f.narrow(Insets(2, 2, 3, 3));
            fillColor(dc, f, SysColor(COLOR_HIGHLIGHT));
        }
        drawSunkenBorder(dc, r);
        dc->selectFont(styleFont(enumeration, current));
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(focused ? Color(SysColor(COLOR_HIGHLIGHTTEXT)) : colour);
        Rect t = r;
        t.narrow(textInsets());
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        // Read after the font is chosen, since a flagged value may use another font than the
        // default. The text is then centred by this height.
        dc->getTextMetrics(&tm);
        dc->drawText(t.left, t.top + (t.height() - tm.tmHeight) / 2, text, t.width(), false, true);
    }

    // ---- input ----
    bool onLButtonDown(int, Point const&) override
    {
        // A press anywhere on the box counts, not just one over the button. The button stays drawn
        // as pressed until closeList() or the list resets it.
        button->pressed = true;
        button->invalidate(false);
        openList();
        return true;
    }
    bool onLButtonDblClick(int k, Point const& p) override { return onLButtonDown(k, p); }

    bool onKeyDown(int key, int flags) override
    {
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        // Return and Escape only close an open list and are not reported to key listeners. Escape
        // does not bring back an earlier value, because the arrow keys have already set theirs.
        if (list && (key == VK_RETURN || key == VK_ESCAPE)) {
            closeList();
            return true;
        }
        {
            Reference<MsgEvent> ev(createMsgEvent(static_cast<IComboBox*>(this), (uint64_t)key, flags));
            getWindowNotifier()->notify(this, WM_KEYDOWN, 0, ev);
        }
        switch (key) {
        case VK_PRIOR:
            setValue(stepValue(-20));
            return true;
        case VK_NEXT:
            setValue(stepValue(20));
            return true;
        case VK_END:
            setValue(stepValue(0x7FFFFFFF));
            return true;
        case VK_HOME:
            // The smallest int, written as a subtraction because the literal 0x80000000 is
            // unsigned.
            setValue(stepValue(-0x7FFFFFFF - 1));
            return true;
        case VK_LEFT:
            setValue(stepValue(-1));
            return true;
        case VK_RIGHT:
            setValue(stepValue(1));
            return true;
        case VK_UP:
        case VK_DOWN:
            if (list)
                setValue(stepValue(key == VK_UP ? -1 : 1));
            else
                openList();
            return true;
        }
        return false;
    }
    bool onChar(char c, int flags) override
    {
        if (edit)
            return edit->onChar(c, flags);
        // Without the cast, characters above 127 could be negative and turn into huge numbers; as
        // it is, only control characters are refused.
        unsigned code = (unsigned char)c;
        if (code < 32 || code == 127)
            return false;
        if (!list)
            openList();
        unsigned v = findByFirstChar(c);
        if (v != NONE)
            setValue(v);
        return true;
    }
    int getDialogCode(MSG* msg) override
    {
        int code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Keeps a dialog from taking Return and Escape for its default and cancel buttons while
        // the list is open.
        if (list && msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    bool listHasFocus() { return list && GetFocus() == list->getHandle(); }
    // The box, its edit and its list count as one place for the focus, so listeners should hear of
    // it only on entering or leaving the group.
    bool hasFocusWithin() override { return hasFocus() || (edit && edit->hasFocus()) || listHasFocus(); }
    void onFocus() override
    {
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        if (!listHasFocus()) {
            if (edit)
                edit->requestFocus();
            else
                invalidate(false);
        }
        // Asked only after the edit has had its chance to take the focus.
        if (hasFocusWithin()) {
            Reference<WindowEvent> ev(createWindowEvent(this, WM_SETFOCUS, 0));
            getWindowNotifier()->notify(this, WM_SETFOCUS, 0, ev);
        }
    }
    void onFocusLost() override
    {
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        // Focus moving into the list itself must not close it.
        if (!listHasFocus())
            closeList();
        invalidate(false);
        if (!hasFocusWithin()) {
            Reference<WindowEvent> ev(createWindowEvent(this, WM_KILLFOCUS, 0));
            getWindowNotifier()->notify(this, WM_KILLFOCUS, 0, ev);
        }
    }

    void openList() override
    {
        if (!isRealized())
            return;
        Reference<IBase> hold(static_cast<IComboBox*>(this));
        if (list)
            closeList();
        int v = 0;
        // In a box with an edit, the highlight follows the typed text when it names a value.
        unsigned sel = resolveValue(&v) ? (unsigned)v : NONE;
        list = new ComboList(this, enumeration, sel, sorted);
        add(list);
        // Must precede layout(), because the height of the list depends on its number of values.
        list->load();
        layout();
        // With the cursor captured, a click outside also reaches the list, which then closes.
        list->captureCursor();
        // The focus stays with the box or its edit, so keys still arrive there while the list is
        // open.
        if (edit)
            edit->requestFocus();
        else
            requestFocus();
        invalidate(false);
    }
    void closeList() override
    {
        if (!list)
            return;
        Reference<ComboList> l(list);
        // Cleared before destroy(), so that a nested call, for example through a loss of focus,
        // finds no list and returns. The local reference keeps the object alive until the end of
        // this method.
        list = nullptr;
        l->releaseCursor();
        l->destroy();
        button->pressed = false;
        button->invalidate(false);
        invalidate(false);
    }
    void pressButton(bool on)
    {
        button->pressed = on;
        button->invalidate(false);
    }

    // With the list closed, these getters give null, an empty vector, NONE or 0.
    IWindow* getList() override { return list.get(); }
    IScrollBar* getListScrollBar() override { return list ? list->bar.get() : nullptr; }
    vector<unsigned> getListValues() override { return list ? list->values : vector<unsigned>(); }
    unsigned getListSelected() override { return list ? list->selected : NONE; }
    int getListRowHeight() override { return list ? list->rowHeight : 0; }

    // ---- listeners through the window notifier ----
    void addChangeListener(EventListener* l) override
    {
        // The message and code must be the same pair that setValue() passes to notify(); the key
        // and focus listeners below match their own notify() calls in the same way.
        getWindowNotifier()->addListener(this, l, WM_COMMAND, COMBO_CHANGE);
    }
    void removeChangeListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_COMMAND, COMBO_CHANGE);
    }
    void addKeyListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_KEYDOWN, 0);
    }
    void removeKeyListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_KEYDOWN, 0);
    }
    void addFocusListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_SETFOCUS, 0);
    }
    void removeFocusListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_SETFOCUS, 0);
    }
    void addBlurListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_KILLFOCUS, 0);
    }
    void removeBlurListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_KILLFOCUS, 0);
    }

    Reference<IEnum> enumeration;
    // The text size without insets; zero in both directions asks for a new measurement.
    Point cached;
    Reference<IEventSource> source;
    EventListener* changeListener;
    Reference<ComboButton> button;
    Reference<ComboList> list;
    Reference<TextEdit> edit;
    bool keepValid = true, growOnAdd = false, sorted = false, flush = false;
    int widthChars = 0;
    // Width of the widest name; 0 means not measured and -1 an enumeration without values.
    int widest = 0;
    Color colour = SysColor(COLOR_BTNTEXT);
    // NONE after setText(), until a value is set again.
    unsigned current = NONE;
    // What a box without an edit paints. With an edit it is the last text set by code, and typing
    // does not change it.
    string text;
};

// The list passes its focus events to the box, which decides whether the focus really entered or
// left the group.
void ComboList::onFocus()
{
    owner->onFocus();
}

void ComboList::onFocusLost()
{
    owner->onFocusLost();
}

// Sorts presses by place, in this order: the box, the scroll bar, the rows and anything outside. A
// press on the box or outside closes the list and leaves the value as it is.
bool ComboList::onLButtonDown(int keys, Point const& p)
{
    Reference<IBase> hold(static_cast<IComboBox*>(owner));
    // The combo box's bounds in this list's coordinates.
    Point host = owner->fromScreen(toScreen(p));
    if (owner->getBounds().includes(host)) {
        owner->pressButton(false);
        owner->closeList();
        return true;
    }
    if (bar->isVisible() && bar->getBounds().includes(p)) {
        bar->onLButtonDown(keys, p);
        sbDrag = true;
        // Captured after the bar has had the press, so that moves and the release keep coming here
        // to be passed on.
        captureCursor();
        return true;
    }
    if (getClientAreaBounds().includes(p)) {
        // Only noted here; the choice is made on release, so the user can still drag to another
        // row.
        pressedInList = true;
        return true;
    }
    owner->closeList();
    return true;
}

bool ComboList::onLButtonUp(int keys, Point const& p)
{
    Reference<IBase> hold(static_cast<IComboBox*>(owner));
    if (sbDrag) {
        sbDrag = false;
        bar->onLButtonUp(keys, p);
        // The list needs the cursor again after the drag to notice clicks outside it.
        captureCursor();
        return true;
    }
    if (pressedInList) {
        pressedInList = false;
        owner->pressButton(false);
        Rect t = textArea();
        // A release just below the last row still counts; rowAt() cuts it to the last value.
        t.bottom += 2;
        if (t.includes(p)) {
            selectIndex(rowAt(p));
            // Copied before closeList() ends the box's hold on this list. Closing first also means
            // that listeners told by setValue() find the list closed.
            unsigned v = selected;
            owner->closeList();
            owner->setValue(v);
        } else {
            Point host = owner->fromScreen(toScreen(p));
            // A release away from the rows closes the list without a choice, except over the box,
            // where the list stays open.
            if (!owner->getBounds().includes(host))
                owner->closeList();
        }
    }
    return true;
}

}  // namespace

// A null enumeration is accepted: setEnum() stores it and goes no further.
IWindow* createComboBox(IEnum* e, bool editable)
{
    return new ComboBox(e, editable);
}
