// The "Managed" page's address table on the test display, with real clicks: Add/Set
// reaching the address book and its file, a row click filling the form, the table's
// Remove, the group column and the group names, and a double click connecting.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "api/tablepane/table_pane.h"
#include "app/address_book.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/data_directory.h"
#include "app/local_lists.h"
#include "app/start_ids.h"
#include "foundation/enum.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/whole_file.h"
#include "tests/toolkit/screen.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/table/table.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

// Handed to setConnectQuit in SetUp. It records nothing and does nothing, so a quit asked for
// through that hook leaves the test process running.
void recordQuit(int)
{}

// Start messages handed to the child starter. It stands outside the fixture because the starter is
// a plain function and cannot capture anything; SetUp empties it, so a test sees only its own
// children.
std::vector<nv::message> children;
// Keeps a copy of the start message and reports success without starting a process.
bool recordChild(const nv::message& start)
{
    children.push_back(start);
    return true;
}

// Gives each test its own book, list file and visible window, then drives them with real input.
// Clicks and keys only take effect once messages are handled, so the helpers pump the message loop
// until a condition holds, and the tests check the result of each wait.
class AddressTableScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        // Process id, tick count and counter make a name such as addrtab1234_567890_1; the counter
        // keeps two tests apart when they start within the same tick. GetTempPathA ends its path
        // with a backslash, so none is added here.
        dir = std::string(tmp) + "addrtab" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(GetTickCount64()) + "_" + std::to_string(++counter);
        CreateDirectoryA(dir.c_str(), nullptr);
        pathFile = str(addressPathFile());
        // This file lies outside the test's directory, so its contents are read before SetUp
        // writes over them, and TearDown puts them back.
        savedPathFile = readAll(pathFile);
        setConnectQuit(recordQuit);
        children.clear();
        setConnectChildStarter(recordChild);
        // The book is built on both lists, so they come first. The book is made the current one
        // before the window is created.
        groups = new GroupList;
        sessions = new SessionList;
        book = new AddressBook(groups, sessions);
        setAddressBook(book);
        // Points at a file in the directory just created, where nothing exists yet, so the test
        // begins with an empty list.
        writeAll(pathFile, dir + "\\list.cdb");
        window = dynamic_cast<ConnectWindow*>(createConnectWindow());
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown checks window for null.
        ASSERT_TRUE(window);
        setMainWindow(window);
        Point size = window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        window->setBounds(nullptr, Rect(Point(40, 40), Point(size.x + 200, size.y + 120)), 0);
        window->setVisible(true);
        // Real clicks and keys go to whatever is in front, so the window must be there before a
        // test sends input.
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
        nv::message start;
        start.setBool(START_NO_AUTO_CONNECT, true);
        applyConnectStartMessage(window, start);
        ASSERT_TRUE(answered());
        ASSERT_TRUE(window->addressTable());
    }
    void TearDown() override
    {
        // A test that failed halfway may leave a connect attempt running, so the flow is cancelled
        // before its window is destroyed.
        if (window && !window->isDestroyed()) {
            window->getFlow()->cancel();
            window->destroy();
        }
        window = nullptr;
        // Cleared before settle handles the remaining messages, so none of them can reach the
        // destroyed window through the main window pointer.
        setMainWindow(nullptr);
        screen::settle();
        setAddressBook(nullptr);
        book = nullptr;
        groups = nullptr;
        sessions = nullptr;
        setConnectChildStarter(nullptr);
        writeAll(pathFile, savedPathFile);
    }
    // Both sides must be idle: the window has no reply outstanding and the book has no request
    // queued. One count alone can be zero while the other still has work.
    bool answered()
    {
        return screen::pumpUntil(
            [&] { return window->pendingAddressReplies() == 0 && book->queuedRequests() == 0; });
    }
    // The file is written some time after the book changes. Tests that read the file wait here
    // first, or they could see its earlier contents.
    bool saved()
    {
        return screen::pumpUntil([&] { return !book->isSavePending(); });
    }
    ::TableWindow* table() { return dynamic_cast<::TableWindow*>(window->addressTable()); }
    // Zero also when the address table is not a TableWindow, so the waits on a row count stay safe
    // to call without a null check.
    uint32_t rows() { return table() ? table()->model().rowCount() : 0; }
    // The row whose entry has this address, or -1.
    int32_t rowOf(const char* address)
    {
        // Takes the first row whose object gives exactly this text; rows without an IObject are
        // passed over. Callers check for -1 before casting to uint32_t, where it would turn into
        // 4294967295.
        TableModel& m = table()->model();
        for (uint32_t r = 0; r < m.rowCount(); ++r) {
            IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
            if (o && str(o->toString()) == address)
                return (int32_t)r;
        }
        return -1;
    }
    // Waits for the table itself, not the book, to reach the count, since rows follow the book's
    // changes with a delay.
    bool listed(uint32_t count)
    {
        bool ok = screen::pumpUntil([&] { return rows() == count; });
        // On a timeout, prints the count at each stage from book to map to table. Book 2, map 2
        // and rows 0, for example, place the trouble between the map and the table.
        if (!ok) {
            vector<unsigned int> ids;
            if (IGenericMap* m = window->addressMap())
                m->listIDs(ids);
            fprintf(stderr, "rows %u map %u book %u subscribers %u attached %d shown %d tab %d\n", rows(),
                    (unsigned)ids.size(), book->objectCount(), book->subscriberCount(),
                    (int)table()->model().isAttached(), (int)table()->isShown(),
                    window->tabPane()->getSelectedTab());
        }
        return ok;
    }
    Point rowPoint(uint32_t row)
    {
        ::TableWindow* t = table();
        TableModel& m = t->model();
        // Middle of the row in window coordinates. With data starting at 20, a row top of 36, no
        // scrolling and a height of 18, y is 20 + 36 - 0 + 9 = 65. Nothing here scrolls the row
        // into view, so it must already be visible.
        int32_t y = t->dataTop() + m.rowTop(row) - m.scrollPosition() + m.rowHeightAt(row) / 2;
        return t->toScreen(Point(60, y));
    }
    // A column that does not exist gives false just like a hidden one. The group test therefore
    // also checks that Group and Note turn up in advanced mode.
    bool columnShown(const char* name)
    {
        TableModel& m = table()->model();
        for (uint32_t i = 0; i < m.columnCount(); ++i)
            if (TableColumnRecord* c = m.column(i))
                if (str(c->name) == name)
                    return c->visible != 0;
        return false;
    }
    void clickButton(IToolbar* bar, int id) { screen::clickOn(bar->getButton(id)); }
    // Replaces the whole text in one step; no keystrokes are sent and the focus does not matter.
    void type(ITextEdit* edit, const char* text) { edit->setText(string(text)); }
    // Fills the form and presses Add/Set; the book has answered afterwards.
    void addSet(const char* address, const char* login, const char* password, bool keep)
    {
        // Group and note are left as they are; a test that needs them fills the form itself. The
        // assertions below only leave this helper when they fail, so callers check the outcome
        // again with listed or entryOf.
        type(window->connectToEdit(), address);
        type(window->loginEdit(), login);
        type(window->passwordEdit(), password);
        window->findKeepPassword()->setChecked(keep);
        clickButton(window->buttonRow(), CONNECT_ADD_SET);
        ASSERT_TRUE(screen::pumpUntil([&] { return window->pendingAddressReplies() == 0; }));
        ASSERT_TRUE(answered());
    }
    const nv::message* entryOf(const char* address)
    {
        // Exact match on the address; an entry without one reads as empty. Tests look the entry up
        // again after a change instead of holding on to the earlier pointer.
        for (uint32_t id : book->objectIds()) {
            const nv::message* e = book->findObject(id);
            if (e && str(e->getString(ADDR_ADDRESS, string())) == address)
                return e;
        }
        return nullptr;
    }

    // Static because GoogleTest builds a new fixture object for each test, and the number has to
    // go on rising between them.
    static int counter;
    std::string dir;
    std::string pathFile;
    std::string savedPathFile;
    Reference<GroupList> groups;
    Reference<SessionList> sessions;
    Reference<AddressBook> book;
    Reference<ConnectWindow> window;
};
int AddressTableScreen::counter = 0;

TEST_F(AddressTableScreen, AddSetReachesTheBookAndItsFileAndARowClickFillsTheForm)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    EXPECT_EQ(0u, rows());
    addSet(" 10.0.0.1 ", "admin", "first", true);
    addSet("10.0.0.2", "viewer", "not kept", false);
    ASSERT_TRUE(listed(2));
    ASSERT_EQ(2u, book->objectCount());
    const nv::message* kept = entryOf("10.0.0.1");
    ASSERT_TRUE(kept);
    EXPECT_EQ("first", str(kept->getString(ADDR_PASSWORD, string())));
    const nv::message* bare = entryOf("10.0.0.2");
    ASSERT_TRUE(bare);
    // Checks that the item is absent, which is stricter than reading back an empty password.
    EXPECT_FALSE(bare->hasItem(ADDR_PASSWORD));
    // The file holds both (plain: no master password).
    ASSERT_TRUE(saved());
    std::string bytes = readAll(dir + "\\list.cdb");
    // The length is given explicitly because these are raw bytes rather than text.
    EXPECT_EQ(std::string("\x0d\xf0\x1d\xc0", 4), bytes.substr(0, 4));
    EXPECT_NE(std::string::npos, bytes.find("10.0.0.1"));
    EXPECT_NE(std::string::npos, bytes.find("10.0.0.2"));
    EXPECT_EQ(std::string::npos, bytes.find("not kept"));

    // Add/Set again with the same address and login changes that entry, no new row.
    addSet("10.0.0.1", "admin", "second", true);
    ASSERT_TRUE(saved());
    EXPECT_EQ(2u, book->objectCount());
    // The row and entry counts stay at 2 through this change, so waiting on them would succeed at
    // once. The new password is what shows that the change has arrived.
    ASSERT_TRUE(screen::pumpUntil([&] {
        const nv::message* e = entryOf("10.0.0.1");
        return e && str(e->getString(ADDR_PASSWORD, string())) == "second";
    }));
    EXPECT_EQ(2u, rows());

    // A click on a row fills the form from its entry and puts the focus on Password.
    type(window->connectToEdit(), "elsewhere");
    // Neither entry holds these values, so whatever the fields show after the click must have come
    // from the row.
    type(window->loginEdit(), "nobody");
    type(window->passwordEdit(), "typed");
    int32_t row = rowOf("10.0.0.1");
    ASSERT_GE(row, 0);
    screen::clickAt(rowPoint((uint32_t)row));
    // Only the address is waited for. The other fields are read straight after it, which relies on
    // the form being filled in one go.
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) == "10.0.0.1"; }));
    EXPECT_EQ("admin", str(window->loginEdit()->getText()));
    EXPECT_EQ("second", str(window->passwordEdit()->getText()));
    EXPECT_TRUE(window->findKeepPassword()->isChecked());
    // Waited for separately, since the focus may move after the text is in place.
    EXPECT_TRUE(screen::pumpUntil([&] { return window->passwordEdit()->hasFocus(); }));
    // The entry without a kept password empties the password and unchecks the box.
    row = rowOf("10.0.0.2");
    ASSERT_GE(row, 0);
    screen::clickAt(rowPoint((uint32_t)row));
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) == "10.0.0.2"; }));
    EXPECT_EQ("viewer", str(window->loginEdit()->getText()));
    EXPECT_EQ("", str(window->passwordEdit()->getText()));
    EXPECT_FALSE(window->findKeepPassword()->isChecked());
}

TEST_F(AddressTableScreen, RemoveTakesTheSelectedRowFromTheBookAndItsFile)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    addSet("10.0.0.1", "admin", "", true);
    addSet("10.0.0.3", "admin", "", true);
    ASSERT_TRUE(listed(2));
    ASSERT_TRUE(saved());
    int32_t row = rowOf("10.0.0.3");
    ASSERT_GE(row, 0);
    screen::clickAt(rowPoint((uint32_t)row));
    // The filled form shows that the click was taken and the row selected, which Remove depends
    // on.
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) == "10.0.0.3"; }));
    // The pane's own toolbar: the table pane answers for it.
    IToolbar* bar = castTo<IToolbar>(window->addressTablePane(), CAST_TOOLBAR);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isButtonVisible(PANE_REMOVE));
    clickButton(bar, PANE_REMOVE);
    ASSERT_TRUE(listed(1));
    ASSERT_TRUE(answered());
    EXPECT_EQ(1u, book->objectCount());
    EXPECT_FALSE(entryOf("10.0.0.3"));
    ASSERT_TRUE(saved());
    // Read only after the save, and the remaining address is looked for too, so an empty or
    // missing file would not pass.
    std::string bytes = readAll(dir + "\\list.cdb");
    EXPECT_EQ(std::string::npos, bytes.find("10.0.0.3"));
    EXPECT_NE(std::string::npos, bytes.find("10.0.0.1"));
}

TEST_F(AddressTableScreen, GroupsShowInAdvancedModeAndFeedTheGroupBox)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    // Basic mode: Address and User only.
    EXPECT_TRUE(columnShown("Address"));
    EXPECT_TRUE(columnShown("User"));
    EXPECT_FALSE(columnShown("Group"));
    EXPECT_FALSE(columnShown("Note"));
    // The same command switches both ways; sending it again at the end of the test returns to
    // basic mode.
    window->onCommand(MENU_ADVANCED);
    ASSERT_TRUE(window->isAdvancedMode());
    EXPECT_TRUE(columnShown("Group"));
    EXPECT_TRUE(columnShown("Session"));
    EXPECT_TRUE(columnShown("Note"));
    EXPECT_TRUE(columnShown("ReLVO Agent"));

    // Group and note typed in the form go with Add/Set and show in the row.
    type(window->connectToEdit(), "10.0.0.7");
    type(window->loginEdit(), "admin");
    window->findKeepPassword()->setChecked(false);
    window->groupCombo()->getEdit()->setText(string("lab"));
    window->noteEdit()->setText(string("rack 4"));
    clickButton(window->buttonRow(), CONNECT_ADD_SET);
    // The form was filled by hand here because addSet does not touch group and note, so the wait
    // for the book has to be made here as well.
    ASSERT_TRUE(answered());
    ASSERT_TRUE(listed(1));
    const nv::message* e = entryOf("10.0.0.7");
    ASSERT_TRUE(e);
    EXPECT_EQ("lab", str(e->getString(ADDR_GROUP, string())));
    EXPECT_EQ("rack 4", str(e->getString(ADDR_NOTE, string())));
    TableModel& m = table()->model();
    // Row 0 is the only row, as listed(1) has just confirmed.
    IBase* rowObject = m.rowObject(0);
    bool groupCell = false;
    // Finds the column by name, so its position does not matter, and asks its renderer for the
    // text the cell would show. Without a Group column the flag stays false and the test fails.
    for (uint32_t i = 0; i < m.columnCount(); ++i) {
        TableColumnRecord* c = m.column(i);
        if (c && str(c->name) == "Group")
            groupCell = str(c->renderer->getText(rowObject)) == "lab";
    }
    EXPECT_TRUE(groupCell);
    // The group list (which feeds the form's Group box) names the group.
    const uint32_t groupPath[] = {0, LOCAL_GROUP_LIST, 0xFFFFFFFF};
    // The map is looked up afresh on each pass. While the map or its enum is missing, the list of
    // values stays empty and the wait simply goes on.
    ASSERT_TRUE(screen::pumpUntil([&] {
        ObjectMap* map = getObjectMap(groupPath);
        IEnum* names = map ? map->asEnum() : nullptr;
        vector<unsigned int> values;
        if (names)
            names->values(values);
        for (unsigned v : values) {
            string n;
            if (names->name(v, &n) && str(n) == "lab")
                return true;
        }
        return false;
    }));
    // Back in basic mode the group column hides again.
    window->onCommand(MENU_ADVANCED);
    EXPECT_FALSE(columnShown("Group"));
}

TEST_F(AddressTableScreen, ADoubleClickOnARowConnectsToIt)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    // Nothing answers on this port: the connect road starts, and Cancel ends it.
    addSet("127.0.0.1:9", "admin", "pw", true);
    ASSERT_TRUE(listed(1));
    // Emptied so that the address found in the field after the double click can only have come
    // from the row.
    type(window->connectToEdit(), "");
    Point p = rowPoint(0);
    screen::moveMouse(p.x, p.y);
    // Two clicks 60 ms apart, well within the default Windows double-click time of 500 ms.
    ASSERT_TRUE(screen::xdotool("click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(screen::pumpUntil([&] { return window->getFlow()->isConnecting(); }));
    EXPECT_EQ("127.0.0.1:9", str(window->connectToEdit()->getText()));
    EXPECT_TRUE(window->buttonRow()->isButtonVisible(CONNECT_CANCEL));
    window->getFlow()->cancel();
    // Waits for the flow to stop, so the attempt is over before TearDown destroys the window.
    EXPECT_TRUE(screen::pumpUntil([&] { return !window->getFlow()->isConnecting(); }));
}

TEST_F(AddressTableScreen, TwoSelectedRowsMakeConnectToAllWhichStartsAChildForTheOther)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    addSet("127.0.0.1:9", "admin", "pw", true);
    // Login and password differ from the first entry's, so the child's message shows which entry
    // it was made from.
    addSet("127.0.0.2:9", "ops", "other", true);
    ASSERT_TRUE(listed(2));
    IToolbar* row = window->buttonRow();
    // Looked up by address, because the table's order need not be the order of adding.
    int32_t first = rowOf("127.0.0.1:9"), second = rowOf("127.0.0.2:9");
    ASSERT_TRUE(first >= 0 && second >= 0);
    screen::clickAt(rowPoint((uint32_t)first));
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) == "127.0.0.1:9"; }));
    EXPECT_TRUE(row->isButtonVisible(CONNECT_CONNECT));
    EXPECT_FALSE(row->isButtonVisible(CONNECT_ALL));
    // Ctrl+click adds the second row: Connect To All takes Connect's place.
    Point p = rowPoint((uint32_t)second);
    screen::moveMouse(p.x, p.y);
    // One call presses Ctrl, clicks and releases Ctrl, so the key is not left down for later
    // input.
    ASSERT_TRUE(screen::xdotool("keydown ctrl click 1 keyup ctrl"));
    ASSERT_TRUE(screen::pumpUntil([&] { return row->isButtonVisible(CONNECT_ALL); }));
    EXPECT_FALSE(row->isButtonVisible(CONNECT_CONNECT));
    // Another tab counts no selected rows: Connect is back.
    window->tabPane()->selectTab(1);
    ASSERT_TRUE(screen::pumpUntil([&] { return row->isButtonVisible(CONNECT_CONNECT); }));
    EXPECT_FALSE(row->isButtonVisible(CONNECT_ALL));
    window->tabPane()->selectTab(0);
    // The selection outlives the change of tab: Connect To All returns without another click.
    ASSERT_TRUE(screen::pumpUntil([&] { return row->isButtonVisible(CONNECT_ALL); }));

    // The form holds the row clicked last; the other row goes to a child of its own.
    std::string here = str(window->connectToEdit()->getText());
    clickButton(row, CONNECT_ALL);
    ASSERT_TRUE(screen::pumpUntil([&] { return window->getFlow()->isConnecting(); }));
    // The child has been handed over by the time this window is connecting, and the form's own row
    // is not among the children.
    ASSERT_EQ(1u, children.size());
    std::string other = here == "127.0.0.1:9" ? "127.0.0.2:9" : "127.0.0.1:9";
    EXPECT_EQ(other, str(children[0].getString(START_CONNECT_TO, string())));
    EXPECT_EQ(other == "127.0.0.1:9" ? "admin" : "ops", str(children[0].getString(START_LOGIN, string())));
    EXPECT_EQ(other == "127.0.0.1:9" ? "pw" : "other", str(children[0].getString(START_PASSWORD, string())));
    // The child is told which list file this window uses.
    EXPECT_EQ(dir + "\\list.cdb", str(children[0].getString(START_ADDRESS_FILE, string())));
    EXPECT_FALSE(children[0].hasItem(START_HANDOVER));
    EXPECT_EQ(here, str(window->getFlow()->startMessage().getString(START_CONNECT_TO, string())));
    window->getFlow()->cancel();
    EXPECT_TRUE(screen::pumpUntil([&] { return !window->getFlow()->isConnecting(); }));
}

TEST_F(AddressTableScreen, UpAndDownInTheAddressMoveThroughTheList)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    addSet("10.0.0.1", "admin", "", true);
    addSet("10.0.0.2", "ops", "", true);
    ASSERT_TRUE(listed(2));
    screen::clickOn(window->connectToEdit());
    ASSERT_TRUE(screen::pumpUntil([&] { return window->connectToEdit()->hasFocus(); }));
    // Matches no entry, so any change of the text shows that the key moved to a row.
    type(window->connectToEdit(), "typing");
    screen::pressKey(VK_DOWN);
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) != "typing"; }));
    std::string first = str(window->connectToEdit()->getText());
    // Either row will do; the next step is chosen from the one that was reached.
    EXPECT_TRUE(first == "10.0.0.1" || first == "10.0.0.2") << first;
    // The form's fields keep the keyboard: the selection moves, the focus goes to
    // Password as for a click, and Up/Down there go on moving.
    ASSERT_TRUE(screen::pumpUntil([&] { return window->passwordEdit()->hasFocus(); }));
    int32_t at = rowOf(first.c_str());
    // With two rows there is one way to go: Down from row 0, Up from row 1. A fixed key could
    // press against the end of the list and change nothing.
    screen::pressKey(at == 0 ? VK_DOWN : VK_UP);
    bool moved = screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) != first; });
    // Collected only for the failure message below, to tell a selection that did not move from a
    // form that did not follow it.
    std::vector<uint32_t> sel;
    window->addressTable()->getSelection(sel);
    ASSERT_TRUE(moved) << "row " << at << " focus pw " << window->passwordEdit()->hasFocus() << " sel "
                       << sel.size() << " focused " << table()->model().focusedRow();
    EXPECT_NE(first, str(window->connectToEdit()->getText()));
}

TEST_F(AddressTableScreen, TheWheelOverTheFormScrollsTheListWhileTheAddressIsTyped)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    // Rows until the list has more than it shows.
    TableModel& m = table()->model();
    // Adds two rows in any case, then goes on only while the content still fits the page, up to
    // 30. The last number makes each address new; a repeated address and login would change an
    // entry and listed(i) would fail.
    for (uint32_t i = 1; i <= 30 && (i < 3 || m.contentHeight() <= m.pageHeight()); ++i) {
        addSet(("10.0.1." + std::to_string(i)).c_str(), "admin", "", true);
        ASSERT_TRUE(listed(i));
    }
    // Catches a table so tall that even 30 rows fit, where the wheel would have nothing to scroll.
    ASSERT_GT(m.contentHeight(), m.pageHeight());
    // The pointer stays over the address field throughout, so the wheel is never turned over the
    // table itself.
    Point over = screen::middleOf(window->connectToEdit());
    screen::clickAt(over);
    ASSERT_TRUE(screen::pumpUntil([&] { return window->connectToEdit()->hasFocus(); }));
    ASSERT_EQ(0, m.scrollPosition());
    // 120 is one notch of the wheel; the negative value turns it towards the user, which scrolls
    // down. The same amount back must return the list to 0.
    screen::wheel(over.x, over.y, -120);
    EXPECT_TRUE(screen::pumpUntil([&] { return m.scrollPosition() > 0; }));
    EXPECT_TRUE(window->connectToEdit()->hasFocus());
    screen::wheel(over.x, over.y, 120);
    EXPECT_TRUE(screen::pumpUntil([&] { return m.scrollPosition() == 0; }));
}

TEST_F(AddressTableScreen, EachModeKeepsItsTableLayoutAndAMasterPasswordKeepsThePasswordOut)
{
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    // Reads a saved four-byte string as a number, lowest byte first: bytes 01 02 00 00 give 1 + 2
    // * 256 = 513. A missing key or another length gives 0xFFFFFFFF, which the checks below take
    // as no id.
    auto id = [](IMessage* r, const char* key) {
        string* v = r->get(string(key));
        if (!v || v->length() != 4)
            return 0xFFFFFFFFu;
        // Unsigned, since a plain char of 0x80 or more could be sign-extended and spoil the higher
        // bytes.
        const unsigned char* b = reinterpret_cast<const unsigned char*>(v->c_str());
        return (unsigned)b[0] | ((unsigned)b[1] << 8) | ((unsigned)b[2] << 16) | ((unsigned)b[3] << 24);
    };
    Reference<IMessage> record(createMessage());
    window->save(record, 0);
    unsigned basic = id(record, "man");
    ASSERT_NE(0xFFFFFFFFu, basic);
    // Advanced mode has not been used yet, so there is no second layout to name.
    EXPECT_EQ(0xFFFFFFFFu, id(record, "manalt"));
    ASSERT_TRUE(getSettings(basic, nullptr, 0));

    // Advanced mode: its own record; the basic one is kept as the other.
    window->onCommand(MENU_ADVANCED);
    Reference<IMessage> second(createMessage());
    window->save(second, 0);
    unsigned advanced = id(second, "man");
    ASSERT_NE(0xFFFFFFFFu, advanced);
    EXPECT_NE(basic, advanced);
    // "man" goes with the current mode and "manalt" with the other, so the basic id has moved from
    // one key to the other.
    EXPECT_EQ(basic, id(second, "manalt"));

    // A window loading that record starts in advanced mode with both records.
    window->onCommand(MENU_ADVANCED);
    EXPECT_FALSE(columnShown("Group"));
    // The window is back in basic mode at this point, so load has to bring about the change of
    // mode itself.
    window->load(second);
    EXPECT_TRUE(window->isAdvancedMode());
    EXPECT_TRUE(columnShown("Group"));
    Reference<IMessage> third(createMessage());
    window->save(third, 0);
    // Saving again gives the same two ids, so the loaded layouts are used further rather than
    // replaced by new ones.
    EXPECT_EQ(advanced, id(third, "man"));
    EXPECT_EQ(basic, id(third, "manalt"));

    // The password is kept in the record only without a master password.
    type(window->passwordEdit(), "secret");
    window->findKeepPassword()->setChecked(true);
    window->save(third, 0);
    EXPECT_EQ("secret", str(*third->get(string("pwd"))));
    window->openAddressFile(string((dir + "\\locked.cdb").c_str()), string("master"));
    ASSERT_TRUE(answered());
    // Set again after the file is opened, so the empty value saved next cannot come from an empty
    // field.
    type(window->passwordEdit(), "secret");
    window->save(third, 0);
    // This record held "secret" from the save before. An empty value therefore means that save
    // wrote over it rather than leaving the key alone.
    EXPECT_EQ("", str(*third->get(string("pwd"))));
}

}  // namespace
