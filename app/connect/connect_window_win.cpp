/*
 * Puts together the connect form, its buttons, tabs, menus and status bar, and lets a ConnectFlow
 * drive them. User input goes from onButton, onCommand and press() to the flow, and the flow works
 * on the window through the IConnectView methods, which read the form, show progress and start the
 * session. Saved settings enter through load() and leave through save(); applyStartMessage() lays
 * the start message over them and then chooses between reconnecting, connecting at once and
 * waiting for the user. The controls exist from the constructor on, but the system window may come
 * later, so showPending and isRealized() decide what showPlaced() still has to do.
 */
#include "app/connect/connect_window.h"

#include <windows.h>
#include <commdlg.h>
#include <string.h>

#include "api/connection/connection.h"
#include "api/connection/discovery.h"
#include "api/connection/handler.h"
#include "api/tablepane/table_pane.h"
#include "app/address_book.h"
#include "app/connect/connect_window_class.h"
#include "app/connect/open_browser.h"
#include "app/data_directory.h"
#include "app/handoff_win.h"
#include "app/session_files.h"
#include "app/session_start.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "app/version.h"
#include "foundation/enum.h"
#include "foundation/stream.h"
#include "vuz/gdi/dpi.h"
#include "vuz/menu/menu.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/itable.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/picture_ids.h"
#include "vuz/gdi/program_pictures.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/relayout_batch.h"
#include "vuz/window/timer.h"

namespace {
const char kTitle[] = "RuVelo (64bit) v" RUVELO_VERSION_TEXT;
const Color kBlack(0, 0, 0);
const Color kRed(255, 0, 0);
// A window that connects by itself at start-up shows at the latest this long after
// it was placed, however slowly the router answers.
const unsigned kShowLatestMs = 200;

void quitProgram(int code)
{
    PostQuitMessage(code);
}
// quit() and openBrowser() end the program through this pointer; it is never null, because
// setConnectQuit() turns a null argument back into quitProgram.
ConnectQuit quitHook = quitProgram;

// A null pointer ends each list, as createEnum is given no count; noNames holds only that end and
// so offers no choices.
const char* sessionNames[] = {"<own>", "<none>", nullptr};
const char* noNames[] = {nullptr};

// Hands the field back so that a control can be made, placed in its row and stored in one
// expression; the caller casts it to its own type again.
IWindow* row(IFieldPane* pane, const char* label, IWindow* field, IWindow* extra = nullptr)
{
    pane->insertRowAfter(createLabel(string(label), false), field, extra, nullptr);
    return field;
}

ITextEdit* newEdit()
{
    return static_cast<ITextEdit*>(createTextEdit(false, true, false));
}

// Settings values: bools are one byte, numbers four bytes little-endian; anything
// else keeps the default.
bool readBool(IMessage* record, const char* key, bool def)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 1)
        return def;
    // Any byte other than zero counts as true, while writeBool stores only 0 or 1.
    return (*v)[0] != 0;
}

void writeBool(IMessage* record, const char* key, bool value)
{
    char c = value ? 1 : 0;
    // The length is passed because false is a zero byte; readBool accepts a value only when it is
    // exactly one byte long.
    record->set(string(key), string(&c, 1));
}

// A missing field and one saved empty both give an empty text, so present is the only way to tell
// them apart. load() needs this for the login: missing becomes "admin", saved empty stays empty.
string readText(IMessage* record, const char* key, bool* present)
{
    string* v = record->get(string(key));
    if (present)
        *present = v != nullptr;
    return v ? *v : string();
}
}  // namespace

void setConnectQuit(ConnectQuit quit)
{
    quitHook = quit ? quit : quitProgram;
}

// The listeners must exist before build(), which attaches them to the controls. They are kept as
// members because removing a timer later takes the same listener object that started it.
ConnectWindow::ConnectWindow()
{
    flow = new ConnectFlow(this);
    buttonListener = createListener(this, &ConnectWindow::onButton);
    autoConnectListener = createListener(this, &ConnectWindow::onAutoConnect);
    prepareListener = createListener(this, &ConnectWindow::prepareMainWindow);
    showListener = createListener(this, &ConnectWindow::showPlaced);
    editListener = createListener(this, &ConnectWindow::onFormEdited);
    fieldFocusListener = createListener(this, &ConnectWindow::onFieldFocus);
    fieldBlurListener = createListener(this, &ConnectWindow::onFieldBlur);
    build();
}

// destroyed() removes the same three timers; doing it here too leaves none that could call into a
// deleted window.
ConnectWindow::~ConnectWindow()
{
    cout << "~ConnectWindow" << endl;
    removeTimer(autoConnectListener, nullptr);
    removeTimer(showListener, nullptr);
    removeTimer(prepareListener, nullptr);
    releaseAddressTable();
    cout << "~ConnectWindow done" << endl;
}

// Runs in the constructor and needs no system window, so load(), applyStartMessage() and the flow
// can use the controls of a window that has only been built.
void ConnectWindow::build()
{
    IWindow* stack = createStackPane(0, Insets(0, 0, 0, 0));
    content = stack;
    stack->add(createLabel(string(""), true));

    form = createFieldPane(false);
    connectTo = static_cast<ITextEdit*>(row(form, "Connect To:", newEdit()));
    connectTo->setWidthChars(30);
    login = static_cast<ITextEdit*>(row(form, "Login:", newEdit()));
    password = newEdit();
    password->setPasswordChar('*');
    row(form, "Password:", password);
    session = static_cast<IComboBox*>(createComboBox(createEnum(sessionNames), true));
    browse = createToolbar(false);
    // This button's id 1 is also the value of CONNECT_ADD_SET, and both report to the same
    // listener. onButton must therefore look at the toolbar before it looks at the id.
    browse->addButton(1, string("Browse..."), nullptr, string());
    browse->setListener(1, buttonListener);
    row(form, "Session:", session, browse);
    session->getEdit()->setText(string("<own>"));
    note = static_cast<ITextEdit*>(row(form, "Note:", newEdit()));
    group = static_cast<IComboBox*>(createComboBox(createEnum(noNames), true));
    row(form, "Group:", group);
    form->insertFullRowAfter(createSeparator(false), nullptr);
    agent = static_cast<IComboBox*>(createComboBox(createEnum(noNames), true));
    row(form, "ReLVO Agent:", agent);
    // The five advanced fields, and the Autosave box below, start hidden to match advancedMode
    // being false. toggleAdvancedMode() flips the flag and their visibility together, so a field
    // added here belongs there as well.
    session->setVisible(false);
    browse->setVisible(false);
    note->setVisible(false);
    group->setVisible(false);
    agent->setVisible(false);
    stack->add(form);

    IFieldPane* boxes = createFieldPane(false);
    keepPassword = static_cast<ICheckBox*>(createCheckBox(string("Keep Password")));
    autosave = static_cast<ICheckBox*>(createCheckBox(string("Autosave Session")));
    newWindow = static_cast<ICheckBox*>(createCheckBox(string("Open In New Window")));
    autoReconnect = static_cast<ICheckBox*>(createCheckBox(string("Auto Reconnect")));
    boxes->insertRowAfter(createLabel(string(""), false), keepPassword, nullptr, nullptr);
    boxes->insertRowAfter(createLabel(string(""), false), autosave, nullptr, nullptr);
    boxes->insertRowAfter(createLabel(string(""), false), newWindow, nullptr, nullptr);
    boxes->insertRowAfter(createLabel(string(""), false), autoReconnect, nullptr, nullptr);
    autosave->setVisible(false);
    stack->add(boxes);
    // Checked once the pane holds them: a box telling its listeners holds itself.
    keepPassword->setChecked(true);
    autosave->setChecked(true);
    autoReconnect->setChecked(true);

    buttons = createToolbar(false);
    buttons->addButton(CONNECT_ADD_SET, string("Add/Set"), nullptr, string());
    buttons->addTrailingButton(CONNECT_CANCEL, string("Cancel"), nullptr, string());
    buttons->addTrailingButton(CONNECT_UPGRADE, string("Upgrade"), nullptr, string());
    buttons->addTrailingButton(CONNECT_RECONNECT, string("Reconnect"), nullptr, string());
    buttons->addTrailingButton(CONNECT_ALL, string("Connect To All"), nullptr, string());
    buttons->addTrailingButton(CONNECT_DISCONNECT_RELVO, string("Disconnect From ReLVO"), nullptr, string());
    buttons->addTrailingButton(CONNECT_TO_RELVO, string("Connect To ReLVO"), nullptr, string());
    buttons->addTrailingButton(CONNECT_CONNECT, string("Connect"), nullptr, string());
    static const int ids[] = {CONNECT_ADD_SET, CONNECT_TO_RELVO,  CONNECT_DISCONNECT_RELVO, CONNECT_CONNECT,
                              CONNECT_ALL,     CONNECT_RECONNECT, CONNECT_UPGRADE,          CONNECT_CANCEL};
    for (int id : ids)
        buttons->setListener(id, buttonListener);
    // The idle state of the row: Add/Set, Connect To ReLVO and Connect. resetControls() brings the
    // window back to it, adjusted for an agent and for the selected addresses.
    buttons->setButtonVisible(CONNECT_DISCONNECT_RELVO, false);
    buttons->setButtonVisible(CONNECT_ALL, false);
    buttons->setButtonVisible(CONNECT_RECONNECT, false);
    buttons->setButtonVisible(CONNECT_UPGRADE, false);
    buttons->setButtonVisible(CONNECT_CANCEL, false);
    buttons->setDefaultButton(CONNECT_CONNECT);
    stack->add(buttons);

    add(stack);

    // Below the form: the lists (or the change log of Check For Updates) take what
    // height is left above the status bar.
    tabs = createTabbedPane();
    buildManagedPage();
    neighbourList = new NeighbourLists(this);
    IWindow* neighbourPage = neighbourList->neighbourPage();
    IWindow* relayPage = neighbourList->relayPage();
    // A page may be null, and a blank label then takes its place, so that tabs 1 and 2 exist
    // whenever resetControls() switches between them.
    tabs->addTab(string("Neighbors"), neighbourPage ? neighbourPage : createLabel(string(""), true), 1);
    tabs->addTab(string("ReLVO Neighbors"), relayPage ? relayPage : createLabel(string(""), true), 2);
    // Only one of the two neighbour tabs is visible at a time: tab 1 when connecting directly, tab
    // 2 while the flow goes through an agent.
    tabs->setTabVisible(2, false);
    add(tabs);
    // Shares its rectangle with the tabs (see layout), so whoever shows one of them has to hide
    // the other.
    changeLog = static_cast<ITextEdit*>(createTextEdit(true, false, false));
    changeLog->setEditable(false);
    changeLog->setVisible(false);
    add(changeLog);
    separator = createSeparator(false);
    add(separator);
    status = createStatusBar();
    status->addField(0);
    // The address list's encryption and its last save error: as wide as their texts,
    // so that the window's own messages in field 0 show whole.
    status->addField(1);
    status->addField(2);
    status->setFitToText(1);
    status->setFitToText(2);
    status->setTextColor(2, kRed);
    add(status);

    // An edit in one of these clears an old message through onFormEdited, which uses the flow and
    // the status bar; both must exist before the listeners are attached.
    connectTo->addChangeListener(editListener);
    password->addChangeListener(editListener);
    note->addChangeListener(editListener);
    agent->getEdit()->addChangeListener(editListener);
    ITextEdit* fields[] = {connectTo,        login,           password, note, session->getEdit(),
                           group->getEdit(), agent->getEdit()};
    // These two listeners keep formFocused, on which isDefault() relies to let Enter connect. A
    // field left out here would not connect on Enter.
    for (ITextEdit* f : fields) {
        f->addFocusListener(fieldFocusListener);
        f->addBlurListener(fieldBlurListener);
    }

    menus = createMenu();
    file = createPopupMenu();
    // Item ids arrive in onCommand through WM_COMMAND. An id without a case there is passed on to
    // addressCommand().
    file->addItem(MENU_NEW, string("New..."), false);
    file->addItem(MENU_OPEN, string("Open..."), false);
    file->addItem(MENU_SAVE_AS, string("Save As..."), false);
    file->addSeparator(1003);
    file->addItem(MENU_EXIT, string("Exit"), false);
    tools = createPopupMenu();
    tools->addItem(MENU_ADVANCED, string("Advanced Mode"), false);
    tools->addItem(MENU_LEGACY, string("Legacy Mode"), false);
    tools->addSeparator(1009);
    // The text after the tab character is display only; the keys themselves work through the
    // accelerators made in realize().
    tools->addItem(MENU_ZOOM_IN, string("Zoom In\tCtrl+="), false);
    tools->addItem(MENU_ZOOM_OUT, string("Zoom Out\tCtrl+-"), false);
    tools->addSeparator(1010);
    tools->addItem(MENU_IMPORT, string("Import..."), false);
    tools->addItem(MENU_EXPORT, string("Export..."), false);
    tools->addItem(MENU_EXPORT_NO_PASSWORDS, string("Export Without Passwords..."), false);
    tools->addSeparator(1014);
    tools->addItem(MENU_MOVE_SESSIONS, string("Move Sessions Folder..."), false);
    tools->addItem(MENU_CLEAR_CACHE, string("Clear Cache"), false);
    tools->addSeparator(1017);
    tools->addItem(MENU_CHECK_UPDATES, string("Check For Updates"), false);
    tools->addSeparator(1019);
    tools->addItem(MENU_CREDITS, string("Show Credits"), false);
    menus->addItem(1, string("File"), file);
    menus->addItem(2, string("Tools"), tools);
}

// The credits text the program carries; a build without it names the program.
static void showCredits()
{
    string credits = loadProgramText(PICTURE_CREDITS_TEXT);
    if (credits.empty())
        credits = string("RuVelo " RUVELO_VERSION_TEXT "\r\n\r\nThe management client of Halvenix routers.");
    showBigMessageBox(string("Halvenix Credits"), credits);
}

void ConnectWindow::realize(IWindow* parent)
{
    static bool registered = false;
    // The window class belongs to the process, not to one window, so only the first connect window
    // registers it.
    if (!registered) {
        registered = true;
        createWindowClass(string("halvenix_connect"), CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                          (HBRUSH)(COLOR_BTNFACE + 1), Reference<IIcon>(loadProgramIcon()), 0, 0);
    }
    // A title the address list gave before the window was created stays.
    if (getText().length() == 0)
        setText(string(kTitle));
    createWindow(parent, string("halvenix_connect"), 0x2CF0000, 0x40100, nullptr, false);
    // The menu and the accelerators come after createWindow, because SetMenu needs the window's
    // handle.
    SetMenu(getHandle(), menus->getHandle());
    vector<ACCEL> keys;
    ACCEL a;
    // FVIRTKEY makes key a virtual key code instead of a character. One record is refilled and
    // copied into the list four times, so that each zoom command gets both its main keyboard key
    // and its number pad key.
    a.fVirt = FCONTROL | FVIRTKEY;
    a.cmd = MENU_ZOOM_IN;
    a.key = VK_OEM_PLUS;
    keys.push_back(a);
    a.key = VK_ADD;
    keys.push_back(a);
    a.cmd = MENU_ZOOM_OUT;
    a.key = VK_OEM_MINUS;
    keys.push_back(a);
    a.key = VK_SUBTRACT;
    keys.push_back(a);
    createAccelerators(keys);
    updateZoomItems();
    // From here on the settings code holds a pointer to this window. persistentRegistered
    // remembers that, so that destroyed() withdraws the registration once and only when it was
    // made.
    registerPersistent(static_cast<IWindow*>(this), this);
    persistentRegistered = true;
    if (neighbourList)
        neighbourList->listen();
}

void ConnectWindow::destroyed()
{
    cout << "ConnectWindow::destroyed" << endl;
    removeTimer(autoConnectListener, nullptr);
    removeTimer(showListener, nullptr);
    removeTimer(prepareListener, nullptr);
    // A late call of showPlaced() then returns at once instead of creating the window again.
    showPending = false;
    dropUpdateHandler();
    releaseAddressTable();
    if (addressClient) {
        // The address book saves what is pending when its last subscriber leaves;
        // the program may end before that request is read, so save now as well.
        nv::message m;
        const uint32_t book[] = {0, LOCAL_ADDRESS_BOOK, 0xFFFFFFFF};
        addressClient->unsubscribe(addressNotifyListener, book, m);
        // Requests still waiting for an answer are withdrawn before the handler closes, so that no
        // reply is delivered to a window that is gone.
        addressClient->cancelAll(openReplyListener);
        addressClient->cancelAll(saveAsReplyListener);
        addressClient->cancelAll(exportReplyListener);
        addressClient->cancelAll(importReplyListener);
        addressClient->cancelAll(unlockReplyListener);
        addressClient->cancelAll(setMasterReplyListener);
        addressClient->cancelAll(addressListListener);
        addressClient->close();
        addressClient = nullptr;
        if (AddressBook* b = getAddressBook())
            b->save(true);
    }
    if (persistentRegistered) {
        persistentRegistered = false;
        unregisterPersistent(static_cast<IWindow*>(this), this);
    }
    // The base class comes last, after the timers, the handlers and the registration that point at
    // this window have been given up.
    IWindow::destroyed();
}

// IDefaultButton is a further base class with an address of its own inside the object. The
// static_cast adjusts the pointer, which a plain this returned as void* would not do.
void* ConnectWindow::cast(unsigned id)
{
    if (id == CAST_DEFAULT_BUTTON)
        return static_cast<IDefaultButton*>(this);
    return IWindow::cast(id);
}

void ConnectWindow::paint(IDC*)
{}

// Stacks four bands from top to bottom: the form at its preferred height, the lists, the separator
// and the status bar. The form and the two bars get their heights first and the lists take the
// rest. It may be called before build() has set content, and then does nothing.
void ConnectWindow::layout()
{
    if (!content)
        return;
    Rect area = getClientAreaBounds();
    int width = area.right - area.left;
    int top = content->computeSize(width, SIZE_PREFERRED).y;
    int statusHeight = status->computeSize(width, SIZE_PREFERRED).y;
    int lineHeight = separator->computeSize(width, SIZE_PREFERRED).y;
    int bottom = area.bottom - statusHeight;
    content->setBounds(nullptr, Rect(Point(area.left, area.top), Point(width, top)), 0);
    // The second Point is a size, not a corner. With a client area 600 high, a form of 250, a
    // separator of 2 and a status bar of 20, bottom is 580 and the lists get 580 - 2 - 0 - 250 =
    // 328, ending at 578 where the separator starts.
    Rect lists(Point(area.left, area.top + top), Point(width, bottom - lineHeight - area.top - top));
    // In a low window the height comes out negative: with 200 in place of 600 it is 180 - 2 - 250
    // = -72. The lists are then made empty instead of upside down.
    if (lists.bottom < lists.top)
        lists.bottom = lists.top;
    tabs->setBounds(nullptr, lists, 0);
    changeLog->setBounds(nullptr, lists, 0);
    separator->setBounds(nullptr, Rect(Point(area.left, bottom - lineHeight), Point(width, lineHeight)), 0);
    status->setBounds(nullptr, Rect(Point(area.left, bottom), Point(width, statusHeight)), 0);
}

// Gives the size of the outer frame, not of the client area: the form, both bars and 12 em for the
// lists, at least 32 em wide, then the frame and the menu around it. setZoomDpi() uses it to size
// the window.
Point ConnectWindow::computeSize(int w, int h)
{
    Point size = content ? content->computeSize(w, h) : Point(100, 100);
    size.y +=
        status->computeSize(size.x, SIZE_PREFERRED).y + separator->computeSize(size.x, SIZE_PREFERRED).y;
    if (size.x < 1)
        size.x = 100;
    if (size.y < 1)
        size.y = 100;
    // Room for the address list below the form.
    size.y += emToPixels(12);
    if (size.x < emToPixels(32))
        size.x = emToPixels(32);
    Point frame = clientAreaToFrame(size);
    // The menu bar is added separately, as one line of SM_CYMENU height; layout() works with the
    // client area, which does not contain it.
    return Point(frame.x, frame.y + GetSystemMetrics(SM_CYMENU));
}

void ConnectWindow::showingWindow(bool shown)
{
    IWindow::showingWindow(shown);
    if (shown)
        applyPendingAddressLayout();
    // While connecting, enableForm(false) has disabled the field and the focus stays where it is.
    if (shown && connectTo && connectTo->isEnabled())
        connectTo->requestFocus();
}

bool ConnectWindow::isDefault()
{
    // Enter connects only from the form's fields; elsewhere the control with the
    // focus (a list, a box, a button) has it.
    if (setMasterPane->isVisible() && (newMaster->hasFocus() || confirmMaster->hasFocus()))
        return true;
    if (masterPane->isVisible() && unlockMaster->hasFocus())
        return true;
    // The field listeners maintain formFocused. After a blur the toolbar may have no default
    // button, and Enter is then left to the focused control.
    return formFocused && buttons->hasDefaultButton();
}

void ConnectWindow::onFieldFocus(IEvent*)
{
    formFocused = true;
    // Connect To All and Connect take each other's place, so the default goes to whichever is
    // visible. While connecting neither is, and Cancel stays the default.
    if (buttons->isButtonVisible(CONNECT_ALL))
        buttons->setDefaultButton(CONNECT_ALL);
    else if (buttons->isButtonVisible(CONNECT_CONNECT))
        buttons->setDefaultButton(CONNECT_CONNECT);
}

void ConnectWindow::onFieldBlur(IEvent*)
{
    formFocused = false;
    // -1 means no default button. The test keeps Cancel as the default when a field loses the
    // focus because connecting has begun and both buttons are hidden.
    if (buttons->isButtonVisible(CONNECT_CONNECT) || buttons->isButtonVisible(CONNECT_ALL))
        buttons->setDefaultButton(-1);
}

// Enter arrives here after isDefault() has said yes, and the order of the tests is the same in
// both: first the password panes, then the form.
void ConnectWindow::press()
{
    // OK of the password pane whose edit has the focus.
    if (setMasterPane->isVisible() && (newMaster->hasFocus() || confirmMaster->hasFocus())) {
        // Passes the same event that a click on OK would send, so that key and mouse run one path.
        // The reference frees the event afterwards.
        Reference<IEvent> ok(new ToolbarEvent(setMasterBar, PASSWORD_OK, 0));
        onPasswordButton(ok);
        return;
    }
    if (masterPane->isVisible() && unlockMaster->hasFocus()) {
        Reference<IEvent> ok(new ToolbarEvent(unlockBar, PASSWORD_OK, 0));
        onPasswordButton(ok);
        return;
    }
    // While connecting both buttons are hidden, so Enter starts nothing a second time.
    if (buttons->isButtonVisible(CONNECT_ALL) && buttons->isEnabled()) {
        // The other selected routers go to their child programs first, while the selection and the
        // form are still as the user left them; then this window connects to the router in its own
        // form.
        connectToAll();
        flow->onConnect();
    } else if (buttons->isButtonVisible(CONNECT_CONNECT) && buttons->isEnabled()) {
        flow->onConnect();
    }
}

bool ConnectWindow::typingAddress()
{
    return connectTo->hasFocus() || login->hasFocus() || password->hasFocus();
}

// True means the message is dealt with and *result holds the answer; false leaves it to the
// default handling.
bool ConnectWindow::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        // Windows may send WM_GETDLGCODE without a key message, so m can be null and is tested
        // before each use.
        MSG* m = reinterpret_cast<MSG*>(l);
        // Neither key closes the program's first window.
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_ESCAPE || m->wParam == VK_F4)) {
            *result = DLGC_WANTALLKEYS;
            return true;
        }
        // Up and Down in the address, login or password move through the list
        // instead of to the next field.
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_UP || m->wParam == VK_DOWN) && addressTable() &&
            typingAddress()) {
            *result = DLGC_WANTARROWS;
            return true;
        }
        // Other keys keep the usual dialog behaviour, such as Tab moving to the next control.
        return false;
    }
    case WM_MOUSEWHEEL: {
        // While the address, login or password is being typed the wheel moves
        // through the list, wherever the pointer is.
        ITable* t = addressTable();
        // The tabs are hidden while connecting and during an update check; the wheel must not move
        // a list that nobody sees.
        if (!t || !tabs->isVisible() || !typingAddress())
            return false;
        Reference<IBase> hold(t);
        // The wheel's turn is signed and sits in the high word. A notch towards the user, -120,
        // arrives as 65416, and the cast to short makes it -120 again. The position comes in
        // screen coordinates and is converted to the table's own.
        t->onMouseWheel((int)LOWORD(w), t->fromScreen(Point((int64_t)l)), (int)(short)HIWORD(w));
        *result = 0;
        return true;
    }
    case WM_COMMAND:
        // Menus and accelerators send WM_COMMAND with a zero l, controls send their handle. Only
        // the low word of w is the id; the high word tells a menu from an accelerator.
        if (l == 0) {
            onCommand(LOWORD(w));
            *result = 0;
            return true;
        }
        return false;
    // Goes through quit() instead of the default handling, which would destroy the window without
    // saving the form or cancelling the flow.
    case WM_CLOSE:
        quit();
        *result = 0;
        return true;
    default:
        break;
    }
    // The number of this message is known only at run time, so it cannot be a case label; 0 means
    // there is none. In w, 0 asks who is running, 1 is the answer and 2 asks the others to close.
    UINT instance = getInstanceMessage();
    if (instance != 0 && msg == instance) {
        HWND sender = (HWND)l;
        // A broadcast also reaches its sender, hence the comparison with the own handle. With
        // three copies running, the one that asks receives two answers and instanceCount becomes
        // 2, the number of other copies.
        if (w == 0 && sender != getHandle())
            SendNotifyMessageA(sender, instance, 1, (LPARAM)getHandle());
        else if (w == 1)
            ++instanceCount;
        else if (w == 2 && sender != getHandle())
            quit();
        *result = 0;
        return true;
    }
    return false;
}

void ConnectWindow::saveSettingsFile()
{
    // The form as it was left is what the next start shows. Saved while the window
    // and its controls are whole: quitting and handing over to a session both
    // take the window down right after.
    string path = settingsPath();
    // An empty path means there is no file to write to. A connect window that is not the main
    // window leaves the settings alone.
    if (path.length() > 0 && getMainWindow() == this)
        saveSettings(path);
}

// The order matters: the settings are read from live controls, the flow stops before its view goes
// away, and the program ends last. The reference keeps this object valid until the method returns,
// even if destroy() lets go of the window.
void ConnectWindow::quit()
{
    Reference<IWindow> hold(this);
    saveSettingsFile();
    flow->cancel();
    destroy();
    quitHook(0);
}

void ConnectWindow::onCommand(int id)
{
    switch (id) {
    case MENU_EXIT:
        quit();
        break;
    case MENU_ADVANCED:
        toggleAdvancedMode();
        break;
    case MENU_LEGACY:
        setLegacyMode(!legacyMode);
        break;
    case MENU_ZOOM_IN:
    case MENU_ZOOM_OUT: {
        int dpi = getDpi();
        // One DPI up or down is enough to make snapDpi land on the neighbouring step. At the end
        // of the range it gives the current value again and nothing is laid out anew.
        int next = snapDpi(id == MENU_ZOOM_IN ? dpi + 1 : dpi - 1);
        if (next != dpi)
            setZoomDpi(next);
        break;
    }
    case MENU_CLEAR_CACHE:
        // There may be no engine, and then there is nothing to clear.
        if (IDescriptorEngine* engine = getDescriptorEngine())
            engine->clearDescriptorCache();
        break;
    case MENU_CHECK_UPDATES:
        checkForUpdates();
        break;
    case MENU_CREDITS:
        showCredits();
        break;
    default:
        addressCommand(id);
        break;
    }
}

// The new DPI is set first, the controls are told next, and only then is the preferred size
// computed, because it is measured from them. The window keeps its top left corner and loses any
// size the user had dragged it to.
void ConnectWindow::setZoomDpi(int dpi)
{
    setDpi(dpi, snapDpi(getWindowDpi(this)));
    dpiChanged();
    Rect b = getBounds();
    setBounds(nullptr, Rect(Point(b.left, b.top), computeSize(SIZE_PREFERRED, SIZE_PREFERRED)), 0);
    updateZoomItems();
}

void ConnectWindow::updateZoomItems()
{
    // Each step goes to the next snapped DPI; at either end there is none.
    int dpi = getDpi();
    tools->enable(MENU_ZOOM_IN, snapDpi(dpi + 1) > dpi);
    tools->enable(MENU_ZOOM_OUT, snapDpi(dpi - 1) < dpi);
}

// It flips rather than sets, so a caller that wants a certain mode must compare first, as load()
// does.
void ConnectWindow::toggleAdvancedMode()
{
    advancedMode = !advancedMode;
    tools->setChecked(MENU_ADVANCED, advancedMode);
    session->setVisible(advancedMode);
    browse->setVisible(advancedMode);
    note->setVisible(advancedMode);
    group->setVisible(advancedMode);
    autosave->setVisible(advancedMode);
    agent->setVisible(advancedMode);
    // readForm() ignores a hidden agent, but save() and resetControls() read the edit whether it
    // shows or not. Left filled, it would be saved as the agent and keep Connect To ReLVO hidden.
    if (!advancedMode)
        agent->getEdit()->setText(string());
    switchAddressLayout(advancedMode);
    relayout();
}

void ConnectWindow::setLegacyMode(bool on)
{
    legacyMode = on;
    tools->setChecked(MENU_LEGACY, legacyMode);
}

void ConnectWindow::onButton(IEvent* e)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
    if (!te)
        return;
    // A command can lead to the end of this window, for instance when a session takes over; the
    // reference keeps it valid until the switch is done.
    Reference<IWindow> hold(this);
    if (te->getToolbar() == browse) {
        browseSession();
        return;
    }
    switch (te->getId()) {
    case CONNECT_CONNECT:
        flow->onConnect();
        break;
    case CONNECT_ALL:
        connectToAll();
        flow->onConnect();
        break;
    case CONNECT_CANCEL:
        // Update check and connecting share the one Cancel button, so both are ended here. Without
        // an open change log endUpdateCheck() leaves the page as it is.
        endUpdateCheck();
        flow->cancel();
        break;
    case CONNECT_UPGRADE:
        upgrade();
        break;
    case CONNECT_RECONNECT:
        // Hidden before the flow starts, so that a second click cannot ask for the same reconnect
        // again.
        buttons->setButtonVisible(CONNECT_RECONNECT, false);
        flow->reconnect();
        break;
    case CONNECT_TO_RELVO:
        flow->connectToAgent();
        break;
    case CONNECT_DISCONNECT_RELVO:
        flow->disconnectAgent();
        break;
    case CONNECT_ADD_SET:
        addOrSetAddress();
        break;
    default:
        cout << "button " << te->getId() << " is not in this build" << endl;
        break;
    }
}

void ConnectWindow::onFormEdited(IEvent*)
{
    // While connecting, the status line shows the progress of the attempt, which a change to a
    // field must not wipe out.
    if (!flow->isConnecting())
        clearStatus();
}

// Clears only field 0, the window's own messages. The encryption state and the save error of the
// address list, in fields 1 and 2, stay.
void ConnectWindow::clearStatus()
{
    shownStatus = string();
    shownError = false;
    status->setTextColor(0, kBlack);
    status->setText(0, string());
}

void ConnectWindow::showButton(int id, bool visible)
{
    buttons->setButtonVisible(id, visible);
}

// Add/Set and the tabs follow the form, since both would change or read fields that are locked
// while connecting. The caller decides about the other buttons.
void ConnectWindow::enableForm(bool enabled)
{
    connectTo->setEnabled(enabled);
    login->setEnabled(enabled);
    password->setEnabled(enabled);
    note->setEnabled(enabled);
    session->setEnabled(enabled);
    group->setEnabled(enabled);
    agent->setEnabled(enabled);
    browse->setEnabled(enabled);
    keepPassword->setEnabled(enabled);
    autosave->setEnabled(enabled);
    newWindow->setEnabled(enabled);
    autoReconnect->setEnabled(enabled);
    // While connecting the lists give way; the change log only shows on its own.
    tabs->setVisible(enabled && !changeLog->isVisible());
    showButton(CONNECT_ADD_SET, enabled);
    relayout();
}

// Leaves Cancel as the only way on. It serves the update check and a lost connection too; both
// then add what they need, the change log or the Reconnect button.
void ConnectWindow::beginConnecting()
{
    // Each button shown or hidden lays the whole window out again: once is enough.
    RelayoutBatch batch(this);
    enableForm(false);
    clearStatus();
    showButton(CONNECT_CONNECT, false);
    showButton(CONNECT_TO_RELVO, false);
    showButton(CONNECT_DISCONNECT_RELVO, false);
    showButton(CONNECT_ALL, false);
    showButton(CONNECT_CANCEL, true);
    buttons->setDefaultButton(CONNECT_CANCEL);
}

// The way back from beginConnecting(). It also clears the status line, so a message that is to
// stay must be written after this call.
void ConnectWindow::resetControls()
{
    RelayoutBatch batch(this);
    bool viaAgent = flow->isViaAgent();
    tabs->setTabVisible(1, !viaAgent);
    tabs->setTabVisible(2, viaAgent);
    enableForm(true);
    clearStatus();
    showButton(CONNECT_CANCEL, false);
    showButton(CONNECT_RECONNECT, false);
    showButton(CONNECT_UPGRADE, false);
    showButton(CONNECT_ALL, false);
    showButton(CONNECT_CONNECT, true);
    buttons->setDefaultButton(CONNECT_CONNECT);
    // Connect To ReLVO is offered only when no agent is in use and none is named in the agent
    // field.
    showButton(CONNECT_TO_RELVO, !viaAgent && agent->getEdit()->getText().length() == 0);
    showButton(CONNECT_DISCONNECT_RELVO, viaAgent);
    // Must follow enableForm(true), which unlocks this field as well: while connected through an
    // agent, its address cannot be changed.
    agent->setEnabled(!viaAgent);
    // After Connect and Connect To All have had their plain state set, because this swaps the two
    // when several addresses are selected.
    applyConnectAllMode();
    // A start that connects by itself, or after a lost connection, hides this box; once the form
    // is back in the user's hands it shows again.
    newWindow->setVisible(true);
    if (isShown())
        connectTo->requestFocus();
}

void ConnectWindow::showStatus(const string& text, bool error)
{
    if (error) {
        // A window that connected by itself before it showed shows its error.
        showPlaced();
        // An error ends the attempt and gives the form back. It must come before the text is set,
        // as resetControls() clears the status line.
        resetControls();
        string t("ERROR: ");
        t.append(text);
        shownStatus = t;
        shownError = true;
        status->setTextColor(0, kRed);
        status->setText(0, t);
        return;
    }
    shownStatus = text;
    shownError = false;
    status->setTextColor(0, kBlack);
    status->setText(0, text);
}

// The login and the agent are trimmed, but the password is taken exactly as typed, because blanks
// may belong to it.
ConnectForm ConnectWindow::readForm()
{
    ConnectForm f;
    f.connectTo = connectTo->getText();
    f.login = login->getTrimmedText();
    f.password = password->getText();
    f.session = session->getEdit()->getText();
    f.note = note->getText();
    f.group = group->getEdit()->getText();
    f.sessionsFolder = sessionsFolder;
    // An agent left in the hidden field of the basic mode does not count: the connection is then
    // direct.
    f.agent = agent->isVisible() ? agent->getEdit()->getTrimmedText() : string();
    // A hidden box still has a checked state, so its visibility is passed along with its value.
    f.autosaveShown = autosave->isVisible();
    f.autosave = autosave->isChecked();
    f.autoReconnect = autoReconnect->isChecked();
    f.keepPassword = keepPassword->isChecked();
    f.newWindowShown = newWindow->isVisible();
    f.newWindow = newWindow->isChecked();
    // A window that connects before it is created has no place of its own yet; createPlaced()
    // tells the flow the real position later.
    Rect b = getBounds();
    f.left = b.left;
    f.top = b.top;
    return f;
}

Connection* ConnectWindow::makeConnection(bool mac)
{
    return createConnection(mac);
}

// Milliseconds since the system started: a change of the clock does not disturb the intervals
// measured with it, and 64 bits do not wrap in practice.
uint64_t ConnectWindow::nowMs()
{
    return GetTickCount64();
}

// Settings are saved first, because a successful start takes this window down. Discovery is given
// up before the attempt and made again when it fails, since the window then stays in use and its
// neighbour lists need a new source.
bool ConnectWindow::startSession(const nv::message& start, IDescriptorCache* cache, Connection* connection)
{
    Reference<IWindow> hold(this);
    saveSettingsFile();
    releaseDiscovery();
    // The :: is needed: the bare name would find this method instead of the free function.
    if (::startSession(start, this, cache, connection))
        return true;
    createDiscovery();
    if (neighbourList)
        neighbourList->discoveryRestarted();
    return false;
}

bool ConnectWindow::handOffToChild(nv::message& start)
{
    return handOffSession(start, nullptr, nullptr);
}

void ConnectWindow::openBrowser(const string& address)
{
    openInBrowser(address);
    quitHook(0);
}

void ConnectWindow::browseSession()
{
    string name = session->getEdit()->getText();
    if (name == string("<none>"))
        name = string("<own>");
    string path = sessionFilePath(sessionsFolder, name, connectTo->getTrimmedText());
    // The dialog works in a buffer of 260 characters: a longer path starts it empty.
    char file[260] = {0};
    // The comparison is strict so that the end zero fits: 259 characters fill the zeroed buffer
    // and leave one, 260 no longer do.
    if (path.length() < sizeof file)
        memcpy(file, path.c_str(), path.length());
    OPENFILENAMEA ofn;
    // The filter is a list of pairs, each text ended by a zero, and the list by one more. The
    // literal's own end supplies that last zero.
    initOpenFileName(&ofn, file, getHandle(), "Open Session", "RuVelo Session\0*.VOR\0All Files\0*.*\0",
                     "VOR", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (!GetOpenFileNameA(&ofn)) {
        cout << "GetOpenFileName failed" << endl;
        return;
    }
    session->getEdit()->setText(sessionTextFromPath(sessionsFolder, string(file)));
}

// Compares the whole address text exactly and takes the first match in the order of objectIds(),
// so a duplicate further on is not seen. A null entry only asks whether the address exists.
bool ConnectWindow::findAddressEntry(const string& address, nv::message* entry)
{
    AddressBook* book = getAddressBook();
    if (!book)
        return false;
    std::vector<uint32_t> ids = book->objectIds();
    for (uint32_t id : ids) {
        const nv::message* e = book->findObject(id);
        if (e && e->getString(ADDR_ADDRESS, string()) == address) {
            if (entry)
                *entry = *e;
            return true;
        }
    }
    return false;
}

void ConnectWindow::onAutoConnect(IEvent*)
{
    flow->onConnect();
}

void ConnectWindow::loginUnderWay()
{
    showPlaced();
}

void ConnectWindow::loginAnswered()
{
    // On the next turn: whatever the loop already holds goes first.
    if (!hasTimer(prepareListener, nullptr))
        addNextTurn(prepareListener, nullptr);
}

void ConnectWindow::prepareMainWindow(IEvent*)
{
    if (IShellWindows* windows = getShellWindows())
        windows->prepareMainWindow();
}

// Reached from the timer, from loginUnderWay() and from an error, in whatever order they come. The
// first call clears showPending and the later ones return at once.
void ConnectWindow::showPlaced(IEvent*)
{
    if (!showPending)
        return;
    Reference<IWindow> self(this);
    // Cleared before the window is created, so that a call coming back here during that work does
    // nothing.
    showPending = false;
    removeTimer(showListener, nullptr);
    if (!isRealized())
        createPlaced(placeStart);
    showPlacedMainWindow();
}

void ConnectWindow::applyStartMessage(const nv::message& start)
{
    // Start-up hands over a window built but not yet created: it loads its saved form
    // here, and one that connects by itself starts its login before the window system
    // creates, lays out and places it, so that that work comes while the router answers.
    bool building = !isRealized();
    if (building)
        load(getSettings(SETTINGS_MAIN, nullptr, 0x4000));
    // A copy, because the lost-connection case below changes it.
    nv::message m(start);
    flow->setStartMessage(m);
    // A field overrides the saved form when it is present, even if it is empty; an absent one
    // leaves what load() put there.
    if (m.hasItem(START_CONNECT_TO))
        connectTo->setText(m.getString(START_CONNECT_TO, string()));
    if (m.hasItem(START_LOGIN))
        login->setText(m.getString(START_LOGIN, string()));
    if (m.hasItem(START_PASSWORD))
        password->setText(m.getString(START_PASSWORD, string()));
    // The session name wins over the session file when the message carries both.
    if (m.hasItem(START_SESSION))
        session->getEdit()->setText(m.getString(START_SESSION, string()));
    else if (m.hasItem(START_SESSION_FILE))
        session->getEdit()->setText(m.getString(START_SESSION_FILE, string()));
    if (m.hasItem(START_NOTE))
        note->setText(m.getString(START_NOTE, string()));
    if (m.hasItem(START_GROUP))
        group->getEdit()->setText(m.getString(START_GROUP, string()));
    // The agent is a start message nested in this one; the form shows only its address.
    if (m.hasItem(START_RELAY_AGENT))
        agent->getEdit()->setText(
            m.getMessage(START_RELAY_AGENT, nv::message()).getString(START_CONNECT_TO, string()));
    if (m.hasBool(START_AUTO_RECONNECT))
        autoReconnect->setChecked(m.getBool(START_AUTO_RECONNECT, true));

    sessionsFolder = readFirstLine(sessionPathFile());
    // Without a remembered folder the sessions go below the data directory. CreateDirectory simply
    // fails when the folder is already there, which does no harm, so its result is not looked at.
    if (sessionsFolder.length() == 0) {
        sessionsFolder = getDataDirectory();
        sessionsFolder.append("\\sessions");
        CreateDirectoryA(sessionsFolder.c_str(), nullptr);
    }
    setSessionsFolder(sessionsFolder);
    openDefaultAddressFile(m);

    if (m.getBool(START_CONNECTION_LOST, false)) {
        // The flag is taken out and the message handed to the flow again, so that a later attempt
        // does not count as a lost connection once more. The reconnect also stays in this window
        // instead of opening a new one.
        m.setBool(START_NEW_WINDOW, false);
        m.removeBool(START_CONNECTION_LOST);
        flow->setStartMessage(m);
        bool auto_ = autoReconnect->isChecked();
        beginConnecting();
        // With Auto Reconnect the flow tries again by itself and only Cancel is offered; without
        // it the user gets a Reconnect button as the default.
        showButton(CONNECT_RECONNECT, !auto_);
        buttons->setDefaultButton(auto_ ? CONNECT_CANCEL : CONNECT_RECONNECT);
        newWindow->setVisible(false);
        if (building)
            createPlaced(m);
        showPlacedMainWindow();
        // Told last, when the window already stands on the screen and what the flow reports can be
        // seen.
        flow->connectionLost(m.getString(START_CONNECT_TO, string()), auto_);
        return;
    }
    // The three fields have to be present but may be empty, so a login with an empty password also
    // connects by itself.
    if (!m.getBool(START_NO_AUTO_CONNECT, false) && m.hasItem(START_CONNECT_TO) && m.hasItem(START_LOGIN) &&
        m.hasItem(START_PASSWORD)) {
        newWindow->setVisible(false);
        // Not after a pause, and before the window is shown (one already created on the
        // next turn): the window system's show and first paint then come while the
        // login waits on the router, instead of before the login starts. It shows once
        // the login is under way, with an error, or after kShowLatestMs, whichever
        // comes first.
        showPending = true;
        if (!building) {
            addTimer(kShowLatestMs, showListener, nullptr, false);
            addNextTurn(autoConnectListener, nullptr);
            return;
        }
        // Created and placed when it shows (showPlaced), so that the window system's
        // work waits for the router's answer rather than the login for it.
        placeStart = m;
        // onConnect() may fail or finish right away and release the window, yet showPending and
        // isDestroyed() are still read after it.
        Reference<IWindow> self(this);
        flow->onConnect();
        // An error has already shown the window through showStatus(), which cleared showPending;
        // the timer is needed only when nothing has shown or ended it yet.
        if (showPending && !isDestroyed())
            addTimer(kShowLatestMs, showListener, nullptr, false);
        return;
    }
    if (building)
        createPlaced(m);
    showPlacedMainWindow();
}

void ConnectWindow::createPlaced(const nv::message& start)
{
    // Created hidden: it shows once, where it is placed (showPlacedMainWindow), not first
    // at its first size in the screen's corner.
    setVisible(false);
    create(nullptr);
    // The message stores unsigned numbers, but a screen to the left of the main one has negative
    // coordinates: 4294967096 becomes -200 through the cast. Without a position both are 0.
    Point position((int32_t)start.getU32(START_WINDOW_LEFT, 0), (int32_t)start.getU32(START_WINDOW_TOP, 0));
    // Sized as the idle form, as a window placed before it connected: the row of "Open
    // In New Window", hidden while it connects, counts. The saved size is then the same
    // however the window was started.
    bool rowHidden = !newWindow->isVisible();
    if (rowHidden)
        newWindow->setVisible(true);
    placeMainWindow(position, false);
    if (rowHidden)
        newWindow->setVisible(false);
    // The main window opens where this one stands.
    Rect b = getBounds();
    // The position is read back from the window, as it need not be the one that was asked for.
    flow->windowPlaced(b.left, b.top);
}

// Address, login and password are filled in only when still empty, so a value already in the form
// wins over the saved one. The remaining fields are overwritten.
void ConnectWindow::load(IMessage* record)
{
    if (isDestroyed())
        return;
    bool present = false;
    string addr = readText(record, "addr", &present);
    if (connectTo->getText().length() == 0)
        connectTo->setText(addr);
    string user = readText(record, "login", &present);
    if (login->getText().length() == 0)
        login->setText(present ? user : string("admin"));
    keepPassword->setChecked(readBool(record, "keeppwd", true));
    // Reads the box set on the line above, so the order counts: a record that says not to keep the
    // password leaves the field empty.
    if (keepPassword->isChecked() && password->getText().length() == 0)
        password->setText(readText(record, "pwd", nullptr));
    note->setText(readText(record, "note", nullptr));
    group->getEdit()->setText(readText(record, "group", nullptr));
    string* s = record->get(string("session"));
    // Without a saved session the "<own>" set by build() stays.
    if (s)
        session->getEdit()->setText(*s);
    agent->getEdit()->setText(readText(record, "relvo", nullptr));
    autosave->setChecked(readBool(record, "autosave", true));
    newWindow->setChecked(readBool(record, "openinnew", false));
    autoReconnect->setChecked(readBool(record, "autorecon", true));
    // The call flips the mode and therefore runs only when the saved one differs. The agent text
    // set above survives, as only leaving the advanced mode empties it.
    if (readBool(record, "adv", false) != advancedMode)
        toggleAdvancedMode();
    setLegacyMode(readBool(record, "leg", false));
    loadAddressLayout(record);
    string* zoom = record->get(string("zoom"));
    if (zoom && zoom->length() == 4) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(zoom->c_str());
        // Put together from unsigned bytes, lowest first, and made signed only at the end: FE FF
        // FF FF gives -2, two steps smaller. Plain char could spread its sign over the higher
        // bytes.
        int32_t steps = (int32_t)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
                                  ((uint32_t)b[3] << 24));
        // The zoom is saved as steps from the window's own DPI, not as a DPI, so the same record
        // suits a screen of another density.
        int dpi = rescaleDPI(snapDpi(getWindowDpi(this)), steps);
        if (dpi != getDpi())
            setZoomDpi(dpi);
    }
    tabs->loadState(record);
    if (neighbourList)
        neighbourList->loadLayouts(record);
    changeLog->setVisible(false);
    tabs->setVisible(true);
    clearStatus();
}

void ConnectWindow::save(IMessage* record, unsigned)
{
    // Taken down, the controls no longer hold the form: the record keeps what it has.
    if (isDestroyed())
        return;
    // The settings record is never encrypted: the password is kept only when the
    // user asked for it and no master password protects the address list.
    bool unprotected = masterPassword.empty() && !masterPane->isVisible();
    const nv::message& agentStart = flow->agentStartMessage();
    string addr, loginText, pwd, noteText, groupText, sessionText, relvo;
    bool keep, autosaveOn, secure = true;
    // When the agent's start message itself names an agent, the form is saved instead, and the
    // agent field goes into "relvo".
    if (flow->isViaAgent() && !agentStart.hasItem(START_RELAY_AGENT)) {
        // The form holds the routers behind the agent: the next start offers the
        // agent itself, as it was reached.
        addr = agentStart.getString(START_CONNECT_TO, string());
        loginText = agentStart.getString(START_LOGIN, string());
        keep = agentStart.getBool(START_KEEP_PASSWORD, false);
        if (keep && unprotected)
            pwd = agentStart.getString(START_PASSWORD, string());
        noteText = agentStart.getString(START_NOTE, string());
        groupText = agentStart.getString(START_GROUP, string());
        sessionText = agentStart.getString(START_SESSION, string());
        // The message holds the opposite, a flag for autosave being off, so it is turned round for
        // the record.
        autosaveOn = !agentStart.getBool(START_AUTOSAVE_OFF, false);
        secure = agentStart.getBool(START_SECURE, true);
    } else {
        addr = connectTo->getTrimmedText();
        loginText = login->getTrimmedText();
        keep = keepPassword->isChecked();
        if (keep && unprotected)
            pwd = password->getText();
        noteText = note->getText();
        groupText = group->getEdit()->getText();
        sessionText = session->getEdit()->getText();
        relvo = agent->getEdit()->getText();
        autosaveOn = autosave->isChecked();
    }
    record->set(string("addr"), addr);
    record->set(string("login"), loginText);
    writeBool(record, "keeppwd", keep);
    // Written even when empty, so that a password from an earlier save is replaced once it is no
    // longer to be kept.
    record->set(string("pwd"), pwd);
    record->set(string("note"), noteText);
    record->set(string("group"), groupText);
    record->set(string("session"), sessionText);
    record->set(string("relvo"), relvo);
    writeBool(record, "autosave", autosaveOn);
    writeBool(record, "secure", secure);
    writeBool(record, "openinnew", newWindow->isChecked());
    writeBool(record, "autorecon", autoReconnect->isChecked());
    writeBool(record, "adv", advancedMode);
    writeBool(record, "leg", legacyMode);
    // Converted to unsigned before shifting, so that negative steps split cleanly: -2 becomes FE
    // FF FF FF, the order load() reads.
    uint32_t steps = (uint32_t)getZoom();
    char zoom[4] = {(char)(steps & 0xFF), (char)((steps >> 8) & 0xFF), (char)((steps >> 16) & 0xFF),
                    (char)(steps >> 24)};
    // The length is given because the bytes may be zero: no zoom at all is four zero bytes, and
    // load() ignores any other length.
    record->set(string("zoom"), string(zoom, 4));
    saveAddressLayout(record);
    tabs->saveState(record);
    if (neighbourList)
        neighbourList->saveLayouts(record);
}

IWindow* createConnectWindow()
{
    ConnectWindow* w = new ConnectWindow();
    w->create(nullptr);
    return w;
}

IWindow* buildConnectWindow()
{
    return new ConnectWindow();
}

void applyConnectStartMessage(IWindow* window, const nv::message& start)
{
    // A null pointer or a window of another class ends here without effect.
    ConnectWindow* w = dynamic_cast<ConnectWindow*>(window);
    if (!w)
        return;
    // Applying the message can connect at once and hand over to a session, so the window is held
    // until the call returns.
    Reference<IWindow> hold(window);
    w->applyStartMessage(start);
}
