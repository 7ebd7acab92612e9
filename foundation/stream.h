#pragma once
// Output streams and the process's two logs. A log line is a chain of << ending
// in endl, which flushes it: one write to the standard handle per line.
#include <cstdint>
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT streambuf {
public:
    streambuf();
    virtual ~streambuf();
    virtual streambuf* setbuf(char* buffer, int32_t length);
    virtual int64_t seekoff(int64_t offset, int way, int mode);
    virtual int64_t seekpos(int64_t position, int mode);
    virtual int sync();
    virtual int32_t showmanyc();
    virtual int32_t xsgetn(char* bytes, int32_t n);
    virtual int underflow();
    virtual int uflow();
    virtual int pbackfail(int c);
    // Takes as many bytes as it can; the byte after a full put area goes to overflow.
    virtual int32_t xsputn(const char* bytes, int32_t n);
    virtual int overflow(int c = -1);

    // The byte as unsigned char, or -1.
    int sputc(char c);

    char* pbase() const { return pbase_; }
    char* pptr() const { return pptr_; }
    char* epptr() const { return epptr_; }

protected:
    void setp(char* first, char* last)
    {
        pbase_ = pptr_ = first;
        epptr_ = last;
    }
    void setg(char* first, char* next, char* last)
    {
        eback_ = first;
        gptr_ = next;
        egptr_ = last;
    }
    void pbump(int32_t n) { pptr_ += n; }

    char* pbase_;
    char* pptr_;
    char* epptr_;
    char* eback_;
    char* gptr_;
    char* egptr_;
};

// Writes bytes to an OS handle; returns how many were written, or -1.
typedef int32_t (*HandleWriter)(void* handle, const char* bytes, uint32_t n);

// A buffer over a standard handle: 255 bytes of put area plus one for the
// overflowing byte, so a longer line costs one write per 256 bytes.
class RUVELO_EXPORT stdoutbuf : public streambuf {
public:
    static const uint32_t STD_OUTPUT = 0xFFFFFFF5u;  // the Windows ids of the two handles
    static const uint32_t STD_ERROR = 0xFFFFFFF4u;

    explicit stdoutbuf(uint32_t stdHandleId);
    // For a handle of one's own, written with the given writer.
    stdoutbuf(void* handle, HandleWriter writer);
    ~stdoutbuf() override;
    int overflow(int c = -1) override;
    int sync() override;

private:
    char buffer_[256];
    void* handle_;
    HandleWriter writer_;
};

class RUVELO_EXPORT stringbuf : public streambuf {
public:
    enum { in = 0x08, out = 0x10, app = 0x01 };

    explicit stringbuf(uint32_t mode = in | out);
    stringbuf(const string& text, uint32_t mode = in | out);
    int overflow(int c = -1) override;
    // What was written (output mode), else the whole text.
    string str() const;

private:
    void setAreas();

    string text_;
    uint32_t mode_;
};

class RUVELO_EXPORT ios {
public:
    enum : uint32_t {
        boolalpha = 0x01,
        dec = 0x02,
        hex = 0x04,
        oct = 0x08,
        basefield = 0x0E,
        showbase = 0x80,
    };
    enum : uint32_t { goodbit = 0, badbit = 0x01, failbit = 0x04 };

    ios();
    virtual ~ios();
    void init(streambuf* buffer);
    uint32_t flags() const { return flags_; }
    uint32_t flags(uint32_t value);
    uint32_t setf(uint32_t value, uint32_t mask);
    void setstate(uint32_t bits);
    uint32_t rdstate() const { return state_; }
    bool good() const { return state_ == 0; }
    bool bad() const { return (state_ & badbit) != 0; }
    streambuf* rdbuf() const { return buffer_; }

protected:
    uint32_t flags_;
    uint32_t state_;
    streambuf* buffer_;
};

class RUVELO_EXPORT ostream : public virtual ios {
public:
    explicit ostream(streambuf* buffer);
    ~ostream() override;  // neither flushes nor deletes the buffer

    ostream& put(char c);
    ostream& write(const char* bytes, uint32_t n);
    ostream& flush();

    ostream& operator<<(const char* text);
    ostream& operator<<(char c);
    ostream& operator<<(unsigned int n);
    ostream& operator<<(int n);
    ostream& operator<<(bool b);
    ostream& operator<<(unsigned long n);
    ostream& operator<<(long n);
    ostream& operator<<(unsigned long long n);
    ostream& operator<<(long long n);
    ostream& operator<<(const void* p);
    ostream& operator<<(ostream& (*manipulator)(ostream&)) { return manipulator(*this); }

private:
    void writeUnsigned(uint64_t n);
};

RUVELO_EXPORT ostream& operator<<(ostream& out, const string& text);

// Ends the line and flushes it.
RUVELO_EXPORT ostream& endl(ostream& out);

class RUVELO_EXPORT ostringstream : public ostream {
public:
    explicit ostringstream(uint32_t mode = stringbuf::out);
    explicit ostringstream(const string& text, uint32_t mode = stringbuf::out);
    string str() const { return buffer_.str(); }

private:
    stringbuf buffer_;
};

// The debug log on standard output, and standard error for command-line errors.
RUVELO_EXPORT extern ostream cout;
RUVELO_EXPORT extern ostream cerr;

// Platform side of stdoutbuf: the standard handle for a Windows handle id, and
// the writer of such handles.
void* standardHandle(uint32_t stdHandleId);
int32_t writeStandardHandle(void* handle, const char* bytes, uint32_t n);
