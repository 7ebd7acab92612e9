/*
 * Holds the process-wide hooks through which action code reaches the user interface: error
 * display, file table, window opener and closer, and button bars. Each setter replaces one hook
 * and the matching call looks it up when used, so a later install takes effect at once. With none
 * installed, errors and attempts to open a window are written to cout, while closing a window does
 * nothing.
 */
#include "gen/slots/action_shell.h"

#include "api/connection/handler.h"
#include "foundation/stream.h"

namespace {

class LoggedErrors : public IErrorDisplay {
public:
    void showCommandError(const string& title, const nv::message& reply) override
    {
        uint32_t code = 0;
        string text;
        isError(reply, &code, &text);
        // The low 12 bits alone are printed, so 0x1005 shows as 5.
        cout << "ERROR: " << title << ": " << text << " (" << (code & 0xFFF) << ")" << endl;
    }
    void showErrorText(const string& caption, const string& text) override
    {
        cout << "ERROR: " << caption << ": " << text << endl;
    }
};

Reference<IErrorDisplay>& installedDisplay()
{
    // Built on first call, so a setter that runs during another file's static initialization still
    // finds a constructed reference.
    static Reference<IErrorDisplay> d;
    return d;
}

Reference<IFileTable>& installedFileTable()
{
    static Reference<IFileTable> t;
    return t;
}

ActionWindowOpener windowOpener = nullptr;
ActionWindowCloser windowCloser = nullptr;
IActionBars* bars = nullptr;

}  // namespace

IErrorDisplay::~IErrorDisplay()
{}

IFileTable::~IFileTable()
{}

void setErrorDisplay(IErrorDisplay* display)
{
    installedDisplay() = display;
}

IErrorDisplay* errorDisplay()
{
    static Reference<IErrorDisplay> logged(new LoggedErrors);
    return installedDisplay() ? installedDisplay().get() : logged.get();
}

void setFileTable(IFileTable* table)
{
    installedFileTable() = table;
}

IFileTable* fileTable()
{
    return installedFileTable().get();
}

void setActionWindowOpener(ActionWindowOpener opener)
{
    windowOpener = opener;
}

void openActionWindow(IWindowProducer* producer)
{
    if (!producer)
        return;
    if (!windowOpener) {
        cout << "no windows in this build: a link opens nothing" << endl;
        return;
    }
    windowOpener(producer);
}

void setActionWindowCloser(ActionWindowCloser closer)
{
    windowCloser = closer;
}

void closeActionWindow(IWindow* window)
{
    if (window && windowCloser)
        windowCloser(window);
}

IActionBars::~IActionBars()
{}

void setActionBars(IActionBars* b)
{
    bars = b;
}

IActionBars* actionBars()
{
    return bars;
}
