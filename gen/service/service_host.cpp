/*
 * Hands out the one host through which services reach the launcher and the windows. setServiceHost
 * stores a plain pointer and getServiceHost returns it, or a fallback object built on first use
 * when the pointer is null, so callers get a host without having to test for one.
 */
#include "gen/service/service_host.h"

#include "foundation/stream.h"

IServiceHost::~IServiceHost()
{}

namespace {
IServiceHost* installed = nullptr;

// Until the shell installs the program's host (and in the host build): launcher
// entries are logged and no window is made.
class HeadlessHost : public IServiceHost {
public:
    void addToLauncher(IService*, const string& text, uint32_t, uint32_t) override
    {
        cout << "launcher entry " << text << endl;
    }
    void addToLauncherGroup(IService*, const string& group, const string& text, uint32_t) override
    {
        cout << "launcher entry " << group << "/" << text << endl;
    }
    void setLauncherGroupIcon(const string&, uint32_t, uint32_t) override {}
    IWindow* createTableWindow(const string&, bool) override { return nullptr; }
    void addTableTab(IWindow*, const string&) override {}
    bool isActionWindow(IWindow*) override { return false; }
    void addToolbarButton(IWindow*, const string&, IWindowProducer*) override {}
    IWindow* createSelectorWindow(const string&) override { return nullptr; }
    void addSelectorPage(IWindow*, const string&, IWindow*, IObject*) override {}
    void completeSelector(IWindow*) override {}
};

IServiceHost* headlessHost()
{
    static HeadlessHost host;
    return &host;
}
}  // namespace

#ifndef _WIN32
// The Windows host file defines the same function with a real lookup; the guard keeps the two
// definitions from meeting in one program.
TablePaneWindow* tableWindowOf(IWindow*)
{
    return nullptr;
}
#endif

IServiceHost* getServiceHost()
{
    return installed ? installed : headlessHost();
}

void setServiceHost(IServiceHost* host)
{
    installed = host;
}
