/*
 * Shows a row of push buttons inside one lightweight window and reports a press as a
 * ButtonBarEvent to that button's listener. Mouse release, Space, Escape and the default button's
 * press all end in pressButton. Positions are worked out lazily: changes to the buttons or the
 * layout clear a flag, and place computes the row when painting, hit testing or a bounds query
 * next needs it. Default, escape and pressed buttons are remembered by id and looked up at each
 * use.
 */
#include "vuz/msgbox/button_bar.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/widget/widget.h"

IButtonBar::~IButtonBar()
{}

namespace {

// One entry of the row, not a window of its own. The bounds serve two steps: measure puts the
// natural width there with zero height, then place replaces it with the final rectangle.
struct Button {
    int id;
    string text;
    Reference<EventListener> listener;
    bool right;
    bool visible;
    Rect bounds;
};

class ButtonBar : public IButtonBar {
public:
    void realize(IWindow* parent) override
    {
        createLightweight(parent);
        // The bar is a single tab stop; focusId picks the button that stands for it.
        setTabStop(true);
    }

    void* cast(unsigned id) override
    {
        if (id == CAST_DEFAULT_BUTTON)
            return static_cast<IDefaultButton*>(this);
        return IWindow::cast(id);
    }

    // ---- the default button (Enter) ----
    bool isDefault() override { return find(defaultId) && find(defaultId)->visible; }
    void press() override { pressButton(defaultId); }

    // Ids should be zero or more, since a negative pressedId means that no mouse press is under
    // way.
    void addButton(int id, string const& text, EventListener* listener, bool rightGroup) override
    {
        Button b;
        b.id = id;
        b.text = text;
        b.listener = listener;
        b.right = rightGroup;
        b.visible = true;
        buttons.push_back(b);
        placed = false;
        invalidate(false);
    }

    void setButtonVisible(int id, bool visible) override
    {
        if (Button* b = find(id)) {
            b->visible = visible;
            placed = false;
            invalidate(false);
        }
    }

    bool isButtonVisible(int id) override
    {
        Button* b = find(id);
        return b && b->visible;
    }

    // The id may be set before its button is added, because it is resolved at each use.
    void setDefaultButton(int id) override { defaultId = id; }
    void setEscapeButton(int id) override { escapeId = id; }

    void pressButton(int id) override
    {
        Button* b = find(id);
        if (!b || !b->visible || !b->listener)
            return;
        // The listener may close the box and so destroy this bar.
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<IButtonBar*>(this) : nullptr);
        // The listener gets its own hold, and b is not touched after the call: a listener that
        // adds a button can make the vector move its elements.
        Reference<EventListener> l(b->listener);
        Reference<IEvent> event(new ButtonBarEvent(id));
        l->onEvent(event);
    }

    Rect getButtonBounds(int id) override
    {
        place();
        Button* b = find(id);
        return b && b->visible ? b->bounds : Rect();
    }

    // The result is one row with both groups, widened to w when w is larger; the offered height is
    // ignored. Two 75 wide buttons with a gap of 5 need 155, so w = 400 gives 400 and w = 0 gives
    // 155.
    Point computeSize(int w, int) override
    {
        measure();
        int width = 0, count = 0;
        for (uint32_t i = 0; i < buttons.size(); i++)
            if (buttons[i].visible) {
                width += buttonWidth(buttons[i]);
                count++;
            }
        if (count > 1)
            width += (count - 1) * gap;
        return Point(w > width ? w : width, buttonHeight);
    }

    void layout() override { placed = false; }

    void paint(IDC* dc) override
    {
        place();
        Rect r = getBounds();
        fillColor(dc, r, SysColor(COLOR_BTNFACE));
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        for (uint32_t i = 0; i < buttons.size(); i++) {
            // A visible button without text keeps its space in the row but is neither drawn here
            // nor found by hit.
            Button& b = buttons[i];
            if (!b.visible || b.text.empty())
                continue;
            bool down = pressedId == b.id && pressedInside;
            fillColor(dc, b.bounds, SysColor(COLOR_BTNFACE));
            dc->drawEdge(b.bounds, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            if (b.id == defaultId) {
                Reference<IPen> pen(createPen(SysColor(COLOR_WINDOWFRAME)));
                dc->selectPen(pen);
                dc->selectBrush(nullptr);
                Rect frame = b.bounds;
                // Right and bottom edges lie outside the rectangle, hence the - 1 to keep the
                // frame within the button.
                dc->drawLine(frame.left, frame.top, frame.right - 1, frame.top);
                dc->lineTo(frame.right - 1, frame.bottom - 1);
                dc->lineTo(frame.left, frame.bottom - 1);
                dc->lineTo(frame.left, frame.top);
                dc->restoreObjects();
            }
            // restoreObjects above put the DC's own font back.
            dc->selectFont(getDefaultGUIFont());
            dc->setBkMode(TRANSPARENT);
            dc->setTextColor(SysColor(COLOR_BTNTEXT));
            Point ext = dc->getTextExtent(b.text);
            int shift = down ? 1 : 0;
            // A 40 wide text in a 75 wide button at 100 starts at 100 + 17 = 117, or at 118 while
            // the button is down.
            dc->textOut(b.bounds.left + (b.bounds.width() - ext.x) / 2 + shift,
                        b.bounds.top + (b.bounds.height() - ext.y) / 2 + shift, b.text);
            if (hasFocus() && b.id == focusId())
                dc->drawFocusRect(Rect(Point(b.bounds.left + 4, b.bounds.top + 4),
                                       Point(b.bounds.width() - 8, b.bounds.height() - 8)));
        }
    }

    bool onLButtonDown(int, Point const& p) override
    {
        Button* b = hit(p);
        if (!b)
            return false;
        // The id is kept rather than the pointer, which would go stale if buttons were added
        // before the release.
        pressedId = b->id;
        pressedInside = true;
        // With the capture, moves and the release still arrive once the mouse has left the bar.
        captureCursor();
        invalidate(false);
        return true;
    }

    bool onMouseMove(int, Point const& p) override
    {
        if (pressedId < 0)
            return false;
        Button* b = hit(p);
        bool inside = b && b->id == pressedId;
        // Repaints just when the mouse crosses the button's edge, not at each move.
        if (inside != pressedInside) {
            pressedInside = inside;
            invalidate(false);
        }
        return true;
    }

    bool onLButtonUp(int, Point const& p) override
    {
        if (pressedId < 0)
            return false;
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<IButtonBar*>(this) : nullptr);
        releaseCursor();
        int id = pressedId;
        // Cleared before the listener runs, so that mouse messages handled inside it find no press
        // under way.
        pressedId = -1;
        invalidate(false);
        Button* b = hit(p);
        if (b && b->id == id)
            pressButton(id);
        return true;
    }

    int getDialogCode(MSG* msg) override
    {
        // Escape presses the escape button instead of closing the box unheard.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && find(escapeId))
            return DLGC_WANTALLKEYS;
        return IWindow::getDialogCode(msg);
    }

    bool onKeyDown(int key, int) override
    {
        if (key == VK_ESCAPE && find(escapeId)) {
            pressButton(escapeId);
            return true;
        }
        if (key == VK_SPACE) {
            pressButton(focusId());
            return true;
        }
        return false;
    }

private:
    // With duplicate ids the first one added wins. The pointer goes into the vector and is good
    // only until the next addButton.
    Button* find(int id)
    {
        for (uint32_t i = 0; i < buttons.size(); i++)
            if (buttons[i].id == id)
                return &buttons[i];
        return nullptr;
    }

    // Falls back to the first button added when there is no default; -1 for an empty bar, which
    // pressButton ignores.
    int focusId() { return find(defaultId) ? defaultId : (buttons.empty() ? -1 : buttons[0].id); }

    Button* hit(Point const& p)
    {
        place();
        for (uint32_t i = 0; i < buttons.size(); i++)
            if (buttons[i].visible && !buttons[i].text.empty() && buttons[i].bounds.includes(p))
                return &buttons[i];
        return nullptr;
    }

    // Uses the same font as paint, so the widths match the drawn text. A 40 wide text with a pad
    // of 8 gives 56, which buttonWidth raises to the minimum; a 16 high line gives a button height
    // of 32.
    void measure()
    {
        Reference<IDC> dc(createWindowDC(this));
        dc->selectFont(getDefaultGUIFont());
        Point x = dc->getTextExtent(string("X"));
        pad = emToPixels(0.6f);
        gap = emToPixels(0.4f);
        minWidth = scaleToDpi(75);
        buttonHeight = x.y + 2 * pad;
        for (uint32_t i = 0; i < buttons.size(); i++)
            buttons[i].bounds = Rect(Point(0, 0), Point(dc->getTextExtent(buttons[i].text).x + 2 * pad, 0));
    }

    int buttonWidth(Button const& b) { return b.bounds.width() > minWidth ? b.bounds.width() : minWidth; }

    // Left group from the left edge, right group against the right edge, in adding order.
    void place()
    {
        Rect r = getBounds();
        // Comparing the bounds as well catches a bar that moved or changed size without the flag
        // being cleared.
        if (placed && r == placedIn)
            return;
        placed = true;
        placedIn = r;
        measure();
        int x = r.left;
        int rightWidth = 0;
        for (uint32_t i = 0; i < buttons.size(); i++)
            if (buttons[i].visible && buttons[i].right)
                rightWidth += buttonWidth(buttons[i]) + gap;
        // rightWidth counts a gap after each button, and adding one back drops the last. With the
        // edge at 400, two 75 wide buttons and a gap of 5, it is 160, so the group starts at 245
        // and ends exactly at 400.
        int xr = r.right - rightWidth + gap;
        for (uint32_t i = 0; i < buttons.size(); i++) {
            Button& b = buttons[i];
            if (!b.visible)
                continue;
            int w = buttonWidth(b);
            // A reference, so that the step below advances the position of this button's own
            // group.
            int& at = b.right ? xr : x;
            b.bounds = Rect(Point(at, r.bottom - buttonHeight), Point(w, buttonHeight));
            at += w + gap;
        }
    }

    vector<Button> buttons;
    int defaultId = -1;
    int escapeId = -1;
    int pressedId = -1;
    bool pressedInside = false;
    bool placed = false;
    Rect placedIn;
    int pad = 0, gap = 0, minWidth = 0, buttonHeight = 0;
};

}  // namespace

IButtonBar* createButtonBar()
{
    return new ButtonBar();
}
