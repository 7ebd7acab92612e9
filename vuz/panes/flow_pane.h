#pragma once
// The flow pane: one row of children, left to right, aligned on their text
// baseline or centred vertically.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IFlowPane : public IWindow {
public:
    virtual void setInsets(Insets const& margins) = 0;
};

// gap: pixels between neighbours. noStretch: spare width goes to the children
// in order instead of to the last one. centred: children are centred
// vertically instead of sharing a baseline.
RUVELO_EXPORT IFlowPane* createFlowPane(int gap, bool noStretch, bool centred);
