/*
 * Converts addresses, masks, networks, ranges, MAC addresses, AS numbers, communities and raw
 * bytes between their stored form and text. Free read functions turn text into temporaries and
 * report success. The editable convertors wrap them, so parse stores a result only when reading
 * succeeds and otherwise leaves the value alone. check runs the same reader and in some classes
 * adds limits that parse does not apply, such as refusing zero or stray host bits. IPv4 words stay
 * in network byte order in memory and pass through host() where numeric order matters.
 */
#include "vuz/convertor/address.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "vuz/convertor/display_only.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text_util.h"

namespace {

inline uint32_t u32(const void* v)
{
    return *static_cast<const uint32_t*>(v);
}
// Network order in memory to a host-order number (first octet most significant).
inline uint32_t host(uint32_t stored)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&stored);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}
inline uint32_t stored(uint32_t hostOrder)
{
    // The inverse of host(): the most significant byte goes to the lowest address, so
    // stored(host(x)) is x again.
    uint32_t out = 0;
    unsigned char* b = reinterpret_cast<unsigned char*>(&out);
    b[0] = static_cast<unsigned char>(hostOrder >> 24);
    b[1] = static_cast<unsigned char>(hostOrder >> 16);
    b[2] = static_cast<unsigned char>(hostOrder >> 8);
    b[3] = static_cast<unsigned char>(hostOrder);
    return out;
}
inline uint32_t prefixMask(uint32_t n)
{
    // Lengths 0 and 32 are handled apart from the rest; for 0 the shift would be by 32, which is
    // undefined. For n = 24, (1 << 8) - 1 is 0xFF and its complement is 0xFFFFFF00. The result is
    // in host order, so it needs stored() before it goes into a record.
    return n == 0 ? 0 : n >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - n)) - 1);
}

bool isHex(char c)
{
    // The cast matters: isxdigit is undefined for a negative char other than EOF, which a byte
    // above 127 can be.
    return isxdigit(static_cast<unsigned char>(c)) != 0;
}
// Expects a character that isHex has accepted; anything else yields a meaningless number rather
// than an error.
unsigned hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>(tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

}  // namespace

namespace {

// One dotted part as strtoul reads it with base 0 (white space and a sign first, then
// 0x hexadecimal, a leading 0 octal, else decimal), over exactly [p, end): at least one
// digit, nothing left over, at most 255.
bool readPart(const char* p, const char* end, uint32_t* out)
{
    // The range ends at a dot or at the end of the text and not at a terminator, so p is compared
    // with end before every read.
    while (p < end && isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    unsigned base = 10;
    if (p < end && *p == '0') {
        // The 0x prefix counts only when a hex digit follows inside the range. Thus 0x1F reads as
        // 31, 010 reads as 8, and 08 is refused because 8 is not an octal digit.
        if (p + 2 < end && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2]))) {
            base = 16;
            p += 2;
        } else if (p + 2 == end && (p[1] == 'x' || p[1] == 'X')) {
            return false;  // "0x" alone: strtoul stops at the x
        } else {
            base = 8;
        }
    }
    // Catches an empty part, as in 1..2, and a part that is only blanks or a sign.
    if (p == end)
        return false;
    uint32_t v = 0;
    for (; p < end; ++p) {
        unsigned d;
        char c = *p;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (d >= base)
            return false;
        v = v * base + d;
        // Testing after every digit also rules out overflow: v is at most 255 before the next
        // step, so v * 16 + 15 stays far inside 32 bits.
        if (v > 255)
            return false;
    }
    // A negated part wraps as strtoul's does: only -0 stays within 255.
    if (negative && v != 0)
        return false;
    *out = v;
    return true;
}

}  // namespace

bool readIPv4(const string& text, uint32_t* address)
{
    if (!plainText(text))
        return false;
    uint32_t parts[4];
    uint32_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        const char* dot = p;
        while (dot < end && *dot != '.')
            ++dot;
        // The count is tested before parts[count] is passed, so a fifth part is refused without
        // touching memory past the array. A trailing dot also fails, as it leaves an empty or a
        // fifth part.
        if (count == 4 || !readPart(p, dot, &parts[count]))
            return false;
        ++count;
        if (dot == end)
            break;
        p = dot + 1;
    }
    // A lone number is not an address. readNetmask relies on this: digits it cannot use as a
    // prefix length, such as 33, fail here too.
    if (count < 2)
        return false;
    unsigned char bytes[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i + 1 < count; ++i)
        bytes[i] = static_cast<unsigned char>(parts[i]);
    bytes[3] = static_cast<unsigned char>(parts[count - 1]);
    uint32_t out = 0;
    // Copying the bytes keeps the first octet at the lowest address, which is the layout ipv4Text
    // and host() expect.
    memcpy(&out, bytes, 4);
    *address = out;
    return true;
}

string ipv4Text(uint32_t address)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    return cformat("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

string netmaskText(uint32_t mask)
{
    uint32_t h = host(mask);
    for (uint32_t n = 0; n <= 32; ++n)
        if (prefixMask(n) == h)
            return cformat("%u", n);
    return string();
}

// Accepts a prefix length or a dotted mask. All-digit text is tried as a length first, so 24 gives
// 255.255.255.0. The dotted form is not tested for contiguous ones.
bool readNetmask(const string& text, uint32_t* mask)
{
    bool digits = !text.empty();
    for (uint32_t i = 0; i < text.size(); ++i)
        digits = digits && text[i] >= '0' && text[i] <= '9';
    if (digits) {
        uint32_t n = 0;
        if (readU32(text, 10, &n) && n <= 32) {
            *mask = stored(prefixMask(n));
            return true;
        }
    }
    return readIPv4(text, mask);
}

// Text without a slash is a single host with a mask of all ones. With a slash, both halves are
// read into locals, so a bad mask leaves both outputs unwritten.
bool readNetwork(const string& text, uint32_t* address, uint32_t* mask)
{
    uint32_t slash = text.find('/');
    if (slash == string::npos) {
        if (!readIPv4(text, address))
            return false;
        *mask = 0xFFFFFFFFu;
        return true;
    }
    if (slash + 1 == text.size())
        return false;
    uint32_t a = 0, m = 0;
    if (!readIPv4(text.substr(0, slash), &a) || !readNetmask(text.substr(slash + 1), &m))
        return false;
    *address = a;
    *mask = m;
    return true;
}

// Reads six hex bytes with optional colons, dashes or blanks between them, so 001122334455 and
// 0:11:22:33:44:55 both give the same address. The bytes are gathered in a local vector and *out
// is set only at the end.
bool readMac(const string& text, vector<unsigned char>* out)
{
    if (!plainText(text))
        return false;
    vector<unsigned char> bytes;
    bool afterByte = false;
    for (uint32_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (isHex(c)) {
            if (bytes.size() == 6)
                return false;
            unsigned v = hexValue(c);
            ++i;
            // A second hex digit directly after the first joins the same byte; a lone digit is a
            // byte by itself, so A becomes 0x0A.
            if (i < text.size() && isHex(text[i])) {
                v = v * 16 + hexValue(text[i]);
                ++i;
            }
            bytes.push_back(static_cast<unsigned char>(v));
            afterByte = true;
            continue;
        }
        // A separator needs a byte since the last separator, which refuses a leading colon and two
        // in a row. Blanks do not reset afterByte, so a space before the colon is accepted.
        if ((c == ':' || c == '-') && afterByte) {
            afterByte = false;
            ++i;
            continue;
        }
        return false;
    }
    // Text that gets this far without a single hex digit stands for the address of size six made
    // here, not for an error. Any other size than six is refused below.
    if (bytes.empty())
        bytes = vector<unsigned char>(6);
    if (bytes.size() != 6)
        return false;
    *out = bytes;
    return true;
}

string macText(const vector<unsigned char>& b)
{
    // The placeholder keeps the usual width for a value that is not six bytes long. readMac
    // refuses it because X is not a hex digit, so it cannot be read back as an address.
    if (b.size() != 6)
        return "XX:XX:XX:XX:XX:XX";
    return cformat("%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

namespace {

class IpConvertor : public IConvertor {
public:
    explicit IpConvertor(unsigned char zero) : zero(zero) {}
    string format(const void* value) override { return ipv4Text(u32(value)); }
    void parse(void* value, const string& text) override
    {
        uint32_t a = 0;
        if (readIPv4(text, &a))
            *static_cast<uint32_t*>(value) = a;
    }
    bool check(const string& text) override
    {
        uint32_t a = 0;
        return readIPv4(text, &a) && (zero || a != 0);
    }
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = 0; }
    string describe() override { return zero ? "ip address" : "non zero ip address"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return host(u32(a)) < host(u32(b)); }

private:
    unsigned char zero;
};

// Tries IPv6 first and then IPv4, so an IPv4 address typed into an IPv6 field is converted through
// the IPv6Address constructor. The output is set only when one of the two parses.
bool readIPv6(const string& text, IPv6Address* out)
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

class Ip6Convertor : public IConvertor {
public:
    Ip6Convertor(unsigned char zero, unsigned char shortV4) : zero(zero), shortV4(shortV4) {}
    string format(const void* value) override
    {
        return static_cast<const IPv6Address*>(value)->toString(shortV4 != 0);
    }
    void parse(void* value, const string& text) override
    {
        IPv6Address a;
        if (readIPv6(text, &a))
            *static_cast<IPv6Address*>(value) = a;
    }
    bool check(const string& text) override
    {
        IPv6Address a;
        return readIPv6(text, &a) && (zero || !a.isAny());
    }
    bool isSet(const void* value) override { return !static_cast<const IPv6Address*>(value)->isAny(); }
    void setDefault(void* value) override { *static_cast<IPv6Address*>(value) = IPv6Address(); }
    string describe() override { return zero ? "ipv6 address" : "non zero ipv6 address"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return *static_cast<const IPv6Address*>(a) < *static_cast<const IPv6Address*>(b);
    }

private:
    unsigned char zero, shortV4;
};

class NetmaskConvertor : public IConvertor {
public:
    explicit NetmaskConvertor(unsigned char zero) : zero(zero) {}
    string format(const void* value) override { return netmaskText(u32(value)); }
    void parse(void* value, const string& text) override
    {
        uint32_t m = 0;
        if (readNetmask(text, &m))
            *static_cast<uint32_t*>(value) = m;
    }
    bool check(const string& text) override
    {
        uint32_t m = 0;
        return readNetmask(text, &m) && (zero || m != 0);
    }
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = 0; }
    string describe() override { return "netmask"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return host(u32(a)) < host(u32(b)); }

private:
    unsigned char zero;
};

// The network value as it lies in the record, both words in network order. Convertors cast the
// untyped value pointer to it, so the address has to come first.
struct Net4 {
    uint32_t address;
    uint32_t mask;
};

class NetworkConvertor : public IConvertor {
public:
    NetworkConvertor(unsigned char zero, unsigned char strict) : zero(zero), strict(strict) {}
    string format(const void* value) override
    {
        const Net4* n = static_cast<const Net4*>(value);
        string text = ipv4Text(n->address);
        // A mask of all ones is left out, and readNetwork puts it back for text without a slash,
        // so a single host survives the trip through text.
        if (n->mask != 0xFFFFFFFFu)
            text += concat("/", netmaskText(n->mask));
        return text;
    }
    void parse(void* value, const string& text) override
    {
        Net4 n;
        if (readNetwork(text, &n.address, &n.mask))
            *static_cast<Net4*>(value) = n;
    }
    bool check(const string& text) override
    {
        Net4 n;
        if (!readNetwork(text, &n.address, &n.mask))
            return false;
        if (strict && (n.address & ~n.mask) != 0)
            return false;
        return zero || n.address != 0;
    }
    string hint(const string& text) override
    {
        Net4 n;
        if (!readNetwork(text, &n.address, &n.mask) || n.mask == 0xFFFFFFFFu)
            return string();
        return concat(ipv4Text(n.address & n.mask), " - ", ipv4Text(n.address | ~n.mask));
    }
    bool isSet(const void* value) override
    {
        const Net4* n = static_cast<const Net4*>(value);
        // A zero address with a mask still counts as set; only the pair of zeros that setDefault
        // writes does not.
        return n->address != 0 || n->mask != 0;
    }
    void setDefault(void* value) override
    {
        Net4* n = static_cast<Net4*>(value);
        n->address = 0;
        n->mask = 0;
    }
    string describe() override { return "network address"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const Net4* x = static_cast<const Net4*>(a);
        const Net4* y = static_cast<const Net4*>(b);
        // Equality can be tested on the stored words, as byte order does not affect it; only the
        // ordering needs host(). Equal addresses are ordered by mask, so shorter prefixes come
        // first.
        if (x->address != y->address)
            return host(x->address) < host(y->address);
        return host(x->mask) < host(y->mask);
    }

private:
    unsigned char zero, strict;
};

IPv6Address notOf(const IPv6Address& a)
{
    IPv6Address out;
    for (int i = 0; i < 16; ++i)
        out.bytes[i] = static_cast<unsigned char>(~a.bytes[i]);
    return out;
}
IPv6Address orOf(const IPv6Address& a, const IPv6Address& b)
{
    IPv6Address out;
    for (int i = 0; i < 16; ++i)
        out.bytes[i] = static_cast<unsigned char>(a.bytes[i] | b.bytes[i]);
    return out;
}

class Network6Convertor : public IConvertor {
public:
    Network6Convertor(unsigned char zero, unsigned char strict) : zero(zero), strict(strict) {}
    string format(const void* value) override
    {
        return static_cast<const IPv6Network*>(value)->toString(false);
    }
    void parse(void* value, const string& text) override
    {
        IPv6Network n;
        if (n.parse(text))
            *static_cast<IPv6Network*>(value) = n;
    }
    bool check(const string& text) override
    {
        IPv6Network n;
        if (!n.parse(text))
            return false;
        // With a prefix of 128 there are no host bits to test. Otherwise the prefix is applied to
        // a copy, and any difference from the typed address means that host bits were set.
        if (strict && n.prefixLength != 128) {
            IPv6Address masked = n.address;
            masked.applyPrefix(n.prefixLength);
            if (masked != n.address)
                return false;
        }
        return zero || !n.address.isAny();
    }
    string hint(const string& text) override
    {
        IPv6Network n;
        if (!n.parse(text) || n.prefixLength == 128)
            return string();
        IPv6Address mask = IPv6Address::fromPrefixLength(n.prefixLength);
        // The first line is the address with its host bits cleared, the second the address with
        // them all set, made by OR with the inverted mask. Unlike the IPv4 hint, the two are
        // joined by a line break.
        return concat((n.address & mask).toString(), "\n", orOf(n.address, notOf(mask)).toString());
    }
    bool isSet(const void* value) override
    {
        const IPv6Network* n = static_cast<const IPv6Network*>(value);
        return !n->address.isAny() || n->prefixLength != 0;
    }
    void setDefault(void* value) override { *static_cast<IPv6Network*>(value) = IPv6Network(); }
    string describe() override { return "ipv6 network address"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const IPv6Network* x = static_cast<const IPv6Network*>(a);
        const IPv6Network* y = static_cast<const IPv6Network*>(b);
        if (x->address != y->address)
            return x->address < y->address;
        return x->prefixLength < y->prefixLength;
    }

private:
    unsigned char zero, strict;
};

// Both ends are inclusive and in network order. It has the same size as Net4 but a different
// meaning, so a value must stay with the range convertor.
struct Range4 {
    uint32_t first;
    uint32_t last;
};

// Reads a network, a bare address or two addresses joined by a dash. readNetwork goes first and
// takes a bare address too, as a network with a mask of all ones. *mask is written only when
// *network is set to true. In the dash form out->first may change even though the second half
// fails, so callers pass a temporary.
bool readRange(const string& text, Range4* out, bool* network, uint32_t* mask)
{
    uint32_t a = 0, m = 0;
    if (readNetwork(text, &a, &m)) {
        out->first = a & m;
        out->last = a | ~m;
        *network = true;
        *mask = m;
        return true;
    }
    *network = false;
    uint32_t dash = text.find('-');
    if (dash == string::npos) {
        if (!readIPv4(text, &a))
            return false;
        out->first = out->last = a;
        return true;
    }
    if (dash + 1 == text.size())
        return false;
    return readIPv4(text.substr(0, dash), &out->first) && readIPv4(text.substr(dash + 1), &out->last);
}

class IpRangeConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        const Range4* r = static_cast<const Range4*>(value);
        if (r->first == r->last)
            return ipv4Text(r->first);
        uint32_t f = host(r->first), l = host(r->last);
        // Block sizes in 64 bits: k = 32 would shift a 32-bit value by 32.
        for (uint32_t k = 1; k <= 32; ++k) {
            uint64_t low = (1ull << k) - 1;
            if ((f & low) == 0 && static_cast<uint64_t>(l) == (static_cast<uint64_t>(f) | low))
                return concat(ipv4Text(r->first), cformat("/%u", 32 - k));
        }
        return concat(ipv4Text(r->first), "-", ipv4Text(r->last));
    }
    void parse(void* value, const string& text) override
    {
        Range4 r;
        bool network = false;
        uint32_t mask = 0;
        if (readRange(text, &r, &network, &mask))
            *static_cast<Range4*>(value) = r;
    }
    bool check(const string& text) override
    {
        Range4 r;
        bool network = false;
        uint32_t mask = 0;
        return readRange(text, &r, &network, &mask);
    }
    string hint(const string& text) override
    {
        Range4 r;
        bool network = false;
        uint32_t mask = 0;
        // Dash ranges and unreadable text come back unchanged as their own hint; only the network
        // form is expanded into its two ends.
        if (!readRange(text, &r, &network, &mask) || !network)
            return text;
        if (mask == 0xFFFFFFFFu)
            return string();
        return concat(ipv4Text(r.first), " - ", ipv4Text(r.last));
    }
    bool isSet(const void* value) override
    {
        const Range4* r = static_cast<const Range4*>(value);
        return r->first != 0 || r->last != 0;
    }
    void setDefault(void* value) override
    {
        Range4* r = static_cast<Range4*>(value);
        r->first = r->last = 0;
    }
    string describe() override { return "ip address range"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const Range4* x = static_cast<const Range4*>(a);
        const Range4* y = static_cast<const Range4*>(b);
        if (x->first != y->first)
            return host(x->first) < host(y->first);
        return host(x->last) < host(y->last);
    }
};

// The value is two words: an address in network order and a port held as a plain number. That is
// why less() converts the first word and compares the second directly.
class IpPortConvertor : public DisplayOnlyConvertor {
public:
    string format(const void* value) override
    {
        const uint32_t* v = static_cast<const uint32_t*>(value);
        string text = ipv4Text(v[0]);
        // Port 0 is left out, so the text is then the address alone.
        if (v[1])
            text += cformat(":%u", v[1]);
        return text;
    }
    bool isSet(const void* value) override
    {
        const uint32_t* v = static_cast<const uint32_t*>(value);
        return v[0] != 0 || v[1] != 0;
    }
    string describe() override { return "network flow"; }
    bool less(const void* a, const void* b) override
    {
        const uint32_t* x = static_cast<const uint32_t*>(a);
        const uint32_t* y = static_cast<const uint32_t*>(b);
        if (x[0] != y[0])
            return host(x[0]) < host(y[0]);
        return x[1] < y[1];
    }
};

typedef vector<unsigned char> Bytes;

// True only for a six-byte address with at least one nonzero byte, so an empty vector counts as
// unset just like an all-zero address.
bool macSet(const Bytes& b)
{
    if (b.size() != 6)
        return false;
    for (uint32_t i = 0; i < 6; ++i)
        if (b[i])
            return true;
    return false;
}

// An empty address sorts before any nonempty one, and two empty ones are equal. Otherwise six
// bytes are compared from the left, with missing bytes taken as 0; bytes past the sixth do not
// take part.
bool macLess(const Bytes& a, const Bytes& b)
{
    if (a.empty() || b.empty())
        return a.empty() && !b.empty();
    for (uint32_t i = 0; i < 6; ++i) {
        unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

// Packs the first three bytes into one number, so addresses that share them fall into the same
// category: 00:0C:29 gives 0x000C29, or 3113. Shorter values fall into category 0, together with
// addresses that start with three zero bytes.
int32_t macCategory(const Bytes& b)
{
    if (b.size() < 3)
        return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 16) | (static_cast<uint32_t>(b[1]) << 8) |
                                b[2]);
}

string macCategoryName(const Bytes& b)
{
    if (b.size() < 3)
        return string();
    return cformat("%2.2X:%2.2X:%2.2X...", b[0], b[1], b[2]);
}

class MacConvertor : public IConvertor {
public:
    explicit MacConvertor(unsigned char zero) : zero(zero) {}
    string format(const void* value) override { return macText(*static_cast<const Bytes*>(value)); }
    void parse(void* value, const string& text) override
    {
        Bytes b;
        if (readMac(text, &b))
            *static_cast<Bytes*>(value) = b;
    }
    bool check(const string& text) override
    {
        Bytes b;
        return readMac(text, &b) && (zero || macSet(b));
    }
    bool isSet(const void* value) override { return macSet(*static_cast<const Bytes*>(value)); }
    // The default has a size of six rather than being empty, so format shows an address and not
    // the placeholder.
    void setDefault(void* value) override { *static_cast<Bytes*>(value) = Bytes(6); }
    string describe() override { return "MAC address"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return macLess(*static_cast<const Bytes*>(a), *static_cast<const Bytes*>(b));
    }
    int32_t category(const void* value) override { return macCategory(*static_cast<const Bytes*>(value)); }
    string categoryName(const void* value) override
    {
        return macCategoryName(*static_cast<const Bytes*>(value));
    }

private:
    unsigned char zero;
};

// Unlike Net4 this holds two vectors, so a value must be a constructed object before parse or
// setDefault assigns to it.
struct MacNet {
    Bytes address;
    Bytes mask;
};

bool allOnes(const Bytes& b)
{
    if (b.size() != 6)
        return false;
    for (uint32_t i = 0; i < 6; ++i)
        if (b[i] != 0xFF)
            return false;
    return true;
}

bool anyByte(const Bytes& b)
{
    for (uint32_t i = 0; i < b.size(); ++i)
        if (b[i])
            return true;
    return false;
}

// Splits at the first slash and reads both halves as MAC addresses; the mask is a full six-byte
// pattern, not a prefix length. The address may already be written when the mask turns out bad, so
// callers pass temporaries.
bool readMacNet(const string& text, Bytes* address, Bytes* mask)
{
    uint32_t slash = text.find('/');
    if (slash == string::npos) {
        if (!readMac(text, address))
            return false;
        *mask = Bytes(6);
        for (uint32_t i = 0; i < 6; ++i)
            (*mask)[i] = 0xFF;
        return true;
    }
    // A slash with nothing after it is refused here, before readMac is given the empty half.
    if (slash + 1 == text.size())
        return false;
    return readMac(text.substr(0, slash), address) && readMac(text.substr(slash + 1), mask);
}

class MacNetworkConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        const MacNet* n = static_cast<const MacNet*>(value);
        string text = macText(n->address);
        // A full mask is left out, matching readMacNet, which fills in six FF bytes when there is
        // no slash. No mask is added after the placeholder for an address of another size.
        if (n->address.size() == 6 && !allOnes(n->mask))
            text += concat("/", macText(n->mask));
        return text;
    }
    void parse(void* value, const string& text) override
    {
        Bytes a, m;
        if (!readMacNet(text, &a, &m))
            return;
        MacNet* n = static_cast<MacNet*>(value);
        n->address = a;
        n->mask = m;
    }
    bool check(const string& text) override
    {
        Bytes a, m;
        return readMacNet(text, &a, &m);
    }
    bool isSet(const void* value) override
    {
        const MacNet* n = static_cast<const MacNet*>(value);
        return anyByte(n->address) || anyByte(n->mask);
    }
    void setDefault(void* value) override
    {
        MacNet* n = static_cast<MacNet*>(value);
        n->address = Bytes(6);
        n->mask = Bytes(6);
    }
    string describe() override { return "MAC address/mask"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        // Only the addresses are compared, so two entries that differ just in the mask are equal
        // in order.
        return macLess(static_cast<const MacNet*>(a)->address, static_cast<const MacNet*>(b)->address);
    }
    int32_t category(const void* value) override
    {
        return macCategory(static_cast<const MacNet*>(value)->address);
    }
    string categoryName(const void* value) override
    {
        return macCategoryName(static_cast<const MacNet*>(value)->address);
    }
};

// Reads a plain 32-bit number or two 16-bit halves joined by a dot. 1.10 is 1 * 65536 + 10 =
// 65546, and 65535.65535 is 4294967295, the largest value.
bool readAsDot(const string& text, uint32_t* out)
{
    if (!plainText(text))
        return false;
    const char* s = text.c_str();
    const char* last = s + text.size();
    char* end = nullptr;
    unsigned long long first = strtoull(s, &end, 10);
    if (end == last) {
        // strtoull returns its largest value on overflow, so this one test also refuses numbers
        // too long for 64 bits.
        if (first > 0xFFFFFFFFull)
            return false;
        *out = static_cast<uint32_t>(first);
        return true;
    }
    // Both halves must be below 65536; a larger one would run into the other half or wrap the
    // 32-bit sum.
    if (*end != '.' || first >= 65536)
        return false;
    uint32_t second = 0;
    if (!readU32(string(end + 1, last), 10, &second) || second >= 65536)
        return false;
    *out = static_cast<uint32_t>(first) * 65536 + second;
    return true;
}

class AsDotConvertor : public IConvertor {
public:
    // The dotted form is accepted only as input: a value typed as 1.10 is shown as 65546.
    string format(const void* value) override { return number2string(u32(value), 10); }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (readAsDot(text, &v))
            *static_cast<uint32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return readAsDot(text, &v);
    }
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = 0; }
    // The spelling is the router's own and is kept.
    string describe() override { return "AS number or 2 numbers seperated with dot"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
};

class CommunityConvertor : public IConvertor {
public:
    explicit CommunityConvertor(IEnum* names) : names(names) {}
    string format(const void* value) override
    {
        const NumberPair* p = static_cast<const NumberPair*>(value);
        string name;
        // A name is looked up by the first number alone, and the second is not shown when one is
        // found. This mirrors read(), which stores a named value as its number with a second of 0.
        if (names && names->name(p->first, &name))
            return name;
        return cformat("%u:%u", p->first, p->second);
    }
    void parse(void* value, const string& text) override
    {
        NumberPair p;
        if (read(text, &p))
            *static_cast<NumberPair*>(value) = p;
    }
    bool check(const string& text) override
    {
        NumberPair p;
        if (!read(text, &p))
            return false;
        // A first number known to the enum passes whatever its size. Otherwise both halves must
        // fit 16 bits, so 65000:100 passes and 70000:1 fails unless 70000 has a name.
        return (names && names->name(p.first, nullptr)) || (p.first < 65536 && p.second < 65536);
    }
    // No value counts as unset, 0:0 included.
    bool isSet(const void*) override { return true; }
    void setDefault(void*) override {}
    string describe() override { return "AS:number"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        return numPairLess(static_cast<const NumberPair*>(a), static_cast<const NumberPair*>(b));
    }

private:
    bool read(const string& text, NumberPair* out)
    {
        uint32_t v = 0;
        // Names are tried before digits, so text that the enum knows is never read as a number
        // pair. The enum may be null; then only the numeric form is accepted.
        if (names && string2enum(text, names, &v)) {
            out->first = v;
            out->second = 0;
            return true;
        }
        if (!plainText(text))
            return false;
        const char* s = text.c_str();
        char* end = nullptr;
        unsigned long long first = strtoull(s, &end, 10);
        if (end == s || *end != ':' || first > 0xFFFFFFFFull)
            return false;
        uint32_t second = 0;
        // The last test refuses text that stops at the colon, such as 65000: with no second
        // number.
        if (!readU32(string(end + 1, s + text.size()), 10, &second) || end + 1 == s + text.size())
            return false;
        out->first = static_cast<uint32_t>(first);
        out->second = second;
        return true;
    }
    Reference<IEnum> names;
};

class RawConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        const Bytes& b = *static_cast<const Bytes*>(value);
        static const char digits[] = "0123456789abcdef";
        string text;
        text.reserve(b.size() * 2);
        for (uint32_t i = 0; i < b.size(); ++i) {
            // The high half of the byte comes first, so 0x3F is written as 3f. This is the digit
            // order read() expects.
            text.pushBack(digits[b[i] >> 4]);
            text.pushBack(digits[b[i] & 15]);
        }
        return text;
    }
    void parse(void* value, const string& text) override
    {
        Bytes b;
        if (read(text, &b))
            *static_cast<Bytes*>(value) = b;
    }
    bool check(const string& text) override
    {
        Bytes b;
        return read(text, &b);
    }
    bool isSet(const void* value) override { return !static_cast<const Bytes*>(value)->empty(); }
    void setDefault(void* value) override { static_cast<Bytes*>(value)->clear(); }
    string describe() override { return "hex"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override
    {
        const Bytes& x = *static_cast<const Bytes*>(a);
        const Bytes& y = *static_cast<const Bytes*>(b);
        // Bytes are compared from the left over the common length. If that part is equal the
        // shorter value comes first, so 0a sorts before 0a00.
        uint32_t n = x.size() < y.size() ? x.size() : y.size();
        for (uint32_t i = 0; i < n; ++i)
            if (x[i] != y[i])
                return x[i] < y[i];
        return x.size() < y.size();
    }

private:
    static bool read(const string& text, Bytes* out)
    {
        // Every byte takes exactly two digits, with no separators or blanks. The even length also
        // makes text[i + 1] valid in the loop below.
        if (text.size() % 2)
            return false;
        // Bytes are collected in a local vector, so a bad digit late in the text does not leave a
        // partial result in *out.
        Bytes b;
        for (uint32_t i = 0; i < text.size(); i += 2) {
            if (!isHex(text[i]) || !isHex(text[i + 1]))
                return false;
            b.push_back(static_cast<unsigned char>(hexValue(text[i]) * 16 + hexValue(text[i + 1])));
        }
        *out = b;
        return true;
    }
};

}  // namespace

IConvertor* ipConvertor(unsigned char zeroAllowed)
{
    return new IpConvertor(zeroAllowed);
}
IConvertor* ip6Convertor(unsigned char zeroAllowed, unsigned char shortV4)
{
    return new Ip6Convertor(zeroAllowed, shortV4);
}
IConvertor* netmaskConvertor(unsigned char zeroAllowed)
{
    return new NetmaskConvertor(zeroAllowed);
}
IConvertor* networkConvertor(unsigned char zeroAllowed, unsigned char strict)
{
    return new NetworkConvertor(zeroAllowed, strict);
}
IConvertor* network6Convertor(unsigned char zeroAllowed, unsigned char strict)
{
    return new Network6Convertor(zeroAllowed, strict);
}
IConvertor* ipRangeConvertor()
{
    return new IpRangeConvertor;
}
IConvertor* ipPortConvertor()
{
    return new IpPortConvertor;
}
IConvertor* macConvertor(unsigned char zeroAllowed)
{
    return new MacConvertor(zeroAllowed);
}
IConvertor* macNetworkConvertor()
{
    return new MacNetworkConvertor;
}
IConvertor* asDotConvertor()
{
    return new AsDotConvertor;
}
IConvertor* communityConvertor(IEnum* wellKnown)
{
    // The enum may be null; the convertor tests it before each use and then works with number
    // pairs only.
    return new CommunityConvertor(wellKnown);
}
IConvertor* rawConvertor()
{
    return new RawConvertor;
}
