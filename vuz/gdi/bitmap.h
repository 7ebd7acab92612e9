#pragma once
// A reference-counted bitmap; the last release deletes the Windows bitmap unless it has
// been detached (handed to someone else, such as the shell's drag image).
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IBitmap : public virtual IBase {
public:
    explicit IBitmap(HBITMAP handle) : handle(handle) {}
    ~IBitmap() override;

    HBITMAP getHandle() const { return handle; }
    // Forgets the handle: destruction then deletes nothing.
    void detach() { handle = nullptr; }

private:
    IBitmap(IBitmap const&) = delete;
    IBitmap& operator=(IBitmap const&) = delete;
    HBITMAP handle;
};

// Takes ownership of the handle.
RUVELO_EXPORT IBitmap* createBitmap(HBITMAP handle);
// A bitmap resource; null after "Bitmap not found id=" when it is missing.
RUVELO_EXPORT IBitmap* loadBitmap(HINSTANCE instance, int id);
