// Program entry: the start-up routine does everything and ends the process itself.
#include <windows.h>
#include <ole2.h>

#include "app/descriptor_engine.h"
#include "app/shell_windows.h"
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // OLE first, before any window exists: copy, paste and drag and drop then work in
    // the very first window the user sees.
    OleInitialize(nullptr);
    setDescriptorEngine(new DescriptorEngine);
    setShellWindows(createShellWindows());
    return runStartup(instance, commandLineTail().c_str(), show);
}
