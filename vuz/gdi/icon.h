#pragma once
// Icons in up to four pixel sizes (16, 20, 24, 32) with an optional greyed companion for
// disabled states; cursors are icons too.
#include <stdint.h>
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"

class RUVELO_EXPORT IIcon : public virtual IBase {
public:
    // The four images by size (each may be null) and the greyed companion (may be null).
    IIcon(HICON icon16, HICON icon20, HICON icon24, HICON icon32, IIcon* greyed);
    ~IIcon() override;

    // The image for a requested size: the first present of
    //   16 or less: 16, 20, 24, 32;  17 to 20: 20, 16, 24, 32;
    //   21 to 24: 24, 32, 16;        more than 24: 32, 16;
    // null when none of those exists.
    HICON getHandle(int size);
    // The greyed companion, or this icon itself when it has none.
    IIcon* getGreyed();
    // The 16-pixel image (a window class's icon).
    HICON getSmallHandle();
    // Draws the image getHandle(size) would give, size pixels square (its own size for
    // 0), by blending its pixels (makeBlendable) without making its handle; false when
    // this icon cannot, and its handle is to be drawn instead.
    bool drawDirect(HDC hdc, int x, int y, int size);

protected:
    // An icon whose images are made one by one as they are first asked for (makeImage),
    // and its greyed companion likewise (makeGreyed): making an image costs the window
    // system a round of calls, and of the images a program is handed most are never
    // drawn, or drawn long after. `unmade` has bit n set for each image slot n (16, 20,
    // 24, 32) that makeImage can make; `greyedToMake` says makeGreyed gives a companion.
    IIcon(unsigned unmade, bool greyedToMake);
    virtual HICON makeImage(int) { return nullptr; }
    // The image of a slot that makeImage can make, for drawDirect: a top-down 32-bit
    // bitmap whose colours are multiplied by their opacity, and its size; null when it
    // cannot be made. Made once a slot, and deleted with the icon.
    virtual HBITMAP makeBlendable(int, Point*) { return nullptr; }
    // A bitmap of that size for makeBlendable, its 32-bit pixels top row first at
    // *pixels; null when it cannot be made.
    static HBITMAP newBlendable(int width, int height, uint32_t** pixels);
    virtual IIcon* makeGreyed() { return nullptr; }

    struct Images {
        HICON icon[4];  // 16, 20, 24, 32
        HBITMAP blendable[4];
        int blendableWidth[4], blendableHeight[4];
    };
    // Frees the image record; the cursor subclass destroys its handle itself first.
    void dropImages();
    Images* images;

private:
    IIcon(IIcon const&) = delete;
    IIcon& operator=(IIcon const&) = delete;
    HICON image(int slot);
    // The image slots getHandle tries for a size, in order, ending with -1.
    static const int* slotsFor(int size);
    // Whether the slot holds an image or makeImage can make it.
    bool hasImage(int slot) const;
    Reference<IIcon> greyed;
    unsigned unmade;
    bool greyedToMake;
};

// Icon resources: 16 x 16 from id, 20 from id + 1000, 24 from id + 2000, 32 from
// id + 3000. Null (after "Icon not found instance=...") when the 16-pixel one is missing.
RUVELO_EXPORT IIcon* loadIcon(HINSTANCE instance, int id);
// 4- or 8-bit bitmap resources, palette mapped to the current system colours and the
// colour (255, 192, 192) transparent; same id scheme. The 16-pixel bitmap must exist
// (its absence is a programming error). A greyId other than 0 loads the greyed companion.
RUVELO_EXPORT IIcon* loadIconFromBitmap(HINSTANCE instance, int id, int greyId);
// A cursor resource (32 x 32), null after "Cursor not found instance=..." when missing.
RUVELO_EXPORT IIcon* loadCursor(HINSTANCE instance, int id);
// A system cursor such as IDC_ARROW; null without a message when missing.
RUVELO_EXPORT IIcon* loadCursor(char const* name);
