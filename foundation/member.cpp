/*
 * Turns record fields into bytes and back through tables of function pointers, and counts the
 * references that members hold on those tables. Number arrays and pairs are written little-endian,
 * while generic fields are copied as they lie in memory. A member retains its type when set up and
 * releases it when destroyed or reassigned. Generic types are made on demand and cached, so that
 * equal sizes share one pointer.
 */
#include "foundation/member.h"

#include <cstdlib>
#include <cstring>

#include "foundation/heap.h"

namespace {

// Writes the low width bytes of v, lowest first, whatever the host's byte order: 0x0102 at width 2
// gives 02 01. Higher bytes are dropped.
void putLE(char* out, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
}

uint64_t getLE(const char* in, int width)
{
    uint64_t v = 0;
    // The cast through unsigned char stops sign extension; a byte of 0xFF would otherwise set all
    // the higher bits of v too.
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

// ---- string ----

void unpackString(member_type*, void* field, const string& bytes)
{
    *static_cast<string*>(field) = bytes;
}

string packString(member_type*, const void* field)
{
    return *static_cast<const string*>(field);
}

// ---- byte vector ----

void unpackRaw(member_type*, void* field, const string& bytes)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    static_cast<vector<unsigned char>*>(field)->assign(b, b + bytes.size());
}

string packRaw(member_type*, const void* field)
{
    const vector<unsigned char>& v = *static_cast<const vector<unsigned char>*>(field);
    // The length is passed explicitly, so zero bytes inside the vector survive.
    return string(reinterpret_cast<const char*>(v.data()), v.size());
}

// ---- number arrays ----

template <class N, int width>
void unpackNumbers(const string& bytes, vector<N>& out)
{
    // Whole numbers only: 1 to width-1 trailing bytes are ignored.
    uint32_t n = bytes.size() / width;
    vector<N> fresh;
    // Every slot must exist before the loop writes by index; 10 bytes at width 4 give n = 2.
    fresh.resize(n, 0);
    for (uint32_t i = 0; i < n; ++i)
        fresh[i] = static_cast<N>(getLE(bytes.data() + i * width, width));
    out.swap(fresh);  // the old contents go with fresh
}

template <class N, int width>
string packNumbers(const vector<N>& values)
{
    // Sized in full first, because putLE writes in place: three 4-byte numbers need 12 bytes.
    string out(values.size() * width, '\0');
    for (uint32_t i = 0; i < values.size(); ++i)
        putLE(out.data() + i * width, values[i], width);
    return out;
}

void unpackArray(member_type*, void* field, const string& bytes)
{
    unpackNumbers<unsigned int, 4>(bytes, *static_cast<vector<unsigned int>*>(field));
}

string packArray(member_type*, const void* field)
{
    return packNumbers<unsigned int, 4>(*static_cast<const vector<unsigned int>*>(field));
}

void unpackBigArray(member_type*, void* field, const string& bytes)
{
    unpackNumbers<uint64_t, 8>(bytes, *static_cast<vector<uint64_t>*>(field));
}

string packBigArray(member_type*, const void* field)
{
    return packNumbers<uint64_t, 8>(*static_cast<const vector<uint64_t>*>(field));
}

// ---- number pair ----

// The first 4 bytes of a part, little-endian; missing bytes count as 0.
uint32_t partNumber(const string& part)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4 && i < part.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(part[i])) << (8 * i);
    return v;
}

// Plain bytes work too: 07 00 00 00 reads as a count of 7, which does not fit, so the whole text
// becomes the first part and the pair is 7 and 0.
void unpackPair(member_type*, void* field, const string& bytes)
{
    string first, second;
    splitPairBytes(bytes, first, second);
    NumberPair* p = static_cast<NumberPair*>(field);
    p->first = partNumber(first);
    p->second = partNumber(second);
}

string packPair(member_type*, const void* field)
{
    const NumberPair* p = static_cast<const NumberPair*>(field);
    char a[4], b[4];
    putLE(a, p->first, 4);
    putLE(b, p->second, 4);
    // Always 10 bytes: the 2-byte length, then 4 for each number.
    return joinPairBytes(string(a, 4), string(b, 4));
}

// ---- fixed size ----

void unpackGeneric(member_type* type, void* field, const string& bytes)
{
    // Any other length leaves the field as it was; copying regardless could read past the bytes or
    // write past the field.
    if (bytes.size() == type->size)
        memcpy(field, bytes.data(), type->size);
}

string packGeneric(member_type* type, const void* field)
{
    // Raw memory in the host's byte order, padding included, unlike the number arrays.
    return string(static_cast<const char*>(field), type->size);
}

void freeType(member_type* type)
{
    // Pairs with the malloc in makeGeneric, so it suits only types made there.
    free(type);
}

// For these types size is that of the native object, not of its packed bytes, which vary for
// strings and vectors.
member_type stringType = {1, sizeof(string), unpackString, packString, nullptr};
member_type rawType = {1, sizeof(vector<unsigned char>), unpackRaw, packRaw, nullptr};
member_type arrayType = {1, sizeof(vector<unsigned int>), unpackArray, packArray, nullptr};
member_type bigArrayType = {1, sizeof(vector<uint64_t>), unpackBigArray, packBigArray, nullptr};
member_type pairType = {1, sizeof(NumberPair), unpackPair, packPair, nullptr};

// Made types: sizes below 32 by index, larger ones in a list made on first use.
member_type* smallTypes[32];
// A plain pointer starts as null before any constructor runs, so types can be requested during
// static initialisation.
vector<member_type*>* largeTypes;

member_type* makeGeneric(unsigned n)
{
    member_type* t = static_cast<member_type*>(malloc(sizeof(member_type)));
    if (!t) {
        abortMessage = "mbr_type_generic out of memory";
        abortProcess();
    }
    // malloc leaves the memory unset, so every field has to be filled in here.
    t->count = 1;  // held by the cache for good
    t->size = n;
    t->unpack = unpackGeneric;
    t->pack = packGeneric;
    t->destroy = freeType;
    return t;
}

}  // namespace

member_type* const mbr_type_string = &stringType;
member_type* const mbr_type_Raw = &rawType;
member_type* const mbr_type_Array = &arrayType;
member_type* const mbr_type_BigArray = &bigArrayType;
member_type* const mbr_type_NumberPair = &pairType;

void retainMemberType(member_type* type)
{
    if (type)
        ++type->count;
}

void releaseMemberType(member_type* type)
{
    // The null check on destroy keeps the static types from being freed.
    if (type && --type->count == 0 && type->destroy)
        type->destroy(type);
}

// The result is not retained for the caller; a member built from it takes its own reference. Small
// sizes index the array directly, larger ones are searched for in order.
member_type* mbr_type_generic(unsigned n)
{
    if (n < 32) {
        if (!smallTypes[n])
            smallTypes[n] = makeGeneric(n);
        return smallTypes[n];
    }
    if (!largeTypes)
        largeTypes = new vector<member_type*>;
    for (uint32_t i = 0; i < largeTypes->size(); ++i) {
        if ((*largeTypes)[i]->size == n)
            return (*largeTypes)[i];
    }
    member_type* t = makeGeneric(n);
    // The list stores pointers, so its growth never moves a type that members already point to.
    largeTypes->push_back(t);
    return t;
}

void splitPairBytes(const string& bytes, string& first, string& second)
{
    uint32_t n = bytes.size();
    if (n > 2) {
        uint32_t counted = static_cast<uint32_t>(getLE(bytes.data(), 2));
        // With 02 00 41 42 43 the count is 2 and 4 <= 5, so first is 41 42 and second is 43. A
        // count reaching exactly to the end leaves second empty.
        if (counted + 2 <= n) {
            first = bytes.substr(2, counted);
            second = bytes.substr(2 + counted);
            return;
        }
    }
    first = bytes;
    second = string();
}

string joinPairBytes(const string& first, const string& second)
{
    char length[2];
    putLE(length, first.size(), 2);
    string out(length, 2);
    out.append(first);
    out.append(second);
    return out;
}

// ---- member ----

void init(member& m)
{
    m.offset = 0;
    m.type = nullptr;
}

void init(member& m, unsigned offset, member_type* type)
{
    m.offset = offset;
    m.type = type;
    retainMemberType(type);
}

void init(member& m, const member& other)
{
    init(m, other.offset, other.type);
}

// Leaves m.type in place, so call it once per init; a second call would release the type again.
void destroy(member& m)
{
    releaseMemberType(m.type);
}

void assign(member& m, const member& other)
{
    retainMemberType(other.type);
    releaseMemberType(m.type);
    m.offset = other.offset;
    m.type = other.type;
}

member::member()
{
    init(*this);
}

member::member(uint32_t offset, member_type* type)
{
    init(*this, offset, type);
}

member::member(const member& other)
{
    init(*this, other);
}

member& member::operator=(const member& other)
{
    assign(*this, other);
    return *this;
}

member::~member()
{
    destroy(*this);
}

member member::rebase(const member& m, uint32_t base)
{
    // Unsigned subtraction, so base must not exceed the offset: a field at 24 in a nested record
    // at 16 comes out at 8.
    return member(m.offset - base, m.type);
}

string packArray32(const vector<unsigned int>& values)
{
    return packNumbers<unsigned int, 4>(values);
}

vector<unsigned int> unpackArray32(const string& bytes)
{
    vector<unsigned int> out;
    unpackNumbers<unsigned int, 4>(bytes, out);
    return out;
}

vector<unsigned int> unpackArray32Or(const string* bytes, const vector<unsigned int>& otherwise)
{
    // Only a null pointer selects the default; bytes that are present but empty give an empty
    // vector.
    return bytes ? unpackArray32(*bytes) : vector<unsigned int>(otherwise);
}
