#pragma once
// The growable array of the program. One untyped core (vector_base) does all
// storage work on bytes; vector<T> adds construction and destruction. Elements
// are relocated with plain byte copies (realloc, memmove), so only types whose
// objects survive a byte move may be stored: numbers, pointers, string,
// Reference, member, nested vectors and records of them. Never a tree: its
// header points at itself.
//
// Capacity is never stored: it is blockSize of the block over the element size.
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "foundation/export.h"
#include "foundation/heap.h"

class tree_base;

class RUVELO_EXPORT vector_base {
public:
    vector_base() : begin_(nullptr), end_(nullptr) {}
    ~vector_base() { blockFree(begin_); }
    vector_base(const vector_base&) = delete;
    vector_base& operator=(const vector_base&) = delete;

    void swap(vector_base& other)
    {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
    }
    // Makes the block hold at least n bytes (rounded up to 8); end keeps its offset.
    void reserve_raw(size_t n);
    // Opens a gap of count elements at position and returns it; the position's
    // offset is taken before the block may move.
    char* insert_raw(char* position, size_t count, size_t elementSize);
    // Moves the tail from last down to first; the caller destroyed [first, last).
    char* erase_raw(char* first, char* last);

protected:
    char* begin_;
    char* end_;
};

template <class T>
class vector : private vector_base {
    static_assert(!std::is_base_of<tree_base, T>::value,
                  "a tree points at itself: a byte copy would break it; store a pointer instead");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    vector() {}
    vector(const vector& other) { construct(other.begin(), other.end()); }
    vector(const T* first, const T* last) { construct(first, last); }
    explicit vector(uint32_t n)
    {
        T* p = reinterpret_cast<T*>(insert_raw(begin_, n, sizeof(T)));
        for (uint32_t i = 0; i < n; ++i)
            new (p + i) T();
    }
    vector(vector&& other) { vector_base::swap(other); }
    ~vector() { destroy(begin(), end()); }

    vector& operator=(const vector& other)
    {
        assign(other);
        return *this;
    }
    vector& operator=(vector&& other)
    {
        if (this != &other) {
            clear();
            vector_base::swap(other);
        }
        return *this;
    }

    T* begin() { return reinterpret_cast<T*>(begin_); }
    T* end() { return reinterpret_cast<T*>(end_); }
    const T* begin() const { return reinterpret_cast<const T*>(begin_); }
    const T* end() const { return reinterpret_cast<const T*>(end_); }
    T* data() { return begin(); }
    const T* data() const { return begin(); }
    uint32_t size() const { return static_cast<uint32_t>(end() - begin()); }
    bool empty() const { return begin_ == end_; }
    uint32_t capacity() const { return static_cast<uint32_t>(blockSize(begin_) / sizeof(T)); }
    T& operator[](uint32_t i) { return begin()[i]; }
    const T& operator[](uint32_t i) const { return begin()[i]; }
    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return end()[-1]; }
    const T& back() const { return end()[-1]; }

    void swap(vector& other) { vector_base::swap(other); }
    // Room for n elements in all, taken at once (exactly, rounded up to 8 bytes) when
    // the block holds fewer; size and elements are kept.
    void reserve(uint32_t n) { reserve_raw((size_t)n * sizeof(T)); }

    void push_back(const T& value)
    {
        if (full()) {
            // The value may be one of our own elements: find it again after the move.
            const T* v = &value;
            bool own = v >= begin() && v < end();
            size_t index = own ? static_cast<size_t>(v - begin()) : 0;
            grow();
            if (own)
                v = begin() + index;
            new (end_) T(*v);
        } else {
            new (end_) T(value);
        }
        end_ += sizeof(T);
    }
    void push_back(T&& value)
    {
        if (full()) {
            T* v = &value;
            bool own = v >= begin() && v < end();
            size_t index = own ? static_cast<size_t>(v - begin()) : 0;
            grow();
            if (own)
                v = begin() + index;
            new (end_) T(std::move(*v));
        } else {
            new (end_) T(std::move(value));
        }
        end_ += sizeof(T);
    }
    void pop_back() { erase(end() - 1); }

    T* insert(T* position, const T& value)
    {
        T copy(value);  // the value may live in the part that moves
        T* gap = reinterpret_cast<T*>(insert_raw(reinterpret_cast<char*>(position), 1, sizeof(T)));
        new (gap) T(std::move(copy));
        return gap;
    }
    T* insert(T* position, const T* first, const T* last)
    {
        if (first == last)
            return position;
        if (first < end() && last > begin()) {
            vector copy(first, last);  // inserting our own elements
            return insert(position, copy.begin(), copy.end());
        }
        size_t n = static_cast<size_t>(last - first);
        T* gap = reinterpret_cast<T*>(insert_raw(reinterpret_cast<char*>(position), n, sizeof(T)));
        for (size_t i = 0; i < n; ++i)
            new (gap + i) T(first[i]);
        return gap;
    }

    T* erase(T* first, T* last)
    {
        if (first == last)
            return first;
        destroy(first, last);
        return reinterpret_cast<T*>(erase_raw(reinterpret_cast<char*>(first), reinterpret_cast<char*>(last)));
    }
    T* erase(T* position) { return erase(position, position + 1); }

    void clear()
    {
        destroy(begin(), end());
        end_ = begin_;
    }

    void assign(const T* first, const T* last)
    {
        if (first < end() && last > begin()) {
            vector copy(first, last);
            assign(copy.begin(), copy.end());
            return;
        }
        clear();
        insert(begin(), first, last);
    }
    void assign(const vector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
    }

    void resize(uint32_t n, const T& value = T())
    {
        uint32_t size = this->size();
        if (n < size) {
            erase(begin() + n, end());
        } else if (n > size) {
            T copy(value);
            T* gap = reinterpret_cast<T*>(insert_raw(end_, n - size, sizeof(T)));
            for (uint32_t i = 0; i < n - size; ++i)
                new (gap + i) T(copy);
        }
    }

private:
    // Every block holds a multiple of 8 bytes, so while the bytes in use are not a
    // multiple of 8 there is room for one more element of 1, 2 or 4 bytes: the block's
    // size (a call, though a cheap one) is asked only at the 8-byte marks.
    bool full() const
    {
        if (sizeof(T) <= 4 && (sizeof(T) & (sizeof(T) - 1)) == 0 && ((end_ - begin_) & 7) != 0)
            return false;
        return capacity() == size();
    }
    void construct(const T* first, const T* last)
    {
        size_t n = static_cast<size_t>(last - first);
        if (n == 0)
            return;
        T* p = reinterpret_cast<T*>(insert_raw(begin_, n, sizeof(T)));
        for (size_t i = 0; i < n; ++i)
            new (p + i) T(first[i]);
    }
    void grow()
    {
        size_t n = size();
        reserve_raw((n ? n * 2 : 1) * sizeof(T));
    }
    static void destroy(T* first, T* last)
    {
        for (T* p = first; p != last; ++p)
            p->~T();
    }
};

template <class T>
bool operator==(const vector<T>& a, const vector<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

template <class T>
bool operator!=(const vector<T>& a, const vector<T>& b)
{
    return !(a == b);
}

// The byte buffer: same two pointers, growth of its own, capacity = block size.
template <>
class RUVELO_EXPORT vector<unsigned char> {
public:
    typedef unsigned char value_type;
    typedef unsigned char* iterator;
    typedef const unsigned char* const_iterator;

    vector() : begin_(nullptr), end_(nullptr) {}
    vector(uint32_t n, unsigned char value);
    explicit vector(uint32_t n);  // n zero bytes
    vector(const vector& other);
    vector(const unsigned char* first, const unsigned char* last);
    vector(const vector& other, uint32_t position, uint32_t count);
    vector(vector&& other) : begin_(other.begin_), end_(other.end_) { other.begin_ = other.end_ = nullptr; }
    ~vector() { blockFree(begin_); }

    vector& operator=(const vector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    vector& operator=(vector&& other)
    {
        swap(other);
        return *this;
    }

    unsigned char* begin() { return begin_; }
    unsigned char* end() { return end_; }
    const unsigned char* begin() const { return begin_; }
    const unsigned char* end() const { return end_; }
    unsigned char* data() { return begin_; }
    const unsigned char* data() const { return begin_; }
    uint32_t size() const { return static_cast<uint32_t>(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    uint32_t capacity() const { return static_cast<uint32_t>(blockSize(begin_)); }
    unsigned char& operator[](uint32_t i) { return begin_[i]; }
    unsigned char operator[](uint32_t i) const { return begin_[i]; }
    unsigned char& back() { return end_[-1]; }
    unsigned char back() const { return end_[-1]; }

    void swap(vector& other)
    {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
    }

    void reserve_int(uint32_t n);
    // reserve_int, and every byte of the block past the old usable size becomes 0.
    void reserveZeroed(uint32_t n);
    void push_back(unsigned char byte);
    void pop_back() { --end_; }
    unsigned char* insert(unsigned char* position, uint32_t n);  // returns the gap
    unsigned char* insert(unsigned char* position, const unsigned char* first, const unsigned char* last);
    unsigned char* insert(unsigned char* position, uint32_t n, unsigned char byte);
    void assign(const unsigned char* first, const unsigned char* last);
    void assign(uint32_t n, unsigned char byte);
    unsigned char* erase(unsigned char* first, unsigned char* last);
    unsigned char* erase(unsigned char* position) { return erase(position, position + 1); }
    void clear() { end_ = begin_; }
    void resize(uint32_t n, unsigned char fill = 0);

private:
    void alloc_int(uint32_t n);
    void reserveBytes(size_t n);

    unsigned char* begin_;
    unsigned char* end_;
};

RUVELO_EXPORT bool operator==(const vector<unsigned char>& a, const vector<unsigned char>& b);
inline bool operator!=(const vector<unsigned char>& a, const vector<unsigned char>& b)
{
    return !(a == b);
}
