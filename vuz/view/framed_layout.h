#pragma once
// The framed text view's pane: a label on top of a centre window. Kept apart because
// the pane headers and the widget headers cannot be included together.
#include "foundation/string.h"
#include "vuz/window/window.h"

// A surrounded pane (gaps 6 and 0) whose top is a plain label with the text; the label
// is returned through `label`.
IWindow* createFramedLayout(string const& text, IWindow** label);
void setFramedCentre(IWindow* pane, IWindow* centre);
