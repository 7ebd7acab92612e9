// The status bar window.
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window_event.h"

// Shows a row of keyed text fields inside a host window. Setters change the field list, which
// reports whether anything changed; only then are the fields laid out again, where widths are
// affected, and a repaint requested. Layout stores a rectangle in each field, and painting draws
// from it, while double clicks and tooltips find their field by hit testing the list. A small
// adapter lets other code set one field's text without knowing the bar's full interface.
IStatusBar::~IStatusBar()
{}

namespace {

Color sysColor(int index)
{
    COLORREF c = GetSysColor(index);
    return Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

void fill(IDC* dc, const Rect& r, Color c)
{
    Reference<IBrush> b(createSolidBrush(c));
    dc->fillRect(r, b);
}

// Measures with the font paint() selects, on a screen DC, so that widths can be computed outside
// painting. Without a DC the extent is a default Point.
Point textExtent(const string& text)
{
    Reference<IDC> dc(createScreenDC());
    if (!dc)
        return Point();
    dc->selectFont(getDefaultGUIFont());
    return dc->getTextExtent(text);
}

class StatusBar : public IStatusBar {
public:
    StatusBar() : painted(0), repaintPending(false) {}
    void* cast(unsigned id) override
    {
        // The result travels as void*, so it has to be converted to exactly the interface the id
        // stands for before the type is lost.
        if (id == CAST_STATUS_BAR)
            return static_cast<IStatusBar*>(this);
        return IWindow::cast(id);
    }
    void realize(IWindow* parent) override { createLightweight(parent); }
    // A table's counts change with every row of a load: the bar asks the window system
    // once until it has painted.
    void repaint()
    {
        // A request made while hidden or unrealized leaves the flag clear, so it cannot block a
        // later one.
        if (!isRealized() || !isShown() || repaintPending)
            return;
        // Set before invalidate(), so that a paint arriving during that call would still clear it.
        repaintPending = true;
        invalidate(false);
    }
    void setInsets(const Insets& insets) override
    {
        margins = insets;
        layout();
    }
    void addField(int32_t key) override
    {
        list.add(key);
        layout();
        repaint();
    }
    void removeField(int32_t key) override
    {
        if (list.remove(key)) {
            layout();
            repaint();
        }
    }
    void removeAllFields() override
    {
        list.removeAll();
        repaint();
    }
    void setText(int32_t key, const string& text) override
    {
        if (!list.setText(key, text))
            return;
        StatusField* f = list.find(key);
        // A negative fitWidth marks a field that does not fit its text; testing it first keeps
        // such a field from turning into a fitted one.
        if (f && f->fitWidth >= 0 && list.setFitWidth(key, fitWidth(text)))
            layout();
        repaint();
    }
    void setFitToText(int32_t key) override
    {
        StatusField* f = list.find(key);
        // Empty text gives width 0, which still counts as fitted, so the field grows once text
        // arrives.
        if (f && list.setFitWidth(key, fitWidth(f->text))) {
            layout();
            repaint();
        }
    }
    // The width that shows the whole text: the text's extent and the margins paint()
    // leaves around it.
    int32_t fitWidth(const string& text)
    {
        if (text.empty())
            return 0;
        // With an extent of 50 and an em margin of 1 this gives 57; paint() then allows the text
        // 57 - 1 - 3 = 53 pixels, enough to avoid the ellipsis.
        return textExtent(text).x + emToPixels(0.1f) + 6;
    }
    void setTextColor(int32_t key, const Color& color) override
    {
        if (list.setColor(key, color))
            repaint();
    }
    void setWeight(int32_t key, int32_t weight) override
    {
        if (list.setWeight(key, weight)) {
            layout();
            repaint();
        }
    }
    void setFieldListener(int32_t key, EventListener* listener) override { list.setListener(key, listener); }
    void removeFieldListener(int32_t key, EventListener* listener) override
    {
        list.removeListener(key, listener);
    }
    bool setBounds(IBoundsContext* ctx, Rect const& r, int flags) override
    {
        // The base class goes first because layout() reads the new rectangle through getBounds().
        bool moved = IWindow::setBounds(ctx, r, flags);
        layout();
        return moved;
    }
    bool doubleClick(int, const Point& p) override
    {
        StatusField* f = list.hit(getBounds(), p);
        if (f && f->listener) {
            // The handler may remove its own listener or the whole field, so a reference is held
            // for the call and f is not used afterwards.
            Reference<EventListener> keep(f->listener);
            Reference<IEvent> e(createWindowEvent(this, 515, 0));
            keep->onEvent(e);
        }
        return true;
    }
    StatusFields& fields() override { return list; }
    int32_t repaints() override { return painted; }

    void layout() override
    {
        // Fields may be added before the window exists; they are only stored until a later
        // layout() call finds it realized.
        if (!isRealized())
            return;
        // Fitted widths again: the font may have changed with the DPI.
        for (uint32_t i = 0; i < list.count(); ++i) {
            StatusField& f = list.at(i);
            if (f.fitWidth >= 0)
                f.fitWidth = fitWidth(f.text);
        }
        list.layout(getBounds(), margins);
    }
    Point computeSize(int w, int h) override
    {
        uint32_t n = list.count();
        if (n == 0)
            return Point(w < 0 ? 0 : w, 0);
        Point x = textExtent(string("X"));
        int32_t e = emToPixels(0.1f);
        // Each field gets room for one "X" plus margins, and the bar adds its own. Three fields
        // with an X of 7 by 13 and e = 1 need 3 * 13 + 6 = 45 pixels, and a height of 13 + 6 = 19;
        // a larger w wins over the 45.
        int32_t width = static_cast<int32_t>(n) * (x.x + 2 * e + 4) + 2 * e + 4;
        int32_t height = x.y + 2 * e + 4;
        return Point(width > w ? width : w, height < 0 ? 0 : height);
    }
    void paint(IDC* dc) override
    {
        ++painted;
        // Cleared before drawing, so a change made from here on can ask for another paint.
        repaintPending = false;
        // A lightweight window paints in its host's coordinates.
        Rect client = getBounds();
        Color face = sysColor(COLOR_BTNFACE), shadow = sysColor(COLOR_BTNSHADOW);
        fill(dc, client, face);
        int32_t e = emToPixels(0.1f);
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        for (uint32_t i = 0; i < list.count(); ++i) {
            StatusField& f = list.at(i);
            Rect r = f.rect;
            // Shadow on top and left, the adjusted face colour at bottom and right, gives the
            // sunken look. The later strips overwrite the two corners they share with the shadow.
            Rect edge = r;
            edge.bottom = edge.top + 1;
            fill(dc, edge, shadow);
            edge = r;
            edge.right = edge.left + 1;
            fill(dc, edge, shadow);
            edge = r;
            edge.top = edge.bottom - 1;
            fill(dc, edge, face.brightness(140));
            edge = r;
            edge.left = edge.right - 1;
            fill(dc, edge, face.brightness(140));
            dc->setTextColor(f.color);
            // The text starts e + 2 pixels in and its width ends just before the right edge line:
            // in a field 57 wide with e = 1 it covers pixels 3 to 55.
            dc->drawText(r.left + e + 2, r.top + e + 2, f.text, r.width() - e - 3, true, true);
        }
    }
    IWindow* getTooltipWindow(Point const& p) override
    {
        StatusField* f = list.hit(getBounds(), p);
        // A tooltip appears only when the text about fills the field or exceeds it: at a width of
        // 60, an extent of 55 gives none and 56 gives one.
        if (!f || f->text.empty() || textExtent(f->text).x < f->rect.width() - 4)
            return nullptr;
        return createTooltip(f->text);
    }

private:
    StatusFields list;
    Insets margins;
    int32_t painted;
    bool repaintPending;  // invalidated and not painted since
};

// Binds one key of a bar to the plain text interface and holds a reference to the bar as long as
// it exists.
class StatusText : public IStatusText {
public:
    StatusText(IStatusBar* bar, unsigned key) : bar(bar), key(static_cast<int32_t>(key)) {}
    void setText(const string& text) override { bar->setText(key, text); }

private:
    Reference<IStatusBar> bar;
    int32_t key;
};

}  // namespace

IStatusBar* createStatusBar()
{
    // The new bar has no window until realize(); before that layout() and repaint() return at once
    // and setters just fill the list.
    return new StatusBar();
}
IStatusText* createStatusText(IStatusBar* bar, unsigned key)
{
    return new StatusText(bar, key);
}
