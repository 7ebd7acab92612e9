#pragma once
// One step of the program's message loop and the state it consults: the main
// window (whose accelerators serve the whole program) and an optional filter
// that sees every message first.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"

class IWindow;

class RUVELO_EXPORT IMessageFilter {
public:
    virtual ~IMessageFilter() {}
    // True consumes the message.
    virtual bool filterMessage(MSG* msg) = 0;
};

RUVELO_EXPORT IWindow* getMainWindow();
// Holds `w` and releases the previous main window. Null clears it.
RUVELO_EXPORT void setMainWindow(IWindow* w);

RUVELO_EXPORT void setMessageFilter(IMessageFilter* f);
// Removes `f` only when it is the installed filter.
RUVELO_EXPORT void clearMessageFilter(IMessageFilter* f);

// Takes one message and handles it. Does not return on WM_QUIT: the process
// ends with the message's wParam as exit code.
RUVELO_EXPORT void processNextMessage();

// The UTF-16 unit of the WM_CHAR that processNextMessage is handing to the window
// `to`, taken once (later calls give 0). The program's windows are ANSI windows,
// which get typed characters in the ANSI code page: one outside it would arrive as
// "?" or a look-alike. 0 when the character came another way (a system loop, a
// sent message): the window's ANSI character is then all there is.
RUVELO_EXPORT unsigned takeTypedUnit(HWND to);

// Dialog-style keyboard handling; true when the key was consumed.
RUVELO_EXPORT bool navigateByKeyboard(MSG* msg, bool* wantsAllKeys);

// The MDI pane's key handling, installed by the MDI pane when it is in use.
typedef bool (*MdiKeyHandler)(MSG* msg, bool wantsAllKeys);
RUVELO_EXPORT void setMdiKeyHandler(MdiKeyHandler handler);
