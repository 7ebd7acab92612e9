#pragma once
// IMessage: the settings record. A dictionary from byte-string keys to
// byte-string values, in key order, that windows fill with the state they keep
// between runs. Two byte forms:
//   file form   - per entry [u16 LE key length + value length + 1][u8 key length]
//                 [key][value], then a u16 0 terminator; read and written on a FILE*.
//   buffer form - per entry [u8 key length][key][u16 BE value length][value],
//                 no terminator: the record ends with the buffer.
// Entries that a form cannot hold (a key over 255 bytes; a value over what the
// length fields allow) are refused with a log line instead of being written with
// a cut length, which would make every later entry unreadable.
// Platform-free.
#include <cstdio>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class ostream;

enum : unsigned {
    MESSAGE_MAX_KEY = 255,
    MESSAGE_MAX_ENTRY = 65535,  // file form: key + value + 1
    MESSAGE_MAX_VALUE = 65535,  // buffer form
    MESSAGE_PACK_FAILED = 0xFFFFFFFFu,
};

class RUVELO_EXPORT IMessage : public virtual IBase {
public:
    ~IMessage() override;
    // Inserts unless the key is present: an existing value stays.
    virtual void add(string const& key, string const& value) = 0;
    // The stored value (valid until the entry changes), or null.
    virtual string* get(string const& key) = 0;
    virtual void remove(string const& key) = 0;
    // Inserts or replaces.
    virtual void set(string const& key, string const& value) = 0;
    // Buffer form; the bytes written, or MESSAGE_PACK_FAILED when the record does
    // not fit (an entry must end at least one byte before the end of the buffer).
    virtual unsigned pack(unsigned char* buffer, unsigned size) = 0;
    // Reads the buffer form with `set`; false for an empty buffer or an entry
    // reaching past the end (entries before it stay).
    virtual bool unpack(unsigned char const* data, unsigned length) = 0;
    // File form; the bytes written, or 0 when a write failed.
    virtual unsigned write(FILE* file) = 0;
    // One record in file form, added with `add`; the bytes taken for the entries
    // and the terminator, 0 when nothing could be read.
    virtual unsigned read(FILE* file) = 0;
    // One log line per entry: the key and the value's length, never the value
    // (record 0 holds the saved password).
    virtual void dump(ostream& out) = 0;

    // Key order: the string comparison of the foundation.
    static bool keyLess(string const& a, string const& b) { return a < b; }
};

RUVELO_EXPORT IMessage* createMessage();
