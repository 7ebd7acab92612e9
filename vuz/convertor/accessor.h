#pragma once
// IArrayAccessor: hides how a multi-value field lies in a record (a vector, two parallel
// vectors, bit masks, a pair of lists) behind element operations, so one list editor and
// one list convertor serve every layout.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/member.h"

class RUVELO_EXPORT IArrayAccessor : public virtual IBase {
public:
    ~IArrayAccessor() override;
    // Answers no interface.
    void* cast(unsigned id) override;
    // Bytes of one element.
    virtual uint32_t elementSize() = 0;
    // Constructs an element in place in a caller's buffer of elementSize bytes.
    virtual void initElement(void* element) = 0;
    virtual void destroyElement(void* element) = 0;
    virtual uint32_t count(const void* list) = 0;
    // Copies element index into the buffer; an index at or beyond the count leaves the
    // buffer as it was (unless the kind says otherwise).
    virtual void get(const void* list, uint32_t index, void* element) = 0;
    virtual void clear(void* list) = 0;
    virtual void append(void* list, const void* element) = 0;
};

// u32 elements in a vector<unsigned int>; new elements hold the default.
RUVELO_EXPORT IArrayAccessor* arrayAccessor(uint32_t defaultValue);
// u64 elements in a vector<uint64_t>.
RUVELO_EXPORT IArrayAccessor* bigArrayAccessor();
// string elements in a vector<string>.
RUVELO_EXPORT IArrayAccessor* stringArrayAccessor();
// vector<unsigned char> elements in a vector of byte vectors.
RUVELO_EXPORT IArrayAccessor* rawArrayAccessor();
// {address, mask} byte vectors in two parallel vectors of byte vectors.
RUVELO_EXPORT IArrayAccessor* macNetworkArrayAccessor();
// IPv6Address elements in a vector<IPv6Address>.
RUVELO_EXPORT IArrayAccessor* ip6ArrayAccessor();
// IPv6Network elements (address, prefix length) in a vector<IPv6Network>.
RUVELO_EXPORT IArrayAccessor* network6ArrayAccessor();
// {first, second} u32 in two parallel vector<unsigned int>.
RUVELO_EXPORT IArrayAccessor* pairArrayAccessor();
// Bit numbers of a mask; the list is two u32 words (the mask, a second mask).
RUVELO_EXPORT IArrayAccessor* bitsAccessor();
// {bit, negated byte} over two masks: set, negated.
RUVELO_EXPORT IArrayAccessor* tristateBitsAccessor();
// {value, negated byte} over two vector<unsigned int>: plain, negated.
RUVELO_EXPORT IArrayAccessor* tristateArrayAccessor();
// An element of a at offset 0 and one of b at elementOffset; a's list at listA and b's at
// listB of the storage.
RUVELO_EXPORT IArrayAccessor* tupleAccessor(const member& elementOffset, IArrayAccessor* a,
                                            const member& listA, IArrayAccessor* b, const member& listB);

// The tristate elements: a value and its negation flag (8 bytes).
struct TristateElement {
    uint32_t value;
    unsigned char negated;
};
