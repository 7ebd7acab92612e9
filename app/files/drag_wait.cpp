// Apart from the tool's OLE code: the toolkit's message-loop header and the system's
// OLE headers each declare an IMessageFilter.
#include "app/files/drag_wait.h"

#include "app/files/file_transfer.h"
#include "vuz/window/message_loop.h"

void waitForDownload(FileDownload* download, const Reference<FileDownload>* current)
{
    while (download->isRunning() && current->get() == download)
        processNextMessage();
}

IWindow* mainWindowForDialogs()
{
    return getMainWindow();
}
