#pragma once
// A long text built from many small pieces. A string grows exactly (no doubling),
// and the Windows heap cannot grow a block in place, so appending piece by piece
// to a plain string copies the whole text every few bytes: quadratic. The builder
// keeps the text in a buffer of its own that grows geometrically and knows its
// room, so each append is a plain copy; take() hands over a string of the exact
// size.
#include <cstdint>
#include <cstring>
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT TextBuilder {
public:
    // expected: a guess of the final length, reserved at once (0: none).
    explicit TextBuilder(uint32_t expected = 0);
    ~TextBuilder();
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    TextBuilder& append(const char* bytes, uint32_t length)
    {
        if (length > room_ - size_)
            makeRoom(length);
        if (length)
            std::memcpy(buffer_ + size_, bytes, length);
        size_ += length;
        return *this;
    }
    TextBuilder& append(const string& text) { return append(text.data(), text.size()); }
    TextBuilder& append(const char* text) { return text ? append(text, textLength(text)) : *this; }
    TextBuilder& append(char c)
    {
        if (size_ == room_)
            makeRoom(1);
        buffer_[size_++] = c;
        return *this;
    }
    TextBuilder& append(uint32_t count, char c);

    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return buffer_; }

    // The text built so far as a string of its exact size; the builder is empty after
    // and may be used again.
    string take();

private:
    static uint32_t textLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }
    void makeRoom(uint32_t more);

    char* buffer_;
    uint32_t size_, room_;
};
