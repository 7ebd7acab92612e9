// The connect window's address-list commands on the test display: File and Tools
// menu commands through stand-in file dialogs, the master password panes with real
// clicks, and what the address book writes. No router is needed: the address book
// is the program's own local handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/address_book.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/local_lists.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/whole_file.h"
#include "tests/toolkit/screen.h"
#include "vuz/menu/menu.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/statusbar/status_fields.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

struct Dialog {
    std::string title;
    std::string name;
    std::string extension;
    unsigned flags = 0;
    bool save = false;
};

std::vector<Dialog> dialogs;
// The next answers of the file dialogs; empty answers cancel.
std::vector<std::string> answers;
std::string folderAnswer;
std::string folderTitle;
std::string folderStart;

bool fakeFileDialog(OPENFILENAMEA* r, bool save)
{
    Dialog d;
    d.title = r->lpstrTitle ? r->lpstrTitle : "";
    d.name = r->lpstrFile;
    d.extension = r->lpstrDefExt ? r->lpstrDefExt : "";
    d.flags = r->Flags;
    d.save = save;
    dialogs.push_back(d);
    if (answers.empty() || answers.front().empty()) {
        if (!answers.empty())
            answers.erase(answers.begin());
        return false;
    }
    lstrcpynA(r->lpstrFile, answers.front().c_str(), r->nMaxFile);
    answers.erase(answers.begin());
    return true;
}

bool fakeFolderDialog(HWND, const char* title, const string& start, string* chosen)
{
    folderTitle = title;
    folderStart = str(start);
    if (folderAnswer.empty())
        return false;
    *chosen = string(folderAnswer.c_str());
    return true;
}

void recordQuit(int)
{}

// The error boxes the window showed, as "title|text".
std::vector<std::string> boxes;
IMessageBox* recordBox(string const& title, string const& text)
{
    // The error box shows its text on one line: a line break would show as a glyph.
    EXPECT_EQ(std::string::npos, str(text).find_first_of("\r\n")) << str(text);
    boxes.push_back(str(title) + "|" + str(text));
    return nullptr;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const std::string kPlainMagic("\x0d\xf0\x1d\xc0", 4);
const std::string kEncryptedMagic("\x0d\xf0\x11\x40", 4);

class AddressCommandsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        // Process ids repeat between runs under Wine: the tick count keeps each
        // run's folder its own.
        dir = std::string(tmp) + "addrcmd" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(GetTickCount64()) + "_" + std::to_string(++counter);
        CreateDirectoryA(dir.c_str(), nullptr);
        pathFile = str(addressPathFile());
        savedPathFile = readAll(pathFile);
        savedSessionPath = readAll(str(sessionPathFile()));
        dialogs.clear();
        answers.clear();
        folderAnswer.clear();
        setConnectDialogs(fakeFileDialog, fakeFolderDialog);
        boxes.clear();
        setErrorBoxMaker(recordBox);
        setConnectQuit(recordQuit);
        groups = new GroupList;
        sessions = new SessionList;
        book = new AddressBook(groups, sessions);
        setAddressBook(book);
        // The window opens the remembered list: start it on one of this test's own.
        writeAll(pathFile, dir + "\\start.cdb");
        window = dynamic_cast<ConnectWindow*>(createConnectWindow());
        ASSERT_TRUE(window);
        setMainWindow(window);
        window->setBounds(nullptr, Rect(Point(40, 40), window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED)),
                          0);
        window->setVisible(true);
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
        nv::message start;
        start.setBool(START_NO_AUTO_CONNECT, true);
        applyConnectStartMessage(window, start);
        ASSERT_TRUE(answered());
    }
    void TearDown() override
    {
        if (window && !window->isDestroyed())
            window->destroy();
        window = nullptr;
        setMainWindow(nullptr);
        screen::settle();
        setAddressBook(nullptr);
        book = nullptr;
        groups = nullptr;
        sessions = nullptr;
        setConnectDialogs(nullptr, nullptr);
        setErrorBoxMaker(nullptr);
        writeAll(pathFile, savedPathFile);
        writeAll(str(sessionPathFile()), savedSessionPath);
    }
    // Every answer of the address book is in and its requests are done.
    bool answered()
    {
        return screen::pumpUntil(
            [&] { return window->pendingAddressReplies() == 0 && book->queuedRequests() == 0; });
    }
    // The pending save is written (100 ms after the change).
    bool saved()
    {
        return screen::pumpUntil([&] { return !book->isSavePending(); });
    }
    std::string field(int key)
    {
        StatusField* f = window->statusBar()->fields().find(key);
        return f ? str(f->text) : std::string("<none>");
    }
    Color fieldColour(int key)
    {
        StatusField* f = window->statusBar()->fields().find(key);
        return f ? f->color : Color(1, 2, 3);
    }
    std::string title()
    {
        char t[256] = {0};
        GetWindowTextA(window->getHandle(), t, sizeof t);
        return t;
    }
    void command(int id)
    {
        window->onCommand(id);
        ASSERT_TRUE(answered());
    }
    void clickButton(IToolbar* bar, int id) { screen::clickOn(bar->getButton(id)); }
    bool menuEnabled(IMenu* menu, int id)
    {
        HMENU bar = GetMenu(window->getHandle());
        (void)menu;
        for (int i = 0; i < 2; ++i) {
            UINT state = GetMenuState(GetSubMenu(bar, i), id, MF_BYCOMMAND);
            if (state != (UINT)-1)
                return (state & (MF_GRAYED | MF_DISABLED)) == 0;
        }
        return false;
    }
    uint32_t entries() { return book->objectCount(); }
    void addEntry(const char* address, const char* login, const char* password, bool keep)
    {
        nv::message e;
        e.setString(ADDR_ADDRESS, string(address));
        e.setString(ADDR_LOGIN, string(login));
        e.setString(ADDR_PASSWORD, string(password));
        e.setBool(ADDR_KEEP_PASSWORD, keep);
        book->addOrUpdate(e);
        book->scheduleSave();
    }

    static int counter;
    std::string dir;
    std::string pathFile;
    std::string savedPathFile;
    std::string savedSessionPath;
    Reference<GroupList> groups;
    Reference<SessionList> sessions;
    Reference<AddressBook> book;
    Reference<ConnectWindow> window;
};
int AddressCommandsScreen::counter = 0;

TEST_F(AddressCommandsScreen, NewSaveAsExportAndImportGoThroughTheDialogs)
{
    // The remembered list is open; it did not exist, so the old release's file
    // was imported (there is none).
    EXPECT_EQ(dir + "\\start.cdb", str(book->getPath()));
    EXPECT_EQ("RuVelo (64bit) v3.42 (start)", title());
    EXPECT_EQ("", field(1));

    // New: a save dialog; the name without extension gets ".cdb", the file is made
    // empty, remembered and opened.
    answers = {dir + "\\office"};
    command(MENU_NEW);
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_EQ("New Addresses List", dialogs[0].title);
    EXPECT_EQ("Addresses", dialogs[0].name);
    EXPECT_EQ("CDB", dialogs[0].extension);
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_EQ((unsigned)(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST), dialogs[0].flags);
    std::string office = dir + "\\office.cdb";
    EXPECT_TRUE(exists(office));
    EXPECT_EQ(office, readAll(pathFile));
    EXPECT_EQ(office, str(book->getPath()));
    EXPECT_EQ("RuVelo (64bit) v3.42 (office)", title());

    addEntry("10.0.0.1", "admin", "kept", true);
    addEntry("10.0.0.2", "admin", "typed", false);
    ASSERT_TRUE(saved());
    EXPECT_EQ(kPlainMagic, readAll(office).substr(0, 4));

    // Export and Export Without Passwords: ".rvx" appended.
    answers = {dir + "\\all", dir + "\\bare"};
    command(MENU_EXPORT);
    command(MENU_EXPORT_NO_PASSWORDS);
    ASSERT_EQ(3u, dialogs.size());
    EXPECT_EQ("Export Addresses To", dialogs[1].title);
    EXPECT_EQ("addresses", dialogs[1].name);
    EXPECT_EQ("RVX", dialogs[1].extension);
    std::string all = readAll(dir + "\\all.rvx");
    std::string bare = readAll(dir + "\\bare.rvx");
    EXPECT_EQ(std::string("\x0f\x10\xc0\xbe", 4), all.substr(0, 4));
    EXPECT_NE(std::string::npos, all.find("kept"));
    EXPECT_EQ(std::string::npos, all.find("typed"));
    EXPECT_EQ(std::string::npos, bare.find("kept"));

    // Import into a new list: both entries, without the passwords of "bare".
    answers = {dir + "\\second", dir + "\\bare.rvx"};
    command(MENU_NEW);
    EXPECT_EQ(0u, entries());
    command(MENU_IMPORT);
    EXPECT_EQ("Import Addresses From", dialogs.back().title);
    EXPECT_FALSE(dialogs.back().save);
    EXPECT_EQ((unsigned)(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST), dialogs.back().flags);
    EXPECT_EQ(2u, entries());
    ASSERT_TRUE(saved());

    // A cancelled dialog does nothing.
    answers = {""};
    command(MENU_OPEN);
    EXPECT_EQ("Open Addresses List", dialogs.back().title);
    EXPECT_EQ(dir + "\\second.cdb", str(book->getPath()));

    // Open goes back to the first list.
    answers = {office};
    command(MENU_OPEN);
    EXPECT_EQ(office, str(book->getPath()));
    EXPECT_EQ(2u, entries());
}

// The system's own open dialog, whose DLL the program loads at the first call: it
// shows with the command's title, and cancelling it leaves the open list as it was.
TEST_F(AddressCommandsScreen, TheSystemOpenDialogShowsAndCancellingItChangesNothing)
{
    setConnectDialogs(nullptr, fakeFolderDialog);
    // The dialog runs its own modal loop inside the command: another thread finds it
    // in this process and cancels it, as its Cancel button does.
    std::string shownTitle;
    HANDLE watcher = CreateThread(
        nullptr, 0,
        [](LPVOID data) -> DWORD {
            HWND dialog = nullptr;
            for (int i = 0; i < 1500 && !dialog; ++i) {
                for (HWND w : screen::shownWindowsOfProcess()) {
                    char cls[64] = {0};
                    if (GetClassNameA(w, cls, sizeof cls) && !strcmp(cls, "#32770")) {
                        dialog = w;
                        break;
                    }
                }
                if (!dialog)
                    Sleep(20);
            }
            if (!dialog)
                return 1;
            char t[256] = {0};
            GetWindowTextA(dialog, t, sizeof t);
            *static_cast<std::string*>(data) = t;
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        },
        &shownTitle, 0, nullptr);
    ASSERT_TRUE(watcher);
    command(MENU_OPEN);
    // The watcher gives up on its own after about 30 s: it never outlives the title.
    WaitForSingleObject(watcher, INFINITE);
    DWORD watched = 1;
    GetExitCodeThread(watcher, &watched);
    CloseHandle(watcher);
    EXPECT_EQ(0u, watched) << "no dialog showed";
    EXPECT_EQ("Open Addresses List", shownTitle);
    EXPECT_TRUE(GetModuleHandleA("comdlg32.dll"));
    EXPECT_EQ(dir + "\\start.cdb", str(book->getPath()));
    EXPECT_EQ("RuVelo (64bit) v3.42 (start)", title());
}

TEST_F(AddressCommandsScreen, SetMasterPasswordShowsEncryptedOnlyWhenTheBookTookIt)
{
    addEntry("10.0.0.1", "admin", "", false);
    ASSERT_TRUE(saved());
    std::string path = dir + "\\start.cdb";
    IToolbar* bar = window->managedToolbar();
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    clickButton(bar, MANAGED_SET_MASTER);
    ASSERT_TRUE(screen::pumpUntil([&] { return window->setMasterPasswordPane()->isVisible(); }));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window->setMasterEdit(0)->hasFocus());

    // Different texts: OK only moves to Confirm, whose label is red.
    window->setMasterEdit(0)->setText(string("p\xc3\xa4ss"));
    window->setMasterEdit(1)->setText(string("other"));
    clickButton(window->setMasterButtons(), PASSWORD_OK);
    ASSERT_TRUE(screen::pumpUntil([&] { return window->setMasterEdit(1)->hasFocus(); }));
    EXPECT_TRUE(window->setMasterPasswordPane()->isVisible());
    // Equal texts and Enter in the edit: the book takes the password and rewrites
    // the file encrypted; only then does the window say so.
    window->setMasterEdit(1)->setText(string("p\xc3\xa4ss"));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return field(1) == "Encrypted"; }));
    EXPECT_FALSE(window->setMasterPasswordPane()->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(window->findKeepPassword()->isChecked());
    EXPECT_EQ(kEncryptedMagic, readAll(path).substr(0, 4));

    // Another copy changes the file's password: the next save finds it, the list
    // asks for the password, and a wrong one shows "Bad password" in red.
    Reference<AddressBook> other(new AddressBook(nullptr, nullptr));
    // The password typed in the pane reached the file as its UTF-8 bytes.
    ASSERT_EQ(ADDRFILE_READ, other->readFile(string(path.c_str()), string("p\xc3\xa4ss"), true));
    ASSERT_TRUE(other->writeFile(string(path.c_str()), string("new")));
    std::string theirs = readAll(path);
    addEntry("10.0.0.2", "admin", "", false);
    ASSERT_TRUE(saved());
    ASSERT_TRUE(screen::pumpUntil([&] { return window->masterPasswordPane()->isVisible(); }));
    EXPECT_EQ(theirs, readAll(path));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(menuEnabled(window->toolsMenu(), MENU_EXPORT));
    EXPECT_TRUE(window->masterEdit()->hasFocus());
    window->masterEdit()->setText(string("wrong"));
    screen::settle();
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    clickButton(window->masterButtons(), PASSWORD_OK);
    ASSERT_TRUE(screen::pumpUntil([&] { return field(1) == "Bad password"; }))
        << field(1) << " pending " << window->pendingAddressReplies();
    EXPECT_EQ(255, fieldColour(1).red());
    EXPECT_TRUE(window->masterPasswordPane()->isVisible());
    EXPECT_EQ(theirs, readAll(path));
    // The right one: the list is written under it and the window comes back.
    window->masterEdit()->setText(string("new"));
    clickButton(window->masterButtons(), PASSWORD_OK);
    ASSERT_TRUE(screen::pumpUntil([&] { return field(1) == "Encrypted"; }));
    EXPECT_EQ(0, fieldColour(1).red());
    EXPECT_FALSE(window->masterPasswordPane()->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(menuEnabled(window->toolsMenu(), MENU_EXPORT));
    Reference<AddressBook> check(new AddressBook(nullptr, nullptr));
    EXPECT_EQ(ADDRFILE_READ, check->readFile(string(path.c_str()), string("new"), true));
    EXPECT_EQ(2u, check->objectCount());

    // Save As of the encrypted list: the copy is encrypted, and opened afterwards
    // with an empty password it asks for it.
    answers = {dir + "\\copy.cdb"};
    command(MENU_SAVE_AS);
    EXPECT_EQ("Save Addresses As", dialogs.back().title);
    EXPECT_EQ(kEncryptedMagic, readAll(dir + "\\copy.cdb").substr(0, 4));
    EXPECT_TRUE(window->masterPasswordPane()->isVisible());
    EXPECT_TRUE(book->isLocked());
    EXPECT_FALSE(menuEnabled(window->fileMenu(), MENU_SAVE_AS));
    EXPECT_EQ("Encrypted", field(1));
    // New... restores the list first.
    answers = {dir + "\\fresh.cdb"};
    command(MENU_NEW);
    EXPECT_FALSE(window->masterPasswordPane()->isVisible());
    EXPECT_TRUE(menuEnabled(window->fileMenu(), MENU_SAVE_AS));
}

TEST_F(AddressCommandsScreen, PasswordsTypedInAnyLanguageReachTheBookAsUtf8)
{
    // a-umlaut, Greek alpha, the euro sign (not in every ANSI code page, and in
    // none of them all) and a key emoji (two UTF-16 units), typed as key input.
    const std::string typed = "p\xc3\xa4\xce\xb1ss\xe2\x82\xac\xf0\x9f\x94\x91";
    addEntry("10.0.0.1", "admin", "", false);
    ASSERT_TRUE(saved());
    std::string path = dir + "\\start.cdb";
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    clickButton(window->managedToolbar(), MANAGED_SET_MASTER);
    ASSERT_TRUE(screen::pumpUntil([&] { return window->setMasterEdit(0)->hasFocus(); }));
    screen::typeText(typed + "x");
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->setMasterEdit(0)->getText()) == typed + "x"; }))
        << str(window->setMasterEdit(0)->getText());
    // One press of Backspace takes one character, however many bytes it is.
    screen::pressKey(VK_BACK);
    screen::pressKey(VK_BACK);
    ASSERT_TRUE(screen::pumpUntil([&] {
        return str(window->setMasterEdit(0)->getText()) == typed.substr(0, 10);
    })) << str(window->setMasterEdit(0)->getText());
    screen::typeText("\xf0\x9f\x94\x91");
    screen::clickOn(window->setMasterEdit(1));
    ASSERT_TRUE(screen::pumpUntil([&] { return window->setMasterEdit(1)->hasFocus(); }));
    screen::typeText(typed);
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->setMasterEdit(1)->getText()) == typed; }));
    EXPECT_EQ(typed, str(window->setMasterEdit(0)->getText()));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return field(1) == "Encrypted"; }));
    // The file opens with the password's UTF-8 bytes, and not with the ASCII it
    // would have shrunk to.
    Reference<AddressBook> other(new AddressBook(nullptr, nullptr));
    EXPECT_EQ(ADDRFILE_READ, other->readFile(string(path.c_str()), string(typed.c_str()), true));
    EXPECT_EQ(ADDRFILE_NEEDS_PASSWORD, other->readFile(string(path.c_str()), string("pass"), false));

    // The router's password field is typed the same way.
    ITextEdit* router = window->passwordEdit();
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    screen::clickOn(router);
    ASSERT_TRUE(screen::pumpUntil([&] { return router->hasFocus(); }));
    screen::typeText(typed);
    ASSERT_TRUE(screen::pumpUntil([&] { return str(router->getText()) == typed; })) << str(router->getText());
}

TEST_F(AddressCommandsScreen, AnUnknownFileOpensLockedWithItsErrorAndStaysAsItWas)
{
    std::string path = dir + "\\notes.txt";
    writeAll(path, "shopping list: milk, bread");
    answers = {path};
    command(MENU_OPEN);
    EXPECT_TRUE(window->masterPasswordPane()->isVisible());
    ASSERT_TRUE(screen::pumpUntil([&] { return field(2).rfind("ERROR: ", 0) == 0; })) << field(2);
    addEntry("10.0.0.1", "admin", "", false);
    screen::pumpFor(300);
    EXPECT_EQ("shopping list: milk, bread", readAll(path));
}

// The user picked the file: an import that takes nothing from it says why, and the
// open list stays as it was.
TEST_F(AddressCommandsScreen, AnImportThatTakesNothingSaysWhy)
{
    addEntry("10.0.0.1", "admin", "", false);
    ASSERT_TRUE(saved());
    struct Case {
        const char* name;
        std::string bytes;  // none: the file is not there
        bool present;
        const char* why;
    } cases[] = {
        {"notes.txt", "shopping list: milk, bread", true, "It is not an address list or an export of one"},
        {"locked.cdb", kEncryptedMagic + std::string(40, '\x5a'), true, "encrypted with a master password"},
        {"cut.cdb", kEncryptedMagic + std::string(8, '\x5a'), true, "or it is damaged"},
        {"empty.rvx", "", true, "The file is empty."},
        {"gone.rvx", "", false, "The file could not be read."},
    };
    size_t shown = 0;
    for (const Case& c : cases) {
        std::string path = dir + "\\" + c.name;
        if (c.present)
            writeAll(path, c.bytes);
        answers = {path};
        command(MENU_IMPORT);
        ASSERT_EQ(++shown, boxes.size()) << c.name;
        EXPECT_EQ(0u,
                  boxes.back().find("Halvenix RuVelo Error|Could not import addresses from " + path + ". "))
            << boxes.back();
        EXPECT_NE(std::string::npos, boxes.back().find(c.why)) << boxes.back();
        EXPECT_EQ(1u, entries()) << c.name;
        if (c.present)
            EXPECT_EQ(c.bytes, readAll(path)) << c.name;
    }
    ASSERT_TRUE(saved());
    EXPECT_EQ(kPlainMagic, readAll(dir + "\\start.cdb").substr(0, 4));

    // One that takes entries says nothing.
    answers = {dir + "\\out"};
    command(MENU_EXPORT);
    addEntry("10.0.0.2", "admin", "", false);
    answers = {dir + "\\out.rvx"};
    command(MENU_IMPORT);
    EXPECT_EQ(shown, boxes.size());
    EXPECT_EQ(2u, entries());
}

TEST_F(AddressCommandsScreen, SaveAsAndExportThatFailSaySoAndTheOpenListStays)
{
    std::string start = dir + "\\start.cdb";
    addEntry("10.0.0.1", "admin", "", false);
    addEntry("10.0.0.2", "admin", "", false);
    ASSERT_TRUE(saved());
    // A folder that is not there: nothing can be written in it.
    answers = {dir + "\\gone\\copy.cdb"};
    command(MENU_SAVE_AS);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("Halvenix RuVelo Error|Could not save the address list as " + dir))
        << boxes[0];
    EXPECT_EQ(start, str(book->getPath()));
    EXPECT_EQ(start, str(window->addressFilePath()));
    EXPECT_EQ(start, readAll(pathFile));
    EXPECT_EQ(2u, entries());
    EXPECT_EQ("RuVelo (64bit) v3.42 (start)", title());

    answers = {dir + "\\gone\\out"};
    command(MENU_EXPORT);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[1].find("Could not export the address list to " + dir)) << boxes[1];

    // Those that work say nothing; Save As then opens the copy.
    answers = {dir + "\\out", dir + "\\copy.cdb"};
    command(MENU_EXPORT);
    command(MENU_SAVE_AS);
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ(dir + "\\copy.cdb", str(book->getPath()));
    EXPECT_EQ(dir + "\\copy.cdb", readAll(pathFile));
    EXPECT_EQ(2u, entries());
}

TEST_F(AddressCommandsScreen, AListHeldByAnotherProgramOpensLockedWithABox)
{
    std::string path = dir + "\\held.cdb";
    addEntry("10.0.0.1", "admin", "", false);
    ASSERT_TRUE(saved());
    ASSERT_TRUE(CopyFileA((dir + "\\start.cdb").c_str(), path.c_str(), FALSE));
    std::string before = readAll(path);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    answers = {path};
    command(MENU_OPEN);
    EXPECT_TRUE(book->isLocked());
    EXPECT_TRUE(window->masterPasswordPane()->isVisible());
    EXPECT_FALSE(menuEnabled(window->fileMenu(), MENU_SAVE_AS));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Could not read the address list " + path)) << boxes[0];
    addEntry("10.0.0.9", "admin", "", false);
    screen::pumpFor(300);
    CloseHandle(held);
    EXPECT_EQ(before, readAll(path));
    // Opened again once the other program let go, it is all there.
    answers = {path};
    command(MENU_OPEN);
    EXPECT_FALSE(book->isLocked());
    EXPECT_EQ(1u, entries());
    EXPECT_EQ(1u, boxes.size());
}

TEST_F(AddressCommandsScreen, MoveSessionsFolderMovesTheSessionFilesAndRescans)
{
    std::string from = dir + "\\old";
    std::string to = dir + "\\new";
    CreateDirectoryA(from.c_str(), nullptr);
    CreateDirectoryA(to.c_str(), nullptr);
    window->setSessionsFolder(string(from.c_str()));
    writeAll(from + "\\10.0.0.1.vor", "s");
    writeAll(from + "\\a%b.VOR", "s");
    writeAll(from + "\\settings.cfg.vor", "s");
    writeAll(from + "\\notes.txt", "s");
    folderAnswer = to;
    command(MENU_MOVE_SESSIONS);
    EXPECT_EQ("Select Sessions Folder:", folderTitle);
    EXPECT_EQ(from, folderStart);
    EXPECT_TRUE(exists(to + "\\10.0.0.1.vor"));
    EXPECT_TRUE(exists(to + "\\a%b.VOR"));
    EXPECT_TRUE(exists(from + "\\settings.cfg.vor"));
    EXPECT_TRUE(exists(from + "\\notes.txt"));
    EXPECT_FALSE(exists(from + "\\10.0.0.1.vor"));
    EXPECT_EQ(to, str(readFirstLine(sessionPathFile())));
    EXPECT_EQ(to, str(window->sessionsFolderPath()));
    // The session list was read again from the new folder.
    std::vector<std::string> names;
    std::vector<uint32_t> ids = sessions->objectIds();
    for (uint32_t id : ids)
        names.push_back(str(sessions->findObject(id)->getString(objectNameKey(), string())));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "<none>", "<own>", "a:b"}), names);
}

}  // namespace
