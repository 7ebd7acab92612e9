#pragma once
// Binding record fields to message fields. A Packer moves one field of a native
// record (described by a member) to and from one message field; an IPacker is a set
// of such bindings keyed by field id. The implementations live with the object model
// and the descriptor engine; the slot order of both interfaces is fixed.
#include <cstdint>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/small_blocks.h"

namespace nv {
class message;
}

class RUVELO_EXPORT Packer : public virtual IBase {
public:
    // One per field of every descriptor type: their blocks come from the small-block lists.
    RUVELO_SMALL_BLOCKS

    ~Packer() override;
    // Reads the message field into the record; an absent field leaves the record's
    // value, which so serves as the default.
    virtual void unpack(const nv::message& m, void* record) = 0;
    // A second unpack entry for the nested message a descriptor type may carry
    // inside an object's message; the plain packer kinds ignore it.
    virtual void unpackNested(const nv::message& m, void* record);
    virtual void pack(nv::message& m, const void* record) = 0;
    virtual bool isIn(const nv::message& m) = 0;
    // Removes the field and records it in the message's list of cleared fields.
    virtual void clear(nv::message& m) = 0;
    virtual void setValue(void* record, const void* value) = 0;
    virtual void getValue(const void* record, void* value) = 0;
};

class RUVELO_EXPORT IPacker : public virtual IBase {
public:
    ~IPacker() override;
    // Binds for both directions; the packer is kept by Reference.
    virtual void add(Packer* packer, uint32_t id) = 0;
    // Binds for unpacking only.
    virtual void addReadOnly(Packer* packer, uint32_t id) = 0;
    virtual void unpack(const nv::message& m, void* record) = 0;
    // Only the packers bound for both directions pack.
    virtual void pack(nv::message& m, const void* record) = 0;
    // False when the id is not bound.
    virtual bool setValue(uint32_t id, void* record, const void* value) = 0;
    virtual bool getValue(uint32_t id, const void* record, void* value) = 0;
    virtual bool hasField(uint32_t id) = 0;
    // Bound for both directions.
    virtual bool isPacked(uint32_t id) = 0;
};
