#include "app/shell_windows.h"

#include "app/main/main_window.h"

namespace {

class ShellWindows : public IShellWindows {
public:
    // The connect window comes with its own part of the shell.
    IWindow* createConnectWindow() override { return nullptr; }
    void applyStartMessage(IWindow*, const nv::message&) override {}
    void startMainWindow(const nv::message& start) override { ::startMainWindow(start); }
};

}  // namespace

IShellWindows* createShellWindows()
{
    return new ShellWindows;
}
