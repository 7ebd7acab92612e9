#pragma once
// Check boxes and radio buttons (one class; a radio button belongs to a band
// that keeps one of its buttons checked).
#include "foundation/export.h"
#include "vuz/gdi/icon.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class ICheckBox;

// A group of radio buttons; it does not hold its buttons.
class RUVELO_EXPORT IRadioBand : public virtual IBase {
public:
    virtual void select(ICheckBox* button) = 0;
    virtual void addListener(EventListener* l) = 0;
    virtual void removeListener(EventListener* l) = 0;
    virtual ICheckBox* getSelected() = 0;
};

class RUVELO_EXPORT ICheckBox : public IWindow {
public:
    virtual void setMargins(Insets const& margins) = 0;
    virtual void setTooltip(string const& text) = 0;
    virtual void setChecked(bool checked) = 0;
    virtual bool isChecked() = 0;
    virtual void setEditable(bool editable) = 0;
    virtual bool isEditable() = 0;
    virtual void setTickIcons(IIcon* tick, IIcon* greyedTick) = 0;
    virtual void addListener(EventListener* l) = 0;
    virtual void removeListener(EventListener* l) = 0;
    virtual string getCaption() = 0;

    // What the box shows now: 0 frame, 1 pressed (or disabled) frame, 2 read-only
    // frame; and whether the pointer counts as inside a press.
    virtual int frameKind() = 0;
};

RUVELO_EXPORT IWindow* createCheckBox(string const& caption);
RUVELO_EXPORT IWindow* createRadioButton(string const& caption, IRadioBand* band);
RUVELO_EXPORT IRadioBand* createRadioBand();
