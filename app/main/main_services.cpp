/*
 * Puts two actions behind the IService interface: start() adds the launcher entry and
 * createWindow() carries out the action, so null from it is the normal result and not a sign of
 * failure. The main window creates both services in begin and starts them after the login.
 */
#include "app/main/main_services.h"

#include <windows.h>

#include "api/launcher/launcher_window.h"
#include "api/object/object.h"
#include "foundation/stream.h"
#include "vuz/gdi/sprite.h"
#include "vuz/window/message_loop.h"

namespace {

const unsigned kOrder = 1000;
const int kNewIcon = 28;
const int kExitIcon = 10;

class NewInstanceService : public IService {
public:
    string getSubtype() override { return string("rvlo"); }
    void start() override { addToLauncher(this, string("New RuVelo"), getIconSprite(kNewIcon), kOrder); }
    IWindow* createWindow() override
    {
        char own[261];
        DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
        // GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut, so
        // both end the attempt.
        if (n == 0 || n >= sizeof own) {
            cout << "ERROR: could get path to myself" << endl;
            return nullptr;
        }
        char commandLine[] = "ruvelo";
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        PROCESS_INFORMATION pi;
        if (!CreateProcessA(own, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            cout << "ERROR: failed to start updated version" << endl;
            return nullptr;
        }
        // Closing the handles does not end the child; it gives up this process's hold on it.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return nullptr;
    }
};

class ExitService : public IService {
public:
    string getSubtype() override { return string("exit"); }
    void start() override
    {
        addToLauncher(this, string("Exit"), getIconSprite(kExitIcon), kOrder);
        // The new entry can change the launcher's size, from which the main window's layout works.
        if (IWindow* main = getMainWindow())
            main->relayout();
    }
    IWindow* createWindow() override
    {
        // Posted, not sent, so that this call returns before the close begins.
        if (IWindow* main = getMainWindow())
            main->postMessage(WM_CLOSE, 0, 0);
        return nullptr;
    }
};

}  // namespace

IService* createNewInstanceService()
{
    return new NewInstanceService;
}

IService* createExitService()
{
    return new ExitService;
}
