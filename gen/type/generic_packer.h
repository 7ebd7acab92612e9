#pragma once
// The packer of a descriptor type: moves a record to and from a message through the
// field packers of the type's slots. The field number its per-field operations take
// is a slot tag, not a message field id.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/packer.h"
#include "foundation/small_blocks.h"
#include "foundation/vector.h"

class Slot;

class RUVELO_EXPORT GenericPacker : public IPacker {
public:
    struct Pair {
        Slot* controller;
        Slot* dependent;
    };

    // One per descriptor type: from the small-block lists, as the field packers are.
    RUVELO_SMALL_BLOCKS

    explicit GenericPacker(int32_t defaultsField);
    ~GenericPacker() override;

    // A descriptor packer takes its bindings from slots only: refused with a log line.
    void add(Packer* packer, uint32_t id) override;
    void addReadOnly(Packer* packer, uint32_t id) override;
    void unpack(const nv::message& m, void* record) override;
    void pack(nv::message& m, const void* record) override;
    bool setValue(uint32_t tag, void* record, const void* value) override;
    bool getValue(uint32_t tag, const void* record, void* value) override;
    bool hasField(uint32_t tag) override;
    bool isPacked(uint32_t tag) override;

    // Whether a slot's field is left out of packing for the record: hidden by its
    // condition or excluded by an owner.
    static bool leftOut(Slot* slot, const void* record);

    vector<Slot*> bound;
    vector<Slot*> packed;
    vector<Slot*> afterUnpack;
    vector<Slot*> resetList;
    vector<Pair> pairs;
    int32_t defaultsField;
};
