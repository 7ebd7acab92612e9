// The window core's answers about capture and window longs, the window procedure's
// hold on a window that destroys itself inside its handler, and fonts re-made for a
// new DPI while a device context still has the old one selected.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/window/window_record.h"

using namespace testwin;

TEST(WindowCore, CaptureReportsWhetherTheWindowHoldsIt)
{
    Reference<Probe> top(makeTop(Rect(Point(10, 10), Point(200, 100))));
    // No window had the capture before: SetCapture answers null, yet it worked.
    ReleaseCapture();
    EXPECT_TRUE(top->captureCursor());
    EXPECT_TRUE(top->hasCapturedCursor());
    // Taking it again while holding it is still a success.
    EXPECT_TRUE(top->captureCursor());
    EXPECT_TRUE(top->releaseCursor());
    EXPECT_FALSE(top->hasCapturedCursor());
    top->destroy();
    screen::settle();
}

TEST(WindowCore, WideWindowKeepsAll64BitsOfALong)
{
    Reference<IWindow> u(new IWindow);
    ASSERT_TRUE(u->createWindow(nullptr, string("STATIC"), WS_POPUP, 0, nullptr, true));
    uint64_t value = 0x123456789ABCDEF0ull;
    u->setLong(GWLP_USERDATA, value);
    EXPECT_EQ((uint64_t)u->getLong(GWLP_USERDATA), value);
    Reference<IWindow> a(new IWindow);
    ASSERT_TRUE(a->createWindow(nullptr, string("STATIC"), WS_POPUP, 0, nullptr, false));
    a->setLong(GWLP_USERDATA, value);
    EXPECT_EQ((uint64_t)a->getLong(GWLP_USERDATA), value);
    u->destroy();
    a->destroy();
    screen::settle();
}

namespace {
// Destroys itself from inside its message handler and notes whether it was deleted
// before the window procedure was done with it.
class SelfDestroyer : public Probe {
public:
    SelfDestroyer() : Probe(TOP, "self") {}
    ~SelfDestroyer() override
    {
        if (inHandler)
            deletedInHandler = true;
    }
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (msg != WM_APP + 7)
            return Probe::onMsg(msg, w, l, result);
        inHandler = true;
        destroy();
        // Still ours here, and processDefaultMsg follows on this same object.
        stillAlive = refCount() > 0;
        inHandler = false;
        return false;
    }
    static bool inHandler;
    static bool deletedInHandler;
    static bool stillAlive;
};
bool SelfDestroyer::inHandler = false;
bool SelfDestroyer::deletedInHandler = false;
bool SelfDestroyer::stillAlive = false;
}  // namespace

TEST(WindowCore, WindowDestroyedInsideItsHandlerLivesUntilTheMessageIsDone)
{
    int before = live;
    SelfDestroyer* w = new SelfDestroyer;
    w->realize(nullptr);  // the native window holds the only reference
    ASSERT_TRUE(w->isRealized());
    HWND h = w->getHandle();
    SendMessageA(h, WM_APP + 7, 0, 0);
    EXPECT_FALSE(SelfDestroyer::deletedInHandler);
    EXPECT_TRUE(SelfDestroyer::stillAlive);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(live, before) << "deleted once the message was done";
}

TEST(Font, RescaledWhileSelectedLeavesNoFontBehind)
{
    int dpi = initDpi();
    Reference<IFont> font(createFont(12, false, false, false, DEFAULT_CHARSET));
    ASSERT_TRUE(font.get());
    HFONT old = font->getHandle();
    {
        Reference<IDC> dc(createScreenDC());
        ASSERT_TRUE(dc->selectFont(font));
        setDpi(dpi == 96 ? 120 : 96, dpi);
        HFONT now = font->getHandle();
        EXPECT_NE(now, old);
        EXPECT_EQ(font->getHandleDpi(), getDpi());
        // Drawing with the DC still works: its font is still a font.
        EXPECT_EQ((DWORD)OBJ_FONT, GetObjectType(GetCurrentObject(dc->getHandle(), OBJ_FONT)));
    }
    // The DC has put its own font back: the old handle is gone now.
    EXPECT_EQ(0u, (unsigned)GetObjectType(old));
    setDpi(dpi, dpi);
    font->getHandle();
}
