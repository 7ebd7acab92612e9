// The level meter and the bar-history indicator.
#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/window/tooltip.h"

namespace {

// Draws two small indicators: Meter shows one level as a stack of bars, and BarHistory shows a
// caption followed by its latest values as coloured bars, the newest at the right. The setters
// store their data, and where the picture changes they invalidate; paint then takes its geometry
// from litBars, or from barHeight and colourIndex. BarHistory adds bias to a value before it is
// scaled, coloured or named, so thresholds and full scale are compared with biased values. Its
// constructor leaves at least one entry in brushes, on which colourIndex relies.
class Meter : public IMeter {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }
    void setLevel(int percent) override
    {
        if (percent == level)
            return;
        level = percent;
        invalidate(false);
    }
    void setTooltip(string const& text) override { tooltip = text; }
    IWindow* getTooltipWindow(Point const&) override
    {
        return tooltip.empty() ? nullptr : createTooltip(tooltip);
    }
    Point computeSize(int, int) override { return Point(emToPixels(1.0f) - 1, emToPixels(1.0f) + 1); }

    int litBars(int innerHeight) override
    {
        // One bar takes 3 pixels, so an inner height of 20 holds 6 bars and leaves 2 pixels over.
        unsigned bars = innerHeight > 0 ? (unsigned)innerHeight / 3 : 0;
        // Unsigned on purpose: a level above 100 % (or a wrapped negative) lights all.
        uint64_t scaled = (uint64_t)bars * (uint64_t)(unsigned)level / 100;
        unsigned lit = scaled < bars ? (unsigned)scaled : bars;
        // A level other than 0 lights at least one bar: 5 % of 10 bars rounds down to 0 and is
        // raised to 1.
        if (level != 0 && lit == 0 && bars > 0)
            lit = 1;
        return (int)lit;
    }

    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        Color face = SysColor(COLOR_BTNFACE);
        drawTopLeftColor(dc, c, face.brightness(92));
        drawBottomRightColor(dc, c, face.brightness(110));
        Rect in = c;
        in.narrow(Insets(1, 1, 1, 1));
        fillColor(dc, in, Color(49, 109, 25));
        int bars = in.height() / 3;
        int lit = litBars(in.height());
        // The lit part is anchored at the bottom and includes the leftover pixels: at height 20
        // with 2 of 6 bars lit it starts 12 below the top and is 8 high.
        Rect on(Point(in.left, in.top + 3 * bars - 3 * lit),
                Point(in.width(), in.bottom - (in.top + 3 * bars - 3 * lit)));
        if (lit > 0)
            fillColor(dc, on, Color(66, 223, 66));
        Reference<IPen> pen(createPen(Color(49, 81, 25)));
        dc->selectPen(pen);
        // The dark lines go on last, over both greens, and cut the plain fill into bars of 2
        // visible pixels each.
        for (int y = in.top; y < in.bottom; y += 3)
            dc->drawLine(in.left, y, in.right, y);
    }

private:
    int level = 0;
    string tooltip;
};

class BarHistory : public IBarHistory {
public:
    BarHistory(string const& caption, int widthChars, int bias, int fullScale, vector<int> const& thresholds,
               vector<string> const& names, vector<Color> const& colours)
        : caption(caption), widthChars(widthChars), bias(bias), fullScale(fullScale), thresholds(thresholds),
          names(names)
    {
        // Without colours one default is added; an empty list would make brushes.size() - 1 in
        // colourIndex wrap round.
        if (colours.size() == 0)
            brushes.push_back(Color(63, 187, 239));
        for (uint32_t i = 0; i < colours.size(); ++i)
            brushes.push_back(colours[i]);
    }
    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        if (id == CAST_STATIC)
            return static_cast<IStatic*>(this);
        return IWindow::cast(id);
    }
    void addValue(int v) override
    {
        values.push_back(v);
        // Keeps the latest 100 values: the next one pushes out the oldest.
        if (values.size() > 100)
            values.erase(values.begin());
        invalidate(false);
    }
    vector<int> const& history() override { return values; }

    unsigned colourIndex(int v) override
    {
        // The sum is made in 64 bits so that value plus bias cannot overflow. The first threshold
        // above it wins, so thresholds must ascend: with 10 and 20 and three colours, 9 gives
        // index 0, 10 gives 1 and 20 gives 2.
        int64_t b = (int64_t)v + bias;
        for (uint32_t i = 0; i < thresholds.size(); ++i)
            if (b < thresholds[i])
                return i < brushes.size() ? i : brushes.size() - 1;
        return brushes.size() - 1;
    }

    int barHeight(int v, int height) override
    {
        if (height <= 0)
            return 0;
        int64_t b = (int64_t)v + bias;
        // The full scale comes from a descriptor: one of 0 or below would divide by
        // zero, so such a scale draws every positive value at the full height.
        int64_t scale = fullScale > 0 ? fullScale : 1;
        if (b < 0)
            b = 0;
        if (b > scale)
            b = scale;
        // With a scale of 100 and a height of 30, a biased 50 gives 15 pixels and 150 is cut to
        // 30. A result of 0 is raised to 1 below, so that a low value still leaves a mark.
        int64_t h = b * height / scale;
        if (h < 1)
            h = 1;
        return (int)h;
    }

    Point computeSize(int w, int) override
    {
        if (cached.x == 0 && cached.y == 0) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(getDefaultGUIFont());
            TEXTMETRICA tm;
            memset(&tm, 0, sizeof tm);
            dc->getTextMetrics(&tm);
            // With widthChars set, the width is that many times a W and does not depend on the
            // caption.
            if (widthChars > 0)
                cached = Point(dc->getTextExtent(string("W")).x * widthChars, tm.tmHeight);
            else
                cached = dc->getTextExtent(caption.empty() ? string("X") : caption);
            cached = cached + Point(4, 6);
        }
        return Point(w > cached.x ? w : cached.x, cached.y);
    }
    void dpiChanged() override { cached = Point(); }
    void setText(string const& t) override
    {
        if (t == caption)
            return;
        caption = t;
        cached = Point();
        invalidate(false);
    }
    void setForeground(Color const& c) override
    {
        colour = c;
        invalidate(false);
    }
    string getText() override { return caption; }

    IWindow* getTooltipWindow(Point const&) override
    {
        string text = caption;
        if (values.size()) {
            int64_t b = (int64_t)values[values.size() - 1] + bias;
            text += " (";
            // The first threshold above the newest value picks the name with the same index, by
            // the same comparison as colourIndex. The list of names may be shorter than that of
            // thresholds.
            for (uint32_t i = 0; i < thresholds.size(); ++i)
                if (b < thresholds[i]) {
                    if (i < names.size())
                        text += names[i];
                    break;
                }
            text += ")";
        }
        return createTooltip(text);
    }

    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(colour);
        fillColor(dc, c, SysColor(COLOR_BTNFACE));
        drawSunkenBorder(dc, c);
        Rect in = c;
        in.narrow(Insets(3, 3, 3, 3));
        if (in.width() <= 0 || in.height() <= 0)
            return;
        Point ext = dc->getTextExtent(caption);
        int x0 = in.left + wRule(caption);
        dc->drawText(x0, in.top + (in.height() - ext.y) / 2, caption, in.width(), true, true);
        // The bars get only the room to the right of the caption.
        in.left += ext.x + 3;
        int x = in.right - emToPixels(0.3f);
        // Walks back from the newest value, 4 pixels each: a bar of 3 and a gap of 1. With x
        // starting at 100 and the caption ending at 61, the last 10 values fit, however many are
        // stored.
        for (int i = (int)values.size() - 1; i >= 0 && x >= in.left; --i, x -= 4) {
            // A stored -1, tested before the bias is added, stands for a gap: it draws nothing but
            // still takes up its 4 pixels.
            if (values[i] == -1)
                continue;
            int h = barHeight(values[i], in.height());
            Rect bar(Point(x, in.bottom - h - 1), Point(3, h));
            // A bar of full height starts one pixel above the inner area, so it is cut to the
            // window's bounds.
            bar = bar.intersect(c);
            fillColor(dc, bar, brushes[colourIndex(values[i])]);
        }
    }

private:
    string caption;
    int widthChars, bias, fullScale;
    vector<int> thresholds;
    vector<string> names;
    vector<Color> brushes;
    vector<int> values;
    Point cached;
    Color colour = SysColor(COLOR_BTNTEXT);
};

}  // namespace

IWindow* createMeter()
{
    return new Meter();
}

IWindow* createBarHistory(string const& caption, int widthChars, int bias, int fullScale,
                          vector<int> const& thresholds, vector<string> const& names,
                          vector<Color> const& colours)
{
    return new BarHistory(caption, widthChars, bias, fullScale, thresholds, names, colours);
}
