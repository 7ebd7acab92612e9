// The HTTP client and the upgrade under Wine, against the local server that
// tests/app/upgrade_server.py runs on port 80 inside the test namespace: bodies in
// pieces, failures with their texts, the signature and signer check on files signed
// for this run, and a whole upgrade in which a copy of this program downloads the
// signed program, which writes itself over that copy and starts there.
//
// A case that runs the upgrade does it in a copy of this program of its own
// ("old.exe" in a folder of the case), started with RUVELO_UPGRADE_CHILD naming a
// marker file: the copy's own path is the one an upgrade replaces, never this
// test's.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "app/upgrade/http_client.h"
#include "app/upgrade/upgrade_win.h"
#include "tests/app/whole_file.h"
#include "tests/link/recorders.h"
#include "tests/toolkit/screen.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/null_window.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window_event.h"

namespace {

const char kChildVar[] = "RUVELO_UPGRADE_CHILD";
const char kGoodSigner[] = "Ruvelo Test Signer";

std::string envOf(const char* name)
{
    char value[2048];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// A folder of the Linux side as this program names it.
std::string windowsPath(const std::string& unixPath)
{
    std::string out = "Z:" + unixPath;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

std::string variant(const char* name)
{
    return windowsPath(envOf("RUVELO_UPGRADE_VARIANTS")) + "\\" + name;
}

std::string servedUpgrade()
{
    return windowsPath(envOf("RUVELO_HTTP_ROOT")) + "\\halvenix\\ruvelo\\3.43\\ruvelo64.exe";
}

void setSetting(const char* key, const std::string& value)
{
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0x4000);
    ASSERT_TRUE(record);
    record->set(string(key), string(value.c_str()));
}

// ---- the HTTP client ----

struct Recorder : HttpClient, IHttpListener {
    Recorder() : HttpClient(this) {}
    void onHttpReport(const string& t, int32_t code) override
    {
        events.push_back((code == 0 ? "report " : "failure ") + text(t));
        if (code != 0)
            finished = true;
        if (t == "done")
            finished = true;
    }
    void onData(const uint8_t* bytes, uint32_t count) override
    {
        pieces.push_back(count);
        HttpClient::onData(bytes, count);
    }
    void onDone(const string& b) override
    {
        events.push_back("onDone");
        body = text(b);
        if (!next.empty()) {
            std::string url = next;
            next.clear();
            get(string(url.c_str()), memorySink());
            secondStarted = getState() != 0;
        }
    }
    bool wait()
    {
        bool ok = screen::pumpUntil([this] { return finished; }, 30000);
        finished = false;
        return ok;
    }
    std::vector<std::string> events;
    std::vector<uint32_t> pieces;
    std::string body;
    std::string next;
    bool finished = false;
    bool secondStarted = false;
};

std::string expectedBody()
{
    std::string b(10000, 0);
    for (int i = 0; i < 10000; ++i)
        b[i] = (char)((i * 7) & 0xFF);
    return b;
}

TEST(HttpClient, ABodyArrivesInPiecesThenAnEmptyPieceThenDone)
{
    Reference<Recorder> r(new Recorder);
    r->get(string("http://127.0.0.1/body10000"), HttpClient::memorySink());
    // A second request while one runs is ignored.
    r->get(string("http://127.0.0.1/halvenix/ruvelo/LATEST.3"), HttpClient::memorySink());
    ASSERT_TRUE(r->wait());
    EXPECT_EQ(expectedBody(), r->body);
    ASSERT_FALSE(r->pieces.empty());
    EXPECT_EQ(0u, r->pieces.back());
    uint32_t total = 0;
    for (size_t i = 0; i + 1 < r->pieces.size(); ++i) {
        EXPECT_GT(r->pieces[i], 0u);
        EXPECT_LE(r->pieces[i], 4096u);
        total += r->pieces[i];
    }
    EXPECT_EQ(10000u, total);
    ASSERT_GE(r->events.size(), 4u);
    EXPECT_EQ("report connecting...", r->events[0]);
    EXPECT_EQ("report receiving data...", r->events[1]);
    EXPECT_EQ("onDone", r->events[r->events.size() - 2]);
    EXPECT_EQ("report done", r->events.back());
    EXPECT_EQ(0, r->getState());
}

TEST(HttpClient, AMissingPageStillDeliversItsBodyAndAnotherPortIsFetchedFromEighty)
{
    Reference<Recorder> r(new Recorder);
    // The next request starts from within onDone of the first.
    r->next = "http://127.0.0.1:9/halvenix/ruvelo/LATEST.3";
    r->get(string("http://127.0.0.1/no-such-file"), HttpClient::memorySink());
    ASSERT_TRUE(r->wait());
    EXPECT_NE(std::string::npos, r->body.find("404")) << r->body;
    EXPECT_TRUE(r->secondStarted);
    if (r->getState() != 0) {
        ASSERT_TRUE(r->wait());
    }
    EXPECT_EQ("3.43\n", r->body);
}

TEST(HttpClient, AnUnknownHostFailsWithItsText)
{
    Reference<Recorder> r(new Recorder);
    r->get(string("http://no-such-host.invalid/LATEST.3"), HttpClient::memorySink());
    ASSERT_TRUE(r->wait());
    // The look-up fails in the request's first completion, which says "receiving
    // data..." before it reads the failure.
    ASSERT_GE(r->events.size(), 2u);
    EXPECT_EQ("report connecting...", r->events.front());
    EXPECT_EQ("failure failed: could not resolve server name", r->events.back());
    for (const std::string& e : r->events)
        EXPECT_NE("onDone", e);
    EXPECT_EQ(0, r->getState());
    // Idle again: the next request is taken.
    r->get(string("http://127.0.0.1/body10000"), HttpClient::memorySink());
    ASSERT_TRUE(r->wait());
    EXPECT_EQ(10000u, r->body.size());
}

TEST(HttpClient, ABodyInMemoryStopsAtItsLimit)
{
    Reference<Recorder> r(new Recorder);
    r->get(string("http://127.0.0.1/body5m"), HttpClient::memorySink());
    ASSERT_TRUE(r->wait());
    EXPECT_EQ("failure failed: answer too large", r->events.back());
    for (const std::string& e : r->events)
        EXPECT_NE("onDone", e);
    uint32_t total = 0;
    for (uint32_t n : r->pieces)
        total += n;
    EXPECT_LE(total, HttpClient::kMaxMemoryBody + HttpClient::kPieceBytes);
    EXPECT_EQ(0, r->getState());
}

TEST(HttpClient, ABodyGoesIntoAFilePieceByPiece)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "ruvelo-http-body.bin";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    Reference<Recorder> r(new Recorder);
    r->get(string("http://127.0.0.1/body10000"), f);
    ASSERT_TRUE(r->wait());
    CloseHandle(f);
    EXPECT_EQ("", r->body);
    EXPECT_EQ(expectedBody(), readAll(path));
    DeleteFileA(path.c_str());
}

// ---- the signature and signer ----

// The authority of this run is trusted in the test prefix while the tests run.
class TrustedTestAuthority : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string der = readAll(windowsPath(envOf("RUVELO_TEST_CA")));
        ASSERT_FALSE(der.empty());
        store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        ASSERT_TRUE(store);
        ASSERT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, (const BYTE*)der.data(),
                                                     (DWORD)der.size(), CERT_STORE_ADD_REPLACE_EXISTING,
                                                     &added));
    }
    void TearDown() override
    {
        if (added)
            CertDeleteCertificateFromStore(added);
        if (store)
            CertCloseStore(store, 0);
    }

private:
    HCERTSTORE store = nullptr;
    PCCERT_CONTEXT added = nullptr;
};

TEST(Signature, OnlyTheConfiguredSignerOfAnUnchangedFilePasses)
{
    struct Case {
        const char* file;
        const char* signer;
        bool passes;
    } cases[] = {
        {"good.exe", kGoodSigner, true},     {"good.exe", RUVELO_UPGRADE_SIGNER_DEFAULT, false},
        {"good.exe", "Ruvelo Test", false},  {"other.exe", kGoodSigner, false},
        {"other.exe", "Someone Else", true}, {"unsigned.exe", kGoodSigner, false},
        {"changed.exe", kGoodSigner, false},
    };
    for (const Case& c : cases) {
        std::string path = variant(c.file);
        EXPECT_EQ(c.passes, verifyExecutableSignature(string(path.c_str()), nullptr, string(c.signer)))
            << c.file << " by " << c.signer;
    }
    // Without a setting the signer is the maker's.
    EXPECT_FALSE(verifyExecutableSignature(string(variant("good.exe").c_str())));
    setSetting(RUVELO_UPGRADE_SIGNER_KEY, kGoodSigner);
    EXPECT_TRUE(verifyExecutableSignature(string(variant("good.exe").c_str())));
    clearSettings();
}

TEST(Signature, TheCheckedFileCannotBeChangedUntilItsHandleIsClosed)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "ruvelo-held.exe";
    std::string moved = path + ".moved";
    ASSERT_TRUE(CopyFileA(variant("good.exe").c_str(), path.c_str(), FALSE));
    HANDLE held = holdForCheck(string(path.c_str()));
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(verifyExecutableSignature(string(path.c_str()), held, string(kGoodSigner)));
    // Nobody writes, renames or deletes it...
    HANDLE writer =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(MoveFileA(path.c_str(), moved.c_str()));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    // ...but it can be read and started as a program.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_EXECUTE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    CloseHandle(held);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    DeleteFileA(moved.c_str());
}

// ---- a whole upgrade in a copy of this program ----

std::set<std::string> downloadFiles()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::set<std::string> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((std::string(folder) + "rvx*.tmp").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
        out.insert(std::string(folder) + d.cFileName);
    while (FindNextFileA(h, &d));
    FindClose(h);
    return out;
}

// The copy's main window: the upgrade closes it once the new program runs.
class ChildMain : public NullWindow {
public:
    ChildMain() : NullWindow(WM_APP + 77, nullptr) {}
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (msg == WM_CLOSE) {
            writeMarker("closed");
            ExitProcess(0);
        }
        return NullWindow::onMsg(msg, w, l, result);
    }
    static void writeMarker(const std::string& what)
    {
        FILE* f = fopen(envOf(kChildVar).c_str(), "wb");
        if (f) {
            fwrite(what.data(), 1, what.size(), f);
            fclose(f);
        }
    }
};

// The copy: subscribes to the checker, asks for the upgrade at once, and waits for
// its window to be closed (the new program runs) or for a final status.
int runChild()
{
    clearSettings();
    setSetting(RUVELO_UPGRADE_SERVER_KEY, "127.0.0.1");
    setSetting(RUVELO_UPGRADE_SIGNER_KEY, kGoodSigner);
    Reference<ChildMain> main(new ChildMain);
    main->setVisible(false);
    main->create(nullptr);
    setMainWindow(main);
    createUpgradeChecker();
    RecordingHooks hooks;
    Reference<IHandler> client(createHandler(&hooks, 0xFFFFFFFF));
    const uint32_t p[] = {0, LOCAL_UPGRADE, 0xFFFFFFFF};
    nv::message none;
    Reference<RecordingListener> subscribed(new RecordingListener);
    client->requestCmd(CMD_SUBSCRIBE, p, none, subscribed, 0);
    Reference<RecordingListener> upgrade(new RecordingListener);
    client->requestCmd(UpgradeChecker::kCmdUpgrade, p, none, upgrade, 0);
    std::string status;
    screen::pumpUntil(
        [&] {
            status = text(getUpgradeChecker()->getObject().getString(UpgradeChecker::kStatus, string()));
            return status.rfind("ERROR", 0) == 0 || status.rfind("failed", 0) == 0;
        },
        40000);
    ChildMain::writeMarker(status);
    return 0;
}

// The message running copies exchange, as every copy registers it.
UINT instanceMessage()
{
    return registerInstanceMessage();
}

struct Census {
    Census() { window = createNullWindow(instanceMessage(), createListener(this, &Census::onMessage)); }
    ~Census()
    {
        if (window)
            window->destroy();
    }
    void onMessage(IEvent* e)
    {
        if (MsgEvent* m = dynamic_cast<MsgEvent*>(e))
            if (m->getWParam() == 1)
                ++answers;
    }
    // Every other running copy answers a census with one message.
    int count()
    {
        answers = 0;
        SendNotifyMessageA(HWND_BROADCAST, instanceMessage(), 0, (LPARAM)window->getHandle());
        screen::pumpFor(1000);
        return answers;
    }
    void closeOthers()
    {
        SendNotifyMessageA(HWND_BROADCAST, instanceMessage(), 2, (LPARAM)window->getHandle());
    }
    Reference<IWindow> window;
    int answers = 0;
};

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + "ruvelo-upgrade-case";
        CreateDirectoryA(folder.c_str(), nullptr);
        old = folder + "\\old.exe";
        marker = folder + "\\marker.txt";
        char own[MAX_PATH];
        GetModuleFileNameA(nullptr, own, sizeof own);
        ownPath = own;
        ASSERT_TRUE(CopyFileA(own, old.c_str(), FALSE));
        DeleteFileA(marker.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(old.c_str());
        DeleteFileA(marker.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    // Serves the variant as the new version and runs the copy until it ends.
    std::string runCopy(const char* served)
    {
        EXPECT_TRUE(CopyFileA(variant(served).c_str(), servedUpgrade().c_str(), FALSE));
        std::string commandLine = "\"" + old + "\"";
        SetEnvironmentVariableA(kChildVar, marker.c_str());
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        BOOL started = CreateProcessA(old.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &si, &pi);
        SetEnvironmentVariableA(kChildVar, nullptr);
        EXPECT_TRUE(started);
        if (!started)
            return std::string();
        DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
        EXPECT_EQ(WAIT_OBJECT_0, waited);
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return readAll(marker);
    }
    std::string folder, old, marker, ownPath;
};

TEST_F(Upgrade, UnsignedWronglySignedOrChangedFilesAreDeletedAndNothingIsReplaced)
{
    std::string before = readAll(old);
    std::set<std::string> filesBefore = downloadFiles();
    for (const char* served : {"unsigned.exe", "other.exe", "changed.exe"}) {
        EXPECT_EQ("ERROR: Upgrade file was corrupted", runCopy(served)) << served;
        EXPECT_TRUE(readAll(old) == before) << served << ": the program was replaced";
        EXPECT_EQ(filesBefore, downloadFiles()) << served << ": the download was left behind";
    }
}

TEST_F(Upgrade, ASignedFileReplacesTheProgramAndTheNewOneStartsAndClosesWhenTold)
{
    Census census;
    ASSERT_EQ(0, census.count()) << "another copy of the program runs already";
    std::set<std::string> filesBefore = downloadFiles();
    std::string good = readAll(variant("good.exe"));
    ASSERT_FALSE(good.empty());

    EXPECT_EQ("closed", runCopy("good.exe"));
    // The downloaded program writes itself over the copy's file and starts it there;
    // that one deletes the download and shows its connect window. The file is read
    // only then: the writer opens it for itself alone and tries again while another
    // holds it, so a test reading it over and over could keep it out for good.
    EXPECT_TRUE(screen::pumpUntil([&] { return downloadFiles() == filesBefore; }, 60000))
        << "the download was not deleted";
    EXPECT_TRUE(screen::pumpUntil([&] { return census.count() == 1; }, 60000))
        << "the new program does not run";
    EXPECT_TRUE(readAll(old) == good) << "not replaced";
    // A running copy closes when told to.
    census.closeOthers();
    EXPECT_TRUE(screen::pumpUntil([&] { return census.count() == 0; }, 30000)) << "the new program goes on";
    // Its file is free again once it ended.
    EXPECT_TRUE(screen::pumpUntil([&] { return DeleteFileA(old.c_str()) != 0; }, 30000));
}

// ---- the connect window's Check For Updates page ----

int quits = 0;
void recordQuit(int)
{
    ++quits;
}

// Another running copy of the program (the unsigned build), which must close before
// the program's file can be replaced.
struct OtherCopy {
    PROCESS_INFORMATION pi = {};
    bool started = false;
    OtherCopy()
    {
        std::string program = variant("unsigned.exe");
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi) != 0;
    }
    ~OtherCopy()
    {
        if (!started)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

TEST(ConnectWindowUpdates, ANewerVersionShowsItsChangeLogAndUpgradeClosesTheOtherCopiesFirst)
{
    clearSettings();
    setSetting(RUVELO_UPGRADE_SERVER_KEY, "127.0.0.1");
    setSetting(RUVELO_UPGRADE_SIGNER_KEY, kGoodSigner);
    ASSERT_TRUE(CopyFileA(variant("unsigned.exe").c_str(), servedUpgrade().c_str(), FALSE));
    Census census;
    ASSERT_EQ(0, census.count()) << "another copy of the program runs already";
    OtherCopy other;
    ASSERT_TRUE(other.started);
    ASSERT_TRUE(screen::pumpUntil([&] { return census.count() == 1; }, 30000))
        << "the other copy does not answer";

    // The window counts and closes the other copies with the message start-up registers.
    registerInstanceMessage();
    createUpgradeChecker();
    setConnectQuit(recordQuit);
    Reference<ConnectWindow> window(dynamic_cast<ConnectWindow*>(createConnectWindow()));
    ASSERT_TRUE(window);
    setMainWindow(window);
    window->setBounds(nullptr, Rect(Point(40, 40), window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED)), 0);
    window->setVisible(true);
    ASSERT_TRUE(screen::bringToFront(window->getHandle()));
    std::set<std::string> filesBefore = downloadFiles();

    window->onCommand(MENU_CHECK_UPDATES);
    IToolbar* buttons = window->buttonRow();
    EXPECT_TRUE(buttons->isButtonVisible(CONNECT_CANCEL));
    ASSERT_TRUE(screen::pumpUntil([&] { return buttons->isButtonVisible(CONNECT_UPGRADE); }, 20000))
        << text(window->statusText());
    EXPECT_EQ("There is a new version - 3.43", text(window->statusText()));
    EXPECT_TRUE(window->changeLogEdit()->isVisible());
    EXPECT_NE(std::string::npos, text(window->changeLogEdit()->getText()).find("* the tables are faster"));

    // The other copy answers the count: the window asks before it closes it.
    ASSERT_TRUE(screen::bringToFront(window->getHandle()));
    screen::clickOn(buttons->getButton(CONNECT_UPGRADE));
    IMessageBox* question = nullptr;
    ASSERT_TRUE(screen::pumpUntil(
        [&] {
            HWND h = FindWindowA(nullptr, "Confirm Upgrade");
            question = h && IsWindowVisible(h) ? dynamic_cast<IMessageBox*>(IWindow::findWindow(h)) : nullptr;
            return question != nullptr;
        },
        15000));
    EXPECT_EQ("To upgrade RuVelo, all RuVelo instances needs to be closed. Proceed?",
              text(question->getMessage()));
    Rect yes = question->getButtonBounds(BOX_YES);
    ASSERT_GT(yes.width(), 0);
    POINT p = {yes.left + yes.width() / 2, yes.top + yes.height() / 2};
    ClientToScreen(question->getHandle(), &p);
    ASSERT_TRUE(screen::bringToFront(question->getHandle()));
    screen::click(p.x, p.y);
    // Told to close, the other copy ends with 0.
    EXPECT_TRUE(
        screen::pumpUntil([&] { return WaitForSingleObject(other.pi.hProcess, 0) == WAIT_OBJECT_0; }, 30000));
    DWORD code = 99;
    GetExitCodeProcess(other.pi.hProcess, &code);
    EXPECT_EQ(0u, code);

    // A second later the download starts; a file that fails the check is reported and
    // deleted, and this copy goes on.
    EXPECT_TRUE(screen::pumpUntil(
        [&] { return text(window->statusText()) == "ERROR: Upgrade file was corrupted"; }, 30000))
        << text(window->statusText());
    EXPECT_TRUE(buttons->isButtonVisible(CONNECT_CANCEL));
    EXPECT_EQ(filesBefore, downloadFiles());
    EXPECT_EQ(0, quits);

    window->onCommand(MENU_EXIT);
    EXPECT_EQ(1, quits);
    setMainWindow(nullptr);
    releaseUpgradeChecker();
    clearSettings();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!envOf(kChildVar).empty())
        return runChild();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TrustedTestAuthority);
    return RUN_ALL_TESTS();
}
