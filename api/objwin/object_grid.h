#pragma once
// ObjectGrid: the rows of one object laid out in several columns side by side,
// optionally in a titled frame. Each column is a view group and a field pane of its
// own; views go to the current column, and nextColumn moves on, wrapping.
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/view/view.h"

class IObject;
class ViewCondition;

class RUVELO_EXPORT ObjectGrid : public IView {
public:
    ~ObjectGrid() override;
    // The column count.
    virtual unsigned nextColumn() = 0;
    virtual void addView(IView* view, const string& text) = 0;
    virtual void addConditionalView(IView* view, ViewCondition* condition, const string& text) = 0;
    virtual unsigned currentColumn() = 0;
};

// A new grid (count 0). Windows only.
RUVELO_EXPORT ObjectGrid* createObjectGrid(IObject* object, const string& title, unsigned columns);
