#pragma once
// The buttons a top window's dialog keys press (answered for cast id 202): the one
// Enter presses and the one Escape presses instead of closing the window.
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IDefaultButton : public virtual IBase {
public:
    virtual bool isDefault() = 0;
    virtual void press() = 0;
    // A box that must hear its answer names the button Escape presses; without one
    // Escape closes the window.
    virtual bool isEscape() { return false; }
};
