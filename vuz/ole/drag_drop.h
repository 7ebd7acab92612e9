#pragma once
// OLE drag and drop for toolkit windows. A drag carries the same data object and hooks
// as the clipboard; a drop target takes its decisions from an IPasteHooks.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "vuz/ole/data_object.h"

class IDC;

// Handed to IWindow::createDragImage: the window paints its drag image into the DC.
class RUVELO_EXPORT IDragContext : public virtual IBase {
public:
    // A memory DC over a new bitmap the size of `area`, whose window origin is the
    // area's top-left corner; null when no DC can be made. `offset` is where the
    // pointer lies inside the image, `key` the transparent colour.
    virtual IDC* createImageDC(Rect const& area, Point const& offset, Color const& key) = 0;
    ~IDragContext() override;
};

// Runs a modal drag from the source window. True when the hooks supplied data and the
// drag ended in a drop that a target took (an effect other than none).
RUVELO_EXPORT bool doDragging(IBase* source, ICopyHooks* hooks, Point const& point);
// Makes the owner's window a drop target; true when registration succeeded. The owner
// is held until unregisterDropTarget, so it must unregister before it can go.
RUVELO_EXPORT bool registerDropTarget(IBase* owner, IPasteHooks* hooks);
RUVELO_EXPORT HRESULT unregisterDropTarget(IBase* owner);
