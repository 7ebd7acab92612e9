/*
 * Runs the main window from its hidden construction to the logged-in state. The constructor builds
 * what needs no session, begin ties the window to a start message and sends the login, and
 * startMainWindow then connects the tools and services. The login's answer arrives in onLogin,
 * which loads the settings and starts the services. Menu items, accelerators and messages from
 * other program copies come in through onMsg. The phase decides which late events still count, and
 * theMain names the window that has a session.
 */
#include "app/main/main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/container/object_holder.h"
#include "api/comment/comment.h"
#include "api/launcher/launcher_window.h"
#include "api/tablepane/window_opener.h"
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
#include "vuz/gdi/icon.h"
#include "vuz/gdi/picture_ids.h"
#include "vuz/gdi/program_pictures.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"


namespace {

// Set by begin and cleared by the destructor. A window that is merely prepared is not named here,
// so getRunningMainWindow does not hand it out.
MainWindow* theMain = nullptr;

const uint32_t kSystemResourcePath[] = {24, 2, 0xFFFFFFFF};
const uint32_t kIdentityPath[] = {24, 1, 0xFFFFFFFF};

// The Hide Passwords switch as a value the password views watch.
class HidePasswordsValue : public IValue {
public:
    // Looks the window up on each call, so this object can outlive it; without a running window
    // the value is null and the listener calls do nothing.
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

// The text in the object's named slot. A missing object and a missing slot value both give an
// empty string, which updateTitle takes as not known yet.
string textOf(IObject* object, const char* slot)
{
    if (!object)
        return string();
    SlotFieldRef ref(slot);
    string* s = static_cast<string*>(ref.valueIn(object, ValueKind::text()));
    return s ? *s : string();
}

// Tells a source's listeners that something changed. The event carries no value, so listeners have
// to read the new state from the window; it must be stored before this call.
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

MainWindow::MainWindow()
    : secure(false), autosaveOff(false), inlineComments(false), hidePasswords(true), connectionState(1),
      phase(MAIN_PHASE_STARTING), safeModeSession(0xFFFFFFFF), disconnectRequested(false),
      boardNameKnown(false), toolbar(nullptr), launcher(nullptr), mdi(nullptr), menuBar(nullptr),
      sessionMenu(nullptr), settingsMenu(nullptr)
{
    inlineCommentListeners = new EventSourceList;
    hidePasswordListeners = new EventSourceList;

    // The listeners are made once and kept, because removing one later takes the same object that
    // was added, as dropTitleSources does with titleListener.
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

    // The window and what does not depend on the session, built while the router works
    // on the login when the connect window asks for it early: hidden until begin.
    setVisible(false);
    // The native window has to exist before buildMenus, which attaches the menu bar to its handle.
    create(nullptr);
    buildTopStrip();
    buildMenus();
    vector<ACCEL> keys;
    // Each zoom direction has two keys, one on the main keyboard and one on the number pad. Both
    // send the command id of the matching menu item, so they end up in onCommand too.
    ACCEL zoomIn1 = {FVIRTKEY | FCONTROL, VK_OEM_PLUS, MAIN_CMD_ZOOM_IN};
    ACCEL zoomIn2 = {FVIRTKEY | FCONTROL, VK_ADD, MAIN_CMD_ZOOM_IN};
    ACCEL zoomOut1 = {FVIRTKEY | FCONTROL, VK_OEM_MINUS, MAIN_CMD_ZOOM_OUT};
    ACCEL zoomOut2 = {FVIRTKEY | FCONTROL, VK_SUBTRACT, MAIN_CMD_ZOOM_OUT};
    keys.push_back(zoomIn1);
    keys.push_back(zoomIn2);
    keys.push_back(zoomOut1);
    keys.push_back(zoomOut2);
    createAccelerators(keys);
}

// Gives the prepared window its session. The start message is kept whole, because the window
// corner, the relay agent and the password-change demand are read from it later. The launcher and
// the MDI frame are made here and not in the constructor, so code that can run earlier must allow
// for them being null.
void MainWindow::begin(const nv::message& start)
{
    begun = true;
    startMessage = start;
    address = start.getString(START_CONNECT_TO, string());
    login = start.getString(START_LOGIN, string());
    password = start.getString(START_PASSWORD, string());
    secure = start.getBool(START_SECURE, false);
    // Held without the ".vor" ending; onLogin puts it back when it loads the file.
    sessionPath = sessionPathOf(start.getString(START_SESSION_FILE, string()));
    sessionName = start.getString(START_SESSION, string());
    autosaveOff = start.getBool(START_AUTOSAVE_OFF, false);
    theMain = this;
    setConvertorHost(this);

    // The answer comes to onLogin through the listener. The phase set in the constructor still
    // holds until then.
    getLogin()->login(login, password, loginListener);

    // A first title from what the start message holds; updateTitle replaces it once the router's
    // version is known.
    setText(initialMainTitle(login, address));
    registerPersistent(static_cast<IWindow*>(this), this);
    addGlobalListener(notificationListener);

    launcher = createLauncher();
    // The member is a plain pointer, so the window takes its own count here and gives it back in
    // the destructor. The same goes for mdi.
    launcher->retain();
    add(launcher);
    mdi = createMDIFrame();
    mdi->retain();
    add(mdi);
    newInstanceService = createNewInstanceService();
    exitService = createExitService();
    setMainWindow(this);

    // Not laid out yet, and still hidden: the settings place the window and then show
    // it (loadAllSettings after the login). Shown here, it would be mapped at its first
    // size and then moved, laid out and painted a second time where it belongs.
    showSessionState();
    // Sets the Zoom In and Zoom Out items to match the current dpi before the window is seen.
    dpiChanged();
}

MainWindow::~MainWindow()
{
    cout << "~MainWindow" << endl;
    // A prepared window that never got its session can be destroyed while another one runs, and
    // must not clear that one's registration.
    if (theMain == this) {
        theMain = nullptr;
        setConvertorHost(nullptr);
    }
    unregisterConsoleProvider();
    // The services are stopped while the launcher and the MDI frame are still held; their counts
    // are given back below.
    stopServices();
    cout << "~MainWindow done" << endl;
    if (toolbar)
        toolbar->release();
    // Null when begin never ran.
    if (launcher)
        launcher->release();
    if (mdi)
        mdi->release();
    if (menuBar)
        menuBar->release();
}

void MainWindow::realize(IWindow* parent)
{
    // The window class is registered once per process, however many main windows are made.
    static bool registered = false;
    if (!registered) {
        registered = true;
        createWindowClass(string("halvenix_main"), 0, (HBRUSH)16, Reference<IIcon>(loadProgramIcon()), 0, 0);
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
    // A count for the plain toolbar pointer, given back in the destructor.
    bar->retain();
    toolbar = bar;
    bar->setInsets(Insets(2, 3, 10, 2));
    bar->addSeparator(3);
    bar->addButton(MAIN_BUTTON_SAFE_MODE, string("Safe Mode"), toolbarListener);
    bar->setCheckable(MAIN_BUTTON_SAFE_MODE);
    // The two arrows with their names as tooltips; a program without the pictures shows
    // the names on the buttons.
    const struct {
        int id;
        int picture;
        const char* name;
    } arrows[] = {{MAIN_BUTTON_UNDO, PICTURE_UNDO, "Undo"}, {MAIN_BUTTON_REDO, PICTURE_REDO, "Redo"}};
    // The two forms of addButton differ: the one with an icon takes no listener, so it is set in a
    // second call. Without that call the arrows would show but do nothing.
    for (const auto& a : arrows) {
        Reference<IIcon> icon(loadProgramPicture(a.picture, 0));
        if (icon) {
            bar->addButton(a.id, icon.get(), string(a.name));
            bar->setListener(a.id, toolbarListener);
        } else {
            bar->addButton(a.id, string(a.name), toolbarListener);
        }
    }
    // The three buttons are kept out of the keyboard focus, so that it can stay in the window
    // being worked on.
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
    centre->add(createMainDashboard());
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
    // The member says that autosave is off, while the item says that it is on, hence the negation
    // here and in toggleAutosave.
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
    // Kept because the check marks and enabled states of both menus are changed after they are
    // built.
    sessionMenu = session;
    settingsMenu = settings;
    menuBar->addItem(0, string("Session"), session.get());
    menuBar->addItem(1, string("Settings"), settings.get());
    SetMenu(getHandle(), menuBar->getHandle());
}

void MainWindow::start()
{
    cout << "MainWindow::start" << endl;
    // Without a connection there is no state or activity to follow, and the window runs on without
    // these listeners.
    if (Connection* c = getConnection()) {
        c->addStateListener(stateListener);
        c->setActivityListener(activityListener);
    }
}

namespace {
// A main window built ahead of its session (prepareMainWindow), hidden until a session
// takes it. Held without a static destructor: the process ends without running them.
MainWindow* prepared = nullptr;

// The common controls and OLE have to be ready first, since the constructor already creates the
// window and its controls.
MainWindow* buildMainWindow()
{
    InitCommonControls();
    initOleForMainWindow();
    return new MainWindow();
}
}  // namespace

void prepareMainWindow()
{
    // Calling this again, or after a session has begun, does nothing, so at most one window waits.
    if (prepared || theMain)
        return;
    prepared = buildMainWindow();
    // This count keeps the window alive until startMainWindow takes it over.
    prepared->retain();
}

void startMainWindow(const nv::message& start)
{
    // The reference takes its own count before the prepared one is released below; the other way
    // round, the release could delete the window about to be used. A prepared window that was
    // destroyed meanwhile is dropped and a new one built.
    Reference<MainWindow> main(prepared && !prepared->isDestroyed() ? prepared : buildMainWindow());
    if (prepared)
        prepared->release();
    prepared = nullptr;
    // Comes before the hooks and services, because it sets theMain and makes the launcher and the
    // MDI frame.
    main->begin(start);
    registerConsoleProvider();
    registerFilesDropTarget(main.get());
    attachFlowscopeActivation();
    installActionShell();
    // Table panes open an object's comment in its own window.
    initCommentManager();
    setCommentWindowOpener(openCommentFor);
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
    // Made on the first request and then shared by the later callers.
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

// Places the top strip across the window, the launcher below it on the left and the MDI frame in
// the rest. With a client area of 1000 x 700, a strip 30 high and a launcher 150 wide, the frame
// starts at (150, 30) and measures 850 x 670. The second Point of these rectangles is a size, not
// a corner.
void MainWindow::layout()
{
    Rect c = getClientAreaBounds();
    // The launcher and the frame do not exist before begin, yet the window can already be asked to
    // lay itself out.
    if (!topStrip || !launcher || !mdi)
        return;
    Point ts = topStrip->computeSize(c.width(), SIZE_PREFERRED);
    // The strip does not shrink below its preferred width; in a narrower window it runs past the
    // right edge.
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

// The frame size that holds the three parts. With a strip of 600 x 30, a launcher of 150 x 200 and
// an MDI frame of 400 x 300, the client area is 600 wide (the strip beats 150 + 400) and 30 + 300
// = 330 high, to which clientAreaToFrame adds the border.
Point MainWindow::computeSize(int w, int h)
{
    if (!topStrip || !launcher || !mdi)
        return clientAreaToFrame(Point(0, 0));
    // The two SIZE_ values are requests and not lengths, so they are passed on as they are; taking
    // the strip's height off them would turn them into meaningless sizes.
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
    // The menus are built after the native window, so a call during its creation finds no menu.
    if (!settingsMenu)
        return;
    int dpi = getDpi();
    // An item is enabled when asking for one dpi more or less leads to a different step. This is
    // the same test that zoom makes, so an enabled item has an effect.
    settingsMenu->enable(MAIN_CMD_ZOOM_IN, snapDpi(dpi + 1) > dpi);
    settingsMenu->enable(MAIN_CMD_ZOOM_OUT, snapDpi(dpi - 1) < dpi);
}

void MainWindow::setZoomDpi(int dpi)
{
    // The new dpi has to be set first, since dpiChanged reads it back to set the zoom items;
    // relayout then places the parts at their new sizes.
    setDpi(dpi, snapDpi(getWindowDpi(this)));
    doDpiChange();
    dpiChanged();
    relayout();
}

void MainWindow::zoom(int step)
{
    int dpi = getDpi();
    // The step of 1 or -1 just gives the direction and snapDpi picks the value. When it gives back
    // the current dpi, nothing is rebuilt.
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
    // Stored before the listeners run, because they ask showingInlineComments for the new state.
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
        // The policy comes with the login, so it is not looked at in an earlier phase. Without the
        // policy bit the user cannot switch the item.
        if (phase >= MAIN_PHASE_LOGGED_IN && !(getLogin()->getPolicy() & MAIN_POLICY_SHOW_PASSWORDS))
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
    // The last argument differs from the listener and cookie pair that identifies the timer;
    // stopTimer needs the same pair again.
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
    // A window without a session ignores requests to close and questions from other copies. Both
    // are reported as handled, so the default handling of WM_CLOSE does not destroy the prepared
    // window.
    if (!begun && (msg == WM_CLOSE || (msg == getInstanceMessage() && msg != 0))) {
        *result = 0;
        return true;
    }
    switch (msg) {
    // Activation passes the keyboard focus to the MDI frame, as onFocus does, so typing reaches
    // the inner windows.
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
        // Windows passes the key message being asked about in l, or 0 for a general question.
        // Escape and F4 are claimed here so that dialog key handling does not use them up before
        // the window sees them.
        MSG* m = reinterpret_cast<MSG*>(l);
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_ESCAPE || m->wParam == VK_F4)) {
            *result = DLGC_WANTALLKEYS;
            return true;
        }
        return false;
    }
    case WM_COMMAND:
        // The high word of w is 0 for a menu item and 1 for an accelerator, so 0x1FFFF lets both
        // through. Notifications from controls carry a window handle in l and are left to others.
        if (w <= 0x1FFFF && l == 0) {
            onCommand(LOWORD(w));
            *result = 0;
            return true;
        }
        return false;
    default:
        break;
    }
    // Messages between running copies, registered under one number. 0 as that number is excluded
    // because it would match WM_NULL. With w at 0 the sender's window is in l and gets a 1 back;
    // with w at 2 this copy closes.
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
    // A command can lead to the window's end, so it is held until the command has returned.
    Reference<IWindow> self(this);
    switch (id) {
    case MAIN_CMD_NEW:
        newSession();
        break;
    case MAIN_CMD_OPEN:
        openSession();
        break;
    case MAIN_CMD_SAVE:
        // A session without a file has to be given a name first.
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
        // Raised before the message is posted, so it is already set when the close is handled;
        // apart from it, Disconnect and Exit take the same road.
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
        // Ids from 10002 on belong to the dashboard applets: 10002 is applet 0 and 10005 is applet
        // 3.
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
// The window manager's host

Rect MainWindow::getWorkArea()
{
    // Empty until begin has made the MDI frame.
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
    // An answer that arrives after the session has ended or while the window is quitting must not
    // load settings or start services.
    if (!r || phase == MAIN_PHASE_ENDED || phase == MAIN_PHASE_QUITTING)
        return;
    if (!r->isOk()) {
        // Set before the error is shown, so that a further login answer is dropped by the check
        // above.
        phase = MAIN_PHASE_ENDED;
        endWith("Halvenix RuVelo Error", "Wrong username or password");
        return;
    }
    // Without the policy bit passwords stay hidden. The item is disabled here as well, because the
    // phase is raised further down and setHidePasswords does not disable it before that.
    if (!(getLogin()->getPolicy() & MAIN_POLICY_SHOW_PASSWORDS)) {
        setHidePasswords(true);
        settingsMenu->enable(MAIN_CMD_HIDE_PASSWORDS, false);
    }
    watchTitleSources();
    startRouterClock();
    addDashboardApplets(menuBar);
    // Windows does not redraw a menu bar that was changed after the window was made until it is
    // told to.
    DrawMenuBar(getHandle());

    // Raised before the settings load, so that a setHidePasswords call made while loading already
    // applies the policy to the menu item.
    phase = MAIN_PHASE_LOGGED_IN;
    cout << "loading all settings" << endl;
    // The file has to be read first, so that loadAllSettings below can use what it holds. Without
    // a session path the window goes on with no file.
    if (sessionPath.length() > 0) {
        string file(sessionPath);
        file.append(".vor");
        ::loadSettings(file);
    }
    // The corner travels as unsigned numbers and is turned back into signed ones, since a screen
    // left of the main one has negative positions: 0xFFFFFF9C is -100.
    Point corner((int32_t)startMessage.getU32(START_WINDOW_LEFT, 0),
                 (int32_t)startMessage.getU32(START_WINDOW_TOP, 0));
    loadAllSettings(corner);

    cout << "startServices" << endl;
    startServices();
    // The two launcher entries of this window are started after the other services.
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
        // The listener is added before the refresh, so that the answer to it cannot be missed.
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
    // The identity may already have its version, in which case no event needs to come for the
    // title to be set.
    updateTitle();
}

void MainWindow::dropTitleSources()
{
    // Once the board name is known, updateTitle has already removed this listener, so it is not
    // removed a second time. The owner can be gone before the object, hence the check on it.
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
    // Before the version is known, the title set in begin stays.
    if (parts.version.length() == 0)
        return;
    parts.login = login;
    parts.address = address;
    parts.identity = textOf(identity, "Identity");
    // The relay agent's details are a message of their own inside the start message, and its
    // connect-to is the name shown after "via".
    if (startMessage.hasItem(START_RELAY_AGENT))
        parts.relayAgent =
            startMessage.getMessage(START_RELAY_AGENT, nv::message()).getString(START_CONNECT_TO, string());
    parts.boardName = textOf(systemResource, "Board Name");
    if (parts.boardName.length() > 0) {
        // The object itself stays held, so later identity changes still find the board name and
        // architecture in it after the listener is gone.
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
