// The connect window's address-list commands: the File menu (New, Open, Save As),
// Import and Export, the sessions folder, and the master password with its two
// panes on the "Managed" page. Every command goes to the address book (local
// handler 1) and never waits: the answers come back through listeners. A file the
// book could not read or write is reported in a box.
#include <windows.h>
#include <commdlg.h>
#include <stdio.h>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "app/address_book.h"
#include "app/connect/connect_window_class.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/file_utils.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "app/version.h"
#include "foundation/stream.h"
#include "vuz/persist/safe_write.h"
#include "vuz/menu/menu.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"

using namespace linkid;

namespace {

const Color kBlack(0, 0, 0);
const Color kRed(255, 0, 0);
const uint32_t kAddressBookPath[] = {0, LOCAL_ADDRESS_BOOK, 0xFFFFFFFF};
// Label and pattern alternate, each closed by a NUL. The one written last and the literal's own
// make the double NUL that ends the list for the Windows dialogs.
const char kAddressFilter[] = "RuVelo Addresses\0*.CDB\0All Files\0*.*\0";
const char kExportFilter[] = "RuVelo Loader Addresses\0*.RVX\0All Files\0*.*\0";
const int kEncryptionField = 1;
const int kErrorField = 2;

bool systemFileDialog(OPENFILENAMEA* record, bool save)
{
    return save ? GetSaveFileNameA(record) != FALSE : GetOpenFileNameA(record) != FALSE;
}

bool systemFolderDialog(HWND owner, const char* title, const string& start, string* chosen)
{
    return browseForFolder(owner, title, start, chosen);
}

ConnectFileDialog fileDialogHook = systemFileDialog;
ConnectFolderDialog folderDialogHook = systemFolderDialog;

// The handler's own requests and stray replies need nothing: every answer the
// window waits for comes to a listener.
struct QuietHooks : IHandlerHooks {
    void onRequest(nv::message&) override {}
    void onReply(uint32_t, nv::message&) override {}
};
QuietHooks quietHooks;

uint32_t nameStart(const string& path)
{
    // 0 when there is no separator; for "C:\lists\home" it is 9, the index of the h.
    uint32_t start = 0;
    for (uint32_t i = 0; i < path.length(); ++i)
        if (path[i] == '\\' || path[i] == '/')
            start = i + 1;
    return start;
}

// A file name without an extension gets the one given.
string withExtension(const string& path, const char* extension)
{
    // The search begins at the file name, so "C:\a.b\home" still gets the extension, while
    // "home.txt" keeps its own.
    for (uint32_t i = nameStart(path); i < path.length(); ++i)
        if (path[i] == '.')
            return path;
    string out(path);
    out.append(extension);
    return out;
}

// The part after the last separator, cut at its last ".".
string baseName(const string& path)
{
    uint32_t start = nameStart(path);
    uint32_t end = path.length();
    // end moves on with each dot, so "home.old.cdb" gives "home.old"; without a dot the whole name
    // stays.
    for (uint32_t i = start; i < path.length(); ++i)
        if (path[i] == '.')
            end = i;
    return string(path.c_str() + start, end - start);
}

bool isErrorReply(const nv::message& m)
{
    return m.getU32(kStatus, 0) == kStatusError;
}

nv::message replyOf(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    // Another kind of event gives an empty message, so the handlers can read fields with their
    // defaults instead of testing for null.
    return me ? me->getMessage() : nv::message();
}

IWindow* passwordRow(IFieldPane* pane, const char* label, ITextEdit** edit)
{
    // The label is returned so that the caller can recolour it; the edit goes out through the
    // parameter.
    IWindow* text = createLabel(string(label), false);
    *edit = static_cast<ITextEdit*>(createTextEdit(false, true, false));
    (*edit)->setPasswordChar('*');
    pane->insertRowAfter(text, *edit, nullptr, nullptr);
    return text;
}

void setLabelColour(IWindow* label, const Color& colour)
{
    if (IStatic* s = dynamic_cast<IStatic*>(label))
        s->setForeground(colour);
}

}  // namespace

void setConnectDialogs(ConnectFileDialog file, ConnectFolderDialog folder)
{
    // Null puts the system's dialog back, so the hooks are never null when a command calls them.
    fileDialogHook = file ? file : systemFileDialog;
    folderDialogHook = folder ? folder : systemFolderDialog;
}

// Creates the reply listeners as well as the page, so it has to run before the first request:
// askAddressBook takes a null listener to mean that no reply is wanted.
void ConnectWindow::buildManagedPage()
{
    managedListener = createListener(this, &ConnectWindow::onManagedButton);
    passwordListener = createListener(this, &ConnectWindow::onPasswordButton);
    masterEditListener = createListener(this, &ConnectWindow::onMasterEdited);
    openReplyListener = createListener(this, &ConnectWindow::onOpenReply);
    saveAsReplyListener = createListener(this, &ConnectWindow::onSaveAsReply);
    exportReplyListener = createListener(this, &ConnectWindow::onExportReply);
    importReplyListener = createListener(this, &ConnectWindow::onImportReply);
    unlockReplyListener = createListener(this, &ConnectWindow::onUnlockReply);
    setMasterReplyListener = createListener(this, &ConnectWindow::onSetMasterReply);
    addressNotifyListener = createListener(this, &ConnectWindow::onAddressNotify);
    addressListListener = createListener(this, &ConnectWindow::onAddressList);

    // One card at a time fills the page: the list with its toolbar, or one of the
    // two password panes in its place.
    managedDeck = createDeckPane();
    IWindow* list = createStackPane(0, Insets(0, 0, 0, 0));
    managedBar = createToolbar(false);
    managedBar->addButton(MANAGED_SET_MASTER, string("Set Master Password"), nullptr, string());
    managedBar->setListener(MANAGED_SET_MASTER, managedListener);
    list->add(managedBar);
    buildAddressTable(list);
    // The order of the three add calls gives the card numbers used with select: 0 is the list, 1
    // sets a master password, 2 unlocks.
    managedDeck->add(list);

    IFieldPane* set = createFieldPane(false);
    set->insertFullRowAfter(createLabel(string("Set Master Password"), true), nullptr);
    passwordRow(set, "Password:", &newMaster);
    confirmText = passwordRow(set, "Confirm:", &confirmMaster);
    setMasterBar = createToolbar(false);
    setMasterBar->addButton(PASSWORD_OK, string("OK"), nullptr, string());
    setMasterBar->addButton(PASSWORD_CANCEL, string("Cancel"), nullptr, string());
    // The unlock pane's OK has the same id and the same listener; onPasswordButton tells the two
    // apart by their toolbar.
    setMasterBar->setListener(PASSWORD_OK, passwordListener);
    setMasterBar->setListener(PASSWORD_CANCEL, passwordListener);
    set->insertFullRowAfter(setMasterBar, nullptr);
    newMaster->addChangeListener(masterEditListener);
    confirmMaster->addChangeListener(masterEditListener);
    setMasterPane = set;
    managedDeck->add(setMasterPane);

    IFieldPane* unlock = createFieldPane(false);
    unlock->insertFullRowAfter(createLabel(string("Master Password"), true), nullptr);
    unlockText = passwordRow(unlock, "Password:", &unlockMaster);
    unlockBar = createToolbar(false);
    unlockBar->addButton(PASSWORD_OK, string("OK"), nullptr, string());
    unlockBar->setListener(PASSWORD_OK, passwordListener);
    unlock->insertFullRowAfter(unlockBar, nullptr);
    masterPane = unlock;
    managedDeck->add(masterPane);
    managedDeck->select(0);

    tabs->addTab(string("Managed"), managedDeck, 0);
}

// ---- talking to the address book ----

void ConnectWindow::askAddressBook(uint32_t command, nv::message& m, EventListener* reply)
{
    // Made on first use. The subscription goes out before the first command, so the changes that
    // command causes are already reported.
    if (!addressClient) {
        addressClient = createHandler(&quietHooks, 0xFFFFFFFF);
        nv::message subscribe;
        addressClient->subscribe(addressNotifyListener, kAddressBookPath, subscribe);
    }
    if (!reply) {
        addressClient->sendCmd(command, kAddressBookPath, m);
        return;
    }
    // Counts requests still waiting for a listener's answer. The reply handlers take one off
    // before they can return early, so the count stays right for a destroyed window too.
    ++addressReplies;
    addressClient->requestCmd(command, kAddressBookPath, m, reply, 0);
}

void ConnectWindow::onAddressNotify(IEvent*)
{
    // Every change may carry a new save error or the need of a password: the
    // list's reply says.
    nv::message m;
    askAddressBook(CMD_GETALL, m, addressListListener);
}

void ConnectWindow::onAddressList(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    nv::message reply = replyOf(e);
    if (isErrorReply(reply))
        return;
    // Just the first error is shown in the field. A reply without one clears the text of an
    // earlier failure.
    vector<string> errors = reply.getStringArray(ADDRBOOK_ERRORS);
    if (errors.size() > 0 && errors[0].length() > 0) {
        string t("ERROR: ");
        t.append(errors[0]);
        status->setText(kErrorField, t);
    } else {
        status->setText(kErrorField, string());
    }
    // Not repeated while the unlock pane is up: showLocked empties its edit, and a notice would
    // wipe out a half-typed password.
    if (reply.getBool(ADDRBOOK_LOCKED, false) && !masterPane->isVisible())
        showLocked(true);
}

void ConnectWindow::showEncryption()
{
    status->setTextColor(kEncryptionField, kBlack);
    status->setText(kEncryptionField, masterPassword.empty() ? string() : string("Encrypted"));
}

void ConnectWindow::showLocked(bool locked)
{
    // First, because showSetMasterPane(false) shows the toolbar and picks card 0 itself; the lines
    // below then have the last word.
    if (setMasterPane->isVisible())
        showSetMasterPane(false);
    managedBar->setVisible(!locked);
    static const int listItems[] = {MENU_SAVE_AS, MENU_IMPORT, MENU_EXPORT, MENU_EXPORT_NO_PASSWORDS};
    // Save As sits in the File menu, the other three in Tools. New and Open are left alone, so a
    // locked list can be left for another.
    for (int id : listItems)
        (id == MENU_SAVE_AS ? file : tools)->enable(id, !locked);
    managedDeck->select(locked ? 2 : 0);
    if (locked) {
        setLabelColour(unlockText, kBlack);
        // An earlier attempt is not kept. Focus is asked for after the card is selected, when the
        // edit can be seen.
        unlockMaster->setText(string());
        unlockMaster->requestFocus();
        status->setTextColor(kEncryptionField, kBlack);
        status->setText(kEncryptionField, string("Encrypted"));
    }
    relayout();
}

void ConnectWindow::restoreList()
{
    if (masterPane->isVisible())
        showLocked(false);
}

// ---- the address-list file ----

void ConnectWindow::rememberAddressFile(const string& path)
{
    // Whole or not at all: a cut "path" file would open another list next time.
    if (!writeFileSafely(addressPathFile(), path))
        cout << "could not write " << addressPathFile() << endl;
    // The file is opened even if its path could not be recorded; then just the next start-up
    // misses it. The empty password lets the book's answer decide whether to ask for one.
    openAddressFile(path, string());
}

void ConnectWindow::openAddressFile(const string& path, const string& master)
{
    // For "C:\lists\home.cdb" the title ends in "(home)".
    string title("RuVelo (64bit) v" RUVELO_VERSION_TEXT " (");
    title.append(baseName(path));
    title.append(")");
    // Kept as the window's text until it is created when start-up opens the list first.
    setText(title);
    // Both are set before the book answers: onOpenReply names the file in its box and takes the
    // "Encrypted" text from the password.
    addressFile = path;
    masterPassword = master;
    nv::message m;
    m.setString(ADDRBOOK_PATH, path);
    m.setString(ADDRBOOK_MASTER, master);
    askAddressBook(ADDRBOOK_OPEN, m, openReplyListener);
}

void ConnectWindow::onOpenReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    nv::message reply = replyOf(e);
    if (isErrorReply(reply))
        return;
    if (reply.getBool(ADDRBOOK_LOCKED, false)) {
        showLocked(true);
        // The flag is looked at within a locked reply. The unlock pane then also keeps Save As,
        // Import and Export disabled while the list could not be read.
        if (reply.getBool(ADDRBOOK_UNREADABLE, false)) {
            string text("Could not read the address list ");
            text.append(addressFile);
            text.append(". It may be open in another program, or not readable for you. It is left as it is.");
            showError(string(RUVELO_ERROR_TITLE), text);
        }
        return;
    }
    showLocked(false);
    showEncryption();
}

void ConnectWindow::openDefaultAddressFile(const nv::message& start)
{
    // A file from the start message comes first and is not recorded as the usual one; after it
    // come the recorded path and the default in the data directory.
    if (start.hasItem(START_ADDRESS_FILE)) {
        openAddressFile(start.getString(START_ADDRESS_FILE, string()),
                        start.getString(START_ADDRESS_MASTER, string()));
        return;
    }
    string path = readFirstLine(addressPathFile());
    if (path.length() == 0) {
        path = getDataDirectory();
        path.append("\\Addresses.cdb");
    }
    // Asked before the open request, so nothing the book does can change the answer. GetLastError
    // has to follow the failed call at once; a missing folder or a refused access gives another
    // code and does not count as missing.
    bool missing =
        GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    openAddressFile(path, string());
    if (missing) {
        string old = getDataDirectory();
        old.append("\\ruvelo.cfg");
        nv::message m;
        m.setString(ADDRBOOK_PATH, old);
        // Sent after the open request, so the entries are meant for the new list. Without a
        // listener a failure, such as no old file, stays silent.
        askAddressBook(ADDRBOOK_IMPORT, m, nullptr);
    }
}

// ---- sessions folder ----

void ConnectWindow::setSessionsFolder(const string& folder)
{
    sessionsFolder = folder;
    nv::message m;
    m.setString(ADDRBOOK_PATH, folder);
    askAddressBook(ADDRBOOK_SESSIONS_FOLDER, m, nullptr);
}

// The result tells whether the new folder was recorded. A file that cannot be moved is logged and
// skipped, and does not change it.
bool ConnectWindow::moveSessionsFolder(const string& folder)
{
    vector<string> names;
    listDirectory(sessionsFolder, names);
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (!endsWithNoCase(names[i], ".vor") || names[i] == "settings.cfg.vor")
            continue;
        string from(sessionsFolder);
        from.append("\\");
        from.append(names[i]);
        string to(folder);
        to.append("\\");
        to.append(names[i]);
        // The flags let a file of the same name be replaced and let the move go to another volume,
        // where Windows copies and deletes.
        if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            cout << "could not move " << from << " error=" << (uint32_t)GetLastError() << endl;
    }
    if (!writeFileSafely(sessionPathFile(), folder)) {
        cout << "could not write " << sessionPathFile() << endl;
        return false;
    }
    // Last, so the window and the address book change to the folder only once the path file names
    // it.
    setSessionsFolder(folder);
    return true;
}

// ---- menu commands ----

bool ConnectWindow::fileDialog(bool save, const char* title, const char* name, const char* filter,
                               const char* extension, unsigned flags, string* chosen)
{
    char path[260] = {0};
    // Copies at most 259 characters and the ending NUL; the dialog gets this same buffer to write
    // the choice into.
    lstrcpynA(path, name, sizeof path);
    OPENFILENAMEA record;
    initOpenFileName(&record, path, getHandle(), title, filter, extension, flags);
    // A cancel ends here as well, with chosen untouched.
    if (!fileDialogHook(&record, save)) {
        cout << (save ? "GetSaveFileName failed" : "GetOpenFileName failed") << endl;
        return false;
    }
    path[sizeof path - 1] = 0;
    *chosen = string(path);
    return true;
}

void ConnectWindow::addressCommand(int id)
{
    // The dialogs run their own message loop, in which the window can be closed; the reference
    // keeps its members valid until the method ends.
    Reference<IWindow> hold(this);
    string path;
    nv::message m;
    switch (id) {
    case MENU_NEW: {
        restoreList();
        if (!fileDialog(true, "New Addresses List", "Addresses", kAddressFilter, "CDB",
                        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, &path))
            return;
        path = withExtension(path, ".cdb");
        // "wb" creates the file or cuts an existing one to nothing, so the book opens an empty
        // list.
        FILE* f = fopen(path.c_str(), "wb");
        if (f)
            fclose(f);
        rememberAddressFile(path);
        break;
    }
    case MENU_OPEN:
        restoreList();
        if (!fileDialog(false, "Open Addresses List", "", kAddressFilter, "CDB",
                        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, &path))
            return;
        rememberAddressFile(withExtension(path, ".cdb"));
        break;
    case MENU_SAVE_AS:
        if (!fileDialog(true, "Save Addresses As", "Addresses", kAddressFilter, "CDB",
                        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, &path))
            return;
        // An empty choice falls back on the file that is open now.
        if (path.length() == 0)
            path = addressFile;
        m.setString(ADDRBOOK_PATH, path);
        m.setString(ADDRBOOK_MASTER, masterPassword);
        // The copy is opened only once the book has written it.
        savingTo = path;
        // savingTo is a member because the answer comes after this method has returned;
        // importingFrom and exportingTo serve the same way.
        askAddressBook(ADDRBOOK_WRITE_TO, m, saveAsReplyListener);
        break;
    case MENU_IMPORT:
        if (!fileDialog(false, "Import Addresses From", "addresses", kExportFilter, "RVX",
                        OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, &path))
            return;
        importingFrom = path;
        m.setString(ADDRBOOK_PATH, path);
        askAddressBook(ADDRBOOK_IMPORT, m, importReplyListener);
        break;
    case MENU_EXPORT:
    case MENU_EXPORT_NO_PASSWORDS:
        if (!fileDialog(true, "Export Addresses To", "addresses", kExportFilter, "RVX",
                        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, &path))
            return;
        exportingTo = withExtension(path, ".rvx");
        m.setString(ADDRBOOK_PATH, exportingTo);
        // The two export commands differ in this flag alone and share one reply handler.
        m.setBool(ADDRBOOK_WITH_PASSWORDS, id == MENU_EXPORT);
        askAddressBook(ADDRBOOK_EXPORT, m, exportReplyListener);
        break;
    case MENU_MOVE_SESSIONS: {
        string folder;
        if (!folderDialogHook(getHandle(), "Select Sessions Folder:", sessionsFolder, &folder))
            return;
        moveSessionsFolder(folder);
        break;
    }
    default:
        cout << "command " << id << " is not in this build" << endl;
        break;
    }
}

void ConnectWindow::onSaveAsReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    if (isErrorReply(replyOf(e))) {
        // The list that was open stays open: it is the one that holds the entries.
        string text("Could not save the address list as ");
        text.append(savingTo);
        text.append(". The list stays as it was.");
        showError(string(RUVELO_ERROR_TITLE), text);
        return;
    }
    // This opens the copy with an empty master password, so masterPassword is cleared too; if the
    // book reports the copy as locked, onOpenReply shows the unlock pane.
    rememberAddressFile(savingTo);
}

void ConnectWindow::onExportReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed() || !isErrorReply(replyOf(e)))
        return;
    string text("Could not export the address list to ");
    text.append(exportingTo);
    text.append(". An export that was there is left as it was.");
    showError(string(RUVELO_ERROR_TITLE), text);
}

void ConnectWindow::onImportReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    nv::message reply = replyOf(e);
    if (isDestroyed() || !isErrorReply(reply))
        return;
    string text("Could not import addresses from ");
    text.append(importingFrom);
    text.append(". ");
    text.append(reply.getString(kErrStr, string()));
    showError(string(RUVELO_ERROR_TITLE), text);
}

// ---- the master password ----

void ConnectWindow::onManagedButton(IEvent*)
{
    Reference<IWindow> hold(this);
    showSetMasterPane(true);
}

void ConnectWindow::showSetMasterPane(bool shown)
{
    managedBar->setVisible(!shown);
    // Emptied on showing and on hiding, so a typed password does not stay behind in a hidden edit.
    newMaster->setText(string());
    confirmMaster->setText(string());
    setLabelColour(confirmText, kBlack);
    managedDeck->select(shown ? 1 : 0);
    relayout();
    if (shown)
        newMaster->requestFocus();
}

void ConnectWindow::onMasterEdited(IEvent*)
{
    // Runs on a change of either edit, so the label turns black again as soon as both texts agree.
    setLabelColour(confirmText, newMaster->getText() == confirmMaster->getText() ? kBlack : kRed);
}

void ConnectWindow::onPasswordButton(IEvent* e)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
    if (!te)
        return;
    Reference<IWindow> hold(this);
    if (te->getToolbar() == setMasterBar) {
        if (te->getId() == PASSWORD_CANCEL) {
            finishSetMaster(true);
        } else if (newMaster->getText() == confirmMaster->getText()) {
            // Two empty edits match as well, so OK can send an empty password; once it is taken,
            // showEncryption leaves the field blank.
            finishSetMaster(false);
        } else {
            setLabelColour(confirmText, kRed);
            confirmMaster->requestFocus();
        }
        return;
    }
    if (te->getToolbar() == unlockBar) {
        // Held apart from masterPassword until the book agrees, so a wrong guess never reaches
        // what Save As sends.
        offeredMaster = unlockMaster->getText();
        nv::message m;
        m.setString(ADDRBOOK_MASTER, offeredMaster);
        // The command is the one that sets a new password; the reply listener is what makes it an
        // unlock here.
        askAddressBook(ADDRBOOK_SET_MASTER, m, unlockReplyListener);
    }
}

void ConnectWindow::finishSetMaster(bool cancelled)
{
    // Read before the pane is closed, as closing it empties both edits.
    string text = newMaster->getText();
    showSetMasterPane(false);
    if (cancelled)
        return;
    // Shown only once the address book has taken it: a refused password must not
    // read as "Encrypted".
    offeredMaster = text;
    nv::message m;
    m.setString(ADDRBOOK_MASTER, text);
    askAddressBook(ADDRBOOK_SET_MASTER, m, setMasterReplyListener);
}

void ConnectWindow::onSetMasterReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    if (isErrorReply(replyOf(e))) {
        // masterPassword is untouched, so the password accepted before stays in use.
        status->setTextColor(kEncryptionField, kRed);
        status->setText(kEncryptionField, string("Bad password"));
        return;
    }
    masterPassword = offeredMaster;
    showEncryption();
    // An empty password leaves the box as it was.
    if (!masterPassword.empty())
        keepPassword->setChecked(true);
}

void ConnectWindow::onUnlockReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    if (isErrorReply(replyOf(e))) {
        // The unlock pane stays up with its text, so the user can correct it and press OK again.
        setLabelColour(unlockText, kRed);
        status->setTextColor(kEncryptionField, kRed);
        status->setText(kEncryptionField, string("Bad password"));
        return;
    }
    masterPassword = offeredMaster;
    // Puts the list back and enables the menu items that showLocked(true) turned off.
    showLocked(false);
    status->setTextColor(kEncryptionField, kBlack);
    status->setText(kEncryptionField, string("Encrypted"));
}
