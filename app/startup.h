#pragma once
// The program's start: the self-replace steps of an upgrade, the command line read
// into the start message, then either a handed-over session or the connect window,
// and the message loop.
#include <windows.h>

#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class GroupList;
class SessionList;

// commandText: what follows the program's name on its command line. Returns only
// after the self-replace copy step; otherwise the process ends in the message loop
// or while reading the arguments.
RUVELO_EXPORT int runStartup(HINSTANCE instance, const char* commandText, int show);
// All of start-up but the message loop, with the arguments given (a test drives the
// program's own loop itself): true when the loop is to run; false when the process
// is done, with its exit code in *code.
RUVELO_EXPORT bool prepareStartup(HINSTANCE instance, const char* commandText, const vector<string>& args,
                                  int* code);
// The text after the program's name on this process's command line.
RUVELO_EXPORT string commandLineTail();

// The id of the message "Zentravo/Ruvelo/Upgrade" that running copies exchange;
// 0 until start-up (or a test standing in for it) registered it.
RUVELO_EXPORT UINT getInstanceMessage();
RUVELO_EXPORT UINT registerInstanceMessage();
RUVELO_EXPORT HINSTANCE getAppInstance();
// One argument in UTF-8; an argument longer than the 1024-byte buffer is cut at a
// whole character.
RUVELO_EXPORT string toUtf8(const wchar_t* text);

// Local handlers 2 and 5 (and 1 through the address book's maker), made once.
RUVELO_EXPORT void createLocalLists();
RUVELO_EXPORT void releaseLocalLists();
RUVELO_EXPORT GroupList* getGroupList();
RUVELO_EXPORT SessionList* getSessionList();
