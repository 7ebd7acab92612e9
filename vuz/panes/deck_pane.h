#pragma once
// The deck pane: a stack of cards of which at most one is shown, filling the pane.
#include "foundation/export.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IDeckPane : public IWindow {
public:
    // Shows the card at index (child order) and hides the previous one; an index
    // that matches no child leaves no card shown.
    virtual void select(int index) = 0;
};

RUVELO_EXPORT IDeckPane* createDeckPane();
