#pragma once
// The packer kinds: one factory per way of binding a record field to message
// fields. Each takes the member (copied, with a count on its type), the main
// field id (only its low 27 bits count; the kind adds the type tag) and the kind's
// parameters, and returns a new Packer with a count of 0. An optional id of
// 0xFFFFFFFF means the kind has no such field.
//
// Every Packer::clear removes its field(s) and lists their full keys in SYS_UNSET
// so that the receiver clears them too.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/address.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"
#include "foundation/vector.h"
#include "vuz/convertor/address_value.h"

// The u32 array of full keys that a message declares unset.
const uint32_t SYS_UNSET_KEY = 0x88FF0014u;
const uint32_t kNoField = 0xFFFFFFFFu;

// Native records of the composite kinds.
struct Addr6Iface {
    IPv6Address address;
    uint32_t iface;
};
struct AddressPrefix {
    IPv6Address address;
    uint32_t prefix;
};
template <class T>
struct VectorPair {
    vector<T> first;
    vector<T> second;
};

// Single fields.
RUVELO_EXPORT Packer* createBoolAsU32Packer(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createBoolPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createInvertedBoolPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createOptionalBoolPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createBoolOrFalsePacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createBitmaskPacker(const member& m, uint32_t id, uint32_t mask);
RUVELO_EXPORT Packer* createInvertedBitmaskPacker(const member& m, uint32_t id, uint32_t mask);
RUVELO_EXPORT Packer* createU32EqualsPacker(const member& m, uint32_t id, uint32_t value);
RUVELO_EXPORT Packer* createU32Packer(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU32DefaultPacker(const member& m, uint32_t id, uint32_t preset);
RUVELO_EXPORT Packer* createU32AsBoolPacker(const member& m, uint32_t id);
// A scale of 0 is read as 1, with a warning: packing divides by it.
RUVELO_EXPORT Packer* createScaledU32Packer(const member& m, uint32_t id, uint32_t scale);
RUVELO_EXPORT Packer* createAddr6Packer(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU64Packer(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU64DefaultPacker(const member& m, uint32_t id, uint64_t preset);
RUVELO_EXPORT Packer* createU64AsArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU32AsArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU32AsArrayDefaultPacker(const member& m, uint32_t id, uint32_t preset);
RUVELO_EXPORT Packer* createStringPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createStringOrEmptyPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createRawPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createRawOrEmptyPacker(const member& m, uint32_t id);

// Two or three fields.
RUVELO_EXPORT Packer* createAddr6IfacePacker(const member& m, uint32_t id, uint32_t ifaceId);
// An AddressValue as the address sub-fields (ADDR_ ids) of a nested message at the id;
// with the id 0xFFFFFFFF the sub-fields are the message's own fields. A MAC sub-field
// that is not 6 bytes long reads as a zero MAC that is present.
RUVELO_EXPORT Packer* createAddressPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createRawPairPacker(const member& m, uint32_t id, uint32_t maskId);
RUVELO_EXPORT Packer* createU32PairPacker(const member& m, uint32_t id, uint32_t secondId,
                                          uint32_t presenceId);
RUVELO_EXPORT Packer* createU32PairOrZeroPacker(const member& m, uint32_t id, uint32_t secondId);
RUVELO_EXPORT Packer* createU32PairArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createPairBitPacker(const member& m, uint32_t id, uint32_t bit);

// Lists.
RUVELO_EXPORT Packer* createU32ArrayPacker(const member& m, uint32_t id, uint32_t presenceId,
                                           bool emptyAsUnset);
RUVELO_EXPORT Packer* createStringArrayPacker(const member& m, uint32_t id, uint32_t presenceId,
                                              bool emptyAsUnset);
RUVELO_EXPORT Packer* createBoolArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU64ArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createRawArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createAddr6ArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createMessageArrayPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createU32ArrayPairPacker(const member& m, uint32_t id, uint32_t maskId,
                                               uint32_t presenceId);
RUVELO_EXPORT Packer* createRawArrayPairPacker(const member& m, uint32_t id, uint32_t maskId,
                                               uint32_t presenceId);
RUVELO_EXPORT Packer* createU32RangeListPacker(const member& m, uint32_t id);
RUVELO_EXPORT Packer* createAddr6PrefixArrayPacker(const member& m, uint32_t id, uint32_t prefixId,
                                                   uint32_t presenceId);

// Wrappers.
// A flag byte at the member plus an inner packer: the flag says whether the inner
// value is there.
RUVELO_EXPORT Packer* createOptionalPacker(const member& flag, Packer* inner);
// A u32 whose bits come from one bool field each: with n ids the i-th carries
// bit n-1-i.
RUVELO_EXPORT Packer* createBitsFromBoolsPacker(const member& m, const uint32_t* ids, uint32_t n);

// Appends a full key to the message's SYS_UNSET list.
RUVELO_EXPORT void listUnset(nv::message& m, uint32_t key);
