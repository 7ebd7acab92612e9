#pragma once
// Compact buttons: one icon cut into stacked click zones (an up and a down
// button in one small picture, for example).
#include "foundation/export.h"
#include "vuz/gdi/icon.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT ICompactButtons : public IWindow {
public:
    virtual void setIcon(IIcon* icon) = 0;
    virtual void setButtonEnabled(unsigned index, int enabled) = 0;
    virtual void setButtonTooltip(unsigned index, string const& text) = 0;
    virtual void addListener(unsigned index, EventListener* l) = 0;
    virtual void removeListener(unsigned index, EventListener* l) = 0;
    // The enabled button at a point (-1 for none), and the pressed and hot ones.
    virtual int hitTest(Point const& p) = 0;
    virtual int getPressed() = 0;
    virtual int getHot() = 0;
};

RUVELO_EXPORT IWindow* createCompactButtons(IIcon* icon, IIcon* disabledIcon, unsigned count);
