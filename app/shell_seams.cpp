/*
 * Holds the installed parts of the shell, one counted reference per slot. A setter replaces what
 * its slot held; a getter returns a plain pointer, null while nothing is installed.
 */
#include "app/shell_seams.h"

namespace {
Reference<IDescriptorEngine> theEngine;
Reference<IShellWindows> theWindows;
Reference<ILocalHandlerMaker> theMaker;
}  // namespace

void setDescriptorEngine(IDescriptorEngine* engine)
{
    theEngine = engine;
}

IDescriptorEngine* getDescriptorEngine()
{
    return theEngine;
}

void setShellWindows(IShellWindows* windows)
{
    theWindows = windows;
}

IShellWindows* getShellWindows()
{
    return theWindows;
}

void setLocalHandlerMaker(ILocalHandlerMaker* maker)
{
    theMaker = maker;
}

ILocalHandlerMaker* getLocalHandlerMaker()
{
    return theMaker;
}
