#pragma once
// The address kinds: IPv4 addresses and masks ("ipaddr", "netmask"), IPv6
// addresses ("ip6addr", zoned with "ifaceid") and networks ("network6"), address
// pairs ("network", "ipaddrandport"), MAC addresses and networks ("macaddr",
// "macnetwork") and the composite address record ("addr").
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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);

    bool mask;
    uint32_t defaultValue;
    bool zeroAllowed;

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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    void read(const JSNode* node);

    bool zoned;
    FieldId ifaceField;
    bool zeroAllowed;
    bool allowIpv4;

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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // An address and port also offers a quick filter on the port alone.
    void addToTable(Skin* skin, ITablePane* table) override;
    void read(const JSNode* node);

    bool port;
    FieldId secondField;
    uint32_t first;
    uint32_t second;
    bool zeroAllowed;
    bool hostBitsZero;
    bool range;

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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    void read(const JSNode* node);

    uint8_t defaultByte;
    bool randomDefault;
    bool zeroAllowed;

protected:
    Packer* createPacker() override;
};

// 16 bytes of IPv6 address, then the u32 prefix length.
class RUVELO_EXPORT SNetwork6 : public ATextSlot {
public:
    SNetwork6();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    void read(const JSNode* node);

    FieldId lengthField;
    uint32_t defaultLength;
    bool zeroAllowed;
    bool hostBitsZero;

protected:
    Packer* createPacker() override;
};

// Two byte vectors: a MAC address and its mask.
class RUVELO_EXPORT SMacNetwork : public ATextSlot {
public:
    SMacNetwork();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    void read(const JSNode* node);

    FieldId maskField;

protected:
    Packer* createPacker() override;
};

// The composite address record: an IPv4 or IPv6 address, a MAC address or a host
// name, with what the "allow" letters add (prefix, interface, table, route
// distinguisher). Without an id its sub-fields are the object's own message fields.
class RUVELO_EXPORT SAddress : public ATextSlot {
public:
    SAddress();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    int32_t textWidth() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // False (with the error lines) for a letter outside the table.
    bool allow(const char* letters);
    bool read(const JSNode* node);

    uint32_t allowFlags;
    bool resolve;

protected:
    Packer* createPacker() override;
};

Slot* makeIpAddressSlot(const JSNode* node);
Slot* makeNetmaskSlot(const JSNode* node);
Slot* makeIp6AddressSlot(const JSNode* node);
Slot* makeNetworkSlot(const JSNode* node);
Slot* makeIpAddressAndPortSlot(const JSNode* node);
Slot* makeMacAddressSlot(const JSNode* node);
Slot* makeNetwork6Slot(const JSNode* node);
Slot* makeMacNetworkSlot(const JSNode* node);
Slot* makeAddressSlot(const JSNode* node);
