// Program entry: the start-up routine does everything and ends the process itself.
#include <windows.h>
#include <ole2.h>

#include "foundation/stream.h"

#include "app/descriptor_engine.h"
#include "app/shell_windows.h"
#include "app/shell_seams.h"
#include "app/startup.h"
#include "app/upgrade/upgrade_win.h"

namespace {
// The program's local handlers that start-up makes.
class ProgramLocalHandlers : public ILocalHandlerMaker {
public:
    // Start-up makes the program's address book when the maker brings none.
    void createAddressBook(GroupList*, SessionList*) override {}
    void createUpgradeChecker() override { ::createUpgradeChecker(); }
};
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // OLE first, before any window exists: copy, paste and drag and drop then work in
    // the very first window the user sees.
    OleInitialize(nullptr);
    setDescriptorEngine(new DescriptorEngine);
    setShellWindows(createShellWindows());
    setLocalHandlerMaker(new ProgramLocalHandlers);
    return runStartup(instance, commandLineTail().c_str(), show);
}
