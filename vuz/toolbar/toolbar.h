#pragma once
// The program's button bar: a lightweight window of buttons drawn by the toolkit, in a
// horizontal form (a row above tables) or a vertical one (a column at the side of setup
// and object windows). Buttons carry a command id, a text, an icon, a tooltip, an
// optional popup menu and one listener; a click raises a ToolbarEvent. The vertical
// form moves the buttons that do not fit into a "More..." button with a popup menu.
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "vuz/window/window.h"

class IIcon;
class IMenu;
class IToolbar;

// The id of the vertical form's overflow button.
enum : int { TOOLBAR_MORE_ID = 0x8000 };

class RUVELO_EXPORT ToolbarEvent : public virtual IEvent {
public:
    ToolbarEvent(IToolbar* toolbar, unsigned id, int value);
    ~ToolbarEvent() override;
    virtual IToolbar* getToolbar();
    virtual unsigned getId();
    // -1 for a plain click, else the id chosen in the button's menu.
    virtual int getValue();

private:
    Reference<IToolbar> toolbar;
    unsigned id;
    int value;
};

// Operations on an id that names no button do nothing. An entry with neither text
// nor icon (a separator) is an empty spacer: it takes room and ignores input.
class RUVELO_EXPORT IToolbar : public IWindow {
public:
    virtual void setDefaultButton(int id) = 0;
    virtual bool hasDefaultButton() = 0;
    virtual void setInsets(Insets const& insets) = 0;
    // Each returns the id; -1 takes the next free one.
    virtual int addButton(int id, string const& text, IIcon* icon, string const& tooltip) = 0;
    virtual int addTrailingButton(int id, string const& text, IIcon* icon, string const& tooltip) = 0;
    virtual int addButton(int id, IIcon* icon, string const& tooltip) = 0;
    virtual int addTrailingButton(int id, IIcon* icon, string const& tooltip) = 0;
    virtual int addSeparator(int id) = 0;
    virtual int addTrailingSeparator(int id) = 0;
    virtual int addButton(int id, string const& text, EventListener* listener) = 0;
    virtual void setButtonEnabled(int id, bool enabled) = 0;
    virtual void removeButton(int id) = 0;
    virtual void setButtonVisible(int id, bool visible) = 0;
    virtual void setButtonMenu(int id, IMenu* menu) = 0;
    // An empty text hides the button.
    virtual void setButtonText(int id, string const& text) = 0;
    virtual void setCheckable(int id) = 0;
    virtual bool isChecked(int id) = 0;
    virtual void setChecked(int id, bool checked) = 0;
    // Clicks the button when it is visible and enabled.
    virtual void click(int id) = 0;
    virtual void setListener(int id, EventListener* listener) = 0;
    virtual void removeListener(int id) = 0;
    virtual void removeAllListeners() = 0;
    virtual void setButtonFocusable(int id, bool focusable) = 0;
    // The button window of an id (null when none): for placing and probing it.
    virtual IWindow* getButton(int id) = 0;
    // The More button's menu as last built (null without overflow).
    virtual IMenu* getButtonMenu(int id) = 0;

    // ---- for boxes that answer through their buttons ----
    // The button Escape presses (through the dialog keys, whichever button has the
    // focus) instead of closing the window unheard; an id that names no button leaves
    // none.
    virtual void setEscapeButton(int id) = 0;
    virtual bool hasEscapeButton() = 0;
    // The button's own visibility flag as last set (false when the id names none).
    virtual bool isButtonVisible(int id) = 0;
    // Where the button is placed, in its host's coordinates; empty when the id names
    // no button or the button is hidden or left out for lack of room.
    virtual Rect getButtonBounds(int id) = 0;
};

RUVELO_EXPORT IToolbar* createToolbar(bool vertical);
