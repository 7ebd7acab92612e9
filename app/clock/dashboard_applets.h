#pragma once
// The main window's dashboard and the applets the program offers on it (the hooks
// of app/main/main_hooks.h are built here too).
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

class Dashboard;
class IObject;
class IWindow;

enum : unsigned {
    // The menu bar's "Dashboard" entry and its "Add ..." items, one per offered applet.
    DASHBOARD_MENU_ID = 2,
    DASHBOARD_MENU_FIRST = 10002,
    // What the main window's settings hand the dashboard's save.
    DASHBOARD_SAVE_FLAGS = 2048,
};

// The dashboard of the process (null before the main window made it).
RUVELO_EXPORT Dashboard* mainDashboard();
// Offers an applet showing the object's field of that slot through the slot's own
// convertor (with its postfix); false, and nothing offered, when the object's type has
// no such slot.
RUVELO_EXPORT bool addMonitorApplet(const string& label, IObject* object, const char* slotName);
