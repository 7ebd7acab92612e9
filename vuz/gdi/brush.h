#pragma once
// A reference-counted brush. The last release deletes the Windows brush (stock brushes
// passed in are left alone by Windows).
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"

// Derives from IBase directly: a brush is never combined with another interface.
class RUVELO_EXPORT IBrush : public IBase {
public:
    explicit IBrush(HBRUSH handle) : handle(handle) {}
    ~IBrush() override;
    void* cast(unsigned id) override;

    HBRUSH getHandle() const { return handle; }

private:
    IBrush(IBrush const&) = delete;
    IBrush& operator=(IBrush const&) = delete;
    HBRUSH handle;
};

// Null on failure, after a log line ending in the Windows error code.
RUVELO_EXPORT IBrush* createStockBrush(int index);
RUVELO_EXPORT IBrush* createSolidBrush(Color const& color);
RUVELO_EXPORT IBrush* createHatchBrush(int style, Color const& color);
// From a bitmap resource; the loaded bitmap is deleted once the brush has its copy.
RUVELO_EXPORT IBrush* createPatternBrush(HINSTANCE instance, int id);
