#pragma once
// The stack pane: children one below the other at the full width; spare height
// goes to children up to their natural height, and all that is left to the last.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "vuz/window/window.h"

RUVELO_EXPORT IWindow* createStackPane(int gap, Insets const& margins);
