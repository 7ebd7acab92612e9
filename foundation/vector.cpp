/*
 * Grows, shifts and refills contiguous blocks of raw bytes, once for the untyped core under the
 * typed arrays and once for the byte buffer, which has growth rules of its own. Insertion works
 * alike in both: turn the position into an offset, reserve, which may move the block, then rebuild
 * the address and shift the tail. Pointers taken before a growing call may therefore be stale
 * after it. A failed allocation sets abortMessage and calls abortProcess.
 */
#include "foundation/vector.h"

namespace {
// Adding 7 carries into the next multiple of 8 unless n is one already: 13 becomes 20, then 16; 16
// becomes 23, then 16 again.
size_t roundUp8(size_t n)
{
    return (n + 7) & ~static_cast<size_t>(7);
}

// No block can be that large; the check keeps the rounding from wrapping to 0.
bool tooLarge(size_t n)
{
    return n > (SIZE_MAX >> 1);
}
}

void vector_base::reserve_raw(size_t n)
{
    if (blockSize(begin_) >= n)
        return;
    size_t used = static_cast<size_t>(end_ - begin_);
    char* b = tooLarge(n) ? nullptr : static_cast<char*>(blockRealloc(begin_, roundUp8(n)));
    if (!b) {
        abortMessage = "vector_base::reserve_raw out of memory";
        abortProcess();
    }
    begin_ = b;
    end_ = b + used;
}

char* vector_base::insert_raw(char* position, size_t count, size_t elementSize)
{
    size_t offset = static_cast<size_t>(position - begin_);
    size_t used = static_cast<size_t>(end_ - begin_);
    if (count == 0 || elementSize == 0)
        return position;
    size_t bytes = count * elementSize;
    // A wrapped product fails the division: with 64-bit sizes, 2^61 elements of 8 bytes multiply
    // to 0, and 0 / 8 is not 2^61. SIZE_MAX is then a request that reserve_raw is sure to refuse.
    reserve_raw(bytes / elementSize != count || tooLarge(bytes) ? SIZE_MAX : used + bytes);
    char* at = begin_ + offset;
    std::memmove(at + bytes, at, used - offset);
    end_ += bytes;
    return at;
}

char* vector_base::erase_raw(char* first, char* last)
{
    if (first != last) {
        // The tail length comes from the old end, so the move must precede the subtraction.
        std::memmove(first, last, static_cast<size_t>(end_ - last));
        end_ -= last - first;
    }
    return first;
}

// The byte buffer.

void vector<unsigned char>::alloc_int(uint32_t n)
{
    // Overwrites both pointers without freeing a block, so it suits only an object under
    // construction.
    begin_ = end_ = nullptr;
    if (n == 0)
        return;
    begin_ = static_cast<unsigned char*>(blockAlloc(roundUp8(n)));
    if (!begin_) {
        abortMessage = "vector<unsigned char>::alloc_int out of memory";
        abortProcess();
    }
    end_ = begin_;
}

vector<unsigned char>::vector(uint32_t n, unsigned char value)
{
    alloc_int(n);
    if (n)
        std::memset(begin_, value, n);
    end_ = begin_ + n;
}

vector<unsigned char>::vector(uint32_t n) : vector(n, 0)
{}

vector<unsigned char>::vector(const unsigned char* first, const unsigned char* last)
{
    uint32_t n = static_cast<uint32_t>(last - first);
    alloc_int(n);
    if (n)
        std::memcpy(begin_, first, n);
    end_ = begin_ + n;
}

vector<unsigned char>::vector(const vector& other) : vector(other.begin_, other.end_)
{}

vector<unsigned char>::vector(const vector& other, uint32_t position, uint32_t count)
{
    // position must not exceed other.size(), or this unsigned subtraction wraps. With size 10 and
    // position 7, a count of 5 is cut to 3.
    uint32_t rest = other.size() - position;
    if (count > rest)
        count = rest;
    alloc_int(count);
    if (count)
        std::memcpy(begin_, other.begin_ + position, count);
    end_ = begin_ + count;
}

void vector<unsigned char>::reserve_int(uint32_t n)
{
    reserveBytes(n);
}

void vector<unsigned char>::reserveBytes(size_t n)
{
    if (blockSize(begin_) >= n)
        return;
    size_t used = static_cast<size_t>(end_ - begin_);
    // Positions are u32: a buffer cannot grow past that.
    unsigned char* b =
        n > 0xFFFFFFFFu ? nullptr : static_cast<unsigned char*>(blockRealloc(begin_, roundUp8(n)));
    if (!b) {
        abortMessage = "vector<unsigned char>::reserve_int out of memory";
        abortProcess();
    }
    begin_ = b;
    end_ = b + used;
}

void vector<unsigned char>::reserveZeroed(uint32_t n)
{
    // Read before reserving, which may replace the block. Spare bytes between the end and this
    // mark keep their old contents.
    size_t before = blockSize(begin_);
    reserve_int(n);
    size_t after = blockSize(begin_);
    if (after > before)
        std::memset(begin_ + before, 0, after - before);
}

void vector<unsigned char>::push_back(unsigned char byte)
{
    uint32_t n = size();
    // Blocks hold a multiple of 8 bytes: below such a mark there is room without asking
    // the heap (a call into the C runtime on Windows) for the block's size.
    if ((n & 7) == 0 && blockSize(begin_) == n) {
        // Doubling stops at the u32 limit; one byte past it fails.
        size_t doubled = n ? static_cast<size_t>(n) * 2 : 1;
        if (doubled > 0xFFFFFFFFu)
            doubled = static_cast<size_t>(n) + 1 > 0xFFFFFFFFu ? static_cast<size_t>(n) + 1 : 0xFFFFFFFFu;
        // A full 8-byte block asks for 16; an empty buffer asks for 1, which rounds up to 8.
        reserveBytes(doubled);
    }
    *end_++ = byte;
}

unsigned char* vector<unsigned char>::insert(unsigned char* position, uint32_t n)
{
    size_t offset = static_cast<size_t>(position - begin_);
    uint32_t used = size();
    if (n == 0)
        return position;
    // Summed in size_t so that, where that is 64 bits, 0xFFFFFFF0 + 0x20 reaches the limit check
    // as 0x100000010 instead of wrapping to 0x10.
    reserveBytes(static_cast<size_t>(used) + n);
    unsigned char* at = begin_ + offset;
    std::memmove(at + n, at, used - offset);
    end_ += n;
    return at;
}

unsigned char* vector<unsigned char>::insert(unsigned char* position, const unsigned char* first,
                                             const unsigned char* last)
{
    uint32_t n = static_cast<uint32_t>(last - first);
    if (n == 0)
        return position;
    if (first < end_ && last > begin_) {
        vector copy(first, last);  // our own bytes would move under the gap
        // The copy has its own block, so this second call fails the overlap test and goes straight
        // to the gap.
        return insert(position, copy.begin_, copy.end_);
    }
    unsigned char* gap = insert(position, n);
    std::memcpy(gap, first, n);
    return gap;
}

unsigned char* vector<unsigned char>::insert(unsigned char* position, uint32_t n, unsigned char byte)
{
    unsigned char* gap = insert(position, n);
    if (n)
        std::memset(gap, byte, n);
    return gap;
}

void vector<unsigned char>::assign(const unsigned char* first, const unsigned char* last)
{
    if (first < end_ && last > begin_) {
        // Our own bytes: they are already in place once moved to the front.
        size_t n = static_cast<size_t>(last - first);
        std::memmove(begin_, first, n);
        end_ = begin_ + n;
        return;
    }
    // Emptying first keeps the block for reuse and leaves insert no tail to move.
    end_ = begin_;
    insert(begin_, first, last);
}

void vector<unsigned char>::assign(uint32_t n, unsigned char byte)
{
    end_ = begin_;
    insert(begin_, n, byte);
}

unsigned char* vector<unsigned char>::erase(unsigned char* first, unsigned char* last)
{
    if (first != last) {
        std::memmove(first, last, static_cast<size_t>(end_ - last));
        end_ -= last - first;
    }
    return first;
}

void vector<unsigned char>::resize(uint32_t n, unsigned char fill)
{
    uint32_t used = size();
    if (n < used)
        end_ = begin_ + n;
    else if (n > used)
        insert(end_, n - used, fill);
}

bool operator==(const vector<unsigned char>& a, const vector<unsigned char>& b)
{
    // The zero-size test comes before memcmp because an empty buffer's pointer may be null, which
    // memcmp does not allow even for length 0.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.begin(), b.begin(), a.size()) == 0);
}
