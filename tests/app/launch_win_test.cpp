// ruvelo64.exe started as a user or a parent copy starts it: its exit codes and
// texts for --help and a bad command line, an empty command line reaching the
// message loop, a start message read from standard input (or its absence), a
// handed-over session that cannot start, and the self-replace steps.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "app/handoff_win.h"
#include "app/start_ids.h"

namespace {

std::string windowsPath(const char* unixPath)
{
    std::string p = std::string("Z:") + unixPath;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

const std::string program = windowsPath(RUVELO64_PATH);

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    int windowsClosed = 0;
    std::string out;
    std::string err;
};

std::string drain(HANDLE h)
{
    std::string s;
    for (;;) {
        DWORD avail = 0;
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) || avail == 0)
            return s;
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(h, buf, avail < sizeof buf ? avail : sizeof buf, &got, nullptr) || got == 0)
            return s;
        s.append(buf, got);
    }
}

struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK matchConnectWindow(HWND w, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char name[64];
    if (process == search->process && IsWindowVisible(w) && GetClassNameA(w, name, sizeof name) &&
        strcmp(name, "halvenix_connect") == 0) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

// The shown connect window of that process, or null.
HWND connectWindowOf(DWORD process)
{
    WindowSearch search = {process, nullptr};
    EnumWindows(matchConnectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The id of a running process with that file name, or 0.
DWORD processNamed(const char* file)
{
    DWORD id = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !id; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, file) == 0)
            id = entry.th32ProcessID;
    CloseHandle(snapshot);
    return id;
}

// Waits for the copy's end. A copy that reaches its connect window waits for the
// user: the window is closed as the user would, once it shows.
void awaitEnd(HANDLE process, DWORD id, Outcome& r)
{
    DWORD started = GetTickCount();
    bool ended = false;
    while (GetTickCount() - started < 60000) {
        if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (HWND w = connectWindowOf(id)) {
            ++r.windowsClosed;
            PostMessageA(w, WM_CLOSE, 0, 0);
            ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
            break;
        }
    }
    if (ended)
        GetExitCodeProcess(process, &r.exitCode);
    else
        TerminateProcess(process, 99);
}

// Starts the program with the arguments and the bytes on its standard input, and
// waits for its end. The output pipes are read after the end, never to their end:
// helper processes Wine starts may inherit them and keep them open.
Outcome run(const std::string& exe, const std::string& args, const std::string& input = std::string())
{
    Outcome r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE inR, inW, outR, outW, errR, errW;
    CreatePipe(&inR, &inW, &sa, 0);
    CreatePipe(&outR, &outW, &sa, 1 << 16);
    CreatePipe(&errR, &errW, &sa, 1 << 16);
    SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errR, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inR;
    si.hStdOutput = outW;
    si.hStdError = errW;
    std::string cmd = "ruvelo" + (args.empty() ? std::string() : " " + args);
    PROCESS_INFORMATION pi;
    BOOL ok = CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(inR);
    CloseHandle(outW);
    CloseHandle(errW);
    if (ok) {
        DWORD n;
        if (!input.empty())
            WriteFile(inW, input.data(), (DWORD)input.size(), &n, nullptr);
        CloseHandle(inW);
        awaitEnd(pi.hProcess, pi.dwProcessId, r);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        CloseHandle(inW);
    }
    r.out = drain(outR);
    r.err = drain(errR);
    CloseHandle(outR);
    CloseHandle(errR);
    return r;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(Launch, HelpAndABadCommandLineExitWithTheirCodesAndTexts)
{
    for (const char* h : {"--help", "-?", "-h", "10.0.0.1 -h"}) {
        Outcome r = run(program, h);
        EXPECT_EQ(0u, r.exitCode) << h;
        EXPECT_TRUE(
            has(r.out, "usage: ruvelo [--relvo <relvo>] [<connect-to> [<login> [<password> [<session>]]]]\n"))
            << h << ": " << r.out;
        EXPECT_FALSE(has(r.out, "exiting")) << "reached the loop";
    }
    Outcome bad = run(program, "a b c d e");
    EXPECT_EQ(1u, bad.exitCode);
    EXPECT_TRUE(has(bad.err, "unknown argument - e")) << bad.err;
    EXPECT_FALSE(has(bad.out, "unknown argument")) << "the complaint belongs on standard error";
}

TEST(Launch, AnEmptyCommandLineReachesTheMessageLoop)
{
    for (const char* args : {"", "\\x", "--nosecure 10.0.0.1 admin"}) {
        Outcome r = run(program, args);
        EXPECT_EQ(0u, r.exitCode) << args;
        // The connect window showed, and closing it ended the loop ("exiting" is
        // written when it takes WM_QUIT).
        EXPECT_EQ(1, r.windowsClosed) << args << ": " << r.out;
        EXPECT_TRUE(has(r.out, "exiting\n")) << args << ": " << r.out;
    }
}

TEST(Launch, DashWithNothingOnStandardInputStartsEmpty)
{
    Outcome r = run(program, "-");
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_TRUE(has(r.out, "bad read len\n")) << r.out;
    EXPECT_TRUE(has(r.out, "exiting\n")) << r.out;
    // Announced 1000 bytes, sent 10.
    std::string trimmed(
        "\xe8\x03\x00\x00"
        "0123456789",
        14);
    Outcome t = run(program, "-", trimmed);
    EXPECT_TRUE(has(t.out, "read trimmed msg\n")) << t.out;
    EXPECT_EQ(0u, t.exitCode);
}

// Runs startChildProgram with this process's standard output on a pipe, so that
// the child's log (which goes to the parent's standard output) can be read.
Outcome startChildCapturing(const nv::message& start)
{
    Outcome r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE outR, outW;
    CreatePipe(&outR, &outW, &sa, 1 << 16);
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, outW);
    HANDLE process = nullptr;
    bool started = startChildProgram(program.c_str(), start, &process);
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(outW);
    EXPECT_TRUE(started);
    if (process) {
        awaitEnd(process, GetProcessId(process), r);
        CloseHandle(process);
    }
    r.out = drain(outR);
    CloseHandle(outR);
    return r;
}

TEST(Launch, AHandedOverSessionThatCannotStartGoesOnAsANormalRun)
{
    // A hand-over without a package index: the session cannot load its services, so
    // the child lets the connection go and starts as a copy for that router would.
    nv::message start;
    start.setString(START_CONNECT_TO, string("10.0.0.1"));
    nv::message handOver;
    handOver.setString(0x20000001, string("10.0.0.1"));
    handOver.setU64(0x10000003, ~(uint64_t)0);
    start.setMessage(START_HANDOVER, handOver);
    Outcome r = startChildCapturing(start);
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_FALSE(has(r.out, "no descriptor engine")) << r.out;
    EXPECT_TRUE(has(r.out, "Could not start plugins\n")) << r.out;
    EXPECT_TRUE(has(r.out, "exiting\n")) << r.out;
    EXPECT_FALSE(has(r.out, "\nrun\n")) << r.out;
}

std::string tempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    std::string folder = std::string(base) + "ruvelo_replace_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(Launch, TheSelfReplaceStepsCopyStartAndDelete)
{
    // A copy of the program plays the downloaded one; the target plays the old one.
    std::string folder = tempFolder();
    std::string downloaded = folder + "\\download.exe";
    std::string installed = folder + "\\installed.exe";
    ASSERT_TRUE(CopyFileA(program.c_str(), downloaded.c_str(), FALSE));
    {
        HANDLE old = CreateFileA(installed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, old);
        DWORD n;
        WriteFile(old, "old", 3, &n, nullptr);
        CloseHandle(old);
    }
    Outcome r = run(downloaded, "\\c " + installed);
    EXPECT_EQ(0u, r.exitCode);
    // The installed copy starts with the delete step and removes the downloaded file.
    DWORD start = GetTickCount();
    while (exists(downloaded) && GetTickCount() - start < 30000)
        Sleep(50);
    EXPECT_FALSE(exists(downloaded)) << r.out;
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    ASSERT_TRUE(GetFileAttributesExA(installed.c_str(), GetFileExInfoStandard, &a));
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &b));
    EXPECT_EQ(b.nFileSizeLow, a.nFileSizeLow);
    // The installed copy then runs normally: it shows its connect window, which is
    // closed as the user would.
    HWND shown = nullptr;
    start = GetTickCount();
    while (!(shown = connectWindowOf(processNamed("installed.exe"))) && GetTickCount() - start < 60000)
        Sleep(50);
    EXPECT_TRUE(shown != nullptr) << "the installed copy showed no connect window";
    if (shown)
        PostMessageA(shown, WM_CLOSE, 0, 0);
    start = GetTickCount();
    while (!DeleteFileA(installed.c_str()) && GetTickCount() - start < 30000)
        Sleep(50);
    RemoveDirectoryA(folder.c_str());

    // A copy step whose own file cannot be read still starts nothing it cannot.
    Outcome none = run(program, "\\c Z:\\no\\such\\folder\\x.exe");
    EXPECT_EQ(0u, none.exitCode);
    EXPECT_TRUE(has(none.out, "ERROR: could not overwrite executable\n")) << none.out;
    EXPECT_TRUE(has(none.out, "ERROR: failed to start updated version\n")) << none.out;
}

TEST(Launch, TheDeleteStepRemovesTheFileAndStartsNormally)
{
    std::string folder = tempFolder();
    std::string file = folder + "\\stale.exe";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    Outcome r = run(program, "\\d " + file);
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(has(r.out, "exiting\n")) << r.out;
    // A file that is not there: the code once, then a normal start.
    Outcome again = run(program, "\\d " + file);
    EXPECT_TRUE(has(again.out, "error=2\n")) << again.out;
    EXPECT_TRUE(has(again.out, "exiting\n")) << again.out;
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
