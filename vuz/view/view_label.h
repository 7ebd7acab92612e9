#pragma once
// The label of a view: a field label whose text colour follows the label state of the
// views attached to it, and the way a view finds the label state of the label a form
// gave it.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "vuz/view/label_state.h"
#include "vuz/widget/label.h"

// The colour a label state asks for, as the window paints it.
RUVELO_EXPORT Color labelStateColor(LabelColour colour);

// A new label window (count 0) showing name + ":" that is its own label state.
RUVELO_EXPORT IWindow* createViewLabel(string const& name);

class IIcon;
// A shared image of the views from the program's resources, retained for the life of
// the process; null when the program has none.
RUVELO_EXPORT IIcon* loadViewIcon(int id);

// The label state of a form's label: the label's own (cast 208), or a new one that
// colours an IStatic label (cast 6); null for any other window.
RUVELO_EXPORT ILabelState* findLabelState(IWindow* label);
