/*
 * Builds the filters of a table: a filter lists the operators it offers for a field and turns an
 * operator and a typed text into a condition, which then tests records one at a time. The member
 * given to a filter locates the field by its offset in the raw record. makeCondition parses the
 * text once, and a null answer means that the operator or the text was refused. Wrappers combine
 * other filters for optional fields, lists and alternatives. The factories at the end create the
 * filters, which hold their parts in References.
 */
#include "vuz/convertor/table_filter.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "api/message/ids.h"
#include "foundation/address.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/time.h"

namespace {

// The operator lists are handed out in the order written here. Each goes to Filter with a literal
// count, so adding an entry means changing that count too.
const unsigned numberOps[] = {FILTER_IS,      FILTER_IS_NOT,          FILTER_LESS, FILTER_LESS_OR_EQUAL,
                              FILTER_GREATER, FILTER_GREATER_OR_EQUAL};
const unsigned rangeOps[] = {
    FILTER_IS,      FILTER_CONTAINS,        FILTER_CONTAINS_NOT, FILTER_LESS, FILTER_LESS_OR_EQUAL,
    FILTER_GREATER, FILTER_GREATER_OR_EQUAL};
const unsigned textOps[] = {FILTER_CONTAINS, FILTER_CONTAINS_NOT, FILTER_IS, FILTER_IS_NOT};
const unsigned setOps[] = {FILTER_CONTAINS, FILTER_CONTAINS_NOT};
const unsigned boolOps[] = {FILTER_IS};
const unsigned inOps[] = {FILTER_IN, FILTER_NOT_IN};
const unsigned networkOps[] = {FILTER_IN,     FILTER_IS,       FILTER_NOT_IN,
                               FILTER_IS_NOT, FILTER_CONTAINS, FILTER_CONTAINS_NOT};
const unsigned ipRangeOps[] = {FILTER_IN, FILTER_NOT_IN, FILTER_CONTAINS, FILTER_CONTAINS_NOT};

// Copies the bytes instead of dereferencing, so the field needs no alignment. T must be a plain
// value type, as its bytes are overwritten without any constructor or assignment.
template <class T>
T fieldAt(const void* record, const member& m)
{
    T value;
    memcpy(&value, static_cast<const char*>(record) + m.offset, sizeof value);
    return value;
}

// For fields that are objects, such as strings and vectors. The reference points into the record,
// so it holds just as long as the record does, and a live T must be at that offset.
template <class T>
const T& objectAt(const void* record, const member& m)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(record) + m.offset);
}

uint32_t hostOrder(uint32_t stored)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&stored);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// Changes a copy, and A to Z alone, so the bytes of non-ASCII UTF-8 text stay as they are.
string lowerAscii(const string& text)
{
    string out(text);
    char* p = out.data();
    for (uint32_t i = 0; i < out.size(); ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = char(p[i] - 'A' + 'a');
    return out;
}

// An empty stretch is no number, so an empty filter text is refused here and not read as 0.
bool allDigits(const char* p, const char* end)
{
    if (p == end)
        return false;
    for (; p != end; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// The text must be read whole; strtoull alone accepts signs, spaces and trailing junk.
bool readUnsigned(const string& text, unsigned radix, uint64_t limit, uint64_t* out)
{
    if (text.size() == 0 || text.c_str()[0] == '-' || text.c_str()[0] == '+' || text.c_str()[0] == ' ')
        return false;
    // strtoull reports overflow through errno and does not clear it on success, so an old error
    // has to be reset first. The end pointer must reach the full size, which also refuses a text
    // with a zero byte inside.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, int(radix));
    if (errno != 0 || end != text.c_str() + text.size() || v > limit)
        return false;
    *out = v;
    return true;
}

// Unlike readUnsigned this takes a leading sign. The result is returned in 64 bits but lies within
// the signed 32-bit range, and the callers rely on that when they narrow it.
bool readSigned(const string& text, int64_t* out)
{
    if (text.size() == 0 || text.c_str()[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = v;
    return true;
}

// The field stands on the left, so less means f < v. An operator outside these six gives a
// condition that matches no record.
template <class T>
bool compare(unsigned op, T f, T v)
{
    switch (op) {
    case FILTER_IS:
        return f == v;
    case FILTER_IS_NOT:
        return f != v;
    case FILTER_LESS:
        return f < v;
    case FILTER_LESS_OR_EQUAL:
        return f <= v;
    case FILTER_GREATER:
        return f > v;
    case FILTER_GREATER_OR_EQUAL:
        return f >= v;
    default:
        return false;
    }
}

// Common part of the filters on a single field. The operator table is pointed to, not copied, so
// it has to be one of the constant arrays. The enumeration may be null; it is offered as the list
// of values, and some filters also read or write names with it.
class Filter : public IFilter {
public:
    Filter(const member& m, const unsigned* ops, unsigned count, IEnum* values = nullptr)
        : m(m), ops(ops), opCount(count), values(values)
    {}
    void getOperators(vector<unsigned int>& out) override
    {
        for (unsigned i = 0; i < opCount; ++i)
            out.push_back(ops[i]);
    }
    IEnum* getValueEnum() override { return values; }
    bool isHardFilter() override { return false; }
    bool offers(unsigned op) const
    {
        for (unsigned i = 0; i < opCount; ++i)
            if (ops[i] == op)
                return true;
        return false;
    }

    member m;
    const unsigned* ops;
    unsigned opCount;
    Reference<IEnum> values;
};

// A condition from a member and a test; the test gets the record and the member.
template <class Test>
class Condition : public IFilterCondition {
public:
    Condition(const member& m, const Test& test) : m(m), test(test) {}
    bool matches(const void* record) override { return test(record, m); }
    member m;
    Test test;
};

// Lets the compiler deduce the type of a lambda. The condition stores a copy of the lambda and the
// member, so the tests capture values and References, not the filter, and do not depend on how
// long the filter lives.
template <class Test>
IFilterCondition* condition(const member& m, const Test& test)
{
    return new Condition<Test>(m, test);
}

// ---- numbers

class NumberFilter : public Filter {
public:
    NumberFilter(const member& m, unsigned radix, IEnum* names) : Filter(m, numberOps, 6, names), radix(radix)
    {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        uint32_t v = 0;
        unsigned named = 0;
        // The enumeration is tried before the digits, so a text it recognizes wins over the same
        // text read as a number.
        if (values && string2enum(text, values, &named)) {
            v = named;
        } else if (radix != 10) {
            uint64_t n = 0;
            // Multiples are not read here, because letters can be digits: k is one from radix 21
            // up. A radix of 0 would make strtoull choose one from the prefix of the text, so a
            // radix outside 2 to 36 is refused first.
            if (radix < 2 || radix > 36 || !readUnsigned(text, radix, 0xFFFFFFFFu, &n))
                return nullptr;
            v = uint32_t(n);
        } else {
            const char* p = text.c_str();
            const char* end = p + text.size();
            uint64_t factor = 1, limit = 0xFFFFFFFFu;
            // A lone k stays in place and fails later as a non-digit. Each limit is the highest
            // number whose product still fits 32 bits: 4294967 * 1000 = 4294967000 fits, while
            // 4294968 * 1000 would exceed 4294967295. For M the same division gives 4294.
            if (text.size() > 1) {
                char last = end[-1];
                if (last == 'k' || last == 'K') {
                    factor = 1000;
                    limit = 4294967;
                    --end;
                } else if (last == 'm' || last == 'M') {
                    factor = 1000000;
                    limit = 4294;
                    --end;
                }
            }
            uint64_t n = 0;
            if (!allDigits(p, end) || !readUnsigned(string(p, end), 10, limit, &n))
                return nullptr;
            v = uint32_t(n * factor);
        }
        return condition(
            m, [op, v](const void* r, const member& mm) { return compare(op, fieldAt<uint32_t>(r, mm), v); });
    }
    unsigned radix;
};

class IntegerFilter : public Filter {
public:
    explicit IntegerFilter(const member& m) : Filter(m, numberOps, 6) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        int64_t n = 0;
        if (!readSigned(text, &n))
            return nullptr;
        int32_t v = int32_t(n);
        return condition(
            m, [op, v](const void* r, const member& mm) { return compare(op, fieldAt<int32_t>(r, mm), v); });
    }
};

class BigNumberFilter : public Filter {
public:
    explicit BigNumberFilter(const member& m) : Filter(m, numberOps, 6) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        const char* p = text.c_str();
        const char* end = p + text.size();
        uint64_t factor = 1;
        if (text.size() > 1) {
            // Setting bit 0x20 turns a capital into its small letter and leaves digits as they
            // are, since they already have that bit.
            char last = char(end[-1] | 0x20);
            factor = last == 'g' ? 1000000000u : last == 'k' ? 1000u : last == 'm' ? 1000000u : 1;
            if (factor != 1)
                --end;
        }
        uint64_t n = 0;
        // Dividing the maximum by the factor bounds the number before it is multiplied. With g,
        // 18446744073 passes and 18446744074 is refused, so n * factor cannot wrap.
        if (!allDigits(p, end) || !readUnsigned(string(p, end), 10, UINT64_MAX / factor, &n))
            return nullptr;
        uint64_t v = n * factor;
        return condition(
            m, [op, v](const void* r, const member& mm) { return compare(op, fieldAt<uint64_t>(r, mm), v); });
    }
};

// Kinds whose value text is read by a convertor of the field's own type.
template <class T, bool Age>
class ConvertedNumberFilter : public Filter {
public:
    ConvertedNumberFilter(const member& m, IConvertor* reader) : Filter(m, numberOps, 6), reader(reader) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        // check has to come before parse, as nothing looks at the outcome of parse. T must be the
        // type the convertor writes, because parse stores straight into v.
        if (text.size() == 0 || !reader->check(text))
            return nullptr;
        T v = 0;
        reader->parse(&v, text);
        return condition(m, [op, v](const void* r, const member& mm) {
            T f = fieldAt<T>(r, mm);
            if (Age) {
                // With Age the field is a moment on the router's uptime clock, and its distance
                // from now is compared. The uptime is read at each match, so a condition that is
                // kept goes on following the clock. Taking the smaller from the larger avoids an
                // unsigned wrap: at uptime 5000 a field of 4400 gives 600, and one of 5010 gives
                // 10.
                uint32_t now = getRouterUptime();
                f = T(now >= uint32_t(f) ? now - uint32_t(f) : uint32_t(f) - now);
            }
            return compare(op, f, v);
        });
    }
    Reference<IConvertor> reader;
};

// Both ends belong to the range. The order operators ask about the range as a whole: 10 to 20 is
// less than 21 but not less than 20, since its high end has to lie below v. Greater looks at the
// low end in the same way.
template <class T>
bool rangeTest(unsigned op, T low, T high, T v)
{
    switch (op) {
    case FILTER_CONTAINS:
        return low <= v && v <= high;
    case FILTER_CONTAINS_NOT:
        return v < low || v > high;
    case FILTER_IS:
        return low == v;
    case FILTER_LESS:
        return high < v;
    case FILTER_LESS_OR_EQUAL:
        return high <= v;
    case FILTER_GREATER:
        return low > v;
    case FILTER_GREATER_OR_EQUAL:
        return low >= v;
    default:
        return false;
    }
}

// Works on two numbers that lie next to each other in the record, the low one first. Signed sets
// the type of both ends and of the value, which decides the order: the bits 0xFFFFFFFF are -1 in
// one kind and 4294967295 in the other.
template <bool Signed>
class RangeFilter : public Filter {
public:
    explicit RangeFilter(const member& m) : Filter(m, rangeOps, 7) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        typedef typename std::conditional<Signed, int32_t, uint32_t>::type T;
        T v;
        if (Signed) {
            int64_t n = 0;
            if (!readSigned(text, &n))
                return nullptr;
            v = T(n);
        } else {
            uint64_t n = 0;
            if (!readUnsigned(text, 10, 0xFFFFFFFFu, &n))
                return nullptr;
            v = T(n);
        }
        return condition(m, [op, v](const void* r, const member& mm) {
            const char* p = static_cast<const char*>(r) + mm.offset;
            T low, high;
            memcpy(&low, p, sizeof low);
            memcpy(&high, p + sizeof low, sizeof high);
            return rangeTest<T>(op, low, high, v);
        });
    }
};

// ---- texts

bool textTest(unsigned op, const string& field, const string& lowered)
{
    // The wanted text comes in already lowered, once for each condition, while the field is
    // lowered here for each record. A negative operator reverses the hit of its positive partner,
    // so exactly one of the two matches a given record.
    string f = lowerAscii(field);
    bool contains = op == FILTER_CONTAINS || op == FILTER_CONTAINS_NOT;
    bool hit = contains ? f.find(lowered) != string::npos : f == lowered;
    return isNegativeOperator(op) ? !hit : hit;
}

class StringFilter : public Filter {
public:
    StringFilter(const member& m, IEnum* names) : Filter(m, textOps, 4, names) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        // This is a comparison of ids: whatever is numbered up to FILTER_IS_NOT passes.
        // Renumbering the operators would change what is accepted here, in EnumFilter and in
        // TextFilter.
        if (op > FILTER_IS_NOT)
            return nullptr;
        string lowered = lowerAscii(text);
        return condition(m, [op, lowered](const void* r, const member& mm) {
            return textTest(op, objectAt<string>(r, mm), lowered);
        });
    }
};

// Tests the name of the stored value, not its number, which is what lets contains work on an
// enumeration.
class EnumFilter : public Filter {
public:
    EnumFilter(const member& m, IEnum* names) : Filter(m, textOps, 4, names) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        if (op > FILTER_IS_NOT)
            return nullptr;
        string lowered = lowerAscii(text);
        Reference<IEnum> names(values);
        return condition(m, [op, lowered, names](const void* r, const member& mm) {
            string name;
            // A value without a name cannot equal or contain the text, so it matches under the
            // negative operators alone. The same holds for each value when no enumeration was
            // given.
            if (!names || !names->name(fieldAt<uint32_t>(r, mm), &name))
                return isNegativeOperator(op);
            return textTest(op, name, lowered);
        });
    }
};

// The field is a bit mask. The text must be one name of the enumeration, spelled exactly, and the
// value of that name is the number of the bit. A name with value 3 gives the mask 8, and a field
// of 12 (binary 1100) contains it.
class SetFilter : public Filter {
public:
    SetFilter(const member& m, IEnum* names) : Filter(m, setOps, 2, names) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        if ((op != FILTER_CONTAINS && op != FILTER_CONTAINS_NOT) || !values)
            return nullptr;
        vector<unsigned int> all;
        values->values(all);
        for (uint32_t i = 0; i < all.size(); ++i) {
            string name;
            if (values->name(all[i], &name) && name == text) {
                // The remainder keeps the shift count below 32, as shifting a 32-bit number by 32
                // or more is undefined.
                uint32_t bit = 1u << (all[i] % 32);
                return condition(m, [op, bit](const void* r, const member& mm) {
                    bool set = (fieldAt<uint32_t>(r, mm) & bit) != 0;
                    return op == FILTER_CONTAINS ? set : !set;
                });
            }
        }
        return nullptr;
    }
};

// ---- booleans

class YesNo : public IEnum {
public:
    void values(vector<unsigned int>& out) override
    {
        out.push_back(0);
        out.push_back(1);
    }
    bool name(unsigned value, string* text) override
    {
        if (value > 1)
            return false;
        // The text pointer may be null, for a caller that just asks whether the value has a name.
        if (text)
            *text = value ? "yes" : "no";
        return true;
    }
};

// 1 for "yes"/"true", 0 for "no"/"false", -1 for anything else.
int readYesNo(const string& word)
{
    if (word == "yes" || word == "true")
        return 1;
    if (word == "no" || word == "false")
        return 0;
    return -1;
}

class BoolFilter : public Filter {
public:
    BoolFilter(const member& m, bool invert) : Filter(m, boolOps, 1, yesNoEnum()), invert(invert) {}
    IFilterCondition* makeCondition(unsigned, const string& text) override
    {
        int read = readYesNo(lowerAscii(text));
        if (read < 0)
            return nullptr;
        // The byte has to equal 0 or 1 itself. With invert set, yes looks for 0 and no looks for
        // 1. The operator is ignored, as this filter offers FILTER_IS alone.
        unsigned char want = (read != 0) != invert ? 1 : 0;
        return condition(
            m, [want](const void* r, const member& mm) { return fieldAt<unsigned char>(r, mm) == want; });
    }
    bool invert;
};

// A yes/no view of a number: yes means that the field equals the constant, no that it holds any
// other value.
class NumFlagFilter : public Filter {
public:
    NumFlagFilter(const member& m, uint32_t constant) : Filter(m, boolOps, 1, yesNoEnum()), constant(constant)
    {}
    IFilterCondition* makeCondition(unsigned, const string& text) override
    {
        int read = readYesNo(text);
        if (read < 0)
            return nullptr;
        // Copied to a local, because naming the field in the lambda would capture this and tie the
        // condition to the filter.
        uint32_t c = constant;
        return condition(m, [c, read](const void* r, const member& mm) {
            // For no, read == 0 is true and reverses the comparison: with the constant 5, a field
            // of 7 gives false != true, which is a match.
            return (fieldAt<uint32_t>(r, mm) == c) != (read == 0);
        });
    }
    uint32_t constant;
};

// ---- addresses

// An address, a network (its first and last address) or "a-b"; host order.
bool readRange(const string& text, uint32_t* first, uint32_t* last)
{
    uint32_t a = 0, mask = 0;
    if (readNetwork(text, &a, &mask)) {
        *first = hostOrder(a & mask);
        *last = hostOrder(a | ~mask);
        return true;
    }
    // Reached when the text did not read as a network. Both sides of the first dash must then read
    // as addresses on their own, and a dash at the very end is refused before that.
    uint32_t dash = text.find('-');
    if (dash == string::npos || dash + 1 == text.size())
        return false;
    uint32_t f = 0, l = 0;
    if (!readIPv4(text.substr(0, dash), &f) || !readIPv4(text.substr(dash + 1), &l))
        return false;
    *first = hostOrder(f);
    *last = hostOrder(l);
    return true;
}

class IpFilter : public Filter {
public:
    explicit IpFilter(const member& m) : Filter(m, inOps, 2) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        uint32_t first = 0, last = 0;
        if (!readRange(text, &first, &last))
            return nullptr;
        bool negate = op == FILTER_NOT_IN;
        return condition(m, [first, last, negate](const void* r, const member& mm) {
            uint32_t f = hostOrder(fieldAt<uint32_t>(r, mm));
            // Both ends belong to the range. Comparing the result with negate by != reverses it
            // for FILTER_NOT_IN; other operators act as FILTER_IN.
            return (first <= f && f <= last) != negate;
        });
    }
};

const unsigned hardNetworkOps[] = {FILTER_IN, FILTER_IS};

// A network condition; with a query message it answers CAST_FILTER_QUERY.
class NetworkCondition : public IFilterCondition {
public:
    NetworkCondition(const member& m, unsigned op, uint32_t a, uint32_t mk, bool query, const nv::message& q)
        : m(m), op(op), a(a), mk(mk), query(query), q(q)
    {}
    void* cast(unsigned id) override
    {
        // Without a query message the id goes on to the base class. The static_cast fixes the type
        // behind the void pointer, so a receiver has to turn it back into IFilterCondition* and
        // nothing else.
        if (id == CAST_FILTER_QUERY && query)
            return static_cast<IFilterCondition*>(this);
        return IFilterCondition::cast(id);
    }
    bool matches(const void* r) override
    {
        // The record holds the address and, four bytes on, its mask. Both stay in stored order,
        // since the tests below are purely bitwise.
        uint32_t A = fieldAt<uint32_t>(r, m), M = fieldAt<uint32_t>(r, member(m.offset + 4, nullptr));
        bool hit;
        if (op == FILTER_IS || op == FILTER_IS_NOT)
            hit = A == a && M == mk;
        else if (op == FILTER_IN || op == FILTER_NOT_IN)
            hit = (A & mk) == a && (mk & (A | ~M)) == (A & mk);
        else
            hit = (A & M) == (a & M) && (M & (a | ~mk)) == (a & M);
        return isNegativeOperator(op) ? !hit : hit;
    }
    nv::message getFilterMessage() override { return q; }

private:
    member m;
    unsigned op;
    uint32_t a, mk;
    bool query;
    nv::message q;
};

class NetworkFilter : public Filter {
public:
    // The packer decides the kind. With one, the filter is hard, offers the two operators of
    // hardNetworkOps and gives its conditions a query message; without one, it offers the six of
    // networkOps and no message.
    NetworkFilter(const member& m, Packer* packer)
        : Filter(m, packer ? hardNetworkOps : networkOps, packer ? 2 : 6), packer(packer)
    {}
    bool isHardFilter() override { return packer.get() != nullptr; }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        uint32_t a = 0, mk = 0;
        if (!offers(op) || !readNetwork(text, &a, &mk) || (a & ~mk) != 0)
            return nullptr;
        // With a packer only "in" and "is" are offered, the two the router applies.
        bool query = packer.get() != nullptr;
        nv::message q;
        if (query) {
            q.setU32(nv::keyOf(STD_QUERY_OP, TAG_U32), op == FILTER_IN ? QUERY_OP_IN : QUERY_OP_IS);
            // The packer reads the field at the member's offset: a record that holds the
            // parsed address and mask there.
            vector<uint32_t> record(m.offset / 4 + 3);
            // The buffer of offset / 4 + 3 words has room for the eight bytes at any offset: for
            // offset 6 it is 4 words, or 16 bytes, and the mask ends at byte 14. The offset need
            // not be a multiple of 4, hence memcpy.
            memcpy(reinterpret_cast<char*>(record.data()) + m.offset, &a, 4);
            memcpy(reinterpret_cast<char*>(record.data()) + m.offset + 4, &mk, 4);
            packer->pack(q, record.data());
        }
        return new NetworkCondition(m, op, a, mk, query, q);
    }
    Reference<Packer> packer;
};

class IpRangeFilter : public Filter {
public:
    explicit IpRangeFilter(const member& m) : Filter(m, ipRangeOps, 4) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        uint32_t first = 0, last = 0;
        if (!offers(op) || !readRange(text, &first, &last))
            return nullptr;
        return condition(m, [op, first, last](const void* r, const member& mm) {
            uint32_t f1 = hostOrder(fieldAt<uint32_t>(r, mm));
            uint32_t f2 = hostOrder(fieldAt<uint32_t>(r, member(mm.offset + 4, nullptr)));
            // In needs the whole field range within the given one. Taking the larger end lets a
            // field whose second address is lower than its first, such as 0, count as the single
            // address f1. Contains goes the other way: the field has to start at or before first
            // and reach at least to last.
            bool hit;
            if (op == FILTER_IN || op == FILTER_NOT_IN)
                hit = f1 >= first && last >= (f1 > f2 ? f1 : f2);
            else
                hit = f1 <= first && first <= f2 && f2 >= last;
            return isNegativeOperator(op) ? !hit : hit;
        });
    }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A MAC prefix in the MAC reader's grammar (blanks skipped, one or two hex digits a byte,
// ":" or "-" between), but 0 to 6 bytes and nothing filled in.
bool readMacPrefix(const string& text, vector<unsigned char>* out)
{
    const char* p = text.c_str();
    // Permits one separator after a byte, and so none at the start and no two in a row. Separators
    // may be left out: 001122 reads as three bytes, and abc as 0xAB and 0x0C. One at the end is
    // accepted, so 00:11: is a prefix of two bytes.
    bool afterByte = false;
    for (uint32_t i = 0; i < text.size();) {
        char c = p[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (hexDigit(c) >= 0) {
            // The vector has to come in empty, since its size is the count of bytes read. A
            // seventh byte makes the whole text invalid.
            if (out->size() == 6)
                return false;
            int v = hexDigit(c);
            if (++i < text.size() && hexDigit(p[i]) >= 0)
                v = v * 16 + hexDigit(p[i++]);
            out->push_back((unsigned char)v);
            afterByte = true;
        } else if ((c == ':' || c == '-') && afterByte) {
            afterByte = false;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

class MacFilter : public Filter {
public:
    explicit MacFilter(const member& m) : Filter(m, inOps, 2) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        vector<unsigned char> prefix;
        if (!readMacPrefix(text, &prefix))
            return nullptr;
        bool negate = op == FILTER_NOT_IN;
        return condition(m, [prefix, negate](const void* r, const member& mm) {
            const vector<unsigned char>& f = objectAt<vector<unsigned char>>(r, mm);
            // An empty field is in the empty prefix and no other, so not-in holds for it with any
            // real prefix. A field of some other length than 0 or 6 matches under neither
            // operator.
            if (f.size() == 0)
                return (prefix.size() == 0) != negate;
            if (f.size() != 6)
                return false;
            // The empty prefix matches each six-byte address and is settled before memcmp, so the
            // data pointer of an empty vector is not passed on.
            bool hit = prefix.size() == 0 || memcmp(f.data(), prefix.data(), prefix.size()) == 0;
            return hit != negate;
        });
    }
};

// ---- wrappers

class OptionalFilter : public IFilter {
public:
    // The member given here is the presence byte, not the value. The inner filter has its own
    // member and reads the value from the same record.
    OptionalFilter(const member& m, IFilter* inner) : m(m), inner(inner) {}
    void getOperators(vector<unsigned int>& out) override { inner->getOperators(out); }
    IEnum* getValueEnum() override { return inner->getValueEnum(); }
    // Stays false even around a hard inner filter, because the condition made below wraps the
    // inner one and does not hand on its query message.
    bool isHardFilter() override { return false; }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        Reference<IFilterCondition> c(inner->makeCondition(op, text));
        if (!c)
            return nullptr;
        bool absent = isNegativeOperator(op);
        return condition(m, [c, absent](const void* r, const member& mm) {
            // A zero byte means that the value is absent: the inner condition is not run, and the
            // record matches under the negative operators alone.
            if (fieldAt<unsigned char>(r, mm) == 0)
                return absent;
            return c->matches(r);
        });
    }
    member m;
    Reference<IFilter> inner;
};

class PassThroughFilter : public IFilter {
public:
    // The condition of the inner filter is returned unwrapped, so its cast and its query message
    // stay reachable. That is why the hard property can be passed on here but not in
    // OptionalFilter.
    PassThroughFilter(const member& m, IFilter* inner) : m(m), inner(inner) {}
    void getOperators(vector<unsigned int>& out) override { inner->getOperators(out); }
    IEnum* getValueEnum() override { return inner->getValueEnum(); }
    bool isHardFilter() override { return inner->isHardFilter(); }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        return inner->makeCondition(op, text);
    }
    member m;
    Reference<IFilter> inner;
};

// ---- more kinds

class TextFilter : public Filter {
public:
    TextFilter(const member& m, IConvertor* convertor, IEnum* names)
        : Filter(m, textOps, 4, names), convertor(convertor)
    {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        if (op > FILTER_IS_NOT || !convertor)
            return nullptr;
        string lowered = lowerAscii(text);
        Reference<IConvertor> c(convertor);
        return condition(m, [op, lowered, c](const void* r, const member& mm) {
            // What is matched is the text the convertor writes, not the stored value, and it is
            // formatted anew for each record. The captured Reference keeps the convertor available
            // to the condition.
            return textTest(op, c->format(static_cast<const char*>(r) + mm.offset), lowered);
        });
    }
    Reference<IConvertor> convertor;
};

class Ip6Filter : public Filter {
public:
    explicit Ip6Filter(const member& m) : Filter(m, inOps, 2) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        IPv6Network net;
        if (!net.parse(text))
            return nullptr;
        bool negate = op == FILTER_NOT_IN;
        return condition(m, [net, negate](const void* r, const member& mm) {
            return net.matches(objectAt<IPv6Address>(r, mm)) != negate;
        });
    }
};

const unsigned network6Ops[] = {FILTER_IN, FILTER_IS, FILTER_NOT_IN};

class Network6Filter : public Filter {
public:
    explicit Network6Filter(const member& m) : Filter(m, network6Ops, 3) {}
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        IPv6Network net;
        if (!net.parse(text))
            return nullptr;
        return condition(m, [net, op](const void* r, const member& mm) {
            const IPv6Network& f = objectAt<IPv6Network>(r, mm);
            // Equality needs the same address and the same prefix length, so a /32 is not the /48
            // that starts at the same address. The other operators ask whether the given network
            // contains the field's network, not the reverse.
            if (op == FILTER_IS)
                return f.address == net.address && f.prefixLength == net.prefixLength;
            return net.contains(f) != (op == FILTER_NOT_IN);
        });
    }
};

// Applies an element filter to a list. Is and is-not on an element appear as contains and
// contains-not on the list, and the element's own contains pair is left out because it would carry
// the same ids. Other operators keep their id and must hold for all elements. The member of the
// element filter counts its offset from the start of one element, not of the record.
class ArrayFilter : public IFilter {
public:
    ArrayFilter(const member& m, IArrayAccessor* accessor, IFilter* element)
        : m(m), accessor(accessor), element(element)
    {}
    void getOperators(vector<unsigned int>& out) override
    {
        vector<unsigned int> inner;
        element->getOperators(inner);
        for (uint32_t i = 0; i < inner.size(); ++i) {
            unsigned op = inner[i];
            if (op == FILTER_CONTAINS || op == FILTER_CONTAINS_NOT)
                continue;
            out.push_back(op == FILTER_IS ? FILTER_CONTAINS : op == FILTER_IS_NOT ? FILTER_CONTAINS_NOT : op);
        }
    }
    IEnum* getValueEnum() override { return element->getValueEnum(); }
    bool isHardFilter() override { return false; }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        // Undoes the renaming of getOperators, since the element filter knows just its own
        // operators.
        unsigned e = op == FILTER_CONTAINS ? FILTER_IS : op == FILTER_CONTAINS_NOT ? FILTER_IS_NOT : op;
        Reference<IFilterCondition> c(element->makeCondition(e, text));
        if (!c)
            return nullptr;
        Reference<IArrayAccessor> a(accessor);
        // Contains needs one matching element, and the other operators need all of them.
        // Contains-not therefore runs is-not on each element, and an empty list satisfies it.
        bool any = op == FILTER_CONTAINS, empty = isNegativeOperator(e);
        return condition(m, [c, a, any, empty](const void* r, const member& mm) {
            const void* list = static_cast<const char*>(r) + mm.offset;
            uint32_t n = a->count(list);
            if (n == 0)
                return empty;
            // One buffer takes the elements in turn. initElement has to run before the first get
            // and destroyElement after the last, so the loop leaves by break; a return there would
            // skip the cleanup.
            vector<unsigned char> buffer(a->elementSize());
            a->initElement(buffer.data());
            bool result = !any;
            for (uint32_t i = 0; i < n; ++i) {
                a->get(list, i, buffer.data());
                // Stops at the first element that settles the answer. For the list 1, 2, 3,
                // contains 2 starts from false and turns true at 2. Less than 3 starts from true
                // and turns false at 3, where the element's false equals any.
                if (c->matches(buffer.data()) == any) {
                    result = any;
                    break;
                }
            }
            a->destroyElement(buffer.data());
            return result;
        });
    }
    member m;
    Reference<IArrayAccessor> accessor;
    Reference<IFilter> element;
};

// Operators of every present filter in order, each once.
void unionOperators(const vector<Reference<IFilter>>& filters, vector<unsigned int>& out)
{
    // Null entries are skipped. Duplicates are looked up in out itself, so an operator the caller
    // had already put there is not added again either.
    for (uint32_t i = 0; i < filters.size(); ++i) {
        if (!filters[i])
            continue;
        vector<unsigned int> ops;
        filters[i]->getOperators(ops);
        for (uint32_t k = 0; k < ops.size(); ++k) {
            bool listed = false;
            for (uint32_t j = 0; j < out.size(); ++j)
                listed = listed || out[j] == ops[k];
            if (!listed)
                out.push_back(ops[k]);
        }
    }
}

bool anyHard(const vector<Reference<IFilter>>& filters)
{
    for (uint32_t i = 0; i < filters.size(); ++i)
        if (filters[i] && filters[i]->isHardFilter())
            return true;
    return false;
}

// One field with several representations, each described by the member, convertor and filter at
// the same index. The first filter that accepts the text decides which representation is tested.
// Later ones are not tried, not even for records in which the chosen one is unset.
class AltFilter : public IFilter {
public:
    AltFilter(const vector<member>& members, const vector<Reference<IConvertor>>& convertors,
              const vector<Reference<IFilter>>& filters)
        : members(members), convertors(convertors), filters(filters)
    {}
    void getOperators(vector<unsigned int>& out) override { unionOperators(filters, out); }
    IEnum* getValueEnum() override { return nullptr; }
    bool isHardFilter() override { return anyHard(filters); }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        for (uint32_t i = 0; i < filters.size(); ++i) {
            // An entry takes part when all three vectors reach it and its filter and convertor are
            // present. Skipping keeps the indexes aligned.
            if (!filters[i] || i >= members.size() || i >= convertors.size() || !convertors[i])
                continue;
            Reference<IFilterCondition> c(filters[i]->makeCondition(op, text));
            if (!c)
                continue;
            Reference<IConvertor> conv(convertors[i]);
            bool negate = isNegativeOperator(op);
            return condition(members[i], [c, conv, negate](const void* r, const member& mm) {
                // isSet gets the address of the value, while the inner condition gets the whole
                // record and adds its own offset. An unset value counts as no match, which the
                // negative operators turn into true.
                if (!conv->isSet(static_cast<const char*>(r) + mm.offset))
                    return negate;
                return c->matches(r);
            });
        }
        return nullptr;
    }
    vector<member> members;
    vector<Reference<IConvertor>> convertors;
    vector<Reference<IFilter>> filters;
};

// Here the record says which filter applies: its selector field holds a number, which is looked up
// in selectorValues, and the filter at the same index tests the record. The conditions of all
// filters are therefore built in advance, where AltFilter settles on one.
class SelectorAltFilter : public IFilter {
public:
    SelectorAltFilter(const member& selector, const vector<Reference<IFilter>>& filters,
                      const vector<unsigned int>& selectorValues)
        : selector(selector), filters(filters), selectorValues(selectorValues)
    {}
    void getOperators(vector<unsigned int>& out) override { unionOperators(filters, out); }
    IEnum* getValueEnum() override { return nullptr; }
    bool isHardFilter() override { return anyHard(filters); }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        vector<Reference<IFilterCondition>> subs;
        // One entry is pushed for each selector value, null where there is no filter or where it
        // refused the text, so that subs and values can share an index in the test.
        for (uint32_t i = 0; i < selectorValues.size(); ++i)
            subs.push_back(i < filters.size() && filters[i] ? filters[i]->makeCondition(op, text) : nullptr);
        vector<unsigned int> values(selectorValues);
        bool negate = isNegativeOperator(op);
        return condition(selector, [subs, values, negate](const void* r, const member& mm) {
            uint32_t v = fieldAt<uint32_t>(r, mm);
            // The first equal selector value wins. A number that is not listed, or one whose
            // condition is null, matches under the negative operators alone.
            for (uint32_t i = 0; i < values.size(); ++i)
                if (values[i] == v)
                    return subs[i] ? subs[i]->matches(r) : negate;
            return negate;
        });
    }
    member selector;
    vector<Reference<IFilter>> filters;
    vector<unsigned int> selectorValues;
};

}  // namespace

IEnum* yesNoEnum()
{
    return new YesNo;
}

IFilter* numberFilter(const member& m, unsigned radix, IEnum* names)
{
    return new NumberFilter(m, radix, names);
}
IFilter* integerFilter(const member& m)
{
    return new IntegerFilter(m);
}
IFilter* bigNumberFilter(const member& m)
{
    return new BigNumberFilter(m);
}
IFilter* rangeFilter(const member& m)
{
    return new RangeFilter<false>(m);
}
IFilter* integerRangeFilter(const member& m)
{
    return new RangeFilter<true>(m);
}
IFilter* stringFilter(const member& m, IEnum* names)
{
    return new StringFilter(m, names);
}
// Null when passwords are hidden: without a filter no condition can be made whose matches would
// tell what the field holds.
IFilter* secretFilter(const member& m, bool passwordsHidden)
{
    return passwordsHidden ? nullptr : stringFilter(m, nullptr);
}
IFilter* enumFilter(const member& m, IEnum* names)
{
    return new EnumFilter(m, names);
}
IFilter* setFilter(const member& m, IEnum* names)
{
    return new SetFilter(m, names);
}
IFilter* boolFilter(const member& m, bool invert)
{
    return new BoolFilter(m, invert);
}
IFilter* numFlagFilter(const member& m, uint32_t constant)
{
    return new NumFlagFilter(m, constant);
}
IFilter* ipFilter(const member& m)
{
    return new IpFilter(m);
}
IFilter* networkFilter(const member& m)
{
    return new NetworkFilter(m, nullptr);
}
IFilter* networkFilter(const member& m, Packer* hardFilter)
{
    return new NetworkFilter(m, hardFilter);
}
IFilter* ipRangeFilter(const member& m)
{
    return new IpRangeFilter(m);
}
IFilter* macFilter(const member& m)
{
    return new MacFilter(m);
}
// A null inner filter gives null, so the result of a factory that may return none, such as
// secretFilter, can be passed straight in.
IFilter* optionalFilter(const member& m, IFilter* inner)
{
    return inner ? new OptionalFilter(m, inner) : nullptr;
}
IFilter* passThroughFilter(const member& m, IFilter* inner)
{
    return inner ? new PassThroughFilter(m, inner) : nullptr;
}
IFilter* textFilter(const member& m, IConvertor* convertor, IEnum* names)
{
    return new TextFilter(m, convertor, names);
}
IFilter* ip6Filter(const member& m)
{
    return new Ip6Filter(m);
}
IFilter* network6Filter(const member& m)
{
    return new Network6Filter(m);
}
IFilter* arrayFilter(const member& m, IArrayAccessor* accessor, IFilter* elementFilter)
{
    // Whichever part was given goes into a local Reference, so that its ownership passes on this
    // path just as it does when ArrayFilter stores both.
    if (!elementFilter || !accessor) {
        Reference<IFilter> drop(elementFilter);
        Reference<IArrayAccessor> dropAccessor(accessor);
        return nullptr;
    }
    return new ArrayFilter(m, accessor, elementFilter);
}
IFilter* altFilter(const vector<member>& members, const vector<Reference<IConvertor>>& convertors,
                   const vector<Reference<IFilter>>& filters)
{
    return new AltFilter(members, convertors, filters);
}
IFilter* selectorAltFilter(const member& selector, const vector<Reference<IFilter>>& filters,
                           const vector<unsigned int>& selectorValues)
{
    return new SelectorAltFilter(selector, filters, selectorValues);
}
// The text is brought to the stored scale once, and records are then compared as integers: with a
// scale of 100, the text 1.25 becomes 125. A scale of 0 is taken as 1.
IFilter* fixedPointFilter(const member& m, uint32_t scale)
{
    return new ConvertedNumberFilter<int32_t, false>(
        m, fixedPointConvertor(scale ? scale : 1, INT32_MIN, INT32_MAX, 0));
}
IFilter* intervalFilter(const member& m, uint32_t divisor)
{
    // The bounds leave the full 32-bit range open, and a divisor of 0 becomes 1 before it reaches
    // the convertor.
    return new ConvertedNumberFilter<uint32_t, false>(
        m, intervalConvertor(0, 0xFFFFFFFFu, divisor ? divisor : 1));
}
// The text is an interval but the field is a moment, so true for Age turns the field into its
// distance from the current uptime before the two are compared.
IFilter* ageFilter(const member& m)
{
    return new ConvertedNumberFilter<uint32_t, true>(m, intervalConvertor(0, 0xFFFFFFFFu, 1));
}
