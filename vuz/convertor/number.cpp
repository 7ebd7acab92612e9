/*
 * Turns numbers, fixed point values and number ranges into text and back, for values stored as raw
 * memory in records. Each convertor reads the value through an untyped pointer, so the memory must
 * have exactly the type that convertor expects. In the parsing methods text is first read into a
 * local, and the record is written only when the reading succeeds, so bad text leaves the old
 * value in place. Limits are not applied by parse, so a caller that wants a validity test has to
 * call check first. The functions at the end create the convertors.
 */
#include "vuz/convertor/number.h"

#include <ctype.h>
#include <string.h>

#include "vuz/convertor/text_util.h"

string number2string(unsigned value, unsigned radix)
{
    // Hexadecimal comes out in lower case and without a prefix: 255 gives "ff".
    return cformat(radix == 16 ? "%x" : "%u", value);
}

string integer2string(int value)
{
    return cformat("%d", value);
}

bool numPairLess(const NumberPair* a, const NumberPair* b)
{
    // The second number only breaks ties: {1, 9} sorts before {2, 0}, and {1, 3} before {1, 9}.
    if (a->first != b->first)
        return a->first < b->first;
    return a->second < b->second;
}

string unit2string(uint32_t value)
{
    // Small values leave early. This also catches 0, which divides evenly by everything and would
    // otherwise be written as "0M".
    if (value < 1000)
        return cformat("%u", value);
    // The larger unit is tried first, and a unit is used only when nothing is lost: 2000000 gives
    // "2M", 1500000 gives "1500k" and 1234567 stays in plain digits. string2unit therefore reads
    // back the same number.
    if (value % 1000000 == 0)
        return cformat("%uM", value / 1000000);
    if (value % 1000 == 0)
        return cformat("%uk", value / 1000);
    return cformat("%u", value);
}

// Reads what unit2string writes, with the suffix in either case. The result is stored only on
// success, so *out keeps its value when false is returned.
bool string2unit(const string& text, uint32_t* out)
{
    string digits(text);
    uint32_t multiple = 1;
    uint32_t limit = 0xFFFFFFFFu;
    if (!text.empty()) {
        char last = text[text.size() - 1];
        if (last == 'k' || last == 'K') {
            multiple = 1000;
            // The largest count of thousands that fits 32 bits: 4294967 * 1000 = 4294967000, while
            // 4294968 * 1000 would pass 4294967295 and wrap.
            limit = 4294967;
        } else if (last == 'm' || last == 'M') {
            multiple = 1000000;
            // The same bound for millions: 4294 * 1000000 = 4294000000 fits, 4295 * 1000000 does
            // not.
            limit = 4294;
        }
        if (multiple != 1)
            digits.resize(text.size() - 1);
    }
    uint32_t n = 0;
    // The limit is tested before the multiplication, because a wrapped product could no longer be
    // recognised.
    if (!readU32(digits, 10, &n) || n > limit)
        return false;
    *out = n * multiple;
    return true;
}

namespace {

inline int32_t i32(const void* v)
{
    return *static_cast<const int32_t*>(v);
}
inline uint32_t u32(const void* v)
{
    return *static_cast<const uint32_t*>(v);
}
// 64-bit values of descriptor records may lie on 4-byte boundaries: copied, never
// loaded or stored through a 64-bit pointer.
inline uint64_t u64(const void* v)
{
    uint64_t n;
    memcpy(&n, v, sizeof n);
    return n;
}
inline void setU64(void* v, uint64_t n)
{
    memcpy(v, &n, sizeof n);
}

class IntegerConvertor : public IConvertor {
public:
    // INT32_MAX as the default means that none was given, and the minimum takes its place.
    IntegerConvertor(int32_t minimum, int32_t maximum, int32_t unset, int32_t def)
        : minimum(minimum), maximum(maximum), unset(unset), def(def == INT32_MAX ? minimum : def)
    {}
    string format(const void* value) override
    {
        int32_t v = i32(value);
        // The default is kept inside the bounds on purpose: routers send it that way.
        if (v == def) {
            // Only a value equal to the default is moved. With bounds 1 to 10 and default 0, a
            // stored 0 is shown as "1", but a stored 11 is still shown as "11".
            if (v < minimum)
                v = minimum;
            if (v > maximum)
                v = maximum;
        }
        return integer2string(v);
    }
    void parse(void* value, const string& text) override
    {
        int32_t v = 0;
        // No bounds test here: a readable number outside the limits is stored, and only check()
        // refuses it.
        if (readI32(text, &v))
            *static_cast<int32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        int32_t v = 0;
        return readI32(text, &v) && v >= minimum && v <= maximum;
    }
    bool isSet(const void* value) override { return i32(value) != unset; }
    void setDefault(void* value) override { *static_cast<int32_t*>(value) = def; }
    void setUnset(void* value) override { *static_cast<int32_t*>(value) = unset; }
    string describe() override
    {
        if (minimum == INT32_MIN && maximum == INT32_MAX)
            return "integer";
        // The limit is named by the number just below it: minimum 1 without an upper bound reads
        // "integer greater than 0".
        if (maximum == INT32_MAX)
            return cformat("integer greater than %d",
                           static_cast<int32_t>(static_cast<uint32_t>(minimum) - 1));
        // The misspelling is the router's own text and is kept.
        return cformat("ingeger in range [%d;%d]", minimum, maximum);
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return i32(a) < i32(b); }
    int32_t category(const void* value) override
    {
        int32_t v = i32(value);
        // Negative numbers share the category of 0, since the category function takes an unsigned
        // value.
        return decadeCategory(v < 0 ? 0 : static_cast<uint64_t>(v));
    }
    string categoryName(const void* value) override
    {
        int32_t c = category(value);
        // -1 marks the open-ended top category, so it needs a text of its own. The other
        // categories are named by their number.
        return c == -1 ? string("more than 10000") : cformat("%d", c);
    }

private:
    int32_t minimum, maximum, unset, def;
};

string radixName(unsigned radix)
{
    switch (radix) {
    case 10:
        return "decimal";
    case 16:
        return "hexadecimal";
    case 2:
        return "binary";
    default:
        // Any other radix is named by its number, so 8 reads "8 base".
        return cformat("%d base", static_cast<int>(radix));
    }
}

class NumberConvertor : public IConvertor {
public:
    NumberConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, uint32_t unset, uint32_t def)
        : radix(radix), minimum(minimum), maximum(maximum), unset(unset), def(def)
    {}
    string format(const void* value) override
    {
        uint32_t v = u32(value);
        // A default outside the bounds is shown as the minimum, even when it lies above the
        // maximum; IntegerConvertor picks the nearer bound instead. With bounds 1 to 100 and
        // default 0, a stored 0 is shown as 1. Other values outside the bounds are shown
        // unchanged.
        if (v == def && (v < minimum || v > maximum))
            v = minimum;
        return number2string(v, radix);
    }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (readU32(text, radix, &v))
            *static_cast<uint32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        // The radix is tested first, so an unsupported one makes every text invalid before the
        // reading is tried.
        return validRadix() && readU32(text, radix, &v) && v >= minimum && v <= maximum;
    }
    bool isSet(const void* value) override { return u32(value) != unset; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = def; }
    void setUnset(void* value) override { *static_cast<uint32_t*>(value) = unset; }
    string describe() override
    {
        string r = radixName(radix);
        if (minimum == 0 && maximum == 0xFFFFFFFFu)
            return cformat("%s number", r.c_str());
        // The largest 32-bit value stands for no upper limit. Minimum 0 has already returned
        // above, so minimum - 1 cannot wrap here.
        if (maximum == 0xFFFFFFFFu)
            return cformat("%s number greater than %d", r.c_str(), static_cast<int32_t>(minimum - 1));
        return cformat("%s number in range [%d;%d]", r.c_str(), static_cast<int32_t>(minimum),
                       static_cast<int32_t>(maximum));
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
    int32_t category(const void* value) override { return decadeCategory(u32(value)); }
    string categoryName(const void* value) override
    {
        int32_t c = category(value);
        return c == -1 ? string("more than 10000") : cformat("%d", c);
    }

private:
    // strtoull knows bases 2 to 36 only (0 would guess one).
    bool validRadix() const { return radix >= 2 && radix <= 36; }
    unsigned radix;
    uint32_t minimum, maximum, unset, def;
};

// Describes the limits of a 32-bit or a 64-bit convertor. The last argument is the largest value
// of the type: a maximum equal to it counts as no limit, and it also selects the width the numbers
// are printed with. Minimum 10 without an upper limit gives "number greater than 9".
string boundsText(const char* noun, uint64_t minimum, uint64_t maximum, uint64_t all)
{
    if (minimum == 0 && maximum == all)
        return noun;
    if (maximum == all) {
        if (all == 0xFFFFFFFFu)
            return cformat("%s greater than %d", noun,
                           static_cast<int32_t>(static_cast<uint32_t>(minimum) - 1));
        return cformat("%s greater than %lld", noun, static_cast<long long>(minimum - 1));
    }
    if (all == 0xFFFFFFFFu)
        return cformat("%s in range [%d;%d]", noun, static_cast<int32_t>(minimum),
                       static_cast<int32_t>(maximum));
    return cformat("%s in range [%lld;%lld]", noun, static_cast<long long>(minimum),
                   static_cast<long long>(maximum));
}

// Each category is the inclusive upper bound of its group: 1000 falls in 1000, 1001 in 1000000,
// and whatever is above 1000000000 in -1. The bounds must stay the same as in unitCategoryName, or
// rows would be grouped under a wrong heading.
int32_t unitCategory(uint64_t v)
{
    if (v <= 1000)
        return 1000;
    if (v <= 1000000)
        return 1000000;
    if (v <= 1000000000)
        return 1000000000;
    return -1;
}

string unitCategoryName(uint64_t v)
{
    if (v <= 1000)
        return "1k";
    if (v <= 1000000)
        return "1M";
    if (v <= 1000000000)
        return "1G";
    // Names the open-ended group, which unitCategory numbers -1.
    return "10G";
}

class UnitConvertor : public IConvertor {
public:
    UnitConvertor(uint32_t minimum, uint32_t maximum) : minimum(minimum), maximum(maximum) {}
    string format(const void* value) override { return unit2string(u32(value)); }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (string2unit(text, &v))
            *static_cast<uint32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return string2unit(text, &v);
    }
    // Zero is both the default and the unset value, so a freshly defaulted field counts as not
    // set.
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = 0; }
    string describe() override { return boundsText("number", minimum, maximum, 0xFFFFFFFFu); }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
    int32_t category(const void* value) override { return unitCategory(u32(value)); }
    string categoryName(const void* value) override { return unitCategoryName(u32(value)); }

private:
    uint32_t minimum, maximum;
};

// The 64-bit counterpart of string2unit, with G as a further suffix. The number is compared with
// UINT64_MAX / multiple before multiplying, so with G it may be at most 18446744073. *out is
// written only on success.
bool readBigUnit(const string& text, uint64_t* out)
{
    if (text.empty())
        return false;
    uint64_t multiple = 1;
    // The cast matters: toupper is undefined for negative values, which a plain char can have for
    // bytes above 127.
    char last = static_cast<char>(toupper(static_cast<unsigned char>(text[text.size() - 1])));
    if (last == 'K')
        multiple = 1000;
    else if (last == 'M')
        multiple = 1000000;
    else if (last == 'G')
        multiple = 1000000000;
    string digits = multiple == 1 ? text : text.substr(0, text.size() - 1);
    uint64_t n = 0;
    // Numbers beyond 64 bits are refused rather than wrapped.
    if (!readDigits64(digits, &n) || digits.size() > 20 || n > UINT64_MAX / multiple)
        return false;
    // Twenty digits may or may not fit 64 bits. Strings of equal length compare like the numbers
    // they spell, so 18446744073709551616 is found too large without any arithmetic.
    if (digits.size() == 20 && digits.compare("18446744073709551615") > 0)
        return false;
    *out = n * multiple;
    return true;
}

class BigUnitConvertor : public IConvertor {
public:
    BigUnitConvertor(uint64_t minimum, uint64_t maximum) : minimum(minimum), maximum(maximum) {}
    string format(const void* value) override
    {
        unsigned long long v = u64(value);
        // As in unit2string, this keeps 0 from being written with a unit.
        if (v < 1000)
            return cformat("%llu", v);
        // Units are tried from the largest down, and only for exact multiples: 3000000000 gives
        // "3G", 1500000000 gives "1500M" and 1500 stays "1500".
        if (v > 999999999 && v % 1000000000 == 0)
            return cformat("%lluG", v / 1000000000);
        if (v > 999999 && v % 1000000 == 0)
            return cformat("%lluM", v / 1000000);
        if (v % 1000 == 0)
            return cformat("%lluk", v / 1000);
        return cformat("%llu", v);
    }
    void parse(void* value, const string& text) override
    {
        uint64_t v = 0;
        if (readBigUnit(text, &v))
            setU64(value, v);
    }
    bool check(const string& text) override
    {
        uint64_t v = 0;
        return readBigUnit(text, &v);
    }
    bool isSet(const void* value) override { return u64(value) != 0; }
    void setDefault(void* value) override { setU64(value, 0); }
    string describe() override { return boundsText("number", minimum, maximum, UINT64_MAX); }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u64(a) < u64(b); }
    int32_t category(const void* value) override { return unitCategory(u64(value)); }
    string categoryName(const void* value) override { return unitCategoryName(u64(value)); }

private:
    uint64_t minimum, maximum;
};

// Reads a plain 64-bit number without suffixes. Leading zeros do not count towards the length, so
// a long text such as 25 zeros followed by 42 is still within the limit.
bool readBig(const string& text, uint64_t* out)
{
    uint64_t n = 0;
    if (!readDigits64(text, &n))
        return false;
    // Refuse what does not fit 64 bits: strip leading zeros, then compare digits.
    uint32_t first = 0;
    // Stops before the last character, so "000" keeps one digit.
    while (first + 1 < text.size() && text[first] == '0')
        ++first;
    uint32_t digits = text.size() - first;
    // More than 20 digits cannot fit, fewer always do, and exactly 20 are decided by comparing the
    // text with the largest 64-bit number.
    if (digits > 20 || (digits == 20 && text.substr(first).compare("18446744073709551615") > 0))
        return false;
    *out = n;
    return true;
}

class BigNumberConvertor : public IConvertor {
public:
    BigNumberConvertor(uint64_t minimum, uint64_t maximum, uint64_t unset)
        : minimum(minimum), maximum(maximum), unset(unset)
    {}
    string format(const void* value) override
    {
        uint64_t v = u64(value);
        // An unset value outside the bounds is shown as the minimum, as routers expect.
        if (v == unset && (v < minimum || v > maximum))
            v = minimum;
        return cformat("%llu", static_cast<unsigned long long>(v));
    }
    void parse(void* value, const string& text) override
    {
        uint64_t v = 0;
        if (readBig(text, &v))
            setU64(value, v);
    }
    bool check(const string& text) override
    {
        uint64_t v = 0;
        return readBig(text, &v) && v >= minimum && v <= maximum;
    }
    bool isSet(const void* value) override { return u64(value) != unset; }
    // There is no separate default: a defaulted field holds the unset value, and isSet() answers
    // false for it.
    void setDefault(void* value) override { setU64(value, unset); }
    string describe() override { return boundsText("number", minimum, maximum, UINT64_MAX); }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u64(a) < u64(b); }

private:
    uint64_t minimum, maximum, unset;
};

// The record holds a whole number of 1/divisor parts: with divisor 100, a stored 1234 is shown as
// "12.34". The limits given to the constructor are in these stored parts too, not in the units
// shown.
class FixedPointConvertor : public IConvertor {
public:
    // A divisor of 0 becomes 1, which keeps the division and remainder in format() defined.
    FixedPointConvertor(uint32_t divisor, int32_t minimum, int32_t maximum, unsigned char trim)
        : divisor(divisor ? divisor : 1), minimum(minimum), maximum(maximum), trim(trim)
    {}
    string format(const void* value) override
    {
        int32_t v = i32(value);
        // The magnitude in unsigned arithmetic: |INT32_MIN| does not fit an int.
        uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        // The sign is written separately because the whole part may be 0: with divisor 100, -5
        // must give "-0.05", and a zero carries no sign.
        string text = v < 0 ? string("-") : string();
        text += cformat("%u", m / divisor);
        int width = fractionWidth(divisor);
        // A divisor of 1 has no fraction: "5.0" could not be read back.
        if (width == 0)
            return text;
        // Zero padding keeps the digits in their place: with width 2 a remainder of 5 becomes
        // ".05", not ".5".
        text += cformat(".%0*u", width, m % divisor);
        if (trim) {
            uint32_t n = text.size();
            // The loop ends at the point at the latest, so zeros of the whole part survive:
            // "12.50" becomes "12.5", and "10.00" becomes "10." and then loses its point.
            while (n > 0 && text[n - 1] == '0')
                --n;
            if (n > 0 && text[n - 1] == '.')
                --n;
            text.resize(n);
        }
        return text;
    }
    void parse(void* value, const string& text) override
    {
        int32_t v = 0;
        if (read(text, &v))
            *static_cast<int32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        int32_t v = 0;
        return read(text, &v) && v >= minimum && v <= maximum;
    }
    bool isSet(const void* value) override { return i32(value) != 0; }
    void setDefault(void* value) override { *static_cast<int32_t*>(value) = 0; }
    string describe() override { return "fixed point decimal"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return i32(a) < i32(b); }

private:
    bool read(const string& text, int32_t* out)
    {
        int64_t v = 0;
        // The number is read in 64 bits so that one too large for the record is refused instead of
        // cut to 32 bits.
        if (!readDecimal(text, divisor, &v) || v < INT32_MIN || v > INT32_MAX)
            return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    uint32_t divisor;
    int32_t minimum, maximum;
    unsigned char trim;
};

class NumberRangeConvertor : public IConvertor {
public:
    NumberRangeConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, unsigned char unit)
        : radix(radix), minimum(minimum), maximum(maximum), unit(unit)
    {}
    string format(const void* value) override
    {
        const NumberPair* p = static_cast<const NumberPair*>(value);
        // A range of one number is written as that number alone, and read() turns a single number
        // back into two equal ends.
        if (p->first == p->second)
            return one(p->first);
        return concat(one(p->first), "-", one(p->second));
    }
    void parse(void* value, const string& text) override
    {
        NumberPair p = {0, 0};
        if (read(text, &p))
            *static_cast<NumberPair*>(value) = p;
    }
    bool check(const string& text) override
    {
        NumberPair p = {0, 0};
        if (!read(text, &p) || p.first < minimum)
            return false;
        // A maximum of 0 means no upper limit, not that only 0 is allowed.
        if (maximum != 0 && p.second > maximum)
            return false;
        // Reversed ends are refused, except that 0 as the second number stands for an open end
        // when there is no maximum. With minimum 1 and maximum 0, "5-0" passes and "5-3" does not.
        if (p.second < p.first && !(p.second == 0 && maximum == 0))
            return false;
        return true;
    }
    bool isSet(const void* value) override
    {
        const NumberPair* p = static_cast<const NumberPair*>(value);
        // The full allowed range counts as not set, and setDefault() stores exactly that.
        return p->first != minimum || p->second != maximum;
    }
    void setDefault(void* value) override
    {
        NumberPair* p = static_cast<NumberPair*>(value);
        p->first = minimum;
        p->second = maximum;
    }
    string describe() override
    {
        if (minimum == 0 && maximum == 0xFFFFFFFFu)
            return "range";
        if (maximum == 0xFFFFFFFFu)
            return cformat("range greater than %d", static_cast<int32_t>(minimum - 1));
        return cformat("range in [%d;%d]", static_cast<int32_t>(minimum), static_cast<int32_t>(maximum));
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return numPairLess(static_cast<const NumberPair*>(a), static_cast<const NumberPair*>(b));
    }

private:
    // Must stay the counterpart of number(): both choose by unit first, and the radix plays no
    // part once unit is set.
    string one(uint32_t v) { return unit ? unit2string(v) : number2string(v, radix); }
    bool number(const string& text, uint32_t* out)
    {
        if (unit)
            return string2unit(text, out);
        if (radix < 2 || radix > 36)
            return false;
        return readU32(text, radix, out);
    }
    bool read(const string& text, NumberPair* out)
    {
        uint32_t dash = text.find('-');
        if (dash == string::npos) {
            if (!number(text, &out->first))
                return false;
            out->second = out->first;
            return true;
        }
        // A dash with nothing after it is refused, so an open end cannot be written as "5-".
        if (dash + 1 == text.size())
            return false;
        // Each side may have its own suffix in unit mode: "1k-2M" gives 1000 and 2000000. The
        // first number may already be stored when the second fails, which is why callers pass a
        // local pair.
        return number(text.substr(0, dash), &out->first) && number(text.substr(dash + 1), &out->second);
    }
    unsigned radix;
    uint32_t minimum, maximum;
    unsigned char unit;
};

// The layout of the range in the record: the convertor below casts the value pointer to it, so the
// order and the types of the fields must not change.
struct IntPair {
    int32_t low;
    int32_t high;
};

// Signed ranges are separated by ".." because a "-" may be the sign of either end, as in "-5..-1".
class IntegerRangeConvertor : public IConvertor {
public:
    IntegerRangeConvertor(int32_t minimum, int32_t maximum) : minimum(minimum), maximum(maximum) {}
    string format(const void* value) override
    {
        const IntPair* p = static_cast<const IntPair*>(value);
        if (p->low == p->high)
            return cformat("%d", p->low);
        return cformat("%d..%d", p->low, p->high);
    }
    void parse(void* value, const string& text) override
    {
        IntPair p = {0, 0};
        if (read(text, &p))
            *static_cast<IntPair*>(value) = p;
    }
    bool check(const string& text) override
    {
        IntPair p = {0, 0};
        // Low is tested against the minimum and high against the maximum; with high >= low this
        // keeps both ends inside the bounds.
        return read(text, &p) && p.high >= p.low && p.low >= minimum && p.high <= maximum;
    }
    bool isSet(const void* value) override
    {
        const IntPair* p = static_cast<const IntPair*>(value);
        return p->low != minimum || p->high != maximum;
    }
    void setDefault(void* value) override
    {
        IntPair* p = static_cast<IntPair*>(value);
        p->low = minimum;
        p->high = maximum;
    }
    string describe() override
    {
        if (minimum == INT32_MIN && maximum == INT32_MAX)
            return "range";
        if (maximum == INT32_MAX)
            return cformat("range greater than %d", static_cast<int32_t>(static_cast<uint32_t>(minimum) - 1));
        return cformat("range in [%d;%d]", minimum, maximum);
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const IntPair* x = static_cast<const IntPair*>(a);
        const IntPair* y = static_cast<const IntPair*>(b);
        if (x->low != y->low)
            return x->low < y->low;
        return x->high < y->high;
    }

private:
    bool read(const string& text, IntPair* out)
    {
        uint32_t p = text.find('.');
        if (p == string::npos) {
            if (!readI32(text, &out->low))
                return false;
            out->high = out->low;
            return true;
        }
        // "low..high": the low ends exactly at the first ".", a second "." follows, and
        // the high is the whole rest.
        if (p + 2 >= text.size() || text[p + 1] != '.')
            return false;
        // In "-5..10" the first point is at index 2, so the low is "-5" and the high starts at
        // index 4. As in the unsigned range, low may be written even though high then fails.
        return readI32(text.substr(0, p), &out->low) && readI32(text.substr(p + 2), &out->high);
    }
    int32_t minimum, maximum;
};

}  // namespace

IConvertor* integerConvertor(int32_t minimum, int32_t maximum, int32_t unset, int32_t defaultValue)
{
    return new IntegerConvertor(minimum, maximum, unset, defaultValue);
}
IConvertor* numberConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, uint32_t unset,
                            uint32_t defaultValue)
{
    return new NumberConvertor(radix, minimum, maximum, unset, defaultValue);
}
IConvertor* unitConvertor(uint32_t minimum, uint32_t maximum)
{
    return new UnitConvertor(minimum, maximum);
}
IConvertor* bigUnitConvertor(uint64_t minimum, uint64_t maximum)
{
    return new BigUnitConvertor(minimum, maximum);
}
// The unset value doubles as the default, and it may lie outside the bounds.
IConvertor* bigNumberConvertor(uint64_t minimum, uint64_t maximum, uint64_t unset)
{
    return new BigNumberConvertor(minimum, maximum, unset);
}
IConvertor* fixedPointConvertor(uint32_t divisor, int32_t minimum, int32_t maximum, unsigned char trim)
{
    return new FixedPointConvertor(divisor, minimum, maximum, trim);
}
// A non-zero unit switches both reading and writing to the k and M suffixes, and the radix is then
// ignored.
IConvertor* numberRangeConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, unsigned char unit)
{
    return new NumberRangeConvertor(radix, minimum, maximum, unit);
}
IConvertor* integerRangeConvertor(int32_t minimum, int32_t maximum)
{
    return new IntegerRangeConvertor(minimum, maximum);
}
