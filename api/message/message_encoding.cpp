// The byte forms of nv::message: the M2 form, written and read, and the older
// legacy record form, read only. Every byte here may come from a router, so
// the readers check each length against the bytes that remain before they
// read or allocate anything for it.
#include <string.h>

#include <type_traits>

#include "api/message/message.h"
#include "api/message/message_body.h"
#include "api/message/names.h"
#include "foundation/stream.h"

namespace nv {

// Address arrays are copied as one block of 16 bytes per element, which works only while the type
// has exactly that size.
static_assert(sizeof(IPv6Address) == 16, "addr6 fields travel as 16 raw bytes");

namespace {

// Written low byte first, so the form starts with the bytes 4D 32. Being above 0xFF, it cannot be
// confused with the legacy record counts that parse accepts.
const uint16_t kM2Header = 0x324D;
// The limit comes from the two-byte length and count fields.
const uint32_t kMaxLength = 0xFFFF;  // of one value or element, and of an array's count
// Whole keys, type tag included, because moveToFront compares them with the key of a node.
const uint32_t kSysTo = TAG_U32_ARRAY | SYS_TO;
const uint32_t kSysFrom = TAG_U32_ARRAY | SYS_FROM;

// Bytes are combined one at a time, low byte first, so neither the alignment of the input nor the
// byte order of the host matters: 34 12 reads as 0x1234.
inline uint16_t readU16(const unsigned char* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const unsigned char* p)
{
    // Widening before the shift matters for the top byte: as a plain int, a value of 0x80 or more
    // shifted by 24 would reach the sign bit.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint64_t readU64(const unsigned char* p)
{
    return readU32(p) | ((uint64_t)readU32(p + 4) << 32);
}

// A cursor that never writes past its end: a record that does not fit is not
// started, so a short buffer holds a valid prefix of the form.
struct Writer {
    unsigned char* p;
    unsigned char* end;
    // Stays set once a record has been refused. Without it a later, smaller record could still
    // slip in and the output would no longer be a prefix of the full form.
    bool full;

    // Must be asked for the whole record before its first byte is written, since the write methods
    // below do no checking. With 5 bytes left an 8-byte record is refused, and so is a 4-byte one
    // after it.
    bool room(uint32_t n)
    {
        if (full || (uint32_t)(end - p) < n) {
            full = true;
            return false;
        }
        return true;
    }
    void u8(uint32_t v) { *p++ = (unsigned char)v; }
    void u16(uint32_t v)
    {
        p[0] = (unsigned char)v;
        p[1] = (unsigned char)(v >> 8);
        p += 2;
    }
    void u32(uint32_t v)
    {
        p[0] = (unsigned char)v;
        p[1] = (unsigned char)(v >> 8);
        p[2] = (unsigned char)(v >> 16);
        p[3] = (unsigned char)(v >> 24);
        p += 4;
    }
    void u64(uint64_t v)
    {
        u32((uint32_t)v);
        u32((uint32_t)(v >> 32));
    }
    void raw(const void* data, uint32_t n)
    {
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (n)
            memcpy(p, data, n);
        p += n;
    }
};

// Only the named field is dropped: the writer is not marked full, so the fields after it are still
// written.
void warnTooLong(uint32_t key)
{
    cout << "WARNING: nv::message field " << fieldName(key) << " too long for its byte form, left out"
         << endl;
}

// Writes a string, message or raw value record (short form up to 255 bytes).
void writeBlob(Writer& w, uint32_t key, const void* data, uint32_t n)
{
    if (n > kMaxLength) {
        warnTooLong(key);
        return;
    }
    // Five bytes are the key and a one-byte length, six the key and a two-byte length: 255 bytes
    // of data make a record of 260, and 256 make one of 262.
    if (n <= 0xFF) {
        if (!w.room(5 + n))
            return;
        w.u32(key | kShortBit);
        w.u8(n);
    } else {
        if (!w.room(6 + n))
            return;
        // A clear bit tells parse to read two length bytes. Bit and length width must change
        // together.
        w.u32(key & ~kShortBit);
        w.u16(n);
    }
    w.raw(data, n);
}

template <class E>
void writeFixedArray(Writer& w, uint32_t key, const vector<E>& v, uint32_t elementSize)
{
    // The count is checked before it is multiplied, so the record size stays at or below 6 + 65535
    // * 8 and cannot wrap.
    uint32_t n = v.size();
    if (n > kMaxLength) {
        warnTooLong(key);
        return;
    }
    if (!w.room(6 + n * elementSize))
        return;
    w.u32(key & ~kShortBit);
    w.u16(n);
    for (uint32_t i = 0; i < n; i++) {
        // The element type is fixed by the template, but the width on the wire comes from
        // elementSize; the callers pass 4 or 8 to match.
        if (elementSize == 4)
            w.u32((uint32_t)v[i]);
        else if (elementSize == 8)
            w.u64((uint64_t)v[i]);
    }
}

template <class E>
void writeBlobArray(Writer& w, uint32_t key, const vector<E>& v)
{
    // The size is summed up first because the record must fit as a whole before its key is
    // written. Elements of 3 and 5 bytes need 6 + (2 + 3) + (2 + 5) = 18.
    uint32_t n = v.size();
    uint32_t total = 6;
    bool fits = n <= kMaxLength;
    for (uint32_t i = 0; i < n && fits; i++) {
        if (v[i].size() > kMaxLength)
            fits = false;
        else
            total += 2 + v[i].size();
    }
    // One element that is too long drops the whole array, so a reader never gets an array with an
    // element silently missing.
    if (!fits) {
        warnTooLong(key);
        return;
    }
    if (!w.room(total))
        return;
    w.u32(key & ~kShortBit);
    w.u16(n);
    for (uint32_t i = 0; i < n; i++) {
        w.u16(v[i].size());
        w.raw(v[i].data(), v[i].size());
    }
}

// The key's tag is the only record of what type a node holds, so each cast relies on the node
// having been created under the matching tag. The same pairing of tag and type is used by
// writeItem, sizeBound, parse and dump.
void writeArray(Writer& w, const Node* node)
{
    uint32_t key = node->key;
    switch (tagOf(key)) {
    case TAG_BOOL_ARRAY: {
        // Bool arrays are kept as one byte per element, which is also their wire form.
        const bytes& v = static_cast<const ValueNode<bytes>*>(node)->value;
        if (v.size() > kMaxLength) {
            warnTooLong(key);
            return;
        }
        if (!w.room(6 + v.size()))
            return;
        w.u32(key & ~kShortBit);
        w.u16(v.size());
        w.raw(v.data(), v.size());
        break;
    }
    case TAG_U32_ARRAY:
        writeFixedArray(w, key, static_cast<const ValueNode<vector<unsigned int>>*>(node)->value, 4);
        break;
    case TAG_U64_ARRAY:
        writeFixedArray(w, key, static_cast<const ValueNode<vector<uint64_t>>*>(node)->value, 8);
        break;
    case TAG_ADDR6_ARRAY: {
        const vector<IPv6Address>& v = static_cast<const ValueNode<vector<IPv6Address>>*>(node)->value;
        if (v.size() > kMaxLength) {
            warnTooLong(key);
            return;
        }
        if (!w.room(6 + 16 * v.size()))
            return;
        w.u32(key & ~kShortBit);
        w.u16(v.size());
        w.raw(v.data(), 16 * v.size());
        break;
    }
    case TAG_STRING_ARRAY:
        writeBlobArray(w, key, static_cast<const ValueNode<vector<string>>*>(node)->value);
        break;
    // Nested messages are stored already flattened, so they are written just like raw values.
    case TAG_MESSAGE_ARRAY:
    case TAG_RAW_ARRAY:
        writeBlobArray(w, key, static_cast<const ValueNode<vector<bytes>>*>(node)->value);
        break;
    }
}

// Handles the fields kept as nodes; bools and u32 values live in their own storage and are written
// by flatten itself.
void writeItem(Writer& w, const Node* node)
{
    uint32_t key = node->key;
    switch (tagOf(key)) {
    case TAG_U64:
        // Four bytes of key and eight of value. This type has no short form, so the bit is kept
        // clear.
        if (!w.room(12))
            return;
        w.u32(key & ~kShortBit);
        w.u64(static_cast<const ValueNode<uint64_t>*>(node)->value);
        break;
    case TAG_ADDR6:
        if (!w.room(20))
            return;
        w.u32(key & ~kShortBit);
        w.raw(&static_cast<const ValueNode<IPv6Address>*>(node)->value, 16);
        break;
    case TAG_STRING: {
        const string& s = static_cast<const ValueNode<string>*>(node)->value;
        writeBlob(w, key, s.data(), s.size());
        break;
    }
    case TAG_MESSAGE:
    case TAG_RAW: {
        const bytes& b = static_cast<const ValueNode<bytes>*>(node)->value;
        writeBlob(w, key, b.data(), b.size());
        break;
    }
    }
}

// Relinks the node with that key at the head without allocating; the others keep their order, and
// an absent key changes nothing. Walking the links rather than the nodes lets the first node be
// unlinked like any other.
void moveToFront(Node*& head, uint32_t key)
{
    for (Node** link = &head; *link; link = &(*link)->next) {
        Node* n = *link;
        if (n->key == key) {
            *link = n->next;
            // If the node was already first, the unlinking above has just moved head to its
            // successor, so this restores the old list instead of making a loop.
            n->next = head;
            head = n;
            return;
        }
    }
}

// The reader: a cursor over the input with the bounds checks in one place.
struct Reader {
    const unsigned char* p;
    const unsigned char* end;
    // Each read is preceded by a check against this value, which keeps p from passing end and the
    // difference from going negative.
    uint32_t left() const { return (uint32_t)(end - p); }
};

template <class T>
T& itemOf(Body* b, uint32_t key)
{
    return bodyItem<T>(b, key);
}

}  // namespace

// An upper bound that flatten relies on to size its buffer, so a new or longer record form must be
// counted here too. It uses the long form throughout: a three-byte string counts as 9 bytes
// although it is written as 8.
uint32_t message::sizeBound() const
{
    const Body* b = body_;
    uint32_t n = 2 + 8 * b->u32Table.total();
    if (b->singleBoolKey != kEmptyKey)
        n += 4;
    if (b->boolTable)
        n += 4 * b->boolTable->total();
    for (const Node* i = b->items; i; i = i->next) {
        switch (tagOf(i->key)) {
        case TAG_U64:
            n += 12;
            break;
        case TAG_ADDR6:
            n += 20;
            break;
        case TAG_STRING:
            n += 6 + static_cast<const ValueNode<string>*>(i)->value.size();
            break;
        // Message and raw values share this branch because both are held as bytes.
        default:
            n += 6 + static_cast<const ValueNode<bytes>*>(i)->value.size();
            break;
        }
    }
    for (const Node* a = b->arrays; a; a = a->next) {
        n += 6;
        switch (tagOf(a->key)) {
        case TAG_BOOL_ARRAY:
            n += static_cast<const ValueNode<bytes>*>(a)->value.size();
            break;
        case TAG_U32_ARRAY:
            n += 4 * static_cast<const ValueNode<vector<unsigned int>>*>(a)->value.size();
            break;
        case TAG_U64_ARRAY:
            n += 8 * static_cast<const ValueNode<vector<uint64_t>>*>(a)->value.size();
            break;
        case TAG_ADDR6_ARRAY:
            n += 16 * static_cast<const ValueNode<vector<IPv6Address>>*>(a)->value.size();
            break;
        case TAG_STRING_ARRAY:
            for (const string& s : static_cast<const ValueNode<vector<string>>*>(a)->value)
                n += 2 + s.size();
            break;
        default:
            for (const bytes& e : static_cast<const ValueNode<vector<bytes>>*>(a)->value)
                n += 2 + e.size();
            break;
        }
    }
    return n;
}

// On entry capacity is the size of the buffer, on return the number of bytes written. If space
// runs out, the records that did fit remain and a warning is logged.
uint32_t message::flatten(unsigned char* buffer, uint32_t& capacity) const
{
    Body* b = body_;
    Writer w = {buffer, buffer + capacity, false};
    // With less than two bytes of room the writer is full from the start, and the result is zero
    // bytes.
    if (w.room(2))
        w.u16(kM2Header);
    // The routing paths lead, so a router can route before it reads the rest.
    // The new order stays: it is invisible to every reader.
    if (b != &sharedEmptyBody) {
        // The second call puts its node ahead of the first, so the order on the wire is kSysTo,
        // then kSysFrom. The body common to empty messages is left untouched.
        moveToFront(b->arrays, kSysFrom);
        moveToFront(b->arrays, kSysTo);
    }
    for (const Node* a = b->arrays; a; a = a->next)
        writeArray(w, a);
    if (b->singleBoolKey != kEmptyKey) {
        // A bool record is just its key; the value travels in the short bit, set for true.
        if (w.room(4))
            w.u32(b->singleBoolValue ? b->singleBoolKey | kShortBit : b->singleBoolKey & ~kShortBit);
    }
    if (b->boolTable) {
        b->boolTable->forEach([&](const Slot<bool>& s) {
            if (w.room(4))
                w.u32(s.value ? s.key | kShortBit : s.key & ~kShortBit);
        });
    }
    b->u32Table.forEach([&](const Slot<uint32_t>& s) {
        // Small values save three bytes: 200 takes 5 bytes, 300 takes 8. The return statements
        // leave only the lambda, but the full flag makes the later records fail as well.
        if (s.value <= 0xFF) {
            if (!w.room(5))
                return;
            w.u32(s.key | kShortBit);
            w.u8(s.value);
        } else {
            if (!w.room(8))
                return;
            w.u32(s.key & ~kShortBit);
            w.u32(s.value);
        }
    });
    for (const Node* i = b->items; i; i = i->next)
        writeItem(w, i);
    if (w.full)
        cout << "WARNING: too small buffer for flatten" << endl;
    capacity = (uint32_t)(w.p - buffer);
    return capacity;
}

void flatten(const message& msg, bytes& out)
{
    // Allocates for the bound, then cuts the buffer down to what was really written.
    out.resize(msg.sizeBound());
    uint32_t n = out.size();
    msg.flatten(out.data(), n);
    out.resize(n);
}

bytes flatten(const message& msg)
{
    bytes out;
    flatten(msg, out);
    return out;
}

// Reads records into the fields already present: a repeated key overwrites its value, and nothing
// here clears the others. When false is returned, the fields read up to that point stay in the
// message.
bool message::parse(const unsigned char* data, uint32_t length)
{
    // Comes before body_ is read below, so that the writes go to this message's own body.
    unshare();
    // No bytes at all is a valid empty message, even with a null pointer.
    if (length == 0)
        return true;
    if (length < 2 || !data)
        return false;
    uint16_t head = readU16(data);
    // The legacy form starts with its record count, so a small first number selects that reader. A
    // count above 0xFF is refused here.
    if (head != kM2Header)
        return head <= 0xFF ? parseLegacy(data, length) : false;

    Body* b = body_;
    Reader r = {data + 2, data + length};
    // One to three stray bytes cannot hold a key; they end the loop and make the final test fail.
    while (r.left() >= 4) {
        uint32_t k = readU32(r.p);
        r.p += 4;
        uint32_t key = k & ~kShortBit;
        // The meaning depends on the type: the value of a bool, a one-byte u32, or a one-byte
        // length. Types of fixed size and arrays ignore it.
        bool shortForm = (k & kShortBit) != 0;
        switch (tagOf(k)) {
        case TAG_BOOL:
            bodyBool(b, key) = shortForm;
            break;
        case TAG_U32:
            if (shortForm) {
                if (r.left() < 1)
                    return false;
                b->u32Table.findOrCreate(key) = *r.p++;
            } else {
                if (r.left() < 4)
                    return false;
                b->u32Table.findOrCreate(key) = readU32(r.p);
                r.p += 4;
            }
            break;
        case TAG_U64:
            // Checked before the field is created, so a record cut short leaves no such field
            // behind, unlike the strings and blobs below.
            if (r.left() < 8)
                return false;
            itemOf<uint64_t>(b, key) = readU64(r.p);
            r.p += 8;
            break;
        case TAG_ADDR6:
            if (r.left() < 16)
                return false;
            memcpy(static_cast<void*>(&itemOf<IPv6Address>(b, key)), r.p, 16);
            r.p += 16;
            break;
        case TAG_STRING:
        case TAG_MESSAGE:
        case TAG_RAW: {
            // The field exists from here on, even when its record is cut short.
            string* s = tagOf(k) == TAG_STRING ? &itemOf<string>(b, key) : nullptr;
            bytes* v = s ? nullptr : &itemOf<bytes>(b, key);
            uint32_t n;
            if (shortForm) {
                if (r.left() < 1)
                    return false;
                n = *r.p++;
            } else {
                if (r.left() < 2)
                    return false;
                n = readU16(r.p);
                r.p += 2;
            }
            // The length is compared with the bytes at hand before anything is copied, so a false
            // length causes no allocation.
            if (r.left() < n)
                return false;
            if (s)
                s->assign(reinterpret_cast<const char*>(r.p), n);
            else
                v->assign(r.p, r.p + n);
            r.p += n;
            break;
        }
        case TAG_BOOL_ARRAY:
        case TAG_U32_ARRAY:
        case TAG_U64_ARRAY:
        case TAG_ADDR6_ARRAY: {
            uint32_t tag = tagOf(k);
            uint32_t size = tag == TAG_BOOL_ARRAY  ? 1
                            : tag == TAG_U32_ARRAY ? 4
                            : tag == TAG_U64_ARRAY ? 8
                                                   : 16;
            // Exactly one of the four pointers is set and selects the copy loop below. bodyArray
            // is called before the count is checked, so the array exists even if its record is cut
            // short.
            bytes* bools = tag == TAG_BOOL_ARRAY ? &bodyArray<bytes>(b, key) : nullptr;
            vector<unsigned int>* u32s =
                tag == TAG_U32_ARRAY ? &bodyArray<vector<unsigned int>>(b, key) : nullptr;
            vector<uint64_t>* u64s = tag == TAG_U64_ARRAY ? &bodyArray<vector<uint64_t>>(b, key) : nullptr;
            vector<IPv6Address>* addrs =
                tag == TAG_ADDR6_ARRAY ? &bodyArray<vector<IPv6Address>>(b, key) : nullptr;
            if (r.left() < 2)
                return false;
            uint32_t n = readU16(r.p);
            r.p += 2;
            // Dividing the remaining bytes gives the number of whole elements: with 30 left and 8
            // per element, 3 are accepted and 4 refused. This has to precede the resize.
            if (r.left() / size < n)
                return false;
            if (bools) {
                bools->resize(n);
                // Any nonzero byte becomes 1, so writing the array again gives only 0 and 1.
                for (uint32_t i = 0; i < n; i++)
                    (*bools)[i] = r.p[i] ? 1 : 0;
            } else if (u32s) {
                u32s->clear();
                u32s->resize(n);
                for (uint32_t i = 0; i < n; i++)
                    (*u32s)[i] = readU32(r.p + 4 * i);
            } else if (u64s) {
                u64s->clear();
                u64s->resize(n);
                for (uint32_t i = 0; i < n; i++)
                    (*u64s)[i] = readU64(r.p + 8 * i);
            } else {
                addrs->clear();
                addrs->resize(n);
                if (n)
                    memcpy(static_cast<void*>(addrs->data()), r.p, 16 * n);
            }
            r.p += n * size;
            break;
        }
        case TAG_STRING_ARRAY:
        case TAG_MESSAGE_ARRAY:
        case TAG_RAW_ARRAY: {
            vector<string>* strings =
                tagOf(k) == TAG_STRING_ARRAY ? &bodyArray<vector<string>>(b, key) : nullptr;
            vector<bytes>* blobs = strings ? nullptr : &bodyArray<vector<bytes>>(b, key);
            if (r.left() < 2)
                return false;
            uint32_t n = readU16(r.p);
            r.p += 2;
            // A second record of the same key replaces the array here, whereas parseLegacy appends
            // to it.
            if (strings)
                strings->clear();
            else
                blobs->clear();
            // Nothing is reserved from the count, so a large count followed by few bytes fails
            // early. Elements read before the failure are kept.
            for (uint32_t i = 0; i < n; i++) {
                if (r.left() < 2)
                    return false;
                uint32_t len = readU16(r.p);
                r.p += 2;
                if (r.left() < len)
                    return false;
                if (strings)
                    strings->push_back(string(reinterpret_cast<const char*>(r.p), len));
                else
                    blobs->push_back(bytes(r.p, r.p + len));
                r.p += len;
            }
            break;
        }
        // The size of an unknown record cannot be told, so there is no way to skip to the next
        // one.
        default:
            return false;
        }
    }
    return r.left() == 0;
}

bool message::parseLegacy(const unsigned char* data, uint32_t length)
{
    unshare();
    Body* b = body_;
    if (length < 2 || !data)
        return false;
    Reader r = {data, data + length};
    uint32_t records = readU16(r.p);
    r.p += 2;
    // Indexed by record kind; entry 0 is a filler, as kind 0 is refused before the lookup.
    static const uint32_t kindTags[6] = {0, TAG_BOOL, TAG_U32, TAG_STRING, TAG_RAW, TAG_MESSAGE};
    for (uint32_t rec = 0; rec < records; rec++) {
        // A record header is nine bytes: kind, four of id, two of count, and two more that are
        // passed over unread.
        if (r.left() < 9)
            return false;
        uint32_t kind = r.p[0];
        uint32_t id = readU32(r.p + 1);
        uint32_t count = readU16(r.p + 5);
        r.p += 9;
        if (kind < 1 || kind > 5)
            return false;
        // Four bits of the id choose the namespace byte of the key and the low 16 bits are kept;
        // the rest is dropped. Id 0x01000009 has code 1 and gives 0xFE0009 plus the type tag.
        uint32_t code = (id >> 24) & 0x0F;
        uint32_t ns = code == 1 ? 0xFE : code == 2 ? 0xFD : code == 3 ? 0xFF : 0x00;
        uint32_t key = kindTags[kind] | (ns << 16) | (id & 0xFFFF);
        // Only a count of exactly one makes a single value. Zero falls through to the array part
        // and leaves an empty array if none exists.
        if (count == 1) {
            switch (kind) {
            case 1:
                if (r.left() < 1)
                    return false;
                bodyBool(b, key) = r.p[0] != 0;
                r.p += 1;
                break;
            case 2:
                if (r.left() < 4)
                    return false;
                b->u32Table.findOrCreate(key) = readU32(r.p);
                r.p += 4;
                break;
            default: {
                if (r.left() < 2)
                    return false;
                uint32_t n = readU16(r.p);
                r.p += 2;
                if (r.left() < n)
                    return false;
                if (kind == 3) {
                    // The last byte is the terminator; a zero length has
                    // none to drop and gives an empty string.
                    bodyItem<string>(b, key).assign(reinterpret_cast<const char*>(r.p), n ? n - 1 : 0);
                } else {
                    bodyItem<bytes>(b, key).assign(r.p, r.p + n);
                }
                r.p += n;
                break;
            }
            }
            continue;
        }
        // Array records add to the array of that key.
        key |= TAG_ARRAY;
        switch (kind) {
        case 1: {
            // Both fixed-size kinds test the whole payload before touching the array, so a short
            // record adds no elements.
            if (r.left() < count)
                return false;
            bytes& v = bodyArray<bytes>(b, key);
            for (uint32_t i = 0; i < count; i++)
                v.push_back(r.p[i] ? 1 : 0);
            r.p += count;
            break;
        }
        case 2: {
            if (r.left() / 4 < count)
                return false;
            vector<unsigned int>& v = bodyArray<vector<unsigned int>>(b, key);
            for (uint32_t i = 0; i < count; i++)
                v.push_back(readU32(r.p + 4 * i));
            r.p += 4 * count;
            break;
        }
        default: {
            // Elements of variable size are checked one by one, so those before a cut stay in the
            // array.
            vector<string>* strings = kind == 3 ? &bodyArray<vector<string>>(b, key) : nullptr;
            vector<bytes>* blobs = strings ? nullptr : &bodyArray<vector<bytes>>(b, key);
            for (uint32_t i = 0; i < count; i++) {
                if (r.left() < 2)
                    return false;
                uint32_t n = readU16(r.p);
                r.p += 2;
                if (r.left() < n)
                    return false;
                if (strings)
                    strings->push_back(string(reinterpret_cast<const char*>(r.p), n));
                else
                    blobs->push_back(bytes(r.p, r.p + n));
                r.p += n;
            }
            break;
        }
        }
    }
    // Bytes after the last counted record are ignored, whereas the newer form must be used up
    // exactly.
    return true;
}

}  // namespace nv
