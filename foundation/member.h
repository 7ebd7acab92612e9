#pragma once
// Typed field descriptors. A member says where a field lies in a native record (a
// byte offset) and what it is (a member_type: the field's size and how to turn it
// into bytes and back). Packers, descriptor slots, tables and the settings store bind
// fields through these without knowing the field types at compile time.
//
// Types compare by identity: two members have the same type exactly when their
// member_type pointers are equal. That is why the shared types are singletons and
// mbr_type_generic hands out one type per size for the life of the process.
#include <cstdint>

#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

// A reference-counted codec of one native field type.
struct member_type {
    int32_t count;  // destroyed when a release brings it to exactly 0
    uint32_t size;  // of the native field; 0 for a type that is not of fixed size
    void (*unpack)(member_type* type, void* field, const string& bytes);
    string (*pack)(member_type* type, const void* field);
    void (*destroy)(member_type* type);  // null for the static types
};

RUVELO_EXPORT void retainMemberType(member_type* type);
RUVELO_EXPORT void releaseMemberType(member_type* type);

// The shared static types. They start with a count of 1, so no release ever
// destroys them.
RUVELO_EXPORT extern member_type* const mbr_type_string;      // string
RUVELO_EXPORT extern member_type* const mbr_type_Raw;         // vector<unsigned char>
RUVELO_EXPORT extern member_type* const mbr_type_Array;       // vector<unsigned int>, 4 bytes LE each
RUVELO_EXPORT extern member_type* const mbr_type_BigArray;    // vector<uint64_t>, 8 bytes LE each
RUVELO_EXPORT extern member_type* const mbr_type_NumberPair;  // NumberPair, in the pair format

// The type of a plain n-byte field: pack gives the n bytes, unpack copies bytes in
// only when exactly n are given. One type per n for the life of the process.
RUVELO_EXPORT member_type* mbr_type_generic(unsigned n);

// Two unsigned numbers, first then second. Stored as [u16 LE length of the first
// part = 4][first, 4 bytes LE][second, 4 bytes LE].
struct NumberPair {
    uint32_t first;
    uint32_t second;
};

// Reading the pair format: when there are more than 2 bytes and the u16 at the start
// plus 2 fits in them, the first part is the u16-counted bytes after it and the second
// part the rest; otherwise the whole text is the first part and the second is empty.
// Stored files depend on this split exactly as it is, including what it does with 4
// plain bytes whose low 16 bits are 2 or less (they split as a counted pair).
RUVELO_EXPORT void splitPairBytes(const string& bytes, string& first, string& second);
// [u16 LE length of first][first][second]. The first part is at most 0xFFFF bytes.
RUVELO_EXPORT string joinPairBytes(const string& first, const string& second);

// Where a field lies and what it is. Holds a reference to its type.
struct RUVELO_EXPORT member {
    uint32_t offset;
    member_type* type;  // null for an unset member

    member();
    member(uint32_t offset, member_type* type);
    member(const member& other);
    member& operator=(const member& other);
    ~member();

    // The same type at offset - base: a field of a nested record seen from the
    // nested record.
    static member rebase(const member& m, uint32_t base);
};

// The exported forms of member's life cycle, for code that handles members in raw
// storage. init overwrites without releasing anything.
RUVELO_EXPORT void init(member& m);
RUVELO_EXPORT void init(member& m, unsigned offset, member_type* type);
RUVELO_EXPORT void init(member& m, const member& other);
RUVELO_EXPORT void destroy(member& m);
// Retains the new type before releasing the old, so assigning a member to itself is safe.
RUVELO_EXPORT void assign(member& m, const member& other);

// The shared codec of a field type: the static types for strings, byte vectors,
// number arrays and pairs, the generic type of its size for any plain value.
template <class T>
struct member_codec {
    static member_type* type() { return mbr_type_generic(sizeof(T)); }
};
template <>
struct member_codec<string> {
    static member_type* type() { return mbr_type_string; }
};
template <>
struct member_codec<vector<unsigned char>> {
    static member_type* type() { return mbr_type_Raw; }
};
template <>
struct member_codec<vector<unsigned int>> {
    static member_type* type() { return mbr_type_Array; }
};
template <>
struct member_codec<vector<uint64_t>> {
    static member_type* type() { return mbr_type_BigArray; }
};
template <>
struct member_codec<NumberPair> {
    static member_type* type() { return mbr_type_NumberPair; }
};

// A member at the offset with T's shared codec.
template <class T>
member mbr(uint32_t offset)
{
    return member(offset, member_codec<T>::type());
}

// The field's address when the member's type is T's shared codec, else null: the
// safe way to reach a field through a descriptor of unknown type.
template <class T>
T* memberPtr(void* record, const member& m)
{
    if (!m.type || m.type != member_codec<T>::type())
        return nullptr;
    return reinterpret_cast<T*>(static_cast<char*>(record) + m.offset);
}
template <class T>
const T* memberPtr(const void* record, const member& m)
{
    return memberPtr<T>(const_cast<void*>(record), m);
}

// The mbr_type_Array forms, for id lists stored as bytes.
RUVELO_EXPORT string packArray32(const vector<unsigned int>& values);
RUVELO_EXPORT vector<unsigned int> unpackArray32(const string& bytes);
// Unpacks the bytes when given, else copies the default.
RUVELO_EXPORT vector<unsigned int> unpackArray32Or(const string* bytes,
                                                   const vector<unsigned int>& otherwise);
