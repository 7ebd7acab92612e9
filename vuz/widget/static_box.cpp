// The static box, the link label and the header.
#include "vuz/widget/static_box.h"

#include "foundation/stream.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window_event.h"

namespace {

// Draws three lightweight controls: a sunken text field whose text can be selected and copied, a
// titled rule with an icon above one content window, and a clickable link. Each keeps the size it
// has measured in a cache where (0, 0) means not measured yet; a DPI change or new text resets it
// where the class handles one. In the text field, layout or paint cuts the full text to the width,
// the mouse sets positions in that cut text, and copying maps them back to the full text. Clicks
// reach listeners through events, with the control and the listener held for the length of the
// call.
class StaticBox : public IStaticBox, public IStatic {
public:
    StaticBox(string const& text, unsigned widthChars) : fullText(text), widthChars(widthChars) {}
    ~StaticBox() override {}

    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        // The void* result loses its type, so it must already point at the IStatic base; the
        // address of the object itself could be that of another base.
        if (id == CAST_STATIC)
            return static_cast<IStatic*>(this);
        return IWindow::cast(id);
    }
    void setClickListener(EventListener* l) override { clickListener = l; }
    void setCharListener(EventListener* l) override
    {
        // Characters go to the window with the focus, so a box with such a listener must be
        // reachable with Tab.
        charListener = l;
        setTabStop(true);
    }
    void setKeyListener(EventListener* l) override
    {
        keyListener = l;
        setTabStop(true);
    }
    void setHintSource(IHintSource* s) override { hint = s; }
    void getSelection(int* a, int* c) override
    {
        *a = anchor;
        *c = caret;
    }
    string getShownText() override { return shown; }
    string getText() override { return fullText; }

    void setText(string const& t) override
    {
        // The same text keeps the selection and the cached size and repaints nothing.
        if (t == fullText)
            return;
        fullText = t;
        // An empty shown makes the next paint fit the new text, as no layout runs here.
        shown = string();
        cached = Point();
        // The selection is cut to the new length: with 2 to 9 selected and a new text of 5
        // characters, 2 to 5 remains. The unsigned comparison would also catch a negative index.
        if ((unsigned)anchor > t.size())
            anchor = (int)t.size();
        if ((unsigned)caret > t.size())
            caret = (int)t.size();
        invalidate(false);
    }
    void setForeground(Color const& c) override
    {
        colour = c;
        invalidate(false);
    }

    // The width grows to what is offered, while the height stays that of one line. With widthChars
    // set, the width is that many times a "W", whatever the text; otherwise the text itself is
    // measured, with "X" standing in for an empty one so that the box keeps a line's height.
    Point computeSize(int w, int) override
    {
        if (cached.x == 0 && cached.y == 0) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(getDefaultGUIFont());
            TEXTMETRICA tm;
            memset(&tm, 0, sizeof tm);
            dc->getTextMetrics(&tm);
            Point t = widthChars > 0 ? Point(dc->getTextExtent(string("W")).x * (int)widthChars, tm.tmHeight)
                                     : dc->getTextExtent(fullText.empty() ? string("X") : fullText);
            int e = widgetE();
            // With a widgetE() of 2, a text of 50 by 13 gives a box of 58 by 20.
            cached = t + Point(2 * e + 4, 2 * e + 3);
        }
        return Point(w > cached.x ? w : cached.x, cached.y);
    }
    int getBaseline(int) override { return computeSize(0, 0).y - (widgetE() + 2); }
    // The width taken off here is the same 2 * e + 4 that computeSize adds, so a box of 58 with an
    // e of 2 leaves 50 for the text and a box at its own size need not cut it.
    void fit()
    {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        shown = dc->fitText(fullText, getBounds().width() - 2 * (widgetE() + 2), nullptr);
    }
    void layout() override { fit(); }

    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(colour);
        if (shown.empty() && !fullText.empty())
            shown = dc->fitText(fullText, c.width(), nullptr);
        fillColor(dc, c, SysColor(COLOR_BTNFACE));
        drawSunkenBorder(dc, c);
        Rect in = c;
        in.narrow(textInsets());
        int x = in.left + wRule(shown);
        int y = in.top + (in.height() - dc->getTextExtent(shown).y) / 2;
        dc->drawText(x, y, shown, in.width(), true, true);
        // The selected part is drawn a second time, over the plain text, on an opaque highlight.
        // For 2 to 5, x moves right by ext[1], the width of the first two characters, and three
        // characters are drawn.
        if (anchor != caret) {
            int lo = anchor < caret ? anchor : caret, hi = anchor < caret ? caret : anchor;
            // Setting the text bounds the indices by the full text, which may be longer than the
            // shown one; without this cut the drawing would read past the end of shown.
            if (hi > (int)shown.size())
                hi = (int)shown.size();
            dc->setBkMode(OPAQUE);
            dc->setTextColor(SysColor(COLOR_HIGHLIGHTTEXT));
            dc->setBkColor(SysColor(COLOR_HIGHLIGHT));
            vector<int> ext;
            dc->getTextExtent(fullText, ext);
            if (lo > 0 && lo <= (int)ext.size())
                x += ext[lo - 1];
            if (lo < hi)
                dc->drawText(x, y, shown.c_str() + lo, hi - lo, in.right - x, true, true);
        }
        if (hasFocus()) {
            Rect f = c;
            f.narrow(Insets(2, 2, 3, 3));
            dc->drawFocusRect(f);
        }
    }

    // Finds the last character whose right edge is at or left of x and returns the index after it.
    // With a text start of 10 and extents 7, 14, 21, an x of 25 passes 24 but not 31 and gives 2.
    // A point left of the first edge gives 0.
    int indexAt(int x) override
    {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        vector<int> ext;
        dc->getTextExtent(shown, ext);
        // This must be where paint starts the text, or a click would pick a neighbouring
        // character.
        int x0 = getBounds().left + widgetE() + 2 + wRule(shown);
        int index = 0;
        for (int i = (int)ext.size() - 1; i >= 0; --i)
            if (x0 + ext[i] <= x) {
                index = i + 1;
                break;
            }
        // A click on the ellipsis selects to the end.
        if (!(shown == fullText) && index >= (int)shown.size() - 3)
            index = (int)shown.size();
        return index;
    }

    // The indices belong to the shown text, and its end stands for the end of the full text. With
    // "Hello w..." shown for "Hello world", a selection of 0 to 10 returns all 11 characters, not
    // the ellipsis.
    string selectedText() override
    {
        int lo = anchor < caret ? anchor : caret, hi = anchor < caret ? caret : anchor;
        if (hi == (int)shown.size())
            hi = (int)fullText.size();
        if (lo > (int)fullText.size())
            lo = (int)fullText.size();
        return fullText.substr((uint32_t)lo, (uint32_t)(hi - lo));
    }
    void copy() { copyTextToClipboard(getHandle(), selectedText()); }

    bool onLButtonDown(int, Point const& p) override
    {
        // A click listener takes the press completely: no selection starts and the focus is not
        // requested. The listener may drop the box or replace itself, so both are held until the
        // call returns.
        if (clickListener) {
            Reference<IBase> hold(static_cast<IWindow*>(this));
            Reference<IWidgetEvent> e(createWidgetEvent(static_cast<IWindow*>(this)));
            Reference<EventListener> l(clickListener);
            l->onEvent(e);
            return true;
        }
        selecting = true;
        // The anchor stays where the press was and the caret follows the mouse, possibly to the
        // left of it; paint and selectedText put the two in order. Capturing the cursor keeps the
        // moves coming outside the box.
        anchor = caret = indexAt(p.x);
        invalidate(false);
        captureCursor();
        requestFocus();
        return true;
    }
    bool onMouseMove(int, Point const& p) override
    {
        if (!selecting)
            return false;
        caret = indexAt(p.x);
        invalidate(false);
        return true;
    }
    bool onLButtonUp(int, Point const&) override
    {
        if (selecting) {
            selecting = false;
            releaseCursor();
        }
        return true;
    }
    bool onLButtonDblClick(int, Point const&) override
    {
        anchor = 0;
        // The end of the shown text makes selectedText return the full text, including what was
        // cut off.
        caret = (int)shown.size();
        invalidate(false);
        copy();
        return true;
    }
    bool onRButtonUp(int, Point const& p) override
    {
        HMENU menu = CreatePopupMenu();
        if (!menu)
            return true;
        AppendMenuA(menu, MF_STRING | (anchor == caret ? MF_GRAYED : 0), 1, "Copy");
        AppendMenuA(menu, MF_STRING, 2, "Copy All");
        Point s = toScreen(p);
        // The menu runs its own message loop, in which the box could be released; the hold keeps
        // it alive for the lines after it.
        Reference<IBase> hold(static_cast<IWindow*>(this));
        // With TPM_RETURNCMD the result is the identifier of the chosen item, or 0 when the menu
        // is dismissed, which leaves the selection as it was.
        int chosen =
            (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, s.x, s.y, 0, getHandle(), nullptr);
        DestroyMenu(menu);
        if (chosen == 1 || chosen == 2) {
            if (chosen == 2) {
                anchor = 0;
                caret = (int)shown.size();
            }
            copy();
            anchor = caret = 0;
            invalidate(false);
        }
        return true;
    }
    bool onKeyDown(int key, int flags) override
    {
        // A negative state means the key is down. Ctrl combinations other than copy and select all
        // go on to the key listener.
        if (GetKeyState(VK_CONTROL) < 0) {
            if (key == VK_INSERT || key == 'C') {
                copy();
                return true;
            }
            if (key == 'A') {
                anchor = 0;
                caret = (int)shown.size();
                invalidate(false);
                return true;
            }
        }
        if (keyListener) {
            Reference<MsgEvent> e(createMsgEvent(static_cast<IWindow*>(this), (uint64_t)key, flags));
            Reference<EventListener> l(keyListener);
            l->onEvent(e);
        }
        return true;
    }
    bool onChar(char c, int flags) override
    {
        if (charListener) {
            // Where char is signed, a character such as 0xE9 would widen to a huge number; the
            // cast keeps it at 233.
            Reference<MsgEvent> e(createMsgEvent(static_cast<IWindow*>(this), (unsigned char)c, flags));
            Reference<EventListener> l(charListener);
            l->onEvent(e);
        }
        return true;
    }
    // The tip holds the full text only when the shown one differs from it, then the hint on a new
    // line. With neither there is no tip.
    IWindow* getTooltipWindow(Point const&) override
    {
        string t;
        if (!(shown == fullText))
            t = fullText;
        if (hint) {
            string h = hint->hint();
            if (!t.empty() && !h.empty())
                t += "\n";
            t += h;
        }
        return t.empty() ? nullptr : createTooltip(t);
    }
    void onFocus() override { invalidate(false); }
    void onFocusLost() override { invalidate(false); }
    void dpiChanged() override { cached = Point(); }
    void destroyed() override { hint = nullptr; }

private:
    Point cached;
    Color colour = SysColor(COLOR_BTNTEXT);
    string fullText, shown;
    unsigned widthChars;
    bool selecting = false;
    // Positions between characters of the shown text; equal values mean nothing is selected.
    int anchor = 0, caret = 0;
    Reference<EventListener> clickListener, charListener, keyListener;
    Reference<IHintSource> hint;
};

// Stacks a heading strip over a single content window and, when that content is a field table,
// answers for it, so that column widths can be set through the header. A press and release on the
// strip fires the listener.
class Header : public IHeader {
public:
    explicit Header(string const& title) : title(title) {}
    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        if (id == CAST_FIELD_TABLE)
            return table ? static_cast<IFieldTable*>(this) : nullptr;
        return IWindow::cast(id);
    }
    void add(IWindow* child) override
    {
        // The window added last is the one laid out and measured. The table pointer is a plain one
        // into an object that tableHold keeps alive.
        content = child;
        table = castTo<IFieldTable>(child, CAST_FIELD_TABLE);
        tableHold = table ? static_cast<IBase*>(table) : nullptr;
        IWindow::add(child);
    }
    int minimumColumnWidth() override { return table ? table->minimumColumnWidth() : 0; }
    void setColumnWidth(int w) override
    {
        if (table)
            table->setColumnWidth(w);
    }
    void setIcon(IIcon* i) override
    {
        icon = i;
        invalidate(false);
    }
    void setListener(EventListener* l) override
    {
        // To change the listener, remove the old one first; even null is refused here while one is
        // set.
        if (listener) {
            // A second listener is a programming error: the first one stays.
            cout << "ASSERT in "
                 << "vuz/widget"
                 << ":" << 5393 << endl;
            return;
        }
        listener = l;
    }
    void removeListener(EventListener* l) override
    {
        if (listener.get() == l)
            listener = nullptr;
    }
    Point getHeadingSize() override
    {
        // An empty title leaves the size at (0, 0), so the content starts at the top edge.
        if (cached.x == 0 && cached.y == 0 && !title.empty()) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(getDefaultGUIFont());
            string s(" ");
            s += title;
            s += " ";
            cached = Point(dc->getTextExtent(s).x + 8, emToPixels(1.1f));
        }
        return cached;
    }
    void layout() override
    {
        if (!content)
            return;
        Rect b = getBounds();
        // With a heading of 18 and half an em of 8, bounds 100 high leave 74 for the content.
        b.narrow(Insets(0, getHeadingSize().y, 0, emToPixels(0.5f)));
        content->setBounds(nullptr, b, 0);
    }
    Point computeSize(int w, int h) override
    {
        Point hs = getHeadingSize();
        // An offered height from 1 to 16383 loses the heading, but not below 0: with a heading of
        // 18, 100 becomes 82 and 10 becomes 0. Other values, such as 0, pass to the content
        // unchanged.
        int rh = h >= 1 && h <= 16383 ? (h - hs.y > 0 ? h - hs.y : 0) : h;
        if (content && content->isVisible()) {
            Point c = content->computeSize(w, rh);
            if (c.y != 0) {
                // Content of 200 by 60 under a heading of 68 by 18, with half an em of 8, gives
                // 200 by 86. The extra half em is the gap layout leaves at the bottom.
                Point s = c + Point(0, hs.y + emToPixels(0.5f));
                int width = hs.x > s.x ? hs.x : s.x;
                if (width > 16384)
                    width = 16384;
                int height = hs.y > s.y ? hs.y : s.y;
                if (height > 16384)
                    height = 16384;
                return Point(w > width ? w : width, height < 0 ? 0 : height);
            }
        }
        return Point(w > hs.x + 8 ? w : hs.x + 8, rh > hs.y ? rh : hs.y);
    }
    int getBaseline(int) override { return computeSize(0, 0).y - widgetE() - 2; }
    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        Color face = SysColor(COLOR_BTNFACE);
        fillColor(dc, c, face);
        dc->setBkMode(OPAQUE);
        dc->selectFont(getDefaultGUIFont());
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        dc->getTextMetrics(&tm);
        // The rule runs through the middle of the letters: an ascent of 11 with an internal
        // leading of 2 puts it at 2 + 4 - 1 = 5 below the top. The opaque title drawn later breaks
        // the line.
        int y = title.empty() ? c.top
                              : c.top + tm.tmInternalLeading + (tm.tmAscent - tm.tmInternalLeading) / 2 - 1;
        Rect rule = c;
        rule.top = y;
        dc->drawEdge(rule, EDGE_ETCHED, BF_TOP);
        int x = c.left + 6;
        if (icon) {
            int s = scaleToDpi(16), d = scaleToDpi(12), f = scaleToDpi(13);
            int cx = c.left + 6 + d / 2;
            // Clears the rule behind the icon, which may have transparent parts. With sizes of 16,
            // 12 and 13, the centre is 12 from the left, the gap runs from 6 to 19, the icon from
            // 4 to 20, and the title moves to 22.
            fillColor(dc, Rect(Point(cx - f / 2, y), Point(f, 2)), face);
            if (isEnabled())
                dc->drawIcon(cx - s / 2, y - s / 2, icon, s);
            else
                dc->drawDisabledIcon(cx - s / 2, y - s / 2, icon, s);
            x += s;
        }
        if (!title.empty()) {
            dc->setBkColor(face);
            dc->setTextColor(Color(0, 0, 0));
            string s(" ");
            s += title;
            s += " ";
            dc->textOut(x, c.top, s);
        }
    }
    Rect headingStrip()
    {
        Rect b = getBounds();
        b.bottom = b.top + getHeadingSize().y;
        return b;
    }
    bool onLButtonDown(int, Point const& p) override
    {
        if (!headingStrip().includes(p))
            return false;
        pressed = true;
        captureCursor();
        return true;
    }
    bool onLButtonUp(int, Point const& p) override
    {
        if (!pressed)
            return false;
        // The press ends and the cursor is released before the listener runs, as the listener may
        // destroy the header. A release outside the strip cancels the click.
        pressed = false;
        releaseCursor();
        if (headingStrip().includes(p) && listener) {
            Reference<IBase> hold(static_cast<IWindow*>(this));
            Reference<IWidgetEvent> e(createWidgetEvent(static_cast<IWindow*>(this)));
            Reference<EventListener> l(listener);
            l->onEvent(e);
        }
        return true;
    }
    void dpiChanged() override { cached = Point(); }

private:
    string title;
    Point cached;
    Reference<IWindow> content;
    IFieldTable* table = nullptr;
    Reference<IBase> tableHold;
    Reference<IIcon> icon;
    Reference<EventListener> listener;
    bool pressed = false;
};

}  // namespace

LinkLabel::LinkLabel(string const& text) : text(text)
{}
LinkLabel::~LinkLabel()
{}

void LinkLabel::realize(IWindow* parent)
{
    createLightweight(parent);
}

Point LinkLabel::computeSize(int, int)
{
    if (cached.x == 0 && cached.y == 0) {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        cached = dc->getTextExtent(text);
    }
    return cached;
}

void LinkLabel::paint(IDC* dc)
{
    Rect c = getBounds();
    Color ink = pressed ? Color(255, 0, 255) : Color(0, 0, 255);
    dc->selectFont(getDefaultGUIFont());
    dc->setTextColor(ink);
    dc->setBkMode(TRANSPARENT);
    dc->textOut(c.left, c.top, text);
    // The underline is a one-pixel strip in the text's colour on the bottom row of the bounds.
    fillColor(dc, Rect(Point(c.left, c.bottom - 1), Point(c.width(), 1)), ink);
}

HCURSOR LinkLabel::getCursor(Point const&)
{
    // Loaded once and shared by every label; a system cursor must not be destroyed.
    static HCURSOR hand = LoadCursorA(nullptr, (LPCSTR)IDC_HAND);
    return hand;
}

bool LinkLabel::onLButtonDown(int, Point const&)
{
    pressed = true;
    invalidate(false);
    return true;
}

bool LinkLabel::onLButtonUp(int, Point const&)
{
    // The label is back in its normal state before the listener runs, so nothing needs to touch it
    // afterwards.
    pressed = false;
    invalidate(false);
    if (listener) {
        Reference<IBase> hold(static_cast<IWindow*>(this));
        Reference<IWidgetEvent> e(createWidgetEvent(static_cast<IWindow*>(this)));
        Reference<EventListener> l(listener);
        l->onEvent(e);
    }
    return true;
}

void LinkLabel::setText(string const& t)
{
    if (t == text)
        return;
    text = t;
    // The new text has another extent, so computeSize must measure again.
    cached = Point();
    invalidate(false);
}

void LinkLabel::setListener(EventListener* l)
{
    // Replaces the previous listener without a check, unlike the header; null disconnects it.
    listener = l;
}

// A widthChars of 0 sizes the box by its text.
IWindow* createStaticBox(string const& text, unsigned widthChars)
{
    return new StaticBox(text, widthChars);
}

IWindow* createHeader(string const& title)
{
    return new Header(title);
}
