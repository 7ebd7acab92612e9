#include "api/packer/packers.h"

#include <string.h>

#include <type_traits>

#include "api/message/ids.h"
#include "foundation/assert.h"
#include "foundation/stream.h"

namespace {

using nv::bytes;
using nv::keyOf;

bool isArrayTag(uint32_t key)
{
    return (key & TAG_ARRAY) != 0;
}

bool present(const nv::message& m, uint32_t key)
{
    if (isArrayTag(key))
        return m.hasArray(key);
    switch (key & 0xF8000000u) {
    case TAG_BOOL:
        return m.hasBool(key);
    case TAG_U32:
        return m.hasU32(key);
    default:
        return m.hasItem(key);
    }
}

void removeKey(nv::message& m, uint32_t key)
{
    if (isArrayTag(key)) {
        m.removeArray(key);
        return;
    }
    switch (key & 0xF8000000u) {
    case TAG_BOOL:
        m.removeBool(key);
        break;
    case TAG_U32:
        m.removeU32(key);
        break;
    default:
        m.removeItem(key);
        break;
    }
}

uint32_t keyOrNone(uint32_t id, uint32_t tag)
{
    return id == kNoField ? kNoField : keyOf(id, tag);
}

// What every kind shares: the bound member, the main key, the native value type.
// The member's recorded size must match the kind: a mismatch can only come from
// the code that pairs kinds with members.
template <class T>
class Field : public Packer {
public:
    Field(const member& m, uint32_t id, uint32_t tag, uint32_t size) : mbr(m), key(keyOf(id, tag))
    {
        ASSERT(m.type && m.type->size == size && size == sizeof(T));
    }

    bool isIn(const nv::message& m) override { return present(m, key); }
    void clear(nv::message& m) override
    {
        removeKey(m, key);
        listUnset(m, key);
    }
    void setValue(void* record, const void* value) override
    {
        if (std::is_trivially_copyable<T>::value)
            memcpy(static_cast<char*>(record) + mbr.offset, value, sizeof(T));
        else
            at(record) = *static_cast<const T*>(value);
    }
    void getValue(const void* record, void* value) override
    {
        if (std::is_trivially_copyable<T>::value)
            memcpy(value, static_cast<const char*>(record) + mbr.offset, sizeof(T));
        else
            *static_cast<T*>(value) = at(record);
    }

protected:
    // Plain values of descriptor records may sit on 4-byte boundaries whatever
    // their size: those are read and written through these.
    T load(const void* record) const
    {
        T v;
        memcpy(&v, static_cast<const char*>(record) + mbr.offset, sizeof(T));
        return v;
    }
    void store(void* record, const T& v) const
    {
        memcpy(static_cast<char*>(record) + mbr.offset, &v, sizeof(T));
    }
    T& at(void* record) const { return *reinterpret_cast<T*>(static_cast<char*>(record) + mbr.offset); }
    const T& at(const void* record) const
    {
        return *reinterpret_cast<const T*>(static_cast<const char*>(record) + mbr.offset);
    }

    member mbr;
    uint32_t key;
};

typedef unsigned char Flag;

// ---- flags -----------------------------------------------------------------

class BoolAsU32 : public Field<Flag> {
public:
    BoolAsU32(const member& m, uint32_t id) : Field(m, id, TAG_U32, 1) {}
    void unpack(const nv::message& m, void* r) override { at(r) = m.getU32(key, at(r) ? 1 : 0) != 0; }
    void pack(nv::message& m, const void* r) override { m.setU32(key, at(r) ? 1 : 0); }
};

class BoolField : public Field<Flag> {
public:
    BoolField(const member& m, uint32_t id, bool invert, bool orFalse)
        : Field(m, id, TAG_BOOL, 1), invert(invert), orFalse(orFalse)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (!m.hasBool(key)) {
            if (orFalse)
                at(r) = 0;
            return;
        }
        at(r) = m.getBool(key, false) != invert;
    }
    void pack(nv::message& m, const void* r) override { m.setBool(key, (at(r) != 0) != invert); }

private:
    bool invert;
    bool orFalse;
};

class OptionalBool : public Field<Flag> {
public:
    OptionalBool(const member& m, uint32_t id) : Field(m, id, TAG_BOOL, 1) {}
    void unpack(const nv::message& m, void* r) override { at(r) = m.getBool(key, false); }
    void pack(nv::message& m, const void* r) override
    {
        if (at(r))
            m.setBool(key, true);
        else
            clear(m);
    }
    bool isIn(const nv::message& m) override { return m.getBool(key, false); }
};

// One bit of a u32 that several packers may share. Packing keeps every other bit
// of the value already in the message and sets or clears only its own, so a flag
// the user cleared clears its bit.
class Bitmask : public Field<Flag> {
public:
    Bitmask(const member& m, uint32_t id, uint32_t mask, bool invert)
        : Field(m, id, TAG_U32, 1), mask(mask), invert(invert)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasU32(key))
            at(r) = ((m.getU32(key, 0) & mask) != 0) != invert;
    }
    void pack(nv::message& m, const void* r) override
    {
        bool on = (at(r) != 0) != invert;
        m.setU32(key, (m.getU32(key, 0) & ~mask) | (on ? mask : 0));
    }

private:
    uint32_t mask;
    bool invert;
};

class U32Equals : public Field<Flag> {
public:
    U32Equals(const member& m, uint32_t id, uint32_t v) : Field(m, id, TAG_U32, 1), value(v) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasU32(key))
            at(r) = m.getU32(key, 0) == value;
    }
    void pack(nv::message& m, const void* r) override { m.setU32(key, at(r) ? value : 0); }

private:
    uint32_t value;
};

// ---- numbers ---------------------------------------------------------------

class U32Field : public Field<uint32_t> {
public:
    U32Field(const member& m, uint32_t id, bool hasPreset, uint32_t preset)
        : Field(m, id, TAG_U32, 4), hasPreset(hasPreset), preset(preset)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (hasPreset)
            at(r) = preset;
        at(r) = m.getU32(key, at(r));
    }
    void pack(nv::message& m, const void* r) override { m.setU32(key, at(r)); }

private:
    bool hasPreset;
    uint32_t preset;
};

class U32AsBool : public Field<uint32_t> {
public:
    U32AsBool(const member& m, uint32_t id) : Field(m, id, TAG_BOOL, 4) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasBool(key))
            at(r) = m.getBool(key, false) ? 1 : 0;
    }
    void pack(nv::message& m, const void* r) override { m.setBool(key, at(r) != 0); }
};

class ScaledU32 : public Field<uint32_t> {
public:
    ScaledU32(const member& m, uint32_t id, uint32_t scale) : Field(m, id, TAG_U32, 4), scale(scale)
    {
        if (this->scale == 0) {
            cout << "WARNING: scale 0 for field " << key << " read as 1" << endl;
            this->scale = 1;
        }
    }
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasU32(key))
            at(r) = m.getU32(key, 0) * scale;
    }
    void pack(nv::message& m, const void* r) override { m.setU32(key, at(r) / scale); }

private:
    uint32_t scale;
};

class U64Field : public Field<uint64_t> {
public:
    U64Field(const member& m, uint32_t id, bool hasPreset, uint64_t preset)
        : Field(m, id, TAG_U64, 8), hasPreset(hasPreset), preset(preset)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (hasPreset)
            store(r, preset);
        store(r, m.getU64(key, load(r)));
    }
    void pack(nv::message& m, const void* r) override { m.setU64(key, load(r)); }

private:
    bool hasPreset;
    uint64_t preset;
};

// A number carried as the first element of a one-element array.
template <class T>
class AsArray : public Field<T> {
public:
    AsArray(const member& m, uint32_t id, uint32_t tag, bool hasPreset, T preset)
        : Field<T>(m, id, tag, sizeof(T)), hasPreset(hasPreset), preset(preset)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (hasPreset)
            this->store(r, preset);
        const vector<T>& a = get(m);
        if (a.size() >= 1)
            this->store(r, a[0]);
    }
    void pack(nv::message& m, const void* r) override
    {
        vector<T> a;
        a.push_back(this->load(r));
        set(m, a);
    }
    bool isIn(const nv::message& m) override { return get(m).size() >= 1; }

private:
    const vector<T>& get(const nv::message& m) const;
    void set(nv::message& m, const vector<T>& a) const;
    bool hasPreset;
    T preset;
};
template <>
const vector<unsigned int>& AsArray<unsigned int>::get(const nv::message& m) const
{
    return m.getU32ArrayRef(key);
}
template <>
void AsArray<unsigned int>::set(nv::message& m, const vector<unsigned int>& a) const
{
    m.setU32Array(key, a);
}
template <>
const vector<uint64_t>& AsArray<uint64_t>::get(const nv::message& m) const
{
    return m.getU64ArrayRef(key);
}
template <>
void AsArray<uint64_t>::set(nv::message& m, const vector<uint64_t>& a) const
{
    m.setU64Array(key, a);
}

// ---- items -----------------------------------------------------------------

class Addr6Field : public Field<IPv6Address> {
public:
    Addr6Field(const member& m, uint32_t id) : Field(m, id, TAG_ADDR6, 16) {}
    void unpack(const nv::message& m, void* r) override { at(r) = m.getAddr6(key, at(r)); }
    void pack(nv::message& m, const void* r) override { m.setAddr6(key, at(r)); }
};

class StringField : public Field<string> {
public:
    StringField(const member& m, uint32_t id, bool orEmpty) : Field(m, id, TAG_STRING, 8), orEmpty(orEmpty) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasItem(key))
            at(r) = m.getString(key, string());
        else if (orEmpty)
            at(r) = string();
    }
    void pack(nv::message& m, const void* r) override { m.setString(key, at(r)); }

private:
    bool orEmpty;
};

class RawField : public Field<bytes> {
public:
    RawField(const member& m, uint32_t id, bool orEmpty) : Field(m, id, TAG_RAW, 16), orEmpty(orEmpty) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasItem(key))
            at(r) = m.getRaw(key, bytes());
        else if (orEmpty)
            at(r) = bytes();
    }
    void pack(nv::message& m, const void* r) override { m.setRaw(key, at(r)); }

private:
    bool orEmpty;
};

class Addr6IfaceField : public Field<Addr6Iface> {
public:
    Addr6IfaceField(const member& m, uint32_t id, uint32_t ifaceId)
        : Field(m, id, TAG_ADDR6, 20), ifaceKey(keyOf(ifaceId, TAG_U32))
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (!m.hasItem(key))
            return;
        at(r).address = m.getAddr6(key);
        uint32_t i = m.getU32(ifaceKey, at(r).iface);
        at(r).iface = i == 0xFFFFFFFFu ? 0 : i;
    }
    void pack(nv::message& m, const void* r) override
    {
        m.setAddr6(key, at(r).address);
        m.setU32(ifaceKey, at(r).iface);
    }

private:
    uint32_t ifaceKey;
};

// Two fields of the same kind, cleared together, main field first.
template <class T>
class TwoFields : public Field<T> {
public:
    TwoFields(const member& m, uint32_t id, uint32_t tag, uint32_t size, uint32_t secondId,
              uint32_t secondTag)
        : Field<T>(m, id, tag, size), secondKey(keyOrNone(secondId, secondTag))
    {}
    void clear(nv::message& m) override
    {
        Field<T>::clear(m);
        if (secondKey != kNoField) {
            removeKey(m, secondKey);
            listUnset(m, secondKey);
        }
    }

protected:
    uint32_t secondKey;
};

class RawPair : public TwoFields<VectorPair<unsigned char>> {
public:
    RawPair(const member& m, uint32_t id, uint32_t maskId) : TwoFields(m, id, TAG_RAW, 32, maskId, TAG_RAW) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasItem(key))
            at(r).first = m.getRaw(key, bytes());
        if (secondKey != kNoField && m.hasItem(secondKey))
            at(r).second = m.getRaw(secondKey, bytes());
    }
    void pack(nv::message& m, const void* r) override
    {
        m.setRaw(key, at(r).first);
        if (secondKey != kNoField)
            m.setRaw(secondKey, at(r).second);
    }
    bool isIn(const nv::message& m) override
    {
        return m.hasItem(key) || (secondKey != kNoField && m.hasItem(secondKey));
    }
};

class U32Pair : public TwoFields<NumberPair> {
public:
    U32Pair(const member& m, uint32_t id, uint32_t secondId, uint32_t presenceId, bool orZero)
        : TwoFields(m, id, TAG_U32, 8, secondId, TAG_U32), presenceKey(keyOrNone(presenceId, TAG_BOOL)),
          orZero(orZero)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        NumberPair& p = at(r);
        if (orZero)
            p.first = p.second = 0;
        if (presenceKey != kNoField && !m.getBool(presenceKey, true)) {
            p.first = p.second = 0;
            return;
        }
        p.first = m.getU32(key, p.first);
        if (secondKey != kNoField)
            p.second = m.getU32(secondKey, p.second);
        else
            p.second = ~p.first;
    }
    void pack(nv::message& m, const void* r) override
    {
        const NumberPair& p = at(r);
        m.setU32(key, p.first);
        if (secondKey != kNoField)
            m.setU32(secondKey, p.second);
        if (presenceKey != kNoField)
            m.setBool(presenceKey, p.first != 0 || p.second != 0);
    }
    bool isIn(const nv::message& m) override
    {
        return m.hasU32(key) && (secondKey == kNoField || m.hasU32(secondKey));
    }

private:
    uint32_t presenceKey;
    bool orZero;
};

class U32PairArray : public Field<NumberPair> {
public:
    U32PairArray(const member& m, uint32_t id) : Field(m, id, TAG_U32_ARRAY, 8) {}
    void unpack(const nv::message& m, void* r) override
    {
        const vector<unsigned int>& a = m.getU32ArrayRef(key);
        if (a.size() == 1)
            at(r).first = at(r).second = a[0];
        else if (a.size() >= 2) {
            at(r).first = a[0];
            at(r).second = a[1];
        }
    }
    void pack(nv::message& m, const void* r) override
    {
        vector<unsigned int> a;
        a.push_back(at(r).first);
        a.push_back(at(r).second);
        m.setU32Array(key, a);
    }
};

class PairBit : public Field<NumberPair> {
public:
    PairBit(const member& m, uint32_t id, uint32_t bit) : Field(m, id, TAG_BOOL, 8), mask(1u << (bit & 31)) {}
    void unpack(const nv::message& m, void* r) override
    {
        NumberPair& p = at(r);
        bool on = m.getBool(key, (p.first & mask) != 0);
        p.first = on ? (p.first | mask) : (p.first & ~mask);
        p.second = ~p.first;
    }
    void pack(nv::message& m, const void* r) override { m.setBool(key, (at(r).first & mask) != 0); }

private:
    uint32_t mask;
};

// ---- lists -----------------------------------------------------------------

// Typed access to the array of a list kind.
template <class T>
struct ArrayOf;
template <>
struct ArrayOf<unsigned int> {
    static const uint32_t tag = TAG_U32_ARRAY;
    static const vector<unsigned int>& get(const nv::message& m, uint32_t k) { return m.getU32ArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<unsigned int>& v) { m.setU32Array(k, v); }
};
template <>
struct ArrayOf<uint64_t> {
    static const uint32_t tag = TAG_U64_ARRAY;
    static const vector<uint64_t>& get(const nv::message& m, uint32_t k) { return m.getU64ArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<uint64_t>& v) { m.setU64Array(k, v); }
};
template <>
struct ArrayOf<string> {
    static const uint32_t tag = TAG_STRING_ARRAY;
    static const vector<string>& get(const nv::message& m, uint32_t k) { return m.getStringArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<string>& v) { m.setStringArray(k, v); }
};
template <>
struct ArrayOf<IPv6Address> {
    static const uint32_t tag = TAG_ADDR6_ARRAY;
    static const vector<IPv6Address>& get(const nv::message& m, uint32_t k) { return m.getAddr6ArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<IPv6Address>& v) { m.setAddr6Array(k, v); }
};
template <>
struct ArrayOf<bytes> {
    static const uint32_t tag = TAG_RAW_ARRAY;
    static const vector<bytes>& get(const nv::message& m, uint32_t k) { return m.getRawArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<bytes>& v) { m.setRawArray(k, v); }
};
// Nested messages, held as their flat bytes like raw values.
struct MessageBytes {};
template <>
struct ArrayOf<MessageBytes> {
    static const uint32_t tag = TAG_MESSAGE_ARRAY;
    static const vector<bytes>& get(const nv::message& m, uint32_t k) { return m.getMessageArrayRef(k); }
    static void set(nv::message& m, uint32_t k, const vector<bytes>& v) { m.setMessageArray(k, v); }
};
template <class T>
struct ElementOf {
    typedef T type;
};
template <>
struct ElementOf<MessageBytes> {
    typedef bytes type;
};

template <class A>
class SimpleList : public Field<vector<typename ElementOf<A>::type>> {
public:
    SimpleList(const member& m, uint32_t id)
        : Field<vector<typename ElementOf<A>::type>>(m, id, ArrayOf<A>::tag, 16)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        if (m.hasArray(this->key))
            this->at(r) = ArrayOf<A>::get(m, this->key);
    }
    void pack(nv::message& m, const void* r) override { ArrayOf<A>::set(m, this->key, this->at(r)); }
};

// A list with an optional presence bool and the empty-as-unset rule.
template <class T>
class OptionalList : public Field<vector<T>> {
public:
    OptionalList(const member& m, uint32_t id, uint32_t presenceId, bool emptyAsUnset)
        : Field<vector<T>>(m, id, ArrayOf<T>::tag, 16), presenceKey(keyOrNone(presenceId, TAG_BOOL)),
          emptyAsUnset(emptyAsUnset)
    {}
    void unpack(const nv::message& m, void* r) override
    {
        vector<T>& list = this->at(r);
        if (presenceKey != kNoField && !m.getBool(presenceKey, true))
            list.clear();
        else if (m.hasArray(this->key))
            list = ArrayOf<T>::get(m, this->key);
        else if (emptyAsUnset)
            list.clear();
    }
    void pack(nv::message& m, const void* r) override
    {
        const vector<T>& list = this->at(r);
        if (list.empty() && emptyAsUnset) {
            m.removeArray(this->key);
            listUnset(m, this->key);
        } else {
            ArrayOf<T>::set(m, this->key, list);
        }
        if (presenceKey != kNoField)
            m.setBool(presenceKey, !list.empty());
    }
    bool isIn(const nv::message& m) override
    {
        return (presenceKey != kNoField && m.hasBool(presenceKey)) || m.hasArray(this->key);
    }

private:
    uint32_t presenceKey;
    bool emptyAsUnset;
};

class BoolList : public Field<vector<unsigned int>> {
public:
    BoolList(const member& m, uint32_t id) : Field(m, id, TAG_BOOL_ARRAY, 16) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (!m.hasArray(key))
            return;
        const bytes& b = m.getBoolArrayRef(key);
        vector<unsigned int>& list = at(r);
        list.clear();
        for (unsigned char c : b)
            list.push_back(c ? 1 : 0);
    }
    void pack(nv::message& m, const void* r) override
    {
        bytes b;
        for (unsigned int v : at(r))
            b.push_back(v != 0 ? 1 : 0);
        m.setBoolArray(key, b);
    }
};

// Values and masks in two arrays, with an optional presence bool.
template <class T>
class ListPair : public TwoFields<VectorPair<T>> {
public:
    ListPair(const member& m, uint32_t id, uint32_t maskId, uint32_t presenceId)
        : TwoFields<VectorPair<T>>(m, id, ArrayOf<T>::tag, 32, maskId, ArrayOf<T>::tag),
          presenceKey(keyOrNone(presenceId, TAG_BOOL))
    {}
    void unpack(const nv::message& m, void* r) override
    {
        VectorPair<T>& p = this->at(r);
        if (presenceKey != kNoField && !m.getBool(presenceKey, true)) {
            p.first.clear();
            p.second.clear();
            return;
        }
        if (m.hasArray(this->key))
            p.first = ArrayOf<T>::get(m, this->key);
        if (this->secondKey != kNoField && m.hasArray(this->secondKey))
            p.second = ArrayOf<T>::get(m, this->secondKey);
    }
    void pack(nv::message& m, const void* r) override
    {
        const VectorPair<T>& p = this->at(r);
        ArrayOf<T>::set(m, this->key, p.first);
        if (this->secondKey != kNoField)
            ArrayOf<T>::set(m, this->secondKey, p.second);
        if (presenceKey != kNoField)
            m.setBool(presenceKey, !p.first.empty());
    }
    bool isIn(const nv::message& m) override
    {
        return (presenceKey != kNoField && m.hasBool(presenceKey)) || m.hasArray(this->key) ||
               (this->secondKey != kNoField && m.hasArray(this->secondKey));
    }

private:
    uint32_t presenceKey;
};

class RangeList : public Field<VectorPair<unsigned int>> {
public:
    RangeList(const member& m, uint32_t id) : Field(m, id, TAG_U32_ARRAY, 32) {}
    void unpack(const nv::message& m, void* r) override
    {
        if (!m.hasArray(key))
            return;
        const vector<unsigned int>& a = m.getU32ArrayRef(key);
        VectorPair<unsigned int>& p = at(r);
        p.first.clear();
        p.second.clear();
        for (uint32_t i = 0; i + 1 < a.size(); i += 2) {
            p.first.push_back(a[i]);
            p.second.push_back(a[i + 1]);
        }
    }
    void pack(nv::message& m, const void* r) override
    {
        const VectorPair<unsigned int>& p = at(r);
        vector<unsigned int> a;
        // Pairs up to the shorter list: a longer one has no partner to go with.
        uint32_t n = p.first.size() < p.second.size() ? p.first.size() : p.second.size();
        for (uint32_t i = 0; i < n; i++) {
            a.push_back(p.first[i]);
            a.push_back(p.second[i]);
        }
        m.setU32Array(key, a);
    }
};

class PrefixList : public TwoFields<vector<AddressPrefix>> {
public:
    PrefixList(const member& m, uint32_t id, uint32_t prefixId, uint32_t presenceId)
        : TwoFields(m, id, TAG_ADDR6_ARRAY, 16, prefixId, TAG_U32_ARRAY),
          presenceKey(keyOrNone(presenceId, TAG_BOOL))
    {}
    void unpack(const nv::message& m, void* r) override
    {
        vector<AddressPrefix>& list = at(r);
        if (presenceKey != kNoField && !m.getBool(presenceKey, true)) {
            list.clear();
            return;
        }
        if (!m.hasArray(key) || secondKey == kNoField || !m.hasArray(secondKey))
            return;
        const vector<IPv6Address>& a = m.getAddr6ArrayRef(key);
        const vector<unsigned int>& p = m.getU32ArrayRef(secondKey);
        list.clear();
        for (uint32_t i = 0; i < a.size(); i++) {
            AddressPrefix e;
            e.address = a[i];
            e.prefix = i < p.size() ? p[i] : 128;
            list.push_back(e);
        }
    }
    void pack(nv::message& m, const void* r) override
    {
        const vector<AddressPrefix>& list = at(r);
        vector<IPv6Address> a = m.getAddr6Array(key);
        vector<unsigned int> p = secondKey != kNoField ? m.getU32Array(secondKey) : vector<unsigned int>();
        for (const AddressPrefix& e : list) {
            a.push_back(e.address);
            p.push_back(e.prefix);
        }
        m.setAddr6Array(key, a);
        if (secondKey != kNoField)
            m.setU32Array(secondKey, p);
        if (presenceKey != kNoField)
            m.setBool(presenceKey, !list.empty());
    }
    bool isIn(const nv::message& m) override
    {
        return (presenceKey != kNoField && m.hasBool(presenceKey)) || m.hasArray(key) ||
               (secondKey != kNoField && m.hasArray(secondKey));
    }

private:
    uint32_t presenceKey;
};

// ---- wrappers --------------------------------------------------------------

// ---- the composite address -------------------------------------------------

// An AddressValue as the sub-fields of a nested message at the id, or, with the id
// 0xFFFFFFFF, as fields of the object's message itself.
class AddressField : public Field<AddressValue> {
public:
    AddressField(const member& m, uint32_t id)
        : Field(m, id, TAG_MESSAGE, sizeof(AddressValue)), merged(id == kNoField)
    {}

    void unpack(const nv::message& m, void* r) override
    {
        if (merged) {
            read(m, at(r));
        } else if (m.hasItem(key)) {
            read(m.getMessage(key, nv::message()), at(r));
        }
    }

    void pack(nv::message& m, const void* r) override
    {
        nv::message fresh;
        write(at(r), fresh);
        if (merged)
            m.merge(fresh);
        else
            m.setMessage(key, fresh);
    }

    bool isIn(const nv::message& m) override
    {
        if (!merged)
            return m.hasItem(key);
        for (uint32_t k : kSubKeys)
            if (present(m, k))
                return true;
        return false;
    }

    void clear(nv::message& m) override
    {
        if (!merged) {
            Field::clear(m);
            return;
        }
        // Merged into the object's message, the address is its sub-fields.
        for (uint32_t k : kSubKeys) {
            if (present(m, k)) {
                removeKey(m, k);
                listUnset(m, k);
            }
        }
    }

private:
    static const uint32_t kV4 = (ADDR_IPV4 & 0x07FFFFFFu) | TAG_U32;
    static const uint32_t kV6 = (ADDR_IPV6 & 0x07FFFFFFu) | TAG_ADDR6;
    static const uint32_t kIface = (ADDR_IFACE & 0x07FFFFFFu) | TAG_U32;
    static const uint32_t kTable = (ADDR_TABLE & 0x07FFFFFFu) | TAG_U32;
    static const uint32_t kPrefix = (ADDR_PREFIX & 0x07FFFFFFu) | TAG_U32;
    static const uint32_t kHost = (ADDR_HOST & 0x07FFFFFFu) | TAG_STRING;
    static const uint32_t kRd = (ADDR_RD & 0x07FFFFFFu) | TAG_STRING;
    static const uint32_t kMac = (ADDR_MAC & 0x07FFFFFFu) | TAG_RAW;
    static constexpr uint32_t kSubKeys[8] = {kV4, kV6, kMac, kPrefix, kTable, kIface, kRd, kHost};

    static void read(const nv::message& m, AddressValue& v)
    {
        v.hasAddress = 1;
        if (m.hasItem(kV6)) {
            v.address = m.getAddr6(kV6);
        } else if (m.hasU32(kV4)) {
            uint32_t a = m.getU32(kV4, 0);
            IPv4Address v4;
            memcpy(v4.bytes, &a, 4);
            v.address = IPv6Address(v4);
        } else {
            v.address = IPv6Address();
            v.hasAddress = 0;
        }
        v.mac = MacAddress();
        v.hasMac = m.hasItem(kMac) ? 1 : 0;
        if (v.hasMac) {
            // A sub-field of another length still says that a MAC address is there.
            bytes raw = m.getRaw(kMac, bytes());
            if (raw.size() == 6)
                memcpy(v.mac.bytes, raw.data(), 6);
        }
        v.prefix = int16_t(uint16_t(m.getU32(kPrefix, 0xFFFFFFFFu)));
        v.table = int16_t(uint16_t(m.getU32(kTable, 0xFFFFFFFFu)));
        v.iface = m.getU32(kIface, 0xFFFFFFFFu);
        v.routeDistinguisher = m.getString(kRd, string());
        v.hostName = m.getString(kHost, string());
    }

    static void write(const AddressValue& v, nv::message& m)
    {
        if (v.hasAddress) {
            if (v.address.isV4Mapped()) {
                uint32_t a;
                memcpy(&a, v.address.bytes + 12, 4);
                m.setU32(kV4, a);
            } else {
                m.setAddr6(kV6, v.address);
            }
        }
        if (v.hasMac)
            m.setRaw(kMac, bytes(v.mac.bytes, v.mac.bytes + 6));
        if (v.prefix != -1)
            m.setU32(kPrefix, uint32_t(int32_t(v.prefix)));
        if (v.table != -1)
            m.setU32(kTable, uint32_t(int32_t(v.table)));
        if (v.iface != 0xFFFFFFFFu)
            m.setU32(kIface, v.iface);
        if (v.routeDistinguisher.size())
            m.setString(kRd, v.routeDistinguisher);
        if (v.hostName.size())
            m.setString(kHost, v.hostName);
    }

    bool merged;
};

constexpr uint32_t AddressField::kSubKeys[8];

class OptionalWrapper : public Packer {
public:
    OptionalWrapper(const member& flag, Packer* inner) : flag(flag), inner(inner)
    {
        ASSERT(flag.type && flag.type->size == 1 && inner);
    }
    void unpack(const nv::message& m, void* r) override
    {
        bool in = inner->isIn(m);
        at(r) = in;
        if (in)
            inner->unpack(m, r);
    }
    void pack(nv::message& m, const void* r) override
    {
        if (*(reinterpret_cast<const Flag*>(static_cast<const char*>(r) + flag.offset)))
            inner->pack(m, r);
    }
    bool isIn(const nv::message& m) override { return inner->isIn(m); }
    void clear(nv::message& m) override { inner->clear(m); }
    void setValue(void* r, const void* v) override
    {
        inner->setValue(r, v);
        at(r) = 1;
    }
    void getValue(const void* r, void* v) override
    {
        if (*(reinterpret_cast<const Flag*>(static_cast<const char*>(r) + flag.offset)))
            inner->getValue(r, v);
    }

private:
    Flag& at(void* r) { return *reinterpret_cast<Flag*>(static_cast<char*>(r) + flag.offset); }
    member flag;
    Reference<Packer> inner;
};

class BitsFromBools : public Field<uint32_t> {
public:
    BitsFromBools(const member& m, const uint32_t* ids, uint32_t n)
        : Field(m, ids && n ? ids[0] : 0, TAG_BOOL, 4)
    {
        for (uint32_t i = 0; i < n && i < 32; i++)
            keys.push_back(keyOf(ids[i], TAG_BOOL));
    }
    void unpack(const nv::message& m, void* r) override
    {
        uint32_t n = keys.size();
        for (uint32_t i = 0; i < n; i++) {
            if (!m.hasBool(keys[i]))
                continue;
            uint32_t bit = 1u << (n - 1 - i);
            at(r) = m.getBool(keys[i], false) ? (at(r) | bit) : (at(r) & ~bit);
        }
    }
    void pack(nv::message& m, const void* r) override
    {
        uint32_t n = keys.size();
        for (uint32_t i = 0; i < n; i++)
            m.setBool(keys[i], (at(r) & (1u << (n - 1 - i))) != 0);
    }
    bool isIn(const nv::message& m) override
    {
        for (uint32_t k : keys)
            if (m.hasBool(k))
                return true;
        return false;
    }
    void clear(nv::message& m) override
    {
        for (uint32_t k : keys) {
            m.removeBool(k);
            listUnset(m, k);
        }
    }

private:
    vector<unsigned int> keys;
};

}  // namespace

void listUnset(nv::message& m, uint32_t key)
{
    vector<unsigned int> list = m.getU32Array(SYS_UNSET_KEY);
    list.push_back(key);
    m.setU32Array(SYS_UNSET_KEY, list);
}

Packer* createBoolAsU32Packer(const member& m, uint32_t id)
{
    return new BoolAsU32(m, id);
}
Packer* createBoolPacker(const member& m, uint32_t id)
{
    return new BoolField(m, id, false, false);
}
Packer* createInvertedBoolPacker(const member& m, uint32_t id)
{
    return new BoolField(m, id, true, false);
}
Packer* createBoolOrFalsePacker(const member& m, uint32_t id)
{
    return new BoolField(m, id, false, true);
}
Packer* createOptionalBoolPacker(const member& m, uint32_t id)
{
    return new OptionalBool(m, id);
}
Packer* createBitmaskPacker(const member& m, uint32_t id, uint32_t mask)
{
    return new Bitmask(m, id, mask, false);
}
Packer* createInvertedBitmaskPacker(const member& m, uint32_t id, uint32_t mask)
{
    return new Bitmask(m, id, mask, true);
}
Packer* createU32EqualsPacker(const member& m, uint32_t id, uint32_t value)
{
    return new U32Equals(m, id, value);
}
Packer* createU32Packer(const member& m, uint32_t id)
{
    return new U32Field(m, id, false, 0);
}
Packer* createU32DefaultPacker(const member& m, uint32_t id, uint32_t preset)
{
    return new U32Field(m, id, true, preset);
}
Packer* createU32AsBoolPacker(const member& m, uint32_t id)
{
    return new U32AsBool(m, id);
}
Packer* createScaledU32Packer(const member& m, uint32_t id, uint32_t scale)
{
    return new ScaledU32(m, id, scale);
}
Packer* createAddr6Packer(const member& m, uint32_t id)
{
    return new Addr6Field(m, id);
}
Packer* createU64Packer(const member& m, uint32_t id)
{
    return new U64Field(m, id, false, 0);
}
Packer* createU64DefaultPacker(const member& m, uint32_t id, uint64_t preset)
{
    return new U64Field(m, id, true, preset);
}
Packer* createU64AsArrayPacker(const member& m, uint32_t id)
{
    return new AsArray<uint64_t>(m, id, TAG_U64_ARRAY, false, 0);
}
Packer* createU32AsArrayPacker(const member& m, uint32_t id)
{
    return new AsArray<unsigned int>(m, id, TAG_U32_ARRAY, false, 0);
}
Packer* createU32AsArrayDefaultPacker(const member& m, uint32_t id, uint32_t preset)
{
    return new AsArray<unsigned int>(m, id, TAG_U32_ARRAY, true, preset);
}
Packer* createStringPacker(const member& m, uint32_t id)
{
    return new StringField(m, id, false);
}
Packer* createStringOrEmptyPacker(const member& m, uint32_t id)
{
    return new StringField(m, id, true);
}
Packer* createRawPacker(const member& m, uint32_t id)
{
    return new RawField(m, id, false);
}
Packer* createRawOrEmptyPacker(const member& m, uint32_t id)
{
    return new RawField(m, id, true);
}
Packer* createAddressPacker(const member& m, uint32_t id)
{
    return new AddressField(m, id);
}
Packer* createAddr6IfacePacker(const member& m, uint32_t id, uint32_t ifaceId)
{
    return new Addr6IfaceField(m, id, ifaceId);
}
Packer* createRawPairPacker(const member& m, uint32_t id, uint32_t maskId)
{
    return new RawPair(m, id, maskId);
}
Packer* createU32PairPacker(const member& m, uint32_t id, uint32_t secondId, uint32_t presenceId)
{
    return new U32Pair(m, id, secondId, presenceId, false);
}
Packer* createU32PairOrZeroPacker(const member& m, uint32_t id, uint32_t secondId)
{
    return new U32Pair(m, id, secondId, kNoField, true);
}
Packer* createU32PairArrayPacker(const member& m, uint32_t id)
{
    return new U32PairArray(m, id);
}
Packer* createPairBitPacker(const member& m, uint32_t id, uint32_t bit)
{
    return new PairBit(m, id, bit);
}
Packer* createU32ArrayPacker(const member& m, uint32_t id, uint32_t presenceId, bool emptyAsUnset)
{
    return new OptionalList<unsigned int>(m, id, presenceId, emptyAsUnset);
}
Packer* createStringArrayPacker(const member& m, uint32_t id, uint32_t presenceId, bool emptyAsUnset)
{
    return new OptionalList<string>(m, id, presenceId, emptyAsUnset);
}
Packer* createBoolArrayPacker(const member& m, uint32_t id)
{
    return new BoolList(m, id);
}
Packer* createU64ArrayPacker(const member& m, uint32_t id)
{
    return new SimpleList<uint64_t>(m, id);
}
Packer* createRawArrayPacker(const member& m, uint32_t id)
{
    return new SimpleList<bytes>(m, id);
}
Packer* createAddr6ArrayPacker(const member& m, uint32_t id)
{
    return new SimpleList<IPv6Address>(m, id);
}
Packer* createMessageArrayPacker(const member& m, uint32_t id)
{
    return new SimpleList<MessageBytes>(m, id);
}
Packer* createU32ArrayPairPacker(const member& m, uint32_t id, uint32_t maskId, uint32_t presenceId)
{
    return new ListPair<unsigned int>(m, id, maskId, presenceId);
}
Packer* createRawArrayPairPacker(const member& m, uint32_t id, uint32_t maskId, uint32_t presenceId)
{
    return new ListPair<bytes>(m, id, maskId, presenceId);
}
Packer* createU32RangeListPacker(const member& m, uint32_t id)
{
    return new RangeList(m, id);
}
Packer* createAddr6PrefixArrayPacker(const member& m, uint32_t id, uint32_t prefixId, uint32_t presenceId)
{
    return new PrefixList(m, id, prefixId, presenceId);
}
Packer* createOptionalPacker(const member& flag, Packer* inner)
{
    return new OptionalWrapper(flag, inner);
}
Packer* createBitsFromBoolsPacker(const member& m, const uint32_t* ids, uint32_t n)
{
    return new BitsFromBools(m, ids, n);
}
