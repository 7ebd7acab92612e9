// Sizes designed at 96 DPI on a display of another DPI. The program runs twice: as is
// (96 DPI) and through run_at_dpi.sh, which sets the display's DPI and tells the program
// the DPI to expect in RUVELO_TEST_DPI.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "foundation/base.h"
#include "tests/gdi/log_capture.h"
#include "tests/gdi/screen.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

namespace {

int expectedDpi()
{
    const char* v = getenv("RUVELO_TEST_DPI");
    return v ? atoi(v) : 96;
}

class AttachedWindow : public IWindow {
public:
    explicit AttachedWindow(HWND hwnd) { attachTo(hwnd, false); }
    ~AttachedWindow() override { detach(); }
};

TEST(Dpi, SizesDesignedAt96ScaleToTheDisplay)
{
    const int dpi = expectedDpi();
    // The program declares itself DPI-aware, as the client does; otherwise the system
    // would report 96 and stretch the window.
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the display's DPI was not set";
    ReleaseDC(nullptr, screen);

    ScreenWindow window(40, 40, 400, 300, RGB(255, 255, 255));
    AttachedWindow* main = new AttachedWindow(window.handle());
    setMainWindow(main);
    EXPECT_EQ(getWindowDpi(main), dpi);

    LogCapture log;
    EXPECT_EQ(getDpi(), snapDpi(dpi));
    EXPECT_NE(log.text().find("DPI=" + std::to_string(snapDpi(dpi)) + "\n"), std::string::npos) << log.text();
    EXPECT_EQ(getZoom(), 0);
    EXPECT_EQ(scaleToDpi(40), 40 * dpi / 96);
    EXPECT_EQ(scaleToDpi(Rect(Point(8, 8), Point(40, 20))),
              Rect(Point(8 * dpi / 96, 8 * dpi / 96), Point(40 * dpi / 96, 20 * dpi / 96)));

    // The default font is 11 points at the display's DPI, and the em follows it.
    IFont* font = getDefaultGUIFont();
    LOGFONTW lf = {};
    GetObjectW(font->getHandle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -(11 * dpi / 96));
    int em = emToPixels(1.0f);
    EXPECT_GE(em, 11 * dpi / 96);
    EXPECT_LE(em, 2 * 11 * dpi / 96);

    // A 40 x 20 box designed at 96 DPI, drawn at (8, 8) design units, covers exactly its
    // scaled size on the screen.
    {
        Reference<IDC> dc = createWindowDC(main);
        Reference<IBrush> black = createSolidBrush(Color(0, 0, 0));
        ASSERT_TRUE(dc->fillRect(scaleToDpi(Rect(Point(8, 8), Point(40, 20))), black.get()));
    }
    settleWindows();
    HDC hdc = GetDC(window.handle());
    Screenshot shot(hdc, 0, 0, 400, 300);
    ReleaseDC(window.handle(), hdc);
    const int left = 8 * dpi / 96, top = 8 * dpi / 96;
    const int right = left + 40 * dpi / 96, bottom = top + 20 * dpi / 96;
    EXPECT_EQ(shot.at(left, top), RGB(0, 0, 0));
    EXPECT_EQ(shot.at(right - 1, bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(shot.at(right, top + 2), RGB(255, 255, 255));
    EXPECT_EQ(shot.at(left + 2, bottom), RGB(255, 255, 255));
    EXPECT_EQ(shot.at(left - 1, top), RGB(255, 255, 255));

    // Text of the default font is taller than at 96 DPI in proportion.
    {
        Reference<IDC> dc = createWindowDC(main);
        dc->selectFont(font);
        TEXTMETRICA tm;
        ASSERT_TRUE(dc->getTextMetrics(&tm));
        EXPECT_GE(tm.tmHeight, 11 * dpi / 96);
        EXPECT_EQ(dc->getTextExtent(string("M")).y, em);
    }
    setMainWindow(nullptr);
}

}  // namespace
