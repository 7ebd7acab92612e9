/*
 * Draws a row or column of push buttons inside a parent window and turns clicks, key presses and
 * menu choices into ToolbarEvents for a button's listener. The bar keeps its buttons in one
 * vector, the leading group before the trailing group, both sorted by id, and places them in
 * layout(). Texts are measured lazily: changes to text or DPI clear the measured flag, and the
 * next size or layout request measures again. A vertical bar that is too short moves the leading
 * buttons that do not fit into the menu of its More button, and a choice there comes back through
 * onMore() and click(). Listeners may remove buttons or close the window, so the click paths hold
 * a reference to the button while they run.
 */
#include "vuz/toolbar/toolbar.h"

#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/menu/menu.h"
#include "vuz/window/default_button.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window_record.h"

// The value is -1 when the button itself was clicked, otherwise the id of the item chosen in its
// menu. The toolbar may be null, because fire() takes it from the button's parent.
ToolbarEvent::ToolbarEvent(IToolbar* toolbar, unsigned id, int value) : toolbar(toolbar), id(id), value(value)
{}

ToolbarEvent::~ToolbarEvent()
{}

IToolbar* ToolbarEvent::getToolbar()
{
    return toolbar;
}

unsigned ToolbarEvent::getId()
{
    return id;
}

int ToolbarEvent::getValue()
{
    return value;
}

namespace {

// Bits of ToolbarButton::flags, which is a uint8_t, so a single bit (0x80) is left. BF_RECT in
// paint() is the Windows constant for drawEdge and does not belong here.
enum ButtonFlag : uint8_t {
    BF_VERTICAL = 0x01,
    BF_DEFAULT = 0x02,
    BF_PRESSED = 0x04,
    BF_CHECKABLE = 0x08,
    BF_CHECKED = 0x10,
    BF_FOCUSABLE = 0x20,
    BF_ESCAPE = 0x40,
};

// Pixels between two neighbouring buttons along the main axis.
const int kGap = 2;
// The extent computeSize() starts from when asked with -1, meaning no limit given. It remains the
// answer for the width of a vertical bar; the height of a horizontal one is cut down afterwards.
const int kMaxSize = 16384;

// Inner margins of a button.
Insets innerMargins()
{
    // The last margin is one pixel larger than the others. size(), getBaseline() and paint() all
    // take their margins from here, so measured and drawn content agree.
    int m = emToPixels(0.1f) + 4;
    return Insets(m, m, m, emToPixels(0.1f) + 5);
}

// The pens every button draws with, made again when the system colours change.
struct Pens {
    Reference<IPen> light, dark, frame;
    Reference<IIcon> menuArrow;
    bool arrowLooked = false;
    Color face;
    Color shadow;
};

Pens& pens()
{
    // Allocated once and not deleted, so the pens and the icon are not released by a static
    // destructor at exit.
    static Pens* p = new Pens;
    Color face = SysColor(COLOR_BTNFACE), shadow = SysColor(COLOR_BTNSHADOW);
    // The null test covers the first call. After that two colour comparisons per call are enough
    // to notice a new colour scheme without handling a system message.
    if (!p->light || face != p->face || shadow != p->shadow) {
        p->face = face;
        p->shadow = shadow;
        p->light = createPen(face.brightness(105));
        p->dark = createPen(face.brightness(95));
        p->frame = createPen(shadow.brightness(75));
        p->menuArrow = nullptr;
        p->arrowLooked = false;
    }
    // Set before the lookup, so a program without the bitmap does not search its resources at
    // every paint. A colour change clears the flag and the icon is loaded again.
    if (!p->arrowLooked) {
        p->arrowLooked = true;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        // A program without the bitmap gets a drawn arrow instead of a stop.
        if (FindResourceA(instance, MAKEINTRESOURCEA(304), (LPCSTR)RT_BITMAP))
            p->menuArrow = loadIconFromBitmap(instance, 304, 0);
    }
    return *p;
}

class Toolbar;

// One button of the bar, or a separator when it has neither icon nor text. It stays passive about
// its place: Toolbar sets its bounds and tab stop, while the button handles its own input, menu
// and drawing.
class ToolbarButton : public IWindow, public IDefaultButton {
public:
    ToolbarButton(int id, string const& text, IIcon* icon, string const& tooltip, bool vertical)
        : id(id), icon(icon), text(text), tooltip(tooltip)
    {
        flags = vertical ? BF_VERTICAL : 0;
        // Separators start without the flag, and layoutButtons() copies the flag to the tab stop,
        // so Tab skips them.
        if (icon || !text.empty())
            flags |= BF_FOCUSABLE;
    }

    void realize(IWindow* parent) override { createLightweight(parent); }
    // What the button says, for whoever reads a window's text (its caption is drawn,
    // never given to the window).
    string getText() override { return text; }
    void* cast(unsigned cid) override
    {
        if (cid == CAST_DEFAULT_BUTTON)
            return static_cast<IDefaultButton*>(this);
        return IWindow::cast(cid);
    }
    bool isSeparator() const { return !icon && text.empty(); }
    bool has(uint8_t f) const { return (flags & f) != 0; }
    void set(uint8_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }

    // ---- IDefaultButton ----
    bool isDefault() override { return has(BF_DEFAULT); }
    void press() override
    {
        // The answer may close the window and drop the toolbar's hold on this button.
        Reference<IWindow> hold(this);
        clickButton();
    }
    bool isEscape() override { return has(BF_ESCAPE); }

    bool onLButtonDown(int, Point const& p) override
    {
        if (isSeparator())
            return false;
        Reference<IWindow> hold(this);
        set(BF_PRESSED, true);
        invalidate(false);
        // A button with a menu acts on the press: the menu opens at once and the pressed look
        // lasts until show() returns. Without a menu the mouse is captured, so that the release
        // arrives here even when the cursor has left the button.
        if (menu) {
            openMenu(p);
            set(BF_PRESSED, false);
            invalidate(false);
        } else {
            captureCursor();
        }
        return true;
    }
    bool onLButtonDblClick(int keys, Point const& p) override { return onLButtonDown(keys, p); }
    bool onLButtonUp(int, Point const& p) override
    {
        if (isSeparator())
            return false;
        Reference<IWindow> hold(this);
        releaseCursor();
        // Both conditions are needed: the press must have begun on this button and the release
        // must still be over it. Dragging off before letting go therefore cancels the click.
        if (getBounds().includes(p) && has(BF_PRESSED)) {
            if (has(BF_FOCUSABLE))
                requestFocus();
            // The check flips before the event is sent, so a listener that calls isChecked() sees
            // the new state.
            if (has(BF_CHECKABLE))
                set(BF_CHECKED, !has(BF_CHECKED));
            fire(-1);
        }
        set(BF_PRESSED, false);
        invalidate(false);
        return true;
    }
    bool onKeyDown(int key, int lParam) override
    {
        if (key == VK_RETURN || key == VK_SPACE) {
            clickButton();
            return true;
        }
        return IWindow::onKeyDown(key, lParam);
    }
    void onFocus() override { invalidate(false); }
    void onFocusLost() override { invalidate(false); }
    IWindow* getTooltipWindow(Point const&) override
    {
        return tooltip.empty() ? nullptr : createTooltip(tooltip);
    }
    void paint(IDC* dc) override;

    // Shared by the keyboard, the default button mechanism and Toolbar::click(). There is no
    // cursor position here, so the menu opens at the button's left edge.
    void clickButton()
    {
        Rect b = getBounds();
        if (menu)
            openMenu(Point(b.left, b.bottom));
        else
            fire(-1);
    }

    void openMenu(Point const& p)
    {
        if (!menu || !isRealized())
            return;
        Reference<IWindow> hold(this);
        // The menu may be replaced while it is open, for example by layout() setting a new one on
        // the More button, so this call keeps its own reference.
        Reference<IMenu> shown(menu);
        Rect b = getBounds();
        // On a wide button the menu follows the cursor. With b.left = 10, a click at x = 150 opens
        // it at 130, while a click at x = 60 is within the first 100 pixels and opens it at 10.
        int x = p.x > b.left + 100 ? p.x - 20 : b.left;
        Point at = toScreen(Point(x, b.bottom));
        // Zero means that nothing was chosen and no event is sent. Menu items therefore need
        // nonzero ids, and -1 would look like a plain click to the listener.
        int chosen = shown->show(this, at);
        if (chosen != 0)
            fire(chosen);
    }

    void fire(int value);

    // Size along and across, 0 when invisible.
    Point size()
    {
        // An invisible button counts as nothing in the computations that use the largest size.
        // Code that adds up lengths must skip it itself, or it would still add a gap.
        if (!isVisible())
            return Point(0, 0);
        Insets m = innerMargins();
        int e = emToPixels(1.0f);
        int h = e + m.top + m.bottom;
        int w = m.left + m.right;
        if (icon)
            w += e;
        if (menu)
            w += emToPixels(0.7f);
        // textWidth comes from Toolbar::measureTexts(), which has to run first. In a vertical bar
        // it is the common label width, so it can be above zero for a button without text.
        if (textWidth > 0)
            w += textWidth + emToPixels(0.6f);
        // A separator is thin along the main axis only; the other dimension keeps the value
        // computed above.
        if (isSeparator()) {
            if (has(BF_VERTICAL))
                h = emToPixels(0.2f);
            else
                w = emToPixels(0.2f);
        }
        return Point(w, h);
    }

    int id;
    Reference<IIcon> icon;
    string text;
    string tooltip;
    Reference<IMenu> menu;
    Reference<EventListener> listener;
    // Assigned in the constructor's body and not by an initializer, so nothing may read it before
    // that.
    uint8_t flags;
    int textWidth = 0;
};

// Owns the buttons and decides their order, size and place. The default and escape buttons are
// plain pointers into the same list and must be cleared before a button is released.
class Toolbar : public IToolbar {
public:
    explicit Toolbar(bool vertical) : vertical(vertical), margins(2, 2, 2, 2)
    {
        if (vertical) {
            // The More button is an ordinary trailing button found by its id. It stays visible as
            // a window, and layoutButtons() hides it by giving it an empty rectangle.
            addIn(TOOLBAR_MORE_ID, string("More..."), nullptr, string(), true);
            setListener(TOOLBAR_MORE_ID, createListener(this, &Toolbar::onMore));
        }
    }
    ~Toolbar() override
    {
        for (uint32_t i = 0; i < buttons.size(); ++i)
            buttons[i]->release();
    }

    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        if (id == CAST_TOOLBAR)
            return static_cast<IToolbar*>(this);
        return IWindow::cast(id);
    }
    void paint(IDC* dc) override
    {
        Reference<IBrush> face(createSolidBrush(SysColor(COLOR_BTNFACE)));
        dc->fillRect(getBounds(), face);
    }
    // The cached text widths belong to the old DPI; clearing the flag makes the next size or
    // layout request measure again.
    void dpiChanged() override { measured = false; }
    Point computeSize(int w, int h) override;
    int getBaseline(int height) override;
    void layout() override;

    // ---- IToolbar ----
    void setDefaultButton(int id) override
    {
        if (defaultButton) {
            defaultButton->set(BF_DEFAULT, false);
            defaultButton->invalidate(false);
        }
        // An id that is not in the bar gives null, which leaves the bar without a default button.
        defaultButton = find(id);
        if (defaultButton) {
            defaultButton->set(BF_DEFAULT, true);
            defaultButton->invalidate(false);
        }
    }
    bool hasDefaultButton() override { return defaultButton != nullptr; }
    void setEscapeButton(int id) override
    {
        // No repaint is needed, since paint() does not look at the escape flag.
        if (escapeButton)
            escapeButton->set(BF_ESCAPE, false);
        escapeButton = find(id);
        if (escapeButton)
            escapeButton->set(BF_ESCAPE, true);
    }
    bool hasEscapeButton() override { return escapeButton != nullptr; }
    bool isButtonVisible(int id) override
    {
        ToolbarButton* b = find(id);
        return b && b->isVisible();
    }
    Rect getButtonBounds(int id) override
    {
        ToolbarButton* b = find(id);
        if (!b || !b->isVisible())
            return Rect();
        // A button left out for lack of room keeps a point where the row begins.
        Rect r = b->getBounds();
        return r.width() > 0 && r.height() > 0 ? r : Rect();
    }
    // The margins are stored without a new layout, so they show the next time the bar is measured
    // and laid out.
    void setInsets(Insets const& insets) override { margins = insets; }
    int addButton(int id, string const& text, IIcon* icon, string const& tooltip) override
    {
        return addIn(id, text, icon, tooltip, false);
    }
    int addTrailingButton(int id, string const& text, IIcon* icon, string const& tooltip) override
    {
        return addIn(id, text, icon, tooltip, true);
    }
    int addButton(int id, IIcon* icon, string const& tooltip) override
    {
        return addIn(id, string(), icon, tooltip, false);
    }
    int addTrailingButton(int id, IIcon* icon, string const& tooltip) override
    {
        return addIn(id, string(), icon, tooltip, true);
    }
    int addSeparator(int id) override { return addIn(id, string(), nullptr, string(), false); }
    int addTrailingSeparator(int id) override { return addIn(id, string(), nullptr, string(), true); }
    int addButton(int id, string const& text, EventListener* listener) override
    {
        int made = addIn(id, text, nullptr, string(), false);
        // Uses the returned id and not the argument, because addIn() replaces -1 with a generated
        // one.
        setListener(made, listener);
        return made;
    }
    void setButtonEnabled(int id, bool enabled) override
    {
        // Only a change reaches the button: a window being enabled again drops the
        // focus and repaints, and panes set all their buttons on every selection and
        // every page of rows that arrives.
        ToolbarButton* b = find(id);
        if (b && b->isEnabled() != enabled)
            b->setEnabled(enabled);
    }
    void removeButton(int id) override
    {
        for (uint32_t i = 0; i < buttons.size(); ++i) {
            ToolbarButton* b = buttons[i];
            if (b->id != id)
                continue;
            // These pointers hold no reference, so they must be dropped before the release below
            // can free the button.
            if (defaultButton == b)
                defaultButton = nullptr;
            if (escapeButton == b)
                escapeButton = nullptr;
            buttons.erase(buttons.begin() + i);
            // Keeps the border between the groups in step with the vector. With 3 leading buttons,
            // removing index 2 leaves 2, while removing index 3 takes a trailing button and
            // changes nothing here.
            if ((int)i < leadingCount)
                --leadingCount;
            if (b->isRealized()) {
                b->destroy();
            } else {
                // Nothing native to destroy: it only leaves the list of children.
                b->record()->parent = nullptr;
                remove(b);
            }
            // Gives back the reference taken in addIn(). Everything that still needs the button
            // has to come before this line.
            b->release();
            relayoutButtons();
            return;
        }
    }
    void setButtonVisible(int id, bool visible) override
    {
        ToolbarButton* b = find(id);
        if (!b || b->isVisible() == visible)
            return;
        b->setVisible(visible);
        relayoutButtons();
    }
    void setButtonMenu(int id, IMenu* menu) override
    {
        // Stores the menu without a new layout. layout() itself calls this for the More button, so
        // laying out from here would recurse.
        if (ToolbarButton* b = find(id))
            b->menu = menu;
    }
    void setButtonText(int id, string const& text) override
    {
        ToolbarButton* b = find(id);
        if (!b)
            return;
        // Empty text hides the button and keeps the old label, because a text button with an empty
        // label and no icon would count as a separator. setButtonVisible() brings it back.
        if (text.empty()) {
            setButtonVisible(id, false);
            return;
        }
        if (text == b->text)
            return;
        b->text = text;
        b->invalidate(false);
        measured = false;
        relayoutButtons();
    }
    void setCheckable(int id) override
    {
        if (ToolbarButton* b = find(id))
            b->set(BF_CHECKABLE, true);
    }
    bool isChecked(int id) override
    {
        ToolbarButton* b = find(id);
        return b && b->has(BF_CHECKED);
    }
    void setChecked(int id, bool checked) override
    {
        if (ToolbarButton* b = find(id)) {
            b->set(BF_CHECKED, checked);
            b->invalidate(false);
        }
    }
    void click(int id) override
    {
        ToolbarButton* b = find(id);
        // Buttons moved to the More menu still count as visible, since layout empties their bounds
        // and not their visibility. Choosing the item of a disabled button does nothing.
        if (b && b->isVisible() && b->isEnabled()) {
            Reference<IWindow> hold(b);
            b->clickButton();
        }
    }
    void setListener(int id, EventListener* listener) override
    {
        if (ToolbarButton* b = find(id))
            b->listener = listener;
    }
    void removeListener(int id) override
    {
        if (ToolbarButton* b = find(id))
            b->listener = nullptr;
    }
    void removeAllListeners() override
    {
        for (uint32_t i = 0; i < buttons.size(); ++i)
            buttons[i]->listener = nullptr;
    }
    void setButtonFocusable(int id, bool focusable) override
    {
        if (ToolbarButton* b = find(id))
            b->set(BF_FOCUSABLE, focusable);
    }
    IWindow* getButton(int id) override { return find(id); }
    IMenu* getButtonMenu(int id) override
    {
        ToolbarButton* b = find(id);
        return b ? b->menu.get() : nullptr;
    }

private:
    ToolbarButton* find(int id)
    {
        for (uint32_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->id == id)
                return buttons[i];
        return nullptr;
    }

    int addIn(int id, string const& text, IIcon* icon, string const& tooltip, bool trailing)
    {
        // Generated ids count up from 0x4000, so buttons added with -1 keep the order of their
        // adding and stand after those of their group with smaller ids.
        if (id == -1)
            id = nextFreeId++;
        ToolbarButton* b = new ToolbarButton(id, text, icon, tooltip, vertical);
        // After the buttons of its group with a smaller or equal id.
        uint32_t first = trailing ? (uint32_t)leadingCount : 0;
        uint32_t end = trailing ? buttons.size() : (uint32_t)leadingCount;
        uint32_t pos = first;
        // Stopping at the first larger id puts equal ids in order of arrival: adding 20 to a group
        // 10, 20, 20, 30 inserts it at position 3, before the 30. This relies on the group being
        // sorted already.
        while (pos < end && buttons[pos]->id <= id)
            ++pos;
        // The vector's own reference, given back in removeButton() or the destructor.
        b->retain();
        buttons.insert(buttons.begin() + pos, b);
        if (!trailing)
            ++leadingCount;
        add(b);
        if (!text.empty())
            measured = false;
        if (isRealized())
            layout();
        return id;
    }

    void relayoutButtons()
    {
        if (!isRealized())
            return;
        // Inside a batch the whole window, this bar included, is laid out at its end.
        if (relayout())
            layout();
    }

    void onMore(IEvent* e)
    {
        ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
        // The value is the id of the chosen item, which layout() set to the id of the button left
        // out. A value of -1 means the More button was clicked without a menu and is ignored.
        if (te && te->getValue() != -1)
            click(te->getValue());
    }

    void measureTexts()
    {
        if (measured)
            return;
        measured = true;
        Reference<IDC> dc(createMeasuringDC());
        if (!dc)
            return;
        // Must be the font paint() draws with, or the labels would not fit the widths computed
        // here.
        dc->selectFont(getDefaultGUIFont());
        int widest = 0;
        for (uint32_t i = 0; i < buttons.size(); ++i) {
            ToolbarButton* b = buttons[i];
            b->textWidth = b->text.empty() ? 0 : dc->getTextExtent(b->text).x;
            widest = widest > b->textWidth ? widest : b->textWidth;
        }
        // All buttons of a vertical bar get the same label width, at least 5 em. If 5 em is 80
        // pixels, a widest label of 64 gives 80 and one of 120 gives 120.
        if (vertical) {
            int common = emToPixels(5.0f);
            common = common > widest ? common : widest;
            for (uint32_t i = 0; i < buttons.size(); ++i)
                buttons[i]->textWidth = common;
        }
    }

    int along(Point s) const { return vertical ? s.y : s.x; }

    // Length along the main axis of the visible buttons, the More button apart.
    int countedLength(bool overflow)
    {
        measureTexts();
        int others = 0;
        for (uint32_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->id != TOOLBAR_MORE_ID && buttons[i]->isVisible())
                ++others;
        // With overflow allowed, more than four buttons are reduced to three plus More. Six
        // buttons 27 high need 6 * 27 + 5 * 2 = 172 in full, but 3 * 27 + 2 * 2 + 27 + 2 = 114
        // this way. Four equal buttons also take 114, so replacing one of them with More would
        // save nothing.
        int limit = overflow && others > 4 ? 3 : others;
        int length = 0, counted = 0;
        for (uint32_t i = 0; i < buttons.size() && counted < limit; ++i) {
            ToolbarButton* b = buttons[i];
            if (b->id == TOOLBAR_MORE_ID || !b->isVisible())
                continue;
            length += (counted ? kGap : 0) + along(b->size());
            ++counted;
        }
        if (overflow && counted < others) {
            ToolbarButton* more = find(TOOLBAR_MORE_ID);
            if (more)
                length += along(more->size()) + kGap;
        }
        return length;
    }

    bool layoutButtons(bool showMore);

    bool vertical;
    Insets margins;
    vector<ToolbarButton*> buttons;  // each held; leading group first
    int leadingCount = 0;
    ToolbarButton* defaultButton = nullptr;  // not held
    ToolbarButton* escapeButton = nullptr;   // not held
    bool measured = true;
    int nextFreeId = 0x4000;
};

void ToolbarButton::fire(int value)
{
    // The listener may remove or replace itself while it runs, so a local reference keeps it alive
    // until onEvent() returns.
    Reference<EventListener> l(listener);
    if (!l)
        return;
    IToolbar* bar = getParent() ? castTo<IToolbar>(getParent(), CAST_TOOLBAR) : nullptr;
    Reference<IEvent> e(new ToolbarEvent(bar, (unsigned)id, value));
    l->onEvent(e);
}

void ToolbarButton::paint(IDC* dc)
{
    if (isSeparator())
        return;
    Rect r = getBounds();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    Pens& p = pens();
    // A checked button is drawn like one being held down: darker face, sunken edge and no
    // highlight lines.
    bool down = has(BF_PRESSED) || has(BF_CHECKED);
    Color face = SysColor(COLOR_BTNFACE);
    Reference<IBrush> bg(createSolidBrush(down ? face.brightness(90) : face));
    dc->fillRect(r, bg);
    dc->drawEdge(r, down ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_RECT);
    Rect frame(r.origin(), Point(r.width() - 1, r.height() - 1));
    // The black default frame takes precedence over the frame that raised buttons of a vertical
    // bar get.
    if (has(BF_DEFAULT)) {
        Reference<IBrush> black(createSolidBrush(Color(0, 0, 0)));
        dc->frameRect(frame, black);
    } else if (has(BF_VERTICAL) && !down) {
        dc->selectPen(p.frame);
        dc->drawRect(frame);
    }
    if (!down) {
        Rect in = r;
        in.narrow(Insets(2, 2, 2, 2));
        dc->selectPen(p.light);
        dc->drawLine(in.left, in.top, in.right - 1, in.top);
        dc->drawLine(in.left, in.top, in.left, in.bottom - 1);
        dc->selectPen(p.dark);
        dc->drawLine(in.left, in.bottom - 1, in.right, in.bottom - 1);
        dc->drawLine(in.right - 1, in.top, in.right - 1, in.bottom - 1);
    }
    Rect content = r;
    content.narrow(innerMargins());
    if (icon) {
        int s = scaleToDpi(16);
        int x = content.left - s / 8, y = content.top + (content.height() - s) / 2;
        if (isEnabled())
            dc->drawIcon(x, y, icon, s);
        else
            dc->drawDisabledIcon(x, y, icon, s);
        // The icon is drawn an eighth of its size to the left of the content. At 16 pixels it
        // starts 2 to the left, and the space for the text begins 12 to the right of the old
        // content edge.
        content.left += s - 2 * (s / 8);
    }
    dc->setBkMode(TRANSPARENT);
    if (!text.empty()) {
        dc->selectFont(getDefaultGUIFont());
        dc->setTextColor(SysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT tr = {content.left, content.top, content.right, content.bottom};
        // DT_NOPREFIX draws an ampersand in the label as it is instead of underlining the next
        // letter.
        DrawTextA(dc->getHandle(), text.c_str(), (int)text.size(), &tr,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else if (menu) {
        int s = scaleToDpi(16);
        int x = content.left + (content.width() - s) / 2, y = content.top + (content.height() - s) / 2;
        if (p.menuArrow) {
            dc->drawIcon(x, y, p.menuArrow, s);
        } else {
            // A small downward triangle.
            Reference<IPen> pen(createPen(SysColor(COLOR_BTNTEXT)));
            dc->selectPen(pen);
            // Four lines, each one pixel lower and two shorter than the last: they span 4 pixels
            // to either side of the middle at first and 1 at the end.
            for (int i = 0; i < 4; ++i)
                dc->drawLine(x + s / 2 - 4 + i, y + s / 2 - 2 + i, x + s / 2 + 4 - i, y + s / 2 - 2 + i);
        }
    }
    if (hasFocus()) {
        Rect f = r;
        f.narrow(Insets(2, 2, 3, 3));
        dc->drawFocusRect(f);
    }
}

// A dimension of -1 means no limit. A vertical bar asked with -1 for the height reports room for
// all its visible buttons; given a height, it accepts less, down to the length that
// countedLength(true) allows for the More button.
Point Toolbar::computeSize(int w, int h)
{
    measureTexts();
    int widest = 0, tallest = 0;
    for (uint32_t i = 0; i < buttons.size(); ++i) {
        Point s = buttons[i]->size();
        widest = widest > s.x ? widest : s.x;
        tallest = tallest > s.y ? tallest : s.y;
    }
    if (vertical) {
        int width =
            w == -1 ? kMaxSize
                    : (w > widest + margins.left + margins.right ? w : widest + margins.left + margins.right);
        int height;
        if (h == -1) {
            height = countedLength(false) + margins.top + margins.bottom;
            if (height < 0)
                height = -1;
        } else {
            int least = countedLength(true) + margins.top + margins.bottom;
            height = h > least ? h : least;
        }
        return Point(width, height);
    }
    int least = countedLength(false) + margins.left + margins.right;
    int width = w > least ? w : least;
    // Caps the height so that a horizontal bar does not grow with its parent. With margins of 2
    // and a tallest button of 27 the result is 31 for any h; an empty bar gives 4 for h = 0 and at
    // most 12 for a large h.
    int cap = margins.top + margins.bottom + (tallest > 8 ? tallest : 8);
    int want =
        h == -1 ? kMaxSize
                : (h > tallest + margins.top + margins.bottom ? h : tallest + margins.top + margins.bottom);
    return Point(width, want < cap ? want : cap);
}

int Toolbar::getBaseline(int)
{
    Insets m = innerMargins();
    if (vertical) {
        for (uint32_t i = 0; i < buttons.size(); ++i)
            return buttons[i]->size().y - m.bottom;
        return 0 - m.bottom;
    }
    // Asking with height 0 yields the tallest button plus the margins. With margins of 2, a button
    // of 27 and an inner bottom margin of 6, the baseline is 31 - 2 - 6 = 23.
    return computeSize(-1, 0).y - margins.bottom - m.bottom;
}

// Places the buttons and returns whether some leading ones did not fit, which happens in a
// vertical bar only. showMore tells whether the More button takes up room in this pass.
bool Toolbar::layoutButtons(bool showMore)
{
    measureTexts();
    Rect r = getClientAreaBounds();
    r.narrow(margins);
    // An empty rectangle marks a button that is left out. Its visible flag stays set, so layout()
    // can tell it from a hidden button and a later pass can place it again.
    Rect none(Point(r.left, r.top), Point(0, 0));
    // Trailing group from its last button back, against the end.
    int end = vertical ? r.bottom : r.right;
    for (uint32_t i = buttons.size(); i > (uint32_t)leadingCount; --i) {
        ToolbarButton* b = buttons[i - 1];
        if (b->id == TOOLBAR_MORE_ID && !showMore) {
            b->setBounds(nullptr, none, 0);
            b->setTabStop(false);
            continue;
        }
        if (!b->isVisible())
            continue;
        Point s = b->size();
        Rect place = vertical ? Rect(Point(r.left, end - s.y), Point(r.width(), s.y))
                              : Rect(Point(end - s.x, r.top), Point(s.x, r.height()));
        b->setBounds(nullptr, place, 0);
        b->setTabStop(b->has(BF_FOCUSABLE));
        end = (vertical ? place.top : place.left) - kGap;
    }
    // Undoes the gap taken off after the last placed button. With the bottom at 100 and a More
    // button of 27, its top is 73, end is 71 and the limit is 73 again, so a leading button may
    // end exactly there.
    int limit = end + kGap;  // where the trailing group begins
    int pos = vertical ? r.top : r.left;
    bool overflow = false;
    for (uint32_t i = 0; i < (uint32_t)leadingCount; ++i) {
        ToolbarButton* b = buttons[i];
        if (!b->isVisible())
            continue;
        Point s = b->size();
        // Once one button does not fit, the later ones are left out too, even if a smaller one
        // would fit, so the menu continues the bar in the same order.
        if (vertical && (overflow || pos + s.y > limit)) {
            overflow = true;
            b->setBounds(nullptr, none, 0);
            b->setTabStop(false);
            continue;
        }
        Rect place = vertical ? Rect(Point(r.left, pos), Point(r.width(), s.y))
                              : Rect(Point(pos, r.top), Point(s.x, r.height()));
        b->setBounds(nullptr, place, 0);
        b->setTabStop(b->has(BF_FOCUSABLE));
        pos += along(s) + kGap;
    }
    return overflow;
}

void Toolbar::layout()
{
    // The first pass tries without the More button. If everything fits, no menu is built and the
    // More button keeps its empty rectangle.
    if (!layoutButtons(false))
        return;
    // The second pass reserves room for the More button, which can push out further buttons, so
    // the menu must be built from the bounds of this pass.
    layoutButtons(true);
    Reference<IMenu> menu(createPopupMenu());
    bool textAdded = false;
    for (uint32_t i = 0; i < (uint32_t)leadingCount; ++i) {
        ToolbarButton* b = buttons[i];
        Rect bb = b->getBounds();
        // Skips hidden buttons and those that got a place, leaving the ones that were given the
        // empty rectangle.
        if (!b->isVisible() || bb.width() > 0 || bb.height() > 0)
            continue;
        if (!b->text.empty()) {
            menu->addItem(b->id, b->text, false);
            textAdded = true;
        } else if (textAdded) {
            // An entry without text becomes a separator, but not before the first text item, so
            // the menu does not begin with a line.
            menu->addSeparator(b->id);
        }
    }
    setButtonMenu(TOOLBAR_MORE_ID, menu);
}

}  // namespace

IToolbar* createToolbar(bool vertical)
{
    return new Toolbar(vertical);
}
