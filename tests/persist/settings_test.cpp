// The settings store and its file: ids, the byte-exact file against one written
// apart (make_settings_fixture.py), damaged files, and saves that cannot finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef _WIN32
#include <direct.h>
// The Windows call takes no mode argument, so the macro pair lets the tests make a folder the same
// way on both systems.
#define makeDir(p) _mkdir(p)
#define removeDir(p) _rmdir(p)
#else
#include <sys/stat.h>
#include <unistd.h>
#define makeDir(p) mkdir(p, 0777)
#define removeDir(p) rmdir(p)
#endif

#include "tests/gdi/log_capture.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// The length goes along explicitly, so zero bytes inside the text do not end it early.
string S(std::string const& s)
{
    return string(s.data(), (uint32_t)s.size());
}

std::string str(string const* s)
{
    return s ? std::string(s->data(), s->size()) : std::string("<none>");
}

std::string scratch(std::string const& name)
{
    // The result is ignored on purpose: after the first test the folder exists already and the
    // call fails harmlessly.
    makeDir(SCRATCH_DIR);
    return std::string(SCRATCH_DIR) + "/" + name;
}

bool exists(std::string const& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

Bytes readFile(std::string const& path)
{
    Bytes b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return b;
    // An int, not a char: a byte 0xff in the file must stay different from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back((unsigned char)c);
    fclose(f);
    return b;
}

void writeFile(std::string const& path, Bytes const& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A fatal assertion leaves just this helper; the calling test goes on and then fails on what
    // it reads.
    ASSERT_TRUE(f) << path;
    // An empty vector may have a null data pointer. Opening with "wb" has already made the
    // zero-length file that the empty cases need.
    if (!b.empty())
        fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// Builds the bytes of one record by hand, apart from the code under test. Each entry is a two-byte
// length, low byte first, then a one-byte key length, the key and the value; the length counts the
// key length byte too. A zero length ends the record. {"a", "x"} gives length 1 + 1 + 1 = 3, so 03
// 00 01 'a' 'x' 00 00. Keys must stay within 255 bytes and an entry within 65535.
Bytes record(std::vector<std::pair<std::string, std::string>> const& entries)
{
    Bytes b;
    for (auto const& e : entries) {
        unsigned len = (unsigned)(e.first.size() + e.second.size() + 1);
        b.push_back((unsigned char)len);
        b.push_back((unsigned char)(len >> 8));
        b.push_back((unsigned char)e.first.size());
        b.insert(b.end(), e.first.begin(), e.first.end());
        b.insert(b.end(), e.second.begin(), e.second.end());
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Four bytes, low byte first: id 3 is 03 00 00 00. The braces build the string from a list of
// characters, so the zeros are kept.
std::string id32(unsigned id)
{
    return std::string({(char)id, (char)(id >> 8), (char)(id >> 16), (char)(id >> 24)});
}

std::vector<unsigned> ids()
{
    vector<unsigned> v = settingsIds();
    return std::vector<unsigned>(v.begin(), v.end());
}

// The store is shared by the whole process, so it is released on both sides of a test; otherwise
// ids and the remembered path would leak from one test into the next.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { releaseSettings(); }
    void TearDown() override { releaseSettings(); }
};

TEST_F(Settings, NewStoreHoldsAnEmptyRecordZero)
{
    // The first request creates record 0 with the flags passed in, while asking for the unknown id
    // 7 below gives null and adds nothing to the id list.
    IMessage* zero = getSettings(SETTINGS_MAIN, nullptr, 9);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->pack(nullptr, 0), 0u) << "empty";
    EXPECT_EQ(settingsFlags(0), 9u);
    EXPECT_EQ(getSettings(7, nullptr, 1), nullptr);
    EXPECT_EQ(ids(), std::vector<unsigned>({0}));
    unsigned id = 0;
    IMessage* fresh = getSettings(SETTINGS_NEW, &id, 3);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(getSettings(1, nullptr, 3), fresh);
    Reference<IMessage> mine(createMessage());
    EXPECT_EQ(registerSettings(mine, 5), 2u);
    removeSettings(1);
    // Removing an id that was never given out changes nothing.
    removeSettings(99);
    EXPECT_EQ(ids(), std::vector<unsigned>({0, 2}));
    EXPECT_EQ(registerSettings(createMessage(), 0), 3u) << "ids are not handed out again at once";
}

TEST_F(Settings, ReadsTheIndependentlyWrittenFileAndWritesItBackByteForByte)
{
    readSettingsFile(SETTINGS_FIXTURE);
    EXPECT_EQ(ids(), std::vector<unsigned>({0, 1, 5}));
    IMessage* zero = getSettings(0, nullptr, 0);
    EXPECT_EQ(str(zero->get("pwd")), "hunter2");
    // The length 3 is needed because the value starts with a zero byte, where a plain literal
    // would end.
    EXPECT_EQ(str(zero->get("\xe9t\xe9")), std::string("\x00\x01\xff", 3));
    ASSERT_TRUE(zero->get("empty"));
    EXPECT_EQ(zero->get("empty")->size(), 0u);
    Rect pos;
    EXPECT_TRUE(unpackRect(zero->get("pos"), pos));
    EXPECT_EQ(pos.right, 500);
    vector<unsigned> cols;
    EXPECT_TRUE(unpackArray16(getSettings(1, nullptr, 0)->get("cols"), cols));
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[2], 65535u);
    // 255 bytes is the longest key a one-byte key length can hold.
    EXPECT_EQ(getSettings(5, nullptr, 0)->get(S(std::string(255, 'k')))->size(), 1000u);

    std::string out = scratch("roundtrip.vor");
    EXPECT_TRUE(writeSettingsFile(S(out)));
    EXPECT_EQ(readFile(out), readFile(SETTINGS_FIXTURE));
    string saved = settingsPath();
    EXPECT_EQ(str(&saved), out);
    // After a load, new ids skip those in use.
    EXPECT_EQ(registerSettings(createMessage(), 0), 2u);
    // With 0, 1 and 5 loaded, the gap 2 to 4 is filled first and then 5 is stepped over.
    EXPECT_EQ(registerSettings(createMessage(), 0), 3u);
    EXPECT_EQ(registerSettings(createMessage(), 0), 4u);
    EXPECT_EQ(registerSettings(createMessage(), 0), 6u);
}

TEST_F(Settings, SaveWritesRecordZeroFirstWithIdsAndAnEmptyPathReusesTheLast)
{
    EXPECT_FALSE(writeSettingsFile(string())) << "no path yet: nothing written";
    getSettings(0, nullptr, 0)->set("a", "x");
    unsigned id;
    getSettings(SETTINGS_NEW, &id, 0)->set("b", "y");
    std::string out = scratch("order.vor");
    ASSERT_TRUE(writeSettingsFile(S(out)));
    // The save adds the id as an ordinary entry. It stands after "a" and "b" here but before "k"
    // in the folder test below, so its place does not follow the order of the set calls.
    Bytes expect = record({{"a", "x"}, {"id", id32(0)}});
    Bytes second = record({{"b", "y"}, {"id", id32(1)}});
    expect.insert(expect.end(), second.begin(), second.end());
    EXPECT_EQ(readFile(out), expect);
    getSettings(1, nullptr, 0)->set("b", "z");
    ASSERT_TRUE(writeSettingsFile(string()));
    // Reading back from the explicit path proves that the save with an empty path went to the same
    // file.
    readSettingsFile(S(out));
    EXPECT_EQ(str(getSettings(1, nullptr, 0)->get("b")), "z");
}

TEST_F(Settings, IdsFromTheFile)
{
    std::string path = scratch("ids.vor");
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        std::vector<unsigned> ids;
        const char* firstValueOf0;
    } cases[] = {
        {"2-byte id is record 0",
         {record({{"id", std::string("\x05\x00", 2)}, {"v", "short"}}),
          record({{"id", id32(0)}, {"v", "later"}})},
         {0},
         "short"},
        {"first of an id wins",
         {record({{"id", id32(3)}, {"v", "one"}}), record({{"id", id32(3)}, {"v", "two"}})},
         {0, 3},
         nullptr},
        {"no id: dropped, the next read",
         {record({{"v", "none"}}), record({{"id", id32(2)}})},
         {0, 2},
         nullptr},
        {"zero-length file", {}, {0}, nullptr},
    };
    // In the first case the two-byte id holds 5 yet the record becomes record 0, so the later
    // record with a full id 0 is the duplicate and loses.
    for (Case const& c : cases) {
        Bytes all;
        for (auto const& r : c.records)
            all.insert(all.end(), r.begin(), r.end());
        writeFile(path, all);
        LogCapture log;
        readSettingsFile(S(path));
        EXPECT_EQ(ids(), c.ids) << c.name;
        if (c.firstValueOf0) {
            EXPECT_EQ(str(getSettings(0, nullptr, 0)->get("v")), c.firstValueOf0) << c.name;
        }
    }
    // A missing file still leaves record 0, and its path is remembered like that of a file that
    // was read.
    readSettingsFile(S(path + ".missing"));
    EXPECT_EQ(ids(), std::vector<unsigned>({0}));
    string remembered = settingsPath();
    EXPECT_EQ(str(&remembered), path + ".missing");
    // The table above compares values for record 0 alone, so which of two records with id 3 wins
    // is checked here by its value.
    Bytes twice = record({{"id", id32(3)}, {"v", "one"}});
    Bytes b = record({{"id", id32(3)}, {"v", "two"}});
    twice.insert(twice.end(), b.begin(), b.end());
    writeFile(path, twice);
    readSettingsFile(S(path));
    EXPECT_EQ(str(getSettings(3, nullptr, 0)->get("v")), "one");
}

TEST_F(Settings, EveryCutOfTheFileLoadsWhatCameBeforeTheCut)
{
    // A file cut anywhere (a full disk of an older program, a broken copy) loads
    // without harm: the records before the cut, record 0 always.
    Bytes whole = readFile(SETTINGS_FIXTURE);
    ASSERT_GT(whole.size(), 100u);
    std::string path = scratch("cut.vor");
    // Every length up to 200 is tried, so cuts fall inside lengths, keys and values; after that,
    // steps of 37 keep the number of loads small.
    for (size_t n = 0; n <= whole.size(); n += (n < 200 ? 1 : 37)) {
        writeFile(path, Bytes(whole.begin(), whole.begin() + n));
        readSettingsFile(S(path));
        std::vector<unsigned> got = ids();
        // Fatal, because got[0] on an empty vector is undefined.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], 0u) << n;
        EXPECT_LE(got.size(), 3u) << n;
    }
}

TEST_F(Settings, SaveReplacesAnEmptyFolderAndMakesMissingFolders)
{
    std::string dirPath = scratch("was_a_folder.vor");
    // Clears the file an earlier run saved under this name, so that the folder can be made.
    remove(dirPath.c_str());
    ASSERT_EQ(makeDir(dirPath.c_str()), 0);
    getSettings(0, nullptr, 0)->set("k", "v");
    EXPECT_TRUE(writeSettingsFile(S(dirPath)));
    EXPECT_EQ(readFile(dirPath), record({{"id", id32(0)}, {"k", "v"}}));

    std::string deep = scratch("deep");
    // Undoes an earlier run from the inside out, since a folder can be removed only when empty. On
    // a first run these calls fail and that is fine.
    remove((deep + "/a/b/settings.vor").c_str());
    removeDir((deep + "/a/b").c_str());
    removeDir((deep + "/a").c_str());
    removeDir(deep.c_str());
    EXPECT_TRUE(writeSettingsFile(S(deep + "/a/b/settings.vor")));
    EXPECT_TRUE(exists(deep + "/a/b/settings.vor"));
}

TEST(Persistent, RegistryFindsTheWindowsPersistent)
{
    struct Fake : IPersistent {
        void load(IMessage*) override {}
        void save(IMessage*, unsigned) override {}
    };
    struct NotAWindow : IBase {
        void* cast(unsigned id) override { return id == CAST_WINDOW ? this : nullptr; }
    } window;
    Fake p, other;
    LogCapture log;
    unregisterPersistent(&window, &p);
    EXPECT_NE(log.text().find("WARNING unregistering unregisterded persitent"), std::string::npos);
    registerPersistent(&window, &p);
    // The pointer serves as a lookup key. The object behind it is no real IWindow, so no window
    // method may be called through it.
    IWindow* asWindow = static_cast<IWindow*>(window.cast(CAST_WINDOW));
    EXPECT_EQ(getPersistent(asWindow), &p);
    unregisterPersistent(&window, &other);
    EXPECT_EQ(getPersistent(asWindow), &p) << "another persistent does not unregister it";
    unregisterPersistent(&window, &p);
    EXPECT_EQ(getPersistent(asWindow), nullptr);
}

// Run by save_failures.sh with a settings file on a full and on a read-only file
// system; skipped otherwise.
void saveMustKeep(const char* variable)
{
    const char* where = getenv(variable);
    if (!where)
        GTEST_SKIP() << variable << " not set (save_failures.sh sets it)";
    std::string path = where;
    Bytes before = readFile(path);
    // An empty or unreadable file would make the comparison at the end pass without proving
    // anything.
    ASSERT_FALSE(before.empty());
    releaseSettings();
    readSettingsFile(S(path));
    IMessage* extra = getSettings(0, nullptr, 0);
    // Adds about 1.2 million bytes to outgrow the little space left, in values of 60000 so that
    // each entry still fits its two-byte length.
    for (int i = 0; i < 20; ++i)
        extra->set(S("big" + std::to_string(i)), S(std::string(60000, 'x')));
    LogCapture log;
    EXPECT_FALSE(writeSettingsFile(string()));
    EXPECT_EQ(log.text().find("settings saved"), std::string::npos) << log.text();
    EXPECT_EQ(readFile(path), before) << "the old file stays byte for byte";
    // These tests run without the fixture, so the store is released by hand.
    releaseSettings();
}

TEST(SaveFailure, FullDiskKeepsTheOldFile)
{
    saveMustKeep("RUVELO_FULL_DISK_FILE");
}

TEST(SaveFailure, ReadOnlyFolderKeepsTheOldFile)
{
    saveMustKeep("RUVELO_READ_ONLY_FILE");
}

}  // namespace
