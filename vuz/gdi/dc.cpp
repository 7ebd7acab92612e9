// IDC and its kinds. The drawing members are thin wrappers over GDI; what IDC adds is the
// bookkeeping of selected objects, so nothing the toolkit selected is deleted while still
// selected and every DC the toolkit owns goes back with its own objects in place.
#include "vuz/gdi/dc.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/window/window.h"

struct IDC::State {
    HWND window;
    HDC hdc;
    HGDIOBJ initialBrush = nullptr;
    HGDIOBJ initialPen = nullptr;
    HGDIOBJ initialFont = nullptr;
    HGDIOBJ initialBitmap = nullptr;
    Reference<IBrush> brush;
    Reference<IPen> pen;
    Reference<IFont> font;
    Reference<IBitmap> bitmap;
};

namespace {

RECT toRECT(Rect const& r)
{
    RECT rc = {r.left, r.top, r.right, r.bottom};
    return rc;
}

HWND handleOf(IWindow* window)
{
    return window && window->isRealized() ? window->getHandle() : nullptr;
}

// Selects a handle and takes over the hold of its object. The first selection of a kind
// records what the DC had selected before; later ones return the held object's own
// handle, which must not replace that record.
template <class T>
bool selectHeld(HDC hdc, HGDIOBJ handle, T* object, HGDIOBJ& initial, Reference<T>& held)
{
    HGDIOBJ previous = SelectObject(hdc, handle);
    if (!previous)
        return false;
    if (!held.get())
        initial = previous;
    held = object;
    return true;
}

// The same, with a warning line naming the operation when the selection fails.
template <class T>
bool selectHeldOrWarn(const char* operation, HDC hdc, HGDIOBJ handle, T* object, HGDIOBJ& initial,
                      Reference<T>& held)
{
    if (selectHeld(hdc, handle, object, initial, held))
        return true;
    cout << "WARNING: DC::" << operation << " failed f=" << (const void*)handle << endl;
    return false;
}

// The DC given to a WM_CTLCOLOR answer: borrowed, so neither restored nor released.
class BorrowedDC : public IDC {
public:
    BorrowedDC(HWND window, HDC hdc) : IDC(window, hdc) {}
};

// GetDC / GetDCEx of a window or the screen, or a memory DC.
class WindowDC : public IDC {
public:
    WindowDC(HWND window, HDC hdc, bool memory) : IDC(window, hdc), memory(memory) {}
    ~WindowDC() override
    {
        HDC hdc = getHandle();
        if (!hdc)
            return;
        restoreObjects();
        if (memory)
            DeleteDC(hdc);
        else
            ReleaseDC(getWindowHandle(), hdc);
    }

private:
    bool memory;
};

// The screen's DC, shared by every user on the windows' thread: each saves the DC's
// state when made and restores it when released, so that users nest as DCs of their
// own would, and none sees what another selected or set.
class ScreenDC : public IDC {
public:
    explicit ScreenDC(HDC hdc) : IDC(nullptr, hdc), saved(SaveDC(hdc)) {}
    ~ScreenDC() override
    {
        restoreObjects();
        if (saved)
            RestoreDC(getHandle(), saved);
    }

private:
    int saved;
};

class PaintDC : public IDC {
public:
    PaintDC(HWND window, HDC hdc, PAINTSTRUCT const& ps) : IDC(window, hdc), ps(ps) {}
    ~PaintDC() override
    {
        restoreObjects();
        EndPaint(getWindowHandle(), &ps);
    }

private:
    PAINTSTRUCT ps;
};

// The buffer of the paints: one bitmap kept for the run and grown to the largest area
// painted, rather than one made for every paint. Under Wine each bitmap made compatible
// with a window's DC asks the window server twice for the display's settings, and a
// table being filled is painted once per page of rows. Only one paint uses it at a time
// (a paint inside a paint makes its own), on the thread that made it; an area beyond
// kMaxKeptPixels also gets a bitmap of its own, so the buffer never holds more than
// that. Its pixels are whatever the last paint left: callers paint the whole area, as
// they had to over a new bitmap, whose pixels are not defined either.
const int kMaxKeptPixels = 2560 * 1600;
const int kKeptGrain = 64;  // grown in steps, so a window dragged larger is not a new bitmap a pixel

struct BackBuffer {
    Reference<IBitmap> bitmap;
    int width = 0;
    int height = 0;
    DWORD thread = 0;
    bool inUse = false;
};

BackBuffer& backBuffer()
{
    static BackBuffer buffer;
    return buffer;
}

void giveBackBuffer()
{
    backBuffer().inUse = false;
}

// The kept bitmap when it can take the area, grown if need be; null when this paint must
// make its own.
IBitmap* takeBackBuffer(HDC targetDC, int width, int height)
{
    BackBuffer& b = backBuffer();
    DWORD thread = GetCurrentThreadId();
    if (b.inUse || (b.thread && b.thread != thread) || width <= 0 || height <= 0)
        return nullptr;
    if (!b.bitmap || width > b.width || height > b.height) {
        int w = width > b.width ? (width + kKeptGrain - 1) / kKeptGrain * kKeptGrain : b.width;
        int h = height > b.height ? (height + kKeptGrain - 1) / kKeptGrain * kKeptGrain : b.height;
        if ((long long)w * h > kMaxKeptPixels)
            return nullptr;
        HBITMAP handle = CreateCompatibleBitmap(targetDC, w, h);
        if (!handle)
            return nullptr;
        b.bitmap = createBitmap(handle);
        b.width = w;
        b.height = h;
        b.thread = thread;
    }
    b.inUse = true;
    return b.bitmap.get();
}

// Draws into a memory bitmap and copies the area to the target on release. Without a
// memory DC or bitmap it draws straight into the target's HDC and copies nothing.
class BitmapDC : public IDC {
public:
    BitmapDC(IDC* target, HDC hdc, Rect const& area, IBitmap* bitmap, HGDIOBJ previousBitmap,
             bool kept = false)
        : IDC(target->getWindowHandle(), hdc), target(target), area(area), bitmap(bitmap),
          previousBitmap(previousBitmap), kept(kept)
    {}
    ~BitmapDC() override
    {
        restoreObjects();
        if (bitmap.get()) {
            HDC memory = getHandle();
            // BitBlt directly: blit would take a reference to this object while it is
            // being destroyed.
            BitBlt(target->getHandle(), area.left, area.top, area.width(), area.height(), memory, area.left,
                   area.top, SRCCOPY);
            SelectObject(memory, previousBitmap);
            DeleteDC(memory);
        }
        if (kept)
            giveBackBuffer();
    }

private:
    Reference<IDC> target;
    Rect area;
    Reference<IBitmap> bitmap;
    HGDIOBJ previousBitmap;
    bool kept;  // the paints' kept buffer, free again once copied
};

}  // namespace

// ---- construction ----

IDC::IDC(HWND window, HDC hdc) : state(new State)
{
    state->window = window;
    state->hdc = hdc;
}

IDC::~IDC()
{
    delete state;
}

void IDC::setHandle(HDC hdc)
{
    state->hdc = hdc;
}

IDC* createDC(IWindow* window, HDC hdc)
{
    return new BorrowedDC(handleOf(window), hdc);
}

IDC* createScreenDC()
{
    // Got once and kept: under Wine each GetDC of the screen costs about 100 us, and
    // laying out a window measures text through it hundreds of times.
    static HDC screen = nullptr;
    if (!screen)
        screen = GetDC(nullptr);
    if (!screen) {
        cout << "createScreenDC failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new ScreenDC(screen);
}

IDC* createWindowDC(IWindow* window)
{
    HWND handle = handleOf(window);
    if (!handle)
        return createScreenDC();
    HDC hdc = GetDC(handle);
    if (!hdc) {
        cout << "GetDC failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new WindowDC(handle, hdc, false);
}

IDC* createMeasuringDC()
{
    return createScreenDC();
}

IDC* createWindowDCEx(IWindow* window, HRGN clip, int flags)
{
    HWND handle = handleOf(window);
    HDC hdc = GetDCEx(handle, clip, (DWORD)flags);
    if (!hdc) {
        cout << "GetDCEx failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new WindowDC(handle, hdc, false);
}

IDC* IDC::createCompatibleDC()
{
    HDC hdc = CreateCompatibleDC(state->hdc);
    if (!hdc) {
        cout << "createCompatibleDC failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new WindowDC(state->window, hdc, true);
}

IDC* createPaintDC(IWindow* window)
{
    HWND handle = handleOf(window);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(handle, &ps);
    if (!hdc)
        return nullptr;
    return new PaintDC(handle, hdc, ps);
}

IDC* createBitmapDC(IDC* target, Rect const& requested)
{
    Rect area = requested.intersect(target->getClipBox());
    HDC targetDC = target->getHandle();
    HDC memory = CreateCompatibleDC(targetDC);
    if (!memory) {
        cout << "CreateCompatibleDC failed for BitmapDC" << endl;
        return new BitmapDC(target, targetDC, area, nullptr, nullptr);
    }
    // Only a window's paint takes the kept buffer: it is made in the format of the DC it
    // is first made for, and a window's DC has the display's (a memory DC may hold a
    // one-bit bitmap).
    IBitmap* kept = target->getWindowHandle() && GetObjectType(targetDC) == OBJ_DC
                        ? takeBackBuffer(targetDC, area.width(), area.height())
                        : nullptr;
    if (kept) {
        HGDIOBJ previous = SelectObject(memory, kept->getHandle());
        OffsetWindowOrgEx(memory, area.left, area.top, nullptr);
        return new BitmapDC(target, memory, area, kept, previous, true);
    }
    HBITMAP handle = CreateCompatibleBitmap(targetDC, area.width(), area.height());
    if (!handle) {
        cout << "CreateCompatibleBitmap failed for BitmapDC" << endl;
        DeleteDC(memory);
        return new BitmapDC(target, targetDC, area, nullptr, nullptr);
    }
    IBitmap* bitmap = createBitmap(handle);
    HGDIOBJ previous = SelectObject(memory, handle);
    // Callers draw in the target's coordinates: the area's corner is the bitmap's origin.
    OffsetWindowOrgEx(memory, area.left, area.top, nullptr);
    return new BitmapDC(target, memory, area, bitmap, previous);
}

IDC* createBitmapDC(IDC* target, IBitmap* bitmap)
{
    Reference<IBitmap> hold(bitmap);
    HDC targetDC = target->getHandle();
    HDC memory = CreateCompatibleDC(targetDC);
    if (!memory) {
        cout << "CreateCompatibleDC failed for BitmapDC" << endl;
        return new BitmapDC(target, targetDC, target->getClipBox(), nullptr, nullptr);
    }
    HGDIOBJ previous = SelectObject(memory, bitmap->getHandle());
    RECT rc = {0, 0, 0, 0};
    GetClipBox(memory, &rc);
    Rect area;
    area.left = rc.left;
    area.top = rc.top;
    area.right = rc.right;
    area.bottom = rc.bottom;
    OffsetWindowOrgEx(memory, area.left, area.top, nullptr);
    return new BitmapDC(target, memory, area, bitmap, previous);
}

// ---- object selection ----

bool IDC::selectBrush(IBrush* brush)
{
    if (!brush)
        return false;
    return selectHeld(state->hdc, brush->getHandle(), brush, state->initialBrush, state->brush);
}

bool IDC::selectPen(IPen* pen)
{
    if (!pen)
        return false;
    return selectHeld(state->hdc, pen->getHandle(), pen, state->initialPen, state->pen);
}

bool IDC::selectFont(IFont* font)
{
    if (!font)
        return false;
    return selectHeldOrWarn("selectFont", state->hdc, font->getHandle(), font, state->initialFont,
                            state->font);
}

bool IDC::selectBitmap(IBitmap* bitmap)
{
    if (!bitmap)
        return false;
    return selectHeldOrWarn("selectBitmap", state->hdc, bitmap->getHandle(), bitmap, state->initialBitmap,
                            state->bitmap);
}

void IDC::restoreObjects()
{
    if (state->brush.get())
        SelectObject(state->hdc, state->initialBrush);
    if (state->pen.get())
        SelectObject(state->hdc, state->initialPen);
    if (state->font.get())
        SelectObject(state->hdc, state->initialFont);
    if (state->bitmap.get())
        SelectObject(state->hdc, state->initialBitmap);
}

int IDC::saveDC()
{
    restoreObjects();
    state->brush = nullptr;
    state->pen = nullptr;
    state->font = nullptr;
    state->bitmap = nullptr;
    return SaveDC(state->hdc);
}

bool IDC::restoreDC(int level)
{
    return RestoreDC(state->hdc, level) != 0;
}

IBrush* IDC::getBrush()
{
    return state->brush.get();
}

IPen* IDC::getPen()
{
    return state->pen.get();
}

IFont* IDC::getFont()
{
    return state->font.get();
}

HDC IDC::getHandle()
{
    return state->hdc;
}

HWND IDC::getWindowHandle()
{
    return state->window;
}

// ---- lines, rectangles and fills ----

bool IDC::moveTo(int x, int y)
{
    return MoveToEx(state->hdc, x, y, nullptr) != 0;
}

bool IDC::moveTo(Point const& p)
{
    return moveTo(p.x, p.y);
}

bool IDC::lineTo(int x, int y)
{
    return LineTo(state->hdc, x, y) != 0;
}

bool IDC::lineTo(Point const& p)
{
    return lineTo(p.x, p.y);
}

bool IDC::drawLine(int x1, int y1, int x2, int y2)
{
    return moveTo(x1, y1) && lineTo(x2, y2);
}

bool IDC::drawLine(Point const& from, Point const& to)
{
    return drawLine(from.x, from.y, to.x, to.y);
}

bool IDC::drawRect(Rect const& r)
{
    return moveTo(r.left, r.top) && lineTo(r.right - 1, r.top) && lineTo(r.right - 1, r.bottom - 1) &&
           lineTo(r.left, r.bottom - 1) && lineTo(r.left, r.top);
}

bool IDC::drawTopLeft(Rect const& r)
{
    return moveTo(r.left, r.bottom - 1) && lineTo(r.left, r.top) && lineTo(r.right - 1, r.top);
}

bool IDC::drawBottomRight(Rect const& r)
{
    return moveTo(r.right - 1, r.top) && lineTo(r.right - 1, r.bottom - 1) && lineTo(r.left, r.bottom - 1);
}

bool IDC::drawEdge(Rect const& r, int edge, int flags)
{
    RECT rc = toRECT(r);
    return DrawEdge(state->hdc, &rc, (UINT)edge, (UINT)flags) != 0;
}

bool IDC::drawFocusRect(Rect const& r)
{
    RECT rc = toRECT(r);
    return DrawFocusRect(state->hdc, &rc) != 0;
}

bool IDC::fillRect(Rect const& r, IBrush* brush)
{
    if (!brush)
        return false;
    Reference<IBrush> hold(brush);
    RECT rc = toRECT(r);
    return FillRect(state->hdc, &rc, brush->getHandle()) != 0;
}

bool IDC::frameRect(Rect const& r, IBrush* brush)
{
    if (!brush)
        return false;
    Reference<IBrush> hold(brush);
    RECT rc = toRECT(r);
    return FrameRect(state->hdc, &rc, brush->getHandle()) != 0;
}

// ---- text ----

bool IDC::getTextMetrics(TEXTMETRICA* metrics)
{
    return GetTextMetricsA(state->hdc, metrics) != 0;
}

Point IDC::getTextExtent(string const& text)
{
    SIZE size = {0, 0};
    if (!GetTextExtentExPointA(state->hdc, text.c_str(), (int)text.length(), 0, nullptr, nullptr, &size))
        return Point();
    return Point(size.cx, size.cy);
}

Point IDC::getTextExtent(string const& text, vector<int>& ends)
{
    ends.resize(text.length(), 0);
    SIZE size = {0, 0};
    if (!GetTextExtentExPointA(state->hdc, text.c_str(), (int)text.length(), 0, nullptr, ends.data(), &size))
        return Point();
    return Point(size.cx, size.cy);
}

int IDC::getCharWidth(char c)
{
    // Characters are bytes of the ANSI code page: pass the byte's value, not a sign-
    // extended one.
    UINT code = (unsigned char)c;
    INT width = 0;
    if (GetCharWidth32A(state->hdc, code, code, &width))
        return width;
    if (GetCharWidthA(state->hdc, code, code, &width))
        return width;
    return 0;
}

int IDC::fitCharacters(string const& text, int maxWidth)
{
    INT fit = 0;
    SIZE size;
    if (!GetTextExtentExPointA(state->hdc, text.c_str(), (int)text.length(), maxWidth, &fit, nullptr, &size))
        return 0;
    return fit;
}

bool IDC::textOut(int x, int y, string const& text)
{
    return textOut(x, y, text.c_str(), (int)text.length());
}

bool IDC::textOut(int x, int y, char const* text, int length)
{
    return TextOutA(state->hdc, x, y, text, length) != 0;
}

bool IDC::textOut(Point const& p, string const& text)
{
    return textOut(p.x, p.y, text);
}

int IDC::drawText(int x, int y, char const* text, int length, int width, bool ellipsis, bool alignLeft)
{
    RECT rc = {x, y, x + width, y + 16384};
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | (ellipsis ? DT_END_ELLIPSIS : 0) | (alignLeft ? 0 : DT_RIGHT);
    // Without DT_MODIFYSTRING the text is only read.
    return DrawTextExA(state->hdc, const_cast<char*>(text), length, &rc, flags, nullptr);
}

int IDC::drawText(int x, int y, string const& text, int width, bool ellipsis, bool alignLeft)
{
    return drawText(x, y, text.c_str(), (int)text.length(), width, ellipsis, alignLeft);
}

int IDC::drawText(Point const& p, string const& text, int width, bool ellipsis, bool alignLeft)
{
    return drawText(p.x, p.y, text, width, ellipsis, alignLeft);
}

int IDC::drawTextWidth(int x, int y, char const* text, int length, int width, bool ellipsis)
{
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | (ellipsis ? DT_END_ELLIPSIS : 0);
    RECT rc = {x, y, x + width, y + 16384};
    DrawTextExA(state->hdc, const_cast<char*>(text), length, &rc, flags, nullptr);
    RECT measured = {x, y, x + width, y + 16384};
    DrawTextExA(state->hdc, const_cast<char*>(text), length, &measured, flags | DT_CALCRECT, nullptr);
    return measured.right - measured.left;
}

int IDC::drawTextWidth(int x, int y, string const& text, int width, bool ellipsis)
{
    return drawTextWidth(x, y, text.c_str(), (int)text.length(), width, ellipsis);
}

int IDC::drawTextWidth(Point const& p, string const& text, int width, bool ellipsis)
{
    return drawTextWidth(p.x, p.y, text, width, ellipsis);
}

string IDC::fitText(string const& text, int width, int* usedWidth)
{
    if (usedWidth)
        *usedWidth = 0;
    if (width <= 0)
        return string();
    // DT_MODIFYSTRING writes the shortened text back, ellipsis and terminator included:
    // give it room for them.
    uint32_t length = text.length();
    char* copy = (char*)calloc((size_t)length + 6, 1);
    if (!copy)
        return string();
    memcpy(copy, text.c_str(), length);
    RECT rc = {0, 0, width + 1, 16384};
    const UINT flags = DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE;
    int result = DrawTextExA(state->hdc, copy, (int)length, &rc, flags, nullptr);
    string fitted;
    if (result) {
        fitted = string(copy, (uint32_t)strnlen(copy, (size_t)length + 5));
        if (usedWidth)
            *usedWidth = rc.right - rc.left;
    }
    free(copy);
    return fitted;
}

bool IDC::setTextColor(Color const& c)
{
    return SetTextColor(state->hdc, c.value) != CLR_INVALID;
}

bool IDC::setBkColor(Color const& c)
{
    return SetBkColor(state->hdc, c.value) != CLR_INVALID;
}

Color IDC::getTextColor()
{
    Color c;
    c.value = GetTextColor(state->hdc);
    return c;
}

bool IDC::setBkMode(int mode)
{
    return SetBkMode(state->hdc, mode) != 0;
}

bool IDC::setROP2(int mode)
{
    return SetROP2(state->hdc, mode) != 0;
}

// ---- icons and bitmaps ----

bool IDC::drawIcon(int x, int y, IIcon* icon, int size)
{
    if (!icon)
        return false;
    if (icon->drawDirect(state->hdc, x, y, size))
        return true;
    return DrawIconEx(state->hdc, x, y, icon->getHandle(size), size, size, 0, nullptr, DI_NORMAL) != 0;
}

bool IDC::drawIcon(Point const& p, IIcon* icon, int size)
{
    return drawIcon(p.x, p.y, icon, size);
}

bool IDC::drawDisabledIcon(int x, int y, IIcon* icon, int size)
{
    if (!icon)
        return false;
    return drawIcon(x, y, icon->getGreyed(), size);
}

Point IDC::getBitmapInfo(IBitmap* bitmap)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (!bitmap || !GetDIBits(state->hdc, bitmap->getHandle(), 0, 0, nullptr, &info, DIB_RGB_COLORS))
        return Point();
    return Point(info.bmiHeader.biWidth, info.bmiHeader.biHeight);
}

bool IDC::drawBitmap(Rect const& r, IBitmap* bitmap)
{
    if (!bitmap)
        return false;
    HDC memory = CreateCompatibleDC(state->hdc);
    if (!memory)
        return false;
    HGDIOBJ previous = SelectObject(memory, bitmap->getHandle());
    bool ok = BitBlt(state->hdc, r.left, r.top, r.width(), r.height(), memory, 0, 0, SRCCOPY) != 0;
    SelectObject(memory, previous);
    DeleteDC(memory);
    return ok;
}

bool IDC::getPixels(IBitmap* bitmap, vector<Point> const& points, vector<Color>& colours)
{
    colours.resize(points.size(), Color());
    if (!bitmap)
        return false;
    HDC memory = CreateCompatibleDC(state->hdc);
    if (!memory)
        return false;
    HGDIOBJ previous = SelectObject(memory, bitmap->getHandle());
    for (uint32_t i = 0; i < points.size(); ++i)
        colours[i].value = GetPixel(memory, points[i].x, points[i].y);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return true;
}

bool IDC::blit(Rect const& destination, IDC* source, int rop, Point const& sourceOrigin)
{
    if (!source)
        return false;
    Reference<IDC> hold(source);
    return BitBlt(state->hdc, destination.left, destination.top, destination.width(), destination.height(),
                  source->getHandle(), sourceOrigin.x, sourceOrigin.y, (DWORD)rop) != 0;
}

// ---- clipping and origins ----

bool IDC::ptVisible(int x, int y)
{
    return PtVisible(state->hdc, x, y) > 0;
}

bool IDC::ptVisible(Point const& p)
{
    return ptVisible(p.x, p.y);
}

bool IDC::rectVisible(Rect const& r)
{
    RECT rc = toRECT(r);
    return RectVisible(state->hdc, &rc) != 0;
}

Rect IDC::getClipBox()
{
    RECT rc;
    Rect r;
    if (GetClipBox(state->hdc, &rc) == ERROR)
        return r;
    r.left = rc.left;
    r.top = rc.top;
    r.right = rc.right;
    r.bottom = rc.bottom;
    return r;
}

bool IDC::resetClip()
{
    return SelectClipRgn(state->hdc, nullptr) != ERROR;
}

bool IDC::intersectClipRect(Rect const& r)
{
    return IntersectClipRect(state->hdc, r.left, r.top, r.right, r.bottom) != ERROR;
}

bool IDC::excludeClipRect(Rect const& r)
{
    return ExcludeClipRect(state->hdc, r.left, r.top, r.right, r.bottom) != ERROR;
}

bool IDC::offsetWindowOrg(int x, int y)
{
    return OffsetWindowOrgEx(state->hdc, x, y, nullptr) != 0;
}

bool IDC::offsetWindowOrg(Point const& p)
{
    return offsetWindowOrg(p.x, p.y);
}

bool IDC::offsetViewportOrg(int x, int y)
{
    return OffsetViewportOrgEx(state->hdc, x, y, nullptr) != 0;
}

bool IDC::offsetViewportOrg(Point const& p)
{
    return offsetViewportOrg(p.x, p.y);
}
