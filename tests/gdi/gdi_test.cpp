// Drawing on a real display under the test harness: device contexts, fonts and the DPI
// table, icons and sprite sheets. Pixels are probed where the toolkit promises something
// (a colour at a place, a size), never compared with whole reference images.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/base.h"
#include "tests/gdi/log_capture.h"
#include "tests/gdi/png_writer.h"
#include "tests/gdi/screen.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/gdi/sprite.h"
#include "vuz/window/window.h"

namespace {

// Draws through the toolkit's DC wrappers into memory canvases, onto the screen's DC and into real
// windows, then reads back pixels, GDI handles, reference counts and captured log text. The
// current DPI is program-wide state that fonts, scaling and em sizes read, so the Gdi fixture
// resets it around its tests. Many tests put a DC in an inner block: releasing it is what restores
// objects, drops holds or copies a buffer to its target, and the checks after the block see that
// effect. WindowTarget supplies the window, toolkit window and DC for the buffered window paints,
// whose results are read from a screenshot.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kMagenta = RGB(255, 0, 255);

// A toolkit window over a plain native window, so the DC factories see a realized window.
class AttachedWindow : public IWindow {
public:
    // A null handle is allowed and gives an unrealized window, which WindowDcOfNoWindowIsTheScreen
    // relies on.
    explicit AttachedWindow(HWND hwnd) { attachTo(hwnd, false); }
    ~AttachedWindow() override { detach(); }
};

// A white window on the screen, the toolkit window over it and a DC of that window.
struct WindowTarget {
    // Position and size are on the screen. A Screenshot taken with the same four numbers therefore
    // has the window's own coordinates: pixel (10, 10) of the shot is point (10, 10) of the
    // window.
    WindowTarget(int x, int y, int width, int height)
        : window(x, y, width, height, kWhite), attached(new AttachedWindow(window.handle())),
          dc(createWindowDC(attached.get()))
    {}
    // The order of these members matters. They are built top down, as attached needs the window's
    // handle and dc needs attached, and destroyed bottom up, so the DC is released first and the
    // native window goes last.
    ScreenWindow window;
    Reference<IWindow> attached;
    Reference<IDC> dc;
};

// Every test starts and ends at 96 DPI.
class Gdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setDpi writes a log line of its own; the capture keeps it out of the test output and
        // ends with this method.
        LogCapture quiet;
        setDpi(96, 96);
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT, so a test that stopped at 192 DPI does not pass that on
        // to the next one.
        LogCapture quiet;
        setDpi(96, 96);
    }
};

// Asks GDI what the handle really holds instead of asking the toolkit font. The struct starts
// zeroed, so a handle GDI cannot read shows up as height 0. A negative lfHeight is a character
// height, a positive one would be a cell height.
LOGFONTW logFontOf(HFONT h)
{
    LOGFONTW lf = {};
    GetObjectW(h, sizeof lf, &lf);
    return lf;
}

// ---- DPI table and scaling -----------------------------------------------------------

TEST_F(Gdi, SnapDpiFollowsTheTable)
{
    // The ranges are inclusive and join without gaps from -50 to 400. Between two entries the
    // lower part snaps up and the upper part snaps down: 73 gives 96, but 95 gives 72. A value
    // just off an entry thus moves to the neighbouring entry rather than back to where it came
    // from.
    struct Range {
        int from, to, result;
    } table[] = {{-50, 72, 72},   {73, 83, 96},    {84, 95, 72},    {96, 96, 96},    {97, 107, 120},
                 {108, 119, 96},  {120, 120, 120}, {121, 131, 144}, {132, 143, 120}, {144, 144, 144},
                 {145, 167, 192}, {168, 191, 144}, {192, 400, 192}};
    for (const Range& r : table)
        for (int d = r.from; d <= r.to; ++d)
            EXPECT_EQ(snapDpi(d), r.result) << d;
    // Checks the property that makes stepping by one work. From 96, 97 snaps up to 120, and 119
    // snaps back down to 96.
    for (int e : {72, 96, 120, 144}) {
        EXPECT_GT(snapDpi(e + 1), e);
        EXPECT_EQ(snapDpi(snapDpi(e + 1) - 1), e);
    }
}

TEST_F(Gdi, RescaleStepsThroughTheTableAndStaysInside)
{
    LogCapture log;
    // Two steps up: 96 to 120 to 144.
    EXPECT_EQ(rescaleDPI(96, 2), 144);
    EXPECT_EQ(rescaleDPI(96, -1), 72);
    // Steps beyond either end of the table stop there: five down from 96 end at 72, and three up
    // from 120 pass 144 and stop at 192.
    EXPECT_EQ(rescaleDPI(96, -5), 72);
    EXPECT_EQ(rescaleDPI(120, 3), 192);
    EXPECT_EQ(rescaleDPI(144, 1), 192);
    EXPECT_EQ(rescaleDPI(96, 0x7FFFFFFF), 192);
    // The smallest int, written as a subtraction because its magnitude does not fit an int
    // literal. It has no positive counterpart, so a step count that is simply negated would
    // overflow here.
    EXPECT_EQ(rescaleDPI(96, -0x7FFFFFFF - 1), 72);
    EXPECT_NE(log.text().find("rescaleDPI starting-dpi=96, zoom=2 result=144\n"), std::string::npos);
}

TEST_F(Gdi, ZoomCountsStepsFromTheStartingDpi)
{
    LogCapture log;
    // The first argument is the new DPI, the second the starting one from which getZoom counts
    // table steps: 96 to 120 to 144 makes 2.
    setDpi(144, 96);
    EXPECT_EQ(getZoom(), 2);
    setDpi(72, 96);
    EXPECT_EQ(getZoom(), -1);
    // With another starting DPI the count changes too: 72, 96, 120, 144, 192 is four steps.
    setDpi(192, 72);
    EXPECT_EQ(getZoom(), 4);
    EXPECT_NE(log.text().find("DPI CHANGED to 72\n"), std::string::npos);
}

TEST_F(Gdi, ScalingTruncates)
{
    LogCapture log;
    EXPECT_EQ(scaleToDpi(10), 10);
    setDpi(144, 96);
    EXPECT_EQ(scaleToDpi(10), 15);
    // -3 * 144 / 96 is -4.5. Truncation goes toward zero and gives -4, where rounding down would
    // give -5.
    EXPECT_EQ(scaleToDpi(-3), -4);
    EXPECT_EQ(scaleFromDpi(15), 10);
    EXPECT_EQ(scaleFromDpi(scaleToDpi(1)), 0);  // 1 -> 1 -> 0: both divisions truncate
    // The second Point is a size, not a corner: the rectangle runs from (2, 4) to (12, 24), and
    // its edges times 1.5 are 3, 6, 18 and 36.
    Rect r = scaleToDpi(Rect(Point(2, 4), Point(10, 20)));
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 18);
    EXPECT_EQ(r.bottom, 36);
    setDpi(120, 96);
    // The product 1000000000 * 120 is far beyond 32 bits although the result fits, so the
    // multiplication has to be done in a wider type before dividing by 96.
    EXPECT_EQ(scaleToDpi(1000000000), 1250000000);  // no overflow on the way
}

// ---- fonts -----------------------------------------------------------------------------

TEST_F(Gdi, FontHeightsFollowTheDpi)
{
    LogCapture log;
    // The size is the height at 96 DPI.
    Reference<IFont> font = createFont(11, false, false, false, DEFAULT_CHARSET);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(logFontOf(font->getHandle()).lfHeight, -11);
    const int dpis[] = {72, 96, 120, 144, 192};
    // 11 * dpi / 96, truncated and negated: 120 DPI gives 13.75 and so -13, 144 DPI gives 16.5 and
    // so -16.
    const int heights[] = {-8, -11, -13, -16, -22};
    for (int i = 0; i < 5; ++i) {
        setDpi(dpis[i], 96);
        // The same font object serves all five rounds while its handle follows the DPI, so
        // getHandle is asked again after setDpi. An HFONT kept from an earlier round would still
        // describe the old height.
        EXPECT_EQ(logFontOf(font->getHandle()).lfHeight, heights[i]) << dpis[i];
        EXPECT_EQ(logFontOf(getDefaultGUIFont()->getHandle()).lfHeight, heights[i]) << dpis[i];
        EXPECT_EQ(font->getHandleDpi(), dpis[i]);
    }
    // The third round writes this line, when the font goes from the 96 of the second round to 120.
    EXPECT_NE(log.text().find("rescale font 96 to 120\n"), std::string::npos) << log.text();
}

TEST_F(Gdi, DefaultFontsAreSingletonsWithTheirStyle)
{
    // Compares the pointers: both calls must return one shared object.
    EXPECT_EQ(getDefaultGUIFont(), getDefaultGUIFont());
    EXPECT_EQ(logFontOf(getDefaultBoldFont()->getHandle()).lfWeight, 700);
    EXPECT_EQ(logFontOf(getDefaultItalicFont()->getHandle()).lfItalic, 1);
    EXPECT_EQ(getDefaultGUIFont()->getSize(), 11);
    EXPECT_TRUE(isMonospaced(getAnsiFixedFont()));
    EXPECT_FALSE(isMonospaced(getDefaultGUIFont()));
}

TEST_F(Gdi, SelectingAFontAfterADpiChangeSelectsItAtTheNewDpi)
{
    LogCapture log;
    Reference<IFont> font = createFont(11, true, false, false, DEFAULT_CHARSET);
    // Both the font and the DC exist before the DPI changes, so selectFont cannot rely on the
    // handle made at 96 DPI.
    Reference<IDC> dc = createScreenDC();
    ASSERT_NE(dc.get(), nullptr);
    setDpi(120, 96);
    ASSERT_TRUE(dc->selectFont(font.get()));
    // Read from GDI itself, to see what is really selected and not what the wrapper has recorded.
    HFONT selected = (HFONT)GetCurrentObject(dc->getHandle(), OBJ_FONT);
    EXPECT_EQ(selected, font->getHandle());
    // 11 * 120 / 96 is 13.75, truncated to 13; the font made at 96 DPI would show -11.
    EXPECT_EQ(logFontOf(selected).lfHeight, -13);
    EXPECT_EQ(logFontOf(selected).lfWeight, 700);
}

TEST_F(Gdi, EmToPixelsRoundsHalvesAwayFromZeroAndFollowsTheDpi)
{
    LogCapture log;
    int em = emToPixels(1.0f);
    // With a tiny em the halves and the growth factor below could not tell right from wrong.
    ASSERT_GT(em, 5);
    EXPECT_NE(log.text().find("EMS="), std::string::npos);
    // An em of 13 gives 6.5, which rounds to 7, and (13 + 1) / 2 is 7 as well. For an even em of
    // 12 both sides are 6.
    EXPECT_EQ(emToPixels(0.5f), (em + 1) / 2);  // em / 2 rounded, halves up
    // The negative half mirrors the positive one: -6.5 becomes -7, not -6.
    EXPECT_EQ(emToPixels(-0.5f), -((em + 1) / 2));
    EXPECT_EQ(emToPixels(0), 0);
    setDpi(192, 96);
    // Twice the DPI should give about twice the em. One and a half times leaves room for font
    // rounding, yet an em remembered from 96 DPI would fail.
    EXPECT_GT(emToPixels(1.0f), em * 3 / 2);  // measured again with the larger font
}

// ---- device contexts -----------------------------------------------------------------

TEST_F(Gdi, DrawRectTouchesTheFirstAndLastColumnAndRow)
{
    MemoryCanvas canvas(16, 16, kWhite);
    // Wraps a DC the canvas owns. The wrapper borrows it, and the canvas pixels can be read while
    // the wrapper is still alive.
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    Reference<IPen> pen = createPen(Color(0, 0, 0));
    ASSERT_TRUE(dc->selectPen(pen.get()));
    ASSERT_TRUE(dc->drawRect(Rect(Point(0, 0), Point(10, 10))));
    // A 10 x 10 rectangle at the origin has its last column and row at 9, because right and bottom
    // edges are exclusive. The loop walks the four sides at once and also checks that column 10
    // and row 10, just outside, stay white.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(canvas.at(i, 0), kBlack) << i;
        EXPECT_EQ(canvas.at(i, 9), kBlack) << i;
        EXPECT_EQ(canvas.at(0, i), kBlack) << i;
        EXPECT_EQ(canvas.at(9, i), kBlack) << i;
        EXPECT_EQ(canvas.at(10, i), kWhite) << i;
        EXPECT_EQ(canvas.at(i, 10), kWhite) << i;
    }
    EXPECT_EQ(canvas.at(5, 5), kWhite);
}

TEST_F(Gdi, ThreeDFrameHalves)
{
    MemoryCanvas canvas(16, 16, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    Reference<IPen> pen = createPen(Color(0, 0, 0));
    dc->selectPen(pen.get());
    Rect r(Point(2, 2), Point(8, 6));  // columns 2..9, rows 2..7
    // The two halves share the corners (9, 2) and (2, 7). Each is probed just for the half that is
    // expected to paint it, so the other half may or may not touch it.
    ASSERT_TRUE(dc->drawTopLeft(r));
    EXPECT_EQ(canvas.at(2, 7), kBlack);
    EXPECT_EQ(canvas.at(2, 2), kBlack);
    EXPECT_EQ(canvas.at(8, 2), kBlack);
    EXPECT_EQ(canvas.at(9, 7), kWhite);
    // Wipes the first half; otherwise its black pixels could satisfy or spoil the checks on the
    // second.
    canvas.fill(kWhite);
    ASSERT_TRUE(dc->drawBottomRight(r));
    EXPECT_EQ(canvas.at(9, 2), kBlack);
    EXPECT_EQ(canvas.at(9, 7), kBlack);
    EXPECT_EQ(canvas.at(3, 7), kBlack);
    EXPECT_EQ(canvas.at(2, 2), kWhite);
}

TEST_F(Gdi, SelectionKeepsTheFirstInitialObjectAndHoldsTheCurrentOne)
{
    MemoryCanvas canvas(8, 8, kWhite);
    // Kept because the borrowed wrapper at the end of the test leaves another brush selected, and
    // this one has to be put back by hand.
    HGDIOBJ ownBrush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    Reference<IBrush> a = createSolidBrush(Color(255, 0, 0));
    Reference<IBrush> b = createSolidBrush(Color(0, 255, 0));
    {
        Reference<IDC> dc = createScreenDC();  // a DC that restores on release
        Reference<IDC> memory = dc->createCompatibleDC();
        ASSERT_NE(memory.get(), nullptr);
        // The object the DC had before any selection. After two selections restoreObjects must
        // return to this one, not to brush a, which was merely the previous one.
        HGDIOBJ memoryOwn = GetCurrentObject(memory->getHandle(), OBJ_BRUSH);
        ASSERT_TRUE(memory->selectBrush(a.get()));
        ASSERT_TRUE(memory->selectBrush(b.get()));
        EXPECT_EQ(memory->getBrush(), b.get());
        EXPECT_EQ(a->refCount(), 1);  // replaced: no longer held by the DC
        // One hold is the test's own Reference, the other is the DC's for as long as the brush is
        // its current selection.
        EXPECT_EQ(b->refCount(), 2);
        memory->restoreObjects();
        EXPECT_EQ(GetCurrentObject(memory->getHandle(), OBJ_BRUSH), memoryOwn);
        EXPECT_EQ(b->refCount(), 2);  // restoring keeps the hold

        // Saving also makes the wrapper forget its current brush and drop the hold on it, so
        // getBrush is null and the count is back to 1. Restoring the level below does not bring
        // that record back; the caller has to select again.
        int level = memory->saveDC();
        EXPECT_NE(level, 0);
        EXPECT_EQ(memory->getBrush(), nullptr);
        EXPECT_EQ(b->refCount(), 1);
        EXPECT_TRUE(memory->restoreDC(level));
        EXPECT_EQ(memory->getBrush(), nullptr);
    }
    // A borrowed DC leaves its selection in place when it goes.
    {
        Reference<IDC> dc = createDC(nullptr, canvas.dc());
        dc->selectBrush(a.get());
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), a->getHandle());
    // Brush a is destroyed before the canvas, being declared later. Without this line it would be
    // deleted while still selected into the canvas's DC.
    SelectObject(canvas.dc(), ownBrush);
    // The wrapper dropped its hold when it went, although the HDC still had the handle selected.
    // Whoever lends a DC must therefore keep the brush alive until another one is selected.
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(Gdi, ReleasingAnOwnedDcPutsItsObjectsBack)
{
    Reference<IPen> pen = createPen(Color(1, 2, 3));
    HDC hdc;
    HGDIOBJ own;
    {
        Reference<IDC> dc = createScreenDC();
        hdc = dc->getHandle();
        own = GetCurrentObject(hdc, OBJ_PEN);
        dc->selectPen(pen.get());
        // The second hold belongs to the DC and must end with the block, which the check after it
        // confirms.
        EXPECT_EQ(pen->refCount(), 2);
    }
    EXPECT_EQ(pen->refCount(), 1);
    (void)hdc;
    (void)own;
}

// The screen's DC is one for the program: users made one inside another each see
// only what they selected and set, and each release puts back what was there before.
TEST_F(Gdi, ScreenDcsInsideEachOtherKeepTheirOwnState)
{
    // The two sizes are far apart, so the measured width of one word tells which font is in
    // effect.
    Reference<IFont> outerFont = createFont(20, true, false, false, 0);
    Reference<IFont> innerFont = createFont(9, false, true, false, 0);
    HGDIOBJ ownFont;
    COLORREF ownColour;
    {
        Reference<IDC> outer = createScreenDC();
        ASSERT_NE(outer.get(), nullptr);
        HDC hdc = outer->getHandle();
        // Read before anything is selected or set, to compare with a fresh screen DC after both
        // users are gone.
        ownFont = GetCurrentObject(hdc, OBJ_FONT);
        ownColour = GetTextColor(hdc);
        ASSERT_TRUE(outer->selectFont(outerFont.get()));
        // Set on the raw handle, past the wrapper. Putting it back therefore cannot depend on the
        // wrapper's record of selected objects; the DC's whole state has to be restored.
        SetTextColor(hdc, RGB(1, 2, 3));
        Point wide = outer->getTextExtent(string("Measure"));
        {
            Reference<IDC> inner = createScreenDC();
            ASSERT_TRUE(inner->selectFont(innerFont.get()));
            SetTextColor(inner->getHandle(), RGB(9, 8, 7));
            SetBkMode(inner->getHandle(), TRANSPARENT);
            EXPECT_LT(inner->getTextExtent(string("Measure")).x, wide.x);
        }
        // The inner DC is released by now. The outer user must find its own font, colour and text
        // widths again, not the DC's initial ones.
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), outerFont->getHandle());
        EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
        EXPECT_EQ(outer->getTextExtent(string("Measure")).x, wide.x);
        EXPECT_EQ(innerFont->refCount(), 1);
    }
    Reference<IDC> after = createScreenDC();
    EXPECT_EQ(GetCurrentObject(after->getHandle(), OBJ_FONT), ownFont);
    EXPECT_EQ(GetTextColor(after->getHandle()), ownColour);
    // The inner user set TRANSPARENT; OPAQUE is the mode a DC starts with.
    EXPECT_EQ(GetBkMode(after->getHandle()), OPAQUE);
    EXPECT_EQ(outerFont->refCount(), 1);
}

TEST_F(Gdi, FailedSelectionChangesNothing)
{
    MemoryCanvas canvas(8, 8, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    LogCapture log;
    // The cast picks the overload that takes an existing handle. With a null one there is nothing
    // GDI could select.
    Reference<IFont> broken = createFont((HFONT) nullptr, 11);
    EXPECT_FALSE(dc->selectFont(broken.get()));
    // A failed selection must not be recorded either, or the wrapper would name a font its DC does
    // not have.
    EXPECT_EQ(dc->getFont(), nullptr);
    EXPECT_NE(log.text().find("WARNING: DC::selectFont failed f="), std::string::npos);
}

TEST_F(Gdi, WindowDcOfNoWindowIsTheScreen)
{
    Reference<IDC> none = createWindowDC(nullptr);
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(none->getWindowHandle(), nullptr);
    AttachedWindow* unrealized = new AttachedWindow(nullptr);
    // Takes over the raw pointer. As hold is declared before dc, the DC is released before the
    // window goes.
    Reference<IWindow> hold(unrealized);
    Reference<IDC> dc = createWindowDC(unrealized);
    ASSERT_NE(dc.get(), nullptr);
    EXPECT_EQ(dc->getWindowHandle(), nullptr);
    // A DC for the screen reports the screen's full width.
    EXPECT_EQ(GetDeviceCaps(dc->getHandle(), HORZRES), GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(Gdi, FitTextShortensWithAnEllipsis)
{
    Reference<IDC> dc = createScreenDC();
    dc->selectFont(getDefaultGUIFont());
    // Starts at a value no measurement gives, so the 0 below shows that the method wrote it.
    int used = -1;
    EXPECT_EQ(std::string(dc->fitText(string("anything"), 0, &used).c_str()), "");
    EXPECT_EQ(used, 0);
    // A negative width counts as no room at all, and the output pointer may be null.
    EXPECT_EQ(dc->fitText(string("anything"), -5, nullptr).length(), 0u);
    string shortText("fits");
    int width = dc->getTextExtent(shortText).x;
    EXPECT_EQ(std::string(dc->fitText(shortText, width + 20, &used).c_str()), "fits");
    // With room to spare the text comes back unchanged, and used is the width of the text, not the
    // width offered.
    EXPECT_EQ(used, width);
    string longText("a rather long text that cannot possibly fit into forty pixels");
    string fitted = dc->fitText(longText, 40, &used);
    std::string f(fitted.c_str(), fitted.length());
    // Must stop the test on failure: with fewer than three characters, size() - 3 would wrap
    // around and substr would throw.
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f.substr(f.size() - 3), "...");
    EXPECT_LT(f.size(), longText.length());
    // Allows one pixel beyond the 40 asked for.
    EXPECT_LE(used, 41);
    EXPECT_GT(used, 0);
}

// The leftmost and rightmost columns holding a dark pixel, or -1.
void darkColumns(MemoryCanvas& c, int w, int h, int* first, int* last)
{
    *first = *last = -1;
    // Goes column by column from the left, so the first dark pixel fixes the first column and
    // later ones can only move the last column to the right. The red channel alone decides, which
    // is enough for black text on white; pale edge pixels of smoothed glyphs are passed over.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (GetRValue(c.at(x, y)) < 128) {
                if (*first < 0)
                    *first = x;
                *last = x;
            }
}

TEST_F(Gdi, DrawTextAlignsLeftOrRightInItsBox)
{
    MemoryCanvas canvas(200, 30, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color(0, 0, 0));
    int first, last;
    // The final flag chooses the side: false aligns right, true aligns left. The box covers
    // columns 10 to 159, so right-aligned text must end in the 150s.
    EXPECT_GT(dc->drawText(10, 2, string("HH"), 150, false, false), 0);
    darkColumns(canvas, 200, 30, &first, &last);
    EXPECT_GE(last, 150);
    EXPECT_LT(last, 160);  // right edge at x + width
    // Both drawings go into the same box, so the first has to be wiped or its dark columns would
    // be measured again.
    canvas.fill(kWhite);
    dc->drawText(10, 2, string("HH"), 150, false, true);
    darkColumns(canvas, 200, 30, &first, &last);
    EXPECT_GE(first, 10);
    // The few pixels of slack are for the blank space a glyph has at its left side.
    EXPECT_LT(first, 14);
    canvas.fill(kWhite);
    string text("measured");
    // The result is the width of the text, not the 150 pixels of the box.
    EXPECT_EQ(dc->drawTextWidth(10, 2, text, 150, false), dc->getTextExtent(text).x);
    EXPECT_EQ(dc->getTextColor(), Color(0, 0, 0));
}

TEST_F(Gdi, TextMeasurement)
{
    Reference<IDC> dc = createScreenDC();
    dc->selectFont(getDefaultGUIFont());
    vector<int> ends;
    string text("Wii");
    // Fills ends with one running width per character, measured from the start of the text, so the
    // last entry equals the total.
    Point total = dc->getTextExtent(text, ends);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_LT(ends[0], ends[1]);
    EXPECT_EQ(ends[2], total.x);
    EXPECT_EQ(dc->getCharWidth('W'), ends[0]);
    // Where char is signed, 0xE9 is a negative value. It must be turned into an unsigned character
    // code before GDI is asked for its width.
    EXPECT_GE(dc->getCharWidth((char)0xE9), 0);
    // A width that ends exactly with the second character still counts it: the limit is inclusive.
    EXPECT_EQ(dc->fitCharacters(text, ends[1]), 2);
    // Unlimited room is capped at the length of the text.
    EXPECT_EQ(dc->fitCharacters(text, 100000), 3);
    TEXTMETRICA tm;
    EXPECT_TRUE(dc->getTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, total.y);
}

TEST_F(Gdi, BitmapInfoPixelsAndDrawing)
{
    Reference<IDC> screen = createScreenDC();
    Reference<IBitmap> bitmap = createBitmap(CreateCompatibleBitmap(screen->getHandle(), 8, 4));
    Point size = screen->getBitmapInfo(bitmap.get());
    EXPECT_EQ(size.x, 8);
    EXPECT_EQ(size.y, 4);
    {
        // The block ends the selection of the bitmap before getPixels and drawBitmap use it, as
        // GDI lets a bitmap be selected into one DC at a time.
        Reference<IDC> memory = screen->createCompatibleDC();
        ASSERT_TRUE(memory->selectBitmap(bitmap.get()));
        Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
        Reference<IBrush> blue = createSolidBrush(Color(0, 0, 255));
        memory->fillRect(Rect(Point(0, 0), Point(8, 4)), red.get());
        // Paints over the right half, columns 4 to 7, so the two halves tell whether positions are
        // kept.
        memory->fillRect(Rect(Point(4, 0), Point(4, 4)), blue.get());
    }
    vector<Point> points;
    points.push_back(Point(1, 1));
    points.push_back(Point(6, 3));
    vector<Color> colours;
    // Returns one colour per point, in the order of the points.
    ASSERT_TRUE(screen->getPixels(bitmap.get(), points, colours));
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], Color(255, 0, 0));
    EXPECT_EQ(colours[1], Color(0, 0, 255));

    MemoryCanvas canvas(20, 20, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    ASSERT_TRUE(dc->drawBitmap(Rect(Point(10, 10), Point(8, 4)), bitmap.get()));
    // The bitmap's corner lands on (10, 10). Canvas pixel (11, 11) is therefore bitmap pixel (1,
    // 1), red, and (16, 13) is (6, 3), blue.
    EXPECT_EQ(canvas.at(11, 11), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(16, 13), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(9, 9), kWhite);
}

TEST_F(Gdi, ClippingAndOrigins)
{
    MemoryCanvas canvas(40, 40, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    EXPECT_TRUE(dc->intersectClipRect(Rect(Point(10, 10), Point(10, 10))));
    Rect box = dc->getClipBox();
    EXPECT_EQ(box, Rect(Point(10, 10), Point(10, 10)));
    EXPECT_TRUE(dc->ptVisible(12, 12));
    EXPECT_FALSE(dc->ptVisible(5, 5));
    EXPECT_FALSE(dc->rectVisible(Rect(Point(0, 0), Point(5, 5))));
    // Also needed for the drawing below: the clip covered 10 to 19, so pixel (20, 20) would lie
    // just outside it.
    EXPECT_TRUE(dc->resetClip());
    EXPECT_TRUE(dc->ptVisible(5, 5));
    // A point's place on the device is its coordinate minus the origin: with an origin of -20,
    // point (0, 0) lands on pixel (20, 20).
    EXPECT_TRUE(dc->offsetWindowOrg(-20, -20));
    Reference<IBrush> black = createSolidBrush(Color(0, 0, 0));
    dc->fillRect(Rect(Point(0, 0), Point(2, 2)), black.get());
    EXPECT_EQ(canvas.at(20, 20), kBlack);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
}

TEST_F(Gdi, FramesBlitsAndTheBitmapFormOfTheBufferedDc)
{
    MemoryCanvas canvas(40, 40, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
    ASSERT_TRUE(dc->frameRect(Rect(Point(2, 2), Point(10, 10)), red.get()));
    EXPECT_EQ(canvas.at(2, 2), RGB(255, 0, 0));
    // Corner 2 plus size 10 makes 11 the last painted column and row.
    EXPECT_EQ(canvas.at(11, 11), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(6, 6), kWhite);
    EXPECT_FALSE(dc->fillRect(Rect(Point(0, 0), Point(4, 4)), nullptr));  // no brush: nothing drawn

    // blit from another IDC, from a source origin.
    MemoryCanvas source(10, 10, RGB(0, 0, 255));
    Reference<IDC> src = createDC(nullptr, source.dc());
    // Reads source pixels 3 to 7 in both directions into target pixels 20 to 24. Column and row 25
    // stay as they were.
    ASSERT_TRUE(dc->blit(Rect(Point(20, 20), Point(5, 5)), src.get(), SRCCOPY, Point(3, 3)));
    EXPECT_EQ(canvas.at(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(24, 24), RGB(0, 0, 255));
    EXPECT_EQ(canvas.at(25, 25), kWhite);

    // Buffered into a given bitmap: its extent is copied to the target on release.
    canvas.fill(kWhite);
    Reference<IBitmap> bitmap = createBitmap(CreateCompatibleBitmap(canvas.dc(), 8, 6));
    {
        Reference<IDC> buffered = createBitmapDC(dc.get(), bitmap.get());
        // Much larger than the 8 x 6 bitmap, which alone limits what can reach the target.
        buffered->fillRect(Rect(Point(0, 0), Point(40, 40)), red.get());
        // Until the buffered DC is released the target is unchanged.
        EXPECT_EQ(canvas.at(1, 1), kWhite);
    }
    EXPECT_EQ(canvas.at(0, 0), RGB(255, 0, 0));
    // The last pixel of the 8 x 6 extent; (8, 2) and (2, 6) below lie one past it on either side.
    EXPECT_EQ(canvas.at(7, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(8, 2), kWhite);
    EXPECT_EQ(canvas.at(2, 6), kWhite);
}

TEST_F(Gdi, BufferedDcAreaIsCutToTheTargetsClip)
{
    MemoryCanvas canvas(40, 40, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    dc->intersectClipRect(Rect(Point(0, 0), Point(20, 20)));
    Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
    {
        // The area asked for covers 10 to 39, the target's clip 0 to 19, so 10 to 19 is left to
        // copy.
        Reference<IDC> buffered = createBitmapDC(dc.get(), Rect(Point(10, 10), Point(30, 30)));
        buffered->fillRect(Rect(Point(0, 0), Point(40, 40)), red.get());
    }
    EXPECT_EQ(canvas.at(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(19, 19), RGB(255, 0, 0));
    // Inside the requested area but outside the clip; (5, 5) is the reverse case.
    EXPECT_EQ(canvas.at(25, 25), kWhite);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
}

TEST_F(Gdi, StockAndHatchObjects)
{
    Reference<IBrush> stock = createStockBrush(BLACK_BRUSH);
    ASSERT_NE(stock.get(), nullptr);
    EXPECT_EQ(stock->cast(1), nullptr);
    Reference<IBrush> hatch = createHatchBrush(HS_CROSS, Color(0, 0, 0));
    EXPECT_NE(hatch.get(), nullptr);
    Reference<IPen> pen = createStockPen(WHITE_PEN);
    // Stock objects belong to the system, so the wrapper must carry that very handle and not a
    // copy of the pen.
    EXPECT_EQ(pen->getHandle(), GetStockObject(WHITE_PEN));
    MemoryCanvas canvas(8, 8, kWhite);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    dc->fillRect(Rect(Point(0, 0), Point(8, 8)), stock.get());
    EXPECT_EQ(canvas.at(3, 3), kBlack);
}

// ---- on a real window ----------------------------------------------------------------

TEST_F(Gdi, BitmapDcCopiesItsAreaToTheWindowWhenReleased)
{
    WindowTarget on(60, 60, 200, 100);
    IDC* target = on.dc.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWindowHandle(), on.window.handle());
    Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
    {
        // Covers columns 10 to 59 and rows 10 to 39.
        Reference<IDC> buffered = createBitmapDC(target, Rect(Point(10, 10), Point(50, 30)));
        // Drawing in the target's coordinates, wider than the area: only the area counts.
        buffered->fillRect(Rect(Point(0, 0), Point(200, 100)), red.get());
        settleWindows();
        Screenshot before(60, 60, 200, 100);
        EXPECT_EQ(before.at(20, 20), kWhite);  // nothing reaches the window yet
    }
    settleWindows();
    Screenshot after(60, 60, 200, 100);
    EXPECT_EQ(after.at(10, 10), RGB(255, 0, 0));
    // The last pixel of the area. The three white probes after it lie just outside: before the
    // corner, one column to the right and one row below.
    EXPECT_EQ(after.at(59, 39), RGB(255, 0, 0));
    EXPECT_EQ(after.at(9, 9), kWhite);
    EXPECT_EQ(after.at(60, 20), kWhite);
    EXPECT_EQ(after.at(20, 40), kWhite);
}

// Window paints share one buffer kept between them: a paint after another, a larger
// one and a paint inside a paint each copy exactly their own area, with none of the
// state the paint before left in its DC.
TEST_F(Gdi, BufferedPaintsOneAfterAnotherAndOneInsideAnother)
{
    WindowTarget on(60, 60, 200, 100);
    IDC* target = on.dc.get();
    ASSERT_NE(target, nullptr);
    Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
    Reference<IBrush> blue = createSolidBrush(Color(0, 0, 255));
    Reference<IBrush> green = createSolidBrush(Color(0, 255, 0));
    // Larger than each of the areas used here, so a paint that is not confined to its own area
    // spills visibly.
    Rect everything(Point(0, 0), Point(200, 100));
    {
        Reference<IDC> small = createBitmapDC(target, Rect(Point(0, 0), Point(20, 20)));
        small->fillRect(everything, red.get());
        // Leaves a tiny clip and a shifted origin behind on purpose. If the next paint inherited
        // them, its blue would be cut short or displaced.
        small->intersectClipRect(Rect(Point(0, 0), Point(5, 5)));
        small->offsetWindowOrg(3, 3);
    }
    {
        Reference<IDC> large = createBitmapDC(target, Rect(Point(0, 0), Point(150, 80)));
        large->fillRect(everything, blue.get());
        {
            // Starts while the large paint still has its content in the buffer, and is copied out
            // first. Its area, columns 160 to 189, lies clear of the large one, so damage in
            // either direction shows.
            Reference<IDC> inner = createBitmapDC(target, Rect(Point(160, 10), Point(30, 30)));
            inner->fillRect(everything, green.get());
        }
    }
    {
        Reference<IDC> again = createBitmapDC(target, Rect(Point(40, 85), Point(20, 10)));
        again->fillRect(everything, red.get());
    }
    settleWindows();
    Screenshot s(60, 60, 200, 100);
    // The first paint's red is gone here, since the later blue one covers the same corner.
    EXPECT_EQ(s.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(s.at(19, 19), RGB(0, 0, 255));
    EXPECT_EQ(s.at(149, 79), RGB(0, 0, 255));
    EXPECT_EQ(s.at(160, 10), RGB(0, 255, 0));
    EXPECT_EQ(s.at(189, 39), RGB(0, 255, 0));
    EXPECT_EQ(s.at(40, 85), RGB(255, 0, 0));
    EXPECT_EQ(s.at(59, 94), RGB(255, 0, 0));
    // Three gaps that belong to none of the paints: between the large and the inner one, below the
    // large one, and to the right of the inner one.
    EXPECT_EQ(s.at(155, 5), kWhite);
    EXPECT_EQ(s.at(100, 90), kWhite);
    EXPECT_EQ(s.at(195, 50), kWhite);
}

TEST_F(Gdi, PaintDcPaintsTheUpdateRegionAndValidatesIt)
{
    ScreenWindow window(60, 200, 120, 80, kWhite);
    AttachedWindow* w = new AttachedWindow(window.handle());
    Reference<IWindow> hold(w);
    RECT part = {0, 0, 60, 80};
    // Just the left half, columns 0 to 59, becomes the update region. No message handling may come
    // between this and createPaintDC, or the window's own painting could use the region up first.
    InvalidateRect(window.handle(), &part, FALSE);
    Reference<IBrush> blue = createSolidBrush(Color(0, 0, 255));
    {
        Reference<IDC> paint = createPaintDC(w);
        ASSERT_NE(paint.get(), nullptr);
        paint->fillRect(Rect(Point(0, 0), Point(120, 80)), blue.get());
    }
    // Checked before settleWindows handles anything further, so the region can have been cleared
    // by the paint DC alone.
    EXPECT_FALSE(GetUpdateRect(window.handle(), nullptr, FALSE));
    settleWindows();
    Screenshot shot(60, 200, 120, 80);
    EXPECT_EQ(shot.at(30, 40), RGB(0, 0, 255));
    EXPECT_EQ(shot.at(90, 40), kWhite);  // outside the update region
}

// ---- icons -----------------------------------------------------------------------------

HICON solidIcon(int size, COLORREF c)
{
    // Builds an opaque one-colour icon. The colour bitmap is made compatible with the screen
    // because a new memory DC by itself is monochrome.
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
    HDC m = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(m, colour);
    HBRUSH b = CreateSolidBrush(c);
    RECT rc = {0, 0, size, size};
    FillRect(m, &rc, b);
    DeleteObject(b);
    // The bitmap must be out of the DC before the icon is made from it.
    SelectObject(m, old);
    DeleteDC(m);
    ReleaseDC(nullptr, screen);
    // Rows of a monochrome bitmap are padded to 16 bits. For size 20 that is (20 + 15) / 16 = 2
    // words, or 4 bytes a row and 80 in total. Zero bits in the mask make the icon opaque
    // everywhere.
    std::vector<unsigned char> zeros((size_t)(size + 15) / 16 * 2 * size, 0);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
    ICONINFO ii = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

TEST_F(Gdi, IconPicksTheImageForTheRequestedSize)
{
    // The checks compare handles, so the four icons need to be distinct but not to look different.
    HICON i16 = solidIcon(16, kBlack), i20 = solidIcon(20, kBlack), i24 = solidIcon(24, kBlack),
          i32 = solidIcon(32, kBlack);
    Reference<IIcon> all = new IIcon(i16, i20, i24, i32, nullptr);
    EXPECT_EQ(all->getHandle(8), i16);
    // The smallest image that is at least as large as the request wins: 18 takes the 20, 22 the
    // 24. Beyond the largest, as with 64, the largest is used.
    EXPECT_EQ(all->getHandle(18), i20);
    EXPECT_EQ(all->getHandle(22), i24);
    EXPECT_EQ(all->getHandle(64), i32);
    EXPECT_EQ(all->getSmallHandle(), i16);
    // With no greyed icon given, the icon stands in for itself.
    EXPECT_EQ(all->getGreyed(), all.get());

    HICON a32 = solidIcon(32, kBlack), b20 = solidIcon(20, kBlack);
    // Empty places are skipped upwards: 16 finds the 20, and 24 finds the 32.
    Reference<IIcon> some = new IIcon(nullptr, b20, nullptr, a32, nullptr);
    EXPECT_EQ(some->getHandle(16), b20);
    EXPECT_EQ(some->getHandle(24), a32);
    EXPECT_EQ(some->getHandle(30), a32);
    // The small handle is the 16 place as it is, with no search for a replacement.
    EXPECT_EQ(some->getSmallHandle(), nullptr);

    HICON c16 = solidIcon(16, kBlack), grey = solidIcon(16, kBlack);
    Reference<IIcon> small =
        new IIcon(c16, nullptr, nullptr, nullptr, new IIcon(grey, nullptr, nullptr, nullptr, nullptr));
    // Nothing as large is present, so the search falls back to the smaller image.
    EXPECT_EQ(small->getHandle(24), c16);
    EXPECT_EQ(small->getHandle(100), c16);
    EXPECT_EQ(small->getGreyed()->getHandle(16), grey);

    Reference<IIcon> none = new IIcon(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(none->getHandle(16), nullptr);
    EXPECT_EQ(none->getHandle(32), nullptr);
}

TEST_F(Gdi, SystemCursorLoads)
{
    // IDC_ARROW is a resource number in the shape of a string pointer, so it must be passed on to
    // the system and not read as text.
    Reference<IIcon> arrow = loadCursor((const char*)IDC_ARROW);
    ASSERT_NE(arrow.get(), nullptr);
    EXPECT_NE(arrow->getHandle(16), nullptr);
    EXPECT_EQ(arrow->getHandle(32), arrow->getSmallHandle());  // only the 16 place is used
    LogCapture log;
    // A number for which the test program has no resource. The result is null, and the log names
    // the id.
    EXPECT_EQ(loadCursor(GetModuleHandleA(nullptr), 4242), nullptr);
    EXPECT_NE(log.text().find(", id=4242"), std::string::npos);
    EXPECT_EQ(loadIcon(GetModuleHandleA(nullptr), 4242), nullptr);
    EXPECT_NE(log.text().find("Icon not found instance="), std::string::npos);
}

}  // namespace
