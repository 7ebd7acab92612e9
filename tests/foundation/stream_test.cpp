// Streams: number formats, the 256-byte standard-handle buffer (one write per
// line), a failed write silencing the stream, and in-memory streams.
#include <gtest/gtest.h>
#include <vector>
#include "foundation/stream.h"

namespace {

// Records every write of a stdoutbuf; fails them from a chosen call on.
struct Recorder {
    std::vector<std::string> writes;
    // Index of the first call that fails, counted from 0; -1 lets them all succeed.
    int failFrom = -1;
    // Chooses the kind of failure: a count one byte too small instead of -1.
    bool shortWrite = false;
};

// The index is taken before the write is stored, so failFrom = 0 fails the very first call. A
// failed write is recorded too, which lets a test count attempts and not just successes.
int32_t recordWrite(void* handle, const char* bytes, uint32_t n)
{
    Recorder* r = static_cast<Recorder*>(handle);
    int call = static_cast<int>(r->writes.size());
    r->writes.push_back(std::string(bytes, n));
    if (r->failFrom >= 0 && call >= r->failFrom)
        return r->shortWrite ? static_cast<int32_t>(n) - 1 : -1;
    return static_cast<int32_t>(n);
}

// Copies by length, so a zero byte in the text does not end the comparison early.
std::string text(const ostringstream& s)
{
    string t = s.str();
    return std::string(t.data(), t.size());
}

TEST(Stream, LineIsOneWrite)
{
    Recorder r;
    stdoutbuf buf(&r, recordWrite);
    ostream out(&buf);
    // The three pieces gather in the buffer and endl flushes them together, newline included.
    out << "a" << 5 << endl;
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0], "a5\n");
}

TEST(Stream, LongTextWritesPerFullBuffer)
{
    Recorder r;
    stdoutbuf buf(&r, recordWrite);
    ostream out(&buf);
    std::string long300(300, 'q');
    // The first 256 bytes fill the buffer and go out at once; the other 44 wait for flush().
    out.write(long300.data(), 300);
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0].size(), 256u);
    out.flush();
    ASSERT_EQ(r.writes.size(), 2u);
    EXPECT_EQ(r.writes[1].size(), 44u);
    out.flush();  // nothing pending: no write
    EXPECT_EQ(r.writes.size(), 2u);
}

TEST(Stream, FailedWriteSilencesTheStream)
{
    for (bool shortWrite : {false, true}) {
        // Declared before the buffer, so it is still there when the buffer's destructor writes.
        Recorder r;
        r.failFrom = 0;
        r.shortWrite = shortWrite;
        stdoutbuf buf(&r, recordWrite);
        ostream out(&buf);
        out << "first" << endl;
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(r.writes.size(), 1u);
        out << "second" << endl;
        out.flush();
        // 1000 bytes would fill the 256-byte buffer three times over, so a stream that still wrote
        // would show up in the count.
        std::string lots(1000, 'x');
        out.write(lots.data(), 1000);
        EXPECT_EQ(r.writes.size(), 1u) << "short " << shortWrite;
        r.failFrom = -1;  // the destructor's sync may write what is left
    }
}

TEST(Stream, NumberFormats)
{
    struct Case {
        const char* name;
        void (*op)(ostream&);
        const char* expect;
    };
    const Case cases[] = {
        {"unsigned", [](ostream& o) { o << 4294967295u; }, "4294967295"},
        {"signed", [](ostream& o) { o << -1; }, "-1"},
        {"int min", [](ostream& o) { o << static_cast<int>(0x80000000u); }, "-2147483648"},
        {"hex",
         [](ostream& o) {
             // The second argument is the mask of bits to clear first. Without it the old base
             // could stay set beside hex.
             o.setf(ios::hex, ios::basefield);
             o << 255u;
         },
         "ff"},
        {"hex showbase",
         [](ostream& o) {
             o.setf(ios::hex | ios::showbase, ios::basefield | ios::showbase);
             o << 255u;
         },
         "0xff"},
        {"hex signed",
         [](ostream& o) {
             o.setf(ios::hex, ios::basefield);
             // A negative int in hex or octal is printed as its 32-bit pattern, with no minus
             // sign.
             o << -1;
         },
         "ffffffff"},
        {"oct showbase",
         [](ostream& o) {
             o.setf(ios::oct | ios::showbase, ios::basefield | ios::showbase);
             o << 8u;
         },
         "010"},
        {"oct signed",
         [](ostream& o) {
             o.setf(ios::oct, ios::basefield);
             // 32 bits make eleven octal digits: the top digit holds only 2 bits, hence 3, and ten
             // sevens follow.
             o << -1;
         },
         "37777777777"},
        {"u64", [](ostream& o) { o << 18446744073709551615ull; }, "18446744073709551615"},
        {"u64 hex",
         [](ostream& o) {
             o.setf(ios::hex, ios::basefield);
             o << 0x123456789abcdefull;
         },
         "123456789abcdef"},
        {"s64", [](ostream& o) { o << -9000000000ll; }, "-9000000000"},
        {"bool", [](ostream& o) { o << true << false; }, "10"},
        {"boolalpha",
         [](ostream& o) {
             // flags() replaces the whole set, so the current flags are merged in to keep them.
             o.flags(o.flags() | ios::boolalpha);
             o << true << false;
         },
         "truefalse"},
        {"char", [](ostream& o) { o << 'x'; }, "x"},
        {"pointer", [](ostream& o) { o << reinterpret_cast<const void*>(4096); }, "0x1000"},
        {"zero", [](ostream& o) { o << 0u; }, "0"},
    };
    for (const Case& c : cases) {
        // A new stream for each case, so flags set by one do not reach the next.
        ostringstream s;
        c.op(s);
        EXPECT_EQ(text(s), c.expect) << c.name;
    }
    ostringstream nul;
    // The length is given because a plain literal would end at the zero byte.
    nul << string("a\0b", 3);
    EXPECT_EQ(text(nul), std::string("a\0b", 3));
}

TEST(Stream, PointerKeepsFlags)
{
    ostringstream s;
    s.setf(ios::oct, ios::basefield);
    uint32_t before = s.flags();
    // The pointer is printed as 0x1000 although the stream is set to octal, and the 8 after it
    // comes out as 10, so the octal setting is back in force.
    s << reinterpret_cast<const void*>(4096) << ' ' << 8u;
    EXPECT_EQ(s.flags(), before);
    EXPECT_EQ(text(s), "0x1000 10");
}

TEST(Stream, StringStreamGrows)
{
    ostringstream s;
    s.write("0123456789012345678901234", 25);
    EXPECT_EQ(text(s), "0123456789012345678901234");
    s << "!";
    EXPECT_EQ(text(s).size(), 26u);

    // With app, writing starts behind the initial text. Without it, as in the last case here,
    // writing starts at the front and str() ends at the last byte written: "X", not "Xbc".
    ostringstream app(string("abc"), stringbuf::app);
    app << "def";
    EXPECT_EQ(text(app), "abcdef");
    stringbuf input(string("abc"), stringbuf::in);
    EXPECT_EQ(std::string(input.str().data(), input.str().size()), "abc");
    ostringstream over(string("abc"));
    over << "X";
    EXPECT_EQ(text(over), "X");
}

TEST(Stream, StreamWithoutBufferIsBad)
{
    ostream out(nullptr);
    EXPECT_TRUE(out.bad());
    out << "nothing" << 5 << endl;  // must not touch the missing buffer
    // Setting another error bit must not clear the bad state that the missing buffer caused.
    out.setstate(ios::failbit);
    EXPECT_TRUE(out.bad());
}

TEST(Stream, GlobalLogsExist)
{
    EXPECT_TRUE(cout.good());
    EXPECT_NE(cout.rdbuf(), nullptr);
    // Each has a buffer of its own, so text pending in one is not flushed or mixed in by the
    // other.
    EXPECT_NE(cerr.rdbuf(), cout.rdbuf());
    cout << "INF: stream test" << endl;
    EXPECT_TRUE(cout.good());
}

}  // namespace
