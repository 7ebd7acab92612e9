/*
 * Adapts several storage layouts for multi-value fields to one set of element operations on
 * untyped pointers. The list pointer is cast straight to the layout an accessor expects, with no
 * check, so an accessor must be paired with storage of just that shape. An element buffer goes
 * through initElement, then get or append, then destroyElement. For vector-backed types get
 * assigns into the buffer, so it must already hold a constructed object. The accessors keep no
 * state about a list, and the tuple kind combines two others to cover records that hold two lists.
 */
#include "vuz/convertor/accessor.h"

#include <new>
#include <string.h>

#include "foundation/address.h"
#include "foundation/string.h"
#include "foundation/vector.h"

IArrayAccessor::~IArrayAccessor()
{}

void* IArrayAccessor::cast(unsigned)
{
    return nullptr;
}

namespace {

// Elements kept in one vector<T>. New elements are T() unless given.
template <class T>
class VectorAccessor : public IArrayAccessor {
public:
    explicit VectorAccessor(const T& initial = T()) : initial(initial) {}
    uint32_t elementSize() override { return sizeof(T); }
    // Placement new copies the stored initial value into raw memory. A string or byte-vector
    // element may own memory of its own, so destroyElement has to run once for each initElement.
    void initElement(void* element) override { new (element) T(initial); }
    void destroyElement(void* element) override { static_cast<T*>(element)->~T(); }
    uint32_t count(const void* list) override { return static_cast<const vector<T>*>(list)->size(); }
    void get(const void* list, uint32_t index, void* element) override
    {
        const vector<T>& v = *static_cast<const vector<T>*>(list);
        // The bounds test leaves the element at the value initElement gave it when the index is
        // past the end. The copy is an assignment, not a construction, so it needs a live T in the
        // buffer.
        if (index < v.size())
            *static_cast<T*>(element) = v[index];
    }
    void clear(void* list) override { static_cast<vector<T>*>(list)->clear(); }
    void append(void* list, const void* element) override
    {
        static_cast<vector<T>*>(list)->push_back(*static_cast<const T*>(element));
    }

private:
    T initial;
};

typedef vector<unsigned char> Bytes;
typedef vector<unsigned int> U32s;

struct MacPair {
    Bytes address;
    Bytes mask;
};
// A view of the caller's storage: the untyped list pointer is cast to this struct, so the record
// must hold the two vectors next to each other in this order. Entry i of one belongs with entry i
// of the other.
struct MacLists {
    vector<Bytes> addresses;
    vector<Bytes> masks;
};

class MacNetworkAccessor : public IArrayAccessor {
public:
    uint32_t elementSize() override { return sizeof(MacPair); }
    void initElement(void* element) override
    {
        memset(element, 0, sizeof(MacPair));
        new (element) MacPair();
    }
    void destroyElement(void* element) override { static_cast<MacPair*>(element)->~MacPair(); }
    // The address vector alone decides the count; masks beyond its length are not reached by
    // counting callers.
    uint32_t count(const void* list) override { return static_cast<const MacLists*>(list)->addresses.size(); }
    void get(const void* list, uint32_t index, void* element) override
    {
        const MacLists* l = static_cast<const MacLists*>(list);
        MacPair* e = static_cast<MacPair*>(element);
        if (index < l->addresses.size())
            e->address = l->addresses[index];
        // The two vectors are tested separately. With three addresses and two masks, index 2 fills
        // the address and leaves the element's mask as it was.
        if (index < l->masks.size())
            e->mask = l->masks[index];
    }
    void clear(void* list) override
    {
        MacLists* l = static_cast<MacLists*>(list);
        l->addresses.clear();
        l->masks.clear();
    }
    void append(void* list, const void* element) override
    {
        MacLists* l = static_cast<MacLists*>(list);
        const MacPair* e = static_cast<const MacPair*>(element);
        // Both vectors grow by one in the same call, which keeps address i and mask i together.
        l->addresses.push_back(e->address);
        l->masks.push_back(e->mask);
    }
};

// Laid over the caller's storage like MacLists, so the order of the two vectors is part of the
// record's layout.
struct PairLists {
    U32s firsts;
    U32s seconds;
};

class PairAccessor : public IArrayAccessor {
public:
    // An element is two consecutive u32 words, first then second, 4 + 4 bytes. Plain words need no
    // construction, so initElement leaves the buffer's contents untouched and a caller must fill
    // it before append reads it.
    uint32_t elementSize() override { return 8; }
    void initElement(void*) override {}
    void destroyElement(void*) override {}
    uint32_t count(const void* list) override { return static_cast<const PairLists*>(list)->firsts.size(); }
    void get(const void* list, uint32_t index, void* element) override
    {
        const PairLists* l = static_cast<const PairLists*>(list);
        uint32_t* e = static_cast<uint32_t*>(element);
        if (index >= l->firsts.size())
            return;
        e[0] = l->firsts[index];
        // A missing second reads as 0, so a shorter second vector never leaves half of the element
        // unwritten.
        e[1] = index < l->seconds.size() ? l->seconds[index] : 0;
    }
    void clear(void* list) override
    {
        PairLists* l = static_cast<PairLists*>(list);
        l->firsts.clear();
        l->seconds.clear();
    }
    void append(void* list, const void* element) override
    {
        PairLists* l = static_cast<PairLists*>(list);
        const uint32_t* e = static_cast<const uint32_t*>(element);
        l->firsts.push_back(e[0]);
        l->seconds.push_back(e[1]);
    }
};

uint32_t bitCount(uint32_t mask)
{
    uint32_t n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 1010 becomes 1000,
    // then 0, giving 2.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// The position of the index-th set bit; past the last one, the position just above the
// highest set bit (32 at most).
uint32_t nthBit(uint32_t mask, uint32_t index)
{
    // Example: mask 0x12 has bits 1 and 4 set. Index 0 gives 1, index 1 gives 4, and index 2 runs
    // out of bits and gives 5. An empty mask gives 0.
    uint32_t seen = 0, top = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (seen == index)
            return bit;
        ++seen;
        top = bit + 1;
    }
    return top;
}

// Elements are bit numbers, so the list has no order or duplicates of its own: appending 7, 3, 7
// reads back as 3, 7. Unlike the vector kinds, get writes the buffer even past the count, with the
// position nthBit returns there.
class BitsAccessor : public IArrayAccessor {
public:
    uint32_t elementSize() override { return 4; }
    void initElement(void*) override {}
    void destroyElement(void*) override {}
    uint32_t count(const void* list) override { return bitCount(static_cast<const uint32_t*>(list)[0]); }
    void get(const void* list, uint32_t index, void* element) override
    {
        *static_cast<uint32_t*>(element) = nthBit(static_cast<const uint32_t*>(list)[0], index);
    }
    void clear(void* list) override { static_cast<uint32_t*>(list)[0] = 0; }
    void append(void* list, const void* element) override
    {
        uint32_t* words = static_cast<uint32_t*>(list);
        // Masking with 31 keeps the shift within the word, since shifting by 32 or more is
        // undefined. A value of 33 therefore sets bit 1.
        uint32_t bit = 1u << (*static_cast<const uint32_t*>(element) & 31);
        words[0] |= bit;
        // An appended bit is taken out of the second word, so it is not left marked in both masks.
        words[1] &= ~bit;
    }
};

class TristateBitsAccessor : public IArrayAccessor {
public:
    uint32_t elementSize() override { return sizeof(TristateElement); }
    void initElement(void*) override {}
    void destroyElement(void*) override {}
    uint32_t count(const void* list) override
    {
        const uint32_t* w = static_cast<const uint32_t*>(list);
        // The OR counts a bit once even if both masks hold it. get walks the same OR, so its
        // indexes agree with this count.
        return bitCount(w[0] | w[1]);
    }
    void get(const void* list, uint32_t index, void* element) override
    {
        const uint32_t* w = static_cast<const uint32_t*>(list);
        TristateElement* e = static_cast<TristateElement*>(element);
        uint32_t bit = nthBit(w[0] | w[1], index);
        e->value = bit;
        // nthBit can return 32 when bit 31 is set and the index is past the end; the bit < 32 test
        // comes first so that the shift stays defined. A bit held by both masks reads as not
        // negated.
        e->negated = bit < 32 && !(w[0] & (1u << bit)) ? 1 : 0;
    }
    void clear(void* list) override
    {
        uint32_t* w = static_cast<uint32_t*>(list);
        w[0] = w[1] = 0;
    }
    void append(void* list, const void* element) override
    {
        uint32_t* w = static_cast<uint32_t*>(list);
        const TristateElement* e = static_cast<const TristateElement*>(element);
        w[e->negated ? 1 : 0] |= 1u << (e->value & 31);
    }
};

struct TristateLists {
    U32s plain;
    U32s negated;
};

// Plain values come before negated ones whatever order they were appended in: appending negated 5
// and then plain 7 reads back as 7, negated 5.
class TristateArrayAccessor : public IArrayAccessor {
public:
    uint32_t elementSize() override { return sizeof(TristateElement); }
    void initElement(void*) override {}
    void destroyElement(void*) override {}
    uint32_t count(const void* list) override
    {
        const TristateLists* l = static_cast<const TristateLists*>(list);
        return l->plain.size() + l->negated.size();
    }
    void get(const void* list, uint32_t index, void* element) override
    {
        const TristateLists* l = static_cast<const TristateLists*>(list);
        TristateElement* e = static_cast<TristateElement*>(element);
        if (index < l->plain.size()) {
            e->value = l->plain[index];
            e->negated = 0;
        } else if (index - l->plain.size() < l->negated.size()) {
            // The subtraction cannot wrap, because this branch is reached only when the index is
            // at least plain.size(). With 2 plain and 3 negated values, index 3 reads negated[1].
            e->value = l->negated[index - l->plain.size()];
            e->negated = 1;
        }
        // Beyond the count the buffer is left as it was.
    }
    void clear(void* list) override
    {
        TristateLists* l = static_cast<TristateLists*>(list);
        l->plain.clear();
        l->negated.clear();
    }
    void append(void* list, const void* element) override
    {
        TristateLists* l = static_cast<TristateLists*>(list);
        const TristateElement* e = static_cast<const TristateElement*>(element);
        (e->negated ? l->negated : l->plain).push_back(e->value);
    }
};

class TupleAccessor : public IArrayAccessor {
public:
    // Only the offsets of the two list members and of the second element part are kept. The
    // element offset must leave room for an element of a and suit the alignment of b's type;
    // nothing here checks that.
    TupleAccessor(const member& elementOffset, IArrayAccessor* a, const member& listA, IArrayAccessor* b,
                  const member& listB)
        : offsetB(elementOffset.offset), a(a), listA(listA.offset), b(b), listB(listB.offset)
    {}
    uint32_t elementSize() override { return offsetB + b->elementSize(); }
    void initElement(void* element) override
    {
        a->initElement(element);
        b->initElement(partB(element));
    }
    void destroyElement(void* element) override
    {
        a->destroyElement(element);
        b->destroyElement(partB(element));
    }
    uint32_t count(const void* list) override
    {
        // The shorter list sets the count, so an index below it is valid in both parts. Lists of 4
        // and 3 entries give 3 elements.
        uint32_t x = a->count(field(list, listA)), y = b->count(field(list, listB));
        return x < y ? x : y;
    }
    void get(const void* list, uint32_t index, void* element) override
    {
        a->get(field(list, listA), index, element);
        b->get(field(list, listB), index, partB(element));
    }
    void clear(void* list) override
    {
        a->clear(field(list, listA));
        b->clear(field(list, listB));
    }
    void append(void* list, const void* element) override
    {
        // Both lists get one entry per call, which keeps their indexes in step. Either part may
        // itself be a tuple, since only the interface is used.
        a->append(field(list, listA), element);
        b->append(field(list, listB), static_cast<const char*>(element) + offsetB);
    }

private:
    void* partB(void* element) { return static_cast<char*>(element) + offsetB; }
    static const void* field(const void* list, uint32_t offset)
    {
        return static_cast<const char*>(list) + offset;
    }
    static void* field(void* list, uint32_t offset) { return static_cast<char*>(list) + offset; }
    uint32_t offsetB;
    Reference<IArrayAccessor> a;
    uint32_t listA;
    Reference<IArrayAccessor> b;
    uint32_t listB;
};

}  // namespace

IArrayAccessor* arrayAccessor(uint32_t defaultValue)
{
    return new VectorAccessor<unsigned int>(defaultValue);
}
IArrayAccessor* bigArrayAccessor()
{
    return new VectorAccessor<uint64_t>(0);
}
IArrayAccessor* stringArrayAccessor()
{
    return new VectorAccessor<string>();
}
IArrayAccessor* rawArrayAccessor()
{
    return new VectorAccessor<Bytes>();
}
IArrayAccessor* macNetworkArrayAccessor()
{
    return new MacNetworkAccessor;
}
IArrayAccessor* ip6ArrayAccessor()
{
    return new VectorAccessor<IPv6Address>();
}
IArrayAccessor* network6ArrayAccessor()
{
    return new VectorAccessor<IPv6Network>();
}
IArrayAccessor* pairArrayAccessor()
{
    return new PairAccessor;
}
IArrayAccessor* bitsAccessor()
{
    return new BitsAccessor;
}
IArrayAccessor* tristateBitsAccessor()
{
    return new TristateBitsAccessor;
}
IArrayAccessor* tristateArrayAccessor()
{
    return new TristateArrayAccessor;
}
IArrayAccessor* tupleAccessor(const member& elementOffset, IArrayAccessor* a, const member& listA,
                              IArrayAccessor* b, const member& listB)
{
    return new TupleAccessor(elementOffset, a, listA, b, listB);
}
