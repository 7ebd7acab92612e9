#include "foundation/text_builder.h"

TextBuilder::TextBuilder(uint32_t expected) : buffer_(nullptr), size_(0), room_(0)
{
    if (expected)
        makeRoom(expected);
}

TextBuilder::~TextBuilder()
{
    blockFree(buffer_);
}

TextBuilder& TextBuilder::append(uint32_t count, char c)
{
    if (count > room_ - size_)
        makeRoom(count);
    std::memset(buffer_ + size_, static_cast<unsigned char>(c), count);
    size_ += count;
    return *this;
}

void TextBuilder::makeRoom(uint32_t more)
{
    // A string holds at most npos - 1 bytes: a longer text is as fatal as an empty
    // heap, as it is for the string itself.
    const uint32_t most = string::npos - 1;
    if (more > most - size_) {
        abortMessage = "TextBuilder::makeRoom out of memory";
        crash();
    }
    uint32_t need = size_ + more;
    uint32_t room = room_ > most / 2 ? most : room_ * 2;
    if (room < 64)
        room = 64;
    if (room < need)
        room = need;
    char* grown = static_cast<char*>(blockRealloc(buffer_, room));
    if (!grown) {
        abortMessage = "TextBuilder::makeRoom out of memory";
        crash();
    }
    buffer_ = grown;
    room_ = room;
}

string TextBuilder::take()
{
    if (size_ == 0)
        return string();
    string out(buffer_, size_);
    size_ = 0;
    return out;
}
