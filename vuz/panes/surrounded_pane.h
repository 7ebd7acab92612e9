#pragma once
// The surrounded pane: a centre window with up to four side windows, the frame
// of most program windows. Top and bottom span the full width; left and right
// take the height left between them.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "vuz/panes/field_table.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT ISurroundedPane : public IWindow {
public:
    virtual void setInsets(Insets const& margins) = 0;
    virtual void setGaps(int hgap, int vgap) = 0;
    // Each stores the window in its place and adds it as a child. A second window
    // in an occupied place leaves the first a child that is no longer placed.
    virtual void setCenter(IWindow* w) = 0;
    virtual void setTop(IWindow* w) = 0;
    virtual void setBottom(IWindow* w) = 0;
    virtual void setLeft(IWindow* w) = 0;
    virtual void setRight(IWindow* w) = 0;
};

RUVELO_EXPORT ISurroundedPane* createSurroundedPane(int hgap, int vgap);
