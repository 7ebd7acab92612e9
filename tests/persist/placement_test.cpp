// The main window's placement in record 0: stored at 96 DPI, restored at the
// window's DPI (this program also runs at 120 and 144 DPI through
// run_at_dpi.sh), centred on the work area on a first start, never minimized.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/dpi.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

// The DPI the run was started for, or 96 when the variable is not set.
int expectedDpi()
{
    const char* d = getenv("RUVELO_TEST_DPI");
    return d ? atoi(d) : 96;
}

Rect workArea()
{
    RECT wa;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
    // Windows gives the edges, while this Rect is built from an origin and a size.
    return Rect(Point(wa.left, wa.top), Point(wa.right - wa.left, wa.bottom - wa.top));
}

// A stored placement: the 11 little-endian 32-bit fields.
string placement(uint32_t length, uint32_t showCmd, Rect normal)
{
    // Follows the layout of a 32-bit WINDOWPLACEMENT: length, flags, show command, two points of
    // two fields each, then the normal rectangle. 11 fields of 4 bytes make 44.
    uint32_t f[11] = {length,
                      0,
                      showCmd,
                      0,
                      0,
                      0,
                      0,
                      (uint32_t)normal.left,
                      (uint32_t)normal.top,
                      (uint32_t)normal.right,
                      (uint32_t)normal.bottom};
    // Built byte by byte with shifts, so the text does not depend on the byte order or struct
    // packing of the machine.
    string s;
    for (uint32_t v : f)
        for (int i = 0; i < 4; ++i)
            s.pushBack((char)(v >> (8 * i)));
    return s;
}

Rect normalOf(string* winsize)
{
    EXPECT_TRUE(winsize);
    EXPECT_EQ(winsize->size(), 44u);
    unsigned char const* b = (unsigned char const*)winsize->data();
    int32_t c[4];
    // The rectangle starts at byte 28, after seven 4-byte fields. The top byte is made unsigned
    // before its shift by 24, so that negative coordinates come back without a signed overflow.
    for (int i = 0; i < 4; ++i)
        c[i] = (int32_t)(b[28 + 4 * i] | b[29 + 4 * i] << 8 | b[30 + 4 * i] << 16 |
                         (uint32_t)b[31 + 4 * i] << 24);
    Rect r;
    r.left = c[0];
    r.top = c[1];
    r.right = c[2];
    r.bottom = c[3];
    return r;
}

// Notes which record it was handed, and leaves "mine" in it, so a test can see that the save
// reached the stored record.
struct Keeper : IPersistent {
    void load(IMessage* r) override { loaded = r; }
    void save(IMessage* r, unsigned) override
    {
        saved = r;
        r->set("mine", "1");
    }
    IMessage* loaded = nullptr;
    IMessage* saved = nullptr;
};

// Gives each test empty settings and a hidden but realized main window with a registered state
// object. The window is created before its DPI is asked for, and the tests reach Windows through
// its handle.
class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        releaseSettings();
        top = new Probe(TOP, "main");
        top->minSize = Point(100, 80);
        top->prefSize = Point(400, 300);
        top->setVisible(false);
        top->create(nullptr);
        setMainWindow(top);
        keeper.retain();  // on the stack: never deleted by a release
        registerPersistent(top, &keeper);
        dpi = getWindowDpi(top);
    }
    void TearDown() override
    {
        // The state object and the main window are unhooked before the window is destroyed, so
        // that neither registration outlives it.
        unregisterPersistent(top, &keeper);
        setMainWindow(nullptr);
        top->destroy();
        screen::settle();
        releaseSettings();
    }
    IMessage* zero() { return getSettings(SETTINGS_MAIN, nullptr, 0); }
    Rect windowRect()
    {
        RECT r;
        GetWindowRect(top->getHandle(), &r);
        return Rect(Point(r.left, r.top), Point(r.right - r.left, r.bottom - r.top));
    }
    // Cuts toward zero: 150 at 120 DPI is 187.5 and becomes 187.
    int scaled(int v) { return (int)(v * (dpi / 96.0)); }

    Probe* top = nullptr;
    Keeper keeper;
    int dpi = 96;
};

TEST_F(Placement, RunsAtTheDpiItWasStartedWith)
{
    EXPECT_EQ(dpi, expectedDpi());
}

TEST_F(Placement, FirstStartCentresThePreferredSizeOnTheWorkArea)
{
    // A start position of (0, 0) counts as none given, so the window is centred.
    loadAllSettings(Point(0, 0));
    screen::settle();
    Rect wa = workArea();
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(windowRect(), Rect(Point(wa.left + (wa.width() - 400) / 2, wa.top + (wa.height() - 300) / 2),
                                 Point(400, 300)));
    EXPECT_EQ(keeper.loaded, zero()) << "the window's own state is loaded from record 0";
}

// The first load has no stored placement and the second has one at (50, 60). The given position
// has to win over both the centring and the stored origin.
TEST_F(Placement, StartPositionWinsInBothBranches)
{
    loadAllSettings(Point(300, 200));
    EXPECT_EQ(windowRect().origin(), Point(300, 200));
    top->setVisible(false);
    zero()->set("winsize", placement(44, SW_SHOWNORMAL, Rect(Point(50, 60), Point(200, 150))));
    loadAllSettings(Point(310, 220));
    screen::settle();
    EXPECT_EQ(windowRect().origin(), Point(310, 220));
}

TEST_F(Placement, NormalRectangleIsKeptAt96DpiAndScaledBack)
{
    // Stored at 96 DPI: 200 x 150 comes back as 200, 250 or 300 pixels wide at
    // 96, 120 or 144 DPI.
    zero()->set("winsize", placement(44, SW_SHOWNORMAL, Rect(Point(100, 80), Point(200, 150))));
    loadAllSettings(Point(0, 0));
    screen::settle();
    Rect r = windowRect();
    EXPECT_EQ(r, Rect(Point(scaled(100), scaled(80)), Point(scaled(200), scaled(150))));
    EXPECT_TRUE(top->isVisible());

    // And back: the record holds the 96-DPI rectangle and the bounds as they are.
    storeAllSettings();
    EXPECT_EQ(keeper.saved, zero());
    EXPECT_EQ(std::string(zero()->get("mine")->c_str()), "1");
    Rect normal = normalOf(zero()->get("winsize"));
    // Scaling to the window's DPI and back can lose a pixel to rounding, so the expected rectangle
    // goes through the same two steps instead of being compared with the stored numbers.
    EXPECT_EQ(normal, Rect(Point(100, 80), Point(200, 150)).scale(1.0).scale(dpi / 96.0).scale(96.0 / dpi));
    Rect pos;
    EXPECT_TRUE(unpackRect(zero()->get("pos"), pos));
    EXPECT_EQ(pos, r);
}

TEST_F(Placement, DamagedOrMinimizedPlacementsComeBackUsable)
{
    Rect wa = workArea();
    // centred marks the placements that are rejected as a whole, for which the preferred 400 x 300
    // comes back. The others are accepted but need correcting, so only their visibility and limits
    // are checked.
    struct Case {
        const char* name;
        string winsize;
        bool centred;
    } cases[] = {
        {"43 bytes", placement(44, SW_SHOWNORMAL, Rect(Point(10, 10), Point(200, 150))).substr(0, 43), true},
        {"length field 40", placement(40, SW_SHOWNORMAL, Rect(Point(10, 10), Point(200, 150))), true},
        {"minimized", placement(44, SW_SHOWMINIMIZED, Rect(Point(10, 10), Point(200, 150))), false},
        {"hidden", placement(44, SW_HIDE, Rect(Point(10, 10), Point(200, 150))), false},
        {"gone monitor", placement(44, SW_SHOWNORMAL, Rect(Point(9000, 9000), Point(200, 150))), false},
        {"huge", placement(44, SW_SHOWNORMAL, Rect(Point(-2000000000, 0), Point(2000000000, 2000000000))),
         false},
    };
    for (Case const& c : cases) {
        // Hidden again through the toolkit and through Windows, so that a visible window
        // afterwards is the work of this load and not left from the case before.
        top->setVisible(false);
        ShowWindow(top->getHandle(), SW_HIDE);
        zero()->set("winsize", c.winsize);
        loadAllSettings(Point(0, 0));
        screen::settle();
        Rect r = windowRect();
        EXPECT_TRUE(IsWindowVisible(top->getHandle())) << c.name;
        EXPECT_FALSE(IsIconic(top->getHandle())) << c.name;
        // Checks all four edges against the work area, since a corrected window may land anywhere
        // inside it.
        EXPECT_GE(r.left, wa.left) << c.name;
        EXPECT_GE(r.top, wa.top) << c.name;
        EXPECT_LE(r.right, wa.right) << c.name;
        EXPECT_LE(r.bottom, wa.bottom) << c.name;
        if (c.centred) {
            EXPECT_EQ(r.size(), Point(400, 300)) << c.name;
        }
    }
}

TEST_F(Placement, CentringAddsTheWorkAreaOrigin)
{
    RECT saved;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved, 0);
    // Starts away from (0, 0), because with a work area at the origin a forgotten offset would go
    // unnoticed.
    RECT shifted = {100, 60, 1100, 900};
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &shifted, 0);
    Rect wa = workArea();
    if (wa.left != 100 || wa.top != 60) {
        SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved, 0);
        GTEST_SKIP() << "the system keeps its work area";
    }
    loadAllSettings(Point(0, 0));
    screen::settle();
    Rect r = windowRect();
    // The work area belongs to the whole desktop, so it is put back before the check.
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved, 0);
    // The area is 1000 x 840, which puts the window at (100 + 300, 60 + 270) = (400, 330).
    EXPECT_EQ(r.origin(), Point(100 + (1000 - 400) / 2, 60 + (840 - 300) / 2));
}

TEST_F(Placement, StoreWithoutRealizedWindowSavesOnlyTheWindowsOwnState)
{
    setMainWindow(nullptr);
    // Never created, so it has no window handle to take a placement from.
    Probe* unrealized = new Probe(TOP, "unrealized");
    setMainWindow(unrealized);
    Keeper other;
    other.retain();
    registerPersistent(unrealized, &other);
    storeAllSettings();
    EXPECT_EQ(other.saved, zero());
    // Neither entry may appear, not even with empty contents, or the next start would find a
    // placement that was never real.
    EXPECT_EQ(zero()->get("winsize"), nullptr);
    EXPECT_EQ(zero()->get("pos"), nullptr);
    unregisterPersistent(unrealized, &other);
    setMainWindow(top);
}

}  // namespace
