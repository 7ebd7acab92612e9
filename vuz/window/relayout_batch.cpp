#include "vuz/window/relayout_batch.h"

#include "vuz/window/window_record.h"

RelayoutBatch::RelayoutBatch(IWindow* window) : top(window ? window->layoutRoot() : nullptr)
{
    if (top)
        ++top->record()->relayoutHolds;
}

RelayoutBatch::~RelayoutBatch()
{
    if (!top)
        return;
    WindowRecord* r = top->record();
    if (--r->relayoutHolds > 0 || !r->relayoutPending)
        return;
    r->relayoutPending = false;
    // A window closed inside the batch has nothing left to lay out.
    if (!top->isDestroyed())
        top->doRelayout();
}
