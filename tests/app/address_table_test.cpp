// The "Managed" page's list types against the address book on the host: the
// columns the table gets, the entries and group names reaching the lists' maps,
// and the way between the connect form and an entry (Add/Set and a selected row).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "app/address_book.h"
#include "app/connect/address_table.h"
#include "app/local_lists.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "foundation/packer.h"
#include "gen/type/cmap.h"
#include "tests/gen/recording_pane.h"
#include "tests/link/fake_timers.h"
#include "tests/link/link_fixture.h"
#include "tests/link/recorders.h"

namespace {

std::string s(const string& t)
{
    return std::string(t.c_str(), t.length());
}

nv::message entry(const char* address, const char* login, const char* group)
{
    nv::message m;
    m.setString(ADDR_ADDRESS, string(address));
    m.setString(ADDR_LOGIN, string(login));
    m.setString(ADDR_GROUP, string(group));
    m.setString(ADDR_PASSWORD, string("pw"));
    m.setBool(ADDR_KEEP_PASSWORD, true);
    return m;
}

std::vector<std::string> names(IEnum* e)
{
    std::vector<std::string> out;
    vector<unsigned int> values;
    e->values(values);
    for (uint32_t i = 0; i < values.size(); ++i) {
        string n;
        e->name(values[i], &n);
        out.push_back(s(n));
    }
    return out;
}

class AddressTableTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        groups = new GroupList;
        sessions = new SessionList;
        book = new AddressBook(groups, sessions);
        client = createHandler(&hooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        types.reset();
        client = nullptr;
        book = nullptr;
        groups = nullptr;
        sessions = nullptr;
        LinkTest::TearDown();
    }
    void add(const nv::message& e)
    {
        const uint32_t p[] = {0, LOCAL_ADDRESS_BOOK, 0xFFFFFFFF};
        nv::message q(e);
        client->sendCmd(CMD_ADDOBJ, p, q);
        advanceFakeTime(0);
    }
    // Lets the lists' maps fetch and hear their notifications.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            advanceFakeTime(0);
    }

    Reference<GroupList> groups;
    Reference<SessionList> sessions;
    Reference<AddressBook> book;
    RecordingHooks hooks;
    Reference<IHandler> client;
    std::unique_ptr<AddressListTypes> types{new AddressListTypes};
};

TEST_F(AddressTableTest, TheTableShowsThePublicFieldsInOrderWithTheirWidths)
{
    ASSERT_TRUE(types->load());
    RecordingPane pane;
    types->addresses()->addColumns(nullptr, &pane);
    std::string shown;
    for (const RecordingPane::Column& c : pane.columns)
        shown += c.name + ":" + std::to_string(c.width) + " ";
    // Password, the flags and the group id ride along without a column.
    EXPECT_EQ("Address:250 User:100 Session:120 Group:80 ReLVO Agent:100 Note:200 ", shown);
    EXPECT_FALSE(types->addresses()->isAddable());
    EXPECT_TRUE(types->addresses()->canRemove());
    std::string advanced;
    for (uint32_t i = 0; kAdvancedAddressColumns[i]; ++i)
        advanced += std::string(kAdvancedAddressColumns[i]) + ",";
    EXPECT_EQ("Session,Group,ReLVO Agent,Note,", advanced);
}

TEST_F(AddressTableTest, EntriesAndGroupNamesReachTheListsMaps)
{
    ASSERT_TRUE(types->load());
    types->start();
    add(entry("10.0.0.1", "admin", "lab"));
    add(entry("10.0.0.2", "admin", "office"));
    add(entry("10.0.0.1", "admin", "office"));  // the same entry, moved to another group
    ObjectMap* list = types->addresses()->getObjectMap();
    ObjectMap* groupMap = types->groups()->getObjectMap();
    ASSERT_TRUE(list && groupMap);
    list->activate(true);
    groupMap->activate(true);
    settle();
    vector<unsigned int> ids;
    list->listIDs(ids);
    ASSERT_EQ(2u, ids.size());
    IObject* first = list->findObject(ids[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ("10.0.0.1", s(first->toString()));
    nv::message packed;
    first->getPacker()->pack(packed, first->record());
    EXPECT_EQ("office", s(packed.getString(ADDR_GROUP, string())));
    EXPECT_EQ("pw", s(packed.getString(ADDR_PASSWORD, string())));
    EXPECT_TRUE(packed.getBool(ADDR_KEEP_PASSWORD, false));
    // "lab" lost its last entry: the group list names only what is in use.
    EXPECT_EQ(std::vector<std::string>({"office"}), names(groupMap->asEnum()));

    // A row removed from the table goes from the book.
    list->remove(first, nullptr);
    settle();
    EXPECT_EQ(1u, book->objectCount());
    ids.clear();
    list->listIDs(ids);
    EXPECT_EQ(1u, ids.size());
}

TEST(AddressForm, AddSetAndASelectedRowCarryTheFormsFields)
{
    struct Case {
        const char* what;
        bool keep, autosaveShown, autosave;
        bool storedPassword, noSave;
    } cases[] = {
        {"kept password", true, false, true, true, false},
        {"password not kept", false, false, true, false, false},
        {"autosave hidden counts as on", true, false, false, true, false},
        {"autosave shown and off", true, true, false, true, true},
        {"autosave shown and on", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectForm f;
        f.connectTo = string("  10.1.1.1 ");
        f.login = string(" root\t");
        f.password = string(" secret ");
        f.note = string("rack 4");
        f.group = string("lab");
        f.session = string("<own>");
        f.agent = string("00:0C:42:00:00:01");
        f.keepPassword = c.keep;
        f.autosaveShown = c.autosaveShown;
        f.autosave = c.autosave;
        nv::message e = addressEntryFromForm(f);
        EXPECT_EQ("10.1.1.1", s(e.getString(ADDR_ADDRESS, string())));
        EXPECT_EQ("root", s(e.getString(ADDR_LOGIN, string())));
        EXPECT_EQ(c.storedPassword, e.hasItem(ADDR_PASSWORD));
        EXPECT_EQ(c.noSave, e.getBool(ADDR_NO_SAVE_SESSION, !c.noSave));
        EXPECT_EQ(c.keep, e.getBool(ADDR_KEEP_PASSWORD, !c.keep));

        AddressRowFill back = formFillFromEntry(e, true);
        EXPECT_EQ("10.1.1.1", s(back.connectTo));
        EXPECT_EQ("root", s(back.login));
        // The password is kept as typed, spaces and all.
        EXPECT_EQ(c.keep ? " secret " : "", s(back.password));
        EXPECT_EQ("rack 4", s(back.note));
        EXPECT_EQ("lab", s(back.group));
        EXPECT_EQ("<own>", s(back.session));
        EXPECT_EQ(c.keep, back.keepPassword);
        EXPECT_EQ(!c.noSave, back.autosave);
        EXPECT_TRUE(back.fillAgent);
        EXPECT_EQ("00:0C:42:00:00:01", s(back.agent));
    }
    // Outside advanced mode (or in an agent session) the agent stays as it is.
    nv::message e = entry("a", "b", "");
    e.setString(ADDR_AGENT, string("x"));
    AddressRowFill f = formFillFromEntry(e, false);
    EXPECT_FALSE(f.fillAgent);
    EXPECT_EQ("", s(f.agent));
    // An entry whose password is not kept fills an empty password even when one is stored.
    e.setBool(ADDR_KEEP_PASSWORD, false);
    EXPECT_EQ("", s(formFillFromEntry(e, false).password));
}

TEST(AddressForm, ConnectToAllFillsEachChildsStartFromItsEntry)
{
    nv::message start;
    start.setString(START_CONNECT_TO, string("form"));
    start.setString(START_NOTE, string("kept"));
    start.setBool(START_AUTO_RECONNECT, true);
    nv::message e = entry("10.2.2.2", "ops", "");
    e.setString(ADDR_SESSION, string("night"));
    e.setBool(ADDR_NO_SAVE_SESSION, true);
    entryToMessage(e, string("C:\\s"), start);
    EXPECT_EQ("10.2.2.2", s(start.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("ops", s(start.getString(START_LOGIN, string())));
    EXPECT_EQ("pw", s(start.getString(START_PASSWORD, string())));
    EXPECT_TRUE(start.getBool(START_SECURE, false));
    EXPECT_EQ("night", s(start.getString(START_SESSION, string())));
    EXPECT_EQ(s(sessionFilePath(string("C:\\s"), string("night"), string("10.2.2.2"))),
              s(start.getString(START_SESSION_FILE, string())));
    EXPECT_TRUE(start.getBool(START_AUTOSAVE_OFF, false));
    // What the entry does not carry stays as the window's start message had it.
    EXPECT_EQ("kept", s(start.getString(START_NOTE, string())));
    EXPECT_TRUE(start.getBool(START_AUTO_RECONNECT, false));
}

}  // namespace
