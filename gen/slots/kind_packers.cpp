/*
 * Binds one place in a record to two message fields, once for an address with its prefix length
 * and once for a moment in seconds. unpack() carries fields into the record and pack() writes them
 * back, while setValue() and getValue() copy the raw bytes without a message. Values go through
 * memcpy, so the member's offset needs no particular alignment.
 */
#include "gen/slots/kind_packers.h"

#include <string.h>

#include "api/message/message.h"
#include "api/packer/packers.h"
#include "foundation/address.h"

namespace {

const uint32_t kSecondsPerDay = 86400;

class Network6Packer : public Packer {
public:
    Network6Packer(const member& m, uint32_t a, uint32_t l) : mbr(m), addressKey(a), lengthKey(l) {}
    void unpack(const nv::message& m, void* record) override
    {
        char* at = static_cast<char*>(record) + mbr.offset;
        // Each half is taken on its own: a message with just the length leaves the stored address
        // as it was. The stored address is also the default handed to getAddr6.
        if (m.hasItem(addressKey)) {
            IPv6Address a;
            memcpy(&a, at, 16);
            a = m.getAddr6(addressKey, a);
            memcpy(at, &a, 16);
        }
        if (m.hasU32(lengthKey)) {
            uint32_t length = m.getU32(lengthKey, 0);
            memcpy(at + 16, &length, 4);
        }
    }
    void pack(nv::message& m, const void* record) override
    {
        const char* at = static_cast<const char*>(record) + mbr.offset;
        IPv6Address a;
        memcpy(&a, at, 16);
        uint32_t length;
        memcpy(&length, at + 16, 4);
        m.setAddr6(addressKey, a);
        m.setU32(lengthKey, length);
    }
    bool isIn(const nv::message& m) override { return m.hasItem(addressKey) && m.hasU32(lengthKey); }
    void clear(nv::message& m) override
    {
        m.removeItem(addressKey);
        listUnset(m, addressKey);
        m.removeU32(lengthKey);
        listUnset(m, lengthKey);
    }
    void setValue(void* record, const void* value) override
    {
        // The 20 bytes are the 16 of the address and the 4 of the length, so the caller's buffer
        // must have that same layout.
        memcpy(static_cast<char*>(record) + mbr.offset, value, 20);
    }
    void getValue(const void* record, void* value) override
    {
        memcpy(value, static_cast<const char*>(record) + mbr.offset, 20);
    }

private:
    member mbr;
    uint32_t addressKey, lengthKey;
};

class DateAndTimePacker : public Packer {
public:
    DateAndTimePacker(const member& m, uint32_t d, uint32_t t) : mbr(m), dateKey(d), timeKey(t) {}
    // The other methods ask this before they touch timeKey, which is no real key when there is no
    // time field.
    bool split() const { return timeKey != 0xFFFFFFFFu; }
    uint32_t load(const void* record) const
    {
        uint32_t v;
        memcpy(&v, static_cast<const char*>(record) + mbr.offset, 4);
        return v;
    }
    void store(void* record, uint32_t v) const { memcpy(static_cast<char*>(record) + mbr.offset, &v, 4); }

    void unpack(const nv::message& m, void* record) override
    {
        bool date = m.hasU32(dateKey);
        if (!split()) {
            if (date)
                store(record, m.getU32(dateKey, 0));
            return;
        }
        bool time = m.hasU32(timeKey);
        // With neither field present the record keeps its moment instead of being set to 0.
        if (!date && !time)
            return;
        // The two halves add up to the moment: a date of 86400 and a time of 3600 store 90000. A
        // missing half counts as 0, so a date alone stores its midnight.
        store(record, (date ? m.getU32(dateKey, 0) : 0) + (time ? m.getU32(timeKey, 0) : 0));
    }
    void pack(nv::message& m, const void* record) override
    {
        uint32_t v = load(record);
        if (!split()) {
            m.setU32(dateKey, v);
            return;
        }
        // The remainder of the day goes to the time field and the rest to the date field: 90000
        // splits into 86400 and 3600, which unpack() adds up to 90000 again.
        m.setU32(dateKey, v - v % kSecondsPerDay);
        m.setU32(timeKey, v % kSecondsPerDay);
    }
    bool isIn(const nv::message& m) override
    {
        // Stricter than unpack(): a split moment counts as present just when both fields are
        // there, though either one is enough to change the record.
        return m.hasU32(dateKey) && (!split() || m.hasU32(timeKey));
    }
    void clear(nv::message& m) override
    {
        m.removeU32(dateKey);
        listUnset(m, dateKey);
        if (split()) {
            m.removeU32(timeKey);
            listUnset(m, timeKey);
        }
    }
    void setValue(void* record, const void* value) override
    {
        memcpy(static_cast<char*>(record) + mbr.offset, value, 4);
    }
    void getValue(const void* record, void* value) override
    {
        memcpy(value, static_cast<const char*>(record) + mbr.offset, 4);
    }

private:
    member mbr;
    uint32_t dateKey, timeKey;
};

}  // namespace

Packer* createNetwork6Packer(const member& m, uint32_t addressKey, uint32_t lengthKey)
{
    return new Network6Packer(m, addressKey, lengthKey);
}

Packer* createDateAndTimePacker(const member& m, uint32_t dateKey, uint32_t timeKey)
{
    return new DateAndTimePacker(m, dateKey, timeKey);
}
