#pragma once
// The window manager: the one owner of the list of open document windows of the main
// window. Every window a menu, a launcher entry, a table row or a descriptor opens goes
// through openWindow: the manager asks the producer for the window, adds it to the host's
// pane, places it (where the last window of its kind was, else centred, cascaded from
// windows of the same type), lists it in the launcher group "Windows", shows and
// activates it. A closing window's placement and savable state are remembered for its
// kind. The main window saves the list of open windows with its settings; a later start
// looks each window's producer up again and reopens them, topmost last, once all have
// arrived or 6000 ms have passed.
//
// Each restore is one generation: its object consumers and its give-up timer carry it,
// so an answer that comes after the give-up, after a newer restore began, or a second
// answer for the same window, is dropped instead of being paired with another window's
// record.
//
// GUI thread only. The main window drives start, save, stop and close-all; everything
// else only calls openWindow and openedWindow.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/map.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IWindow;
class IWindowHost;
class IWindowProducer;
class IMessage;
class IMenuEntry;
class IPersistent;

enum : unsigned {
    // The give-up of a restore: windows whose objects have not arrived by then stay closed.
    WINDOW_RESTORE_TIMEOUT_MS = 6000,
    // Launcher order keys: the gap row and the group "Windows" just below it.
    WINDOW_LAUNCHER_GAP_ORDER = 1001,
    WINDOW_LAUNCHER_GROUP_ORDER = 1002,
    // Settings-store flags of the records the manager opens.
    WINDOW_RECORD_LOOKUP = 0x4000,
    WINDOW_RECORD_TYPED = 0x4400,
    WINDOW_RECORD_SESSION = 0x1000,
};

class RUVELO_EXPORT WindowManager : public virtual IBase {
public:
    // An object looked up for pending slot `index` (null: none was found).
    virtual void consumeObject(IBase* object, unsigned index);
    ~WindowManager() override;

    void openWindow(IWindowProducer* producer, void* context);
    // A window made elsewhere, managed under `type` without producer or context.
    void openWindow(IBase* window, const string& type);
    bool openedWindow(IWindowProducer* producer, void* context);
    bool isRunning() const { return !stopped; }
    void init(IWindowHost* host, IMessage* mainRecord);
    void saveAllWindows(IMessage* mainRecord);
    void stop();
    void closeAll();

    // An answer of the restore `generation` for its slot: dropped when that restore is
    // no longer the one awaited.
    void deliver(uint32_t generation, unsigned index, IBase* object);

    // For tests: the managed windows in opening order, objects still awaited, the
    // current restore generation and the record id remembered for a kind.
    unsigned windowCount() const { return entries.size(); }
    IWindow* windowAt(unsigned i) const;
    unsigned objectsAwaited() const { return awaited; }
    uint32_t restoreGeneration() const { return generation; }
    uint32_t kindRecord(const string& type, const string& subtype) const;

private:
    friend RUVELO_EXPORT WindowManager* getWindowManager();
    WindowManager();

    struct WindowEntry {
        IWindowProducer* producer;  // held, may be null
        IWindow* window;            // held
        IMenuEntry* menuEntry;      // held
        IPersistent* persistent;    // held, may be null
        string type;
        string subtype;
        void* context;  // not owned
    };
    struct PendingWindow {
        IBase* object;    // held, null until delivered or when none was found
        IMessage* record;  // held, null when the record was missing
        bool answered;
        bool taken;  // the record left the store: its parts go once the window has loaded
    };

    bool activateOpenWindow(IWindowProducer* producer, void* context);
    void createProducedWindow(IWindowProducer* producer, void* context);
    void placeWindow(IWindow* window, const string& type, const string& subtype, IWindowProducer* producer,
                     void* context, IMessage* record);
    void cascadeWindow(Rect& bounds, const string& type, const Rect& area);
    bool saveWindowState(WindowEntry& entry, IMessage* record, unsigned flags);
    uint32_t rememberWindow(WindowEntry& entry);
    void onWindowDestroyed(IEvent* event);
    void onRestoreTimer(IEvent* event);
    void openPendingWindows();
    void clearPending();
    void releaseEntry(WindowEntry& entry);
    int findEntry(IWindow* window) const;
    bool isKindRecord(unsigned id) const;

    vector<WindowEntry> entries;
    EventListener* destroyListener;  // held
    EventListener* timerListener;    // held
    map<string, uint32_t> kinds;
    IWindowHost* host;  // held
    unsigned awaited;
    vector<PendingWindow> pending;
    bool stopped;
    uint32_t generation;
};

// The manager of the process, made on first use and never destroyed.
RUVELO_EXPORT WindowManager* getWindowManager();

RUVELO_EXPORT void openWindow(IWindowProducer* producer, void* context);
RUVELO_EXPORT void openWindow(IBase* window, const string& type);
RUVELO_EXPORT bool openedWindow(IWindowProducer* producer, void* context);
RUVELO_EXPORT bool isWindowManagerRunning();
// Adds the launcher's gap row above "Windows", then starts with the host and the main
// record: reads the remembered kinds ("wm-id") and looks up the windows of "open".
RUVELO_EXPORT void startWindowManager(IWindowHost* host, IMessage* mainRecord);
// Writes the open windows ("open", topmost first) and the remembered kinds ("wm-id");
// the records of the previous save's open windows go.
RUVELO_EXPORT void saveAllWindows(IMessage* mainRecord);
// Once: forgets every window (they stay open) and the host.
RUVELO_EXPORT void stopWindowManager();
// Closes every managed window without remembering their placements.
RUVELO_EXPORT void closeAllWindows();
