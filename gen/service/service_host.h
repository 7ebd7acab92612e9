#pragma once
// What a service needs of the windows and the launcher around it: launcher entries,
// the table window with its tabs, toolbar buttons on an action window and the
// selector window. The program installs windowsServiceHost (the real launcher, table
// window and window manager); until then, and in the host build, entries are logged
// and no window is made. Tests install their own host to watch what a service asks
// for.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

class IService;
class IWindow;
class IWindowProducer;
class IObject;
class TablePaneWindow;

class RUVELO_EXPORT IServiceHost {
public:
    virtual ~IServiceHost();
    // icon 0: none; otherwise an index of the program's icon sheets.
    virtual void addToLauncher(IService* service, const string& text, uint32_t icon, uint32_t prio) = 0;
    virtual void addToLauncherGroup(IService* service, const string& group, const string& text,
                                    uint32_t prio) = 0;
    virtual void setLauncherGroupIcon(const string& group, uint32_t icon, uint32_t prio) = 0;
    // The window a table window shows as (what the window manager places); null when
    // none could be made.
    virtual IWindow* createTableWindow(const string& title, bool tabbed) = 0;
    // A new tab with its own table pane, which the next container fills.
    virtual void addTableTab(IWindow* tableWindow, const string& title) = 0;
    // Whether the window answers CAST_ACTION_WINDOW (so more containers become its
    // toolbar's buttons).
    virtual bool isActionWindow(IWindow* window) = 0;
    // A button with that text on the window's toolbar that opens the producer's window.
    virtual void addToolbarButton(IWindow* window, const string& text, IWindowProducer* producer) = 0;
    virtual IWindow* createSelectorWindow(const string& title) = 0;
    virtual void addSelectorPage(IWindow* selector, const string& title, IWindow* page, IObject* object) = 0;
    virtual void completeSelector(IWindow* selector) = 0;
};

// The installed host, else the headless one. The host is not owned: whoever installs
// one keeps it alive until it installs null again.
RUVELO_EXPORT IServiceHost* getServiceHost();
RUVELO_EXPORT void setServiceHost(IServiceHost* host);

// The program's host (Windows build only): launcher entries open their service
// through the window manager, table windows are TablePaneWindows.
RUVELO_EXPORT IServiceHost* windowsServiceHost();

// The table window whose window this is, when the build's host made it (a map
// container adds its pane through it); null otherwise and in the host build.
RUVELO_EXPORT TablePaneWindow* tableWindowOf(IWindow* window);
