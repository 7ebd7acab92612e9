// Fonts that follow the DPI: each remembers its size in points and the DPI its handle was
// made for, and is re-created lazily when it is next asked for after a DPI change.
#include "vuz/gdi/font.h"

#include <stdlib.h>

#include "foundation/base.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"

struct IFont::Record {
    HFONT handle;
    int size;
    int dpi;
    // Handles of earlier DPIs that a device context still had selected when they were
    // replaced (Windows refuses to delete a selected font); deleted once it lets go.
    vector<HFONT>* retired;
};

namespace {

int heightFor(int size, int dpi)
{
    return -(size * dpi / 96);
}

// One of the four default fonts: a stock font's description at the given height and
// style, kept for the life of the process.
IFont* defaultFont(IFont*& slot, int stock, int dpi, int weight, bool italic)
{
    if (!slot) {
        LOGFONTW lf;
        GetObjectW(GetStockObject(stock), sizeof lf, &lf);
        lf.lfHeight = heightFor(11, dpi);
        if (weight)
            lf.lfWeight = weight;
        if (italic)
            lf.lfItalic = 1;
        slot = new IFont(CreateFontIndirectW(&lf), 11, dpi);
        slot->retain();  // never released: the defaults live as long as the process
    }
    return slot;
}

IFont* guiFont = nullptr;
IFont* boldFont = nullptr;
IFont* italicFont = nullptr;
IFont* fixedFont = nullptr;

}  // namespace

IFont::IFont(HFONT handle, int size, int dpi) : rec((Record*)malloc(sizeof(Record)))
{
    rec->handle = handle;
    rec->size = size;
    rec->dpi = dpi;
    rec->retired = nullptr;
}

namespace {
// Deletes what it can of the retired handles; the list goes when it is empty.
void deleteRetired(vector<HFONT>*& retired)
{
    if (!retired)
        return;
    for (uint32_t i = retired->size(); i > 0; --i)
        if (DeleteObject((*retired)[i - 1]))
            retired->erase(retired->begin() + (i - 1));
    if (retired->empty()) {
        delete retired;
        retired = nullptr;
    }
}
}  // namespace

IFont::~IFont()
{
    cout << "WARNING: deleting font h=" << (const void*)rec->handle << endl;
    if (rec->handle)
        DeleteObject(rec->handle);
    deleteRetired(rec->retired);
    delete rec->retired;
    free(rec);
}

HFONT IFont::getHandle()
{
    if (!rec->handle)
        return nullptr;
    deleteRetired(rec->retired);
    int dpi = getDpi();
    if (rec->dpi != dpi) {
        cout << "rescale font " << rec->dpi << " to " << dpi << endl;
        LOGFONTW lf;
        GetObjectW(rec->handle, sizeof lf, &lf);
        lf.lfHeight = heightFor(rec->size, dpi);
        HFONT made = CreateFontIndirectW(&lf);
        if (!made) {
            // Keep drawing at the old size rather than with no font at all.
            cout << "CreateFont failed error=" << (unsigned)GetLastError() << endl;
            return rec->handle;
        }
        if (!DeleteObject(rec->handle)) {
            if (!rec->retired)
                rec->retired = new vector<HFONT>();
            rec->retired->push_back(rec->handle);
        }
        rec->handle = made;
        rec->dpi = dpi;
    }
    return rec->handle;
}

int IFont::getSize() const
{
    return rec->size;
}

int IFont::getHandleDpi() const
{
    return rec->dpi;
}

IFont* createFont(HFONT handle, int size)
{
    // The DPI as it stands, even 0: the handle is re-created once the DPI is known.
    return new IFont(handle, size, getDpiIfKnown());
}

IFont* createFont(int size, bool bold, bool italic, bool fixed, int charset)
{
    int dpi = initDpi();
    HFONT h = CreateFontA(heightFor(size, dpi), 0, 0, 0, bold ? 700 : 400, italic, 0, 0, charset, 0, 0,
                          DRAFT_QUALITY, fixed ? 0x31 : 2, nullptr);
    if (!h) {
        cout << "CreateFont failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new IFont(h, size, dpi);
}

IFont* getDefaultGUIFont()
{
    return defaultFont(guiFont, DEFAULT_GUI_FONT, initDpi(), 0, false);
}

IFont* getDefaultBoldFont()
{
    return defaultFont(boldFont, DEFAULT_GUI_FONT, initDpi(), 700, false);
}

IFont* getDefaultItalicFont()
{
    return defaultFont(italicFont, DEFAULT_GUI_FONT, initDpi(), 0, true);
}

IFont* getAnsiFixedFont()
{
    return defaultFont(fixedFont, ANSI_FIXED_FONT, getDpiIfKnown(), 0, false);
}

bool isMonospaced(IFont* font)
{
    Reference<IDC> dc = createScreenDC();
    if (!dc.get())
        return false;
    dc->selectFont(font);
    Point w = dc->getTextExtent(string("W"));
    Point i = dc->getTextExtent(string("i"));
    return w.x == i.x && w.y == i.y;
}
