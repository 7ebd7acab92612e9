#pragma once
// The address kinds built so far: IPv4 addresses and masks ("ipaddr",
// "netmask"), IPv6 addresses ("ip6addr", zoned with "ifaceid"), address pairs
// ("network", "ipaddrandport") and MAC addresses ("macaddr").
#include "foundation/export.h"
#include "gen/slots/slot.h"

// A u32 address or mask, in network order.
class RUVELO_EXPORT SIpAddress : public ATextSlot {
public:
    explicit SIpAddress(bool mask);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    bool mask;
    uint32_t defaultValue;

protected:
    Packer* createPacker() override;
};

// 16 bytes of address; with an interface field 20 (address, then the u32 zone).
class RUVELO_EXPORT SIp6Address : public ATextSlot {
public:
    explicit SIp6Address(bool zoned);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    bool zoned;
    FieldId ifaceField;

protected:
    Packer* createPacker() override;
};

// Two u32: address and mask ("network") or address and port ("ipaddrandport").
class RUVELO_EXPORT SAddressPair : public ATextSlot {
public:
    explicit SAddressPair(bool port);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    bool port;
    FieldId secondField;
    uint32_t first;
    uint32_t second;

protected:
    Packer* createPacker() override;
};

// Six bytes in a byte vector: the default byte six times, or with "randomdef" a
// fresh locally administered address (0x02 and five bytes of the random source).
class RUVELO_EXPORT SMacAddress : public ATextSlot {
public:
    SMacAddress();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    uint8_t defaultByte;
    bool randomDefault;

protected:
    Packer* createPacker() override;
};

Slot* makeIpAddressSlot(const JSNode* node);
Slot* makeNetmaskSlot(const JSNode* node);
Slot* makeIp6AddressSlot(const JSNode* node);
Slot* makeNetworkSlot(const JSNode* node);
Slot* makeIpAddressAndPortSlot(const JSNode* node);
Slot* makeMacAddressSlot(const JSNode* node);
