#include "app/startup.h"

#include <winsock2.h>
#include <commctrl.h>
#include <shellapi.h>

#include <stdlib.h>

#include "api/connection/connection.h"
#include "api/connection/crash_report.h"
#include "api/connection/discovery.h"
#include "api/objwin/form_error.h"
#include "app/address_book.h"
#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/handoff_win.h"
#include "app/local_lists.h"
#include "app/session_start.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "foundation/stream.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

namespace {
UINT instanceMessage = 0;
HINSTANCE appInstance = nullptr;
Reference<GroupList> groupList;
Reference<AddressBook> addressBook;
Reference<SessionList> sessionList;

// The pause between two tries of a file another copy still holds, and how many.
const DWORD kRetryMs = 200;
const int kRetries = 300;

class SystemCommandLine : public ICommandLineHost {
public:
    bool openExisting(const string& argument, string* fullPath) override
    {
        HANDLE h = CreateFileA(argument.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        char full[260];
        DWORD n = GetFullPathNameA(argument.c_str(), sizeof full, full, nullptr);
        *fullPath = (n > 0 && n < sizeof full) ? string(full) : string();
        CloseHandle(h);
        return true;
    }
    nv::message readHandoff() override { return readHandoffMessage(); }
};

void copyStep(const char* target)
{
    char own[261];
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    if (n == 0 || n >= sizeof own) {
        cout << "ERROR: could get path to myself" << endl;
        return;
    }
    HANDLE source = CreateFileA(own, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        cout << "ERROR: could not open myself" << endl;
    } else {
        HANDLE out = INVALID_HANDLE_VALUE;
        for (int attempt = 0;; ++attempt) {
            out = CreateFileA(target, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, source);
            if (out != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
                attempt >= kRetries)
                break;
            // The old copy of the program is still running.
            Sleep(kRetryMs);
        }
        if (out == INVALID_HANDLE_VALUE) {
            cout << "ERROR: could not overwrite executable" << endl;
        } else {
            char block[4096];
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(source, block, sizeof block, &got, nullptr) || got == 0)
                    break;
                DWORD put = 0;
                if (!WriteFile(out, block, got, &put, nullptr) || put != got)
                    break;
            }
            CloseHandle(out);
        }
        CloseHandle(source);
    }
    string commandLine("ruvelo \\d ");
    commandLine.append(own);
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(target, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        cout << "ERROR: failed to start updated version" << endl;
        return;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

void deleteStep(const char* path)
{
    for (int attempt = 0; !DeleteFileA(path); ++attempt) {
        DWORD code = GetLastError();
        cout << "error=" << (uint32_t)code << endl;
        if (code != ERROR_SHARING_VIOLATION || attempt >= kRetries)
            break;
        Sleep(kRetryMs);
    }
}

vector<string> processArguments()
{
    vector<string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(toUtf8(argv[i]));
    LocalFree(argv);
    return args;
}

void parseCommandLine(const vector<string>& args, nv::message& start)
{
    SystemCommandLine host;
    CommandLineResult r = parseArguments(args, start, host);
    if (r.outcome == COMMAND_LINE_HELP) {
        cout << r.text << endl;
        exit(0);
    }
    if (r.outcome == COMMAND_LINE_UNKNOWN) {
        cerr << r.text << endl;
        exit(1);
    }
}

// A session a parent handed over that could not start: this process owns no window
// then. Its connection is let go and the program goes on as a copy started for that
// router, showing it without connecting.
void dropFailedHandOver(nv::message& start)
{
    cout << "Could not start plugins" << endl;
    if (Connection* c = getConnection())
        c->close(false, string("Could not start plugins"));
    releaseConnection();
    start.removeItem(START_HANDOVER);
    start.removeItem(START_SESSION_STATE);
    start.removeItem(START_PACKAGE_INDEX);
    start.removeBool(START_LEGACY);
    start.setBool(START_NO_AUTO_CONNECT, true);
}

// A form's validation error in the shell's one error box.
void showFormErrorBox(const string& caption, const string& text)
{
    showError(caption, text);
}
}  // namespace

UINT getInstanceMessage()
{
    return instanceMessage;
}

UINT registerInstanceMessage()
{
    instanceMessage = RegisterWindowMessageA("Zentravo/Ruvelo/Upgrade");
    return instanceMessage;
}

HINSTANCE getAppInstance()
{
    return appInstance;
}

string toUtf8(const wchar_t* text)
{
    char buffer[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (n > 0)
        return string(buffer);
    // Too long for the buffer: the longest run of whole characters that fits.
    int wide = (int)wcslen(text);
    while (wide > 0) {
        --wide;
        if (wide > 0 && text[wide - 1] >= 0xD800 && text[wide - 1] <= 0xDBFF)
            --wide;
        n = WideCharToMultiByte(CP_UTF8, 0, text, wide, buffer, sizeof buffer - 1, nullptr, nullptr);
        if (n > 0)
            return string(buffer, (uint32_t)n);
    }
    return string();
}

string commandLineTail()
{
    const char* p = GetCommandLineA();
    // The program's name: quoted, or up to the first blank.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return string(p);
}

void createLocalLists()
{
    if (groupList)
        return;
    groupList = new GroupList();
    sessionList = new SessionList();
    if (ILocalHandlerMaker* maker = getLocalHandlerMaker())
        maker->createAddressBook(groupList, sessionList);
    // A maker that brings no address book of its own leaves the program's.
    if (!getAddressBook()) {
        addressBook = new AddressBook(groupList, sessionList);
        setAddressBook(addressBook);
    }
}

void releaseLocalLists()
{
    if (addressBook) {
        addressBook->save(true);
        setAddressBook(nullptr);
    }
    addressBook = nullptr;
    groupList = nullptr;
    sessionList = nullptr;
}

GroupList* getGroupList()
{
    return groupList;
}

SessionList* getSessionList()
{
    return sessionList;
}

int runStartup(HINSTANCE instance, const char* commandText, int)
{
    int code = 0;
    if (!prepareStartup(instance, commandText, processArguments(), &code))
        return code;
    for (;;)
        processNextMessage();
}

bool prepareStartup(HINSTANCE instance, const char* commandText, const vector<string>& args, int* code)
{
    *code = 0;
    appInstance = instance;
    WSADATA wsa;
    WSAStartup(MAKEWORD(1, 1), &wsa);
    InitCommonControls();
    // Only for what may repeat between runs (timer jitter): nonces, keys and
    // session ids come from the system's generator.
    srand(GetTickCount());
    registerInstanceMessage();

    string text(commandText ? commandText : "");
    if (text.length() > 0 && text[0] == '\\') {
        char step = text.length() > 1 ? text[1] : 0;
        if (step == 'c') {
            copyStep(text.length() > 3 ? text.c_str() + 3 : "");
            return false;
        }
        if (step == 'd') {
            deleteStep(text.length() > 3 ? text.c_str() + 3 : "");
            text.clear();
        }
    }
    installCrashHandler();
    setFormErrorShower(showFormErrorBox);
    IDescriptorEngine* engine = getDescriptorEngine();
    if (engine)
        engine->registerServiceProvider();
    nv::message start;
    if (!text.empty())
        parseCommandLine(args, start);

    if (start.hasItem(START_HANDOVER)) {
        if (startSession(start, nullptr, nullptr, nullptr)) {
            // Without a main window nothing could ever end the process.
            if (!getShellWindows())
                PostQuitMessage(0);
            return true;
        }
        dropFailedHandOver(start);
    }
    if (engine)
        engine->pruneDescriptorCache();
    createLocalLists();
    createDiscovery();
    if (ILocalHandlerMaker* maker = getLocalHandlerMaker())
        maker->createUpgradeChecker();
    Point position((int32_t)start.getU32(START_WINDOW_LEFT, 0), (int32_t)start.getU32(START_WINDOW_TOP, 0));
    IShellWindows* windows = getShellWindows();
    Reference<IWindow> connectWindow(windows ? windows->createConnectWindow() : nullptr);
    if (connectWindow)
        setMainWindow(connectWindow);
    string settingsFile = getDataDirectory();
    settingsFile.append("\\settings.cfg.vor");
    loadSettings(settingsFile);
    if (connectWindow) {
        // A window built but not created loads its saved form, creates and places itself
        // as it applies the start message (one that connects by itself starts its login
        // first); one already created is placed here. Either stays hidden until the
        // start message decides when it shows.
        if (connectWindow->isRealized())
            loadAllSettings(position, false);
        windows->applyStartMessage(connectWindow, start);
    } else {
        // Nothing to show: one turn of the loop, and the program ends as when its
        // window is closed.
        cout << "no connect window in this build" << endl;
        PostQuitMessage(0);
    }
    return true;
}
