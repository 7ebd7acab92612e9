#pragma once
// The byte string of the whole program: text and binary data alike (any byte,
// 0 included). One pointer to a heap block laid out as [u32 length][text][0];
// strings never share a block, except the read-only empty block that every
// empty string starts on.
#include <cstdint>
#include <cstddef>
#include "foundation/export.h"
#include "foundation/heap.h"

class RUVELO_EXPORT string {
public:
    static const uint32_t npos = 0xFFFFFFFFu;  // "not found" of every search

    string();
    string(uint32_t count, char c);
    string(const char* bytes, uint32_t length);
    string(const char* text);
    string(const char* first, const char* last);
    string(const string& other);
    string(string&& other);  // takes the other's block
    ~string();

    string& operator=(const string& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    string& operator=(const char* text) { return assign(text); }
    string& operator=(string&& other) { return takeFrom(other); }

    string& assign(const string& other);
    string& assign(const char* bytes, uint32_t length);
    string& assign(const char* text);
    string& assign(const char* first, const char* last);
    string& takeFrom(string& other);
    void swap(string& other);

    string& append(const string& other);
    string& append(const char* bytes, uint32_t length);
    string& append(const char* text);
    string& append(const char* first, const char* last);
    string& append(uint32_t count, char c);
    void pushBack(char c);
    string& operator+=(const string& other) { return append(other); }
    string& operator+=(const char* text) { return append(text); }
    string& operator+=(char c)
    {
        pushBack(c);
        return *this;
    }

    string& insert(uint32_t index, uint32_t count, char c);
    char* insert(char* position, uint32_t count, char c);
    char* insert(char* position, const char* first, const char* last);
    string& insert(uint32_t index, const string& other);
    string& insert(uint32_t index, const char* bytes, uint32_t length);

    void clear();
    char* erase(char* position);
    char* erase(char* first, char* last);
    string& erase(uint32_t index, uint32_t count = npos);
    void resize(uint32_t n, char fill = 0);
    string& replace(uint32_t index, uint32_t count, const string& with);
    void replaceAll(const string& pattern, const string& replacement);

    string substr(uint32_t index, uint32_t count = npos) const;
    uint32_t capacity() const;
    void reserve(uint32_t n);

    int compare(const string& other) const;
    int compare(const char* text) const;
    int compare(const char* bytes, uint32_t length) const;

    uint32_t find(char c, uint32_t position = 0) const;
    uint32_t find(const string& needle, uint32_t position = 0) const;
    uint32_t find(const char* needle, uint32_t position = 0) const;
    uint32_t rfind(char c, uint32_t position = npos) const;
    uint32_t findFirstOf(const char* set, uint32_t position = 0) const;
    uint32_t findFirstOf(const char* set, uint32_t setLength, uint32_t position) const;
    uint32_t findLastOf(const char* set, uint32_t position = npos) const;
    uint32_t findLastOf(const char* set, uint32_t setLength, uint32_t position) const;
    uint32_t findFirstNotOf(const char* set, uint32_t position = 0) const;
    uint32_t findFirstNotOf(const char* set, uint32_t setLength, uint32_t position) const;
    uint32_t findFirstNotOf(char c, uint32_t position = 0) const;
    uint32_t findLastNotOf(const char* set, uint32_t position = npos) const;
    uint32_t findLastNotOf(const char* set, uint32_t setLength, uint32_t position) const;

    uint32_t size() const { return block_->length; }
    uint32_t length() const { return block_->length; }
    bool empty() const { return block_->length == 0; }
    const char* c_str() const { return block_->text(); }
    const char* data() const { return block_->text(); }
    char* data() { return block_->text(); }
    char* begin() { return block_->text(); }
    char* end() { return block_->text() + block_->length; }
    const char* begin() const { return block_->text(); }
    const char* end() const { return block_->text() + block_->length; }
    char& operator[](uint32_t i) { return block_->text()[i]; }
    char operator[](uint32_t i) const { return block_->text()[i]; }

    // A heap block with room for at least n bytes (at most n + 7), holding no text.
    static void* allocateBlock(uint32_t n);

private:
    struct Block {
        uint32_t length;
        // length bytes and the terminator follow the length word
        char* text() { return reinterpret_cast<char*>(this + 1); }
    };
    // The shared empty block: a zero length and, in the second element, a zero
    // terminator. Never written, never freed.
    static Block emptyBlock_[2];

    bool shared() const { return block_ == emptyBlock_; }
    // reserve, but hands back the replaced block (or null) instead of freeing it,
    // so that source bytes inside the old text stay readable until copied.
    Block* reserveKeep(uint32_t n);
    void setLength(uint32_t n)
    {
        block_->length = n;
        block_->text()[n] = 0;
    }
    char* openGap(uint32_t index, uint32_t count);
    bool inside(const char* p) const { return p >= block_->text() && p <= block_->text() + block_->length; }

    Block* block_;
};

inline bool operator!=(const string& a, const string& b)
{
    return a.size() != b.size() || a.compare(b) != 0;
}
inline bool operator==(const string& a, const string& b)
{
    return !(a != b);
}
inline bool operator==(const string& a, const char* b)
{
    return a.compare(b) == 0;
}
inline bool operator!=(const string& a, const char* b)
{
    return a.compare(b) != 0;
}
inline bool operator==(const char* a, const string& b)
{
    return b.compare(a) == 0;
}
inline bool operator!=(const char* a, const string& b)
{
    return b.compare(a) != 0;
}
inline bool operator<(const string& a, const string& b)
{
    return a.compare(b) < 0;
}
