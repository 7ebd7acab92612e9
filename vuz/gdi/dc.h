#pragma once
// IDC: the toolkit's drawing context over one Windows device context. It owns the
// selection of GDI objects: objects selected through it stay alive while selected, and
// the kinds that own their HDC put the DC's initial objects back before giving it up.
// All drawing operations are plain members; the kinds (borrowed HDC, window and screen
// DCs, the paint DC of WM_PAINT, and the double-buffering bitmap DC) differ only in how
// they obtain and give back the HDC.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IWindow;
class IBrush;
class IPen;
class IFont;
class IBitmap;
class IIcon;

class RUVELO_EXPORT IDC : public virtual IBase {
public:
    ~IDC() override;

    // ---- object selection ----
    // Each holds the selected object until it is replaced; the DC's own object of that
    // kind is remembered at the first selection so restoreObjects can put it back.
    bool selectBrush(IBrush* brush);
    bool selectPen(IPen* pen);
    // Selects the font's handle at the current DPI.
    bool selectFont(IFont* font);
    bool selectBitmap(IBitmap* bitmap);
    // Puts the initial object back for each kind with a held object (the holds stay).
    void restoreObjects();
    // restoreObjects, drops all holds, then SaveDC; returns the saved level.
    int saveDC();
    bool restoreDC(int level);
    IBrush* getBrush();
    IPen* getPen();
    IFont* getFont();
    HDC getHandle();
    HWND getWindowHandle();
    // A memory DC compatible with this one; null after a log line.
    IDC* createCompatibleDC();

    // ---- lines, rectangles and fills ----
    bool moveTo(int x, int y);
    bool moveTo(Point const& p);
    bool lineTo(int x, int y);
    bool lineTo(Point const& p);
    bool drawLine(int x1, int y1, int x2, int y2);
    bool drawLine(Point const& from, Point const& to);
    // Outline inside the rectangle: its last column and row are right - 1 and bottom - 1.
    bool drawRect(Rect const& r);
    // The light half of a 3-D frame (left and top edges) and the dark half.
    bool drawTopLeft(Rect const& r);
    bool drawBottomRight(Rect const& r);
    bool drawEdge(Rect const& r, int edge, int flags);
    bool drawFocusRect(Rect const& r);
    bool fillRect(Rect const& r, IBrush* brush);
    bool frameRect(Rect const& r, IBrush* brush);

    // ---- text ----
    bool getTextMetrics(TEXTMETRICA* metrics);
    Point getTextExtent(string const& text);
    // Also the extent after each character.
    Point getTextExtent(string const& text, vector<int>& ends);
    int getCharWidth(char c);
    int fitCharacters(string const& text, int maxWidth);
    bool textOut(int x, int y, string const& text);
    bool textOut(int x, int y, char const* text, int length);
    bool textOut(Point const& p, string const& text);
    // One line in the box from (x, y), width wide; right-aligned unless alignLeft.
    // Returns DrawTextExA's result.
    int drawText(int x, int y, char const* text, int length, int width, bool ellipsis, bool alignLeft);
    int drawText(int x, int y, string const& text, int width, bool ellipsis, bool alignLeft);
    int drawText(Point const& p, string const& text, int width, bool ellipsis, bool alignLeft);
    // Draws left-aligned, then returns the width the line took.
    int drawTextWidth(int x, int y, char const* text, int length, int width, bool ellipsis);
    int drawTextWidth(int x, int y, string const& text, int width, bool ellipsis);
    int drawTextWidth(Point const& p, string const& text, int width, bool ellipsis);
    // The text shortened with an end ellipsis to fit the width; its measured width goes
    // to usedWidth (may be null). Empty and 0 for a width of 0 or less.
    string fitText(string const& text, int width, int* usedWidth);
    bool setTextColor(Color const& c);
    bool setBkColor(Color const& c);
    Color getTextColor();
    // 1 transparent, 2 opaque.
    bool setBkMode(int mode);
    bool setROP2(int mode);

    // ---- icons and bitmaps ----
    bool drawIcon(int x, int y, IIcon* icon, int size);
    bool drawIcon(Point const& p, IIcon* icon, int size);
    bool drawDisabledIcon(int x, int y, IIcon* icon, int size);
    // Width and height of the bitmap.
    Point getBitmapInfo(IBitmap* bitmap);
    // Copies the bitmap from its origin into the rectangle.
    bool drawBitmap(Rect const& r, IBitmap* bitmap);
    // The colour of the bitmap at each point.
    bool getPixels(IBitmap* bitmap, vector<Point> const& points, vector<Color>& colours);
    bool blit(Rect const& destination, IDC* source, int rop, Point const& sourceOrigin);

    // ---- clipping and origins ----
    bool ptVisible(int x, int y);
    bool ptVisible(Point const& p);
    bool rectVisible(Rect const& r);
    // All zero when it cannot be had.
    Rect getClipBox();
    bool resetClip();
    bool intersectClipRect(Rect const& r);
    bool excludeClipRect(Rect const& r);
    bool offsetWindowOrg(int x, int y);
    bool offsetWindowOrg(Point const& p);
    bool offsetViewportOrg(int x, int y);
    bool offsetViewportOrg(Point const& p);

protected:
    IDC(HWND window, HDC hdc);
    void setHandle(HDC hdc);

private:
    IDC(IDC const&) = delete;
    IDC& operator=(IDC const&) = delete;
    struct State;
    State* state;
};

// A DC over a borrowed HDC (as handed over with WM_CTLCOLOR...): it neither restores the
// initial objects nor releases the HDC, so what it selected stays selected for the control.
RUVELO_EXPORT IDC* createDC(IWindow* window, HDC hdc);
// The screen's DC, or a window's (the screen's when the window is null or not realized).
RUVELO_EXPORT IDC* createScreenDC();
RUVELO_EXPORT IDC* createWindowDC(IWindow* window);
RUVELO_EXPORT IDC* createWindowDCEx(IWindow* window, HRGN clip, int flags);
// A DC to measure text and read font metrics with, never to draw on: the screen's kept
// DC. Windows measure alike on it (their fonts are made for the DPI by the toolkit), and
// under Wine a window's own DC is a round trip to the window server to get and another
// to release, for each label, box and edit measured in a layout.
RUVELO_EXPORT IDC* createMeasuringDC();
// The DC of WM_PAINT: BeginPaint now, EndPaint when the last reference goes.
RUVELO_EXPORT IDC* createPaintDC(IWindow* window);
// Buffers drawing meant for the area of the target off screen and copies it there with
// one BitBlt when released. Callers draw in the target's coordinates. Never fails: when
// no buffer can be made it draws straight into the target.
RUVELO_EXPORT IDC* createBitmapDC(IDC* target, Rect const& area);
// The same into a given bitmap (its extent is the area), copied to the target at the end.
RUVELO_EXPORT IDC* createBitmapDC(IDC* target, IBitmap* bitmap);
