// Drag and drop: the drop source's and drop target's rules through direct calls, the
// drag image context, and real drags between two toolkit windows: the input comes from
// another thread while the test thread sits in OLE's drag loop, each step once the loop
// has taken in the one before.
#include <gtest/gtest.h>
#include <ole2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/gdi/log_capture.h"
#include "tests/ole/ole_hooks.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/ole/drop_parts.h"

using oletest::TextCopy;
using oletest::TextPaste;
using testwin::Probe;

namespace {

TEST(DropSource, ContinueDropOrCancel)
{
    struct Case {
        char const* what;
        BOOL escape;
        DWORD keys;
        DWORD feedback;  // the last effect OLE showed
        bool copyAnswer;
        HRESULT result;
        int copies;
    };
    Case cases[] = {
        {"button held", FALSE, MK_LBUTTON, DROPEFFECT_COPY, true, S_OK, 0},
        {"escape", TRUE, MK_LBUTTON, DROPEFFECT_COPY, true, DRAGDROP_S_CANCEL, 0},
        {"right button", FALSE, MK_LBUTTON | MK_RBUTTON, DROPEFFECT_COPY, true, DRAGDROP_S_CANCEL, 0},
        {"released over nothing", FALSE, 0, DROPEFFECT_NONE, true, DRAGDROP_S_DROP, 0},
        {"released over a target", FALSE, 0, DROPEFFECT_MOVE, true, DRAGDROP_S_DROP, 1},
        {"the copier refuses", FALSE, 0, DROPEFFECT_COPY, false, DRAGDROP_S_CANCEL, 1},
        {"scroll bit only", FALSE, 0, DROPEFFECT_SCROLL, true, DRAGDROP_S_DROP, 0},
    };
    for (Case const& c : cases) {
        Reference<TextCopy> hooks = new TextCopy("x");
        hooks->copyAnswer = c.copyAnswer;
        IDataObject* data = createDataObject(hooks);
        IDropSource* source = createDropSource(hooks, data);
        EXPECT_EQ(source->GiveFeedback(c.feedback), DRAGDROP_S_USEDEFAULTCURSORS) << c.what;
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result) << c.what;
        EXPECT_EQ(hooks->copies, c.copies) << c.what;
        EXPECT_EQ(source->Release(), 0u);
        EXPECT_EQ(data->Release(), 0u);
        EXPECT_EQ(hooks->refCount(), 1) << c.what;
    }
}

class Targets : public testing::Test {
protected:
    void SetUp() override
    {
        // The pointer rests away from both windows: one left over them by an earlier test
        // sends the capturing window moves of its own, which the counts below would see.
        screen::moveMouse(5, 5);
        screen::settle();
        a = testwin::makeTop(Rect(Point(100, 100), Point(300, 200)), "a");
        b = testwin::makeTop(Rect(Point(500, 100), Point(300, 200)), "b");
        ha = a;
        hb = b;
        screen::settle();
    }
    void TearDown() override
    {
        a->destroy();
        b->destroy();
    }
    POINTL inside(Probe* w, int x, int y)
    {
        Point p = w->toScreen(Point(x, y));
        POINTL l = {p.x, p.y};
        return l;
    }
    Probe* a;
    Probe* b;
    Reference<IWindow> ha, hb;
};

TEST_F(Targets, EnterOverLeaveDrop)
{
    Reference<TextCopy> copy = new TextCopy("dragged");
    IDataObject* data = createDataObject(copy);
    copy->fill(a, data);
    addSource(data, a);

    // Only copy and move reach OLE; everything else is "none".
    int answers[] = {0, 1, 2, 3, 4, 7, -1};
    DWORD expected[] = {0, 1, 2, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        Reference<TextPaste> paste = new TextPaste(answers[i]);
        IDropTarget* target = createDropTarget(b, paste);
        ASSERT_NE(target, nullptr);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        {
            LogCapture log;  // the offered formats are logged
            EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, inside(b, 10, 20), &effect), S_OK);
            EXPECT_NE(log.text().find("clipformat="), std::string::npos);
        }
        EXPECT_EQ(effect, expected[i]) << answers[i];
        EXPECT_EQ(paste->lastWhere, Point(10, 20));
        effect = 7;
        EXPECT_EQ(target->DragOver(MK_LBUTTON, inside(b, 30, 40), &effect), S_OK);
        EXPECT_EQ(effect, expected[i]) << answers[i];
        EXPECT_EQ(paste->lastWhere, Point(30, 40));
        EXPECT_EQ(target->Release(), 0u);
    }

    Reference<TextPaste> paste = new TextPaste(DROPEFFECT_COPY);
    IDropTarget* target = createDropTarget(b, paste);
    DWORD effect = 3;
    target->DragEnter(data, MK_LBUTTON, inside(b, 5, 5), &effect);
    EXPECT_TRUE(isLocalCopy(data));  // another window of the program
    uint64_t recorded = 0;
    EXPECT_TRUE(getData(data, dataTargetFormat(), &recorded, sizeof recorded));
    EXPECT_EQ(recorded, (uint64_t)(uintptr_t)b->getHandle());
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(paste->leaves, 1);
    EXPECT_TRUE(getData(data, dataTargetFormat(), &recorded, sizeof recorded));
    EXPECT_EQ(recorded, 0u);
    EXPECT_FALSE(isLocalCopy(data));  // it left

    target->DragEnter(data, MK_LBUTTON, inside(b, 5, 5), &effect);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data, 0, inside(b, 70, 60), &effect), S_OK);
    EXPECT_EQ(paste->drops, 1);
    EXPECT_EQ(paste->text, "dragged");
    EXPECT_EQ(paste->lastWhere, Point(70, 60));
    EXPECT_TRUE(paste->localAtDrop);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);  // left as OLE passed it
    paste->dropAnswer = false;
    EXPECT_EQ(target->Drop(data, 0, inside(b, 70, 60), &effect), E_UNEXPECTED);
    EXPECT_EQ(target->Release(), 0u);

    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(copy->releases, 1);
    EXPECT_EQ(paste->refCount(), 1);
}

TEST_F(Targets, RestingPointerNudgesTheCapturingWindow)
{
    Reference<TextCopy> copy = new TextCopy("x");
    IDataObject* data = createDataObject(copy);
    copy->fill(a, data);
    Reference<TextPaste> paste = new TextPaste(DROPEFFECT_COPY);
    IDropTarget* target = createDropTarget(b, paste);
    a->captureCursor();
    screen::settle();
    int before = a->moves;
    DWORD effect = 3;
    target->DragEnter(data, MK_LBUTTON, inside(b, 10, 10), &effect);
    // Moving keeps restarting the wait.
    for (int i = 0; i < 6; ++i) {
        screen::pumpFor(20);
        effect = 3;
        target->DragOver(MK_LBUTTON, inside(b, 10 + i, 10), &effect);
    }
    EXPECT_EQ(a->moves, before);
    // Resting: one move, at the last point in the capturing window's coordinates.
    EXPECT_TRUE(screen::pumpUntil([&] { return a->moves > before; }, 2000));
    screen::pumpFor(250);
    EXPECT_EQ(a->moves, before + 1);
    EXPECT_EQ(a->lastPoint, a->fromScreen(Point(inside(b, 15, 10).x, inside(b, 15, 10).y)));
    // A leave stops the wait.
    target->DragOver(MK_LBUTTON, inside(b, 20, 10), &effect);
    target->DragLeave();
    screen::pumpFor(250);
    EXPECT_EQ(a->moves, before + 1);
    a->releaseCursor();
    target->Release();
    data->Release();
}

TEST_F(Targets, RegistrationAndRefusals)
{
    Reference<TextPaste> paste = new TextPaste();
    Reference<IBase> plain = new TextPaste();
    {
        LogCapture log;
        EXPECT_FALSE(registerDropTarget(plain, paste));
        EXPECT_NE(log.text().find("TARGET IS NOT A WINDOW!\n"), std::string::npos);
    }
    EXPECT_TRUE(registerDropTarget(b, paste));
    EXPECT_GT(paste->refCount(), 1);
    EXPECT_EQ(unregisterDropTarget(b), S_OK);
    EXPECT_EQ(paste->refCount(), 1);  // OLE let the target go

    // Nothing to drag: no drag starts.
    Reference<TextCopy> none = new TextCopy("", true);
    EXPECT_FALSE(doDragging(a, none, Point(1, 1)));
    EXPECT_EQ(none->fills, 1);
    EXPECT_EQ(none->refCount(), 1);
}

TEST_F(Targets, DragImageContext)
{
    Reference<DragImageContext> context = new DragImageContext();
    EXPECT_EQ(context->image.hbmpDragImage, nullptr);
    Rect area(Point(50, 30), Point(40, 20));
    {
        Reference<IDC> dc = context->createImageDC(area, Point(7, 8), Color(255, 0, 255));
        ASSERT_TRUE(dc);
        Reference<IBrush> red = createSolidBrush(Color(255, 0, 0));
        // Painted in the area's own coordinates.
        dc->fillRect(Rect(Point(50, 30), Point(10, 20)), red);
    }
    SHDRAGIMAGE const& im = context->image;
    EXPECT_EQ(im.sizeDragImage.cx, 40);
    EXPECT_EQ(im.sizeDragImage.cy, 20);
    EXPECT_EQ(im.ptOffset.x, 7);
    EXPECT_EQ(im.ptOffset.y, 8);
    EXPECT_EQ(im.crColorKey, RGB(255, 0, 255));
    ASSERT_NE(im.hbmpDragImage, nullptr);
    // The bitmap outlived the DC and holds the paint at its left edge.
    HDC screenDC = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screenDC);
    HGDIOBJ old = SelectObject(mem, im.hbmpDragImage);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 9, 19), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(mem, 20, 5), RGB(255, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screenDC);
}

// A window that starts a drag when pressed, as a table does with its rows.
class DragSourceWindow : public Probe {
public:
    DragSourceWindow() : Probe(testwin::TOP, "source") {}
    bool onLButtonDown(int, Point const& p) override
    {
        ++drags;
        result = doDragging(this, hooks, p);
        finished = true;
        return true;
    }
    Reference<TextCopy> hooks = new TextCopy("row 7");
    int drags = 0;
    bool result = false;
    bool finished = false;
};

class RealDrag : public testing::Test {
protected:
    void SetUp() override
    {
        source = new DragSourceWindow();
        held = source;
        source->setBounds(nullptr, Rect(Point(100, 300), Point(250, 150)), 0);
        source->create(nullptr);
        target = testwin::makeTop(Rect(Point(600, 300), Point(250, 150)), "target");
        heldTarget = target;
        paste = new TextPaste(DROPEFFECT_COPY);
        ASSERT_TRUE(registerDropTarget(target, paste));
        screen::settle();
        Point p = source->toScreen(Point(40, 40));
        if (!screen::xdotool("mousemove " + screen::xdotoolPoint(p)))
            GTEST_SKIP() << "xdotool not available on this display";
        screen::bringToFront(source->getHandle());
    }
    void TearDown() override
    {
        unregisterDropTarget(target);
        source->destroy();
        target->destroy();
    }
    // Runs a drag's input from another thread while this one is in the drag loop; true
    // when the loop ended by that input. The loop runs inside the source's button
    // handler, within pumpUntil, whose bound is read only once the loop ends: should the
    // display lose an input, the loop would wait for it until the test runner ends the
    // program. After the same bound, the input thread ends the loop with Escape and a
    // release of its own, and the test fails instead of hanging.
    bool drag(const std::function<void()>& steps, Point release)
    {
        const int boundMs = 8000, stepMs = 50;
        std::atomic<bool> over{false}, rescued{false};
        std::thread input([&] {
            steps();
            for (int waited = 0; !over && waited < boundMs; waited += stepMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            if (!over) {
                rescued = true;
                screen::pressKey(VK_ESCAPE);
                screen::leftButton(release.x, release.y, false);
            }
        });
        bool finished = screen::pumpUntil([&] { return source->finished; }, boundMs);
        over = true;
        input.join();
        return finished && !rescued;
    }
    DragSourceWindow* source;
    Probe* target;
    Reference<IWindow> held, heldTarget;
    Reference<TextPaste> paste;
};

TEST_F(RealDrag, DropOnAnotherWindowOfTheProgram)
{
    Point from = source->toScreen(Point(40, 40)), mid = target->toScreen(Point(60, 50)),
          to = target->toScreen(Point(80, 60));
    ASSERT_TRUE(drag(
        [&] {
            screen::leftButton(from.x, from.y, true);
            screen::moveMouse(mid.x, mid.y);
            screen::moveMouse(to.x, to.y);
            screen::leftButton(to.x, to.y, false);
        },
        to));
    EXPECT_TRUE(source->result);
    EXPECT_EQ(paste->drops, 1);
    EXPECT_EQ(paste->text, "row 7");
    EXPECT_TRUE(paste->localAtDrop);  // another window, same program
    EXPECT_EQ(paste->lastWhere, Point(80, 60));
    EXPECT_EQ(source->hooks->copies, 1);
    EXPECT_EQ(source->hooks->releases, 1);
}

TEST_F(RealDrag, EscapeCancels)
{
    Point from = source->toScreen(Point(40, 40)), mid = target->toScreen(Point(60, 50)),
          to = target->toScreen(Point(80, 60));
    ASSERT_TRUE(drag(
        [&] {
            screen::leftButton(from.x, from.y, true);
            screen::moveMouse(mid.x, mid.y);
            screen::moveMouse(to.x, to.y);
            screen::pressKey(VK_ESCAPE);
            screen::leftButton(to.x, to.y, false);
        },
        to));
    screen::settle();
    EXPECT_FALSE(source->result);
    EXPECT_EQ(paste->drops, 0);
    EXPECT_GE(paste->leaves, 1);
    EXPECT_EQ(source->hooks->copies, 0);
}

}  // namespace

namespace {

TEST_F(RealDrag, DropOnNothingIsNotDone)
{
    // Released over the bare desktop: OLE ends the loop with a "drop" of no effect.
    Point from = source->toScreen(Point(40, 40));
    ASSERT_TRUE(drag(
        [&] {
            screen::leftButton(from.x, from.y, true);
            screen::moveMouse(450, 700);
            screen::moveMouse(460, 720);
            screen::leftButton(460, 720, false);
        },
        Point(460, 720)));
    EXPECT_FALSE(source->result);
    EXPECT_EQ(paste->drops, 0);
    EXPECT_EQ(source->hooks->copies, 0);
}

}  // namespace
