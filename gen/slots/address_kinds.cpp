/*
 * Implements the slots that keep network addresses in a record, and gives each its packer,
 * convertor, filter and view. A make function constructs the slot and runs read() first, because
 * the ids, defaults and zero rules taken from the node decide what later calls return. The value
 * sits at offset within the record: fixed-size kinds are plain bytes moved with memcpy, while the
 * kinds built on vectors or AddressValue are constructed in place by ctor(), assigned by copy()
 * and torn down by dtor(). The sizes in getMbr(), copy() and valueKind() describe the same bytes
 * and must agree.
 */
#include "gen/slots/address_kinds.h"

#include <new>
#include <string.h>

#include "api/packer/packers.h"
#include "api/message/message.h"
#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/kind_packers.h"
#include "gen/slots/kind_support.h"
#include "gen/slots/random_source.h"
#include "gen/slots/slot_master.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/address_filter.h"
#include "vuz/convertor/address_value.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/composite_address.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/view/view_factories.h"

namespace {

typedef vector<unsigned char> Bytes;

// Adds the same offset to both pointers, so callers pass the starts of two records of the same
// layout, not pointers to the value. With offset 8 and n 4, bytes 8 to 11 go across. The ranges
// must not overlap, as memcpy requires.
void copyBytes(void* record, const void* source, uint32_t offset, uint32_t n)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, n);
}

// An id whose type letter differs from the expected one becomes {0, 0}, the value the constructors
// here give an unset field, so a mistyped id is handled like a missing one.
FieldId idOf(const JSNode* k, char letter)
{
    FieldId f = readFieldId(k);
    return f.is(letter) ? f : FieldId{0, 0};
}

}  // namespace

// ---- IPv4 -----------------------------------------------------------------------------------

SIpAddress::SIpAddress(bool m) : mask(m), defaultValue(0), zeroAllowed(true)
{}

// For a netmask "zeroinvalid" is skipped, so zeroAllowed stays true from the constructor. The key
// is negative and the member positive: "zeroinvalid" of 1 makes zeroAllowed false.
void SIpAddress::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'u');
        else if (keyIs(k->name, "def"))
            defaultValue = (uint32_t)k->intValue(0);
        else if (!mask && keyIs(k->name, "zeroinvalid"))
            zeroAllowed = k->intValue(0) == 0;
    }
}

Packer* SIpAddress::createPacker()
{
    return field.valid() ? createU32Packer(getMbr(), field.number) : nullptr;
}

bool SIpAddress::realize(SlotMaster* master)
{
    // The first flag says whether ctor() has a nonzero default to write. The second is true for
    // the kinds here whose value needs dtor() to run.
    return placeAndBind(master, defaultValue != 0, false, readOnly, optional);
}

member SIpAddress::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SIpAddress::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 4);
}

void SIpAddress::copy(void* record, const void* source)
{
    copyBytes(record, source, offset, 4);
}

ValueKind SIpAddress::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SIpAddress::kindName() const
{
    return mask ? "netmask" : "ipaddr";
}

// ---- IPv6 -----------------------------------------------------------------------------------

SIp6Address::SIp6Address(bool z) : zoned(z), ifaceField{0, 0}, zeroAllowed(true), allowIpv4(false)
{}

// zoned was fixed by the constructor, so "ifaceid" fills in the field here but can't change the
// record's size. "allowipv4" counts for the unzoned kind alone, as the zoned convertor is built
// without it.
void SIp6Address::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'a');
        else if (keyIs(k->name, "ifaceid"))
            ifaceField = idOf(k, 'u');
        else if (keyIs(k->name, "zeroinvalid"))
            zeroAllowed = k->intValue(0) == 0;
        else if (!zoned && keyIs(k->name, "allowipv4"))
            allowIpv4 = k->intValue(0) != 0;
    }
}

Packer* SIp6Address::createPacker()
{
    if (!field.valid())
        return nullptr;
    // zoned can be true while ifaceField is unusable, because makeIp6AddressSlot() looks at the
    // key's presence and not its value. The record then still has 20 bytes, but the packer is
    // given a member covering the first 16.
    if (zoned && ifaceField.valid())
        return createAddr6IfacePacker(getMbr(), field.number, ifaceField.number);
    // Without a usable interface field only the address travels.
    return createAddr6Packer(member(offset, mbr_type_generic(16)), field.number);
}

bool SIp6Address::realize(SlotMaster* master)
{
    return placeAndBind(master, false, false, readOnly, optional);
}

member SIp6Address::getMbr()
{
    // Zoned values take 16 bytes of address plus 4 of interface, 20 together. copy() and
    // valueKind() repeat the choice, so a change of layout must reach all three and the member
    // offsets in createConvertor().
    return member(offset, mbr_type_generic(zoned ? 20 : 16));
}

void SIp6Address::copy(void* record, const void* source)
{
    copyBytes(record, source, offset, zoned ? 20 : 16);
}

ValueKind SIp6Address::valueKind() const
{
    return ValueKind::plain(zoned ? 20 : 16);
}

const char* SIp6Address::kindName() const
{
    return "ip6addr";
}

// ---- pairs ----------------------------------------------------------------------------------

SAddressPair::SAddressPair(bool p)
    : port(p), secondField{0, 0}, first(0), second(0), zeroAllowed(true), hostBitsZero(true), range(false)
{}

void SAddressPair::read(const JSNode* node)
{
    ATextSlot::setup(node);
    const char* secondId = port ? "portid" : "maskid";
    const char* secondDef = port ? "defport" : "defmask";
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        // Has to come before the strcmp calls, which may not be given a null name.
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'u');
        else if (!strcmp(k->name, secondId))
            secondField = idOf(k, 'u');
        else if (keyIs(k->name, "def"))
            first = (uint32_t)k->intValue(0);
        else if (!strcmp(k->name, secondDef))
            second = (uint32_t)k->intValue(0);
        else if (!port && keyIs(k->name, "range"))
            range = k->intValue(0) != 0;
        else if (!port && keyIs(k->name, "zeroinvalid"))
            zeroAllowed = k->intValue(0) == 0;
        else if (!port && keyIs(k->name, "hostnonzero"))
            hostBitsZero = k->intValue(0) == 0;
    }
}

Packer* SAddressPair::createPacker()
{
    // Both halves travel or neither.
    if (!field.valid() || !secondField.valid())
        return nullptr;
    return createU32PairPacker(getMbr(), field.number, secondField.number, kNoField);
}

bool SAddressPair::realize(SlotMaster* master)
{
    return placeAndBind(master, first != 0 || second != 0, false, readOnly, optional);
}

member SAddressPair::getMbr()
{
    return member(offset, mbr_type_NumberPair);
}

void SAddressPair::ctor(void* record)
{
    // The order matters: first lands at offset and second at offset + 4, where addToTable() looks
    // for the port.
    NumberPair p{first, second};
    memcpy(static_cast<char*>(record) + offset, &p, 8);
}

void SAddressPair::copy(void* record, const void* source)
{
    copyBytes(record, source, offset, 8);
}

ValueKind SAddressPair::valueKind() const
{
    return ValueKind::plain(8);
}

const char* SAddressPair::kindName() const
{
    return port ? "ipaddrandport" : "network";
}

// ---- MAC ------------------------------------------------------------------------------------

SMacAddress::SMacAddress() : defaultByte(0), randomDefault(false), zeroAllowed(true)
{}

// "def" is cut to its low byte, so 0x1FF becomes 0xFF, and ctor() repeats that byte six times. A
// nonzero "randomdef" overrides it there.
void SMacAddress::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'r');
        else if (keyIs(k->name, "def"))
            defaultByte = (uint8_t)k->intValue(0);
        else if (keyIs(k->name, "randomdef"))
            randomDefault = k->intValue(0) != 0;
        else if (keyIs(k->name, "zeroinvalid"))
            zeroAllowed = k->intValue(0) == 0;
    }
}

Packer* SMacAddress::createPacker()
{
    return field.valid() ? createRawPacker(getMbr(), field.number) : nullptr;
}

bool SMacAddress::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SMacAddress::getMbr()
{
    return member(offset, mbr_type_Raw);
}

// Expects raw storage at offset and builds the vector there, so it must run before copy() or
// dtor() touch the record. A second run without dtor() between would lose the first vector's
// memory.
void SMacAddress::ctor(void* record)
{
    Bytes* v = new (static_cast<char*>(record) + offset) Bytes(6);
    for (uint32_t i = 0; i < 6; ++i)
        (*v)[i] = defaultByte;
    // All six bytes are replaced, so defaultByte has no effect with randomDefault set. The random
    // bytes are drawn at each construction, not once for the slot.
    if (randomDefault) {
        (*v)[0] = 0x02;  // locally administered, unicast
        for (uint32_t i = 1; i < 6; ++i)
            (*v)[i] = descriptorRandomByte();
    }
}

// Calls the destructor by hand because the vector was made with placement new. This frees the
// vector's bytes but not the record's own memory.
void SMacAddress::dtor(void* record)
{
    reinterpret_cast<Bytes*>(static_cast<char*>(record) + offset)->~Bytes();
}

// Vector assignment gives the target its own bytes; copying the vector object with memcpy would
// leave two records freeing one buffer. Both records must already have gone through ctor().
void SMacAddress::copy(void* record, const void* source)
{
    *reinterpret_cast<Bytes*>(static_cast<char*>(record) + offset) =
        *reinterpret_cast<const Bytes*>(static_cast<const char*>(source) + offset);
}

ValueKind SMacAddress::valueKind() const
{
    return ValueKind::vectorOf(1);
}

const char* SMacAddress::kindName() const
{
    return "macaddr";
}

// ---- constructors ---------------------------------------------------------------------------

Slot* makeIpAddressSlot(const JSNode* node)
{
    SIpAddress* s = new SIpAddress(false);
    s->read(node);
    return s;
}

Slot* makeNetmaskSlot(const JSNode* node)
{
    SIpAddress* s = new SIpAddress(true);
    s->read(node);
    return s;
}

Slot* makeIp6AddressSlot(const JSNode* node)
{
    // The key's presence alone makes the zoned kind, whatever its value.
    SIp6Address* s = new SIp6Address(node->find("ifaceid") != nullptr);
    s->read(node);
    return s;
}

Slot* makeNetworkSlot(const JSNode* node)
{
    SAddressPair* s = new SAddressPair(false);
    s->read(node);
    return s;
}

Slot* makeIpAddressAndPortSlot(const JSNode* node)
{
    SAddressPair* s = new SAddressPair(true);
    s->read(node);
    return s;
}

Slot* makeMacAddressSlot(const JSNode* node)
{
    return readSlotOf<SMacAddress>(node);
}

// ---- IPv6 networks, MAC networks, composite addresses ------------------------------------

namespace {

typedef VectorPair<unsigned char> MacPair;

MacPair& macPairAt(void* record, uint32_t offset)
{
    return *reinterpret_cast<MacPair*>(static_cast<char*>(record) + offset);
}

AddressValue& addressAt(void* record, uint32_t offset)
{
    return *reinterpret_cast<AddressValue*>(static_cast<char*>(record) + offset);
}

}  // namespace

SNetwork6::SNetwork6() : lengthField{0, 0}, defaultLength(0), zeroAllowed(true), hostBitsZero(true)
{}

// "maskid" names the prefix length here, a u32 with the letter 'u', not a 16-byte mask, and
// "deflen" is its default. No key gives a default address, so the default network has all address
// bits zero.
void SNetwork6::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'a');
        else if (keyIs(k->name, "maskid"))
            lengthField = idOf(k, 'u');
        else if (keyIs(k->name, "deflen"))
            defaultLength = (uint32_t)k->intValue(0);
        else if (keyIs(k->name, "zeroinvalid"))
            zeroAllowed = k->intValue(0) == 0;
        else if (keyIs(k->name, "hostnonzero"))
            hostBitsZero = k->intValue(0) == 0;
    }
}

Packer* SNetwork6::createPacker()
{
    if (!field.valid() || !lengthField.valid())
        return nullptr;
    // This packer takes key() of both fields, where the others here are given number, so the two
    // must not be mixed up when code is carried between kinds.
    return createNetwork6Packer(getMbr(), field.key(), lengthField.key());
}

bool SNetwork6::realize(SlotMaster* master)
{
    return placeAndBind(master, defaultLength != 0, false, readOnly, optional);
}

member SNetwork6::getMbr()
{
    return member(offset, mbr_type_generic(20));
}

void SNetwork6::ctor(void* record)
{
    // The 16 address bytes are cleared explicitly, then the length goes right behind them: a
    // "deflen" of 64 yields ::/64, with the number 64 in bytes 16 to 19.
    memset(static_cast<char*>(record) + offset, 0, 16);
    memcpy(static_cast<char*>(record) + offset + 16, &defaultLength, 4);
}

void SNetwork6::copy(void* record, const void* source)
{
    copyBytes(record, source, offset, 20);
}

ValueKind SNetwork6::valueKind() const
{
    return ValueKind::plain(20);
}

const char* SNetwork6::kindName() const
{
    return "network6";
}

SMacNetwork::SMacNetwork() : maskField{0, 0}
{}

void SMacNetwork::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id"))
            field = idOf(k, 'r');
        else if (keyIs(k->name, "maskid"))
            maskField = idOf(k, 'r');
    }
}

Packer* SMacNetwork::createPacker()
{
    if (!field.valid() || !maskField.valid())
        return nullptr;
    return createRawPairPacker(getMbr(), field.number, maskField.number);
}

bool SMacNetwork::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SMacNetwork::getMbr()
{
    return member(offset, mbr_type_generic(sizeof(MacPair)));
}

void SMacNetwork::ctor(void* record)
{
    // The pair must exist before its vectors can be assigned, since the storage is raw. The loop
    // then sets a zero address under a mask of all ones, 00:00:00:00:00:00 with FF:FF:FF:FF:FF:FF.
    MacPair* p = new (static_cast<char*>(record) + offset) MacPair();
    p->first = Bytes(6);
    p->second = Bytes(6);
    for (uint32_t i = 0; i < 6; ++i) {
        p->first[i] = 0;
        p->second[i] = 0xFF;
    }
}

void SMacNetwork::dtor(void* record)
{
    macPairAt(record, offset).~MacPair();
}

void SMacNetwork::copy(void* record, const void* source)
{
    macPairAt(record, offset) = macPairAt(const_cast<void*>(source), offset);
}

ValueKind SMacNetwork::valueKind() const
{
    return ValueKind::composite(sizeof(MacPair));
}

const char* SMacNetwork::kindName() const
{
    return "macnetwork";
}

SAddress::SAddress() : allowFlags(0), resolve(false)
{}

// Flags add up and order doesn't matter, so "46" and "64" both permit IPv4 and IPv6. An unknown
// letter stops the scan with the earlier flags still set: "4x6" leaves IPv4 on, doesn't reach '6'
// and returns false. Null counts as an empty list.
bool SAddress::allow(const char* letters)
{
    for (const char* p = letters ? letters : ""; *p; ++p) {
        switch (*p) {
        case '4': allowFlags |= ADDRESS_ALLOW_IPV4; break;
        case '6': allowFlags |= ADDRESS_ALLOW_IPV6; break;
        case 'v': allowFlags |= ADDRESS_ALLOW_TABLE; break;
        case 't': allowFlags |= ADDRESS_ALLOW_T; break;
        case '/': allowFlags |= ADDRESS_ALLOW_PREFIX; break;
        case 'i': allowFlags |= ADDRESS_ALLOW_IFACE; break;
        case 'R': allowFlags |= ADDRESS_ALLOW_RD; break;
        case 'D': allowFlags |= ADDRESS_ALLOW_HOST; break;
        case 'm': allowFlags |= ADDRESS_ALLOW_MAC; break;
        default:
            cout << "ERROR: unknown flag in saddress allow" << endl;
            descriptorAssert("gen/slots", 2184);
            return false;
        }
    }
    return true;
}

bool SAddress::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            field = idOf(k, 'm');
        } else if (keyIs(k->name, "allow")) {
            // The kind is tested before value.text is touched. An "allow" that isn't a string is
            // skipped without refusal and adds no flags.
            if (k->kind == JS_STRING && !allow(k->value.text))
                return false;
        } else if (keyIs(k->name, "resolvaddr")) {
            resolve = k->intValue(0) != 0;
        }
    }
    return true;
}

Packer* SAddress::createPacker()
{
    // Without an id the address parts are fields of the object's own message.
    return createAddressPacker(getMbr(), field.valid() ? field.number : kNoField);
}

bool SAddress::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SAddress::getMbr()
{
    return member(offset, mbr_type_generic(sizeof(AddressValue)));
}

void SAddress::ctor(void* record)
{
    AddressValue* v = new (static_cast<char*>(record) + offset) AddressValue();
    if (allowFlags & ADDRESS_ALLOW_PREFIX)
        v->prefix = 0;
}

void SAddress::dtor(void* record)
{
    addressAt(record, offset).~AddressValue();
}

void SAddress::copy(void* record, const void* source)
{
    addressAt(record, offset) = addressAt(const_cast<void*>(source), offset);
}

ValueKind SAddress::valueKind() const
{
    return ValueKind::composite(sizeof(AddressValue));
}

const char* SAddress::kindName() const
{
    return "addr";
}

Slot* makeNetwork6Slot(const JSNode* node)
{
    return readSlotOf<SNetwork6>(node);
}

Slot* makeMacNetworkSlot(const JSNode* node)
{
    return readSlotOf<SMacNetwork>(node);
}

Slot* makeAddressSlot(const JSNode* node)
{
    SAddress* s = new SAddress();
    if (!s->read(node)) {
        // Refused: an address whose letters it cannot honour would accept the wrong text.
        s->retain();
        // Drops the reference taken just before, so the slot goes away through its own count
        // rather than by delete.
        s->release();
        return nullptr;
    }
    return s;
}

// ---- convertors, filters, views ----------------------------------------------------------

namespace {

// Hands over the slot's packer when the hard-filter flag is set, else null. The filter factories
// that take it are called in both cases, so they get null for an ordinary slot.
Packer* hardFilterOf(Slot* slot)
{
    return slot->hasFlag(Slot::FLAG_HARDFILTER) ? slot->getPacker() : nullptr;
}

}  // namespace

IConvertor* SIpAddress::createConvertor()
{
    return mask ? netmaskConvertor(1) : ipConvertor(zeroAllowed ? 1 : 0);
}

IFilter* SIpAddress::createFilterFor(IEnum*)
{
    return mask ? nullptr : ipFilter(getMbr());
}

int32_t SIpAddress::textWidth()
{
    return mask ? 5 : 8;
}

IView* SIpAddress::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    // Null means the skin keeps the field out of sight, so callers must cope with no view.
    if (!shownBy(entry, true))
        return nullptr;
    bool ro = viewReadOnly(entry, readOnly);
    if (mask || ro)
        return genericTextView(entry, object, ro);
    IConvertor* c = convertor();
    uint32_t* value = static_cast<uint32_t*>(valueIn(object));
    if (optional)
        return defaultValueView(viewLabel(entry), value, c);
    return ipAddressView(viewLabel(entry), value, c);
}

IConvertor* SIp6Address::createConvertor()
{
    if (!zoned)
        return ip6Convertor(zeroAllowed ? 1 : 0, allowIpv4 ? 1 : 0);
    Reference<IConvertor> address(ip6Convertor(zeroAllowed ? 1 : 0, 0));
    // Text is the address, a "%", then the interface, as in fe80::1%ether1, and an unset interface
    // gives empty text. The two members below count from the start of the value, 0 and 16, while
    // getMbr() counts from the start of the record.
    Reference<IConvertor> iface(unsetAsEmptyConvertor(enumConvertor(interfaceEnum(), 0, false)));
    return doubleFieldConvertor(member(0, mbr_type_generic(16)), address, member(16, mbr_type_generic(4)), iface,
                                string("%"));
}

IFilter* SIp6Address::createFilterFor(IEnum*)
{
    return zoned ? nullptr : ip6Filter(getMbr());
}

int32_t SIp6Address::textWidth()
{
    return zoned ? 15 : 12;
}

IConvertor* SAddressPair::createConvertor()
{
    if (port)
        return ipPortConvertor();
    if (range)
        return ipRangeConvertor();
    return networkConvertor(zeroAllowed ? 1 : 0, hostBitsZero ? 1 : 0);
}

IFilter* SAddressPair::createFilterFor(IEnum*)
{
    // Covers the address half alone, the first 4 of the 8 bytes; addToTable() adds a separate
    // filter for the port.
    if (port)
        return ipFilter(member(offset, mbr_type_generic(4)));
    if (range)
        return ipRangeFilter(getMbr());
    return networkFilter(getMbr(), hardFilterOf(this));
}

int32_t SAddressPair::textWidth()
{
    return port ? 11 : range ? 10 : 5;
}

IView* SAddressPair::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    bool ro = viewReadOnly(entry, readOnly);
    if (!port && range && !ro && !optional)
        return ipAddressView(viewLabel(entry), static_cast<uint32_t*>(valueIn(object)), convertor());
    return genericTextView(entry, object, ro);
}

void SAddressPair::addToTable(Skin* skin, ITablePane* table)
{
    // The base class does its part first and for both kinds, so the early returns below skip
    // nothing but the extra port filter.
    ATextSlot::addToTable(skin, table);
    if (!port || !table || hasFlag(FLAG_NONPUBLIC) || width == -1 || !name)
        return;
    Skin* entry = skin ? skin->find(name) : nullptr;
    if (entry && entry->hidden)
        return;
    // A skin name wins over the slot's own title, unless it is empty. A title of "Dst. Address"
    // becomes "Dst. Address/Port".
    string title = entry && entry->name.length() ? entry->name : titleText();
    title += "/Port";
    // offset + 4 is the second half of the NumberPair, the port. When no filter comes back, no
    // column is added.
    Reference<IFilter> f(numberFilter(member(offset + 4, mbr_type_generic(4)), 10, nullptr));
    if (f)
        table->addFilterColumn(title, f);
}

IConvertor* SMacAddress::createConvertor()
{
    return macConvertor(zeroAllowed ? 1 : 0);
}

IFilter* SMacAddress::createFilterFor(IEnum*)
{
    return macFilter(getMbr());
}

int32_t SMacAddress::textWidth()
{
    return 9;
}

IConvertor* SNetwork6::createConvertor()
{
    return network6Convertor(zeroAllowed ? 1 : 0, hostBitsZero ? 1 : 0);
}

IFilter* SNetwork6::createFilterFor(IEnum*)
{
    // The table filter has no router-side form for IPv6 networks yet: tested here.
    return network6Filter(getMbr());
}

int32_t SNetwork6::textWidth()
{
    return 16;
}

IConvertor* SMacNetwork::createConvertor()
{
    return macNetworkConvertor();
}

IFilter* SMacNetwork::createFilterFor(IEnum*)
{
    return macFilter(getMbr());
}

int32_t SMacNetwork::textWidth()
{
    return 15;
}

IConvertor* SAddress::createConvertor()
{
    // The interface and routing table lists are fetched when the letters 'i' and 'v' were allowed;
    // otherwise the convertor gets null for them.
    return addressConvertor(allowFlags, (allowFlags & ADDRESS_ALLOW_IFACE) ? interfaceEnum() : nullptr,
                            (allowFlags & ADDRESS_ALLOW_TABLE) ? routingTableEnum() : nullptr);
}

IFilter* SAddress::createFilterFor(IEnum*)
{
    IEnum* ifaces = (allowFlags & ADDRESS_ALLOW_IFACE) ? interfaceEnum() : nullptr;
    IEnum* tables = (allowFlags & ADDRESS_ALLOW_TABLE) ? routingTableEnum() : nullptr;
    Reference<IConvertor> c(addressConvertor(allowFlags | ADDRESS_ALLOW_PREFIX, ifaces, tables));
    return addressFilter(getMbr(), hardFilterOf(this), c, addressScopeEnum(ifaces, tables));
}

int32_t SAddress::textWidth()
{
    return 15;
}

IView* SAddress::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    bool ro = viewReadOnly(entry, readOnly);
    // "resolvaddr" matters for an editable field alone; a read-only address is shown as plain text
    // either way.
    if (resolve && !ro)
        return ipAddressView(viewLabel(entry), static_cast<uint32_t*>(valueIn(object)), convertor());
    return genericTextView(entry, object, ro);
}
