// Check boxes, radio buttons and radio bands. The frame and tick images are
// drawn here with GDI: a square (or circle) frame, a tick (or dot).
#include "vuz/widget/check_box.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/window/tooltip.h"

namespace {

// One class serves both kinds of button: with a band it is a radio button, drawn round and chosen
// through the band; without one it is a check box that flips by itself. checked and checkedByte
// change together. pressed, inside and keysHeld describe a press under way, and the user's press
// changes the state on release.
class CheckBox : public ICheckBox, public IStatic, public IEventSource {
public:
    CheckBox(string const& caption, IRadioBand* band) : caption(caption), band(band)
    {
        int m = widgetE() + 2;
        margins = Insets(m, m, m, m);
        setTabStop(true);
    }
    ~CheckBox() override { clearHeldListeners(listeners); }

    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        if (id == CAST_CHECK_BOX)
            return static_cast<ICheckBox*>(this);
        // Through this answer findLabelState can colour the caption as it does a label's.
        if (id == CAST_STATIC)
            return static_cast<IStatic*>(this);
        if (id == CAST_EVENT_SOURCE)
            return static_cast<IEventSource*>(this);
        return IWindow::cast(id);
    }

    // ICheckBox
    void setMargins(Insets const& m) override
    {
        margins = m;
        // A zero size means not measured; computeSize works it out afresh on its next call.
        cached = Point();
    }
    void setTooltip(string const& t) override { tooltip = t; }
    void setChecked(bool c) override
    {
        // An unchanged state returns without notifying the listeners. The band is not told of a
        // change either, so a radio button is selected with the band's select, which calls this
        // for the old and the new button.
        if (c == checked)
            return;
        checked = c;
        checkedByte = c ? 1 : 0;
        invalidate(false);
        notify();
    }
    bool isChecked() override { return checked; }
    void setEditable(bool e) override
    {
        if (e == editable)
            return;
        editable = e;
        // The window is disabled along with it, which is why frameKind and paint also look at
        // editable before they grey a disabled box.
        IWindow::setEnabled(e);
        setTabStop(e);
        invalidate(false);
    }
    bool isEditable() override { return editable; }
    void setTickIcons(IIcon* t, IIcon* g) override
    {
        tick = t;
        greyTick = g;
        invalidate(false);
    }
    void addListener(EventListener* l) override { addHeldListener(listeners, l); }
    void removeListener(EventListener* l) override { removeHeldListener(listeners, l); }
    string getCaption() override { return caption; }
    string getText() override { return caption; }

    int frameKind() override
    {
        if (!editable)
            return 2;
        if ((pressed && inside) || keysHeld > 0 || !isEnabled())
            return 1;
        return 0;
    }

    // IStatic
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
    Color getForeground() override { return colour; }

    void notify()
    {
        // A listener may release the last outside reference to the box, so one is held until the
        // listeners have been told.
        Reference<IBase> hold(static_cast<ICheckBox*>(this));
        notifyListeners(listeners, static_cast<ICheckBox*>(this));
    }

    // A click or Space: a radio button asks its band; a check box flips (the
    // caller notifies).
    void flipOrSelect()
    {
        // For a button not yet selected the band calls setChecked, which notifies this button's
        // listeners, so a radio click needs no further notify.
        if (band) {
            band->select(this);
            return;
        }
        checked = !checked;
        checkedByte = checked ? 1 : 0;
        invalidate(false);
    }

    Point computeSize(int w, int) override
    {
        if (cached.x == 0 && cached.y == 0) {
            Point ext(0, emToPixels(1.0f));
            if (!caption.empty()) {
                Reference<IDC> dc(createMeasuringDC());
                dc->selectFont(getDefaultGUIFont());
                ext = dc->getTextExtent(caption);
            }
            // With no caption, an em of 12 pixels and margins of 4, the size is 0 + 12 + 8 = 20 by
            // 12 + 8 = 20. A w of 100 then widens the result to 100 but leaves the cached 20.
            cached =
                ext + Point(emToPixels(1.0f) + margins.left + margins.right, margins.top + margins.bottom);
        }
        return Point(w > cached.x ? w : cached.x, cached.y);
    }
    int getBaseline(int) override { return computeSize(0, 0).y - margins.bottom; }

    void paint(IDC* dc) override
    {
        Rect r = getBounds();
        // The left margin stays in the rectangle, since it serves as the gap between frame and
        // caption further down.
        r.narrow(Insets(0, margins.top, margins.right, margins.bottom));
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        bool greyText = !isEnabled() && editable;
        dc->setTextColor(greyText ? Color(SysColor(COLOR_GRAYTEXT)) : colour);
        int s = scaleToDpi(16), c = scaleToDpi(13);
        // With s 16 and c 13 the offset is -3 / 2 = -1. drawFrame then insets by 16 / 8 = 2, so
        // the frame runs from 1 to 13 and fits the 13 pixels kept for it before the caption.
        int x = r.left + (c - s) / 2, y = r.top + (r.height() - s) / 2;
        fillColor(dc, r, SysColor(COLOR_BTNFACE));
        drawFrame(dc, x, y, s, frameKind());
        if (checked)
            drawTick(dc, x, y, s, !isEnabled() && editable);
        if (!caption.empty()) {
            r.left += c + margins.left;
            TEXTMETRICA tm;
            memset(&tm, 0, sizeof tm);
            dc->getTextMetrics(&tm);
            dc->textOut(r.left, r.bottom - tm.tmHeight, caption);
            if (hasFocus())
                dc->drawFocusRect(Rect(Point(r.left - 1, r.top), Point(r.width(), r.height() - 1)));
        } else if (hasFocus()) {
            dc->drawFocusRect(Rect(Point(x + s / 2 - s / 4, y + s / 2 - s / 4), Point(s / 2, s / 2)));
        }
    }

    // Frames: white (or grey when pressed or disabled) with a grey border; the
    // read-only frame is a hollow grey outline.
    void drawFrame(IDC* dc, int x, int y, int s, int kind)
    {
        Color border(128, 128, 128);
        Color inside = kind == 0 ? Color(255, 255, 255) : Color(192, 192, 192);
        Reference<IPen> pen(createPen(border));
        Reference<IBrush> brush(kind == 2 ? createStockBrush(HOLLOW_BRUSH) : createSolidBrush(inside));
        dc->selectPen(pen);
        dc->selectBrush(brush);
        int m = s / 8;
        if (band)
            Ellipse(dc->getHandle(), x + m, y + m, x + s - m, y + s - m);
        else
            Rectangle(dc->getHandle(), x + m, y + m, x + s - m, y + s - m);
    }
    void drawTick(IDC* dc, int x, int y, int s, bool grey)
    {
        Color ink = grey ? Color(128, 128, 128) : Color(0, 0, 0);
        if (band) {
            Reference<IBrush> brush(createSolidBrush(ink));
            Reference<IPen> pen(createPen(ink));
            dc->selectBrush(brush);
            dc->selectPen(pen);
            int m = s * 5 / 16;
            Ellipse(dc->getHandle(), x + m, y + m, x + s - m, y + s - m);
            return;
        }
        Reference<IPen> pen(createPen(PS_SOLID, s / 8 > 1 ? s / 8 : 2, ink));
        dc->selectPen(pen);
        // Multiplying before dividing keeps the proportions at other scales: for s 24, 24 * 5 / 16
        // gives 7, while 24 / 16 * 5 would give 5.
        dc->moveTo(x + s * 4 / 16, y + s * 8 / 16);
        dc->lineTo(x + s * 7 / 16, y + s * 11 / 16);
        dc->lineTo(x + s * 12 / 16, y + s * 5 / 16);
    }

    bool onLButtonDown(int, Point const&) override
    {
        pressed = inside = true;
        if (hasTabStop())
            requestFocus();
        // The capture keeps moves and the release coming here when the pointer leaves the box;
        // onLButtonUp gives it back.
        captureCursor();
        invalidate(false);
        return true;
    }
    // Windows can report the second press of a quick pair as a double click; taken as a press, it
    // lets two fast clicks flip the box twice.
    bool onLButtonDblClick(int k, Point const& p) override { return onLButtonDown(k, p); }
    bool onMouseMove(int keys, Point const& p) override
    {
        if (!(keys & MK_LBUTTON) || !pressed)
            return false;
        bool now = getBounds().includes(p);
        if (now != inside) {
            inside = now;
            invalidate(false);
        }
        return true;
    }
    bool onLButtonUp(int, Point const& p) override
    {
        Reference<IBase> hold(static_cast<ICheckBox*>(this));
        releaseCursor();
        invalidate(false);
        // Cleared before the listeners run, so a repaint they cause does not show the mouse press,
        // though pressed is still set.
        inside = false;
        if (pressed && getBounds().includes(p)) {
            flipOrSelect();
            if (!band)
                notify();
        }
        pressed = false;
        return true;
    }

    static bool isStateKey(int key)
    {
        return key == VK_SPACE || key == VK_ADD || key == VK_SUBTRACT || key == VK_OEM_PLUS ||
               key == VK_OEM_MINUS;
    }
    bool onKeyDown(int key, int flags) override
    {
        if (GetKeyState(VK_CONTROL) < 0)
            return false;
        // Bit 30 is set on key-down repeats, so a key held down counts once.
        if (isStateKey(key) && !(flags & (1 << 30))) {
            if (keysHeld++ == 0)
                invalidate(false);
        }
        return true;
    }
    bool onKeyUp(int key, int) override
    {
        if (GetKeyState(VK_CONTROL) < 0 || !isStateKey(key))
            return false;
        Reference<IBase> hold(static_cast<ICheckBox*>(this));
        // The listeners hear of every state key, also when the state stays.
        if (key == VK_SPACE) {
            flipOrSelect();
        } else {
            checked = key == VK_ADD || key == VK_OEM_PLUS;
            checkedByte = checked ? 1 : 0;
        }
        // Space and plus held together make 2; releasing one leaves 1, and the frame still looks
        // pressed. The test keeps a key up without a counted key down from taking the count below
        // zero.
        if (keysHeld > 0)
            --keysHeld;
        invalidate(false);
        notify();
        return true;
    }

    IWindow* getTooltipWindow(Point const&) override
    {
        return tooltip.empty() ? nullptr : createTooltip(tooltip);
    }
    void onFocus() override { invalidate(false); }
    void onFocusLost() override { invalidate(false); }
    void dpiChanged() override { cached = Point(); }

    int keysHeldNow() { return keysHeld; }

private:
    Insets margins;
    Point cached;
    string caption;
    Reference<IRadioBand> band;
    Color colour = SysColor(COLOR_BTNTEXT);
    string tooltip;
    bool checked = false;
    // The checked flag as one byte (0 or 1): what a value view reads.
    unsigned char checkedByte = 0;
    bool editable = true;
    bool pressed = false;
    bool inside = false;
    int keysHeld = 0;
    Reference<IIcon> tick, greyTick;
    vector<EventListener*> listeners;
};

class RadioBand : public IRadioBand {
public:
    ~RadioBand() override { clearHeldListeners(listeners); }
    void select(ICheckBox* button) override
    {
        if (button == current)
            return;
        Reference<IBase> hold(this);
        // The old button is cleared before current moves, so its listeners still get it from
        // getSelected, while those of the new button get the new one. The band's own listeners
        // hear last, with both buttons settled.
        if (current)
            current->setChecked(false);
        current = button;
        // A null button is allowed and leaves nothing selected.
        if (button)
            button->setChecked(true);
        notifyListeners(listeners, button);
    }
    void addListener(EventListener* l) override { addHeldListener(listeners, l); }
    void removeListener(EventListener* l) override { removeHeldListener(listeners, l); }
    ICheckBox* getSelected() override { return current; }

private:
    // Not counted: the buttons hold the band, and a counted pointer back would keep band and
    // button alive in a circle.
    ICheckBox* current = nullptr;
    vector<EventListener*> listeners;
};

}  // namespace

IWindow* createCheckBox(string const& caption)
{
    return new CheckBox(caption, nullptr);
}

IWindow* createRadioButton(string const& caption, IRadioBand* band)
{
    // Buttons created with the same band exclude each other when selected through it.
    return new CheckBox(caption, band);
}

IRadioBand* createRadioBand()
{
    return new RadioBand();
}
