#pragma once
// A reference-counted pen; the last release deletes the Windows pen.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"

class RUVELO_EXPORT IPen : public virtual IBase {
public:
    explicit IPen(HPEN handle) : handle(handle) {}
    ~IPen() override;

    HPEN getHandle() const { return handle; }

private:
    IPen(IPen const&) = delete;
    IPen& operator=(IPen const&) = delete;
    HPEN handle;
};

// The stock pen is not checked: GetStockObject of a valid index cannot fail.
RUVELO_EXPORT IPen* createStockPen(int index);
// Null on failure, after "CreatePen failed error=" and the Windows error code.
RUVELO_EXPORT IPen* createPen(int style, int width, Color const& color);
// A solid pen one pixel wide.
RUVELO_EXPORT IPen* createPen(Color const& color);
