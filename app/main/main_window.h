#pragma once
// The main window: the window of a running router session. It logs in through the
// login record, shows the launcher, the MDI area in which every router window opens,
// the Session and Settings menus and the Safe Mode, Undo and Redo buttons, saves and
// reopens session files, owns the Hide Passwords and Inline Comments switches, and
// ends the session: Exit quits the process, Disconnect and a lost connection hand the
// start message to a new copy of the program first.
//
// One main window per process; the switches' accessors read it through a global
// pointer that its destructor clears.
#include <windows.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/host.h"
#include "vuz/persist/persistent.h"
#include "vuz/window/window.h"
#include "vuz/winmgr/window_host.h"

class IMenu;
class IMessage;
class IObject;
class IService;
class IToolbar;
class IValue;
class Launcher;
class MDIFrame;
class EventSourceList;

// Command ids of the menus and accelerators.
enum : unsigned {
    MAIN_CMD_OPEN = 100,
    MAIN_CMD_SAVE = 101,
    MAIN_CMD_SAVE_AS = 102,
    MAIN_CMD_AUTOSAVE = 104,
    MAIN_CMD_INLINE_COMMENTS = 105,
    MAIN_CMD_HIDE_PASSWORDS = 106,
    MAIN_CMD_ZOOM_IN = 108,
    MAIN_CMD_ZOOM_OUT = 109,
    MAIN_CMD_EXIT = 111,
    MAIN_CMD_DISCONNECT = 112,
    MAIN_CMD_NEW = 113,
    MAIN_CMD_CLOSE_ALL = 115,
};

// Toolbar button ids.
enum : int {
    MAIN_BUTTON_UNDO = 1,
    MAIN_BUTTON_REDO = 2,
    MAIN_BUTTON_SAFE_MODE = 4,
};

// The user's policy bit that lets passwords be shown.
enum : uint32_t { MAIN_POLICY_SHOW_PASSWORDS = 0x4000 };

// Phases of the session.
enum : uint32_t {
    MAIN_PHASE_STARTING = 0,
    MAIN_PHASE_LOGGED_IN = 1,
    MAIN_PHASE_ENDED = 2,
    MAIN_PHASE_QUITTING = 3,
};

class RUVELO_EXPORT MainWindow : public IWindow,
                                 public IPersistent,
                                 public IWindowHost,
                                 public IConvertorHost {
public:
    // The window, hidden, with what needs no session: its top strip, menus and keys.
    MainWindow();
    ~MainWindow() override;
    // Takes the session of the start message: the title, the login, the launcher and
    // the window pane, the program-wide hooks; it becomes the program's main window.
    void begin(const nv::message& start);

    // ---- IWindow ----
    void realize(IWindow* parent) override;
    void destroyed() override;
    void onFocus() override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    bool isTopWindow() override;
    void layout() override;
    Point computeSize(int w, int h) override;
    void dpiChanged() override;
    void* cast(unsigned id) override;

    // ---- own operations ----
    // Called by the window manager before it reopens saved windows, and after.
    virtual void showNotices();
    virtual void promptPasswordChange();
    virtual void loadSettings(IMessage* record);
    virtual void saveSettings(IMessage* record, unsigned flags);
    // Listens to the connection's state and activity.
    void start();

    // ---- IPersistent (the main window's settings record) ----
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;

    // ---- IWindowHost ----
    Rect getWorkArea() override;
    IWindow* getWindowPane() override;
    void activateWindow(IWindow* window) override;
    void beginRestore() override;
    void endRestore() override;

    // ---- IConvertorHost (the switches; the router clock follows later) ----
    uint32_t routerUptime() override;
    uint64_t routerBootTime() override;
    int32_t routerGmtOffset() override;
    bool hidingPasswords() override;
    IEventSource* hidePasswordsListeners() override;
    void startTimer(unsigned milliseconds, EventListener* listener, void* cookie) override;
    void stopTimer(EventListener* listener, void* cookie) override;
    bool showingInlineComments() override;
    IEventSource* inlineCommentsListeners() override;

    // ---- the switches and the session ----
    void setInlineComments(bool on);
    void setHidePasswords(bool on);
    bool* hidePasswordsFlag() { return &hidePasswords; }
    void addHidePasswordsListener(EventListener* listener);
    void removeHidePasswordsListener(EventListener* listener);
    void onCommand(unsigned id);
    void quit();

    // ---- for tests ----
    uint32_t getPhase() const { return phase; }
    uint32_t getSafeModeSession() const { return safeModeSession; }
    bool isAutosaveOn() const { return !autosaveOff; }
    string getSessionPath() const { return sessionPath; }
    IToolbar* getToolbar() { return toolbar; }
    Launcher* getLauncherWindow() { return launcher; }
    MDIFrame* getMDIArea() { return mdi; }
    IMenu* getMenuBar() { return menuBar; }
    IWindow* getSessionBox() { return sessionBox; }
    bool isDisconnectRequested() const { return disconnectRequested; }

private:
    void buildTopStrip();
    void buildMenus();
    // The session's name in the strip and the autosave item; updateSessionLabel also
    // lays the strip out again for the new name.
    void showSessionState();
    void updateSessionLabel();
    void updateTitle();
    void setZoomDpi(int dpi);
    void zoom(int step);
    void newSession();
    void openSession();
    void saveSession();
    void saveSessionAs();
    void toggleAutosave();
    void onClose();
    void endWith(const char* title, const char* text);
    // Takes this window's listeners back from the connection and lets go of it.
    void letGoOfConnection();

    void onLogin(IEvent* event);
    void onTitleSource(IEvent* event);
    void onConnectionState(IEvent* event);
    void onActivity(IEvent* event);
    void onNotification(IEvent* event);
    void onToolbar(IEvent* event);
    void onSafeModeButton(bool pressed);
    void onSafeModeReply(IEvent* event);
    void onUndoReply(IEvent* event);
    void onRedoReply(IEvent* event);
    void onQuitAnswer(IEvent* event);
    void onEndBoxClosed(IEvent* event);
    void watchTitleSources();
    void dropTitleSources();

    nv::message startMessage;
    string address;
    string login;
    string password;
    bool secure;
    string sessionPath;
    string sessionName;
    bool autosaveOff;
    bool inlineComments;
    bool hidePasswords;
    uint32_t connectionState;
    uint32_t phase;
    uint32_t safeModeSession;
    bool disconnectRequested;
    bool boardNameKnown;
    // A window built ahead of its session (prepareMainWindow) is no part of the program
    // until begin: it answers no census of running windows and no close.
    bool begun = false;
    string defaultConfigScript;

    Reference<IWindow> topStrip;
    IToolbar* toolbar;  // held
    Reference<IWindow> header;
    Reference<IWindow> sessionBox;
    Reference<IWindow> meter;
    Launcher* launcher;   // held
    MDIFrame* mdi;        // held
    IMenu* menuBar;       // held
    IMenu* sessionMenu;   // held by the bar
    IMenu* settingsMenu;  // held by the bar
    Reference<IService> newInstanceService;
    Reference<IService> exitService;
    Reference<EventSourceList> inlineCommentListeners;
    Reference<EventSourceList> hidePasswordListeners;
    Reference<IObject> systemResource;
    Reference<IObject> identity;
    Reference<EventListener> loginListener;
    Reference<EventListener> titleListener;
    Reference<EventListener> stateListener;
    Reference<EventListener> activityListener;
    Reference<EventListener> notificationListener;
    Reference<EventListener> toolbarListener;
    Reference<EventListener> safeModeListener;
    Reference<EventListener> undoListener;
    Reference<EventListener> redoListener;
    Reference<EventListener> quitListener;
    Reference<EventListener> endBoxListener;
};

// The only way a main window runs: OLE and the common controls, the main window (the
// one prepareMainWindow built, or a new one) begun with the start message, the tools'
// hooks, the services' init, then its start.
RUVELO_EXPORT void startMainWindow(const nv::message& start);
// Builds the main window ahead of its session, hidden, when there is none yet; the
// next startMainWindow takes it. A login that never comes to a session leaves it
// hidden for the next one.
RUVELO_EXPORT void prepareMainWindow();
// The running main window, or null.
RUVELO_EXPORT MainWindow* getRunningMainWindow();
// The Hide Passwords switch as a boolean value whose listeners hear its changes (the
// password views); null without a main window.
RUVELO_EXPORT IValue* getHidePasswordsValue();
