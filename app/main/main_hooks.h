#pragma once
// Where the main window meets the tools that arrive later: the post-login notices,
// the terminal's console provider, the file-transfer drop target, the traffic tool,
// the router clock and the dashboard. Each hook is called where the main window's
// road needs it; a tool that fills one moves its body out of main_hooks.cpp (the file
// transfer to app/files/, the traffic tool to app/traffic/, the clock to app/clock/).
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"

class IMenu;
class IMessage;
class IWindow;

// Post-login notices (main_notices.cpp): the default configuration and the system
// note (before the saved windows reopen), the password-change window (after).
RUVELO_EXPORT void showPostLoginNotices(IWindow* main);
RUVELO_EXPORT void promptRouterPasswordChange(const nv::message& start);

// Terminal and console windows.
RUVELO_EXPORT void registerConsoleProvider();
RUVELO_EXPORT void unregisterConsoleProvider();
// File transfer: files dropped on the main window.
RUVELO_EXPORT void registerFilesDropTarget(IWindow* main);
RUVELO_EXPORT void unregisterFilesDropTarget(IWindow* main);
// The action kinds' error display and file table (action_shell.cpp).
RUVELO_EXPORT void installActionShell();
// Traffic tool: its result table's activation.
RUVELO_EXPORT bool attachFlowscopeActivation();

// The router clock the main window follows (until it runs: all values 0).
RUVELO_EXPORT void startRouterClock();
RUVELO_EXPORT void stopRouterClock();
RUVELO_EXPORT void routerClockNotification(const nv::message& m);
RUVELO_EXPORT uint32_t routerClockUptime();
RUVELO_EXPORT uint64_t routerClockBootTime();
RUVELO_EXPORT int32_t routerClockGmtOffset();

// The dashboard row: the dashboard itself (count 0), its applets, their "Dashboard" menu in the menu bar, and what
// they keep in the main window's settings record.
RUVELO_EXPORT IWindow* createMainDashboard();
RUVELO_EXPORT void addDashboardApplets(IMenu* menuBar);
RUVELO_EXPORT void addDashboardApplet(unsigned index);
RUVELO_EXPORT void removeDashboardApplets();
RUVELO_EXPORT void saveDashboard(IMessage* record, unsigned flags);
RUVELO_EXPORT void loadDashboard(IMessage* record);
