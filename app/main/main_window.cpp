#include "app/main/main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/container/object_holder.h"
#include "api/launcher/launcher_window.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/handoff_win.h"
#include "app/main/main_hooks.h"
#include "app/main/main_services.h"
#include "app/main/main_texts.h"
#include "app/main/ole_init.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "foundation/listener_list.h"
#include "foundation/stream.h"
#include "gen/holders/slot_field.h"
#include "gen/service/service_registry.h"
#include "vuz/convertor/convertor.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/sprite.h"
#include "vuz/mdi/mdi.h"
#include "vuz/menu/menu.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"

namespace {

MainWindow* theMain = nullptr;

// Router paths of the shell.
const uint32_t kSafeModePath[] = {17, 0xFFFFFFFF};
const uint32_t kSystemResourcePath[] = {24, 2, 0xFFFFFFFF};
const uint32_t kIdentityPath[] = {24, 1, 0xFFFFFFFF};

// Commands of the safe-mode handler.
enum : uint32_t {
    CMD_UNDO = 0x80001,
    CMD_REDO = 0x80002,
    CMD_SAFE_MODE_ENTER = 0x80003,
    CMD_SAFE_MODE_LOST = 0x80004,
    CMD_SAFE_MODE_LEAVE = 0x80005,
};

const uint32_t kStdId = linkid::key(STD_ID, TAG_U32);
// The user's policy bit that lets passwords be shown.
const uint32_t kPolicyShowPasswords = 0x4000;

// The settings keys of the main window's record.
const char kHidePasswordsKey[] = "hpwd";
const char kInlineCommentsKey[] = "inlc";
const char kZoomKey[] = "zoom";

// The Hide Passwords switch as a value the password views watch.
class HidePasswordsValue : public IValue {
public:
    void* value() override { return theMain ? theMain->hidePasswordsFlag() : nullptr; }
    void addListener(EventListener* l) override
    {
        if (theMain)
            theMain->addHidePasswordsListener(l);
    }
    void removeListener(EventListener* l) override
    {
        if (theMain)
            theMain->removeHidePasswordsListener(l);
    }
};

Reference<HidePasswordsValue> hidePasswordsValue;

nv::message replyOf(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    return me ? me->getMessage() : nv::message();
}

bool pathIs(const nv::message& m, const uint32_t* path)
{
    vector<uint32_t> from = m.getU32Array(linkid::kFrom);
    uint32_t n = 0;
    while (path[n] != 0xFFFFFFFF)
        ++n;
    if (from.size() != n)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (from[i] != path[i])
            return false;
    return true;
}

string textOf(IObject* object, const char* slot)
{
    if (!object)
        return string();
    SlotFieldRef ref(slot);
    string* s = static_cast<string*>(ref.valueIn(object, ValueKind::text()));
    return s ? *s : string();
}

string packByte(bool on)
{
    char b = on ? 1 : 0;
    return string(&b, 1);
}

bool readByte(IMessage* record, const char* key, bool* out)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 1)
        return false;
    *out = (*v)[0] != 0;
    return true;
}

string packInt32(int32_t value)
{
    uint32_t v = (uint32_t)value;
    char b[4] = {(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF), (char)((v >> 24) & 0xFF)};
    return string(b, 4);
}

int32_t readInt32(IMessage* record, const char* key, int32_t fallback)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 4)
        return fallback;
    const unsigned char* p = (const unsigned char*)v->data();
    return (int32_t)(p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

void postQuit(IEvent*)
{
    PostQuitMessage(0);
}

void fire(EventSourceList* source)
{
    if (!source)
        return;
    Reference<IEvent> event(createEvent());
    source->fire(event);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(const nv::message& start)
    : startMessage(start),
      secure(false),
      autosaveOff(false),
      inlineComments(false),
      hidePasswords(true),
      connectionState(1),
      phase(MAIN_PHASE_STARTING),
      safeModeSession(0xFFFFFFFF),
      disconnectRequested(false),
      boardNameKnown(false),
      toolbar(nullptr),
      launcher(nullptr),
      mdi(nullptr),
      menuBar(nullptr),
      sessionMenu(nullptr),
      settingsMenu(nullptr)
{
    address = start.getString(START_CONNECT_TO, string());
    login = start.getString(START_LOGIN, string());
    password = start.getString(START_PASSWORD, string());
    secure = start.getBool(START_SECURE, false);
    sessionPath = sessionPathOf(start.getString(START_SESSION_FILE, string()));
    sessionName = start.getString(START_SESSION, string());
    autosaveOff = start.getBool(START_AUTOSAVE_OFF, false);
    inlineCommentListeners = new EventSourceList;
    hidePasswordListeners = new EventSourceList;
    theMain = this;
    setConvertorHost(this);

    loginListener = createListener(this, &MainWindow::onLogin);
    titleListener = createListener(this, &MainWindow::onTitleSource);
    stateListener = createListener(this, &MainWindow::onConnectionState);
    activityListener = createListener(this, &MainWindow::onActivity);
    notificationListener = createListener(this, &MainWindow::onNotification);
    toolbarListener = createListener(this, &MainWindow::onToolbar);
    safeModeListener = createListener(this, &MainWindow::onSafeModeReply);
    undoListener = createListener(this, &MainWindow::onUndoReply);
    redoListener = createListener(this, &MainWindow::onRedoReply);
    quitListener = createListener(this, &MainWindow::onQuitAnswer);
    endBoxListener = createListener(this, &MainWindow::onEndBoxClosed);

    getLogin()->login(login, password, loginListener);

    setText(initialMainTitle(login, address));
    create(nullptr);
    registerPersistent(static_cast<IWindow*>(this), this);

    buildTopStrip();
    addGlobalListener(notificationListener);

    launcher = createLauncher();
    launcher->retain();
    add(launcher);
    mdi = createMDIFrame();
    mdi->retain();
    add(mdi);
    newInstanceService = createNewInstanceService();
    exitService = createExitService();
    setMainWindow(this);

    buildMenus();
    vector<ACCEL> keys;
    ACCEL zoomIn1 = {FVIRTKEY | FCONTROL, VK_OEM_PLUS, MAIN_CMD_ZOOM_IN};
    ACCEL zoomIn2 = {FVIRTKEY | FCONTROL, VK_ADD, MAIN_CMD_ZOOM_IN};
    ACCEL zoomOut1 = {FVIRTKEY | FCONTROL, VK_OEM_MINUS, MAIN_CMD_ZOOM_OUT};
    ACCEL zoomOut2 = {FVIRTKEY | FCONTROL, VK_SUBTRACT, MAIN_CMD_ZOOM_OUT};
    keys.push_back(zoomIn1);
    keys.push_back(zoomIn2);
    keys.push_back(zoomOut1);
    keys.push_back(zoomOut2);
    createAccelerators(keys);

    updateSessionLabel();
    dpiChanged();
}

MainWindow::~MainWindow()
{
    cout << "~MainWindow" << endl;
    if (theMain == this) {
        theMain = nullptr;
        setConvertorHost(nullptr);
    }
    unregisterConsoleProvider();
    stopServices();
    cout << "~MainWindow done" << endl;
    if (toolbar)
        toolbar->release();
    if (launcher)
        launcher->release();
    if (mdi)
        mdi->release();
    if (menuBar)
        menuBar->release();
}

void MainWindow::realize(IWindow* parent)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        createWindowClass(string("halvenix_main"), 0, (HBRUSH)16, nullptr, 0, 0);
    }
    createWindow(parent, string("halvenix_main"), 0x02CF0000, 0x00040100, nullptr, false);
}

void MainWindow::buildTopStrip()
{
    ISurroundedPane* strip = createSurroundedPane(0, 0);
    topStrip = strip;
    header = createHeader(string());
    strip->setTop(header);

    IFlowPane* left = createFlowPane(2, true, true);
    IToolbar* bar = createToolbar(false);
    bar->retain();
    toolbar = bar;
    bar->setInsets(Insets(2, 3, 10, 2));
    bar->addSeparator(3);
    bar->addButton(MAIN_BUTTON_SAFE_MODE, string("Safe Mode"), toolbarListener);
    bar->setCheckable(MAIN_BUTTON_SAFE_MODE);
    // No pictures for the two arrows among the program's resources: the buttons show
    // their names.
    bar->addButton(MAIN_BUTTON_UNDO, string("Undo"), toolbarListener);
    bar->addButton(MAIN_BUTTON_REDO, string("Redo"), toolbarListener);
    bar->setButtonFocusable(MAIN_BUTTON_SAFE_MODE, false);
    bar->setButtonFocusable(MAIN_BUTTON_UNDO, false);
    bar->setButtonFocusable(MAIN_BUTTON_REDO, false);
    left->add(bar);
    left->add(createLabel(string("Session:"), true));
    sessionBox = createStaticBox(string(), 16);
    left->add(sessionBox);
    strip->setLeft(left);

    IFlowPane* centre = createFlowPane(2, true, true);
    centre->setInsets(Insets(3, 5, 5, 5));
    meter = createMeter();
    centre->add(meter);
    strip->setCenter(centre);
    add(strip);
}

void MainWindow::buildMenus()
{
    menuBar = createMenu();
    menuBar->retain();
    Reference<IMenu> session(createPopupMenu());
    session->addItem(MAIN_CMD_NEW, string("New"), false);
    session->addItem(MAIN_CMD_OPEN, string("Open..."), false);
    session->addItem(MAIN_CMD_SAVE, string("Save"), false);
    session->addItem(MAIN_CMD_SAVE_AS, string("Save As..."), false);
    session->addSeparator(103);
    session->addItem(MAIN_CMD_AUTOSAVE, string("Autosave on Close"), !autosaveOff);
    session->addSeparator(110);
    session->addItem(MAIN_CMD_CLOSE_ALL, string("Close All Windows"), false);
    session->addSeparator(114);
    session->addItem(MAIN_CMD_DISCONNECT, string("Disconnect"), false);
    session->addItem(MAIN_CMD_EXIT, string("Exit"), false);
    Reference<IMenu> settings(createPopupMenu());
    settings->addItem(MAIN_CMD_INLINE_COMMENTS, string("Inline Comments"), inlineComments);
    settings->addItem(MAIN_CMD_HIDE_PASSWORDS, string("Hide Passwords"), hidePasswords);
    settings->addSeparator(107);
    settings->addItem(MAIN_CMD_ZOOM_IN, string("Zoom In\tCtrl+="), false);
    settings->addItem(MAIN_CMD_ZOOM_OUT, string("Zoom Out\tCtrl+-"), false);
    sessionMenu = session;
    settingsMenu = settings;
    menuBar->addItem(0, string("Session"), session.get());
    menuBar->addItem(1, string("Settings"), settings.get());
    SetMenu(getHandle(), menuBar->getHandle());
}

void MainWindow::start()
{
    cout << "MainWindow::start" << endl;
    if (Connection* c = getConnection()) {
        c->addStateListener(stateListener);
        c->setActivityListener(activityListener);
    }
}

void startMainWindow(const nv::message& start)
{
    InitCommonControls();
    initOleForMainWindow();
    Reference<MainWindow> main(new MainWindow(start));
    registerConsoleProvider();
    registerFilesDropTarget(main.get());
    attachFlowscopeActivation();
    initServices();
    main->start();
}

MainWindow* getRunningMainWindow()
{
    return theMain;
}

IValue* getHidePasswordsValue()
{
    if (!theMain)
        return nullptr;
    if (!hidePasswordsValue)
        hidePasswordsValue = new HidePasswordsValue;
    return hidePasswordsValue;
}

// ---------------------------------------------------------------------------
// Layout

bool MainWindow::isTopWindow()
{
    return true;
}

void* MainWindow::cast(unsigned id)
{
    return IWindow::cast(id);
}

void MainWindow::layout()
{
    Rect c = getClientAreaBounds();
    if (!topStrip || !launcher || !mdi)
        return;
    Point ts = topStrip->computeSize(c.width(), SIZE_PREFERRED);
    int stripWidth = c.width() > ts.x ? c.width() : ts.x;
    topStrip->setBounds(nullptr, Rect(Point(0, 0), Point(stripWidth, ts.y)), 0);
    int rest = c.height() - ts.y;
    if (rest < 0)
        rest = 0;
    Point ls = launcher->computeSize(SIZE_PREFERRED, rest);
    int lh = rest > ls.y ? rest : ls.y;
    launcher->setBounds(nullptr, Rect(Point(0, ts.y), Point(ls.x, lh)), 0);
    launcher->layout();
    int mw = c.width() - ls.x;
    if (mw < 0)
        mw = 0;
    mdi->setBounds(nullptr, Rect(Point(ls.x, ts.y), Point(mw, rest)), 0);
}

Point MainWindow::computeSize(int w, int h)
{
    if (!topStrip || !launcher || !mdi)
        return clientAreaToFrame(Point(0, 0));
    bool freeW = w == SIZE_PREFERRED || w == SIZE_MAXIMUM;
    bool freeH = h == SIZE_PREFERRED || h == SIZE_MAXIMUM;
    Point ts = topStrip->computeSize(w, SIZE_PREFERRED);
    int restH = freeH ? h : (h - ts.y > 0 ? h - ts.y : 0);
    Point ls = launcher->computeSize(SIZE_PREFERRED, restH);
    int restW = freeW ? w : (w - ls.x > 0 ? w - ls.x : 0);
    Point ms = mdi->computeSize(restW, restH);
    int width = ls.x + ms.x > ts.x ? ls.x + ms.x : ts.x;
    int height = ts.y + (ms.y > ls.y ? ms.y : ls.y);
    return clientAreaToFrame(Point(width, height));
}

void MainWindow::dpiChanged()
{
    IWindow::dpiChanged();
    if (!settingsMenu)
        return;
    int dpi = getDpi();
    settingsMenu->enable(MAIN_CMD_ZOOM_IN, snapDpi(dpi + 1) > dpi);
    settingsMenu->enable(MAIN_CMD_ZOOM_OUT, snapDpi(dpi - 1) < dpi);
}

void MainWindow::setZoomDpi(int dpi)
{
    setDpi(dpi, snapDpi(getWindowDpi(this)));
    doDpiChange();
    dpiChanged();
    relayout();
}

void MainWindow::zoom(int step)
{
    int dpi = getDpi();
    int next = snapDpi(dpi + step);
    if (next != dpi)
        setZoomDpi(next);
}

void MainWindow::onFocus()
{
    if (mdi)
        mdi->requestFocus();
}

// ---------------------------------------------------------------------------
// Switches

void MainWindow::setInlineComments(bool on)
{
    inlineComments = on;
    if (settingsMenu)
        settingsMenu->setChecked(MAIN_CMD_INLINE_COMMENTS, on);
    fire(inlineCommentListeners);
}

void MainWindow::setHidePasswords(bool on)
{
    hidePasswords = on;
    if (settingsMenu) {
        settingsMenu->setChecked(MAIN_CMD_HIDE_PASSWORDS, on);
        if (phase >= MAIN_PHASE_LOGGED_IN && !(getLogin()->getPolicy() & kPolicyShowPasswords))
            settingsMenu->enable(MAIN_CMD_HIDE_PASSWORDS, false);
    }
    fire(hidePasswordListeners);
}

void MainWindow::addHidePasswordsListener(EventListener* l)
{
    hidePasswordListeners->addListener(l);
}

void MainWindow::removeHidePasswordsListener(EventListener* l)
{
    hidePasswordListeners->removeListener(l);
}

uint32_t MainWindow::routerUptime()
{
    return routerClockUptime();
}

uint64_t MainWindow::routerBootTime()
{
    return routerClockBootTime();
}

int32_t MainWindow::routerGmtOffset()
{
    return routerClockGmtOffset();
}

bool MainWindow::hidingPasswords()
{
    return hidePasswords;
}

IEventSource* MainWindow::hidePasswordsListeners()
{
    return hidePasswordListeners;
}

void MainWindow::startTimer(unsigned ms, EventListener* listener, void* cookie)
{
    addTimer(ms, listener, cookie, false);
}

void MainWindow::stopTimer(EventListener* listener, void* cookie)
{
    removeTimer(listener, cookie);
}

bool MainWindow::showingInlineComments()
{
    return inlineComments;
}

IEventSource* MainWindow::inlineCommentsListeners()
{
    return inlineCommentListeners;
}

// ---------------------------------------------------------------------------
// Commands

bool MainWindow::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    // Messages arrive while the window is still being made, before anything holds it:
    // a hold taken and dropped then would delete it.
    Reference<IWindow> self(refCount() > 0 ? this : nullptr);
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE && mdi)
            mdi->requestFocus();
        *result = 0;
        return true;
    case WM_CLOSE:
        onClose();
        *result = 0;
        return true;
    case WM_GETDLGCODE: {
        MSG* m = reinterpret_cast<MSG*>(l);
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_ESCAPE || m->wParam == VK_F4)) {
            *result = DLGC_WANTALLKEYS;
            return true;
        }
        return false;
    }
    case WM_COMMAND:
        if (w <= 0x1FFFF && l == 0) {
            onCommand(LOWORD(w));
            *result = 0;
            return true;
        }
        return false;
    default:
        break;
    }
    if (msg == getInstanceMessage() && msg != 0) {
        if (w == 0)
            SendNotifyMessageA((HWND)l, msg, 1, 0);
        else if (w == 2)
            postMessage(WM_CLOSE, 0, 0);
        *result = 0;
        return true;
    }
    return false;
}

void MainWindow::onCommand(unsigned id)
{
    Reference<IWindow> self(this);
    switch (id) {
    case MAIN_CMD_NEW:
        newSession();
        break;
    case MAIN_CMD_OPEN:
        openSession();
        break;
    case MAIN_CMD_SAVE:
        if (sessionPath.length() == 0)
            saveSessionAs();
        else
            saveSession();
        break;
    case MAIN_CMD_SAVE_AS:
        saveSessionAs();
        break;
    case MAIN_CMD_AUTOSAVE:
        toggleAutosave();
        break;
    case MAIN_CMD_CLOSE_ALL:
        closeAllWindows();
        break;
    case MAIN_CMD_DISCONNECT:
        disconnectRequested = true;
        postMessage(WM_CLOSE, 0, 0);
        break;
    case MAIN_CMD_EXIT:
        postMessage(WM_CLOSE, 0, 0);
        break;
    case MAIN_CMD_INLINE_COMMENTS:
        setInlineComments(!inlineComments);
        break;
    case MAIN_CMD_HIDE_PASSWORDS:
        setHidePasswords(!hidePasswords);
        break;
    case MAIN_CMD_ZOOM_IN:
        zoom(1);
        break;
    case MAIN_CMD_ZOOM_OUT:
        zoom(-1);
        break;
    default:
        if (id >= 10002)
            addDashboardApplet(id - 10002);
        break;
    }
}

void MainWindow::toggleAutosave()
{
    autosaveOff = !autosaveOff;
    sessionMenu->setChecked(MAIN_CMD_AUTOSAVE, !autosaveOff);
}

// ---------------------------------------------------------------------------
// Sessions

void MainWindow::updateSessionLabel()
{
    if (sessionBox)
        sessionBox->setText(sessionLabel(sessionPath));
    if (sessionMenu) {
        if (sessionPath.length() > 0) {
            sessionMenu->setChecked(MAIN_CMD_AUTOSAVE, !autosaveOff);
            sessionMenu->enable(MAIN_CMD_AUTOSAVE, true);
        } else {
            sessionMenu->setChecked(MAIN_CMD_AUTOSAVE, false);
            sessionMenu->enable(MAIN_CMD_AUTOSAVE, false);
        }
    }
    relayout();
}

namespace {

bool askSessionFile(IWindow* owner, bool save, const string& sessionPath, string* chosen)
{
    char file[260];
    string initial(sessionPath);
    if (initial.length() > 0)
        initial.append(".vor");
    lstrcpynA(file, initial.c_str(), sizeof file);
    string folder;
    const char* s = sessionPath.c_str();
    int cut = -1;
    for (uint32_t i = 0; i < sessionPath.length(); ++i)
        if (s[i] == '\\')
            cut = (int)i;
    if (cut >= 0) {
        folder = string(s, (uint32_t)cut);
    } else {
        folder = getDataDirectory();
        folder.append("\\sessions");
    }
    static const char filter[] = "RuVelo Session\0*.VOR\0";
    OPENFILENAMEA record;
    DWORD flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    initOpenFileName(&record, file, owner->getHandle(), save ? "Save Session As" : "Open Session", filter, "VOR",
                     flags);
    record.lpstrInitialDir = folder.c_str();
    record.nFilterIndex = 1;
    BOOL ok = save ? GetSaveFileNameA(&record) : GetOpenFileNameA(&record);
    if (!ok)
        return false;
    *chosen = string(file);
    return true;
}

}  // namespace

void MainWindow::openSession()
{
    string file;
    if (!askSessionFile(this, false, sessionPath, &file)) {
        cout << "GetOpenFileName failed" << endl;
        return;
    }
    closeAllWindows();
    sessionPath = sessionPathOf(file);
    sessionName = sessionPath;
    removeDashboardApplets();
    ::loadSettings(file);
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0x4000);
    if (record)
        loadSettings(record);
    updateSessionLabel();
}

void MainWindow::saveSession()
{
    string file(sessionPath);
    file.append(".vor");
    ::saveSettings(file);
}

void MainWindow::saveSessionAs()
{
    string file;
    if (!askSessionFile(this, true, sessionPath, &file)) {
        cout << "GetSaveFileName failed" << endl;
        return;
    }
    sessionPath = sessionPathOf(file);
    sessionName = sessionPath;
    string path(sessionPath);
    path.append(".vor");
    ::saveSettings(path);
    updateSessionLabel();
}

void MainWindow::newSession()
{
    sessionPath = string();
    updateSessionLabel();
    // Nothing is written until a Save As names a file.
    clearSettings();
}

// ---------------------------------------------------------------------------
// Settings

void MainWindow::load(IMessage* record)
{
    loadSettings(record);
}

void MainWindow::save(IMessage* record, unsigned flags)
{
    saveSettings(record, flags);
}

void MainWindow::saveSettings(IMessage* record, unsigned flags)
{
    cout << "MainWindow::saveSettings" << endl;
    saveAllWindows(record);
    record->set(string(kHidePasswordsKey), packByte(hidePasswords));
    record->set(string(kInlineCommentsKey), packByte(inlineComments));
    record->set(string(kZoomKey), packInt32(getZoom()));
    saveDashboard(record, flags);
}

void MainWindow::loadSettings(IMessage* record)
{
    Reference<IMessage> hold(record);
    startWindowManager(this, record);
    bool on = false;
    if ((getLogin()->getPolicy() & kPolicyShowPasswords) && readByte(record, kHidePasswordsKey, &on))
        setHidePasswords(on);
    if (readByte(record, kInlineCommentsKey, &on))
        setInlineComments(on);
    int32_t steps = readInt32(record, kZoomKey, 0);
    int dpi = rescaleDPI(getWindowDpi(this), steps);
    if (dpi != getDpi())
        setZoomDpi(dpi);
    loadDashboard(record);
}

// ---------------------------------------------------------------------------
// The window manager's host

Rect MainWindow::getWorkArea()
{
    return mdi ? mdi->getClientAreaBounds() : Rect();
}

IWindow* MainWindow::getWindowPane()
{
    return mdi;
}

void MainWindow::activateWindow(IWindow* window)
{
    if (mdi)
        mdi->activate(window);
}

void MainWindow::beginRestore()
{
    showNotices();
}

void MainWindow::endRestore()
{
    promptPasswordChange();
}

void MainWindow::showNotices()
{
    requestFocus();
    showPostLoginNotices(this);
}

void MainWindow::promptPasswordChange()
{
    promptRouterPasswordChange(startMessage);
}

// ---------------------------------------------------------------------------
// Login and title

void MainWindow::onLogin(IEvent* e)
{
    Reference<IWindow> self(this);
    ILoginResult* r = dynamic_cast<ILoginResult*>(e);
    if (!r || phase == MAIN_PHASE_ENDED || phase == MAIN_PHASE_QUITTING)
        return;
    if (!r->isOk()) {
        phase = MAIN_PHASE_ENDED;
        endWith("Halvenix RuVelo Error", "Wrong username or password");
        return;
    }
    if (!(getLogin()->getPolicy() & kPolicyShowPasswords)) {
        setHidePasswords(true);
        settingsMenu->enable(MAIN_CMD_HIDE_PASSWORDS, false);
    }
    watchTitleSources();
    startRouterClock();
    addDashboardApplets(menuBar);

    phase = MAIN_PHASE_LOGGED_IN;
    cout << "loading all settings" << endl;
    if (sessionPath.length() > 0) {
        string file(sessionPath);
        file.append(".vor");
        ::loadSettings(file);
    }
    Point corner((int32_t)startMessage.getU32(START_WINDOW_LEFT, 0), (int32_t)startMessage.getU32(START_WINDOW_TOP, 0));
    loadAllSettings(corner);

    cout << "startServices" << endl;
    startServices();
    newInstanceService->start();
    exitService->start();
    cout << "startServices done" << endl;
}

void MainWindow::watchTitleSources()
{
    ObjectHolder* resource = getObjectHolder(kSystemResourcePath);
    ObjectHolder* who = getObjectHolder(kIdentityPath);
    if (resource && resource->getObject()) {
        systemResource = resource->getObject();
        resource->addObjectListener(systemResource, titleListener);
        resource->refresh(systemResource, 0);
    } else {
        // Board name and architecture come with the router's descriptors.
        cout << "no system-resource holder: the title keeps the login and address" << endl;
    }
    if (who && who->getObject()) {
        identity = who->getObject();
        who->addObjectListener(identity, titleListener);
    }
    updateTitle();
}

void MainWindow::dropTitleSources()
{
    if (systemResource && systemResource->getOwner() && !boardNameKnown)
        systemResource->getOwner()->removeObjectListener(systemResource, titleListener);
    if (identity && identity->getOwner())
        identity->getOwner()->removeObjectListener(identity, titleListener);
    systemResource = nullptr;
    identity = nullptr;
}

void MainWindow::onTitleSource(IEvent*)
{
    updateTitle();
}

void MainWindow::updateTitle()
{
    MainTitleParts parts;
    parts.version = textOf(identity, "Version");
    if (parts.version.length() == 0)
        return;
    parts.login = login;
    parts.address = address;
    parts.identity = textOf(identity, "Identity");
    if (startMessage.hasItem(START_RELAY_AGENT))
        parts.relayAgent =
            startMessage.getMessage(START_RELAY_AGENT, nv::message()).getString(START_CONNECT_TO, string());
    parts.boardName = textOf(systemResource, "Board Name");
    if (parts.boardName.length() > 0) {
        if (!boardNameKnown && systemResource && systemResource->getOwner()) {
            // Only once: the board name does not change during a session.
            boardNameKnown = true;
            systemResource->getOwner()->removeObjectListener(systemResource, titleListener);
        }
        parts.daughter = daughter;
    }
    parts.architecture = textOf(systemResource, "Architecture Name");
    setText(mainTitle(parts));
}

// ---------------------------------------------------------------------------
// Safe mode, undo and redo

void MainWindow::onToolbar(IEvent* e)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
    if (!te)
        return;
    Reference<IWindow> self(this);
    nv::message m;
    switch (te->getId()) {
    case MAIN_BUTTON_SAFE_MODE:
        onSafeModeButton(toolbar->isChecked(MAIN_BUTTON_SAFE_MODE));
        break;
    case MAIN_BUTTON_UNDO:
        getGlobalHandler()->requestCmd(CMD_UNDO, kSafeModePath, m, undoListener, 0);
        break;
    case MAIN_BUTTON_REDO:
        getGlobalHandler()->requestCmd(CMD_REDO, kSafeModePath, m, redoListener, 0);
        break;
    default:
        break;
    }
}

void MainWindow::onSafeModeButton(bool pressed)
{
    nv::message m;
    if (pressed) {
        getGlobalHandler()->requestCmd(CMD_SAFE_MODE_ENTER, kSafeModePath, m, safeModeListener, 0);
        return;
    }
    if (safeModeSession != 0xFFFFFFFF) {
        m.setU32(kStdId, safeModeSession);
        getGlobalHandler()->sendCmd(CMD_SAFE_MODE_LEAVE, kSafeModePath, m);
        safeModeSession = 0xFFFFFFFF;
    }
}

void MainWindow::onSafeModeReply(IEvent* e)
{
    Reference<IWindow> self(this);
    nv::message reply = replyOf(e);
    if (isError(reply, nullptr, nullptr)) {
        toolbar->setChecked(MAIN_BUTTON_SAFE_MODE, false);
        showError(string("Could not enable Safe Mode"), reply);
        return;
    }
    safeModeSession = reply.getU32(kStdId, 0xFFFFFFFF);
    // Released meanwhile: the router's session is let go at once.
    if (!toolbar->isChecked(MAIN_BUTTON_SAFE_MODE))
        onSafeModeButton(false);
}

void MainWindow::onUndoReply(IEvent* e)
{
    showError(string("Could not Undo"), replyOf(e));
}

void MainWindow::onRedoReply(IEvent* e)
{
    showError(string("Could not Redo"), replyOf(e));
}

void MainWindow::onNotification(IEvent* e)
{
    Reference<IWindow> self(this);
    nv::message m = replyOf(e);
    uint32_t cmd = m.getU32(linkid::kCmd, 0);
    if (safeModeSession != 0xFFFFFFFF && pathIs(m, kSafeModePath) &&
        (cmd == CMD_SAFE_MODE_LOST || cmd == CMD_SAFE_MODE_LEAVE)) {
        toolbar->setChecked(MAIN_BUTTON_SAFE_MODE, false);
        safeModeSession = 0xFFFFFFFF;
        showMessageBox(string("Info"), string("Safe Mode released by other process"), nullptr);
        return;
    }
    static const uint32_t clockPath[] = {24, 0, 0xFFFFFFFF};
    if (pathIs(m, clockPath) && cmd == 0x60001)
        routerClockNotification(m);
}

void MainWindow::onActivity(IEvent* e)
{
    IActivityEvent* a = dynamic_cast<IActivityEvent*>(e);
    if (a && meter)
        static_cast<IMeter*>(meter.get())->setLevel((int)a->getLevel());
}

// ---------------------------------------------------------------------------
// Closing and ending

void MainWindow::onClose()
{
    Reference<IWindow> self(this);
    if (safeModeSession == 0xFFFFFFFF) {
        quit();
        return;
    }
    showQuestionBox(string("RuVelo"), string("You are in Safe Mode.  Quitting will unroll changes. Quit?"),
                    quitListener);
}

void MainWindow::onQuitAnswer(IEvent* e)
{
    BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
    if (b && b->getValue() != 0)
        quit();
    else
        disconnectRequested = false;
}

void MainWindow::quit()
{
    if (phase == MAIN_PHASE_QUITTING)
        return;
    Reference<IWindow> self(this);
    phase = MAIN_PHASE_QUITTING;
    if (!autosaveOff)
        ::saveSettings(string());
    stopWindowManager();
    if (Connection* c = getConnection())
        c->close(true, string());
    else
        destroy();
}

void MainWindow::endWith(const char* title, const char* text)
{
    showMessageBox(string(title), string(text), endBoxListener);
}

void MainWindow::onEndBoxClosed(IEvent*)
{
    destroy();
}

void MainWindow::onConnectionState(IEvent* e)
{
    IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
    if (!ce)
        return;
    Reference<IWindow> self(this);
    uint32_t before = connectionState;
    connectionState = ce->getState();
    if (connectionState != 0)
        return;
    if (before != 1 && phase != MAIN_PHASE_QUITTING) {
        string text("Could not connect to ");
        text.append(address);
        text.append("!");
        if (text.length() > 255)
            text = string(text.c_str(), 255);
        phase = MAIN_PHASE_ENDED;
        endWith("Could not connect", text.c_str());
        return;
    }
    if (phase == MAIN_PHASE_ENDED)
        return;
    nv::message copy(startMessage);
    if (phase == MAIN_PHASE_QUITTING) {
        cout << "closing down" << endl;
        if (!disconnectRequested) {
            destroy();
            return;
        }
        copy.setBool(START_NO_AUTO_CONNECT, true);
    } else {
        if (!autosaveOff)
            ::saveSettings(string());
        stopWindowManager();
        phase = MAIN_PHASE_ENDED;
        copy.setBool(START_CONNECTION_LOST, true);
        copy.setBool(START_NO_AUTO_CONNECT, false);
    }
    Rect b = getBounds();
    copy.setU32(START_WINDOW_LEFT, (uint32_t)b.left);
    copy.setU32(START_WINDOW_TOP, (uint32_t)b.top);
    if (Connection* c = getConnection())
        c->removeStateListener(stateListener);
    releaseLooper();
    releaseConnection();
    startChildSession(copy);
    destroy();
}

void MainWindow::destroyed()
{
    cout << "MainWindow::destroyed" << endl;
    unregisterFilesDropTarget(this);
    if (Connection* c = getConnection())
        c->removeStateListener(stateListener);
    releaseLooper();
    releaseConnection();
    getLogin()->clearLoggedIn();
    releaseLogin();
    dropTitleSources();
    stopRouterClock();
    releaseIconSprites();
    unregisterPersistent(static_cast<IWindow*>(this), this);
    // The launcher's entries of open windows hold this window: they go with it.
    resetLauncher();
    setMainWindow(nullptr);
    // Posted once the destruction has run to its end: under Wine a quit posted while
    // the window's children are still being destroyed can get lost on the way.
    static FunctionListener quitLater(&postQuit);
    quitLater.retain();
    addTimer(0, &quitLater, nullptr, false);
}
