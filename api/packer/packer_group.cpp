#include "api/packer/packer_group.h"

#include <vector>

#include "api/message/message.h"

namespace {

struct Entry {
    uint32_t id;
    Reference<Packer> packer;
};

// Look-ups are linear scans in the order added; the first match wins.
class PackerGroup : public IPacker {
public:
    void add(Packer* packer, uint32_t id) override
    {
        write.push_back(Entry{id, packer});
        addReadOnly(packer, id);
    }
    void addReadOnly(Packer* packer, uint32_t id) override { read.push_back(Entry{id, packer}); }
    void unpack(const nv::message& m, void* record) override
    {
        for (Entry& e : read)
            e.packer->unpack(m, record);
    }
    void pack(nv::message& m, const void* record) override
    {
        for (Entry& e : write)
            e.packer->pack(m, record);
    }
    bool setValue(uint32_t id, void* record, const void* value) override
    {
        Packer* p = find(read, id);
        if (!p)
            return false;
        p->setValue(record, value);
        return true;
    }
    bool getValue(uint32_t id, const void* record, void* value) override
    {
        Packer* p = find(read, id);
        if (!p)
            return false;
        p->getValue(record, value);
        return true;
    }
    bool hasField(uint32_t id) override { return find(read, id) != nullptr; }
    bool isPacked(uint32_t id) override { return find(write, id) != nullptr; }

private:
    static Packer* find(const std::vector<Entry>& list, uint32_t id)
    {
        for (const Entry& e : list)
            if (e.id == id)
                return e.packer;
        return nullptr;
    }
    std::vector<Entry> read;
    std::vector<Entry> write;
};

}  // namespace

IPacker* createPacker()
{
    return new PackerGroup;
}
