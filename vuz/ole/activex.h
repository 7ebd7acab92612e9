#pragma once
// Embedding an in-process ActiveX control in a toolkit window.
#include <objbase.h>
#include <windows.h>

#include "foundation/export.h"

class IWindow;
class IStatusText;

// Creates the control by class id, gives it a minimal client site on `parent`, activates
// it in place and returns its window, with the control's IUnknown in *control (the
// caller sizes the window and releases the control). Null, with nothing left behind,
// when the control cannot be made or activated. The control's status texts go to
// `status` when given.
RUVELO_EXPORT HWND createActiveXControl(IWindow* parent, _GUID const& clsid, IUnknown** control,
                                        IStatusText* status);
