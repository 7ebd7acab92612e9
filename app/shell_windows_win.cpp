/*
 * Forwards the window interface to the free functions that build and run the connect and main
 * windows; the object carries no data of its own.
 */
#include "app/shell_windows.h"

#include "app/connect/connect_window.h"
#include "app/main/main_window.h"

namespace {

class ShellWindows : public IShellWindows {
public:
    IWindow* createConnectWindow() override { return ::buildConnectWindow(); }
    void applyStartMessage(IWindow* window, const nv::message& start) override
    {
        applyConnectStartMessage(window, start);
    }
    // Without the leading :: the name would find this method, which would call itself without end.
    void startMainWindow(const nv::message& start) override { ::startMainWindow(start); }
    void prepareMainWindow() override { ::prepareMainWindow(); }
};

}  // namespace

IShellWindows* createShellWindows()
{
    return new ShellWindows;
}
