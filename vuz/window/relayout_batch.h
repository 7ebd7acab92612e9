#pragma once
// A run of changes to one window that each ask for a relayout (buttons shown and
// hidden, fields enabled, a status set) laid out once at its end: every relayout of
// the whole window measures and places all of it again.
#include "foundation/base.h"
#include "foundation/export.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT RelayoutBatch {
public:
    // Holds the relayouts of the window's top window (IWindow::layoutRoot) until the
    // batch ends; batches nest, and the last to end lays out when one was asked for.
    explicit RelayoutBatch(IWindow* window);
    ~RelayoutBatch();
    RelayoutBatch(const RelayoutBatch&) = delete;
    RelayoutBatch& operator=(const RelayoutBatch&) = delete;

private:
    Reference<IWindow> top;
};
