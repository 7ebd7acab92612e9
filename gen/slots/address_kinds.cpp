#include "gen/slots/address_kinds.h"

#include <new>
#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "gen/slots/random_source.h"
#include "gen/slots/slot_master.h"

namespace {

typedef vector<unsigned char> Bytes;

void copyBytes(void* record, const void* source, uint32_t offset, uint32_t n)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, n);
}

FieldId idOf(const JSNode* k, char letter)
{
    FieldId f = readFieldId(k);
    return f.is(letter) ? f : FieldId{0, 0};
}

}  // namespace

// ---- IPv4 -----------------------------------------------------------------------------------

SIpAddress::SIpAddress(bool m) : mask(m), defaultValue(0)
{}

void SIpAddress::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id"))
            field = idOf(k, 'u');
        else if (!strcmp(k->name, "def"))
            defaultValue = (uint32_t)k->intValue(0);
    }
}

Packer* SIpAddress::createPacker()
{
    return field.valid() ? createU32Packer(getMbr(), field.number) : nullptr;
}

bool SIpAddress::realize(SlotMaster* master)
{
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

SIp6Address::SIp6Address(bool z) : zoned(z), ifaceField{0, 0}
{}

void SIp6Address::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id"))
            field = idOf(k, 'a');
        else if (!strcmp(k->name, "ifaceid"))
            ifaceField = idOf(k, 'u');
    }
}

Packer* SIp6Address::createPacker()
{
    if (!field.valid())
        return nullptr;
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

SAddressPair::SAddressPair(bool p) : port(p), secondField{0, 0}, first(0), second(0)
{}

void SAddressPair::read(const JSNode* node)
{
    ATextSlot::setup(node);
    const char* secondId = port ? "portid" : "maskid";
    const char* secondDef = port ? "defport" : "defmask";
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id"))
            field = idOf(k, 'u');
        else if (!strcmp(k->name, secondId))
            secondField = idOf(k, 'u');
        else if (!strcmp(k->name, "def"))
            first = (uint32_t)k->intValue(0);
        else if (!strcmp(k->name, secondDef))
            second = (uint32_t)k->intValue(0);
    }
}

Packer* SAddressPair::createPacker()
{
    if (!field.valid())
        return nullptr;
    return createU32PairPacker(getMbr(), field.number, secondField.valid() ? secondField.number : kNoField,
                               kNoField);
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

SMacAddress::SMacAddress() : defaultByte(0), randomDefault(false)
{}

void SMacAddress::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id"))
            field = idOf(k, 'r');
        else if (!strcmp(k->name, "def"))
            defaultByte = (uint8_t)k->intValue(0);
        else if (!strcmp(k->name, "randomdef"))
            randomDefault = k->intValue(0) != 0;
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

void SMacAddress::ctor(void* record)
{
    Bytes* v = new (static_cast<char*>(record) + offset) Bytes(6);
    for (uint32_t i = 0; i < 6; ++i)
        (*v)[i] = defaultByte;
    if (randomDefault) {
        (*v)[0] = 0x02;  // locally administered, unicast
        for (uint32_t i = 1; i < 6; ++i)
            (*v)[i] = descriptorRandomByte();
    }
}

void SMacAddress::dtor(void* record)
{
    reinterpret_cast<Bytes*>(static_cast<char*>(record) + offset)->~Bytes();
}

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
    SMacAddress* s = new SMacAddress();
    s->read(node);
    return s;
}
