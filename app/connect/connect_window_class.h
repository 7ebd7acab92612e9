#pragma once
// The connect window's class, for the code that builds it and for its tests: the
// form, the button row, the tabs, the menus and the status bar around the
// connect road (ConnectFlow).
#include <windows.h>
#include <commdlg.h>

#include "app/connect/connect_flow.h"
#include "app/connect/neighbour_lists.h"
#include "foundation/base.h"
#include "vuz/persist/persistent.h"
#include "vuz/window/default_button.h"
#include "vuz/window/window.h"

class AddressListTypes;
class IMessage;
class ICheckBox;
class IGenericMap;
class ITable;
class ITablePane;
class IComboBox;
class IDeckPane;
class IFieldPane;
class IHandler;
class IMenu;
class IStatusBar;
class ITabbedPane;
class ITextEdit;
class IToolbar;
class IHandler;

// Command ids of the button row and the menus.
enum : int {
    CONNECT_ADD_SET = 1,
    CONNECT_TO_RELVO = 2,
    CONNECT_DISCONNECT_RELVO = 3,
    CONNECT_CONNECT = 5,
    CONNECT_ALL = 6,
    CONNECT_RECONNECT = 7,
    CONNECT_UPGRADE = 8,
    CONNECT_CANCEL = 9,
    MENU_NEW = 1000,
    MENU_OPEN = 1001,
    MENU_SAVE_AS = 1002,
    MENU_EXIT = 1004,
    MENU_ADVANCED = 1005,
    MENU_LEGACY = 1006,
    MENU_ZOOM_IN = 1007,
    MENU_ZOOM_OUT = 1008,
    MENU_IMPORT = 1011,
    MENU_EXPORT = 1012,
    MENU_EXPORT_NO_PASSWORDS = 1013,
    MENU_MOVE_SESSIONS = 1015,
    MENU_CLEAR_CACHE = 1016,
    MENU_CHECK_UPDATES = 1018,
    MENU_CREDITS = 1020,
};

// The button of the "Managed" pane's toolbar and the password panes' buttons.
enum : int {
    MANAGED_SET_MASTER = 1,
    PASSWORD_OK = 1,
    PASSWORD_CANCEL = 2,
};

// The file dialogs of the File and Tools menus; tests put their own in place. A
// file dialog fills record->lpstrFile and answers true, or false when cancelled
// (save: a save dialog). The folder browser answers the chosen folder.
typedef bool (*ConnectFileDialog)(OPENFILENAMEA* record, bool save);
typedef bool (*ConnectFolderDialog)(HWND owner, const char* title, const string& start, string* chosen);
RUVELO_EXPORT void setConnectDialogs(ConnectFileDialog file, ConnectFolderDialog folder);

// How Connect To All starts the window of each further router (a child copy of
// the program); tests put their own in place.
typedef bool (*ConnectChildStarter)(const nv::message& start);
RUVELO_EXPORT void setConnectChildStarter(ConnectChildStarter starter);

// How the window ends the program; tests put their own in place so that a quit
// does not end the test program.
typedef void (*ConnectQuit)(int code);
RUVELO_EXPORT void setConnectQuit(ConnectQuit quit);

class RUVELO_EXPORT ConnectWindow : public IWindow,
                                    public IConnectView,
                                    public IPersistent,
                                    public IDefaultButton,
                                    public INeighbourHost {
public:
    ConnectWindow();
    ~ConnectWindow() override;

    // IWindow
    void realize(IWindow* parent) override;
    void destroyed() override;
    void* cast(unsigned id) override;
    void paint(IDC* dc) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    bool isTopWindow() override { return true; }
    void layout() override;
    Point computeSize(int w, int h) override;
    void showingWindow(bool shown) override;

    // IDefaultButton: Enter runs Connect unless a list has the focus.
    bool isDefault() override;
    void press() override;

    // IPersistent
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;

    // IConnectView
    void beginConnecting() override;
    void resetControls() override;
    void showStatus(const string& text, bool error) override;
    ConnectForm readForm() override;
    bool isLegacyMode() override { return legacyMode; }
    Connection* makeConnection(bool mac) override;
    uint64_t nowMs() override;
    bool startSession(const nv::message& start, IDescriptorCache* cache, Connection* connection) override;
    bool handOffToChild(nv::message& start) override;
    void openBrowser(const string& address) override;
    bool findAddressEntry(const string& address, nv::message* entry) override;

    // INeighbourHost (neighbour_lists_win.cpp)
    void neighbourPicked(const NeighbourPick& pick) override;
    void agentConnectionLost() override;
    void agentSessionChanged(bool open, const string& agentAddress) override;
    void stopAgentNeighbours() override;
    void restartAgentNeighbours() override;
    void loginUnderWay() override;
    void loginAnswered() override;
    NeighbourLists* neighbourLists() { return neighbourList; }

    void applyStartMessage(const nv::message& start);
    void onCommand(int id);
    // The address-list file: remembered in the "path" file and opened; opened
    // under a master password; the start message's or the remembered one.
    void rememberAddressFile(const string& path);
    void openAddressFile(const string& path, const string& master);
    void openDefaultAddressFile(const nv::message& start);
    void setSessionsFolder(const string& folder);
    // Moves the session files into folder and switches to it; false when the
    // "sessionpath" file could not be written (the folder stays as it was).
    bool moveSessionsFolder(const string& folder);
    void toggleAdvancedMode();
    void setLegacyMode(bool on);

    // ---- for the tests ----
    ConnectFlow* getFlow() { return flow; }
    ITextEdit* connectToEdit() { return connectTo; }
    ITextEdit* loginEdit() { return login; }
    ITextEdit* passwordEdit() { return password; }
    ITextEdit* noteEdit() { return note; }
    IComboBox* agentCombo() { return agent; }
    IToolbar* buttonRow() { return buttons; }
    ITabbedPane* tabPane() { return tabs; }
    IStatusBar* statusBar() { return status; }
    ITextEdit* changeLogEdit() { return changeLog; }
    IMenu* menuBar() { return menus; }
    IMenu* toolsMenu() { return tools; }
    ICheckBox* newWindowBox() { return newWindow; }
    ICheckBox* findKeepPassword() { return keepPassword; }
    IComboBox* sessionCombo() { return session; }
    IComboBox* groupCombo() { return group; }
    IToolbar* browseBar() { return browse; }
    ICheckBox* autoReconnectBox() { return autoReconnect; }
    bool isAdvancedMode() const { return advancedMode; }
    string statusText() const { return shownStatus; }
    IToolbar* managedToolbar() { return managedBar; }
    IWindow* setMasterPasswordPane() { return setMasterPane; }
    IWindow* masterPasswordPane() { return masterPane; }
    ITextEdit* setMasterEdit(int which) { return which == 0 ? newMaster : confirmMaster; }
    ITextEdit* masterEdit() { return unlockMaster; }
    IToolbar* setMasterButtons() { return setMasterBar; }
    IToolbar* masterButtons() { return unlockBar; }
    IWindow* confirmLabel() { return confirmText; }
    IWindow* masterLabel() { return unlockText; }
    IMenu* fileMenu() { return file; }
    string addressFilePath() const { return addressFile; }
    string sessionsFolderPath() const { return sessionsFolder; }
    // Answers of the address book not yet in.
    int pendingAddressReplies() const { return addressReplies; }
    bool statusIsError() const { return shownError; }
    // The "Managed" page's address table and the map it shows.
    ITable* addressTable();
    ITablePane* addressTablePane() { return addressPane.get(); }
    IGenericMap* addressMap();
    // Add/Set: the form as an address entry, sent to the address book.
    void addOrSetAddress();

private:
    void build();
    void enableForm(bool enabled);
    void showButton(int id, bool visible);
    void onButton(IEvent* e);
    void onAutoConnect(IEvent* e);
    void prepareMainWindow(IEvent* e);
    // Shows the window start-up placed but left hidden while it connects by itself.
    void showPlaced(IEvent* e = nullptr);
    // Creates a window built by buildConnectWindow and places it hidden.
    void createPlaced(const nv::message& start);
    void onFormEdited(IEvent* e);
    void onFieldFocus(IEvent* e);
    void onFieldBlur(IEvent* e);
    void clearStatus();
    void quit();
    void saveSettingsFile();
    void browseSession();
    void updateZoomItems();
    void setZoomDpi(int dpi);
    // Check For Updates and Upgrade (connect_upgrade_win.cpp).
    void checkForUpdates();
    void endUpdateCheck();
    void dropUpdateHandler();
    void onUpdateNotice(IEvent* e);
    void upgrade();
    void onCensusDone(IEvent* e);
    void onUpgradeAnswer(IEvent* e);
    void sendUpgradeCommand(IEvent* e);
    void onUpgradeReply(IEvent* e);
    void buildManagedPage();
    void askAddressBook(uint32_t command, nv::message& m, EventListener* reply);
    void onOpenReply(IEvent* e);
    void onSaveAsReply(IEvent* e);
    void onExportReply(IEvent* e);
    void onImportReply(IEvent* e);
    void onUnlockReply(IEvent* e);
    void onSetMasterReply(IEvent* e);
    void onAddressNotify(IEvent* e);
    void onAddressList(IEvent* e);
    void onManagedButton(IEvent* e);
    void onPasswordButton(IEvent* e);
    void onMasterEdited(IEvent* e);
    void showLocked(bool locked);
    void showSetMasterPane(bool shown);
    void finishSetMaster(bool cancelled);
    void restoreList();
    void showEncryption();
    bool fileDialog(bool save, const char* title, const char* name, const char* filter, const char* extension,
                    unsigned flags, string* chosen);
    void addressCommand(int id);
    // The address table (address_table_win.cpp).
    void buildAddressTable(IWindow* page);
    void releaseAddressTable();
    void showAddressColumns();
    void onAddressSelected(IEvent* e);
    void onAddressActivated(IEvent* e);
    void onAddSetReply(IEvent* e);
    void onTabChanged(IEvent* e);
    void onFormKey(IEvent* e);
    // Connect To, Login or Password has the focus: keys and the wheel of the list go to
    // the address table.
    bool typingAddress();
    uint32_t selectedAddressCount();
    void updateSelectionButtons();
    // The address table's layout records ("man", "manalt") of the two modes.
    void loadAddressLayout(IMessage* record);
    void saveAddressLayout(IMessage* record);
    void storeAddressLayout(bool advanced);
    void switchAddressLayout(bool advanced);
    void applyPendingAddressLayout();
    // More than one row selected: Connect To All in place of Connect.
    void applyConnectAllMode();
    // Hands every selected row but the form's own router to a child of its own.
    void connectToAll();

    Reference<ConnectFlow> flow;
    Reference<IWindow> content;
    ITextEdit* connectTo = nullptr;
    ITextEdit* login = nullptr;
    ITextEdit* password = nullptr;
    ITextEdit* note = nullptr;
    IComboBox* session = nullptr;
    IComboBox* group = nullptr;
    IComboBox* agent = nullptr;
    IToolbar* browse = nullptr;
    ICheckBox* keepPassword = nullptr;
    ICheckBox* autosave = nullptr;
    ICheckBox* newWindow = nullptr;
    ICheckBox* autoReconnect = nullptr;
    IFieldPane* form = nullptr;
    IToolbar* buttons = nullptr;
    IWindow* separator = nullptr;
    ITabbedPane* tabs = nullptr;
    ITextEdit* changeLog = nullptr;
    IStatusBar* status = nullptr;
    Reference<IMenu> menus;
    IMenu* file = nullptr;
    IMenu* tools = nullptr;
    Reference<EventListener> buttonListener;
    Reference<EventListener> autoConnectListener;
    Reference<EventListener> prepareListener;
    // The latest the window waits for its own connection before it shows.
    Reference<EventListener> showListener;
    bool showPending = false;
    // The start message a window not yet created is placed by when it shows.
    nv::message placeStart;
    Reference<EventListener> editListener;
    Reference<EventListener> fieldFocusListener;
    Reference<EventListener> fieldBlurListener;
    bool formFocused = false;
    bool advancedMode = false;
    bool legacyMode = false;
    bool persistentRegistered = false;
    string shownStatus;
    bool shownError = false;
    string sessionsFolder;
    string addressFile;
    string masterPassword;
    // The text of a master password sent and not yet answered.
    string offeredMaster;
    Reference<IHandler> addressClient;
    Reference<EventListener> openReplyListener;
    Reference<EventListener> saveAsReplyListener;
    Reference<EventListener> exportReplyListener;
    Reference<EventListener> importReplyListener;
    // Where Save As and Export are writing, and Import reading, until the address
    // book answers.
    string savingTo;
    string exportingTo;
    string importingFrom;
    Reference<EventListener> unlockReplyListener;
    Reference<EventListener> setMasterReplyListener;
    Reference<EventListener> addressNotifyListener;
    Reference<EventListener> addressListListener;
    Reference<EventListener> managedListener;
    Reference<EventListener> passwordListener;
    Reference<EventListener> masterEditListener;
    IDeckPane* managedDeck = nullptr;
    IToolbar* managedBar = nullptr;
    IWindow* setMasterPane = nullptr;
    IWindow* masterPane = nullptr;
    ITextEdit* newMaster = nullptr;
    ITextEdit* confirmMaster = nullptr;
    ITextEdit* unlockMaster = nullptr;
    IToolbar* setMasterBar = nullptr;
    IToolbar* unlockBar = nullptr;
    IWindow* confirmText = nullptr;
    IWindow* unlockText = nullptr;
    int addressReplies = 0;
    int instanceCount = 0;
    // The second handler while Check For Updates is shown, and its subscription.
    Reference<IHandler> updateHandler;
    Reference<EventListener> updateListener;
    unsigned upgradeTimer = 0;
    // The Neighbors and ReLVO Neighbors pages.
    Reference<NeighbourLists> neighbourList;
    AddressListTypes* addressTypes = nullptr;  // owned
    Reference<ITablePane> addressPane;
    Reference<EventListener> addressSelectListener;
    Reference<EventListener> addressActivateListener;
    Reference<EventListener> addSetReplyListener;
    Reference<EventListener> tabListener;
    Reference<EventListener> formKeyListener;
    unsigned basicLayoutId = 0xFFFFFFFFu;  // settings ids, none yet
    unsigned advancedLayoutId = 0xFFFFFFFFu;
    bool layoutPending = false;
};
