#pragma once
// nv::message: the unit of every exchange with the router and between local
// handlers. An unordered set of typed fields, each addressed by a 32-bit key
// whose top five bits name the value type (bit 31 marks an array). One pointer
// to a copy-on-write body, so messages are passed, queued and wrapped in
// events by value; a copy costs a reference count until one side is changed.
#include <stdint.h>

#include "api/message/ids.h"
#include "foundation/address.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class ostream;

namespace nv {

// The key of a field: id bits 0-26 with the given type tag (any tag in the
// id is replaced), so ids may be written with or without their tag.
inline uint32_t keyOf(uint32_t id, uint32_t tag)
{
    return (id & 0x07FFFFFFu) | tag;
}

// Typed field ids: four bytes, passed by value; the accessors add the tag.
struct bool_id {
    uint32_t id;
    explicit bool_id(uint32_t i) : id(i) {}
};
struct u32_id {
    uint32_t id;
    explicit u32_id(uint32_t i) : id(i) {}
};
struct u32_array_id {
    uint32_t id;
    explicit u32_array_id(uint32_t i) : id(i) {}
};
struct string_id {
    uint32_t id;
    explicit string_id(uint32_t i) : id(i) {}
};
struct raw_id {
    uint32_t id;
    explicit raw_id(uint32_t i) : id(i) {}
};
struct raw_array_id {
    uint32_t id;
    explicit raw_array_id(uint32_t i) : id(i) {}
};
struct addr6_array_id {
    uint32_t id;
    explicit addr6_array_id(uint32_t i) : id(i) {}
};

typedef vector<unsigned char> bytes;

struct Body;

class RUVELO_EXPORT message {
public:
    message();
    message(const message& other);
    message(message&& other);
    // A fresh body filled from the M2 or legacy byte form; a malformed input
    // leaves the fields read before the fault.
    message(const unsigned char* data, uint32_t length);
    message(const unsigned char* begin, const unsigned char* end);
    ~message();

    message& operator=(const message& other);
    message& operator=(message&& other);
    message& operator=(const bytes& flat);

    // Scalars, by full key. The accessors force the tag of their type into the
    // key, so a key of the wrong type cannot reach a store of another type.
    bool getBool(uint32_t key, bool def) const;
    void setBool(uint32_t key, bool value);
    bool hasBool(uint32_t key) const;
    void removeBool(uint32_t key);
    bool& editBool(uint32_t key);

    uint32_t getU32(uint32_t key, uint32_t def) const;
    void setU32(uint32_t key, uint32_t value);
    bool hasU32(uint32_t key) const;
    void removeU32(uint32_t key);
    uint32_t& editU32(uint32_t key);

    uint64_t getU64(uint32_t key, uint64_t def) const;
    void setU64(uint32_t key, uint64_t value);
    uint64_t& editU64(uint32_t key);

    IPv6Address getAddr6(uint32_t key) const;
    IPv6Address getAddr6(uint32_t key, const IPv6Address& def) const;
    void setAddr6(uint32_t key, const IPv6Address& value);
    IPv6Address& editAddr6(uint32_t key);

    string getString(uint32_t key, const string& def) const;
    void setString(uint32_t key, const string& value);
    string& editString(uint32_t key);

    // A nested message is held as its flat M2 bytes.
    bytes getMessage(uint32_t key, const bytes& def) const;
    void setMessage(uint32_t key, const bytes& flat);
    bytes& editMessage(uint32_t key);
    // Convenience over the flat forms: the nested message read back, or the
    // default when absent; and a message flattened into the field.
    message getMessage(uint32_t key, const message& def) const;
    void setMessage(uint32_t key, const message& nested);

    bytes getRaw(uint32_t key, const bytes& def) const;
    void setRaw(uint32_t key, const bytes& value);
    bytes& editRaw(uint32_t key);

    // u64, addr6, string, message and raw fields: the tag in the key says which.
    bool hasItem(uint32_t key) const;
    void removeItem(uint32_t key);

    // Arrays, by full key. The copy and reference getters give an empty array
    // for an absent field.
    bool hasArray(uint32_t key) const;
    void removeArray(uint32_t key);

    uint32_t countBoolArray(uint32_t key) const;
    bytes getBoolArray(uint32_t key) const;
    const bytes& getBoolArrayRef(uint32_t key) const;
    void setBoolArray(uint32_t key, const bytes& values);
    void setBoolArray(uint32_t key, const unsigned char* first, const unsigned char* last);
    bytes& editBoolArray(uint32_t key);

    uint32_t countU32Array(uint32_t key) const;
    vector<unsigned int> getU32Array(uint32_t key) const;
    const vector<unsigned int>& getU32ArrayRef(uint32_t key) const;
    void setU32Array(uint32_t key, const vector<unsigned int>& values);
    void setU32Array(uint32_t key, const unsigned int* first, const unsigned int* last);
    vector<unsigned int>& editU32Array(uint32_t key);

    uint32_t countU64Array(uint32_t key) const;
    vector<uint64_t> getU64Array(uint32_t key) const;
    const vector<uint64_t>& getU64ArrayRef(uint32_t key) const;
    void setU64Array(uint32_t key, const vector<uint64_t>& values);
    void setU64Array(uint32_t key, const uint64_t* first, const uint64_t* last);
    vector<uint64_t>& editU64Array(uint32_t key);

    uint32_t countAddr6Array(uint32_t key) const;
    vector<IPv6Address> getAddr6Array(uint32_t key) const;
    const vector<IPv6Address>& getAddr6ArrayRef(uint32_t key) const;
    void setAddr6Array(uint32_t key, const vector<IPv6Address>& values);
    void setAddr6Array(uint32_t key, const IPv6Address* first, const IPv6Address* last);
    vector<IPv6Address>& editAddr6Array(uint32_t key);

    uint32_t countStringArray(uint32_t key) const;
    vector<string> getStringArray(uint32_t key) const;
    // The stored array, or the default when the field is absent.
    vector<string> getStringArray(uint32_t key, const vector<string>& def) const;
    const vector<string>& getStringArrayRef(uint32_t key) const;
    void setStringArray(uint32_t key, const vector<string>& values);
    void setStringArray(uint32_t key, const string* first, const string* last);
    vector<string>& editStringArray(uint32_t key);

    uint32_t countMessageArray(uint32_t key) const;
    vector<bytes> getMessageArray(uint32_t key) const;
    const vector<bytes>& getMessageArrayRef(uint32_t key) const;
    void setMessageArray(uint32_t key, const vector<bytes>& values);
    void setMessageArray(uint32_t key, const bytes* first, const bytes* last);
    vector<bytes>& editMessageArray(uint32_t key);

    uint32_t countRawArray(uint32_t key) const;
    vector<bytes> getRawArray(uint32_t key) const;
    const vector<bytes>& getRawArrayRef(uint32_t key) const;
    void setRawArray(uint32_t key, const vector<bytes>& values);
    void setRawArray(uint32_t key, const bytes* first, const bytes* last);
    vector<bytes>& editRawArray(uint32_t key);

    // Typed accessors: the id type decides the tag.
    bool get(bool_id id, bool def) const { return getBool(keyOf(id.id, TAG_BOOL), def); }
    void set(bool_id id, bool value) { setBool(keyOf(id.id, TAG_BOOL), value); }
    bool has(bool_id id) const { return hasBool(keyOf(id.id, TAG_BOOL)); }
    uint32_t get(u32_id id, uint32_t def) const { return getU32(keyOf(id.id, TAG_U32), def); }
    void set(u32_id id, uint32_t value) { setU32(keyOf(id.id, TAG_U32), value); }
    bool has(u32_id id) const { return hasU32(keyOf(id.id, TAG_U32)); }
    void remove(u32_id id) { removeU32(keyOf(id.id, TAG_U32)); }
    const vector<unsigned int>& get(u32_array_id id) const
    {
        return getU32ArrayRef(keyOf(id.id, TAG_U32_ARRAY));
    }
    void set(u32_array_id id, const vector<unsigned int>& values)
    {
        setU32Array(keyOf(id.id, TAG_U32_ARRAY), values);
    }
    bool has(u32_array_id id) const { return hasArray(keyOf(id.id, TAG_U32_ARRAY)); }
    void remove(u32_array_id id) { removeArray(keyOf(id.id, TAG_U32_ARRAY)); }
    bool has(string_id id) const { return hasItem(keyOf(id.id, TAG_STRING)); }
    bool has(raw_id id) const { return hasItem(keyOf(id.id, TAG_RAW)); }
    bool has(raw_array_id id) const { return hasArray(keyOf(id.id, TAG_RAW_ARRAY)); }
    bool has(addr6_array_id id) const { return hasArray(keyOf(id.id, TAG_ADDR6_ARRAY)); }

    // Number of fields of every type.
    uint32_t count() const;
    bool empty() const { return count() == 0; }

    // Copies every field of other into this message, overwriting equal keys.
    void merge(const message& other);
    // A private body, unless this message already is the only one on its body.
    void unshare();

    // Byte forms.
    uint32_t sizeBound() const;
    // Writes the M2 form; capacity is in-out: the bytes written.
    uint32_t flatten(unsigned char* buffer, uint32_t& capacity) const;
    bool parse(const unsigned char* data, uint32_t length);
    bool parseLegacy(const unsigned char* data, uint32_t length);

    // Text lines describing the message, for the log.
    void dump(ostream& out, const string& prefix, int depth) const;

    // For tests and diagnostics: whether two messages share one body.
    bool sharesBodyWith(const message& other) const { return body_ == other.body_; }
    bool isOnSharedEmptyBody() const;

private:
    friend struct MessageAccess;
    void release();
    void makePrivate();  // unshare, then mark the body unshareable
    Body* body_;
};

// The M2 form in a byte vector (sized once by sizeBound, shrunk once).
RUVELO_EXPORT void flatten(const message& msg, bytes& out);
RUVELO_EXPORT bytes flatten(const message& msg);

// The fields of `after` that `before` lacks or holds with another value (what an edit
// changed). Fields only `before` has are not in it: a record packs an unset optional
// value by leaving its field out, and leaving it out of a change sends nothing for it.
RUVELO_EXPORT message changedFields(const message& before, const message& after);

}  // namespace nv
