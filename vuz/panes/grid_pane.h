#pragma once
// The grid pane: children fill rows of equal cells, in child order.
#include "foundation/export.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IGridPane : public IWindow {
public:
    // A count below 1 is taken as 1.
    virtual void setColumns(int columns) = 0;
};

// fixedCells: the cell width is the children's minimum, whatever width is offered.
RUVELO_EXPORT IGridPane* createGridPane(int hgap, int vgap, bool fixedCells);
