// The error box and session start inside one process: the box's title and text
// (through an injected maker and through the real box), and what session start does
// with the start message, the session layer and a failed load.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/connection/legacy_proxy.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/file_utils.h"
#include "app/handoff_win.h"
#include "app/session_start.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "tests/app/stub_cache.h"
#include "tests/link/fake_connection.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"
#include "tests/app/shell_fixture.h"

namespace {


// Runs the shell's error box, data folder, standard input hand-off and session start inside the
// test process. Error boxes go into a shared vector through an injected maker, the hand-off test
// swaps the process's standard input for a pipe fed by a second thread, and the session tests plug
// a fake engine, fake windows and a fake connection into the shell and read back what these
// recorded. All of these hooks are process-wide, so whatever a test installs has to be taken out
// again before the next one runs.
std::vector<std::pair<std::string, std::string>> shown;

// Opens no window. The texts are copied out, since the references need not outlive the call, and
// the caller gets a null box.
IMessageBox* recordBox(string const& title, string const& text)
{
    shown.push_back({str(title), str(text)});
    return nullptr;
}


TEST(ErrorDisplay, TitlesAndTextsThroughAnInjectedBox)
{
    // The vector outlives a single test run, and the checks below index it from 0, so anything
    // left over would shift them.
    shown.clear();
    setErrorBoxMaker(recordBox);
    showError(string("Could not Undo"), errorReply(ERROR_TIMEOUT, nullptr));
    // A text in the reply replaces the code's own wording, but the number stays: code 9 with
    // "read-only disk" gives "read-only disk (9)", while code 13 without a text gives "timeout
    // (13)".
    showError(string("Could not upload file"), errorReply(ERROR_NOTALLOWED, "read-only disk"));
    showError(string("Could not Redo"), errorReply(ERROR_FAILED, nullptr));
    nv::message ok;
    ok.setU32(linkid::key(SYS_STATUS, TAG_U32), STATUS_OK);
    // recordBox returns null too, so it is the count of four below, for five calls, that shows an
    // OK reply asked for no box.
    EXPECT_EQ(nullptr, showError(string("Could not Undo"), ok));
    showError(string("A title"), string("a text"));
    // Null brings back the real box, which the next test depends on.
    setErrorBoxMaker(nullptr);
    ASSERT_EQ(4u, shown.size());
    EXPECT_EQ("Halvenix RuVelo Error", shown[0].first);
    EXPECT_EQ("Could not Undo - timeout (13)", shown[0].second);
    EXPECT_EQ("Could not upload file - read-only disk (9)", shown[1].second);
    EXPECT_EQ("Could not Redo - action failed (6)", shown[2].second);
    // With a plain title and text the two are passed through as given; the fixed product title
    // belongs to the error reply form.
    EXPECT_EQ("A title", shown[3].first);
    EXPECT_EQ("a text", shown[3].second);
}

TEST(ErrorDisplay, TheRealBoxShowsTitleAndText)
{
    // The reference keeps the box alive while its window handle and message are read; close() then
    // takes the window off the screen.
    Reference<IMessageBox> box(showError(string("Could not Undo"), errorReply(ERROR_BUSY, nullptr)));
    ASSERT_TRUE(box);
    char title[128] = {0};
    GetWindowTextA(box->getHandle(), title, sizeof title);
    EXPECT_STREQ("Halvenix RuVelo Error", title);
    EXPECT_EQ("Could not Undo - busy (12)", str(box->getMessage()));
    EXPECT_TRUE(IsWindowVisible(box->getHandle()));
    box->close();
}

TEST(DataDirectory, FoldersAndTemporaryFiles)
{
    std::string dir = str(getDataDirectory());
    // The expected ending is 16 characters long, each escaped backslash counting as one. A shorter
    // path would make size() - 16 wrap round and substr throw, so the test stops here first.
    ASSERT_GT(dir.size(), 16u);
    EXPECT_EQ("\\Zentravo\\Ruvelo", dir.substr(dir.size() - 16));
    DWORD a = GetFileAttributesA(dir.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing folder
    // would pass the second test without the first.
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(dir + "\\path", str(addressPathFile()));
    EXPECT_EQ(dir + "\\sessionpath", str(sessionPathFile()));

    std::string temp = str(makeTempFileName());
    ASSERT_FALSE(temp.empty());
    WIN32_FILE_ATTRIBUTE_DATA d;
    // Making the name also makes the file: it must exist already, with a size of zero.
    ASSERT_TRUE(GetFileAttributesExA(temp.c_str(), GetFileExInfoStandard, &d));
    EXPECT_EQ(0u, d.nFileSizeLow);
    std::string folder = temp.substr(0, temp.rfind('\\'));
    std::string name = temp.substr(temp.rfind('\\') + 1);
    EXPECT_EQ(0u, name.find("rvl")) << name;
    vector<string> names;
    ASSERT_TRUE(listDirectory(string(folder.c_str()), names));
    bool found = false;
    for (uint32_t i = 0; i < names.size(); ++i) {
        // Windows directory searches report the "." and ".." entries too; listDirectory has to
        // leave them out.
        EXPECT_NE(".", str(names[i]));
        EXPECT_NE("..", str(names[i]));
        found = found || str(names[i]) == name;
    }
    EXPECT_TRUE(found);
    // The temporary file is real and belongs to the caller, so the test removes it.
    DeleteFileA(temp.c_str());
    EXPECT_FALSE(listDirectory(string("Z:\\no\\such\\folder"), names));
}

// Lives on the stack of throughStdin while the thread uses it through a pointer; the thread closes
// the pipe handle.
struct PipeWriter {
    HANDLE pipe;
    std::string bytes;
};

// Has a thread of its own because a write larger than the pipe's buffer blocks until someone
// reads; done on the reading thread it would wait for itself.
DWORD WINAPI writeAll(LPVOID arg)
{
    PipeWriter* w = (PipeWriter*)arg;
    DWORD n = 0;
    WriteFile(w->pipe, w->bytes.data(), (DWORD)w->bytes.size(), &n, nullptr);
    // Closing the write end is what gives the reader its end of file. Without it a stream cut
    // short would leave the read waiting.
    CloseHandle(w->pipe);
    return 0;
}

// The message as a parent writes it, read through a real pipe on standard input.
nv::message throughStdin(const std::string& bytes)
{
    HANDLE r, w;
    EXPECT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    PipeWriter writer{w, bytes};
    HANDLE thread = CreateThread(nullptr, 0, writeAll, &writer, 0, nullptr);
    HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    // readHandoffMessage takes no handle, so the pipe is put in place of the process's standard
    // input, and the old handle goes back right after the read.
    SetStdHandle(STD_INPUT_HANDLE, r);
    nv::message m = readHandoffMessage();
    SetStdHandle(STD_INPUT_HANDLE, saved);
    // The thread must be finished before writer goes out of scope, and before the read end is
    // closed under a write still in progress.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(r);
    return m;
}

TEST(HandoffPipe, AMessageFarLargerThanThePipeArrivesIntact)
{
    nv::message m;
    m.setString(START_CONNECT_TO, string("10.0.0.1"));
    m.setString(START_LOGIN, string("admin"));
    m.setString(START_PASSWORD, string());
    // Two blocks of 65000 bytes take the message past 128000. The pattern steps by 13 modulo 256
    // (1, 14, 27, ... 248, 5), so neighbouring bytes differ and a lost or shifted byte shows in
    // the comparison.
    nv::bytes big(65000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)(i * 13 + 1);
    m.setRaw(START_PACKAGE_INDEX, big);
    m.setRaw(START_SKIN, big);
    nv::bytes flat = nv::flatten(m);
    ASSERT_GT(flat.size(), 128000u);
    uint32_t n = (uint32_t)flat.size();
    // The length goes first, as four bytes with the lowest first: 130000 would be D0 FB 01 00.
    std::string stream = {(char)n, (char)(n >> 8), (char)(n >> 16), (char)(n >> 24)};
    stream.append((const char*)flat.data(), flat.size());
    nv::message got = throughStdin(stream);
    EXPECT_EQ(5u, got.count());
    EXPECT_EQ("admin", str(got.getString(START_LOGIN, string())));
    // An empty password must arrive as an item that is present, not be dropped on the way.
    EXPECT_TRUE(got.hasItem(START_PASSWORD));
    EXPECT_TRUE(got.getRaw(START_PACKAGE_INDEX, nv::bytes()) == big);
    EXPECT_TRUE(got.getRaw(START_SKIN, nv::bytes()) == big);
    // A writer that ends early: nothing half read is used.
    EXPECT_TRUE(throughStdin(stream.substr(0, 70000)).empty());
    // Here not even the length arrives, and the result must be the same empty message.
    EXPECT_TRUE(throughStdin(std::string()).empty());
}

// Keeps each index it is asked to check and counts the loads, so a test can tell a cache that was
// checked and loaded from one that was just loaded.
struct FakeCache : StubDescriptorCache {
    int64_t checkIndex(const nv::bytes& index) override
    {
        checked.push_back(index);
        return 0;
    }
    bool loadAll() override
    {
        ++loads;
        return loadResult;
    }
    std::vector<nv::bytes> checked;
    int loads = 0;
    bool loadResult = true;
};

struct FakeEngine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    // Hands out the same cache on each call, so a test finds its records in engine->cache whether
    // it passed the cache in or session start asked for one.
    IDescriptorCache* createDescriptorCache(IFetcher*, const string&) override { return cache; }
    bool loadServiceFile(const string& path) override
    {
        files.push_back(str(path));
        // Refuses one name only, which lets a test put a failing file ahead of a good one.
        return str(path) != "a.jg";
    }
    void loadSkin(const nv::bytes& doc) override { skins.push_back(doc); }
    void resetSession() override { ++resets; }
    Reference<FakeCache> cache{new FakeCache};
    std::vector<std::string> files;
    std::vector<nv::bytes> skins;
    int resets = 0;
};

struct FakeWindows : IShellWindows {
    IWindow* createConnectWindow() override { return nullptr; }
    void applyStartMessage(IWindow*, const nv::message&) override {}
    // Keeps the message in place of opening a window; what is stored here is what the main window
    // would have been given.
    void startMainWindow(const nv::message& start) override { started.push_back(start); }
    std::vector<nv::message> started;
};

// GoogleTest builds a new fixture for each test, so the fakes start with empty records, while the
// places they are installed in are global and outlast it.
class SessionStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = new FakeConnection;
        installConnection(connection);
        setDescriptorEngine(engine);
        setShellWindows(windows);
    }
    // Empties the global hooks and releases the login, looper and connection, so the next test
    // does not meet this one's session.
    void TearDown() override
    {
        setDescriptorEngine(nullptr);
        setShellWindows(nullptr);
        releaseLogin();
        releaseLooper();
        releaseConnection();
    }
    // A window standing in for the connect window.
    IWindow* makeWindow()
    {
        IWindow* w = new IWindow;
        w->createWindow(nullptr, string("STATIC"), WS_POPUP, 0, nullptr, false);
        // Registered as the main window so that a test can see whether session start let go of it
        // or left it in place.
        setMainWindow(w);
        return w;
    }
    Reference<FakeConnection> connection;
    Reference<FakeEngine> engine{new FakeEngine};
    Reference<FakeWindows> windows{new FakeWindows};
};

// Mixes items the main window may see, such as the address, with ones it must not: session state,
// package index and legacy flag.
nv::message fullStart()
{
    nv::message m;
    m.setString(START_CONNECT_TO, string("10.0.0.1"));
    m.setString(START_LOGIN, string("admin"));
    m.setString(START_PASSWORD, string(""));
    m.setMessage(START_SESSION_STATE, nv::message());
    m.setRaw(START_PACKAGE_INDEX, nv::bytes(3, 'i'));
    m.setBool(START_LEGACY, true);
    m.setRaw(START_SKIN, nv::bytes(2, 's'));
    return m;
}

TEST_F(SessionStart, TheMainWindowGetsTheMessageWithoutTheSessionsSecrets)
{
    Reference<IWindow> connectWindow(makeWindow());
    nv::message start = fullStart();
    uint32_t before = start.count();
    // Holding the proxy keeps its address from being reused, so the pointer comparison further
    // down really means the same object.
    Reference<IProxy> secure(getLooper()->getProxy());
    ASSERT_TRUE(startSession(start, connectWindow, engine->cache, connection));
    EXPECT_EQ(before, start.count()) << "the caller's message changed";
    ASSERT_EQ(1u, windows->started.size());
    nv::message got = windows->started[0];
    EXPECT_FALSE(got.hasItem(START_HANDOVER));
    EXPECT_FALSE(got.hasItem(START_SESSION_STATE));
    EXPECT_FALSE(got.hasItem(START_PACKAGE_INDEX));
    EXPECT_FALSE(got.hasBool(START_LEGACY));
    EXPECT_EQ("10.0.0.1", str(got.getString(START_CONNECT_TO, string())));
    // The connect window's live session stays: the legacy flag is for handed-over
    // sessions only.
    EXPECT_EQ(secure.get(), getLooper()->getProxy());
    EXPECT_EQ(nullptr, dynamic_cast<LegacyProxy*>(getLooper()->getProxy()));
    EXPECT_EQ(1, engine->cache->loads);
    EXPECT_TRUE(engine->cache->checked.empty()) << "a cache passed in is not checked again";
    ASSERT_EQ(1u, engine->skins.size());
    // The connect window was dropped, and the fake windows register no main window in its place.
    EXPECT_EQ(nullptr, getMainWindow());
    EXPECT_FALSE(connectWindow->isRealized());
    EXPECT_EQ("admin", str(getLogin()->getUser()));
    EXPECT_EQ(0, engine->resets);
}

TEST_F(SessionStart, AHandedOverLegacySessionReplacesTheSessionLayerAndChecksTheIndex)
{
    nv::message start = fullStart();
    // With no window, cache or connection passed in, the start counts as handed over: the legacy
    // flag now takes effect, and the cache comes from the engine with its index checked against
    // the message.
    ASSERT_TRUE(startSession(start, nullptr, nullptr, nullptr));
    EXPECT_NE(nullptr, dynamic_cast<LegacyProxy*>(getLooper()->getProxy()));
    ASSERT_EQ(1u, engine->cache->checked.size());
    EXPECT_TRUE(engine->cache->checked[0] == nv::bytes(3, 'i'));
    ASSERT_EQ(1u, windows->started.size());
    EXPECT_FALSE(windows->started[0].hasBool(START_LEGACY));
}

TEST_F(SessionStart, EveryDescriptorFileIsTriedAndAFailureKeepsTheWindow)
{
    Reference<IWindow> connectWindow(makeWindow());
    nv::message start;
    vector<string> files;
    files.push_back(string("a.jg"));
    files.push_back(string("b.jg"));
    start.setStringArray(START_DESCRIPTOR_FILES, files);
    start.setRaw(START_SKIN, nv::bytes(1, 's'));
    EXPECT_FALSE(startSession(start, connectWindow, engine->cache, connection));
    // The engine refuses "a.jg", yet "b.jg" is still tried; the start fails after the whole list,
    // before the cache is loaded.
    EXPECT_EQ((std::vector<std::string>{"a.jg", "b.jg"}), engine->files);
    EXPECT_EQ(0, engine->cache->loads);
    EXPECT_TRUE(windows->started.empty());
    EXPECT_TRUE(connectWindow->isRealized());
    EXPECT_EQ(connectWindow.get(), getMainWindow());
    // What the failed start registered is forgotten, skin included.
    EXPECT_EQ(1u, engine->skins.size());
    EXPECT_EQ(1, engine->resets);
    // The failed start left the window registered, so it is unregistered before it is destroyed
    // and the global does not point at a dead window.
    setMainWindow(nullptr);
    connectWindow->destroy();
}

TEST_F(SessionStart, NoDescriptorEngineIsAFailedStart)
{
    setDescriptorEngine(nullptr);
    // The null engine has to end in a plain false, with no main window started.
    EXPECT_FALSE(startSession(fullStart(), nullptr, nullptr, connection));
    EXPECT_TRUE(windows->started.empty());
}

}  // namespace
