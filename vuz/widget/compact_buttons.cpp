// Compact buttons.
#include "vuz/widget/compact_buttons.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/window/tooltip.h"

namespace {

// Draws one icon and divides its area into equal stacked zones that act as separate buttons. Mouse
// events go through hitTest, which gives a zone index or -1, and the handlers keep the result in
// two shared indices: pressed from button down to button up, and hot for the enabled zone under
// the cursor. The first hit captures the cursor, so that leaving the icon is noticed. Listeners
// run on button up, if it lands on the zone that was pressed, and paint derives the edges from the
// two indices.
class CompactButtons : public ICompactButtons {
public:
    CompactButtons(IIcon* icon, IIcon* disabled, unsigned count)
        : icon(icon), disabled(disabled ? disabled : icon)
    {
        // A count of 0 still gives one button, because rowHeight divides by the number of buttons.
        buttons.resize(count ? count : 1);
    }
    ~CompactButtons() override
    {
        for (uint32_t i = 0; i < buttons.size(); ++i)
            clearHeldListeners(buttons[i].listeners);
    }
    void realize(IWindow* parent) override { createLightweight(parent); }

    void setIcon(IIcon* i) override
    {
        // Only the normal icon changes; the disabled one stays as chosen in the constructor, even
        // where it fell back to the first icon.
        icon = i;
        invalidate(false);
    }
    void setButtonEnabled(unsigned i, int on) override
    {
        if (i < buttons.size())
            buttons[i].enabled = on;
    }
    void setButtonTooltip(unsigned i, string const& t) override
    {
        if (i < buttons.size())
            buttons[i].tooltip = t;
    }
    void addListener(unsigned i, EventListener* l) override
    {
        if (i < buttons.size())
            addHeldListener(buttons[i].listeners, l);
    }
    void removeListener(unsigned i, EventListener* l) override
    {
        if (i < buttons.size())
            removeHeldListener(buttons[i].listeners, l);
    }
    int getPressed() override { return pressed; }
    int getHot() override { return hot; }

    Point computeSize(int, int) override
    {
        int s = scaleToDpi(16);
        return Point(s + widgetE(), s + 2);
    }
    int getBaseline(int) override { return computeSize(0, 0).y - widgetE() - 1; }

    int rowHeight() { return computeSize(0, 0).y / (int)buttons.size(); }
    int hitTest(Point const& p) override
    {
        Rect b = getBounds();
        Rect r(b.origin(), computeSize(0, 0));
        // rowHeight rounds down, to 0 when there are more buttons than pixels, so it is checked
        // before the division below.
        if (!r.includes(p) || rowHeight() <= 0)
            return -1;
        int row = (p.y - r.top) / rowHeight();
        // Rounding can leave a strip under the last zone: 18 pixels and 4 buttons give rows of 4,
        // so pixel 17 yields row 4 and counts as a miss.
        if (row >= (int)buttons.size() || !buttons[row].enabled)
            return -1;
        return row;
    }
    Rect buttonRect(int i)
    {
        Rect b = getBounds();
        Point size = computeSize(0, 0);
        if (buttons.size() == 1)
            return Rect(b.origin(), size);
        int h = rowHeight();
        // Frames overlap their neighbours: with rows of 9 pixels, button 0 spans 0 to 10 and
        // button 1 spans 8 to 18.
        int top = i * h - 1 > 0 ? i * h - 1 : 0;
        return Rect(Point(b.left, b.top + top), Point(size.x, h + 1));
    }

    bool onLButtonDown(int, Point const& p) override
    {
        pressed = hitTest(p);
        if (pressed >= 0 && hot < 0) {
            hot = pressed;
            captureCursor();
        }
        invalidate(false);
        return true;
    }
    bool onMouseMove(int, Point const& p) override
    {
        int hit = hitTest(p);
        if (hit >= 0) {
            if (pressed < 0 && hot < 0)
                captureCursor();
            if (hot != hit) {
                hot = hit;
                invalidate(false);
            }
        } else {
            hot = -1;
            invalidate(false);
            // While a button is held the capture stays, so that a button up outside the icon still
            // arrives here and clears pressed.
            if (pressed < 0)
                releaseCursor();
        }
        return true;
    }
    bool onLButtonUp(int, Point const& p) override
    {
        // A listener may drop the last outside reference to this window, and members are still
        // used after the call.
        Reference<IBase> hold(static_cast<IWindow*>(this));
        int hit = hitTest(p);
        if (pressed >= 0 && hit == pressed) {
            releaseCursor();
            notifyListeners(buttons[pressed].listeners, static_cast<IWindow*>(this));
            // The cursor is still over the zone, so capture resumes for hot tracking unless a
            // listener hid or unrealized the window. pressed is cleared only after this, so
            // listeners can read the index through getPressed.
            if (isRealized() && isShown())
                captureCursor();
        } else if (hit < 0) {
            releaseCursor();
        }
        pressed = -1;
        invalidate(false);
        return true;
    }

    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        fillColor(dc, c, SysColor(COLOR_BTNFACE));
        int s = scaleToDpi(16);
        IIcon* shown = isEnabled() ? icon.get() : disabled.get();
        if (shown)
            dc->drawIcon(c.left, c.top + (c.height() - s) / 2, shown, s);
        Color light = SysColor(COLOR_BTNHIGHLIGHT), dark = SysColor(COLOR_BTNSHADOW);
        if (pressed >= 0 && pressed == hot) {
            Rect r = buttonRect(pressed);
            drawTopLeftColor(dc, r, dark);
            drawBottomRightColor(dc, r, light);
        } else if (pressed >= 0 || hot >= 0) {
            Rect r = buttonRect(pressed >= 0 ? pressed : hot);
            drawTopLeftColor(dc, r, light);
            drawBottomRightColor(dc, r, dark);
        }
    }

    IWindow* getTooltipWindow(Point const& p) override
    {
        int hit = hitTest(p);
        if (hit < 0 || buttons[hit].tooltip.empty())
            return nullptr;
        return createTooltip(buttons[hit].tooltip);
    }

private:
    struct Button {
        int enabled = 1;
        string tooltip;
        vector<EventListener*> listeners;
    };
    Reference<IIcon> icon, disabled;
    vector<Button> buttons;
    int pressed = -1, hot = -1;
};

}  // namespace

IWindow* createCompactButtons(IIcon* icon, IIcon* disabledIcon, unsigned count)
{
    return new CompactButtons(icon, disabledIcon, count);
}
