#pragma once
// The COM parts of a drag, reachable on their own so that their rules can be checked
// without a modal drag loop. Each is made with a COM count of 1.
#include <ole2.h>
#include <shlobj.h>

#include "foundation/export.h"
#include "vuz/ole/drag_drop.h"

// The drop source of a drag of `data` (not counted: the data outlives the source).
RUVELO_EXPORT IDropSource* createDropSource(ICopyHooks* hooks, IDataObject* data);
// The drop target of an owner window; null when the owner is not a window.
RUVELO_EXPORT IDropTarget* createDropTarget(IBase* owner, IPasteHooks* hooks);
// The drag-image context doDragging hands to the source window, and the image it made.
class RUVELO_EXPORT DragImageContext : public IDragContext {
public:
    DragImageContext();
    ~DragImageContext() override;
    IDC* createImageDC(Rect const& area, Point const& offset, Color const& key) override;
    SHDRAGIMAGE image;
};
