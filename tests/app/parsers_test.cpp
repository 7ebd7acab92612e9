// The shell's readers of what the user types: the program's arguments, the
// connect-to address and session names turned into file paths.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/command_line.h"
#include "app/connect_to.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "tests/app/shell_fixture.h"

namespace {


// Checks three parsers by feeding them typed text and comparing the results with literal
// expectations. The argument tests pass a string list, an nv::message to fill and a FakeSystem,
// which stands in for the disk and the hand-off source, then read the message back by key. The
// address and session-path tests need no host and run mostly from tables, one row per form of
// input. Each argument case parses into a new message, so values stored by one case cannot satisfy
// another.
struct FakeSystem : ICommandLineHost {
    bool openExisting(const string& a, string* full) override
    {
        // A name not in files returns false and leaves *full unwritten. With noFullPath set, a
        // listed name still returns true but gives an empty path, so "exists" and "has a path" can
        // be tested apart.
        if (!files.count(str(a)))
            return false;
        *full = noFullPath ? string() : string(("C:\\work\\" + str(a)).c_str());
        return true;
    }
    nv::message readHandoff() override
    {
        ++handoffReads;
        return handoff;
    }
    std::set<std::string> files;
    bool noFullPath = false;
    nv::message handoff;
    int handoffReads = 0;
};

vector<string> argsOf(std::initializer_list<const char*> l)
{
    vector<string> v;
    for (const char* a : l)
        v.push_back(string(a));
    return v;
}

std::string field(const nv::message& m, uint32_t key)
{
    // The marker keeps a missing item distinct from a stored empty string: the row {"", "u"}
    // expects "" as its address, not "<absent>".
    return m.hasItem(key) ? str(m.getString(key, string())) : std::string("<absent>");
}

// args only refers to its strings' array. That array lives as long as the table because the rows
// are brace-initialised in place; an ArgCase copied out of the test would be left pointing at dead
// storage.
struct ArgCase {
    std::initializer_list<const char*> args;
    const char* connectTo;
    const char* login;
    const char* password;
    const char* session;
    const char* addressFile;
};

TEST(CommandLine, PositionalArgumentsFillTheirFields)
{
    const ArgCase cases[] = {
        {{}, "<absent>", "<absent>", "<absent>", "<absent>", "<absent>"},
        {{"10.0.0.1", "admin"}, "10.0.0.1", "admin", "<absent>", "<absent>", "<absent>"},
        {{"r", "u", "p", "s"}, "r", "u", "p", "s", "<absent>"},
        {{"list.rvx", "10.0.0.1"}, "10.0.0.1", "<absent>", "<absent>", "<absent>", "C:\\work\\list.rvx"},
        // Each existing file before the address replaces the address-list file.
        {{"list.rvx", "other.rvx", "10.0.0.1", "u"},
         "10.0.0.1",
         "u",
         "<absent>",
         "<absent>",
         "C:\\work\\other.rvx"},
        // After the address an existing file is an ordinary login.
        {{"10.0.0.1", "list.rvx"}, "10.0.0.1", "list.rvx", "<absent>", "<absent>", "<absent>"},
        {{"\\x"}, "\\x", "<absent>", "<absent>", "<absent>", "<absent>"},
        {{"", "u"}, "", "u", "<absent>", "<absent>", "<absent>"},
    };
    for (const ArgCase& c : cases) {
        FakeSystem sys;
        sys.files = {"list.rvx", "other.rvx"};
        nv::message start;
        CommandLineResult r = parseArguments(argsOf(c.args), start, sys);
        std::string label = c.args.size() ? *c.args.begin() : "(none)";
        EXPECT_EQ(COMMAND_LINE_GO, r.outcome) << label;
        EXPECT_EQ(c.connectTo, field(start, START_CONNECT_TO)) << label;
        EXPECT_EQ(c.login, field(start, START_LOGIN)) << label;
        EXPECT_EQ(c.password, field(start, START_PASSWORD)) << label;
        EXPECT_EQ(c.session, field(start, START_SESSION)) << label;
        EXPECT_EQ(c.addressFile, field(start, START_ADDRESS_FILE)) << label;
    }
}

TEST(CommandLine, AFileWithoutFullPathStoresNothing)
{
    FakeSystem sys;
    sys.files = {"list.rvx"};
    sys.noFullPath = true;
    nv::message start;
    // The file exists but its path comes back empty. The argument still counts as a file, so "r"
    // takes the address position instead of becoming the login.
    parseArguments(argsOf({"list.rvx", "r"}), start, sys);
    EXPECT_FALSE(start.hasItem(START_ADDRESS_FILE));
    EXPECT_EQ("r", field(start, START_CONNECT_TO));
}

TEST(CommandLine, HelpAndAFifthPositionalStopWithTheirTexts)
{
    for (const char* h : {"--help", "-?", "-h"}) {
        FakeSystem sys;
        nv::message start;
        CommandLineResult r = parseArguments(argsOf({"10.0.0.1", h, "never"}), start, sys);
        EXPECT_EQ(COMMAND_LINE_HELP, r.outcome) << h;
        EXPECT_EQ("usage: ruvelo [--relvo <relvo>] [<connect-to> [<login> [<password> [<session>]]]]",
                  str(r.text));
    }
    FakeSystem sys;
    nv::message start;
    // Four positions take "a" to "d", so "e" is the first argument without a place. The text names
    // "e" and not "f", which shows that the first surplus argument is the one reported.
    CommandLineResult r = parseArguments(argsOf({"a", "b", "c", "d", "e", "f"}), start, sys);
    EXPECT_EQ(COMMAND_LINE_UNKNOWN, r.outcome);
    EXPECT_EQ("unknown argument - e", str(r.text));
}

TEST(CommandLine, OptionsRelayAgentAndDescriptorFiles)
{
    FakeSystem sys;
    nv::message start;
    parseArguments(argsOf({"--relvo", "--nosecure", "agent", "10.0.0.5"}), start, sys);
    // The default is true, so a false result can only come from a stored value.
    EXPECT_FALSE(start.getBool(START_SECURE, true));
    ASSERT_TRUE(start.hasBool(START_SECURE));
    nv::message agent = start.getMessage(START_RELAY_AGENT, nv::message());
    EXPECT_EQ("agent", field(agent, START_CONNECT_TO));
    EXPECT_EQ(1u, agent.count());
    EXPECT_EQ("10.0.0.5", field(start, START_CONNECT_TO));

    // "--relvo" last has no effect; "--" takes everything after it, options included.
    nv::message s2;
    // The closing "-" comes after "--", so it is kept as a file name. The zero count of hand-off
    // reads below proves that it did not act as the hand-off option.
    parseArguments(argsOf({"10.0.0.1", "--", "a.jg", "--help", "b.jg", "-"}), s2, sys);
    EXPECT_EQ("10.0.0.1", field(s2, START_CONNECT_TO));
    vector<string> files = s2.getStringArray(START_DESCRIPTOR_FILES);
    ASSERT_EQ(4u, files.size());
    EXPECT_EQ("a.jg", str(files[0]));
    EXPECT_EQ("--help", str(files[1]));
    EXPECT_EQ("-", str(files[3]));
    EXPECT_EQ(0, sys.handoffReads);

    nv::message s3;
    parseArguments(argsOf({"r", "--relvo"}), s3, sys);
    EXPECT_FALSE(s3.hasItem(START_RELAY_AGENT));
    nv::message s4;
    // With nothing after "--" no array is stored at all, rather than an empty one.
    parseArguments(argsOf({"r", "--"}), s4, sys);
    EXPECT_FALSE(s4.hasArray(START_DESCRIPTOR_FILES));
}

TEST(CommandLine, DashReadsTheHandOffThenLaterArgumentsOverwrite)
{
    FakeSystem sys;
    sys.handoff.setString(START_CONNECT_TO, string("10.9.9.9"));
    sys.handoff.setString(START_LOGIN, string("kept"));
    nv::message start;
    // This note is set before parsing and must be gone afterwards, because the hand-off replaces
    // the whole message instead of merging into it.
    start.setString(START_NOTE, string("replaced"));
    parseArguments(argsOf({"-", "10.0.0.2"}), start, sys);
    EXPECT_EQ(1, sys.handoffReads);
    EXPECT_EQ("10.0.0.2", field(start, START_CONNECT_TO));
    EXPECT_EQ("kept", field(start, START_LOGIN));
    EXPECT_FALSE(start.hasItem(START_NOTE));
}

// Rejected rows have a null host, which must never be compared. In those rows a nonzero port is
// the number expected back despite the refusal, and 0 means the port is not checked.
struct ConnectCase {
    const char* text;
    bool ok;
    const char* host;
    uint32_t port;
    bool mac;
};

TEST(ConnectTo, TheTableOfForms)
{
    const ConnectCase cases[] = {
        {"02:0A:52:12:34:56", true, "02:0A:52:12:34:56", 0, true},
        {"2-a-52-12-34-56", true, "2-a-52-12-34-56", 0, true},
        {"00:00:00:00:00:00", false, nullptr, 0, false},
        {"0123456789ab", true, "0123456789ab", 0, true},
        {"router.lan", true, "router.lan", 0, false},
        {"10.0.0.1:8291", true, "10.0.0.1", 8291, false},
        {"10.0.0.1:0", false, nullptr, 0, false},
        {"10.0.0.1:65536", false, nullptr, 65536, false},
        {"10.0.0.1:80x", false, nullptr, 80, false},
        {"10.0.0.1:", false, nullptr, 0, false},
        {"10.0.0.1:65535", true, "10.0.0.1", 65535, false},
        {"[fe80::1%12]:8291", true, "fe80::1%12", 8291, false},
        {"[fe80::1%]", true, "fe80::1%", 0, false},
        {"[10.0.0.1]:80", true, "10.0.0.1", 80, false},
        {"[fe80::1%eth0]", false, nullptr, 0, false},
        {"[fe80::1]x:80", false, nullptr, 0, false},
        {"[fe80::1", false, nullptr, 0, false},
        {"[]", false, nullptr, 0, false},
        {"[::]", false, nullptr, 0, false},
        {"fe80::1", false, nullptr, 0, false},
        {"", true, "", 0, false},
        {":8291", true, "", 8291, false},
    };
    for (const ConnectCase& c : cases) {
        // The starting values differ from the expected ones, so an output left unwritten shows up.
        // Since mac starts true, every row expecting false, rejected ones included, requires the
        // parser to clear it.
        string host("untouched");
        uint32_t port = 99;
        bool mac = true;
        bool ok = parseConnectTo(string(c.text), host, port, mac);
        EXPECT_EQ(c.ok, ok) << c.text;
        EXPECT_EQ(c.mac, mac) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.host, str(host)) << c.text;
            EXPECT_EQ(c.port, port) << c.text;
        } else if (c.port) {
            EXPECT_EQ(c.port, port) << c.text << ": the rejected number";
        }
    }
}

TEST(ConnectTo, AnEmbeddedZeroByteIsNoNumber)
{
    string text("10.0.0.1:80", 11);
    text.append(
        "\0"
        "1",
        2);
    string host;
    uint32_t port;
    bool mac;
    EXPECT_FALSE(parseConnectTo(text, host, port, mac));
}

struct SessionCase {
    const char* name;
    const char* address;
    const char* result;
};

TEST(SessionFiles, NamesBecomePaths)
{
    // A colon becomes "%", while other characters unfit for a file name become ".". The
    // replacement is per byte: the two bytes of the accented letter give two dots, and the
    // extension's own dot makes "caf...vor". Names containing a slash or backslash are taken as
    // paths, so they keep their colon and get no folder in front.
    const SessionCase cases[] = {
        {"<none>", "10.0.0.1", ""},
        {"<own>", "10.0.0.1:8291", "C:\\S\\10.0.0.1%8291.vor"},
        {"a?b*c", "", "C:\\S\\a.b.c.vor"},
        {"C:\\x\\y", "", "C:\\x\\y.vor"},
        {"net/lab", "", "net/lab.vor"},
        {"x:", "", "C:\\S\\x%.vor"},
        {"a\"b<c>d|e\tf", "", "C:\\S\\a.b.c.d.e.f.vor"},
        {"caf\xc3\xa9", "", "C:\\S\\caf...vor"},
        {"1:a", "", "C:\\S\\1%a.vor"},
        {"<own>", "[fe80::1%2]", "C:\\S\\[fe80%%1%2].vor"},
    };
    for (const SessionCase& c : cases)
        EXPECT_EQ(c.result, str(sessionFilePath(string("C:\\S"), string(c.name), string(c.address))))
            << c.name;
}

TEST(SessionFiles, TextHelpers)
{
    EXPECT_TRUE(endsWithNoCase(string("a.VoR"), ".vor"));
    // The text is one character shorter than the suffix, so a comparison from the end must check
    // lengths first.
    EXPECT_FALSE(endsWithNoCase(string("vor"), ".vor"));
    string s("Zentravo/Ruvelo");
    EXPECT_TRUE(stripPrefix(s, "Zentravo/"));
    EXPECT_EQ("Ruvelo", str(s));
    // A prefix that does not match must leave the string as it was, since stripPrefix edits its
    // argument in place.
    EXPECT_FALSE(stripPrefix(s, "x"));
    EXPECT_EQ("Ruvelo", str(s));
}

}  // namespace
