/*
 * Implements a byte string whose text sits in one heap block behind a length word, or in a static
 * empty block that is not freed. Operations that grow the text call reserveKeep or reserve, which
 * move it to a larger block when room is lacking, then write the bytes and the new length. Where
 * the source may lie in the string's own text, the old block is freed last or the source is copied
 * first. Searches return npos when nothing is found. Indexes are not checked in insert, erase,
 * replace and substr: they must not exceed the length.
 */
#include "foundation/string.h"
#include <cstring>

// Zero-initialised, so its length is 0 and its text is just a terminator. The second element gives
// that terminator storage behind the header.
string::Block string::emptyBlock_[2];

namespace {
// Capacity of a heap block: what is left after the length word, the terminator
// and the allocator's own slack of 4.
const uint32_t kOverhead = 9;

// Null counts as empty text, which lets the const char* overloads accept it.
uint32_t textLength(const char* text)
{
    return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

// A length past the u32 range cannot be held (and must not wrap to a small
// reservation): it is as fatal as an empty heap. The top value stays free for npos.
uint32_t grownLength(uint32_t length, uint32_t more)
{
    // Compares with the space left, because length + more could itself wrap. With 10 left, a
    // request for 20 stops the process.
    if (more > string::npos - 1 - length) {
        abortMessage = "string::reserve out of memory";
        crash();
    }
    return length + more;
}
}

void* string::allocateBlock(uint32_t n)
{
    // Rounds down to a multiple of 8 after adding 16, which leaves at least n + 9 bytes, the
    // overhead included: n = 7 gives 16, n = 8 gives 24.
    size_t bytes = (static_cast<size_t>(n) + 16) & ~static_cast<size_t>(7);
    Block* b = static_cast<Block*>(blockAlloc(bytes));
    if (!b) {
        abortMessage = "string::allocateBlock out of memory";
        crash();
    }
    b->length = 0;
    b->text()[0] = 0;
    return b;
}

string::string() : block_(emptyBlock_)
{}

// Even a count of 0 gets a heap block of its own; only the default constructor and a move use the
// shared empty one.
string::string(uint32_t count, char c) : block_(static_cast<Block*>(allocateBlock(count)))
{
    std::memset(block_->text(), static_cast<unsigned char>(c), count);
    setLength(count);
}

// bytes may be null when length is 0, as nothing is read then.
string::string(const char* bytes, uint32_t length) : block_(static_cast<Block*>(allocateBlock(length)))
{
    if (length)
        std::memcpy(block_->text(), bytes, length);
    setLength(length);
}

string::string(const char* text) : string(text, textLength(text))
{}

string::string(const char* first, const char* last) : string(first, static_cast<uint32_t>(last - first))
{}

string::string(const string& other) : string(other.data(), other.size())
{}

// Steals the block and leaves the other string empty but usable, with nothing to free.
string::string(string&& other) : block_(other.block_)
{
    other.block_ = emptyBlock_;
}

string::~string()
{
    if (!shared())
        blockFree(block_);
}

// The shared block reports 0, since it must not be written to.
uint32_t string::capacity() const
{
    return shared() ? 0 : static_cast<uint32_t>(blockSize(block_) - kOverhead);
}

// Makes room for n bytes and returns the replaced block, which the caller must free once it no
// longer reads from it; null means there is nothing to free. A string on the shared block gets its
// own block even for n = 0, so the caller may write afterwards.
string::Block* string::reserveKeep(uint32_t n)
{
    if (!shared() && capacity() >= n)
        return nullptr;
    // At least 24 bytes, so that very short texts can grow a little in place.
    size_t bytes = n < 15 ? 24 : ((static_cast<size_t>(n) + 16) & ~static_cast<size_t>(7));
    Block* b = static_cast<Block*>(blockAlloc(bytes));
    if (!b) {
        abortMessage = "string::reserve out of memory";
        crash();
    }
    // Copies header, text and terminator together, so the string is valid in its new block before
    // the caller changes it.
    std::memcpy(b, block_, sizeof(Block) + block_->length + 1);
    Block* old = block_;
    block_ = b;
    return old == emptyBlock_ ? nullptr : old;
}

void string::reserve(uint32_t n)
{
    blockFree(reserveKeep(n));
}

string& string::assign(const string& other)
{
    if (this == &other)
        return *this;
    return assign(other.data(), other.size());
}

string& string::assign(const char* bytes, uint32_t length)
{
    Block* old = reserveKeep(length);
    // The source may be part of this very text: move, and free the old block after.
    if (length)
        std::memmove(block_->text(), bytes, length);
    setLength(length);
    blockFree(old);
    return *this;
}

string& string::assign(const char* text)
{
    return assign(text, textLength(text));
}

string& string::assign(const char* first, const char* last)
{
    return assign(first, static_cast<uint32_t>(last - first));
}

// The self check matters: without it the string would free the block it then keeps.
string& string::takeFrom(string& other)
{
    if (this == &other)
        return *this;
    if (!shared())
        blockFree(block_);
    block_ = other.block_;
    other.block_ = emptyBlock_;
    return *this;
}

void string::swap(string& other)
{
    Block* b = block_;
    block_ = other.block_;
    other.block_ = b;
}

// bytes may point into this text: the old block stays alive until the copy is done.
string& string::append(const char* bytes, uint32_t length)
{
    if (length == 0)
        return *this;
    uint32_t n = block_->length;
    Block* old = reserveKeep(grownLength(n, length));
    std::memmove(block_->text() + n, bytes, length);
    setLength(n + length);
    blockFree(old);
    return *this;
}

string& string::append(const string& other)
{
    return append(other.data(), other.size());
}
string& string::append(const char* text)
{
    return append(text, textLength(text));
}

string& string::append(const char* first, const char* last)
{
    return append(first, static_cast<uint32_t>(last - first));
}

string& string::append(uint32_t count, char c)
{
    if (count == 0)
        return *this;
    uint32_t n = block_->length;
    // Nothing is read from outside the string here, so the old block can be freed at once.
    reserve(grownLength(n, count));
    std::memset(block_->text() + n, static_cast<unsigned char>(c), count);
    setLength(n + count);
    return *this;
}

void string::pushBack(char c)
{
    uint32_t n = block_->length;
    reserve(grownLength(n, 1));
    block_->text()[n] = c;
    setLength(n + 1);
}

// Opens count bytes at index (the index is taken before the block may move);
// the tail moves up with its terminator.
char* string::openGap(uint32_t index, uint32_t count)
{
    // index must not exceed the length, or the size of the tail would wrap. The caller has to fill
    // the gap, whose bytes are left as they were.
    uint32_t n = block_->length;
    reserve(grownLength(n, count));
    char* at = block_->text() + index;
    std::memmove(at + count, at, n - index + 1);
    block_->length = n + count;
    return at;
}

string& string::insert(uint32_t index, uint32_t count, char c)
{
    if (count)
        std::memset(openGap(index, count), static_cast<unsigned char>(c), count);
    return *this;
}

char* string::insert(char* position, uint32_t count, char c)
{
    // The position becomes an index first, since the insertion may move the text; the returned
    // pointer is into the current block.
    uint32_t index = static_cast<uint32_t>(position - block_->text());
    insert(index, count, c);
    return block_->text() + index;
}

string& string::insert(uint32_t index, const char* bytes, uint32_t length)
{
    if (length == 0)
        return *this;
    if (inside(bytes)) {
        // Inserting part of this text into itself: the gap would shift the source.
        string copy(bytes, length);
        std::memcpy(openGap(index, length), copy.data(), length);
    } else {
        std::memcpy(openGap(index, length), bytes, length);
    }
    return *this;
}

char* string::insert(char* position, const char* first, const char* last)
{
    uint32_t index = static_cast<uint32_t>(position - block_->text());
    insert(index, first, static_cast<uint32_t>(last - first));
    return block_->text() + index;
}

string& string::insert(uint32_t index, const string& other)
{
    return insert(index, other.data(), other.size());
}

void string::clear()
{
    // An empty string may sit on the shared block, which is left untouched.
    if (block_->length != 0)
        setLength(0);
}

char* string::erase(char* position)
{
    return erase(position, position + 1);
}

char* string::erase(char* first, char* last)
{
    if (first == last)
        return first;
    char* stop = block_->text() + block_->length;
    // The extra byte brings the terminator down with the tail. The block is not shrunk, so the
    // capacity stays.
    std::memmove(first, last, static_cast<size_t>(stop - last) + 1);
    block_->length -= static_cast<uint32_t>(last - first);
    return first;
}

string& string::erase(uint32_t index, uint32_t count)
{
    // A count past the end, npos included, is cut to what follows index.
    uint32_t rest = block_->length - index;
    if (count > rest)
        count = rest;
    erase(block_->text() + index, block_->text() + index + count);
    return *this;
}

void string::resize(uint32_t n, char fill)
{
    uint32_t len = block_->length;
    if (n < len)
        erase(n, len - n);
    else if (n > len)
        append(n - len, fill);
}

// Overwrites the part both texts have in common, then inserts or erases the difference. In
// "abcdef", replacing 2 bytes at 1 with "WXYZ" writes WX over bc and inserts YZ at 3, giving
// "aWXYZdef".
string& string::replace(uint32_t index, uint32_t count, const string& with)
{
    uint32_t rest = block_->length - index;
    if (count > rest)
        count = rest;
    // Overwriting would change the source while it is still needed, so the work is done again from
    // a copy.
    if (&with == this || inside(with.data())) {
        string copy(with);
        return replace(index, count, copy);
    }
    uint32_t m = with.size();
    if (m > count) {
        std::memcpy(block_->text() + index, with.data(), count);
        insert(index + count, with.data() + count, m - count);
    } else {
        if (m)
            std::memcpy(block_->text() + index, with.data(), m);
        erase(index + m, count - m);
    }
    return *this;
}

void string::replaceAll(const string& pattern, const string& replacement)
{
    uint32_t p = pattern.size();
    // An empty pattern would match at every position, so it changes nothing.
    if (p == 0)
        return;
    // The replacement may be this string or the pattern may be: work on copies.
    string pat(pattern), rep(replacement);
    uint32_t i = 0;
    // Signed 64-bit arithmetic lets the difference go negative when the text is shorter than the
    // pattern; unsigned it would wrap and the loop would read past the end. The length is read
    // anew each round because replacements change it.
    while (static_cast<int64_t>(i) <= static_cast<int64_t>(block_->length) - p) {
        if (std::memcmp(block_->text() + i, pat.data(), p) == 0) {
            replace(i, p, rep);
            // Skips the inserted text, so a replacement containing the pattern is not expanded
            // again: "aba" with a turned into aa gives "aabaa".
            i += rep.size();
        } else {
            ++i;
        }
    }
}

string string::substr(uint32_t index, uint32_t count) const
{
    uint32_t rest = block_->length - index;
    if (count > rest)
        count = rest;
    return string(block_->text() + index, count);
}

// Bytes compare as signed char, so those from 0x80 up sort before ASCII: 0xE9 is -23 and comes
// before 'a'. When one text is a prefix of the other, the shorter is less. Ordered containers
// keyed by this result depend on that order.
int string::compare(const char* bytes, uint32_t length) const
{
    uint32_t n = block_->length;
    uint32_t shorter = n < length ? n : length;
    const char* a = block_->text();
    for (uint32_t i = 0; i < shorter; ++i) {
        signed char x = static_cast<signed char>(a[i]);
        signed char y = static_cast<signed char>(bytes[i]);
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    if (n < length)
        return -1;
    return n > length ? 1 : 0;
}

int string::compare(const string& other) const
{
    return compare(other.data(), other.size());
}
int string::compare(const char* text) const
{
    return compare(text, textLength(text));
}

uint32_t string::find(char c, uint32_t position) const
{
    uint32_t n = block_->length;
    // Also keeps n - position from wrapping.
    if (position >= n)
        return npos;
    const void* hit = std::memchr(block_->text() + position, static_cast<unsigned char>(c), n - position);
    return hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - block_->text()) : npos;
}

namespace {
// Looks for the first needle byte with memchr and compares the whole needle at each hit. Callers
// ensure start <= end. For "ab" in "abcab" from 1, the last possible start is 3, memchr hits there
// and 3 is returned. An empty needle matches at start.
uint32_t findBytes(const char* text, uint32_t start, uint32_t end, const char* needle, uint32_t length)
{
    if (length == 0)
        return start;
    if (end - start < length)
        return string::npos;
    const char* p = text + start;
    const char* lastStart = text + end - length;  // last place a whole needle fits
    while (p <= lastStart) {
        const char* hit = static_cast<const char*>(
            std::memchr(p, static_cast<unsigned char>(needle[0]), static_cast<size_t>(lastStart - p) + 1));
        if (!hit)
            break;
        if (std::memcmp(hit, needle, length) == 0)
            return static_cast<uint32_t>(hit - text);
        p = hit + 1;
    }
    return string::npos;
}

bool inSet(const char* set, uint32_t setLength, char c)
{
    // The set has an explicit length, so it may contain zero bytes; an empty set contains nothing
    // and its pointer is not read.
    return setLength && std::memchr(set, static_cast<unsigned char>(c), setLength) != nullptr;
}
}

uint32_t string::find(const string& needle, uint32_t position) const
{
    // A position equal to the length is allowed, so an empty needle is found at the very end.
    if (position > block_->length)
        return npos;
    return findBytes(block_->text(), position, block_->length, needle.data(), needle.size());
}

uint32_t string::find(const char* needle, uint32_t position) const
{
    if (position > block_->length)
        return npos;
    return findBytes(block_->text(), position, block_->length, needle, textLength(needle));
}

// Searches backwards from position, which is itself included; anything past the end, such as npos,
// starts at the last byte.
uint32_t string::rfind(char c, uint32_t position) const
{
    uint32_t n = block_->length;
    if (n == 0)
        return npos;
    uint32_t i = position >= n ? n - 1 : position;
    for (;;) {
        if (block_->text()[i] == c)
            return i;
        // Tested before the decrement, as an unsigned index would wrap below 0.
        if (i == 0)
            return npos;
        --i;
    }
}

uint32_t string::findFirstOf(const char* set, uint32_t setLength, uint32_t position) const
{
    uint32_t n = block_->length;
    if (setLength == 0)
        return npos;
    for (uint32_t i = position; i < n; ++i)
        if (inSet(set, setLength, block_->text()[i]))
            return i;
    return npos;
}

uint32_t string::findFirstOf(const char* set, uint32_t position) const
{
    return findFirstOf(set, textLength(set), position);
}

// Like rfind, it walks down from position, clamped to the last byte. An empty set matches nothing.
uint32_t string::findLastOf(const char* set, uint32_t setLength, uint32_t position) const
{
    uint32_t n = block_->length;
    if (n == 0 || setLength == 0)
        return npos;
    uint32_t i = position >= n ? n - 1 : position;
    for (;;) {
        if (inSet(set, setLength, block_->text()[i]))
            return i;
        if (i == 0)
            return npos;
        --i;
    }
}

uint32_t string::findLastOf(const char* set, uint32_t position) const
{
    return findLastOf(set, textLength(set), position);
}

// With an empty set no byte is excluded, so position itself is returned if it lies inside the
// text.
uint32_t string::findFirstNotOf(const char* set, uint32_t setLength, uint32_t position) const
{
    uint32_t n = block_->length;
    for (uint32_t i = position; i < n; ++i)
        if (!inSet(set, setLength, block_->text()[i]))
            return i;
    return npos;
}

uint32_t string::findFirstNotOf(const char* set, uint32_t position) const
{
    return findFirstNotOf(set, textLength(set), position);
}

uint32_t string::findFirstNotOf(char c, uint32_t position) const
{
    // The character serves as a set of length 1, so it needs no terminator and may itself be zero.
    return findFirstNotOf(&c, 1, position);
}

// Returns the last byte at or before position that is outside the set. For "ab  " and a set of one
// space, starting from npos, it steps from 3 down to 1. A text made wholly of set bytes gives
// npos.
uint32_t string::findLastNotOf(const char* set, uint32_t setLength, uint32_t position) const
{
    uint32_t n = block_->length;
    if (n == 0)
        return npos;
    uint32_t i = position >= n ? n - 1 : position;
    for (;;) {
        if (!inSet(set, setLength, block_->text()[i]))
            return i;
        if (i == 0)
            return npos;
        --i;
    }
}

uint32_t string::findLastNotOf(const char* set, uint32_t position) const
{
    return findLastNotOf(set, textLength(set), position);
}
