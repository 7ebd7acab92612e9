// The address book: its file (plain and encrypted), merging, import and export,
// and the files it must never write over. Encrypted and export fixtures come from
// an independent Python writer (host build), and what the book writes is read back
// by the same script.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "app/address_book.h"
#include "app/local_lists.h"
#include "app/start_ids.h"
#include "tests/app/whole_file.h"
#include "tests/link/link_fixture.h"

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <process.h>
#define makeFolder(p) _mkdir(p)
#else
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#define makeFolder(p) mkdir(p, 0700)
#endif

using namespace linkid;

namespace {

const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kIdKey = linkid::key(STD_ID, TAG_U32);
// The fixtures' master password, as UTF-8: a-umlaut, o-umlaut and the euro sign.
const char kPassword[] = "p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac";

std::string s(const string& t)
{
    return std::string(t.c_str(), t.length());
}

nv::message entry(const char* address, const char* login, const char* group = "")
{
    nv::message m;
    m.setString(ADDR_ADDRESS, string(address));
    m.setString(ADDR_LOGIN, string(login));
    m.setString(ADDR_GROUP, string(group));
    return m;
}

#ifndef _WIN32
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string fixtures(const std::string& args)
{
    return run("/usr/bin/python3 " ADDRESS_FIXTURES_PY " " + args);
}
#endif

class AddressBookTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A folder of its own that did not exist before: process ids repeat from one
        // Wine server to the next, and an earlier run's files would be read back.
        static int n = 0;
        do
            dir = std::string("addrbook_test_") + std::to_string(getpid()) + "_" + std::to_string(++n);
        while (makeFolder(dir.c_str()) != 0 && n < 100000);
        groups = new GroupList;
        sessions = new SessionList;
        book = new AddressBook(groups, sessions);
        client = createHandler(&hooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        client = nullptr;
        book = nullptr;
        groups = nullptr;
        sessions = nullptr;
        LinkTest::TearDown();
    }
    std::string file(const char* name) { return dir + "/" + name; }
    nv::message ask(uint32_t cmd, nv::message q)
    {
        Reference<RecordingListener> l(new RecordingListener);
        const uint32_t p[] = {0, LOCAL_ADDRESS_BOOK, 0xFFFFFFFF};
        client->requestCmd(cmd, p, q, l, 0);
        advanceFakeTime(0);
        return l->got.empty() ? nv::message() : l->got[0];
    }
    bool openFile(const std::string& path, const char* master)
    {
        nv::message q;
        q.setString(ADDRBOOK_PATH, string(path.c_str()));
        q.setString(ADDRBOOK_MASTER, string(master));
        nv::message r = ask(ADDRBOOK_OPEN, q);
        EXPECT_TRUE(r.hasBool(ADDRBOOK_LOCKED));
        return r.getBool(ADDRBOOK_LOCKED, false);
    }
    nv::message setMaster(const char* master)
    {
        nv::message q;
        q.setString(ADDRBOOK_MASTER, string(master));
        return ask(ADDRBOOK_SET_MASTER, q);
    }
    nv::message add(const nv::message& e) { return ask(CMD_ADDOBJ, e); }
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        nv::message r = ask(CMD_GETALL, nv::message());
        const vector<nv::bytes>& objs = r.getMessageArrayRef(kObjs);
        for (size_t i = 0; i < objs.size(); ++i) {
            nv::message m(objs[i].data(), (uint32_t)objs[i].size());
            out.push_back(s(m.getString(ADDR_ADDRESS, string())) + "|" +
                          s(m.getString(ADDR_LOGIN, string())));
        }
        return out;
    }
    // Lets the 100 ms save run.
    void settle() { advanceFakeTime(150); }

    std::string dir;
    Reference<GroupList> groups;
    Reference<SessionList> sessions;
    Reference<AddressBook> book;
    RecordingHooks hooks;
    Reference<IHandler> client;
};

TEST_F(AddressBookTest, SameAddressAndLoginIsOneEntryAndChangesSaveOnceAfter100ms)
{
    std::string path = file("a.cdb");
    EXPECT_FALSE(openFile(path, ""));
    uint32_t first = add(entry("10.0.0.1", "admin", "core")).getU32(kIdKey, 0);
    EXPECT_NE(0u, first);
    // Same address, another login: a second entry.
    uint32_t second = add(entry("10.0.0.1", "guest", "core")).getU32(kIdKey, 0);
    EXPECT_NE(first, second);
    nv::message changed = entry("10.0.0.1", "admin", "edge");
    changed.setString(ADDR_NOTE, string("moved"));
    EXPECT_EQ(first, add(changed).getU32(kIdKey, 0));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.1|guest"}), listed());
    EXPECT_EQ(1u, groups->useCount(string("core")));
    EXPECT_EQ(1u, groups->useCount(string("edge")));
    EXPECT_EQ(s(book->findObject(first)->getString(ADDR_SESSION, string())), "<own>");

    // Nothing written before the timer; one write after it.
    EXPECT_TRUE(book->isSavePending());
    EXPECT_EQ("", readAll(path));
    settle();
    EXPECT_FALSE(book->isSavePending());
    std::string bytes = readAll(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string("\x0d\xf0\x1d\xc0", 4), bytes.substr(0, 4));

    // Read back, the entries come in id order with new ids.
    Reference<AddressBook> again(new AddressBook(nullptr, nullptr));
    EXPECT_EQ(ADDRFILE_READ, again->readFile(string(path.c_str()), string(), true));
    std::vector<uint32_t> ids = again->objectIds();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ("moved", s(again->findObject(ids[0])->getString(ADDR_NOTE, string())));

    nv::message gone;
    gone.setU32(kIdKey, second);
    EXPECT_EQ(0u, ask(CMD_REMOVEOBJ, gone).getU32(kStatus, 0));
    nv::message unknown = ask(CMD_REMOVEOBJ, gone);
    EXPECT_EQ(ERROR_UNKNOWNID, unknown.getU32(kErrno, 0));
    EXPECT_EQ(ERROR_NOTIMP, ask(CMD_SETOBJ, gone).getU32(kErrno, 0));
    EXPECT_EQ(ERROR_NOTIMP, ask(99, nv::message()).getU32(kErrno, 0));
}

TEST_F(AddressBookTest, EncryptedFilesStartWithTheirMagicAndAFreshNonce)
{
    std::string path = file("e.cdb");
    EXPECT_FALSE(openFile(path, kPassword));
    add(entry("10.0.0.7", "admin"));
    settle();
    std::string one = readAll(path);
    ASSERT_GE(one.size(), 40u);
    EXPECT_EQ(std::string("\x0d\xf0\x11\x40", 4), one.substr(0, 4));
    add(entry("10.0.0.8", "admin"));
    settle();
    std::string two = readAll(path);
    // Each write draws its own nonce: two files under one password never share a
    // key stream.
    EXPECT_NE(one.substr(4, 32), two.substr(4, 32));

    // The wrong password and none: locked, empty, and the file stays as it is
    // whatever is done to the list.
    EXPECT_TRUE(openFile(path, "p\xc3\xa4ssword"));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(openFile(path, ""));
    EXPECT_TRUE(book->isLocked());
    add(entry("10.0.0.9", "admin"));
    settle();
    book->save(true);
    EXPECT_EQ(two, readAll(path));
    // A wrong unlock fails; the right one opens the list.
    EXPECT_EQ(ERROR_FAILED, setMaster("nope").getU32(kErrno, 0));
    EXPECT_TRUE(book->isLocked());
    nv::message ok = setMaster(kPassword);
    EXPECT_FALSE(ok.hasU32(kErrno));
    EXPECT_FALSE(book->isLocked());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.7|admin", "10.0.0.8|admin"}), listed());

    // An empty master password on an open list rewrites it in plain form.
    EXPECT_FALSE(setMaster("").hasU32(kErrno));
    EXPECT_EQ(std::string("\x0d\xf0\x1d\xc0", 4), readAll(path).substr(0, 4));
    // A plain file opened with a password is written encrypted next time.
    EXPECT_FALSE(openFile(path, "x"));
    add(entry("10.0.0.10", "admin"));
    settle();
    EXPECT_EQ(std::string("\x0d\xf0\x11\x40", 4), readAll(path).substr(0, 4));
}

#ifndef _WIN32
TEST_F(AddressBookTest, FilesOfAnIndependentWriterOpenAndWhatTheBookWritesReadsBack)
{
    fixtures("write " + dir);
    // The encrypted fixture under its non-ASCII password (UTF-8 bytes).
    EXPECT_FALSE(openFile(file("encrypted.cdb"), kPassword));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.1|guest", "00:0C:42:01:02:03|admin"}),
              listed());
    EXPECT_TRUE(openFile(file("encrypted.cdb"), "passw\xc3\xb6rd"));
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(openFile(file("plain.cdb"), ""));
    EXPECT_EQ(3u, listed().size());

    // The book's encrypted file, read by the independent reader.
    std::string mine = file("mine.cdb");
    nv::message q;
    q.setString(ADDRBOOK_PATH, string(mine.c_str()));
    q.setString(ADDRBOOK_MASTER, string(kPassword));
    ask(ADDRBOOK_WRITE_TO, q);
    EXPECT_EQ("10.0.0.1|admin|lab\n10.0.0.1|guest|\n00:0C:42:01:02:03|admin|switch\n",
              fixtures("decrypt " + mine + " '" + kPassword + "'"));

    // Import: the export fixture's defaults, and the encrypted list adds nothing.
    EXPECT_FALSE(openFile(file("new.cdb"), ""));
    q = nv::message();
    q.setString(ADDRBOOK_PATH, string(file("encrypted.cdb").c_str()));
    EXPECT_EQ("It is an address list encrypted with a master password: open it with File, Open.",
              s(ask(ADDRBOOK_IMPORT, q).getString(kErrStr, string())));
    EXPECT_TRUE(listed().empty());
    q.setString(ADDRBOOK_PATH, string(file("export.rvx").c_str()));
    EXPECT_FALSE(ask(ADDRBOOK_IMPORT, q).hasU32(kErrno));
    ask(ADDRBOOK_IMPORT, q);
    EXPECT_EQ((std::vector<std::string>{"192.168.88.1|admin", "192.168.88.2|admin", "|ops"}), listed());
    std::vector<uint32_t> ids = book->objectIds();
    const nv::message* full = book->findObject(ids[0]);
    EXPECT_EQ("pw1", s(full->getString(ADDR_PASSWORD, string())));
    EXPECT_FALSE(full->getBool(ADDR_SECURE, true));
    EXPECT_TRUE(full->getBool(ADDR_KEEP_PASSWORD, false));
    EXPECT_EQ("g1", s(full->getString(ADDR_GROUP, string())));
    const nv::message* bare = book->findObject(ids[1]);
    EXPECT_TRUE(bare->getBool(ADDR_SECURE, false));
    EXPECT_TRUE(bare->getBool(ADDR_KEEP_PASSWORD, false));
    EXPECT_EQ("<own>", s(bare->getString(ADDR_SESSION, string())));
    settle();
    EXPECT_EQ(std::string("\x0d\xf0\x1d\xc0", 4), readAll(file("new.cdb")).substr(0, 4));

    // Export with and without passwords, read by the independent reader.
    nv::message noKeep = entry("10.1.1.1", "admin");
    noKeep.setString(ADDR_PASSWORD, string("typed"));
    noKeep.setBool(ADDR_KEEP_PASSWORD, false);
    add(noKeep);
    q = nv::message();
    q.setString(ADDRBOOK_PATH, string(file("with.rvx").c_str()));
    q.setBool(ADDRBOOK_WITH_PASSWORDS, true);
    ask(ADDRBOOK_EXPORT, q);
    EXPECT_EQ(std::string("\x0f\x10\xc0\xbe", 4), readAll(file("with.rvx")).substr(0, 4));
    EXPECT_EQ(
        "group=g1;host=192.168.88.1;keep-pwd=01;login=admin;note=office;pwd=pw1;secure-mode=00;type=addr\n"
        "group=;host=192.168.88.2;keep-pwd=01;login=admin;note=;pwd=;secure-mode=01;type=addr\n"
        "group=;host=;keep-pwd=01;login=ops;note=;pwd=;secure-mode=01;type=addr\n"
        "group=;host=10.1.1.1;keep-pwd=00;login=admin;note=;secure-mode=00;type=addr\n",
        fixtures("export " + file("with.rvx")));
    q.setString(ADDRBOOK_PATH, string(file("without.rvx").c_str()));
    q.setBool(ADDRBOOK_WITH_PASSWORDS, false);
    ask(ADDRBOOK_EXPORT, q);
    std::string without = fixtures("export " + file("without.rvx"));
    EXPECT_EQ(std::string::npos, without.find(";pwd="));
    EXPECT_EQ(4u, (size_t)std::count(without.begin(), without.end(), '\n'));
    EXPECT_EQ(std::string::npos, without.find("keep-pwd=01"));
}

TEST_F(AddressBookTest, AFullDiskLeavesTheOldFileWhole)
{
    std::string path = file("full.cdb");
    EXPECT_FALSE(openFile(path, ""));
    add(entry("10.0.0.1", "admin"));
    settle();
    std::string before = readAll(path);
    ASSERT_FALSE(before.empty());
    nv::message exportTo;
    exportTo.setString(ADDRBOOK_PATH, string(file("out.rvx").c_str()));
    EXPECT_FALSE(ask(ADDRBOOK_EXPORT, exportTo).hasU32(kErrno));
    std::string exported = readAll(file("out.rvx"));
    ASSERT_FALSE(exported.empty());
    nv::message big = entry("10.0.0.2", "admin");
    big.setString(ADDR_NOTE, string(std::string(20000, 'n').c_str()));
    add(big);
    // Writes past 4 KiB fail as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    settle();
    // An export that does not fit says so and leaves the one that was there.
    nv::message exportReply = ask(ADDRBOOK_EXPORT, exportTo);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(ERROR_FAILED, exportReply.getU32(kErrno, 0));
    EXPECT_EQ(exported, readAll(file("out.rvx")));
    EXPECT_EQ(before, readAll(path));
    EXPECT_EQ("Could not save configuration", s(book->getErrorText()));
    nv::message r = ask(CMD_GETALL, nv::message());
    vector<string> errors = r.getStringArray(ADDRBOOK_ERRORS);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("Could not save configuration", s(errors[0]));
    // No temporary file is left beside it.
    int files = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        files += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(2, files);
    // The next save that works clears the error.
    add(entry("10.0.0.3", "admin"));
    settle();
    EXPECT_EQ("", s(book->getErrorText()));
}
#endif

TEST_F(AddressBookTest, FilesThatAreNotAddressListsAreNeverSavedOver)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool locked;
    };
    std::string encryptedHead = std::string("\x0d\xf0\x11\x40", 4) + std::string(10, 'x');
    std::string cutEntry = std::string("\x0d\xf0\x1d\xc0\x20\x00\x00\x00M2", 10);
    std::string tooLong = std::string("\x0d\xf0\x1d\xc0\x00\x00\x01\x00", 8) + std::string(70000, 'z');
    std::string exportFile =
        std::string("\x0f\x10\xc0\xbe\x09\x00\x04typeaddr\x08\x00\x04hostrtr\x00\x00", 27);
    const Case cases[] = {
        {"text", "hello, this is not an address list", true}, {"short", "\x0d\xf0", true},
        {"encrypted cut in the nonce", encryptedHead, true},  {"cut inside an entry", cutEntry, true},
        {"entry length over the limit", tooLong, true},       {"export file", exportFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("foreign.cdb");
        writeAll(path, c.bytes);
        EXPECT_EQ(c.locked, openFile(path, ""));
        EXPECT_TRUE(book->isReadOnly());
        EXPECT_FALSE(book->getErrorText().empty());
        add(entry("10.9.9.9", "admin"));
        settle();
        book->save(true);
        // Even with a master password given, the file is not an encrypted list.
        EXPECT_EQ(c.locked, openFile(path, "secret"));
        settle();
        EXPECT_EQ(c.bytes, readAll(path));
    }
    // The export file's entry was read as an import.
    EXPECT_EQ((std::vector<std::string>{"rtr|admin"}), listed());
}

TEST_F(AddressBookTest, AnEmptyFileStartsANewListUnderTheCurrentPassword)
{
    std::string path = file("new.cdb");
    writeAll(path, "");
    EXPECT_FALSE(openFile(path, "secret"));
    EXPECT_FALSE(book->isReadOnly());
    add(entry("10.0.0.1", "admin"));
    settle();
    EXPECT_EQ(std::string("\x0d\xf0\x11\x40", 4), readAll(path).substr(0, 4));
    EXPECT_FALSE(openFile(path, "secret"));
    EXPECT_EQ(1u, listed().size());
}

TEST_F(AddressBookTest, AnotherPasswordOnDiskIsAskedForAndNeverOverwritten)
{
    std::string path = file("shared.cdb");
    EXPECT_FALSE(openFile(path, "one"));
    add(entry("10.0.0.1", "admin"));
    settle();
    // Another instance changes the file's master password.
    Reference<AddressBook> other(new AddressBook(nullptr, nullptr));
    other->readFile(string(path.c_str()), string("one"), true);
    other->addOrUpdate(entry("10.0.0.2", "admin"));
    ASSERT_TRUE(other->writeFile(string(path.c_str()), string("two")));
    std::string theirs = readAll(path);

    add(entry("10.0.0.3", "admin"));
    settle();
    EXPECT_TRUE(book->needsMasterPassword());
    EXPECT_EQ(theirs, readAll(path));
    EXPECT_TRUE(ask(CMD_GETALL, nv::message()).getBool(ADDRBOOK_LOCKED, false));
    // A wrong password is refused and changes nothing.
    EXPECT_EQ(ERROR_FAILED, setMaster("three").getU32(kErrno, 0));
    EXPECT_EQ(theirs, readAll(path));
    // The matching one writes this list under it.
    EXPECT_FALSE(setMaster("two").hasU32(kErrno));
    EXPECT_FALSE(book->needsMasterPassword());
    EXPECT_FALSE(ask(CMD_GETALL, nv::message()).hasBool(ADDRBOOK_LOCKED));
    Reference<AddressBook> check(new AddressBook(nullptr, nullptr));
    EXPECT_EQ(ADDRFILE_READ, check->readFile(string(path.c_str()), string("two"), true));
    EXPECT_EQ(2u, check->objectCount());
}

TEST_F(AddressBookTest, AnEntryTooLongForTheFileIsRefusedWhenMade)
{
    std::string path = file("long.cdb");
    EXPECT_FALSE(openFile(path, ""));
    add(entry("10.0.0.1", "admin"));
    nv::message big = entry("10.0.0.2", "admin");
    std::string part(30000, 'x');
    big.setString(ADDR_NOTE, string(part.c_str()));
    big.setString(ADDR_PASSWORD, string(part.c_str()));
    big.setString(ADDR_GROUP, string(part.c_str()));
    nv::message r = add(big);
    EXPECT_EQ(ERROR_TOOBIG, r.getU32(kErrno, 0));
    EXPECT_FALSE(r.getString(kErrStr, string()).empty());
    add(entry("10.0.0.3", "admin"));
    settle();
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.3|admin"}), listed());
    // Every entry written reads back.
    EXPECT_FALSE(openFile(path, ""));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.3|admin"}), listed());
}

// The text the list replies carry for the window's status line.
std::string shownError(const nv::message& reply)
{
    vector<string> errors = reply.getStringArray(ADDRBOOK_ERRORS);
    return errors.size() ? s(errors[0]) : std::string();
}

// A plain address-list file of these entries, each as its length and bytes.
std::string plainFile(const std::vector<std::string>& entries)
{
    std::string bytes("\x0d\xf0\x1d\xc0", 4);
    for (const std::string& e : entries) {
        uint32_t n = (uint32_t)e.size();
        bytes += std::string{(char)n, (char)(n >> 8), (char)(n >> 16), (char)(n >> 24)};
        bytes += e;
    }
    return bytes;
}

std::string flat(const nv::message& m)
{
    nv::bytes b = nv::flatten(m);
    return std::string((const char*)b.data(), b.size());
}

// An entry as another writer stores it (no ids, no session name), padded by its
// note to exactly size bytes.
std::string entryOfSize(const char* address, size_t size)
{
    nv::message m = entry(address, "admin");
    // The note's length field grows with it: step towards the size until it is met.
    std::string note;
    for (int i = 0; i < 10; ++i) {
        m.setString(ADDR_NOTE, string(note.c_str(), (uint32_t)note.size()));
        size_t now = nv::flatten(m).size();
        if (now == size)
            break;
        if (now < size)
            note.append(size - now, 'n');
        else
            note.resize(note.size() - (now - size));
    }
    return flat(m);
}

TEST_F(AddressBookTest, AnEntryTheFileHeldAtTheLimitIsKeptAndWrittenBack)
{
    // Entries read are kept as they were, whatever their size once given ids and a
    // session name; the next save writes them back, and only an import refuses one.
    for (size_t size : {(size_t)kMaxAddressEntry - 20, (size_t)kMaxAddressEntry}) {
        SCOPED_TRACE(size);
        std::string path = file("limit.cdb");
        std::string big = entryOfSize("10.0.0.2", size);
        ASSERT_EQ(size, big.size());
        writeAll(path, plainFile({flat(entry("10.0.0.1", "admin")), big, flat(entry("10.0.0.3", "admin"))}));
        EXPECT_FALSE(openFile(path, ""));
        EXPECT_FALSE(book->isReadOnly());
        EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.2|admin", "10.0.0.3|admin"}), listed());
        add(entry("10.0.0.4", "admin"));
        settle();
        EXPECT_EQ("", s(book->getErrorText()));
        EXPECT_FALSE(openFile(path, ""));
        EXPECT_EQ(4u, listed().size());
        const nv::message* kept = book->findObject(book->objectIds()[1]);
        ASSERT_TRUE(kept);
        EXPECT_EQ(s(nv::message((const unsigned char*)big.data(), (uint32_t)big.size())
                        .getString(ADDR_NOTE, string())),
                  s(kept->getString(ADDR_NOTE, string())));

        // Imported into another list it is a new entry made here: refused, and said.
        EXPECT_FALSE(openFile(file("other.cdb"), ""));
        nv::message q;
        q.setString(ADDRBOOK_PATH, string(path.c_str()));
        ask(ADDRBOOK_IMPORT, q);
        EXPECT_EQ(3u, listed().size());
        EXPECT_EQ("1 entry not imported: damaged or too long", shownError(ask(CMD_GETALL, nv::message())));
        settle();
        EXPECT_EQ("1 entry not imported: damaged or too long", shownError(ask(CMD_GETALL, nv::message())));
    }
}

TEST_F(AddressBookTest, ADamagedEntryIsSkippedTheRestReadAndTheListNeverSavedOver)
{
    std::string path = file("damaged.cdb");
    std::string damaged("\xff\xffnot an entry", 14);
    nv::message probe;
    ASSERT_FALSE(probe.parse((const unsigned char*)damaged.data(), (uint32_t)damaged.size()));
    std::string bytes =
        plainFile({flat(entry("10.0.0.1", "admin")), damaged, flat(entry("10.0.0.2", "admin")), damaged,
                   flat(entry("10.0.0.3", "admin"))});
    writeAll(path, bytes);
    EXPECT_FALSE(openFile(path, ""));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.2|admin", "10.0.0.3|admin"}), listed());
    EXPECT_EQ(2u, book->skippedOnLastRead());
    EXPECT_TRUE(book->isReadOnly());
    EXPECT_EQ("2 entries could not be read: the list is not saved over",
              shownError(ask(CMD_GETALL, nv::message())));
    add(entry("10.0.0.4", "admin"));
    settle();
    book->save(true);
    EXPECT_EQ(bytes, readAll(path));
    // Save As still writes what was read (and what was added) elsewhere.
    nv::message q;
    q.setString(ADDRBOOK_PATH, string(file("copy.cdb").c_str()));
    EXPECT_FALSE(ask(ADDRBOOK_WRITE_TO, q).hasU32(kErrno));
    Reference<AddressBook> copy(new AddressBook(nullptr, nullptr));
    EXPECT_EQ(ADDRFILE_READ, copy->readFile(string(file("copy.cdb").c_str()), string(), true));
    EXPECT_EQ(4u, copy->objectCount());

    // Import takes every entry that parses, and says how many it left out.
    EXPECT_FALSE(openFile(file("fresh.cdb"), ""));
    EXPECT_EQ("", shownError(ask(CMD_GETALL, nv::message())));
    q.setString(ADDRBOOK_PATH, string(path.c_str()));
    ask(ADDRBOOK_IMPORT, q);
    EXPECT_EQ(3u, listed().size());
    EXPECT_EQ("2 entries not imported: damaged or too long", shownError(ask(CMD_GETALL, nv::message())));
}

#ifdef _WIN32
// Another program holds the file open and shares nothing.
struct HeldFile {
    explicit HeldFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {}
    ~HeldFile() { CloseHandle(handle); }
    bool held() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE handle;
};
#else
// The file's rights let nobody read it (root reads it all the same).
struct HeldFile {
    explicit HeldFile(const std::string& path) : path(path) { chmod(path.c_str(), 0); }
    ~HeldFile() { chmod(path.c_str(), 0600); }
    bool held() const { return geteuid() != 0; }
    std::string path;
};
#endif

TEST_F(AddressBookTest, AListThatCannotBeReadNowIsLockedNotTakenForANewOne)
{
    std::string path = file("held.cdb");
    EXPECT_FALSE(openFile(path, ""));
    add(entry("10.0.0.1", "admin"));
    add(entry("10.0.0.2", "admin"));
    settle();
    std::string before = readAll(path);
    {
        HeldFile held(path);
        if (!held.held())
            GTEST_SKIP() << "the file cannot be kept from this user";
        nv::message q;
        q.setString(ADDRBOOK_PATH, string(path.c_str()));
        nv::message r = ask(ADDRBOOK_OPEN, q);
        EXPECT_TRUE(r.getBool(ADDRBOOK_LOCKED, false));
        EXPECT_TRUE(r.getBool(ADDRBOOK_UNREADABLE, false));
        EXPECT_TRUE(book->isLocked());
        EXPECT_FALSE(shownError(ask(CMD_GETALL, nv::message())).empty());
        add(entry("10.0.0.3", "admin"));
        settle();
        book->save(true);
    }
    EXPECT_EQ(before, readAll(path));
    // Once it can be read, the unlock (or the next open) shows it whole.
    EXPECT_FALSE(setMaster("").hasU32(kErrno));
    EXPECT_FALSE(book->isLocked());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1|admin", "10.0.0.2|admin"}), listed());
    // A file that is not there is a new list.
    nv::message q;
    q.setString(ADDRBOOK_PATH, string(file("none.cdb").c_str()));
    nv::message r = ask(ADDRBOOK_OPEN, q);
    EXPECT_FALSE(r.getBool(ADDRBOOK_LOCKED, true));
    EXPECT_FALSE(r.hasBool(ADDRBOOK_UNREADABLE));
}

// Makes the file look last written that many seconds ago.
void age(const std::string& path, unsigned seconds)
{
#ifdef _WIN32
    HANDLE h =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= (ULONGLONG)seconds * 10000000u;
    FILETIME then = {t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &then);
    CloseHandle(h);
#else
    struct utimbuf times;
    times.actime = times.modtime = time(nullptr) - seconds;
    utime(path.c_str(), &times);
#endif
}

bool present(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

TEST_F(AddressBookTest, ASaveRemovesOnlyItsOwnTemporariesLeftByAKilledSave)
{
    // What a save killed before its rename leaves (the temporary-file pattern of
    // each system), beside files that are not ours or may be a save going on now.
#ifdef _WIN32
    const char* names[] = {"vor1A2B.tmp", "vorC3.tmp",  "vor4D5E.tmp",
                           "vor6F70.tmp", "vorbis.tmp", "vor99.txt"};
#else
    const char* names[] = {"vorA1b2C3", "vorD4e5F6", "vorG7h8I9", "vorJ0k1L2", "vorbis.ogg", "vorM3n4O5.x"};
#endif
    struct Case {
        std::string bytes;
        unsigned age;
        bool removed;
    } cases[] = {
        {plainFile({flat(entry("10.0.0.1", "admin"))}).substr(0, 9), 3600, true},  // cut short
        {"", 3600, true},                                                          // made, never written
        {plainFile({}), 5, false},                                                 // another save going on
        {"another program's notes", 3600, false},
        {plainFile({}), 3600, false},  // not our name
        {plainFile({}), 3600, false},
    };
    for (size_t i = 0; i < 6; ++i) {
        writeAll(file(names[i]), cases[i].bytes);
        age(file(names[i]), cases[i].age);
    }
    std::string path = file("list.cdb");
    EXPECT_FALSE(openFile(path, ""));
    add(entry("10.0.0.1", "admin"));
    settle();
    EXPECT_EQ(plainFile({}).substr(0, 4), readAll(path).substr(0, 4));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(!cases[i].removed, present(file(names[i]))) << names[i];
}

TEST_F(AddressBookTest, TheAgentFilterShowsOnlyMacEntriesOfThatAgent)
{
    EXPECT_FALSE(openFile(file("f.cdb"), ""));
    add(entry("10.0.0.1", "admin"));
    nv::message other = entry("00:0C:42:00:00:01", "admin");
    other.setString(ADDR_AGENT, string("10.0.0.99"));
    add(other);
    nv::message mine = entry("00:0C:42:00:00:02", "admin");
    mine.setString(ADDR_AGENT, string("10.0.0.5"));
    add(mine);
    add(entry("00:0C:42:00:00:03", "admin"));
    add(entry("00:00:00:00:00:00", "admin"));
    nv::message q;
    q.setString(ADDRBOOK_AGENT, string("10.0.0.5"));
    ask(ADDRBOOK_AGENT_FILTER, q);
    EXPECT_EQ((std::vector<std::string>{"00:0C:42:00:00:02|admin", "00:0C:42:00:00:03|admin"}), listed());
    ask(ADDRBOOK_AGENT_FILTER, nv::message());
    EXPECT_EQ(5u, listed().size());
}

}  // namespace
