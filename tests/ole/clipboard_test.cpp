// Copy and paste through the OLE clipboard, read and written from the X side with
// xclip on the same display, and within the program.
#include <gtest/gtest.h>
#include <ole2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/gdi/log_capture.h"
#include "tests/ole/ole_hooks.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/ole/clipboard.h"

using oletest::TextCopy;
using oletest::TextPaste;

namespace {

// Runs a shell script on the Unix side and waits for it while pumping messages: the
// X side asks this process to render the clipboard while it runs. start.exe does not
// wait for a Unix program, so the script leaves a marker file when it ends.
bool runShell(std::string const& script, std::string* out = nullptr)
{
    static int serial = 0;
    char base[64];
    snprintf(base, sizeof base, "/tmp/ruvelo-ole-%lu-%d", GetCurrentProcessId(), ++serial);
    std::string unixScript = std::string(base) + ".sh", unixOut = std::string(base) + ".out",
                unixDone = std::string(base) + ".done";
    std::string winScript = "Z:" + unixScript, winOut = "Z:" + unixOut, winDone = "Z:" + unixDone;
    {
        std::ofstream f(winScript, std::ios::binary);
        f << "{ " << script << "\n} >" << unixOut << " 2>/dev/null\necho $? >" << unixDone << ".tmp && mv "
          << unixDone << ".tmp " << unixDone << "\n";
    }
    if (!screen::startUnix("/bin/sh " + unixScript))
        return false;
    bool done = screen::pumpUntil(
        [&] { return GetFileAttributesA(winDone.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
    std::string code;
    std::ifstream(winDone) >> code;
    if (out) {
        std::ifstream f(winOut, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        *out = s.str();
    }
    DeleteFileA(winScript.c_str());
    DeleteFileA(winOut.c_str());
    DeleteFileA(winDone.c_str());
    return done && code == "0";
}

class Clipboard : public testing::Test {
protected:
    void SetUp() override
    {
        window = testwin::makeTop(Rect(Point(60, 60), Point(240, 140)), "clip");
        held = window;
    }
    void TearDown() override
    {
        OleSetClipboard(nullptr);
        window->destroy();
    }
    testwin::Probe* window;
    Reference<IWindow> held;
};

TEST_F(Clipboard, CopiedTextIsReadByXclip)
{
    Reference<TextCopy> hooks = new TextCopy("line one\r\nline two");
    ASSERT_TRUE(copyToClipboard(window, hooks));
    EXPECT_EQ(hooks->fills, 1);
    EXPECT_EQ(hooks->copies, 1);
    // The X side takes the selection over asynchronously: ask until it answers.
    std::string out;
    for (int i = 0; i < 20 && out.empty(); ++i) {
        runShell("xclip -o -selection clipboard", &out);
        if (out.empty())
            screen::pumpFor(100);
    }
    // The X side sees Unix line ends and no terminating zero.
    EXPECT_EQ(out, "line one\nline two");

    // The clipboard's own copy still carries the program's formats.
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    DWORD effect = 0;
    EXPECT_TRUE(getData(data, dropEffectFormat(), &effect, sizeof effect));
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);
    uint64_t source = 0;
    EXPECT_TRUE(getData(data, dataSourceFormat(), &source, sizeof source));
    EXPECT_EQ(source, (uint64_t)(uintptr_t)window->getHandle());
    data->Release();

    // Emptying the clipboard lets the data object go.
    OleSetClipboard(nullptr);
    EXPECT_EQ(hooks->releases, 1);
    EXPECT_EQ(hooks->refCount(), 1);
}

// What each side holds, for a paste that never came: the X side's text, and the
// formats the system's clipboard offers.
std::string bothSides()
{
    std::string x;
    runShell("xclip -o -selection clipboard", &x);
    std::string s = "X side: \"" + x + "\", formats:";
    if (OpenClipboard(nullptr)) {
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
            s += " " + std::to_string(f);
        CloseClipboard();
    } else {
        s += " (could not open the clipboard)";
    }
    return s;
}

TEST_F(Clipboard, XclipTextIsPasted)
{
    Reference<TextPaste> paste = new TextPaste();
    // The system's clipboard takes the X side's new owner in asynchronously, later
    // still on a busy machine, and needs the clipboard to itself to do so: a paste
    // tried over and over while it has not arrived keeps the clipboard open most of
    // the time. So the wait asks whether text is there, which opens nothing, and
    // tries a paste now and then, more often once it is. xclip takes the selection
    // again when its text has not come within a while (the system's clipboard may
    // catch up late with the last test emptying it and take the selection back).
    // The bound only ends a wait that would never succeed.
    bool got = false;
    std::string seen;
    for (int attempt = 0; attempt < 6 && !got; ++attempt) {
        // First let the system's clipboard finish what it had in hand (the last test
        // emptying it): it has when its change count has stood still for a while.
        DWORD count = GetClipboardSequenceNumber(), still = GetTickCount();
        screen::pumpUntil(
            [&] {
                if (GetClipboardSequenceNumber() != count) {
                    count = GetClipboardSequenceNumber();
                    still = GetTickCount();
                }
                return GetTickCount() - still >= 300;
            },
            3000);
        ASSERT_TRUE(runShell("printf 'alpha\\nbeta' | xclip -i -selection clipboard"));
        DWORD lastTry = GetTickCount();
        got = screen::pumpUntil(
            [&] {
                DWORD gap = IsClipboardFormatAvailable(CF_TEXT) ? 100 : 500;
                if (GetTickCount() - lastTry < gap)
                    return false;
                lastTry = GetTickCount();
                paste->text.clear();
                return pasteFromClipboard(window, paste) && paste->text == "alpha\r\nbeta";
            },
            5000);
        if (!got)
            seen += "\n  attempt " + std::to_string(attempt + 1) + ": pasted \"" + paste->text + "\"; " +
                    bothSides();
    }
    EXPECT_TRUE(got) << seen;
    EXPECT_EQ(paste->lastWhere, Point(-1, -1));
    EXPECT_FALSE(paste->localAtDrop);  // from another program
    // The block ends in a zero right after the text.
    ASSERT_GE(paste->raw.size(), paste->text.size() + 1);
    EXPECT_EQ(paste->raw[paste->text.size()], '\0');
}

TEST_F(Clipboard, PasteWithinTheProgram)
{
    Reference<TextCopy> hooks = new TextCopy("row 1\tx");
    ASSERT_TRUE(copyToClipboard(window, hooks));

    struct Case {
        int accept;
        bool dropped;
    };
    // Only copy (1) and move (2) are a paste; 3 and 4 refuse like 0.
    Case cases[] = {{DROPEFFECT_COPY, true}, {DROPEFFECT_MOVE, true}, {0, false}, {3, false}, {4, false}};
    for (Case const& c : cases) {
        Reference<TextPaste> paste = new TextPaste(c.accept);
        EXPECT_EQ(pasteFromClipboard(window, paste), c.dropped) << c.accept;
        EXPECT_EQ(paste->accepts, 1);
        EXPECT_EQ(paste->drops, c.dropped ? 1 : 0) << c.accept;
        if (c.dropped) {
            EXPECT_EQ(paste->text, "row 1\tx");
            EXPECT_TRUE(paste->localAtDrop);  // copied from this program
        }
    }
    // Every paste gave the clipboard's object back: emptying the clipboard frees ours.
    OleSetClipboard(nullptr);
    EXPECT_EQ(hooks->releases, 1);
    EXPECT_EQ(hooks->refCount(), 1);
}

TEST_F(Clipboard, NothingToCopyLeavesItEmpty)
{
    Reference<TextCopy> first = new TextCopy("old");
    ASSERT_TRUE(copyToClipboard(window, first));
    Reference<TextCopy> none = new TextCopy("", true);
    LogCapture log;
    EXPECT_FALSE(copyToClipboard(window, none));
    EXPECT_NE(log.text().find("nothing to copy!\n"), std::string::npos);
    EXPECT_EQ(none->copies, 0);
    EXPECT_EQ(none->releases, 1);   // it held the source's handle
    EXPECT_EQ(first->releases, 1);  // the earlier content was let go
    EXPECT_EQ(none->refCount(), 1);
    Reference<TextPaste> paste = new TextPaste();
    EXPECT_FALSE(pasteFromClipboard(window, paste) && paste->text == "old");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

}  // namespace
