/*
 * Makes list-valued slots from descriptor nodes and places, packs, copies and frees their values
 * in a record. The factory picks a storage layout by keyword and read takes the options; realize
 * then sets the accessor, places the list and binds its packer, in that order. Later, copying goes
 * through the accessor and router messages through the packer. Record lists keep their elements as
 * bytes in one vector, laid out by an ElementLayout that stands in as master for the element's
 * slots. A tuple stores nothing itself and pairs two child lists, while a number table cuts its
 * list into rows of a type of its own.
 */
#include "gen/slots/multi_kinds.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "api/message/debug.h"
#include "api/message/message.h"
#include "api/packer/packers.h"
#include "foundation/address.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/descriptor_limits.h"
#include "gen/slots/number_kinds.h"
#include "gen/slots/structured_kinds.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/number_table_view.h"
#include "gen/skin.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "vuz/convertor/accessor.h"

namespace {

// Both sizes are of the list object in the record, not of its contents. listSize uses them for
// vectors and pairs of other element types too, so it counts on the object's size not depending on
// the element type.
const uint32_t kRawListSize = (uint32_t)sizeof(vector<unsigned char>);
const uint32_t kPairListSize = (uint32_t)sizeof(VectorPair<unsigned int>);

// Element records in a byte vector. Every operation on an element goes through the
// values' own slots, so strings, lists and nested records are built, copied and freed
// as their kinds require.
class RecordArrayAccessor : public IArrayAccessor {
public:
    // The slot lists are copied because the layout is a local of realize, while the accessor lives
    // on with the list.
    RecordArrayAccessor(const ElementLayout& layout)
        : size(layout.elementSize()), placed(layout.placed), constructed(layout.constructed),
          destroyed(layout.destroyed)
    {}
    uint32_t elementSize() override { return size; }
    void initElement(void* element) override
    {
        // Zeroing first gives a defined value to the padding and to slots that asked for no
        // constructor.
        memset(element, 0, size);
        for (Slot* s : constructed)
            s->ctor(element);
    }
    void destroyElement(void* element) override
    {
        for (Slot* s : destroyed)
            s->dtor(element);
    }
    uint32_t count(const void* list) override
    {
        // An element without placed slots has size 0; its list counts as empty instead of dividing
        // by zero.
        return size ? static_cast<const vector<unsigned char>*>(list)->size() / size : 0;
    }
    // The target must be an initialized element, because a slot's copy may first clear the value
    // that is there, as SMulti::copy does. An index past the end leaves the target untouched.
    void get(const void* list, uint32_t index, void* element) override
    {
        if (index >= count(list))
            return;
        const unsigned char* from = static_cast<const vector<unsigned char>*>(list)->data() + index * size;
        for (Slot* s : placed)
            s->copy(element, from);
    }
    void clear(void* list) override
    {
        vector<unsigned char>* v = static_cast<vector<unsigned char>*>(list);
        uint32_t n = count(list);
        // The vector knows only bytes and frees nothing they point to, so each element is
        // destroyed before its bytes are dropped.
        for (uint32_t i = 0; i < n; ++i)
            destroyElement(v->data() + i * size);
        v->clear();
    }
    void append(void* list, const void* element) override
    {
        if (!size)
            return;
        vector<unsigned char>* v = static_cast<vector<unsigned char>*>(list);
        // The values move with the vector's storage: strings and vectors hold only
        // pointers to their own blocks, so moving their bytes keeps them whole.
        uint32_t at = v->size();
        // The element passed in must not lie in this same list, as growing may move the storage
        // under it. With 24-byte elements and two in the list, at is 48, the vector grows to 72
        // and the new element starts at byte 48.
        v->resize(at + size, 0);
        unsigned char* e = v->data() + at;
        // The slots copy onto constructed values, so the fresh bytes are made an element first.
        initElement(e);
        for (Slot* s : placed)
            s->copy(e, element);
    }

private:
    uint32_t size;
    vector<Slot*> placed, constructed, destroyed;
};

// A scratch element for the time of one operation.
class Element {
public:
    // The 8 spare bytes keep the buffer from being empty when the element size is 0. The accessor
    // is not retained here, so it must outlive this object.
    Element(IArrayAccessor* a) : a(a), bytes((uint32_t)a->elementSize() + 8)
    {
        a->initElement(data());
    }
    ~Element() { a->destroyElement(data()); }
    // 8-aligned: the heap block is, and elements may hold pointers.
    void* data() { return bytes.data(); }

private:
    IArrayAccessor* a;
    vector<unsigned char> bytes;
};

// A list of nested messages, one per element record.
class MultiField : public Packer {
public:
    // A missing presence id is kept as kNoField and not turned into a key, so that the later
    // comparisons with kNoField still work.
    MultiField(const member& list, uint32_t id, uint32_t presence, bool optional, IArrayAccessor* accessor,
               const vector<Slot*>& unpackList, const vector<Slot*>& packList)
        : list(list), key(nv::keyOf(id, TAG_MESSAGE_ARRAY)),
          presenceKey(presence == kNoField ? kNoField : nv::keyOf(presence, TAG_BOOL)), optional(optional),
          accessor(accessor), unpackList(unpackList), packList(packList)
    {}
    // An array in the message replaces the whole list. A missing one changes nothing unless the
    // list is optional; then a presence flag that reads true still keeps the list, and a false
    // flag, or having no presence field at all, empties it.
    void unpack(const nv::message& m, void* record) override
    {
        void* value = static_cast<char*>(record) + list.offset;
        if (m.hasArray(key)) {
            accessor->clear(value);
            const vector<nv::bytes>& items = m.getMessageArrayRef(key);
            for (const nv::bytes& b : items) {
                nv::message nested(b.data(), b.size());
                Element e(accessor.get());
                for (Slot* s : unpackList)
                    s->getPacker()->unpack(nested, e.data());
                // The accessor copies the values slot by slot, so the scratch element can free its
                // own at the end of each turn.
                accessor->append(value, e.data());
            }
            if (isDebuggingFor(accessor.get()))
                cout << "MultiField " << (const void*)this << " has value size=" << accessor->count(value)
                     << "  obj size=" << accessor->elementSize() << endl;
            return;
        }
        if (!optional)
            return;
        if (presenceKey != kNoField && m.getBool(presenceKey, true))
            return;
        if (isDebuggingFor(accessor.get()))
            cout << "MultiField " << (const void*)this << " no value " << endl;
        accessor->clear(value);
    }
    void pack(nv::message& m, const void* record) override
    {
        const void* value = static_cast<const char*>(record) + list.offset;
        uint32_t n = accessor->count(value);
        // A list that is not optional is sent even when empty, because unpack takes a missing
        // array for such a list as "no change".
        if (n || !optional) {
            vector<nv::bytes> items;
            for (uint32_t i = 0; i < n; ++i) {
                Element e(accessor.get());
                accessor->get(value, i, e.data());
                nv::message nested;
                for (Slot* s : packList)
                    s->getPacker()->pack(nested, e.data());
                nv::bytes flat;
                nv::flatten(nested, flat);
                items.push_back(flat);
            }
            m.setMessageArray(key, items);
        }
        if (!optional)
            return;
        // An empty optional list sends no array, so its absence is told another way: by the unset
        // mark, or by a false presence flag. With three elements and a presence field the message
        // carries the array and true; emptied, it carries only false.
        if (presenceKey == kNoField) {
            if (!n)
                listUnset(m, key);
        } else {
            m.setBool(presenceKey, n != 0);
        }
    }
    bool isIn(const nv::message& m) override { return m.hasArray(key); }
    // Drops the array and marks the key unset whether or not the list is optional; a presence flag
    // in the message is left alone.
    void clear(nv::message& m) override
    {
        m.removeArray(key);
        listUnset(m, key);
    }
    void setValue(void*, const void*) override {}
    void getValue(const void*, void*) override {}

private:
    member list;
    uint32_t key;
    uint32_t presenceKey;
    bool optional;
    Reference<IArrayAccessor> accessor;
    vector<Slot*> unpackList, packList;
};

// Keeps a byte beside a list that says where its value came from: 0 absent from the
// router's message, 1 sent, 2 filled from the type's default values.
class PresenceFlagPacker : public Packer {
public:
    // The flag offset counts from the start of the record, not of the list, so the slot must
    // already be placed when this packer is made.
    PresenceFlagPacker(Packer* inner, uint32_t flagOffset) : inner(inner), flagOffset(flagOffset) {}
    void unpack(const nv::message& m, void* record) override
    {
        inner->unpack(m, record);
        // Written on each unpack, so a 2 left by the defaults goes back to 0 or 1 with the next
        // message.
        static_cast<unsigned char*>(record)[flagOffset] = inner->isIn(m) ? 1 : 0;
    }
    void unpackNested(const nv::message& m, void* record) override
    {
        unsigned char& flag = static_cast<unsigned char*>(record)[flagOffset];
        // Defaults fill only a list that is still marked absent. The mark then becomes 2, so a
        // second set of defaults does not overwrite the first.
        if (flag == 0 && inner->isIn(m)) {
            inner->unpack(m, record);
            flag = 2;
        }
    }
    void pack(nv::message& m, const void* record) override { inner->pack(m, record); }
    bool isIn(const nv::message& m) override { return inner->isIn(m); }
    void clear(nv::message& m) override { inner->clear(m); }
    void setValue(void* record, const void* value) override { inner->setValue(record, value); }
    void getValue(const void* record, void* value) override { inner->getValue(record, value); }

private:
    Reference<Packer> inner;
    uint32_t flagOffset;
};

struct Keyword {
    const char* name;
    SMulti::Layout layout;
};

// Keywords that share a layout are told apart later by comparing the keyword, in createPacker and
// realize. The slot keeps the name pointer from this table, so the texts must last as long as the
// slots.
const Keyword kKeywords[] = {
    {"multi", SMulti::RECORDS},
    {"multinumber", SMulti::U32S},
    {"multiipaddr", SMulti::U32S},
    {"gridmultinumber", SMulti::U32S},
    {"numbertable", SMulti::U32S},
    {"multiip6addr", SMulti::ADDR6S},
    {"multinumberrange", SMulti::U32_PAIRS},
    {"multinetwork", SMulti::U32_PAIRS},
    {"multinetwork6", SMulti::NETWORK6S},
    {"multimacnetwork", SMulti::RAW_PAIRS},
    {"multibignumber", SMulti::U64S},
    {"multibits", SMulti::BITS},
    {"multitristate", SMulti::BITS},
    {"multitristatearray", SMulti::U32_PAIRS},
    {"multistring", SMulti::STRINGS},
    {"multiraw", SMulti::RAWS},
};

// Neither text may be null; callers test a node's name before they come here.
bool is(const char* a, const char* b)
{
    return !strcmp(a, b);
}

}  // namespace

Slot* makeMultiTupleSlot(const JSNode* node);

// ---- element layout ----------------------------------------------------------------------

bool ElementLayout::placeSlot(Slot* s, uint32_t n, bool construct, bool destroy)
{
    // Alignment follows the size: 4 bytes or more go on a multiple of 4, 2 or 3 bytes on an even
    // offset. With 5 bytes used, a 4-byte value lands at 8 and the size becomes 12; an 8-byte
    // value holding pointers then lands at 16.
    uint32_t align = n > 3 ? 4 : n >= 2 ? 2 : 1;
    // Strings, vectors and references hold pointers.
    if (s->valueKind().constructed()) {
        align = 8;
        wide = true;
    }
    uint32_t at = (size + align - 1) & ~(align - 1);
    s->offset = at;
    size = at + n;
    placed.push_back(s);
    if (construct)
        constructed.push_back(s);
    if (destroy)
        destroyed.push_back(s);
    return true;
}

void ElementLayout::bindSlot(Slot* s, bool readOnly, bool)
{
    // A slot without a packer still has its place in the element but takes no part in messages. A
    // read-only one is unpacked and never packed.
    if (!s->getPacker())
        return;
    unpacked.push_back(s);
    if (!readOnly)
        packed.push_back(s);
}

void ElementLayout::addChild(Slot* owner, Slot* child)
{
    child->owner = owner;
    // Listed before it is realized, so a lookup by name already finds it meanwhile.
    collected.push_back(child);
    if (child->realize(this))
        return;
    cout << "element slot <" << orEmpty(child->name) << "> not realized" << endl;
    // Like a type, the element forgets what it refused; an owner that cannot work
    // without it spoils the whole element.
    for (uint32_t i = 0; i < collected.size(); ++i)
        if (collected[i] == child)
            collected.erase(collected.begin() + i--);
    if (!owner->forgetChild(child))
        failed = true;
}

// Searches this element's own slots and not those of the type around the list. When names repeat,
// the first one collected is returned.
Slot* ElementLayout::slot(const char* name)
{
    for (Slot* s : collected)
        if (s->name && name && !strcmp(s->name, name))
            return s;
    return nullptr;
}

// Slots inside an element are given the type that surrounds the list, or null when there is no
// outer master.
CType* ElementLayout::type()
{
    return outer ? outer->type() : nullptr;
}

uint32_t ElementLayout::elementSize() const
{
    // Rounded up so that the next element in the byte vector starts aligned as well: 9 bytes
    // become 12, or 16 when a value holds pointers.
    uint32_t align = wide ? 8 : 4;
    return (size + align - 1) & ~(align - 1);
}

// ---- SMulti ------------------------------------------------------------------------------

SMulti::SMulti(const char* keyword, Layout layout)
    : keyword(keyword), layout(layout), element(nullptr), minimum(0), maximum(256), hideOnEmpty(false),
      showDefault(false), defaultCount(0), elementPlaced(false), secondField{0, 0}, presenceField{0, 0}, optionalSeen(false),
      elementSize(0)
{
    // The number lists edited in a grid or a table make their element themselves.
    if (is(keyword, "gridmultinumber") || is(keyword, "numbertable")) {
        // With an element present from the start, read skips the "c" property for these keywords,
        // which leaves it free for the number table's columns.
        element = new SNumber();
        element->retain();
    }
}

SMulti::~SMulti()
{
    // Gives back the one reference taken where the element was set: in the constructor, in read or
    // in the tuple's realize.
    if (element)
        element->release();
}

void SMulti::setAccessor(IArrayAccessor* a)
{
    accessor_ = a;
}

// A null default is not remembered, so the call tries again next time. The tuple relies on this,
// as its accessor can be made only once both lists have theirs.
IArrayAccessor* SMulti::accessor()
{
    if (!accessor_)
        accessor_ = defaultAccessor();
    return accessor_.get();
}

IArrayAccessor* SMulti::defaultAccessor()
{
    return nullptr;
}

void SMulti::read(const JSNode* node)
{
    ATextSlot::setup(node);
    bool elementRead = element != nullptr;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (is(k->name, "c")) {
            // Only the first "c" counts, even if no slot could be made from it.
            if (elementRead)
                continue;
            elementRead = true;
            // The element is either the node itself or the first item of an array; further items
            // are not read here.
            const JSNode* first = k->kind == JS_ARRAY ? k->firstChild() : k;
            Slot* s = first ? readSlot(first, nullptr) : nullptr;
            if (!s) {
                descriptorAssert("gen/slots", 5222);
                continue;
            }
            s->retain();
            element = s;
        } else if (is(k->name, "min")) {
            minimum = (int32_t)boundedCount(k->int64Value(0), "min", name);
        } else if (is(k->name, "max")) {
            maximum = k->intValue(256);
        } else if (is(k->name, "hideonempty")) {
            hideOnEmpty = k->intValue(0) != 0;
        } else if (is(k->name, "showdef")) {
            showDefault = k->intValue(0) != 0;
        } else if (is(k->name, "id")) {
            field = readFieldId(k);
        } else if (is(k->name, "maskid") || is(k->name, "id2") || is(k->name, "oid")) {
            // Three spellings of one property; when several are given, the last one stands.
            secondField = readFieldId(k);
        } else if (is(k->name, "optid")) {
            FieldId f = readFieldId(k);
            // An id of another type than 'b' is replaced by the empty id the constructor sets, as
            // if no "optid" had been given.
            presenceField = f.is('b') ? f : FieldId{0, 0};
        } else if (is(k->name, "opt")) {
            optionalSeen = true;
        } else if (is(k->name, "defsize")) {
            defaultCount = boundedCount(k->int64Value(0), "defsize", name);
        } else if (is(k->name, "maxsize") && is(keyword, "gridmultinumber")) {
            // "defsize" wins wherever it stands.
            if (!node->find("defsize"))
                defaultCount = boundedCount(k->int64Value(0), "maxsize", name);
        }
    }
    // An "optid" makes "multi" and "multistring" lists optional; "opt" given at all
    // makes the number lists optional.
    if (presenceField.valid() && (layout == RECORDS || layout == STRINGS))
        optional = true;
    if (optionalSeen && layout == U32S)
        optional = true;
}

// Gives the number that new elements start with. realize calls it to make the accessor, and so the
// first call has to ask the element slot itself.
uint32_t SMulti::defaultNumber()
{
    // Once there is an accessor, what it gives a new element (as the constructor fills
    // the default count with).
    if (accessor_ && layout == U32S) {
        uint32_t d = 0;
        Element e(accessor_.get());
        memcpy(&d, e.data(), 4);
        return d;
    }
    if (!element)
        return 0;
    vector<unsigned char> scratch(64);
    // The slot is constructed in a scratch buffer, read back at its own offset and destroyed
    // again, so whatever default its constructor writes is found without knowing its kind. Without
    // an element the default is 0.
    element->ctor(scratch.data());
    uint32_t v = 0;
    if (element->offset + 4 <= scratch.size())
        memcpy(&v, scratch.data() + element->offset, 4);
    element->dtor(scratch.data());
    return v;
}

// The presence byte of showDefault is not included. It sits directly behind the list, at offset +
// listSize(), and whoever touches it computes that place from here.
uint32_t SMulti::listSize() const
{
    switch (layout) {
    case BITS:
        return (uint32_t)sizeof(NumberPair);
    case U32_PAIRS:
    case RAW_PAIRS:
        return kPairListSize;
    default:
        return kRawListSize;
    }
}

// For numbers the argument is the width of one element in bytes, 4 for a u32 and 8 for a u64.
// Record lists report width 1, as they are stored in a byte vector. ElementLayout::placeSlot takes
// its alignment from this answer when a list stands inside an element.
ValueKind SMulti::valueKind() const
{
    switch (layout) {
    case BITS:
        return ValueKind::plain(8);
    case U32_PAIRS:
    case RAW_PAIRS:
        return ValueKind::composite(kPairListSize);
    case U32S:
        return ValueKind::vectorOf(4);
    case U64S:
        return ValueKind::vectorOf(8);
    case ADDR6S:
        return ValueKind::vectorOf(16);
    case NETWORK6S:
        return ValueKind::vectorOf(20);
    case STRINGS:
    case RAWS:
        return ValueKind::vectorOf(16);
    default:
        return ValueKind::vectorOf(1);
    }
}

// Holds the offset of the moment, so a member taken before the slot is placed points to the wrong
// bytes afterwards.
member SMulti::getMbr()
{
    switch (layout) {
    case RECORDS:
        return member(offset, mbr_type_Raw);
    case U32S:
        return member(offset, mbr_type_Array);
    case U64S:
        return member(offset, mbr_type_BigArray);
    case BITS:
        return member(offset, mbr_type_NumberPair);
    default:
        return member(offset, mbr_type_generic(listSize()));
    }
}

// The letter of each field id must fit the layout, otherwise the result is null. realize does not
// treat that as an error: the list gets its place in the record but has no packer.
Packer* SMulti::createPacker()
{
    member m = getMbr();
    uint32_t id = field.number;
    uint32_t second = secondField.valid() ? secondField.number : kNoField;
    uint32_t presence = presenceField.valid() ? presenceField.number : kNoField;
    Packer* p = nullptr;
    switch (layout) {
    case RECORDS:
        return nullptr;  // made with the element layout
    case U32S:
        // With showDefault the presence byte is still reserved, but no packer writes it, so it
        // stays at the 0 set by ctor.
        if (field.is('B'))
            return createBoolArrayPacker(m, id);  // never wrapped
        // An address list passes neither its presence id nor its optional flag on, whatever the
        // descriptor says.
        if (field.is('U'))
            p = is(keyword, "multiipaddr") ? createU32ArrayPacker(m, id, kNoField, false)
                                           : createU32ArrayPacker(m, id, presence, optional);
        break;
    case U64S:
        if (field.is('Q'))
            p = createU64ArrayPacker(m, id);
        break;
    case ADDR6S:
        if (field.is('A'))
            p = createAddr6ArrayPacker(m, id);
        break;
    case NETWORK6S:
        // The addresses and the prefix lengths travel as two arrays, so both ids are required.
        if (field.is('A') && secondField.is('U'))
            p = createAddr6PrefixArrayPacker(m, id, second, presence);
        break;
    case STRINGS:
        if (field.is('S'))
            p = createStringArrayPacker(m, id, presence, optional);
        break;
    case RAWS:
        if (field.is('R'))
            p = createRawArrayPacker(m, id);
        break;
    case U32_PAIRS:
        if (!field.is('U'))
            break;
        // A tristate array needs both fields. The other pair kinds fall back to a range list in
        // the single field when there is no usable second id.
        if (is(keyword, "multitristatearray"))
            p = secondField.is('U') ? createU32ArrayPairPacker(m, id, second, kNoField) : nullptr;
        else
            p = secondField.is('U') ? createU32ArrayPairPacker(m, id, second, presence)
                                    : createU32RangeListPacker(m, id);
        break;
    case RAW_PAIRS:
        if (field.is('R') && secondField.is('R'))
            p = createRawArrayPairPacker(m, id, second, presence);
        break;
    case BITS:
        // Without a second 'u' field the presence id is dropped too.
        if (field.is('u'))
            p = secondField.is('u') ? createU32PairPacker(m, id, second, presence)
                                    : createU32PairPacker(m, id, kNoField, kNoField);
        break;
    }
    // The offset is read here, which is why realize calls this only after placeSlot.
    if (p && showDefault)
        return new PresenceFlagPacker(p, offset + listSize());
    return p;
}

bool SMulti::realize(SlotMaster* master)
{
    if (!element) {
        descriptorAssert("gen/slots", 5284);
        return false;
    }
    // An accessor that is already set is kept. Record lists get theirs further down, once the
    // layout of the element is known.
    if (!accessor_) {
        switch (layout) {
        case U32S:
            // New elements hold the element slot's own default.
            setAccessor(arrayAccessor(defaultNumber()));
            break;
        case U64S: setAccessor(bigArrayAccessor()); break;
        case ADDR6S: setAccessor(ip6ArrayAccessor()); break;
        case NETWORK6S: setAccessor(network6ArrayAccessor()); break;
        case STRINGS: setAccessor(stringArrayAccessor()); break;
        case RAWS: setAccessor(rawArrayAccessor()); break;
        case U32_PAIRS:
            setAccessor(is(keyword, "multitristatearray") ? tristateArrayAccessor() : pairArrayAccessor());
            break;
        case RAW_PAIRS: setAccessor(macNetworkArrayAccessor()); break;
        case BITS:
            setAccessor(is(keyword, "multitristate") ? tristateBitsAccessor() : bitsAccessor());
            break;
        case RECORDS: break;
        }
    }
    ElementLayout elements(master, elementSlots);
    // A tuple has already placed the elements of its two lists in a shared record and set
    // elementPlaced. Placing them again here would change the offsets the pair reads from.
    if (!elementPlaced && element->index == -1) {
        elementPlaced = true;
        elementSlots.push_back(element);
        if (!element->realize(&elements) || elements.failed) {
            descriptorAssert("gen/slots", 5299);
            elementSlots.clear();
            elementPlaced = false;
            return false;
        }
    }
    uint32_t size = listSize() + (showDefault ? 1 : 0);
    // The two numbers of a bit list are plain bytes, so the master is told neither to construct
    // nor to destroy them.
    bool constructed = layout != BITS;
    if (layout == RECORDS) {
        if (!field.is('M')) {
            descriptorAssert("gen/slots", 5299);
            return false;
        }
        elementSize = elements.elementSize();
        // Has to follow the element's realization, because the accessor copies the size and slot
        // lists as they are at this moment.
        setAccessor(new RecordArrayAccessor(elements));
        if (!master->placeSlot(this, size, true, true))
            return false;
        // Made after placeSlot, as both the member and the flag position use the offset set there.
        Packer* p = new MultiField(getMbr(), field.number,
                                   presenceField.valid() ? presenceField.number : kNoField, optional,
                                   accessor_.get(), elements.unpacked, elements.packed);
        setPacker(showDefault ? new PresenceFlagPacker(p, offset + listSize()) : p);
    } else if (!master->placeSlot(this, size, constructed, constructed)) {
        return false;
    } else {
        setPacker(createPacker());
    }
    if (!accessor_) {
        descriptorAssert("gen/slots", 5307);
        return false;
    }
    // Comes after the packer is set: a master such as ElementLayout leaves a slot without one out
    // of its messages.
    master->bindSlot(this, readOnly, optional);
    // A name that begins with '!' turns on the debug output that MultiField prints for this
    // accessor.
    if (name && name[0] == '!')
        enableDebugFor(accessor_.get());
    return true;
}

void SMulti::unrealize()
{
    ATextSlot::unrealize();
    for (Slot* s : elementSlots)
        s->unrealize();
}

// The record is raw memory at this point, so the list object is built in place. What is built here
// must be ended by dtor, with the same type for each layout; a new layout needs a case in both.
void SMulti::ctor(void* record)
{
    char* at = static_cast<char*>(record) + offset;
    switch (layout) {
    case BITS:
        memset(at, 0, sizeof(NumberPair));
        break;
    case U32_PAIRS:
        new (at) VectorPair<unsigned int>();
        break;
    case RAW_PAIRS:
        new (at) VectorPair<vector<unsigned char>>();
        break;
    case U32S: {
        vector<unsigned int>* v = new (at) vector<unsigned int>();
        // Before realize has set an accessor the list starts empty. Afterwards a "defsize" of 4
        // with an element default of 7 gives a list of 7, 7, 7, 7.
        if (defaultCount && accessor_) {
            uint32_t d = 0;
            Element e(accessor_.get());
            memcpy(&d, e.data(), 4);
            for (uint32_t i = 0; i < defaultCount; ++i)
                v->push_back(d);
        }
        break;
    }
    case U64S: new (at) vector<uint64_t>(); break;
    case ADDR6S: new (at) vector<IPv6Address>(); break;
    case NETWORK6S: new (at) vector<AddressPrefix>(); break;
    case STRINGS: new (at) vector<string>(); break;
    case RAWS: new (at) vector<vector<unsigned char>>(); break;
    case RECORDS: new (at) vector<unsigned char>(); break;
    }
    // Marks the value as absent until a packer or a copy says otherwise.
    if (showDefault)
        at[listSize()] = 0;
}

void SMulti::dtor(void* record)
{
    char* at = static_cast<char*>(record) + offset;
    switch (layout) {
    case BITS: break;
    case U32_PAIRS: reinterpret_cast<VectorPair<unsigned int>*>(at)->~VectorPair(); break;
    case RAW_PAIRS: reinterpret_cast<VectorPair<vector<unsigned char>>*>(at)->~VectorPair(); break;
    case U32S: reinterpret_cast<vector<unsigned int>*>(at)->~vector(); break;
    case U64S: reinterpret_cast<vector<uint64_t>*>(at)->~vector(); break;
    case ADDR6S: reinterpret_cast<vector<IPv6Address>*>(at)->~vector(); break;
    case NETWORK6S: reinterpret_cast<vector<AddressPrefix>*>(at)->~vector(); break;
    case STRINGS: reinterpret_cast<vector<string>*>(at)->~vector(); break;
    case RAWS: reinterpret_cast<vector<vector<unsigned char>>*>(at)->~vector(); break;
    case RECORDS:
        // The element records hold values of their own.
        if (accessor_)
            accessor_->clear(at);
        reinterpret_cast<vector<unsigned char>*>(at)->~vector();
        break;
    }
}

// Expects a constructed list in the target and replaces its contents. Without an accessor only bit
// lists and the presence byte are copied.
void SMulti::copy(void* record, const void* source)
{
    char* to = static_cast<char*>(record) + offset;
    const char* from = static_cast<const char*>(source) + offset;
    // Needed for more than speed: clearing the target would empty the source when both are the
    // same list.
    if (to == from)
        return;
    if (layout == BITS) {
        memcpy(to, from, sizeof(NumberPair));
    } else if (accessor_) {
        accessor_->clear(to);
        uint32_t n = accessor_->count(from);
        for (uint32_t i = 0; i < n; ++i) {
            // A fresh scratch element for each turn, so no value is carried from one element into
            // the next.
            Element e(accessor_.get());
            accessor_->get(from, i, e.data());
            accessor_->append(to, e.data());
        }
    }
    // The mark goes with the values, so a copied list still tells whether it was sent or filled
    // from defaults.
    if (showDefault)
        to[listSize()] = from[listSize()];
}

const char* SMulti::kindName() const
{
    return keyword;
}

Slot* SMulti::findSlot(const char* n)
{
    // The empty name stands for the element slot, which otherwise has to be reached through the
    // list; a null name goes to the base class.
    if (n && !*n)
        return element;
    return ATextSlot::findSlot(n);
}

Slot* makeMultiSlot(const JSNode* node)
{
    // Tested first because the keyword table has no entry for tuples.
    if (node && node->typeNode() && is(node->typeNode()->value.text, "multituple"))
        return makeMultiTupleSlot(node);
    const JSNode* t = node ? node->typeNode() : nullptr;
    if (!t)
        return nullptr;
    for (const Keyword& k : kKeywords) {
        if (!is(t->value.text, k.name))
            continue;
        SMulti* s = new SMulti(k.name, k.layout);
        s->read(node);
        // The number lists bind a u32 or a bool array, and nothing else.
        if (k.layout == SMulti::U32S && !(s->field.is('U') || s->field.is('B'))) {
            descriptorAssert("gen/slots", 5511);
            // The new slot has count 0, so it is freed by raising the count to 1 and dropping it
            // again.
            s->retain();
            s->release();
            return nullptr;
        }
        return s;
    }
    return nullptr;
}

// ---- tristate ----------------------------------------------------------------------------

bool STristate::realize(SlotMaster* master)
{
    // The 8 bytes are a 32-bit value and, at byte 4, the flag that createView hands to the "not"
    // view. Both are plain, so no constructor or destructor is asked for.
    if (!master->placeSlot(this, 8, false, false))
        return false;
    master->bindSlot(this, readOnly, optional);
    return true;
}

member STristate::getMbr()
{
    return member(offset, mbr_type_generic(8));
}

void STristate::copy(void* record, const void* source)
{
    // Copies value and flag together, so neither can end up beside the other's old partner.
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 8);
}

ValueKind STristate::valueKind() const
{
    return ValueKind::plain(8);
}

const char* STristate::kindName() const
{
    return "tristate";
}

Slot* makeTristateSlot(const JSNode* node)
{
    STristate* s = new STristate();
    s->setup(node);
    return s;
}

// ---- numbertable -------------------------------------------------------------------------

SNumberTable::SNumberTable() : SMulti("numbertable", U32S), rowType(new CMap(""))
{
    // The rows are shown, never edited, and come from the list, not from a router path:
    // the container made for them is never activated.
    rowType->readOnly = true;
    rowType->addable = false;
    rowType->removable = false;
    rowType->clonable = false;
    rowType->movable = false;
    rowType->path(0xFFFFFFFFu, 0xFFFFFFFFu);
}

SNumberTable::~SNumberTable()
{
    delete rowType;
}

void SNumberTable::read(const JSNode* node)
{
    // The base class skips "c" because the constructor already made the number element; the loop
    // below reads the same property as the columns of a row.
    SMulti::read(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name || strcmp(k->name, "c"))
            continue;
        const JSNode* first = k->kind == JS_ARRAY ? k->firstChild() : k;
        // An array is walked item by item. A single node is taken once, as its next siblings are
        // other properties of the table and not columns.
        for (const JSNode* e = first; e; e = k->kind == JS_ARRAY ? e->next : nullptr) {
            SlotCondition* condition = nullptr;
            Slot* s = readSlot(e, &condition);
            if (s)
                rowType->add(*s);
            else if (condition)
                rowType->add(*condition);
        }
        // Only the first "c" describes the row.
        break;
    }
}

bool SNumberTable::realize(SlotMaster* master)
{
    // Lays out the row type first; the checks below read its slots and its destroy list.
    rowType->resolve();
    for (Slot* s : rowType->slots) {
        if (!s)
            continue;  // refused by the row type: not a column
        // loadRows writes list numbers straight over the row's bytes, so a string or vector there
        // would end up with numbers for pointers. Slots without a value, such as a label, may
        // stay.
        ValueKind k = s->valueKind();
        if (k.hasValue() && k.form != VALUE_PLAIN) {
            cout << "ERROR: numbertable <" << orEmpty(name) << ">: row slot <" << orEmpty(s->name) << "> of kind "
                 << s->kindName() << " does not hold a plain value" << endl;
            return false;
        }
    }
    // A destructor run over such bytes would free an address made of list numbers, so a row type
    // with anything to destroy is refused.
    if (!rowType->destroyList.empty()) {
        cout << "ERROR: numbertable <" << orEmpty(name) << ">: row values need freeing" << endl;
        return false;
    }
    return SMulti::realize(master);
}

void SNumberTable::unrealize()
{
    SMulti::unrealize();
}

// The read-only argument is not used, since the rows are shown and never edited.
IView* SNumberTable::createView(Skin* skin, IObject* object, bool)
{
    // Only the skin hides it; a non-public table is still shown.
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, false))
        return nullptr;
    void* list = Slot::valueIn(object);
    if (!list)
        return nullptr;
    string caption = entry && entry->title.length() ? entry->title : string(orEmpty(name));
    return new NumberTableView(caption, this, list);
}

// Cuts the list's bytes into rows as long as a record without its header. With 12 bytes per row
// and 7 numbers, 28 bytes, the rows get 12, 12 and 4 bytes and the ids 12, 24 and 28. The last row
// keeps what createObject put into its remaining bytes.
void SNumberTable::loadRows(const void* list, vector<uint32_t>& ids, vector<IObject*>& rows)
{
    const vector<unsigned int>* numbers = static_cast<const vector<unsigned int>*>(list);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(numbers->data());
    uint32_t total = numbers->size() * 4;
    uint32_t header = CType::headerSize();
    uint32_t room = rowType->recordSize > header ? rowType->recordSize - header : 0;
    // A row without room for data would never advance the loop.
    if (!room)
        return;
    for (uint32_t at = 0; at < total;) {
        DescriptorObject* o = rowType->createObject();
        // Rows made so far stay in the two output lists, which remain the same length.
        if (!o)
            return;
        uint32_t n = total - at < room ? total - at : room;
        // Plain values only (checked at realization): bytes are their whole state.
        memcpy(static_cast<char*>(o->record()) + header, bytes + at, n);
        // The id is the end of the row's bytes, so ids are distinct, rise with the rows and are
        // not 0.
        at += n;
        // The caller gets one reference with each row and has to release it.
        o->retain();
        ids.push_back(at);
        rows.push_back(o);
    }
}

Slot* makeNumberTableSlot(const JSNode* node)
{
    SNumberTable* s = new SNumberTable();
    s->read(node);
    // The numbers can come only from a u32 or a bool array; without such a field there is nothing
    // createPacker could bind.
    if (!(s->field.is('U') || s->field.is('B'))) {
        descriptorAssert("gen/slots", 5511);
        s->retain();
        s->release();
        return nullptr;
    }
    return s;
}

// ---- multituple --------------------------------------------------------------------------

SMultiTuple::SMultiTuple() : SMulti("multituple", RECORDS), separator(nullptr)
{}

SMultiTuple::~SMultiTuple()
{
    for (SMulti* c : children)
        c->release();
    freeText(separator);
}

void SMultiTuple::read(const JSNode* node)
{
    // Bypasses SMulti::read, because "c" holds the two lists here and not an element slot.
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (is(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                Slot* s = readSlot(e, nullptr);
                // The cast gives null both for a failed read and for a slot that is not a list,
                // and the branches below tell the two apart. How many lists were found is checked
                // only in realize.
                SMulti* m = dynamic_cast<SMulti*>(s);
                if (m) {
                    m->retain();
                    children.push_back(m);
                } else if (s) {
                    // Only lists pair up element by element.
                    s->retain();
                    s->release();
                }
            }
        } else if (is(k->name, "sep")) {
            // A repeated "sep" replaces the earlier text, which is freed first.
            freeText(separator);
            separator = k->dupText();
        } else if (is(k->name, "min")) {
            minimum = (int32_t)boundedCount(k->int64Value(0), "min", name);
        } else if (is(k->name, "max")) {
            maximum = k->intValue(256);
        } else if (is(k->name, "hideonempty")) {
            hideOnEmpty = k->intValue(0) != 0;
        } else if (is(k->name, "showdef")) {
            showDefault = k->intValue(0) != 0;
        }
    }
}

SMultiTuple& SMultiTuple::add(SMulti& child)
{
    // The tuple takes its own reference, which its destructor releases.
    child.retain();
    children.push_back(&child);
    return *this;
}

bool SMultiTuple::realize(SlotMaster* master)
{
    if (children.size() != 2 || !children[0]->element || !children[1]->element) {
        descriptorAssert("gen/slots", 5435);
        return false;
    }
    // One element record holds the first list's element, then the second's.
    STuple* pair = new STuple();
    pair->separate = true;
    if (separator)
        pair->separator = dupText(separator);
    pair->retain();
    // An earlier realize may have left a pair here; its reference is given back before the new one
    // is stored.
    if (element)
        element->release();
    element = pair;
    ElementLayout elements(master, elementSlots);
    for (SMulti* c : children) {
        // The child list keeps its reference and the pair gets one of its own.
        c->element->retain();
        pair->children.push_back(c->element);
        elementSlots.push_back(c->element);
        // An element refused here would leave the pair reading what it never placed.
        if (!c->element->realize(&elements) || elements.failed) {
            descriptorAssert("gen/slots", 5435);
            elementSlots.clear();
            return false;
        }
        // Set before the lists are added to the master below, so that their own realize leaves the
        // element where it is.
        c->elementPlaced = true;
    }
    // The lists become slots of the surrounding type, each with its own storage and packer.
    for (SMulti* c : children)
        master->addChild(this, c);
    // The tuple has no storage, so its value is the record itself; the accessor reaches the lists
    // through their members' offsets.
    offset = 0;
    return true;
}

bool SMultiTuple::forgetChild(Slot*)
{
    // Under an ElementLayout this answer marks the whole element as failed when one of the lists
    // is refused.
    return false;  // its elements are pairs of the two lists
}

IArrayAccessor* SMultiTuple::defaultAccessor()
{
    // Null until both lists are realized, as they have no accessor before that.
    if (children.size() != 2 || !children[0]->accessor() || !children[1]->accessor())
        return nullptr;
    // The second element's offset inside the pair tells the accessor where to split a pair between
    // the two lists.
    return tupleAccessor(member(children[1]->element->offset, mbr_type_generic(4)), children[0]->accessor(),
                         children[0]->getMbr(), children[1]->accessor(), children[1]->getMbr());
}

// Has to be overridden: the base version would build a byte vector at offset 0, over the start of
// the record.
void SMultiTuple::ctor(void*)
{}

// Empty for the same reason, as there is no vector of the tuple's own to destroy.
void SMultiTuple::dtor(void*)
{}

void SMultiTuple::copy(void*, const void*)
{
    // The two lists are slots of the type and copy themselves.
}

member SMultiTuple::getMbr()
{
    return member(offset, mbr_type_Raw);
}

ValueKind SMultiTuple::valueKind() const
{
    // The base class would report a byte vector for this layout, though the tuple takes no room in
    // the record.
    return ValueKind::none();
}

Slot* makeMultiTupleSlot(const JSNode* node)
{
    return readSlotOf<SMultiTuple>(node);
}
