// The message loop step: WM_QUIT ends the process with its exit code, the
// message filter sees messages first, the main window's accelerators serve
// every window, and a loop without main window (shutdown) does not crash.
// Process-ending cases run in a child copy of this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

// Runs this program with `mode`; returns its exit code and standard output.
int runChild(char const* mode, std::string* out)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    // The quotes keep a path with spaces together as one argument.
    std::string cmd = std::string("\"") + path + "\" --child=" + mode;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &sa, 0);
    // Only the write end may pass to the child; handle inheritance is on for the whole
    // CreateProcessA call.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1000;
    // The parent's own copy of the write end has to go first: while it is open, ReadFile never
    // sees the end of the pipe and the loop below would not finish.
    CloseHandle(writeEnd);
    char buf[512];
    DWORD got;
    // Reading comes before waiting, because a child that fills the pipe blocks until somebody
    // empties it.
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got)
        out->append(buf, got);
    CloseHandle(readEnd);
    DWORD waited = WaitForSingleObject(pi.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The negative values keep a failed start (-1000) and a time-out (-2000) apart from the exit
    // codes the tests expect, 42 and 3.
    return waited == WAIT_OBJECT_0 ? (int)code : -2000;
}

// The child's side: never returns.
[[noreturn]] void child(char const* mode)
{
    Probe* top = makeTop(Rect(Point(10, 10), Point(100, 80)), "main");
    Probe* field = new Probe(LIGHT, "field");
    top->add(field);
    setMainWindow(top);
    if (strcmp(mode, "shutdown") == 0) {
        // Shutdown drops the main window while messages still arrive.
        top->destroy();
        setMainWindow(nullptr);
        // With a null window these go to the thread's queue without a target. The key message is
        // the one that could lead the loop to look up the accelerators of a main window that is
        // gone. WM_QUIT is handed out only after posted messages, so both are processed before the
        // exit with 3.
        PostMessageA(nullptr, WM_KEYDOWN, VK_F5, 0);
        PostMessageA(nullptr, WM_USER, 0, 0);
        PostQuitMessage(3);
    } else {
        PostMessageA(top->getHandle(), WM_USER, 0, 0);
        PostQuitMessage(42);
    }
    // No exit condition is needed: processNextMessage ends the process itself when it meets
    // WM_QUIT.
    for (;;)
        processNextMessage();
}

// Takes WM_USER + 5 alone and counts it; true means consumed, false lets the message go on to its
// window.
class Filter : public IMessageFilter {
public:
    bool filterMessage(MSG* msg) override
    {
        if (msg->message != WM_USER + 5)
            return false;
        ++taken;
        return true;
    }
    int taken = 0;
};

class Recorder : public Probe {
public:
    Recorder() : Probe(TOP, "recorder") {}
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (msg == WM_USER + 5)
            ++user5;
        // A high word of 1 marks a WM_COMMAND that came from an accelerator, and the low word is
        // then its command id.
        if (msg == WM_COMMAND && HIWORD(w) == 1)
            lastAccelerator = LOWORD(w);
        return Probe::onMsg(msg, w, l, result);
    }
    int user5 = 0;
    int lastAccelerator = 0;
};

}  // namespace

TEST(MessageLoop, QuitEndsTheProcessWithItsExitCode)
{
    std::string out;
    // Any mode other than "shutdown" takes the child's plain quit branch.
    EXPECT_EQ(runChild("quit", &out), 42);
    EXPECT_NE(out.find("exiting"), std::string::npos) << out;
}

TEST(MessageLoop, NoMainWindowDuringShutdownIsNoCrash)
{
    std::string out;
    EXPECT_EQ(runChild("shutdown", &out), 3) << out;
}

TEST(MessageLoop, FilterSeesMessagesFirstAndIsRemovedOnlyByItsOwner)
{
    Reference<Recorder> w(new Recorder);
    w->setBounds(nullptr, Rect(Point(0, 0), Point(50, 50)), 0);
    w->create(nullptr);
    Filter f, other;
    setMessageFilter(&f);
    PostMessageA(w->getHandle(), WM_USER + 5, 0, 0);
    EXPECT_TRUE(screen::pumpUntil([&] { return f.taken == 1; }, 2000));
    EXPECT_EQ(w->user5, 0) << "a consumed message is not dispatched";
    // This filter was never set, so clearing it must leave f in place; the next message shows that
    // by raising the count to 2.
    clearMessageFilter(&other);
    PostMessageA(w->getHandle(), WM_USER + 5, 0, 0);
    EXPECT_TRUE(screen::pumpUntil([&] { return f.taken == 2; }, 2000));
    // The filter is a local object, so it must be unhooked before the test returns.
    clearMessageFilter(&f);
    PostMessageA(w->getHandle(), WM_USER + 5, 0, 0);
    EXPECT_TRUE(screen::pumpUntil([&] { return w->user5 == 1; }, 2000));
    EXPECT_EQ(f.taken, 2);
    w->destroy();
}

TEST(MessageLoop, MainWindowAcceleratorsServeOtherWindows)
{
    Reference<Recorder> mainWindow(new Recorder);
    mainWindow->setBounds(nullptr, Rect(Point(0, 0), Point(50, 50)), 0);
    mainWindow->create(nullptr);
    vector<ACCEL> table;
    // Plain F5, without Shift, Ctrl or Alt, gives command 77.
    ACCEL a = {FVIRTKEY, VK_F5, 77};
    table.push_back(a);
    mainWindow->createAccelerators(table);
    setMainWindow(mainWindow);
    EXPECT_EQ(getMainWindow(), mainWindow.get());

    Reference<Probe> other(makeTop(Rect(Point(100, 0), Point(50, 50)), "other"));
    Probe* field = new Probe(LIGHT, "field");
    other->add(field);
    field->setTabStop(true);
    field->requestFocus();
    // The key goes to a window outside the main window's tree, yet command 77 has to arrive at the
    // main window.
    PostMessageA(other->getHandle(), WM_KEYDOWN, VK_F5, 0);
    EXPECT_TRUE(screen::pumpUntil([&] { return mainWindow->lastAccelerator == 77; }, 2000));
    EXPECT_TRUE(field->keys.empty()) << "a translated accelerator is not dispatched";
    // Cleared before the windows are destroyed, so that later tests don't find a dead main window.
    setMainWindow(nullptr);
    EXPECT_EQ(getMainWindow(), nullptr);
    other->destroy();
    mainWindow->destroy();
}

int main(int argc, char** argv)
{
    // This has to come before GoogleTest starts, or the child would run the tests and start
    // children of its own. The prefix is 8 characters long, so "--child=quit" passes on "quit".
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "--child=", 8) == 0)
            child(argv[i] + 8);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
