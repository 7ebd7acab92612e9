#pragma once
// Copy to and paste from the OLE clipboard. OLE must be initialised on the GUI
// thread (the program does so at start-up).
#include "foundation/base.h"
#include "foundation/export.h"
#include "vuz/ole/data_object.h"

// Fills a new data object through the hooks and puts it on the clipboard; false (and
// an empty clipboard) when the hooks have nothing to copy.
RUVELO_EXPORT bool copyToClipboard(IBase* source, ICopyHooks* hooks);
// Offers the clipboard's content to the hooks; true when they accepted it as a copy or
// a move and dropped it.
RUVELO_EXPORT bool pasteFromClipboard(IBase* target, IPasteHooks* hooks);
