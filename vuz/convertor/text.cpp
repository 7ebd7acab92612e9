/*
 * Converts record fields that hold a string, a 32-bit id, a list of numbers or a list of ranges to
 * display text and back, and checks, orders and groups them for tables. The factory functions at
 * the end choose the class; its methods take the field as an untyped pointer, so the choice must
 * match what the record really holds. String kinds derive from TextConvertor and replace the steps
 * that differ. The list kinds send both parse and check through one private read, so the two agree
 * on syntax, and text that read refuses leaves the field empty. Natural order and version numbers
 * are free functions that the less and order methods call.
 */
#include "vuz/convertor/text.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/address.h"
#include "foundation/text_builder.h"
#include "foundation/vector.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/display_only.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text_util.h"

namespace {

// Bytes compared as signed characters, then the shorter first: -1, 0 or 1.
int32_t plainOrder(const char* a, uint32_t na, const char* b, uint32_t nb)
{
    uint32_t n = na < nb ? na : nb;
    for (uint32_t i = 0; i < n; ++i) {
        // The explicit cast fixes the order whatever the sign of plain char is: bytes from 0x80 up
        // count as negative, so non-ASCII letters sort before all ASCII ones.
        signed char x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na == nb ? 0 : na < nb ? -1 : 1;
}

bool plainLess(const char* a, uint32_t na, const char* b, uint32_t nb)
{
    return plainOrder(a, na, b, nb) < 0;
}

// Zeros are passed over, so a number starts at its first significant digit: "a007" gives 3 and
// "a7" gives 1. The result 0xFFFFFFFF means there is no digit from 1 to 9, which is also the
// answer for "a0" and for an empty text.
uint32_t firstNonZeroDigit(const char* s, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (s[i] >= '1' && s[i] <= '9')
            return i;
    return 0xFFFFFFFFu;
}

// Decimal digits at s (at most n), saturating at 0xFFFFFFFF as strtoul does on Windows.
uint32_t readNumber(const char* s, uint32_t n, uint32_t* used)
{
    uint64_t v = 0;
    uint32_t i = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
        // Clamping at every digit, not once at the end, keeps v * 10 + 9 far inside 64 bits
        // however long the run of digits is. The loop still walks over the remaining digits, so
        // used covers the whole run.
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
        ++i;
    }
    *used = i;
    return static_cast<uint32_t>(v);
}

// -1, 0 or 1. Every step treats a and b alike, so the order of b and a is the opposite:
// one pass answers what two calls of a less would.
int32_t naturalOrderAt(const char* a, uint32_t na, const char* b, uint32_t nb)
{
    // Iterative over the rests that follow equal numbers.
    for (;;) {
        // "ether2" against "ether10": both numbers start at index 5, the prefixes match, and 2 <
        // 10 gives -1, where a plain comparison would put "ether10" first.
        uint32_t i = firstNonZeroDigit(a, na), j = firstNonZeroDigit(b, nb);
        // Numbers are compared only when both start at the same index. "a07" and "a7" start at 2
        // and 1, so they fall to plain order and "a07" comes first. This is also the way out of
        // the loop, since a rest with no number left, even an empty one, ends here.
        if (i == 0xFFFFFFFFu || j == 0xFFFFFFFFu || i != j)
            return plainOrder(a, na, b, nb);
        // The prefixes have equal length and hold no digit from 1 to 9, but they may hold zeros,
        // which are compared here as ordinary characters.
        for (uint32_t k = 0; k < i; ++k) {
            signed char x = static_cast<signed char>(a[k]), y = static_cast<signed char>(b[k]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        uint32_t ua = 0, ub = 0;
        uint32_t x = readNumber(a + i, na - i, &ua), y = readNumber(b + j, nb - j, &ub);
        // A saturated value no longer tells two long numbers apart: 5000000000 and 6000000000 both
        // read as 0xFFFFFFFF and would pass as equal. The rests are compared as text instead.
        if (x == 0xFFFFFFFFu || y == 0xFFFFFFFFu)
            return plainOrder(a, na, b, nb);
        if (x != y)
            return x < y ? -1 : 1;
        // Each round consumes at least one digit from both sides, because the number starts with a
        // non-zero digit, so the loop must end.
        a += i + ua;
        na -= i + ua;
        b += j + ub;
        nb -= j + ub;
    }
}

}  // namespace

bool naturalLess(const string& a, const string& b)
{
    return naturalOrder(a, b) < 0;
}

int32_t naturalOrder(const string& a, const string& b)
{
    return naturalOrderAt(a.data(), a.size(), b.data(), b.size());
}

uint32_t versionNumber(const string& whole)
{
    uint32_t blank = whole.find(' ');
    string text = blank == string::npos ? whole : whole.substr(0, blank);
    const char* p = text.c_str();
    const char* end = p + text.size();
    // Reads digits at p and moves p past them, as p is captured by reference. It returns false
    // when there is no digit, which lets the caller tell a missing number from a zero.
    auto number = [&](uint32_t* out) {
        uint32_t used = 0;
        *out = readNumber(p, static_cast<uint32_t>(end - p), &used);
        p += used;
        return used > 0;
    };
    uint32_t major = 0, minor = 0, patch = 0, suffixNumber = 0;
    if (!number(&major) || p == end || *p != '.')
        return 0;
    ++p;
    if (!number(&minor))
        return 0;
    bool hasPatch = false;
    if (p < end && *p == '.') {
        ++p;
        if (!number(&patch))
            return 0;
        hasPatch = true;
    }
    // A version without a suffix counts as "final". The letters are chosen for their order, a < b
    // < c < f, so alpha, beta and rc builds sort below the final version with the same major and
    // minor.
    uint32_t letter = 'f', test = 0;
    static const struct {
        const char* word;
        char letter;
    } suffixes[] = {{"alpha", 'a'}, {"beta", 'b'}, {"rc", 'c'}, {"final", 'f'}, {"test", 'f'}};
    if (p < end && !(*p >= '0' && *p <= '9')) {
        bool found = false;
        for (const auto& s : suffixes) {
            size_t n = strlen(s.word);
            if (static_cast<size_t>(end - p) >= n && memcmp(p, s.word, n) == 0) {
                letter = static_cast<uint32_t>(s.letter);
                // Only "test" starts with a 't'. It keeps the letter of a final version but sets
                // bit 7 of the low byte, and nothing may follow the word.
                if (s.word[0] == 't') {
                    test = 0x80;
                    if (p + n != end)
                        return 0;
                }
                p += n;
                found = true;
                break;
            }
        }
        if (!found)
            return 0;
    }
    if (p < end) {
        // The patch and the suffix number share the low byte, so a text may have only one of them:
        // "6.45.3rc" is read, while "6.45.3rc1" gives 0. Characters left after the number also
        // give 0.
        if (hasPatch || !number(&suffixNumber) || p != end)
            return 0;
    }
    // From the top byte down: major, minor, letter, then patch or suffix number. "7.1rc4" gives
    // 0x07016304, "7.1" gives 0x07016600, "6.45.3" gives 0x062D6603 and "6.45.3test" gives
    // 0x062D6683.
    return (major << 24) | (minor << 16) | (letter << 8) | (hasPatch ? patch : suffixNumber) | test;
}

namespace {

typedef vector<unsigned int> U32s;

// Words the limits for the user. A minimum of 0 and a maximum of 0xFFFFFFFF mean "no limit" on
// that side and are left out of the sentence.
string lengthDescription(uint32_t minimum, uint32_t maximum)
{
    if (minimum == 0 && maximum == 0xFFFFFFFFu)
        return "text";
    if (maximum == 0xFFFFFFFFu)
        return cformat("text with at least %d symbols", static_cast<int>(minimum));
    if (minimum == 0)
        return cformat("text with maximum %d symbols", static_cast<int>(maximum));
    return cformat("text with at least %d and maximum %d symbols", static_cast<int>(minimum),
                   static_cast<int>(maximum));
}

// Category number of a text: its first byte with ASCII lower case folded to upper, so "ether1" and
// "Ether2" both give 69, the code of 'E'. An empty text gives 0, which letterName turns back into
// an empty name.
int32_t firstLetter(const string& text)
{
    if (text.empty())
        return 0;
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c - 'a' + 'A');
    return c;
}

string letterName(int32_t c)
{
    if (c == 0)
        return string();
    return string(1, static_cast<char>(c));
}

// Base of the string kinds; the field is a string. With group false, rows are grouped by first
// letter, and with group true by their whole text. Category and categoryName go through the
// virtual format, so a subclass that changes the shown text changes its groups too.
class TextConvertor : public IConvertor {
public:
    TextConvertor(uint32_t minimum, uint32_t maximum, bool group)
        : minimum(minimum), maximum(maximum), group(group)
    {}
    string format(const void* value) override { return *static_cast<const string*>(value); }
    void parse(void* value, const string& text) override { *static_cast<string*>(value) = text; }
    // The limits are inclusive and count bytes, as size() does, not displayed characters.
    bool check(const string& text) override { return text.size() >= minimum && text.size() <= maximum; }
    bool isSet(const void* value) override { return !static_cast<const string*>(value)->empty(); }
    void setDefault(void* value) override { static_cast<string*>(value)->clear(); }
    string describe() override { return lengthDescription(minimum, maximum); }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return naturalLess(*static_cast<const string*>(a), *static_cast<const string*>(b));
    }
    // The kinds below that order otherwise take back the order of their less.
    int32_t order(const void* a, const void* b) override
    {
        return naturalOrder(*static_cast<const string*>(a), *static_cast<const string*>(b));
    }
    int32_t category(const void* value) override
    {
        string shown = format(value);
        if (!group)
            return firstLetter(shown);
        // Rows arrive sorted, so equal texts are neighbours and share one number.
        if (!(shown == lastText)) {
            lastText = shown;
            ++counter;
        }
        return counter;
    }
    string categoryName(const void* value) override
    {
        string shown = format(value);
        return group ? shown : letterName(firstLetter(shown));
    }

protected:
    uint32_t minimum, maximum;
    bool group;
    string lastText;
    int32_t counter = 0;
};

// Shows one star for each byte while passwords are being hidden. The base class groups by the
// formatted text, so in that state the category is that of '*' and not the secret's first letter.
class SecretConvertor : public TextConvertor {
public:
    SecretConvertor(uint32_t minimum, uint32_t maximum) : TextConvertor(minimum, maximum, false)
    {
        hideSource = getHidePasswordsListeners();
    }
    string format(const void* value) override
    {
        const string& s = *static_cast<const string*>(value);
        if (isHidingPasswords())
            return string(s.size(), '*');
        return s;
    }
    // The shown text depends on the hide setting as well as on the field, so this kind hands out
    // an event source where the base returns null.
    IEventSource* changeSource() override { return hideSource; }

private:
    Reference<IEventSource> hideSource;
};

class VersionConvertor : public TextConvertor {
public:
    VersionConvertor() : TextConvertor(0, 0xFFFFFFFFu, true) {}
    bool less(const void* a, const void* b) override
    {
        // Texts that are not versions give 0, so they sort before the proper ones and count as
        // equal to each other.
        return versionNumber(*static_cast<const string*>(a)) < versionNumber(*static_cast<const string*>(b));
    }
    // The inherited natural order would contradict less: it puts "7.1" before "7.1beta2" as the
    // shorter text, while less puts the beta first (0x07016202 < 0x07016600).
    int32_t order(const void* a, const void* b) override { return IConvertor::order(a, b); }
};

// Reads an IPv6 or IPv4 address into one type, so that the two families can be compared with each
// other. The output is written only on success.
bool readAddressA(const string& text, IPv6Address* out)
{
    IPv6Address a;
    if (a.parse(text)) {
        *out = a;
        return true;
    }
    IPv4Address v4;
    if (v4.parse(text)) {
        *out = IPv6Address(v4);
        return true;
    }
    return false;
}

bool readAddressAB(const string& text, IPv6Address* out)
{
    if (readAddressA(text, out))
        return true;
    uint32_t colon = text.rfind(':');
    return colon != string::npos && readAddressA(text.substr(0, colon), out);
}

class IpListConvertor : public TextConvertor {
public:
    IpListConvertor() : TextConvertor(0, 0xFFFFFFFFu, false) {}
    bool less(const void* a, const void* b) override
    {
        const string& x = *static_cast<const string*>(a);
        const string& y = *static_cast<const string*>(b);
        IPv6Address p, q;
        // Address order applies only when both texts are a single address and the addresses
        // differ. Lists, addresses with a port, and two spellings of the same address fall through
        // to byte order, which still separates texts that differ.
        if (readAddressA(x, &p) && readAddressA(y, &q) && p != q)
            return p < q;
        return plainLess(x.data(), x.size(), y.data(), y.size());
    }
    int32_t order(const void* a, const void* b) override { return IConvertor::order(a, b); }
    int32_t category(const void* value) override
    {
        const string& s = *static_cast<const string*>(value);
        if (s.empty())
            return 0;
        IPv6Address a;
        if (!readAddressAB(s, &a))
            return firstLetter(s);
        const unsigned char* b = a.isV4Mapped() ? a.bytes + 12 : a.bytes;
        uint32_t v = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                     (static_cast<uint32_t>(b[2]) << 8) | (a.isV4Mapped() ? 0u : b[3]);
        return static_cast<int32_t>(v);
    }
    string categoryName(const void* value) override
    {
        const string& s = *static_cast<const string*>(value);
        if (s.empty())
            return string();
        IPv6Address a;
        if (!readAddressAB(s, &a))
            return letterName(firstLetter(s));
        if (a.isV4Mapped()) {
            const unsigned char* b = a.bytes + 12;
            return cformat("%u.%u.%u.0", b[0], b[1], b[2]);
        }
        // 32 bits are the four bytes that category uses: 2001:db8:1::5 is named after 2001:db8::.
        a.applyPrefix(32);
        return a.toString();
    }
};

// The field stays a string and the enumeration only limits what may be entered: check looks the
// text up and discards the number it finds.
class EnumTextConvertor : public TextConvertor {
public:
    explicit EnumTextConvertor(IEnum* e) : TextConvertor(0, 0xFFFFFFFFu, true), e(e) {}
    bool check(const string& text) override
    {
        unsigned v = 0;
        return string2enum(text, e, &v);
    }
    string describe() override { return "selection"; }
    IEventSource* changeSource() override { return e ? e->changeSource() : nullptr; }

private:
    Reference<IEnum> e;
};

// The field is a 32-bit id shown by the name the lookup gives it, with 0xFFFFFFFF meaning unset.
// Sorting and grouping use the id, not the name, so they do not change when a name does.
class HyperlinkConvertor : public DisplayOnlyConvertor {
public:
    explicit HyperlinkConvertor(IEnum* lookup) : lookup(lookup) {}
    string format(const void* value) override
    {
        string name;
        if (lookup && lookup->name(*static_cast<const uint32_t*>(value), &name))
            return name;
        // Covers a null lookup as well as an id the lookup has no name for.
        return "unknown";
    }
    bool isSet(const void* value) override { return *static_cast<const uint32_t*>(value) != 0xFFFFFFFFu; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = 0xFFFFFFFFu; }
    string describe() override { return "hyperlink"; }
    bool less(const void* a, const void* b) override
    {
        return *static_cast<const uint32_t*>(a) < *static_cast<const uint32_t*>(b);
    }
    int32_t category(const void* value) override
    {
        return static_cast<int32_t>(*static_cast<const uint32_t*>(value));
    }

private:
    // Held, unlike the lookup's bare pointer elsewhere: the lookup may go before us.
    Reference<IEnum> lookup;
};

bool isSpace(char c)
{
    // The cast is needed because isspace is undefined for negative values, which bytes from 0x80
    // up would be where char is signed.
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// A number in the radix at p: strtoull, at least one digit, at most 0xFFFFFFFF. The
// text is NUL-terminated (checked by plainText before).
bool readElement(const char*& p, unsigned radix, uint64_t* out, bool allowSign)
{
    // This also keeps out radix 0, which strtoull would take as a request to guess the base from a
    // prefix.
    if (radix < 2 || radix > 36)
        return false;
    // strtoull itself accepts a sign and negates the value. Only the character at p is tested, so
    // callers that forbid signs must skip blanks first, as strtoull would otherwise skip them and
    // then take the sign.
    if (!allowSign && (*p == '-' || *p == '+'))
        return false;
    char* end = nullptr;
    // The result stays 64 bits wide so that callers can test it against 0xFFFFFFFF before
    // narrowing. An overflow gives the largest 64-bit value, which fails the same test. On failure
    // p does not move.
    unsigned long long v = strtoull(p, &end, static_cast<int>(radix));
    if (end == p)
        return false;
    p = end;
    *out = v;
    return true;
}

// The first differing element decides, and a list that is a prefix of the other comes first: {1,2}
// < {1,2,0} < {1,3}.
template <class T>
bool vectorLess(const vector<T>& a, const vector<T>& b)
{
    uint32_t n = a.size() < b.size() ? a.size() : b.size();
    for (uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return a.size() < b.size();
}

// The field is a vector of unsigned 32-bit numbers, written with commas. The minimum and maximum
// are applied by check alone; parse stores any list that read accepts.
class NumberListConvertor : public IConvertor {
public:
    NumberListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum)
        : radix(radix), minimum(minimum), maximum(maximum)
    {}
    string format(const void* value) override
    {
        const U32s& v = *static_cast<const U32s*>(value);
        TextBuilder text;  // long lists: see listConvertor
        for (uint32_t i = 0; i < v.size(); ++i) {
            if (i)
                text.append(',');
            text.append(number2string(v[i], radix));
        }
        return text.take();
    }
    void parse(void* value, const string& text) override
    {
        U32s& v = *static_cast<U32s*>(value);
        // A failed read may already have stored the elements before the bad one, so the list is
        // cleared and not left half filled.
        if (!read(text, &v))
            v.clear();
    }
    bool check(const string& text) override
    {
        U32s v;
        if (!read(text, &v))
            return false;
        for (unsigned x : v)
            if (x < minimum || x > maximum)
                return false;
        return true;
    }
    bool isSet(const void* value) override { return !static_cast<const U32s*>(value)->empty(); }
    void setDefault(void* value) override { static_cast<U32s*>(value)->clear(); }
    string describe() override { return "list of numbers"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return vectorLess(*static_cast<const U32s*>(a), *static_cast<const U32s*>(b));
    }

private:
    bool read(const string& text, U32s* out)
    {
        out->clear();
        if (!plainText(text))
            return false;
        const char* p = text.c_str();
        for (;;) {
            while (*p && isSpace(*p))
                ++p;
            // Reached at the start and after each comma, so an empty text is an empty list and a
            // trailing comma is accepted: "1,2," reads as {1,2}. An empty element in the middle,
            // as in "1,,2", is refused because no digit follows the comma.
            if (!*p)
                return true;
            uint64_t v = 0;
            // A sign is let through, but "-1" becomes the largest 64-bit value and is refused by
            // the limit, while "+5" reads as 5.
            if (!readElement(p, radix, &v, true) || v > 0xFFFFFFFFull)
                return false;
            out->push_back(static_cast<uint32_t>(v));
            while (*p && isSpace(*p))
                ++p;
            if (!*p)
                return true;
            if (*p++ != ',')
                return false;
        }
    }
    unsigned radix;
    uint32_t minimum, maximum;
};

// A list limited in the number of elements as well as in their values. Both variants store
// unsigned 32-bit numbers; with Signed, the elements and the two value limits are the bit patterns
// of signed numbers and must be cast back before any comparison. Unlike in NumberListConvertor,
// read applies all the limits itself, so parse never stores a list that check refuses.
template <bool Signed>
class CountedListConvertor : public IConvertor {
public:
    CountedListConvertor(uint32_t minCount, uint32_t maxCount, unsigned radix, uint32_t minimum,
                         uint32_t maximum)
        : minCount(minCount), maxCount(maxCount), radix(radix), minimum(minimum), maximum(maximum)
    {}
    string format(const void* value) override
    {
        const U32s& v = *static_cast<const U32s*>(value);
        TextBuilder text;  // long lists: see listConvertor
        for (uint32_t i = 0; i < v.size(); ++i) {
            if (i)
                text.append(',');
            text.append(element(v[i]));
        }
        return text.take();
    }
    void parse(void* value, const string& text) override
    {
        U32s& v = *static_cast<U32s*>(value);
        v.clear();
        // Only a complete, accepted list reaches the field, because read appends elements as it
        // goes and may fail late.
        U32s scratch;
        if (read(text, &scratch))
            v = scratch;
    }
    bool check(const string& text) override
    {
        U32s v;
        return read(text, &v);
    }
    bool isSet(const void* value) override { return !static_cast<const U32s*>(value)->empty(); }
    void setDefault(void* value) override { static_cast<U32s*>(value)->clear(); }
    string describe() override
    {
        string text;
        if (Signed) {
            int32_t lo = static_cast<int32_t>(minimum), hi = static_cast<int32_t>(maximum);
            if (lo == INT32_MIN && hi == INT32_MAX)
                text = "list of numbers";
            else if (hi == INT32_MAX)
                text = cformat("list of numbers greater than %d", static_cast<int32_t>(minimum - 1));
            else
                text = cformat("list of numbers in range [%d;%d]", lo, hi);
        } else {
            if (minimum == 0 && maximum == 0xFFFFFFFFu)
                text = "list of numbers";
            else if (maximum == 0xFFFFFFFFu)
                text = cformat("list of numbers greater than %u", minimum - 1);
            else
                text = cformat("list of numbers in range [%u;%u]", minimum, maximum);
        }
        // The count limits are appended only where they exist: 1 and 4 give "list of numbers with
        // at least 1 and at most 4 elements".
        if (minCount != 0 || maxCount != 0xFFFFFFFFu) {
            text += " with";
            if (minCount != 0)
                text += cformat(" at least %u", minCount);
            if (minCount != 0 && maxCount != 0xFFFFFFFFu)
                text += " and";
            if (maxCount != 0xFFFFFFFFu)
                text += cformat(" at most %u", maxCount);
            text += " elements";
        }
        return text;
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const U32s& x = *static_cast<const U32s*>(a);
        const U32s& y = *static_cast<const U32s*>(b);
        uint32_t n = x.size() < y.size() ? x.size() : y.size();
        for (uint32_t i = 0; i < n; ++i) {
            // Signed elements must be cast before comparing: -1 is stored as 0xFFFFFFFF and would
            // otherwise sort after every positive number.
            if (x[i] != y[i])
                return Signed ? static_cast<int32_t>(x[i]) < static_cast<int32_t>(y[i]) : x[i] < y[i];
        }
        return x.size() < y.size();
    }

private:
    // In the radix the reader reads: written in decimal, a list in another radix would
    // change its values on every edit.
    string element(uint32_t v)
    {
        if (radix == 10 || radix < 2 || radix > 36)
            return Signed ? integer2string(static_cast<int32_t>(v)) : number2string(v, 10);
        bool negative = Signed && static_cast<int32_t>(v) < 0;
        // Negating as unsigned also works for the smallest signed number: 0x80000000 stays
        // 0x80000000, its correct magnitude, where a signed negation would overflow.
        uint32_t magnitude = negative ? 0u - v : v;
        // The longest text is a sign and 32 binary digits, 33 characters. Digits are filled in
        // from the end, so -255 in radix 16 becomes "-ff", and the do loop still writes "0" for
        // zero.
        char digits[34];
        uint32_t n = sizeof digits;
        do {
            digits[--n] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
            magnitude /= radix;
        } while (magnitude);
        if (negative)
            digits[--n] = '-';
        return string(digits + n, sizeof digits - n);
    }
    bool read(const string& text, U32s* out)
    {
        // An empty text is refused even when minCount is 0. After a comma another number is
        // required, so a trailing comma is refused as well.
        if (text.empty() || !plainText(text) || radix < 2 || radix > 36)
            return false;
        const char* p = text.c_str();
        for (;;) {
            char* end = nullptr;
            uint32_t stored = 0;
            if (Signed) {
                long long v = strtoll(p, &end, static_cast<int>(radix));
                // Values too long for 64 bits come back as the largest or smallest 64-bit number,
                // which lies outside any 32-bit limits and is refused here.
                if (end == p || v < static_cast<int32_t>(minimum) || v > static_cast<int32_t>(maximum))
                    return false;
                stored = static_cast<uint32_t>(static_cast<int32_t>(v));
            } else {
                unsigned long long v = strtoull(p, &end, static_cast<int>(radix));
                if (end == p || v > 0xFFFFFFFFull || v < minimum || v > maximum)
                    return false;
                stored = static_cast<uint32_t>(v);
            }
            out->push_back(stored);
            p = end;
            while (*p && isSpace(*p))
                ++p;
            if (!*p)
                break;
            if (*p++ != ',')
                return false;
            while (*p && isSpace(*p))
                ++p;
        }
        // The count can be judged only once the whole text is read. On failure the output may hold
        // elements, so callers must not use it.
        return out->size() >= minCount && out->size() <= maxCount;
    }
    uint32_t minCount, maxCount;
    unsigned radix;
    uint32_t minimum, maximum;
};

// The layout of a range field: two parallel vectors, lows first, where entry i of both makes one
// range. The record must hold them side by side in this order, as the field pointer is cast to
// this type.
struct RangeLists {
    U32s lows;
    U32s highs;
};

// A list of ranges such as "5,7-9", where single values may go by an enumeration's name. The pair
// dl and dh is the default range, and equal values mean there is no default. Methods that read the
// field allow for highs being shorter than lows.
class RangeListConvertor : public IConvertor {
public:
    RangeListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, uint32_t dl, uint32_t dh, IEnum* e)
        : radix(radix), minimum(minimum), maximum(maximum), dl(dl), dh(dh), e(e)
    {}
    string format(const void* value) override
    {
        const RangeLists* r = static_cast<const RangeLists*>(value);
        TextBuilder text;  // long lists: see listConvertor
        for (uint32_t i = 0; i < r->lows.size(); ++i) {
            if (i)
                text.append(',');
            string name;
            if (e && e->name(r->lows[i], &name)) {
                text.append(name);
                continue;
            }
            text.append(number2string(r->lows[i], radix));
            if (i < r->highs.size() && r->highs[i] != r->lows[i])
                text.append('-').append(number2string(r->highs[i], radix));
        }
        return text.take();
    }
    void parse(void* value, const string& text) override
    {
        RangeLists* r = static_cast<RangeLists*>(value);
        if (!read(text, r)) {
            r->lows.clear();
            r->highs.clear();
        }
    }
    bool check(const string& text) override
    {
        RangeLists r;
        if (!read(text, &r))
            return false;
        for (unsigned x : r.lows)
            if (x < minimum || x > maximum)
                return false;
        for (unsigned x : r.highs)
            if (x < minimum || x > maximum)
                return false;
        return true;
    }
    bool isSet(const void* value) override
    {
        const RangeLists* r = static_cast<const RangeLists*>(value);
        if (r->lows.empty())
            return false;
        if (r->lows.size() >= 2)
            return true;
        if (r->highs.empty())
            return false;
        // A single range equal to the default counts as unset, matching what setDefault writes:
        // with dl 0 and dh 100, the list "0-100" is unset and "0-99" is set.
        if (dl != dh && r->lows[0] == dl && r->highs[0] == dh)
            return false;
        return true;
    }
    void setDefault(void* value) override
    {
        RangeLists* r = static_cast<RangeLists*>(value);
        r->lows.clear();
        r->highs.clear();
        if (dl != dh) {
            r->lows.push_back(dl);
            r->highs.push_back(dh);
        }
    }
    string describe() override { return "list of ranges"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const RangeLists* x = static_cast<const RangeLists*>(a);
        const RangeLists* y = static_cast<const RangeLists*>(b);
        uint32_t n = x->lows.size() < y->lows.size() ? x->lows.size() : y->lows.size();
        for (uint32_t i = 0; i < n; ++i) {
            if (x->lows[i] != y->lows[i])
                return x->lows[i] < y->lows[i];
            bool hx = i < x->highs.size(), hy = i < y->highs.size();
            // An entry without a high end sorts before one with the same low that has it.
            if (hx != hy)
                return !hx;
            if (hx && x->highs[i] != y->highs[i])
                return x->highs[i] < y->highs[i];
        }
        return x->lows.size() < y->lows.size();
    }

private:
    bool read(const string& text, RangeLists* r)
    {
        r->lows.clear();
        r->highs.clear();
        if (!plainText(text))
            return false;
        vector<unsigned int> values;
        if (e)
            e->values(values);
        const char* p = text.c_str();
        for (;;) {
            // At the start of an element.
            while (*p && isSpace(*p))
                ++p;
            if (!*p)
                return true;
            bool named = false;
            // Names are tried before numbers, so a name that begins with a digit is still found.
            // The vector is filled only when there is an enumeration, which is why e is used here
            // without a test.
            for (unsigned v : values) {
                string name;
                // An empty name would match in front of a bare comma and turn an empty element
                // into a value.
                if (!e->name(v, &name) || name.empty())
                    continue;
                size_t n = name.size();
                if (strncmp(p, name.c_str(), n) != 0)
                    continue;
                // A name must end at a blank, a comma or the end of the text, so "http" does not
                // match the start of "https". A '-' does not end a name, so names cannot form the
                // ends of a range.
                char after = p[n];
                if (after != 0 && after != ',' && !isSpace(after))
                    continue;
                r->lows.push_back(v);
                r->highs.push_back(v);
                p += n;
                named = true;
                break;
            }
            if (named) {
                while (*p && isSpace(*p))
                    ++p;
                if (!*p)
                    return true;
                if (*p++ != ',')
                    return false;
                continue;
            }
            uint64_t low = 0;
            // Signs are refused here because '-' separates the two ends. Blanks were skipped
            // above, so the test sees the element's first character.
            if (!readElement(p, radix, &low, false) || low > 0xFFFFFFFFull)
                return false;
            while (*p && isSpace(*p))
                ++p;
            uint64_t high = low;
            if (*p == '-') {
                ++p;
                while (*p && isSpace(*p))
                    ++p;
                // A "-" must be followed by the high end: "5-" alone would leave the lows
                // one longer than the highs, and both lists go to the router as they are.
                if (!readElement(p, radix, &high, false) || high > 0xFFFFFFFFull || high < low)
                    return false;
                while (*p && isSpace(*p))
                    ++p;
            }
            // Both lists grow together, with a single value stored as low equal to high, so a list
            // built here has equally many lows and highs.
            r->lows.push_back(static_cast<uint32_t>(low));
            r->highs.push_back(static_cast<uint32_t>(high));
            if (!*p)
                return true;
            if (*p++ != ',')
                return false;
        }
    }
    unsigned radix;
    uint32_t minimum, maximum, dl, dh;
    Reference<IEnum> e;
};

}  // namespace

// The factories return a new object as a bare pointer and keep no reference to it here, so its
// lifetime is up to the caller.
IConvertor* textConvertor(uint32_t minimum, uint32_t maximum, bool groupByText)
{
    return new TextConvertor(minimum, maximum, groupByText);
}
IConvertor* secretConvertor(uint32_t minimum, uint32_t maximum)
{
    return new SecretConvertor(minimum, maximum);
}
IConvertor* versionConvertor()
{
    return new VersionConvertor;
}
IConvertor* ipListConvertor()
{
    return new IpListConvertor;
}
IConvertor* enumTextConvertor(IEnum* enumeration)
{
    return new EnumTextConvertor(enumeration);
}
IConvertor* hyperlinkConvertor(IEnum* lookup)
{
    return new HyperlinkConvertor(lookup);
}
IConvertor* numberListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum)
{
    return new NumberListConvertor(radix, minimum, maximum);
}
IConvertor* uintListConvertor(uint32_t minimumCount, uint32_t maximumCount, unsigned radix, uint32_t minimum,
                              uint32_t maximum)
{
    return new CountedListConvertor<false>(minimumCount, maximumCount, radix, minimum, maximum);
}
IConvertor* intListConvertor(uint32_t minimumCount, uint32_t maximumCount, unsigned radix, int32_t minimum,
                             int32_t maximum)
{
    // The casts keep the bit pattern and the class casts back: a minimum of -5 travels as
    // 0xFFFFFFFB and is -5 again when compared.
    return new CountedListConvertor<true>(minimumCount, maximumCount, radix, static_cast<uint32_t>(minimum),
                                          static_cast<uint32_t>(maximum));
}
IConvertor* rangeListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, uint32_t defaultLow,
                               uint32_t defaultHigh, IEnum* names)
{
    return new RangeListConvertor(radix, minimum, maximum, defaultLow, defaultHigh, names);
}
