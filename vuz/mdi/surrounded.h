#pragma once
// A small surrounded pane for the MDI pane's body: a centre with up to four side
// windows. Kept in its own namespace so that it stays out of the way of the layout
// panes' own surrounded pane, which it is meant to give way to.
#include "foundation/geometry.h"
#include "vuz/window/window.h"

namespace mdi_layout {

class RUVELO_EXPORT ISurroundedPane : public IWindow {
public:
    virtual void setInsets(Insets const& insets) = 0;
    virtual void setGaps(int hgap, int vgap) = 0;
    // Each stores the window in its place and adds it as a child.
    virtual void setCenter(IWindow* w) = 0;
    virtual void setTop(IWindow* w) = 0;
    virtual void setBottom(IWindow* w) = 0;
    virtual void setLeft(IWindow* w) = 0;
    virtual void setRight(IWindow* w) = 0;
};

// A lightweight surrounded pane with the given gaps between its places.
RUVELO_EXPORT ISurroundedPane* createSurroundedPane(int hgap, int vgap);

}  // namespace mdi_layout
