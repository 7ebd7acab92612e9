// File downloads: the channel-2 fetcher and the message fetcher against a
// scripted router side, and the plain and gzip sinks, with the faults a router
// or a line can bring (short, surplus and missing bytes, bad headers and
// trailers, error replies). A failed download leaves no file behind.
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <string>

#include "api/connection/download.h"
#include "tests/link/link_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace linkid;

namespace {

// Drives the plain and gzip sinks and the two fetchers with hand-built byte streams, then checks
// what is left on disk. Helpers make the input (sample data, gzip files, channel-2 frames) and
// read results back from fresh temporary paths. The sink tests call open, then write for the data,
// then write(nullptr, 0) to end the file; a sink released or reopened before that end call drops
// its file. The fetcher tests hand a sink to a fetcher, play the router through connection->feed
// or getLooper()->receive, and look at the requests sent, the error, the step count and the target
// file.
std::string tempPath(const char* name)
{
    static int serial = 0;
    char dir[512];
#ifdef _WIN32
    GetTempPathA(sizeof dir, dir);
    int pid = (int)GetCurrentProcessId();
#else
    snprintf(dir, sizeof dir, "/tmp/");
    int pid = (int)getpid();
#endif
    // The process id keeps parallel runs apart and the serial keeps calls within one run apart, so
    // two calls with the same name still give different paths. Nothing is created here.
    return std::string(dir) + "ruvelo_dl_" + std::to_string(pid) + "_" + std::to_string(serial++) + "_" +
           name;
}

// Returns false only when the file cannot be opened, and then leaves out untouched. An empty file
// gives true and an empty vector.
bool readFile(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    uint8_t b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        out->insert(out->end(), b, b + n);
    fclose(f);
    return true;
}

// Existence means that the file can be opened for reading, so an empty file left behind counts as
// existing too.
bool exists(const std::string& path)
{
    std::vector<uint8_t> b;
    return readFile(path, &b);
}

// The same size and seed give the same bytes on each run. A linear congruential step drives the
// choice: roughly one byte in five is noise, the others come from the 19-character text at the
// same position, so 19 as the modulus never picks the terminating zero.
std::vector<uint8_t> sample(size_t n, uint32_t seed = 7)
{
    // Text-like bytes that compress, with some noise.
    std::vector<uint8_t> b(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = (x >> 24) % 5 == 0 ? (uint8_t)(x >> 16) : (uint8_t)("the router's files "[i % 19]);
    }
    return b;
}

// Window bits of -15 make zlib write a bare deflate stream without its own header or checksum,
// because gzipFile puts the gzip header and trailer around it.
std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // With room for the deflateBound size, the single Z_FINISH call below can complete the stream
    // without a loop for more output.
    std::vector<uint8_t> out(deflateBound(&z, (uLong)data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = (uInt)data.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the low byte first, as the gzip trailer needs it: 0x01020304 goes out as 04 03 02 01.
void le32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

// A gzip file with the optional header parts the flags ask for.
std::vector<uint8_t> gzipFile(const std::vector<uint8_t>& data, uint8_t flags)
{
    // The fixed gzip header takes ten bytes: the two magic bytes, method 8 for deflate, the flags,
    // four bytes of time, the extra flags and the system. The optional parts must follow in the
    // order used below, as a reader finds them by position alone.
    std::vector<uint8_t> g = {0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 3};
    if (flags & 0x04) {
        // The extra field starts with its length, low byte first; 5 and 0 announce the five bytes
        // inserted next.
        g.push_back(5);
        g.push_back(0);
        g.insert(g.end(), {'A', 'B', 2, 0, 'x'});
    }
    if (flags & 0x08)
        for (char c : std::string("descriptors.json"))
            g.push_back((uint8_t)c);
    // The name ends with a zero byte, which is how a reader finds its end. The 16 characters and
    // the zero add 17 bytes, so a file with flag 0x08 alone has a 27-byte header.
    if (flags & 0x08)
        g.push_back(0);
    if (flags & 0x10) {
        for (char c : std::string("a comment"))
            g.push_back((uint8_t)c);
        g.push_back(0);
    }
    // The header checksum is the low 16 bits of the CRC over the header bytes so far, so it has to
    // be added after the other optional parts.
    if (flags & 0x02) {
        uint32_t c = crc32(0, g.data(), (uInt)g.size());
        g.push_back((uint8_t)c);
        g.push_back((uint8_t)(c >> 8));
    }
    std::vector<uint8_t> d = rawDeflate(data);
    g.insert(g.end(), d.begin(), d.end());
    // Both trailer words describe the data before compression: its CRC-32, then its length.
    // Together they take eight bytes, which the tests subtract from the file size to find the end
    // of the deflate data.
    le32(g, crc32(0, data.data(), (uInt)data.size()));
    le32(g, (uint32_t)data.size());
    return g;
}

// Writes the blocks to a gzip sink and ends it: the error text, empty on success.
std::string throughGzipSink(const std::string& path, const std::vector<uint8_t>& file,
                            const std::vector<size_t>& cuts)
{
    Reference<GzipFileSink> sink(new GzipFileSink);
    EXPECT_TRUE(sink->open(string(path.c_str())));
    size_t p = 0;
    // The cuts are offsets into the file, not block lengths. With the file size appended as the
    // last end, an empty list sends the file as one block.
    std::vector<size_t> ends(cuts);
    ends.push_back(file.size());
    for (size_t e : ends) {
        // Skipping a cut at or before the current position keeps zero-length blocks away from the
        // sink ahead of the end call.
        if (e <= p)
            continue;
        // The first error text stops the feeding. The sink is released on return, so a caller that
        // then looks for the file sees what the sink left after its release.
        string r = sink->write(file.data() + p, (uint32_t)(e - p));
        if (r.length())
            return r.c_str();
        p = e;
    }
    // The sink counts the compressed bytes it was given, not the inflated ones it stored.
    EXPECT_EQ(file.size(), sink->bytesWritten());
    return sink->write(nullptr, 0).c_str();
}

TEST(GzipSink, InflatesEveryHeaderFormWhereverTheBlocksAreCut)
{
    std::vector<uint8_t> data = sample(70000);
    // The flags are tried one by one and then together: 0x1E is 0x02, 0x04, 0x08 and 0x10
    // combined.
    for (uint8_t flags : {0x00, 0x02, 0x04, 0x08, 0x10, 0x1E}) {
        std::vector<uint8_t> g = gzipFile(data, flags);
        // This offset is where the deflate data stops and the eight trailer bytes begin; the cuts
        // around it are made relative to it.
        size_t deflateEnd = g.size() - 8;
        // The last row cuts the trailer into pieces of 1, 1, 3, 2 and 1 bytes, so both the CRC and
        // the length arrive in parts. The row before it leaves three trailer bytes in the first
        // block and five in the second.
        struct Split {
            const char* what;
            std::vector<size_t> cuts;
        } splits[] = {
            {"one block", {}},
            {"blocks of 237", {}},
            {"deflate ends at a block's end", {deflateEnd}},
            {"trailer split", {deflateEnd + 3}},
            {"trailer byte by byte",
             {deflateEnd, deflateEnd + 1, deflateEnd + 2, deflateEnd + 5, deflateEnd + 7}},
        };
        // The list depends on the file size, so it is filled in here. The longest header, with
        // 0x1E, takes 10 + 7 + 17 + 10 + 2 = 46 bytes and so still fits in the first block of 237,
        // which the sink requires.
        for (size_t i = 237; i < g.size(); i += 237)
            splits[1].cuts.push_back(i);
        for (const Split& s : splits) {
            std::string path = tempPath("plain.bin");
            EXPECT_EQ("", throughGzipSink(path, g, s.cuts)) << s.what << " flags " << (int)flags;
            std::vector<uint8_t> got;
            ASSERT_TRUE(readFile(path, &got)) << s.what;
            EXPECT_TRUE(got == data) << s.what << " flags " << (int)flags;
            remove(path.c_str());
        }
    }
}

TEST(GzipSink, FaultsEndInTheirErrorAndLeaveNoFile)
{
    std::vector<uint8_t> data = sample(20000);
    std::vector<uint8_t> g = gzipFile(data, 0x08);
    // Flips bits in a copy of the good file, so each damaged case differs from it in one byte.
    auto changed = [&](size_t at, uint8_t x) {
        std::vector<uint8_t> b(g);
        b[at] ^= x;
        return b;
    };
    std::vector<uint8_t> garbage(g.begin(), g.begin() + 27);  // the header and its name
    for (int i = 0; i < 300; ++i)
        garbage.push_back((uint8_t)(0xFF - i));
    // The cut trailer keeps five of its eight bytes. The wrong length turns the low byte of 20000
    // from 0x20 to 0x21, so the trailer claims 20001. The short header stops after 15 of its 27
    // bytes, inside the name. Faults in the header give "bad file format", those after it
    // "corrupted gzip".
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    } cases[] = {
        {"truncated in the deflate data", std::vector<uint8_t>(g.begin(), g.begin() + g.size() / 2),
         "corrupted gzip"},
        {"truncated in the trailer", std::vector<uint8_t>(g.begin(), g.end() - 3), "corrupted gzip"},
        {"wrong CRC", changed(g.size() - 8, 1), "corrupted gzip"},
        {"wrong length", changed(g.size() - 4, 1), "corrupted gzip"},
        {"not gzip", std::vector<uint8_t>(data.begin(), data.begin() + 500), "bad file format"},
        {"header not ending in the first block", std::vector<uint8_t>(g.begin(), g.begin() + 15),
         "bad file format"},
        {"garbage after the header", garbage, "corrupted gzip"},
    };
    for (const Case& c : cases) {
        std::string path = tempPath("bad.bin");
        EXPECT_EQ(c.error, throughGzipSink(path, c.file, {})) << c.what;
        EXPECT_FALSE(exists(path)) << c.what;
    }
    // Without a trailer at all the whole deflate stream still counts.
    std::string path = tempPath("notrailer.bin");
    // Removing the eight trailer bytes whole is accepted, while the case above with five of them
    // left is an error.
    EXPECT_EQ("", throughGzipSink(path, std::vector<uint8_t>(g.begin(), g.end() - 8), {}));
    EXPECT_TRUE(exists(path));
    remove(path.c_str());
}

// A sink used for a second file starts that file afresh: nothing of the first file's
// stream, counts or trailer carries over, and an unfinished first file is not kept.
TEST(GzipSink, ASecondOpenStartsAfresh)
{
    std::vector<uint8_t> one = sample(30000, 1), two = sample(20000, 2);
    // The two files differ in header form, seed and length, so state kept from the first would
    // show up in the second.
    std::vector<uint8_t> g1 = gzipFile(one, 0), g2 = gzipFile(two, 0x08);
    std::string a = tempPath("first.bin"), b = tempPath("second.bin"), c = tempPath("empty.bin"),
                d = tempPath("unended.bin"), e = tempPath("after.bin");
    Reference<GzipFileSink> sink(new GzipFileSink);
    ASSERT_TRUE(sink->open(string(a.c_str())));
    ASSERT_EQ(0u, sink->write(g1.data(), (uint32_t)g1.size()).length());
    ASSERT_EQ(0u, sink->write(nullptr, 0).length());
    ASSERT_TRUE(sink->open(string(b.c_str())));
    // The count is back at zero from open itself, before a byte of the second file is written.
    EXPECT_EQ(0u, sink->bytesWritten());
    EXPECT_EQ(0u, sink->write(g2.data(), (uint32_t)g2.size()).length());
    EXPECT_EQ(g2.size(), sink->bytesWritten());
    EXPECT_EQ(0u, sink->write(nullptr, 0).length());
    std::vector<uint8_t> got;
    // The sink is still alive here; the end call alone has to leave the file complete on disk.
    ASSERT_TRUE(readFile(b, &got));
    EXPECT_TRUE(got == two);
    // An empty third file is no complete download.
    ASSERT_TRUE(sink->open(string(c.c_str())));
    EXPECT_STREQ("corrupted gzip", sink->write(nullptr, 0).c_str());
    EXPECT_FALSE(exists(c));
    // A file left half-way for the next one is removed, and the next one is whole.
    ASSERT_TRUE(sink->open(string(d.c_str())));
    // Half of the file is valid as far as it goes, so the write reports no error and the stream is
    // left open in the middle.
    ASSERT_EQ(0u, sink->write(g1.data(), (uint32_t)g1.size() / 2).length());
    ASSERT_TRUE(sink->open(string(e.c_str())));
    // The same sink object still exists, so it was the second open that removed the unfinished
    // file, not a release.
    EXPECT_FALSE(exists(d));
    EXPECT_EQ(0u, sink->write(g1.data(), (uint32_t)g1.size()).length());
    EXPECT_EQ(0u, sink->write(nullptr, 0).length());
    ASSERT_TRUE(readFile(e, &got));
    EXPECT_TRUE(got == one);
    // The other two paths need no removal, as the checks above found their files gone.
    for (const std::string& p : {a, b, e})
        remove(p.c_str());
}

TEST(FileSinkTest, EndClosesAndAnUnendedFileIsRemoved)
{
    std::string path = tempPath("file.bin");
    {
        // The inner block releases the sink before the file is read, which shows that an ended
        // file outlives its sink.
        Reference<FileSink> sink(new FileSink);
        ASSERT_TRUE(sink->open(string(path.c_str())));
        EXPECT_EQ(0u, sink->write((const uint8_t*)"abc", 3).length());
        EXPECT_EQ(3u, sink->bytesWritten());
        EXPECT_EQ(0u, sink->write(nullptr, 0).length());
    }
    std::vector<uint8_t> got;
    ASSERT_TRUE(readFile(path, &got));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), got);
    {
        Reference<FileSink> sink(new FileSink);
        // The path still holds the complete file from the block above. Opening it again and
        // releasing the sink without the end call leaves no file at all, not the old content.
        ASSERT_TRUE(sink->open(string(path.c_str())));
        sink->write((const uint8_t*)"abc", 3);
    }
    EXPECT_FALSE(exists(path));
    // A file left half-way for the next one is removed.
    std::string next = tempPath("next.bin");
    {
        Reference<FileSink> sink(new FileSink);
        ASSERT_TRUE(sink->open(string(path.c_str())));
        sink->write((const uint8_t*)"abc", 3);
        ASSERT_TRUE(sink->open(string(next.c_str())));
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(0u, sink->bytesWritten());
        EXPECT_EQ(0u, sink->write(nullptr, 0).length());
    }
    EXPECT_TRUE(exists(next));
    remove(next.c_str());
    Reference<FileSink> nowhere(new FileSink);
    // The parent directories do not exist, so open fails. A later write then has to report the
    // disk error and not touch a missing file.
    EXPECT_FALSE(nowhere->open(string((tempPath("x") + "/no/such/dir/f").c_str())));
    EXPECT_STREQ("could not write to disk", nowhere->write((const uint8_t*)"a", 1).c_str());
}

// The package cache takes a package's checksum from its sink instead of reading the
// file back: the sum must be that of the file as it lies on disk, of each file
// afresh after a second open, and there is none before the end or after a failure.
TEST(SinkChecksum, TheSumIsThatOfTheFileOnDiskOnceItEnds)
{
    std::vector<uint8_t> first = sample(100000, 3), second = sample(777, 9);
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        Reference<IDownloadSink> sink(gzip ? static_cast<IDownloadSink*>(new GzipFileSink)
                                           : static_cast<IDownloadSink*>(new FileSink));
        uint32_t crc = 0;
        uint64_t size = 0;
        // Both contents go through the same sink object, so a sum carried over from the
        // 100000-byte file would be wrong for the 777-byte one.
        for (const std::vector<uint8_t>* content : {&first, &second}) {
            std::string path = tempPath("summed.bin");
            ASSERT_TRUE(sink->open(string(path.c_str())));
            // For gzip the sink gets the packed bytes, yet the sum and size below must match the
            // inflated content.
            std::vector<uint8_t> bytes = gzip ? gzipFile(*content, 0) : *content;
            for (size_t p = 0; p < bytes.size(); p += 4096) {
                // The last block is the shorter rest: 100000 bytes make 24 blocks of 4096 and one
                // of 1696.
                size_t n = bytes.size() - p < 4096 ? bytes.size() - p : 4096;
                ASSERT_EQ(0u, sink->write(bytes.data() + p, (uint32_t)n).length());
                // This also holds after the last data block, since the sum exists only once the
                // end call has succeeded.
                EXPECT_FALSE(sink->contentChecksum(&crc, &size));
            }
            ASSERT_EQ(0u, sink->write(nullptr, 0).length());
            std::vector<uint8_t> onDisk;
            ASSERT_TRUE(readFile(path, &onDisk));
            ASSERT_TRUE(sink->contentChecksum(&crc, &size));
            EXPECT_EQ(crc, (uint32_t)crc32(0, onDisk.data(), (uInt)onDisk.size()));
            EXPECT_EQ(size, onDisk.size());
            EXPECT_EQ(onDisk, *content);
            remove(path.c_str());
        }
        // A download that failed has no sum.
        std::string path = tempPath("failed.bin");
        ASSERT_TRUE(sink->open(string(path.c_str())));
        if (gzip) {
            std::vector<uint8_t> cut = gzipFile(first, 0);
            cut.resize(cut.size() / 2);
            // The result is not looked at because half a stream is no error yet; the failure comes
            // with the end call.
            sink->write(cut.data(), (uint32_t)cut.size());
            EXPECT_NE(0u, sink->write(nullptr, 0).length());
        } else {
            // The output limit is a member of FileSink, hence the cast. Eleven bytes against a
            // limit of ten make the write itself fail, with no end call needed.
            static_cast<FileSink*>(sink.get())->setOutputLimit(10);
            EXPECT_NE(0u, sink->write(first.data(), 11).length());
        }
        // crc and size still hold the values of the last good file, so the return value alone
        // tells that there is no sum.
        EXPECT_FALSE(sink->contentChecksum(&crc, &size));
        EXPECT_FALSE(exists(path));
    }
}

// --- the channel-2 fetcher ---

struct StepCounter : EventListener {
    void onEvent(IEvent*) override { ++calls; }
    int calls = 0;
};

// One channel-2 reply as the router frames it: the header and data in one send.
std::vector<uint8_t> reply(uint8_t status, uint32_t length, const std::vector<uint8_t>& data)
{
    // The 18-byte header has the name at the front, the status at 11 and the length at 12 and 13,
    // high byte first: 600 becomes 02 58. The length is given apart from the data, so a test can
    // announce 90 bytes and send 100.
    std::vector<uint8_t> b(18, 0);
    memcpy(b.data(), "file.txt", 8);
    b[11] = status;
    b[12] = (uint8_t)(length >> 8);
    b[13] = (uint8_t)length;
    b.insert(b.end(), data.begin(), data.end());
    // A throwaway connection does the framing, so the bytes are cut into chunks as a real send
    // would cut them, and the connection under test sees none of its own traffic.
    Reference<FakeConnection> router(new FakeConnection);
    router->send(2, b.data(), (uint32_t)b.size());
    return router->takeSent();
}

struct Request {
    std::string name;
    uint32_t wanted;
    uint32_t offset;
};

// Takes the sent bytes out of the connection and decodes them, so a second call shows only the
// requests made since the first.
std::vector<Request> requests(FakeConnection* c)
{
    std::vector<Request> out;
    for (const Chunk& ch : splitChunks(c->takeSent())) {
        EXPECT_EQ(2, ch.channel);
        EXPECT_EQ(18u, ch.payload.size());
        // A payload of another size has already failed the test; skipping it keeps the reads up to
        // p[17] inside the buffer.
        if (ch.payload.size() != 18)
            continue;
        const uint8_t* p = ch.payload.data();
        EXPECT_EQ(0, p[11]);
        Request r;
        r.name = std::string((const char*)p, strnlen((const char*)p, 12));
        r.wanted = ((uint32_t)p[12] << 8) | p[13];
        // The offset takes four bytes, high byte first: 00 00 02 58 is 600.
        r.offset = ((uint32_t)p[14] << 24) | ((uint32_t)p[15] << 16) | ((uint32_t)p[16] << 8) | p[17];
        out.push_back(r);
    }
    return out;
}

// Gives each test an open sink on a fresh target, a step counter and a channel-2 fetcher on the
// fixture's connection.
class FetcherTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        target = tempPath("fetched.bin");
        sink = new FileSink;
        ASSERT_TRUE(sink->open(string(target.c_str())));
        steps = new StepCounter;
        fetcher = createFileFetcher(connection);
    }
    void TearDown() override
    {
        // The fetcher is stopped and both references are dropped before the target is removed and
        // the link goes down, so the file is no longer held open and the fetcher does not outlive
        // its connection.
        fetcher->stop();
        fetcher = nullptr;
        sink = nullptr;
        remove(target.c_str());
        LinkTest::TearDown();
    }
    // Uses up the fixture's sink, so another start needs another SetUp.
    void start(const char* name = "file.txt")
    {
        fetcher->start(sink, string(name), false, steps);
        sink = nullptr;  // the fetcher holds the only reference, as the shell leaves it
    }
    std::string target;
    Reference<FileSink> sink;
    Reference<StepCounter> steps;
    Reference<IFetcher> fetcher;
};

TEST_F(FetcherTest, PartsFollowEachOtherUntilAnEmptyPart)
{
    start("a-name-longer-than-eleven.tar");
    std::vector<Request> r = requests(connection);
    ASSERT_EQ(1u, r.size());
    // The name is cut to eleven characters, which leaves byte 11 of the request free for the zero
    // checked in requests().
    EXPECT_EQ("a-name-long", r[0].name);
    EXPECT_EQ(0xFFEDu, r[0].wanted);
    EXPECT_EQ(0u, r[0].offset);
    std::vector<uint8_t> data = sample(1000), all;
    // Two parts of 600 and 400 bytes; the first arrives in two reads.
    std::vector<uint8_t> w = reply(1, 600, std::vector<uint8_t>(data.begin(), data.begin() + 600));
    connection->feed(std::vector<uint8_t>(w.begin(), w.begin() + 300));
    // Half a part brings no new request; the next one goes out when the 600 announced bytes are
    // there.
    EXPECT_TRUE(requests(connection).empty());
    connection->feed(std::vector<uint8_t>(w.begin() + 300, w.end()));
    r = requests(connection);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(600u, r[0].offset);
    // A header alone in its first chunk: its data comes in the next ones.
    std::vector<uint8_t> head = reply(1, 400, {});
    connection->feed(head);
    Reference<FakeConnection> router(new FakeConnection);
    connection->feed({0, 0xFF});  // an empty block is no end
    std::vector<uint8_t> rest(data.begin() + 600, data.end());
    // The remaining 400 bytes come as two chunks of 200. The first byte is the chunk's length, and
    // 0xFF in place of the channel marks it as a continuation.
    for (size_t p = 0; p < rest.size(); p += 200) {
        std::vector<uint8_t> c = {200, 0xFF};
        c.insert(c.end(), rest.begin() + p, rest.begin() + p + 200);
        connection->feed(c);
    }
    // Having the data of a part is not the end. The fetcher asks again at offset 1000, and a part
    // of length 0 finishes the file.
    EXPECT_FALSE(fetcher->isIdle());
    r = requests(connection);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(1000u, r[0].offset);
    connection->feed(reply(1, 0, {}));
    EXPECT_TRUE(fetcher->isIdle());
    EXPECT_FALSE(fetcher->hasError());
    EXPECT_EQ(-1, fetcher->getErrorCode());
    ASSERT_TRUE(readFile(target, &all));
    EXPECT_TRUE(all == data);
    EXPECT_GE(steps->calls, 4);
}

TEST_F(FetcherTest, FaultsEndInTheirErrorAndLeaveNoFile)
{
    std::vector<uint8_t> d = sample(300);
    std::vector<uint8_t> part(d.begin(), d.begin() + 100);
    // An error reply needs one byte after its header, which becomes the error code; with 18 bytes
    // alone it counts as corrupted. The surplus cases bring 100 bytes where 90 were announced, and
    // three more after a full part of 100. The early header comes with 100 of 200 bytes still due.
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> reads;
        const char* error;
        int32_t code;
    } cases[] = {
        {"17-byte first chunk",
         {{17, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0}},
         "corrupted data",
         -1},
        {"error reply of exactly 18 bytes", {reply(2, 0, {})}, "corrupted data", -1},
        {"error reply with its code", {reply(2, 0, {13})}, "could not fetch file.txt", 13},
        {"unknown status", {reply(3, 100, part)}, "corrupted data", -1},
        {"surplus bytes in a part", {reply(1, 90, part)}, "corrupted data", -1},
        {"surplus after the part ended", {reply(1, 100, part), {3, 0xFF, 1, 2, 3}}, "corrupted data", -1},
        {"new header while bytes are expected",
         {reply(1, 200, part), reply(1, 100, part)},
         "corrupted data",
         -1},
        {"bytes after the end-of-file header", {reply(1, 0, {1, 2})}, "corrupted data", -1},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp before the first case and TearDown after the last, so the loop
        // adds these calls only between cases.
        if (&c != cases)
            SetUp();  // each case with a fresh link and file
        start();
        for (const auto& r : c.reads)
            connection->feed(r);
        EXPECT_TRUE(fetcher->isIdle()) << c.what;
        EXPECT_STREQ(c.error, fetcher->getErrorText().c_str()) << c.what;
        EXPECT_EQ(c.code, fetcher->getErrorCode()) << c.what;
        EXPECT_FALSE(exists(target)) << c.what;
        if (&c != std::end(cases) - 1)
            TearDown();
    }
}

TEST_F(FetcherTest, CancelDetachesFromTheChannel)
{
    start();
    // Takes the opening request away, so the last check of the test sees only requests made after
    // the cancel.
    requests(connection);
    connection->feed(reply(1, 200, sample(100)));
    // Counted before the cancel, so neither the cancel itself nor the late data may raise an
    // event.
    int before = steps->calls;
    fetcher->cancel();
    EXPECT_TRUE(fetcher->isIdle());
    EXPECT_FALSE(fetcher->hasError());
    EXPECT_FALSE(exists(target));
    // The rest of the part arrives after the cancel, its chunk header and its data in separate
    // reads.
    connection->feed({100, 0xFF});
    connection->feed(std::vector<uint8_t>(100, 1));
    EXPECT_EQ(before, steps->calls);
    EXPECT_TRUE(requests(connection).empty());
}

// --- the message fetcher ---

class ReaderTest : public FetcherTest {
protected:
    void TearDown() override
    {
        // The reader is released while the link of the base fixture is still up.
        reader = nullptr;
        FetcherTest::TearDown();
    }
    // The router's reply to the last request the global handler sent.
    void answer(const nv::message& fields)
    {
        // A failed assertion here leaves just this helper; the test that called it goes on.
        ASSERT_FALSE(proxy->sent.empty());
        const nv::message& q = proxy->sent.back();
        nv::message r(fields);
        // Swapping the sender into the destination and repeating the request id is what lets the
        // reply find its request.
        r.setU32Array(kTo, q.getU32Array(kFrom));  // [0, the handler]
        r.setU32(kType, 2);
        r.setU32(kReqId, q.getU32(kReqId, 0));
        getLooper()->receive(r);
    }
    // The router's reply to one request the global handler sent.
    void answerTo(const nv::message& q, const nv::message& fields)
    {
        nv::message r(fields);
        r.setU32Array(kTo, q.getU32Array(kFrom));
        r.setU32(kType, 2);
        r.setU32(kReqId, q.getU32(kReqId, 0));
        getLooper()->receive(r);
    }
    nv::message dataReply(const std::vector<uint8_t>& d, bool eof)
    {
        // The data goes under raw key 3. The end mark under key 4 is left out when false, so an
        // ordinary block has no such field.
        nv::message r;
        r.setRaw(linkid::key(3, TAG_RAW), nv::bytes(d.data(), d.data() + d.size()));
        if (eof)
            r.setBool(linkid::key(4, TAG_BOOL), true);
        return r;
    }
    void startReader(bool compressed, IDownloadSink* s)
    {
        reader = createFileReader();
        reader->start(s, string("skin.json"), compressed, steps);
    }
    Reference<IFetcher> reader;
};

TEST_F(ReaderTest, OpenThenReadsUntilTheEndOfFile)
{
    std::vector<uint8_t> data = sample(50000);
    std::vector<uint8_t> g = gzipFile(data, 0x08);
    sink = nullptr;  // the fixture's plain sink holds the file open, not shared
    Reference<GzipFileSink> gz(new GzipFileSink);
    ASSERT_TRUE(gz->open(string(target.c_str())));
    startReader(true, gz);
    gz = nullptr;
    ASSERT_EQ(1u, proxy->sent.size());
    const nv::message& open = proxy->sent[0];
    EXPECT_EQ((std::vector<unsigned int>{2, 2}), path(open, kTo));
    EXPECT_EQ(7u, open.getU32(kCmd, 0));
    // For a compressed download the reader adds ".gz" to the name it was given.
    EXPECT_STREQ("skin.json.gz", open.getString(linkid::key(1, TAG_STRING), string()).c_str());
    nv::message opened;
    opened.setU32(linkid::key(STD_ID, TAG_U32), 9);
    // The reply to the open brings the file id 9, which the reads below must repeat. It carries no
    // data, so no step is counted yet.
    answer(opened);
    EXPECT_EQ(0, steps->calls);
    size_t p = 0;
    while (!reader->isIdle()) {
        // The request is examined before the answer is given, because answering can add the next
        // read to the same list.
        const nv::message& q = proxy->sent.back();
        EXPECT_EQ(4u, q.getU32(kCmd, 0));
        EXPECT_EQ(9u, q.getU32(linkid::key(STD_ID, TAG_U32), 0));
        EXPECT_EQ(0x8000u, q.getU32(linkid::key(2, TAG_U32), 0));
        size_t n = std::min<size_t>(0x8000, g.size() - p);
        if (p == 0x8000)
            answer(dataReply({}, false));  // an empty block is no end
        // The end mark travels with the last data block, so no further read follows it.
        answer(dataReply(std::vector<uint8_t>(g.begin() + p, g.begin() + p + n), p + n == g.size()));
        p += n;
        // Stops the test if the reader keeps asking without ever becoming idle.
        ASSERT_LT(proxy->sent.size(), 10u);
    }
    EXPECT_FALSE(reader->hasError()) << reader->getErrorText().c_str();
    std::vector<uint8_t> got;
    ASSERT_TRUE(readFile(target, &got));
    EXPECT_TRUE(got == data);
    // After the end nothing is closed: the router closed the file itself.
    EXPECT_NE(5u, proxy->sent.back().getU32(kCmd, 0));
}

TEST_F(ReaderTest, ErrorRepliesEndTheDownloadAsFailed)
{
    struct Case {
        bool onOpen;
        const char* text;
        const char* expected;
    } cases[] = {{true, "no such file", "no such file"},
                 {true, "", "could not fetch skin.json"},
                 {false, "read failed", "read failed"}};
    for (const Case& c : cases) {
        if (&c != cases)
            SetUp();
        startReader(false, sink);
        sink = nullptr;
        // In this case ten bytes are already accepted when the error comes, so the check below
        // covers a file with content.
        if (!c.onOpen) {
            nv::message opened;
            opened.setU32(linkid::key(STD_ID, TAG_U32), 3);
            answer(opened);
            answer(dataReply(sample(10), false));
        }
        nv::message e;
        e.setU32(kStatus, 2);
        e.setU32(kErrno, 0xFE0006);
        // Without a text the error field is left out, and the reader has to make its own message
        // from the file name.
        if (*c.text)
            e.setString(kErrStr, string(c.text));
        answer(e);
        EXPECT_TRUE(reader->isIdle());
        EXPECT_STREQ(c.expected, reader->getErrorText().c_str());
        EXPECT_EQ(0xFE0006, reader->getErrorCode());
        // The error reply counts as one step; in the read case the data block before it makes two.
        EXPECT_EQ(c.onOpen ? 1 : 2, steps->calls);
        // The reader is still held here, so the file must go with the failure and not with the
        // reader's release.
        EXPECT_FALSE(exists(target));
        reader = nullptr;
        if (&c != std::end(cases) - 1)
            TearDown();
    }
}

TEST_F(ReaderTest, CancelDuringAReadClosesOnceAndWithdrawsTheRequest)
{
    startReader(false, sink);
    sink = nullptr;
    nv::message opened;
    opened.setU32(linkid::key(STD_ID, TAG_U32), 4);
    answer(opened);
    // Kept as a copy because the cancel sends a close, after which the read is no longer the last
    // message.
    nv::message pendingRead = proxy->sent.back();
    reader->cancel();
    reader->cancel();
    reader->stop();
    // The two cancels and the stop together may send one close, for file id 4 and without asking
    // for a reply.
    int closes = 0;
    for (const nv::message& m : proxy->sent)
        if (m.getU32(kCmd, 0) == 5) {
            ++closes;
            EXPECT_EQ(4u, m.getU32(linkid::key(STD_ID, TAG_U32), 0));
            EXPECT_FALSE(m.getBool(kReplyExp, false));
        }
    EXPECT_EQ(1, closes);
    // The late reply to the withdrawn read reaches nobody.
    proxy->sent.push_back(pendingRead);
    answer(dataReply(sample(10), false));
    EXPECT_EQ(0, steps->calls);
    EXPECT_TRUE(reader->isIdle());
    EXPECT_FALSE(exists(target));
}

// A second start withdraws everything the first one asked: the first file's replies do
// not reach the second sink.
TEST_F(ReaderTest, ASecondStartWithdrawsTheFirst)
{
    // Gives up the fixture's unended file first, since the first sink opens the same path.
    sink = nullptr;
    std::string other = tempPath("other.bin");
    Reference<FileSink> second(new FileSink);
    ASSERT_TRUE(second->open(string(other.c_str())));
    Reference<FileSink> first(new FileSink);
    ASSERT_TRUE(first->open(string(target.c_str())));
    startReader(false, first);
    nv::message firstOpen = proxy->sent.back();
    reader->start(second, string("other.json"), false, steps);
    nv::message secondOpen = proxy->sent.back();
    // The first open's answer reaches nobody: nothing is read for it.
    nv::message opened;
    opened.setU32(linkid::key(STD_ID, TAG_U32), 1);
    // Counted after both opens, so a read sent for the withdrawn first file would show as one more
    // message.
    size_t sent = proxy->sent.size();
    answerTo(firstOpen, opened);
    EXPECT_EQ(sent, proxy->sent.size());
    EXPECT_EQ(0, steps->calls);
    // The second file is read into the second sink.
    opened.setU32(linkid::key(STD_ID, TAG_U32), 2);
    answerTo(secondOpen, opened);
    ASSERT_EQ(sent + 1, proxy->sent.size());
    // The first open was answered with id 1 and the second with 2, so the id in the read tells
    // which file it belongs to.
    EXPECT_EQ(2u, proxy->sent.back().getU32(linkid::key(STD_ID, TAG_U32), 0));
    answer(dataReply({'o', 'k'}, true));
    EXPECT_TRUE(reader->isIdle());
    EXPECT_FALSE(reader->hasError());
    EXPECT_EQ(2u, second->bytesWritten());
    EXPECT_EQ(0u, first->bytesWritten());
    first = nullptr;
    second = nullptr;
    remove(other.c_str());
}

// Started twice and released: the late answers to both opens reach nobody (the freed
// reader least of all).
TEST_F(ReaderTest, ReleasingAReaderStartedTwiceWithdrawsAll)
{
    sink = nullptr;
    Reference<FileSink> first(new FileSink), second(new FileSink);
    ASSERT_TRUE(first->open(string(target.c_str())));
    std::string other = tempPath("other.bin");
    ASSERT_TRUE(second->open(string(other.c_str())));
    nv::message opened;
    opened.setU32(linkid::key(STD_ID, TAG_U32), 2);
    reader = createFileReader();
    reader->start(first, string("a.json"), false, steps);
    nv::message a = proxy->sent.back();
    reader->start(second, string("b.json"), false, steps);
    nv::message b = proxy->sent.back();
    // Drops the test's reference while both opens are unanswered. The sinks stay held by the test,
    // so the late replies below test the reader's withdrawal alone.
    reader = nullptr;
    // Counted after the release, so the check concerns only what the two late answers cause.
    int calls = steps->calls;
    answerTo(a, opened);
    answerTo(b, opened);
    EXPECT_EQ(calls, steps->calls);
    first = nullptr;
    second = nullptr;
    remove(other.c_str());
}

}  // namespace
