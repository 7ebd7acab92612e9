// The fields of one message that another lacks or holds with a different value: what
// an edit changed, so that only that is sent.
#include "api/message/message.h"
#include "api/message/message_body.h"

namespace nv {

namespace {

// Copies the field of that key (any type) when the message has it.
bool copyField(const message& from, uint32_t key, message& to)
{
    // The type tag is part of the key and picks which has, get and set calls apply, so equal ids
    // with different tags are different fields. Each case asks for presence first; the default
    // handed to a getter therefore never stands in for a missing field.
    switch (key & kTagMask) {
    case TAG_BOOL:
        if (!from.hasBool(key))
            return false;
        to.setBool(key, from.getBool(key, false));
        return true;
    case TAG_U32:
        if (!from.hasU32(key))
            return false;
        to.setU32(key, from.getU32(key, 0));
        return true;
    case TAG_U64:
        if (!from.hasItem(key))
            return false;
        to.setU64(key, from.getU64(key, 0));
        return true;
    case TAG_ADDR6:
        if (!from.hasItem(key))
            return false;
        to.setAddr6(key, from.getAddr6(key));
        return true;
    case TAG_STRING:
        if (!from.hasItem(key))
            return false;
        to.setString(key, from.getString(key, string()));
        return true;
    case TAG_MESSAGE:
        if (!from.hasItem(key))
            return false;
        to.setMessage(key, from.getMessage(key, message()));
        return true;
    case TAG_RAW:
        if (!from.hasItem(key))
            return false;
        to.setRaw(key, from.getRaw(key, bytes()));
        return true;
    case TAG_BOOL_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setBoolArray(key, from.getBoolArray(key));
        return true;
    case TAG_U32_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setU32Array(key, from.getU32Array(key));
        return true;
    case TAG_U64_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setU64Array(key, from.getU64Array(key));
        return true;
    case TAG_ADDR6_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setAddr6Array(key, from.getAddr6Array(key));
        return true;
    case TAG_STRING_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setStringArray(key, from.getStringArray(key));
        return true;
    case TAG_MESSAGE_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setMessageArray(key, from.getMessageArray(key));
        return true;
    case TAG_RAW_ARRAY:
        if (!from.hasArray(key))
            return false;
        to.setRawArray(key, from.getRawArray(key));
        return true;
    // A key with some other tag counts as absent, so sameField finds it equal in both messages and
    // it is never copied.
    default:
        return false;
    }
}

// Compares one field of any type without a comparison per type: each side is copied into an empty
// message and the byte forms are compared. Array elements therefore have to match in order too.
bool sameField(const message& a, const message& b, uint32_t key)
{
    message one, other;
    bool inA = copyField(a, key, one);
    bool inB = copyField(b, key, other);
    if (inA != inB)
        return false;
    // When both sides lack the field it counts as the same, and nothing needs flattening.
    return !inA || flatten(one) == flatten(other);
}

// Appends the key of each stored field by walking every place the body keeps fields. A new kind of
// storage must be added here, or changedFields would miss its edits.
void keysOf(const message& m, vector<uint32_t>& keys)
{
    const Body* b = MessageAccess::body(m);
    // kEmptyKey means that no bool is held outside the table.
    if (b->singleBoolKey != kEmptyKey)
        keys.push_back(b->singleBoolKey);
    if (b->boolTable)
        b->boolTable->forEach([&](const Slot<bool>& s) { keys.push_back(s.key); });
    b->u32Table.forEach([&](const Slot<uint32_t>& s) { keys.push_back(s.key); });
    for (const Node* n = b->items; n; n = n->next)
        keys.push_back(n->key);
    for (const Node* n = b->arrays; n; n = n->next)
        keys.push_back(n->key);
}

}  // namespace

// Only keys of after are visited: before {a=1, b=2} and after {a=1, b=3, c=4} give {b=3, c=4},
// while a field found in before alone leaves no trace in the result.
message changedFields(const message& before, const message& after)
{
    vector<uint32_t> keys;
    keysOf(after, keys);
    message out;
    for (uint32_t key : keys)
        if (!sameField(before, after, key))
            copyField(after, key, out);
    return out;
}

}  // namespace nv
