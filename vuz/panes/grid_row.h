#pragma once
// The grid row: one row of a grid whose columns line up across several rows.
// The first row is the master; every further row registers with it, and the
// master's size query gives every row the widest column widths of them all.
#include "foundation/export.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IGridRow : public IWindow {
public:
    virtual void setMaster(IGridRow* master) = 0;
    virtual void addRow(IGridRow* row) = 0;
    virtual int columnMinWidth(int column) = 0;
    virtual void setColumnWidth(int column, int width) = 0;
};

// master: null for the master row itself. perColumn: each column keeps its own
// width instead of all taking the widest one.
RUVELO_EXPORT IGridRow* createGridRow(IGridRow* master, int gap, bool perColumn);
