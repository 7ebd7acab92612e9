/*
 * Formats values as text and moves the bytes through a put area to an OS handle or into a growing
 * string. An ostream turns each value into characters and passes them to its streambuf, which
 * fills the space between pptr_ and epptr_ and calls overflow once that is full. stdoutbuf answers
 * by writing its bytes out, stringbuf by enlarging its text. A failure sets a bit in the stream's
 * state, and later output is then skipped until init is called again.
 */
#include "foundation/stream.h"
#include <cstring>

// streambuf: the base versions fail everything except sync.

streambuf::streambuf()
    : pbase_(nullptr), pptr_(nullptr), epptr_(nullptr), eback_(nullptr), gptr_(nullptr), egptr_(nullptr)
{}

streambuf::~streambuf()
{}
streambuf* streambuf::setbuf(char*, int32_t)
{
    return this;
}
int64_t streambuf::seekoff(int64_t, int, int)
{
    return -1;
}
int64_t streambuf::seekpos(int64_t, int)
{
    return -1;
}
int streambuf::sync()
{
    return 0;
}
int32_t streambuf::showmanyc()
{
    return -1;
}
int streambuf::underflow()
{
    return -1;
}
int streambuf::uflow()
{
    return -1;
}
int streambuf::pbackfail(int)
{
    return -1;
}
int streambuf::overflow(int)
{
    return -1;
}

// Serves only what the get area already holds and does not call underflow, so a short count means
// the area ran out.
int32_t streambuf::xsgetn(char* bytes, int32_t n)
{
    int32_t got = 0;
    while (got < n && gptr_ < egptr_)
        bytes[got++] = *gptr_++;
    return got;
}

// Going through unsigned char keeps the byte 0xFF (returned as 255) apart from the failure value
// -1.
int streambuf::sputc(char c)
{
    if (pptr_ < epptr_) {
        *pptr_++ = c;
        return static_cast<unsigned char>(c);
    }
    return overflow(static_cast<unsigned char>(c));
}

// Copies whole runs while there is room and hands one byte to overflow when there is none, then
// looks at the room again, since overflow may have emptied or moved the area. With an empty
// stdoutbuf and 300 bytes, 255 are copied, the 256th triggers a write of 256, and the last 44 stay
// buffered.
int32_t streambuf::xsputn(const char* bytes, int32_t n)
{
    int32_t taken = 0;
    while (taken < n) {
        int32_t room = static_cast<int32_t>(epptr_ - pptr_);
        if (room > 0) {
            int32_t part = n - taken < room ? n - taken : room;
            std::memcpy(pptr_, bytes + taken, static_cast<size_t>(part));
            pptr_ += part;
            taken += part;
            continue;
        }
        if (overflow(static_cast<unsigned char>(bytes[taken])) == -1)
            break;
        ++taken;
    }
    return taken;
}

// stdoutbuf

stdoutbuf::stdoutbuf(uint32_t stdHandleId) : stdoutbuf(standardHandle(stdHandleId), writeStandardHandle)
{}

stdoutbuf::stdoutbuf(void* handle, HandleWriter writer) : handle_(handle), writer_(writer)
{
    setp(buffer_, buffer_ + 255);
}

stdoutbuf::~stdoutbuf()
{
    // Inside a destructor the call resolves to this class's own sync, and buffer_ is still alive,
    // so pending bytes go out here.
    sync();
}

int stdoutbuf::overflow(int c)
{
    // -1 stands for no byte: the call is then just a flush.
    if (c == -1)
        return sync() == 0 ? 0 : -1;
    // The put area ends one byte short of the array, so the overflowing byte
    // always has a place and goes out in the same write.
    *pptr_++ = static_cast<char>(c);
    if (sync() != 0) {
        // Takes the byte back out, so that the caller can count it as not accepted and pptr_ does
        // not pass the end of the array.
        --pptr_;
        return -1;
    }
    return c;
}

// The put area is rewound only after the writer took every byte; otherwise the pointers stay as
// they were and the caller gets -1. A null writer counts as a failure.
int stdoutbuf::sync()
{
    uint32_t n = static_cast<uint32_t>(pptr_ - pbase_);
    if (n == 0)
        return 0;
    int32_t written = writer_ ? writer_(handle_, pbase_, n) : -1;
    if (written < 0 || static_cast<uint32_t>(written) != n)
        return -1;
    pptr_ = pbase_;
    return 0;
}

// stringbuf

stringbuf::stringbuf(uint32_t mode) : mode_(mode)
{
    setAreas();
}

stringbuf::stringbuf(const string& text, uint32_t mode) : text_(text), mode_(mode)
{
    setAreas();
}

// Points the areas into text_, so they must be set anew whenever text_ moves. Without app, writing
// starts at the front and overwrites the initial text; with app it continues behind it.
void stringbuf::setAreas()
{
    char* first = text_.data();
    char* last = first + text_.size();
    if (mode_ & out) {
        setp(first, last);
        if (mode_ & app)
            pptr_ = last;
    }
    if (mode_ & in)
        setg(first, first, last);
}

int stringbuf::overflow(int c)
{
    if (c == -1)
        return -1;
    // The position is kept as an offset because resize may move the text and leave the old
    // pointers dangling.
    uint32_t offset = static_cast<uint32_t>(pptr_ - pbase_);
    uint32_t length = text_.size();
    // Doubles the text but adds at least 20 bytes: 0 grows to 20, 5 to 25, 25 to 50. The added
    // zeros are room to write in, not content.
    text_.resize(length + (length > 20 ? length : 20), 0);
    char* first = text_.data();
    pbase_ = first;
    pptr_ = first + offset;
    epptr_ = first + text_.size();
    if (mode_ & in) {
        uint32_t got = static_cast<uint32_t>(gptr_ - eback_);
        setg(first, first + got, first + text_.size());
    }
    *pptr_++ = static_cast<char>(c);
    return static_cast<unsigned char>(c);
}

string stringbuf::str() const
{
    // Stops at pptr_, which leaves out the zero padding that overflow added.
    if (mode_ & out)
        return string(pbase_, static_cast<uint32_t>(pptr_ - pbase_));
    return text_;
}

// ios

ios::ios() : flags_(dec), state_(goodbit), buffer_(nullptr)
{}
ios::~ios()
{}

// Also resets the state: errors from an earlier buffer are forgotten, and a null buffer makes the
// stream bad at once.
void ios::init(streambuf* buffer)
{
    buffer_ = buffer;
    state_ = buffer ? goodbit : badbit;
}

uint32_t ios::flags(uint32_t value)
{
    uint32_t old = flags_;
    flags_ = value;
    return old;
}

// Replaces just the bits under mask. From dec (0x02), setting hex | showbase under basefield |
// showbase gives 0x84: dec is cleared because it lies in the mask.
uint32_t ios::setf(uint32_t value, uint32_t mask)
{
    uint32_t old = flags_;
    flags_ = (value & mask) | (flags_ & ~mask);
    return old;
}

void ios::setstate(uint32_t bits)
{
    state_ |= bits;
    if (!buffer_)
        state_ |= badbit;
}

// ostream

ostream::ostream(streambuf* buffer)
{
    // ios is a virtual base, built with its default constructor, so the buffer has to be attached
    // here.
    init(buffer);
}

ostream::~ostream()
{}

ostream& ostream::put(char c)
{
    // A zero state implies a buffer, since init marks a stream without one as bad.
    if (state_ == 0 && buffer_->sputc(c) == -1)
        setstate(badbit);
    return *this;
}

ostream& ostream::write(const char* bytes, uint32_t n)
{
    while (state_ == 0 && n > 0) {
        // xsputn counts in int32_t, so longer texts go in pieces of at most 0x7FFFFFFF bytes.
        int32_t part = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(n);
        int32_t taken = buffer_->xsputn(bytes, part);
        if (taken <= 0) {
            setstate(badbit);
            break;
        }
        bytes += taken;
        n -= static_cast<uint32_t>(taken);
    }
    return *this;
}

ostream& ostream::flush()
{
    if (state_ == 0 && buffer_ && buffer_->sync() == -1)
        setstate(badbit);
    return *this;
}

ostream& ostream::operator<<(const char* text)
{
    if (text)
        write(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
}

ostream& ostream::operator<<(char c)
{
    return write(&c, 1);
}

// Fills the array from its end, lowest digit first; do-while gives zero its one digit. 32
// characters suffice: the longest case is 22 octal digits plus the prefix. With showbase, 255 in
// hex becomes 0xff and 8 in octal 010.
void ostream::writeUnsigned(uint64_t n)
{
    if (state_ != 0)
        return;
    unsigned base = (flags_ & oct) ? 8 : (flags_ & hex) ? 16 : 10;
    char digits[32];
    char* p = digits + sizeof digits;
    do {
        *--p = "0123456789abcdef"[n % base];
        n /= base;
    } while (n);
    if (flags_ & showbase) {
        if (base == 16) {
            *--p = 'x';
            *--p = '0';
        } else if (base == 8) {
            *--p = '0';
        }
    }
    write(p, static_cast<uint32_t>(digits + sizeof digits - p));
}

ostream& ostream::operator<<(unsigned int n)
{
    writeUnsigned(n);
    return *this;
}

ostream& ostream::operator<<(int n)
{
    if ((flags_ & (oct | hex)) || n >= 0) {
        // Any other base than ten shows the bits: -1 in hex is ffffffff.
        writeUnsigned(static_cast<uint32_t>(n));
        return *this;
    }
    // Widened first, so that the most negative int can be negated too.
    return *this << static_cast<long long>(n);
}

ostream& ostream::operator<<(bool b)
{
    if (flags_ & boolalpha)
        return *this << (b ? "true" : "false");
    return *this << (b ? "1" : "0");
}

ostream& ostream::operator<<(unsigned long long n)
{
    writeUnsigned(n);
    return *this;
}

ostream& ostream::operator<<(long long n)
{
    if ((flags_ & (oct | hex)) || n >= 0) {
        writeUnsigned(static_cast<uint64_t>(n));
        return *this;
    }
    if (state_ == 0) {
        put('-');
        // Unsigned subtraction gives the magnitude without signed overflow, even for the lowest
        // value: for -5 it yields 5.
        writeUnsigned(0 - static_cast<uint64_t>(n));
    }
    return *this;
}

// long is 32 bits on Windows and 64 bits elsewhere: print it at its own width.
ostream& ostream::operator<<(unsigned long n)
{
    if (sizeof(long) == 4)
        return *this << static_cast<unsigned int>(n);
    return *this << static_cast<unsigned long long>(n);
}

ostream& ostream::operator<<(long n)
{
    if (sizeof(long) == 4)
        return *this << static_cast<int>(n);
    return *this << static_cast<long long>(n);
}

ostream& ostream::operator<<(const void* p)
{
    // Hex and the 0x prefix apply to this one value; the caller's flags are put back afterwards.
    // Null prints as 0x0.
    uint32_t saved = flags_;
    setf(hex | showbase, basefield | showbase);
    writeUnsigned(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
    flags_ = saved;
    return *this;
}

ostream& operator<<(ostream& out, const string& text)
{
    return out.write(text.data(), text.size());
}

ostream& endl(ostream& out)
{
    out.put('\n');
    return out.flush();
}

// ostringstream

ostringstream::ostringstream(uint32_t mode) : ostream(nullptr), buffer_(mode | stringbuf::out)
{
    // The member is constructed after the ostream base, so the base starts with null and gets the
    // buffer here, which also clears the bad state. The name means the stringbuf member, which
    // hides the pointer in ios.
    init(&buffer_);
}

ostringstream::ostringstream(const string& text, uint32_t mode)
    : ostream(nullptr), buffer_(text, mode | stringbuf::out)
{
    init(&buffer_);
}

// The two logs exist before anything else is constructed, so every static
// initialiser may log. Their buffers are never freed: a late destructor that
// logs still finds them.
ostream cout __attribute__((init_priority(101))) (new stdoutbuf(stdoutbuf::STD_OUTPUT));
ostream cerr __attribute__((init_priority(101))) (new stdoutbuf(stdoutbuf::STD_ERROR));
