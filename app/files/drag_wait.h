#pragma once
#include "foundation/base.h"

class FileDownload;

// Runs the message loop while the download runs and is still the drag's current one:
// a drag out waits for its files inside the drag's own loop.
void waitForDownload(FileDownload* download, const Reference<FileDownload>* current);

class IWindow;
// The program's main window (the dialogs' owner), null when none.
IWindow* mainWindowForDialogs();
