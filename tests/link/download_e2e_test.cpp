// File downloads from the router-side test peer over a real logged-in link:
// both fetchers, plain and gzip files (real ones and every header form), the
// result compared with the reference inflater's, and the faults the peer can
// put into its answers. A failed download leaves no file behind.
#include <stdio.h>

#include <string>

#include "api/connection/download.h"
#include "api/connection/md5.h"
#include "tests/link/peer_link.h"

namespace {

// Each test puts files into the peer, whose reply carries the MD5 to expect, then has a fetcher
// write into a sink on a fresh temporary path and compares what landed on disk. The listener here
// is called by the fetcher as it goes along; it counts the calls and can run a hook, which one
// test uses to cancel from inside a call. The download helper runs a transfer to its end and turns
// the result into an error text, so most checks are plain string comparisons.
struct Steps : EventListener {
    void onEvent(IEvent*) override
    {
        ++calls;
        if (onStep)
            onStep();
    }
    int calls = 0;
    std::function<void()> onStep;
};

// The process id keeps parallel runs apart and the counter keeps names apart within one run.
// GetTempPathA returns a path ending in a backslash, so the name can follow directly.
std::string tempFile(const char* name)
{
    static int serial = 0;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "ruvelo_e2e_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(serial++) + "_" + name;
}

// The MD5 of a file in hexadecimal, empty when it cannot be read.
std::string fileMd5(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    MD5Context md5;
    char b[8192];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        md5.update(b, (uint32_t)n);
    fclose(f);
    string d = md5.final();
    std::string hex;
    for (uint32_t i = 0; i < d.length(); ++i) {
        char x[3];
        // The digest is raw bytes. Without the cast a byte such as 0xE3 could be sign-extended and
        // print as ffffffe3 instead of e3, and x has room for two digits only.
        snprintf(x, sizeof x, "%02x", (unsigned char)d.c_str()[i]);
        hex += x;
    }
    return hex;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Strips one pair of quotes and resolves no escapes, which is enough for the file names and
// hexadecimal digests it is used on. Text without a leading quote comes back unchanged.
std::string unquoted(const std::string& json)
{
    if (json.size() >= 2 && json[0] == '"')
        return json.substr(1, json.size() - 2);
    return json;
}

// Selects the fetcher in download: kChannel uses createFileFetcher on the connection, kMessages
// uses createFileReader.
enum Way { kChannel, kMessages };

class DownloadE2E : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        // A failed assertion inside the login would only leave the login function; this wrapper
        // makes it end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
    }

    // Runs one download to its end: the error text, empty on success.
    std::string download(Way way, const std::string& name, bool gz, const std::string& file,
                         bool compressed = false, int32_t* code = nullptr)
    {
        Reference<IDownloadSink> sink(gz ? (IDownloadSink*)new GzipFileSink : (IDownloadSink*)new FileSink);
        if (!sink->open(string(file.c_str())))
            return "could not create file";
        Reference<IFetcher> f(way == kChannel ? createFileFetcher(getConnection()) : createFileReader());
        Reference<Steps> steps(new Steps);
        f->start(sink, string(name.c_str()), compressed, steps);
        // Drops the local reference before pumping, so that this function does not keep the sink
        // alive during the transfer.
        sink = nullptr;
        bool ended = pumpUntil([&] { return f->isIdle(); }, 20000);
        // Stops the fetcher in every case, also after the 20 s ran out, before its code and text
        // are read.
        f->stop();
        if (code)
            *code = f->getErrorCode();
        if (!ended)
            return "never ended";
        return f->getErrorText().c_str();
    }

    // Puts a file into the peer; the members of its answer.
    std::string putFile(const std::string& json)
    {
        std::string reply;
        // The function returns a value, so the ASSERT macros cannot be used here. A refused file
        // is recorded as a failure and the test goes on with the reply it got.
        EXPECT_TRUE(peer.ok("{\"cmd\":\"file\"," + json + "}", &reply)) << json << reply;
        return reply;
    }
};

TEST_F(DownloadE2E, GzipFilesInflateAsTheReferenceInflaterDoes)
{
    struct File {
        std::string name;
        std::string plainMd5;
    };
    std::vector<File> files;
    // Real compressed files of the system's documentation.
    for (int i = 0; i < 4; ++i) {
        std::string reply;
        // One file per round, with 0, 7, 14 and 21 matches skipped, so the four picks are spread
        // over the list; the prefix gives each round its own names.
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"file_glob\",\"pattern\":\"/usr/share/doc/*/*.gz\",\"limit\":1,\"skip\":" +
                        std::to_string(i * 7) + ",\"prefix\":\"doc" + std::to_string(i) + "_\"}",
                    &reply))
            << reply;
        ASSERT_FALSE(PeerControl::member(reply, "name").empty()) << reply;
        files.push_back({unquoted(PeerControl::member(reply, "name")),
                         unquoted(PeerControl::member(reply, "plain_md5"))});
    }
    // Every header form, each with its last part beginning inside the trailer.
    const char* headers[] = {"[]",          "[\"name\"]", "[\"comment\"]",
                             "[\"extra\"]", "[\"hcrc\"]", "[\"extra\",\"name\",\"comment\",\"hcrc\"]"};
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "interface ether" + std::to_string(i % 24) + " mtu 1500; ";
    for (int i = 0; i < 6; ++i) {
        std::string name = "hdr" + std::to_string(i) + ".gz";
        std::string reply = putFile("\"name\":\"" + name + "\",\"text\":\"" + text +
                                    "\",\"gzip\":" + headers[i] + ",\"part\":\"trailer_split\"");
        files.push_back({name, unquoted(PeerControl::member(reply, "plain_md5"))});
    }
    for (Way way : {kChannel, kMessages}) {
        for (const File& f : files) {
            std::string out = tempFile("inflated.bin");
            EXPECT_EQ("", download(way, f.name, true, out)) << f.name << " way " << way;
            EXPECT_EQ(f.plainMd5, fileMd5(out)) << f.name << " way " << way;
            DeleteFileA(out.c_str());
        }
    }
    // The message fetcher asks for the ".gz" name itself when told the file is compressed.
    std::string out = tempFile("skin.bin");
    EXPECT_EQ("", download(kMessages, "hdr1", true, out, true));
    // The four documentation files come first in the list, so hdr0 is at index 4 and hdr1 at index
    // 5.
    EXPECT_EQ(files[5].plainMd5, fileMd5(out));
    DeleteFileA(out.c_str());
}

TEST_F(DownloadE2E, PlainFilesArriveByteForByte)
{
    std::string text;
    // The doubled backslash puts the two characters of a JSON escape into the text; a real line
    // break is not allowed inside a JSON string.
    for (int i = 0; i < 9000; ++i)
        text += "line " + std::to_string(i) + "\\n";
    std::string reply = putFile("\"name\":\"notes.txt\",\"text\":\"" + text + "\",\"part\":1000");
    // For a plain file the peer's md5 is that of the bytes sent; the gzip test compares with
    // plain_md5, the digest of the inflated content.
    std::string md5 = unquoted(PeerControl::member(reply, "md5"));
    for (Way way : {kChannel, kMessages}) {
        std::string out = tempFile("plain.bin");
        EXPECT_EQ("", download(way, "notes.txt", false, out)) << way;
        EXPECT_EQ(md5, fileMd5(out)) << way;
        DeleteFileA(out.c_str());
    }
}

TEST_F(DownloadE2E, FaultsEndInTheirErrorAndLeaveNoFile)
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "address 10.0." + std::to_string(i % 250) + ".1/24; ";
    putFile("\"name\":\"pkg.gz\",\"text\":\"" + text + "\",\"gzip\":[\"name\"],\"part\":3000");
    putFile("\"name\":\"plain\",\"text\":\"" + text + "\",\"part\":3000");
    // The fault is the inside of a JSON object, empty for none. Damage found while receiving gives
    // code -1, while an error answered by the peer keeps its own number, such as 7 or 9. For such
    // an answer the channel way reports "could not fetch" and the name, the message way the peer's
    // own text. Cutting the gzip file at 20 or at 300 bytes leads to different errors.
    struct Case {
        Way way;
        const char* file;
        bool gz;
        const char* fault;
        const char* error;
        int32_t code;
    } cases[] = {
        {kChannel, "pkg.gz", true, "\"name\":\"file_truncate\",\"at\":300", "corrupted gzip", -1},
        {kChannel, "pkg.gz", true, "\"name\":\"file_truncate\",\"at\":20", "bad file format", -1},
        {kChannel, "pkg.gz", true, "\"name\":\"file_trailer\"", "corrupted gzip", -1},
        {kChannel, "plain", false, "\"name\":\"file_surplus\",\"bytes\":5", "corrupted data", -1},
        {kChannel, "plain", false, "\"name\":\"file_length\",\"delta\":-5", "corrupted data", -1},
        {kChannel, "plain", false, "\"name\":\"file_zero_part\"", "corrupted data", -1},
        {kChannel, "plain", false, "\"name\":\"file_short_header\"", "corrupted data", -1},
        {kChannel, "plain", false, "\"name\":\"file_error\",\"code\":7", "could not fetch plain", 7},
        {kChannel, "absent", false, "", "could not fetch absent", 2},
        {kMessages, "pkg.gz", true, "\"name\":\"file_truncate\",\"at\":300", "corrupted gzip", -1},
        {kMessages, "pkg.gz", true, "\"name\":\"file_trailer\"", "corrupted gzip", -1},
        {kMessages, "plain", false, "\"name\":\"file_error\",\"code\":9,\"errstr\":\"disk gone\"",
         "disk gone", 9},
        {kMessages, "absent", false, "", "no such file", 0xFE0006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.fault);
        // Each case starts without faults, so that one set for an earlier case cannot spoil the
        // next.
        ASSERT_TRUE(peer.ok("{\"cmd\":\"clear_faults\"}"));
        if (*c.fault) {
            ASSERT_TRUE(peer.ok(std::string("{\"cmd\":\"fault\",") + c.fault + "}"));
        }
        std::string out = tempFile("faulty.bin");
        // No case expects 0, so a code that was never set fails the comparison.
        int32_t code = 0;
        EXPECT_EQ(c.error, download(c.way, c.file, c.gz, out, false, &code));
        EXPECT_EQ(c.code, code);
        EXPECT_FALSE(exists(out));
        // Needed only when the check above failed and a file was left after all.
        DeleteFileA(out.c_str());
    }
    // The link is still good for a clean download.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"clear_faults\"}"));
    std::string out = tempFile("after.bin");
    EXPECT_EQ("", download(kChannel, "pkg.gz", true, out));
    DeleteFileA(out.c_str());
}

TEST_F(DownloadE2E, CancelDuringAReadClosesTheFileOnce)
{
    std::string text(200000, 'r');
    putFile("\"name\":\"big\",\"text\":\"" + text + "\"");
    std::string out = tempFile("cancelled.bin");
    Reference<FileSink> sink(new FileSink);
    ASSERT_TRUE(sink->open(string(out.c_str())));
    Reference<IFetcher> f(createFileReader());
    Reference<Steps> steps(new Steps);
    // Cancels from inside the fetcher's own callback, the moment when it is still in the middle of
    // its work.
    steps->onStep = [&] { f->cancel(); };
    f->start(sink, string("big"), false, steps);
    sink = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return steps->calls > 0; }));
    // Gives a late answer or a second close time to arrive, so that the counts below would show
    // it.
    pumpFor(300);
    EXPECT_EQ(1, steps->calls);
    EXPECT_TRUE(f->isIdle());
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"file_close\"}", &reply));
    size_t closes = 0;
    // Counts how often the event's name occurs in the reply text, one occurrence standing for one
    // close.
    for (size_t p = reply.find("file_close"); p != std::string::npos; p = reply.find("file_close", p + 1))
        ++closes;
    EXPECT_EQ(1u, closes) << reply;
    // With a timeout of 0 this asks about events already recorded and does not wait for new ones.
    EXPECT_TRUE(
        peer.ok("{\"cmd\":\"wait\",\"event\":\"file_close\",\"timeout_ms\":0,\"where\":{\"known\":true}}"));
    EXPECT_FALSE(exists(out));
    f = nullptr;
}

}  // namespace
