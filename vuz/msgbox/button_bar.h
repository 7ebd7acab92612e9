#pragma once
// The row of push buttons at the bottom of a box: a left group and a right group,
// each button with an id, a text and a listener. One button can be the default (Enter
// presses it, through the message loop) and one the escape button (Escape presses it).
// Lightweight and painted by the bar itself.
#include "foundation/export.h"
#include "foundation/listener.h"
#include "vuz/window/default_button.h"
#include "vuz/window/window.h"

// The event a button's listener gets: the id of the pressed button.
class RUVELO_EXPORT ButtonBarEvent : public IEvent {
public:
    explicit ButtonBarEvent(int id) : id(id) {}
    int getId() const { return id; }

private:
    int id;
};

class RUVELO_EXPORT IButtonBar : public IWindow, public IDefaultButton {
public:
    ~IButtonBar() override;
    // An empty text and no listener make an empty entry (room, no button).
    virtual void addButton(int id, string const& text, EventListener* listener, bool rightGroup) = 0;
    virtual void setButtonVisible(int id, bool visible) = 0;
    virtual bool isButtonVisible(int id) = 0;
    virtual void setDefaultButton(int id) = 0;
    virtual void setEscapeButton(int id) = 0;
    // Presses a visible button as a click would.
    virtual void pressButton(int id) = 0;
    // Where a button is drawn (host coordinates); empty when it is not shown.
    virtual Rect getButtonBounds(int id) = 0;
};

RUVELO_EXPORT IButtonBar* createButtonBar();
