/*
 * Carries out the upgrade on Windows for a checker that makes the decisions. The host object is
 * both the HTTP client and its listener, so transfer events come back to it and are passed on to
 * the checker. A download moves through one handle and one path: a temporary file is made, filled,
 * closed, reopened so that it cannot change, checked for signature and signer, and then started.
 * Whichever step fails, the path tells the later cleanup what is left to delete. The free
 * functions read the settings, run the signature check and keep the single checker.
 */
#include "app/upgrade/upgrade_win.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <stdio.h>
#include <string.h>

#include "app/upgrade/http_client.h"
#include "foundation/stream.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

namespace {
// The trust data as the verification takes it since signature settings exist: the
// older layout the toolchain declares, then the settings that pick one signature.
struct SignatureSettings {
    DWORD cbStruct;
    DWORD dwIndex;
    DWORD dwFlags;
    DWORD cSecondarySigs;
    DWORD dwVerifiedSigIndex;
    void* pCryptoPolicy;
};
const DWORD kVerifySpecific = 0x1;

// base must stay the first member: the verification is handed its address and finds the settings
// pointer directly behind it, as cbStruct announces.
struct TrustData {
    WINTRUST_DATA base;
    SignatureSettings* pSignatureSettings;
};

// The settings record of the main window, looked up without changing its flags.
const unsigned kLookupOnly = 0x4000;

// A missing record, a missing key and an empty value all give the fallback, so clearing a setting
// restores the default.
string setting(const char* key, const char* fallback)
{
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, kLookupOnly);
    if (record) {
        string* v = record->get(string(key));
        if (v && v->length() != 0)
            return *v;
    }
    return string(fallback);
}

// The host exists before its checker does, so the back pointer starts null and the listener
// methods drop events until setChecker has run.
class WinUpgradeHost : public IUpgradeHost, public HttpClient, public IHttpListener {
public:
    WinUpgradeHost() : HttpClient(this), checker(nullptr), file(INVALID_HANDLE_VALUE) {}
    ~WinUpgradeHost() override { dropFile(true); }

    void setChecker(UpgradeChecker* c) { checker = c; }

    void get(const string& url, bool intoFile) override
    {
        HttpClient::get(url, intoFile ? file : HttpClient::memorySink());
    }
    // The qualified name is needed here and in the next method: an unqualified call would pick
    // this override and recurse without end.
    void close() override { HttpClient::close(); }
    uint32_t contentLength() override { return HttpClient::contentLength(); }
    string serverHost() override { return upgradeServerName(); }

    bool createDownloadFile() override
    {
        // A download abandoned for this one leaves no file behind.
        dropFile(true);
        char folder[261];
        // A folder that does not fit makes the call return the size it needs, so a result at or
        // above the buffer size is a failure too.
        DWORD n = GetTempPathA(sizeof folder, folder);
        if (n == 0 || n >= sizeof folder)
            return false;
        char name[261];
        // With 0 as its number argument this call also creates the file, to reserve the name.
        // CREATE_ALWAYS below therefore reopens an existing empty file, and a failed open has to
        // delete it.
        if (GetTempFileNameA(folder, "rvx", 0, name) == 0)
            return false;
        path = string(name);
        // Nobody else opens the file while it is written.
        file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DeleteFileA(name);
            path.clear();
            return false;
        }
        return true;
    }

    void discardDownload() override { dropFile(true); }

    UpgradeLaunch launchDownload() override
    {
        // The writing handle must go first: holdForCheck shares the file for reading only, so its
        // open would fail while a handle with write access exists.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        // From the check until the new process runs, this handle keeps anybody from
        // writing, renaming or deleting the file: what was checked is what starts.
        HANDLE held = holdForCheck(path);
        if (held == INVALID_HANDLE_VALUE || !verifyExecutableSignature(path, held, upgradeSignerName())) {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            cout << "ERROR: signature check failed for " << path.c_str() << endl;
            DeleteFileA(path.c_str());
            path.clear();
            return UPGRADE_BAD_SIGNATURE;
        }
        // Unless the process starts, path is kept: the file stays for now and is deleted by the
        // next createDownloadFile, discardDownload or the destructor.
        UpgradeLaunch outcome = UPGRADE_NOT_STARTED;
        char own[261];
        DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
        if (n == 0 || n >= sizeof own) {
            cout << "ERROR: could get path to myself" << endl;
        } else {
            // The program to run is passed separately, so the first word only fills the place of
            // the program name. For a copy at C:\ruvelo.exe the line reads: ruvelo \c
            // C:\ruvelo.exe, which tells the new program where this one lies.
            string commandLine("ruvelo \\c ");
            commandLine.append(own);
            STARTUPINFOA si;
            GetStartupInfoA(&si);
            PROCESS_INFORMATION pi;
            if (CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi)) {
                // Closing these handles does not end the new process; it only gives up this
                // program's hold on it.
                CloseHandle(pi.hThread);
                CloseHandle(pi.hProcess);
                outcome = UPGRADE_STARTED;
            } else {
                cout << "ERROR: failed to start updated version" << endl;
            }
        }
        CloseHandle(held);
        if (outcome == UPGRADE_STARTED) {
            cout << "upgrade started " << path.c_str() << endl;
            // The new copy runs from the file and deletes it itself when done.
            path.clear();
            // Posted: the checker and its transfer are still on the stack.
            if (IWindow* main = getMainWindow())
                main->postMessage(WM_CLOSE, 0, 0);
        }
        return outcome;
    }

    void onHttpReport(const string& text, int32_t code) override
    {
        if (checker)
            checker->onHttpProgress(text, code);
    }
    void onDone(const string& body) override
    {
        if (checker)
            checker->onHttpDone(body);
    }
    void onData(const uint8_t* bytes, uint32_t count) override
    {
        // The checker learns only the size of the piece; the bytes themselves go on to the
        // client's own handling afterwards.
        if (checker)
            checker->onHttpData(count);
        HttpClient::onData(bytes, count);
    }

private:
    // Closes the download file; an unfinished one is deleted.
    void dropFile(bool remove)
    {
        // The handle is closed before the deletion because the file was opened without sharing,
        // and Windows refuses to delete it while that handle is open. With no handle and an empty
        // path the call does nothing, so it can be repeated.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (remove && path.length() != 0)
            DeleteFileA(path.c_str());
        path.clear();
    }

    UpgradeChecker* checker;  // owns this host
    // INVALID_HANDLE_VALUE whenever no download is open for writing; path can outlive it, as after
    // a failed start.
    HANDLE file;
    string path;
};

Reference<UpgradeChecker> theChecker;
}  // namespace

HANDLE holdForCheck(const string& path)
{
    // Sharing for reading alone makes later opens for writing or deletion fail, and renaming needs
    // delete access as well. The open itself fails if somebody already has the file open for
    // writing.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

string upgradeSignerName()
{
    return setting(RUVELO_UPGRADE_SIGNER_KEY, RUVELO_UPGRADE_SIGNER_DEFAULT);
}

string upgradeServerName()
{
    return setting(RUVELO_UPGRADE_SERVER_KEY, RUVELO_UPGRADE_SERVER_DEFAULT);
}

bool verifyExecutableSignature(const string& path)
{
    return verifyExecutableSignature(path, nullptr, upgradeSignerName());
}

// Two conditions must hold: Windows trusts the signature, and the signer's certificate shows
// exactly the expected name. Text that cannot be converted, or does not fit its buffer, counts as
// a failed check.
bool verifyExecutableSignature(const string& path, HANDLE file, const string& signer)
{
    wchar_t widePath[256];
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath, 255);
    if (n <= 0)
        return false;
    widePath[255] = 0;
    wchar_t wideSigner[513];
    n = MultiByteToWideChar(CP_UTF8, 0, signer.c_str(), -1, wideSigner, 512);
    if (n <= 0)
        return false;
    wideSigner[512] = 0;

    WINTRUST_FILE_INFO fileInfo;
    memset(&fileInfo, 0, sizeof fileInfo);
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = widePath;
    // A null handle makes the verification open the file by its path, which is how the
    // one-argument form works.
    fileInfo.hFile = (file == INVALID_HANDLE_VALUE) ? nullptr : file;

    SignatureSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.cbStruct = sizeof settings;
    // Together with kVerifySpecific, index 0 limits the check to the file's first signature, the
    // same one whose signer is read below.
    settings.dwIndex = 0;
    settings.dwFlags = kVerifySpecific;

    TrustData data;
    memset(&data, 0, sizeof data);
    // The size covers the appended pointer; with the size of base alone the signature settings
    // would not be looked at.
    data.base.cbStruct = sizeof data;
    data.base.dwUIChoice = WTD_UI_NONE;
    data.base.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.base.dwUnionChoice = WTD_CHOICE_FILE;
    data.base.pFile = &fileInfo;
    data.base.dwStateAction = WTD_STATEACTION_VERIFY;
    data.pSignatureSettings = &settings;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrustEx(nullptr, &action, &data.base);
    bool passed = false;
    if (result != 0) {
        char code[16];
        // The cast keeps a negative result at eight digits: a file without a signature gives
        // 800b0100.
        snprintf(code, sizeof code, "%08lx", (unsigned long)result);
        cout << "signature check: WinVerifyTrust=0x" << code << endl;
    } else {
        wchar_t name[513];
        name[0] = 0;
        // The provider data, signer and certificate belong to the verification state, so they can
        // be read only before the closing call below.
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.base.hWVTStateData);
        CRYPT_PROVIDER_SGNR* first =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        // Certificate 0 of the chain is the signer's own; the issuers follow it.
        CRYPT_PROVIDER_CERT* cert = first ? WTHelperGetProvCertFromChain(first, 0) : nullptr;
        // The returned length counts the terminator, so 1 means an empty name. The comparison
        // after it is exact, including case.
        if (cert && cert->pCert &&
            CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512) > 1) {
            name[512] = 0;
            passed = wcscmp(name, wideSigner) == 0;
            if (!passed)
                cout << "signature check: another signer" << endl;
        } else {
            cout << "signature check: no signer" << endl;
        }
    }
    // The verification keeps its state until told to let it go.
    data.base.dwStateAction = WTD_STATEACTION_CLOSE;
    // Needed after a failed verification as well, since that one keeps state too.
    WinVerifyTrustEx(nullptr, &action, &data.base);
    return passed;
}

void createUpgradeChecker()
{
    if (theChecker)
        return;
    // The checker takes the host in its constructor, so the host comes first and gets its pointer
    // back last.
    WinUpgradeHost* host = new WinUpgradeHost;
    theChecker = new UpgradeChecker(host);
    host->setChecker(theChecker);
}

UpgradeChecker* getUpgradeChecker()
{
    // Null before createUpgradeChecker and after releaseUpgradeChecker.
    return theChecker;
}

void releaseUpgradeChecker()
{
    theChecker = nullptr;
}
