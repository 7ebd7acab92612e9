#pragma once
// The balanced pane: two halves of equal width around a middle window. Its first
// three children are the left, middle and right windows.
#include "foundation/export.h"
#include "vuz/window/window.h"

RUVELO_EXPORT IWindow* createBalancedPane(int gap);
