#pragma once
// A font that remembers its point size and follows the process-wide DPI: asking it for
// its handle after a DPI change re-creates the Windows font at the new DPI.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IFont : public virtual IBase {
public:
    // Takes ownership of the handle; dpi is the DPI the handle was made for.
    IFont(HFONT handle, int size, int dpi);
    ~IFont() override;

    // The font at the current DPI (re-created first when the DPI changed); null when
    // the font has no handle.
    HFONT getHandle();
    // Size in points, as given to the factory.
    int getSize() const;
    // The DPI of the current handle.
    int getHandleDpi() const;

private:
    IFont(IFont const&) = delete;
    IFont& operator=(IFont const&) = delete;
    struct Record;
    Record* rec;
};

// Wraps an existing font of the given size; its DPI is the current DPI as it stands
// (not initialised first).
RUVELO_EXPORT IFont* createFont(HFONT handle, int size);
// A new font of size points at the current DPI; null after "CreateFont failed error=".
RUVELO_EXPORT IFont* createFont(int size, bool bold, bool italic, bool fixed, int charset);
// The default GUI font at 11 points, and its bold and italic forms; the ANSI fixed font.
// Singletons, made on first request and kept for the life of the process.
RUVELO_EXPORT IFont* getDefaultGUIFont();
RUVELO_EXPORT IFont* getDefaultBoldFont();
RUVELO_EXPORT IFont* getDefaultItalicFont();
RUVELO_EXPORT IFont* getAnsiFixedFont();
// True when "W" and "i" measure the same in the font.
RUVELO_EXPORT bool isMonospaced(IFont* font);
