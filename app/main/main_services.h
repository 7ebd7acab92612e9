#pragma once
// The main window's own two launcher entries: "New RuVelo" starts another copy of the
// program, "Exit" closes the main window. Each is a service whose window, when asked
// for, does its deed and yields none.
#include "foundation/export.h"

class IService;

// Subtype "rvlo"; its entry (order 1000) starts "ruvelo" without inherited handles.
RUVELO_EXPORT IService* createNewInstanceService();
// Subtype "exit"; its entry (order 1000) sends WM_CLOSE to the main window.
RUVELO_EXPORT IService* createExitService();
