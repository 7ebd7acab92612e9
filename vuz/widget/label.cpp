// Labels, separators and spacers.
#include "vuz/widget/label.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/window/tooltip.h"

// Draws static text, relief lines and empty space. A Label keeps its whole text in fullText while
// the window text holds only what fits: layout shortens it, paint draws it, and getTooltipWindow
// compares the two to decide whether a tooltip is needed. Its measured size is kept until the text
// or the DPI changes. Separator and Spacer keep no measurement and take their length from the
// offer.
Label::Label(string const& text, bool leftAligned)
    : fullText(text), colour(SysColor(COLOR_BTNTEXT)), leftAligned(leftAligned)
{}

void Label::realize(IWindow* parent)
{
    createLightweight(parent);
}

void* Label::cast(unsigned id)
{
    if (id == CAST_STATIC)
        return static_cast<IStatic*>(this);
    return IWindow::cast(id);
}

Point Label::computeSize(int w, int)
{
    // A size of (0, 0) means not measured yet. An empty text is measured as X, so an empty label
    // is as high as a filled one.
    if (cached.x == 0 && cached.y == 0) {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        int e = widgetE();
        cached = dc->getTextExtent(fullText.empty() ? string("X") : fullText) + Point(0, 2 * e + 4);
    }
    return Point(w > cached.x + 1 ? w : cached.x + 1, cached.y);
}

int Label::getBaseline(int)
{
    // The bottom of the text, as paint places it: with a text 13 high and widgetE() 3 the label is
    // 23 high and the baseline 18.
    return computeSize(0, 0).y - widgetE() - 2;
}

void Label::layout()
{
    Rect b = getBounds();
    Reference<IDC> dc(createMeasuringDC());
    dc->selectFont(getDefaultGUIFont());
    // Calls the base method on purpose: the label's own setText would replace fullText with the
    // shortened text.
    IWindow::setText(dc->fitText(fullText, b.width(), nullptr));
    ++textMeasureCount();
}

void Label::paint(IDC* dc)
{
    Rect c = getBounds();
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(colour);
    string shown = IWindow::getText();
    // After setText the window text is empty until the next layout, so the text is fitted for this
    // one drawing and not stored.
    if (shown.empty() && !fullText.empty()) {
        shown = dc->fitText(fullText, c.width(), nullptr);
        ++textMeasureCount();
    }
    fillColor(dc, c, SysColor(COLOR_BTNFACE));
    TEXTMETRICA tm;
    memset(&tm, 0, sizeof tm);
    dc->getTextMetrics(&tm);
    int x = c.left + wRule(shown);
    int y = c.bottom - tm.tmHeight - widgetE() - 2;
    if (leftAligned)
        dc->drawText(x, y, shown, c.right - x, false, true);
    else
        dc->drawText(c.right - (c.right - x), y, shown, c.right - x, false, false);
}

void Label::setText(string const& text)
{
    if (text == fullText)
        return;
    fullText = text;
    // Drops the shortened old text, so that paint cannot show it before the next layout.
    IWindow::setText(string());
    cached = Point();
    invalidate(false);
}

void Label::setForeground(Color const& c)
{
    colour = c;
    invalidate(false);
}

void Label::dpiChanged()
{
    cached = Point();
}

IWindow* Label::getTooltipWindow(Point const&)
{
    string shown = IWindow::getText();
    if (shown == fullText)
        return nullptr;
    return createTooltip(fullText);
}

IWindow* createLabel(string const& text, bool leftAligned)
{
    return new Label(text, leftAligned);
}

namespace {

class Separator : public IWindow {
public:
    explicit Separator(bool vertical) : vertical(vertical) {}
    void realize(IWindow* parent) override { createLightweight(parent); }
    Point computeSize(int w, int h) override
    {
        // Two lines of one pixel with widgetE() on either side: 8 pixels thick when widgetE() is
        // 3.
        int e = widgetE();
        if (vertical)
            return Point(2 * e + 2, h > 0 ? h : 0);
        return Point(w > 0 ? w : 0, 2 * e + 2);
    }
    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        Color face = SysColor(COLOR_BTNFACE);
        fillColor(dc, c, face);
        int e = widgetE();
        Rect r = c;
        r.narrow(vertical ? Insets(e, 1, e, 1) : Insets(1, e, 1, e));
        Reference<IPen> light(createPen(face.brightness(150)));
        Reference<IPen> dark(createPen(face.brightness(80)));
        dc->selectPen(light);
        if (vertical)
            dc->drawLine(r.left, r.top, r.left, r.bottom);
        else
            dc->drawLine(r.left, r.top, r.right, r.top);
        dc->selectPen(dark);
        if (vertical)
            dc->drawLine(r.left + 1, r.top, r.left + 1, r.bottom);
        else
            dc->drawLine(r.left, r.top + 1, r.right, r.top + 1);
    }

private:
    bool vertical;
};

class Spacer : public IWindow {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }
    // An offer of -1 becomes 0; any other is returned unchanged, so the spacer fills the room it
    // is offered.
    Point computeSize(int w, int h) override { return Point(w == -1 ? 0 : w, h == -1 ? 0 : h); }
    int getBaseline(int) override { return 0; }
};

}  // namespace

IWindow* createSeparator(bool vertical)
{
    return new Separator(vertical);
}

IWindow* createSpacer()
{
    return new Spacer();
}
