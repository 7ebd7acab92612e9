/*
 * Converts network addresses between text, raw bytes and socket structures, and tests them against
 * prefixes. The parsers cut the text at its usable end, build the result in locals and store it
 * once the whole text has been accepted. Parsing nests: a network hands its address part to the
 * IPv6 parser, which hands a dotted tail to the IPv4 parser. Bytes stay in network order, so
 * memcmp gives both equality and numeric order.
 */
#include "foundation/address.h"

#include <cstdio>
#include <cstring>

#include "foundation/stream.h"

namespace {

// The text ends at its length or at its first NUL byte.
uint32_t textEnd(const char* text, uint32_t length)
{
    // Null text counts as empty, which keeps the null pointer away from memchr; the parsers then
    // reject it as empty.
    if (!text)
        return 0;
    const void* nul = memchr(text, 0, length);
    return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - text) : length;
}

// Gives 0 to 15, or -1 for any other character; callers test the sign to find the end of a group.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void appendDotted(string& out, const unsigned char* b)
{
    char buffer[16];
    int n = snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    out.append(buffer, static_cast<uint32_t>(n));
}

// The family numbers of Windows socket addresses; other systems number IPv6
// differently, so the host build takes its own.
const uint16_t familyInet = 2;
#if defined(_WIN32)
const uint16_t familyInet6 = 23;
#else
const uint16_t familyInet6 = 10;
#endif

const unsigned char zero16[16] = {};

}  // namespace

// ---- MacAddress ----

MacAddress::MacAddress()
{
    memset(bytes, 0, sizeof bytes);
}

string MacAddress::toString() const
{
    char buffer[18];
    snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
             bytes[4], bytes[5]);
    return string(buffer, 17);
}

bool MacAddress::parse(const char* text, uint32_t length)
{
    const uint32_t end = textEnd(text, length);
    // Group bounds, then the byte limits that depend on the group count.
    uint32_t groupStart[6], groupEnd[6];
    uint32_t groups = 0;
    char separator = 0;
    uint32_t start = 0;
    for (uint32_t i = 0; i < end; ++i) {
        char c = text[i];
        if (c == ':' || c == '-' || c == '.') {
            // The first separator found fixes the kind for the whole text, so 00:11-22 is refused.
            if (separator && c != separator)
                return false;
            separator = c;
            if (i == start || groups == 5)  // first, doubled, or a seventh group ahead
                return false;
            groupStart[groups] = start;
            groupEnd[groups++] = i;
            start = i + 1;
        } else if (hexValue(c) < 0) {
            return false;
        }
    }
    if (start == end)  // empty text or a separator last
        return false;
    groupStart[groups] = start;
    groupEnd[groups++] = end;

    // Bytes per group, indexed by the number of groups. For dotted text this is an upper limit
    // with no padding; otherwise it is the width to which short groups are padded. So 1:2:3 has
    // three groups of two bytes and becomes 00 01 00 02 00 03.
    static const uint32_t perGroup[7] = {0, 1, 3, 2, 1, 1, 1};
    const uint32_t limit = separator == '.' ? perGroup[groups] : 6;
    const uint32_t pad = separator == '.' ? 0 : perGroup[groups];
    unsigned char out[6];
    uint32_t filled = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t digits = groupEnd[g] - groupStart[g];
        uint32_t count = (digits + 1) / 2;
        uint32_t padding = count < pad ? pad - count : 0;
        // filled is at most 6 here, so the subtraction cannot wrap, and the check keeps both loops
        // below inside out.
        if (count > limit || count + padding > 6 - filled)
            return false;
        for (uint32_t k = 0; k < padding; ++k)
            out[filled++] = 0;
        // Two digits a byte from the left; an odd last digit is a byte of its own.
        const char* d = text + groupStart[g];
        for (uint32_t k = 0; k < digits; k += 2) {
            int v = hexValue(d[k]);
            if (k + 1 < digits)
                v = v << 4 | hexValue(d[k + 1]);
            out[filled++] = static_cast<unsigned char>(v);
        }
    }
    // Too few bytes also fail: 1:2:3:4 pads to one byte a group and yields four.
    if (filled != 6)
        return false;
    memcpy(bytes, out, 6);
    return true;
}

int MacAddress::compare(const MacAddress& other) const
{
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    int r = memcmp(bytes, other.bytes, 6);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool MacAddress::isZero() const
{
    return memcmp(bytes, zero16, 6) == 0;
}

// ---- IPv4Address ----

IPv4Address::IPv4Address()
{
    memset(bytes, 0, sizeof bytes);
}

string IPv4Address::toString() const
{
    string s;
    appendDotted(s, bytes);
    return s;
}

bool IPv4Address::parse(const char* text, uint32_t length)
{
    const uint32_t end = textEnd(text, length);
    uint32_t parts[4];
    uint32_t count = 0;
    uint32_t i = 0;
    for (;;) {
        uint32_t start = i, value = 0;
        // At most three digits are taken, which bounds value at 999; a fourth digit is left in
        // place and fails the separator check below.
        while (i < end && isDigit(text[i]) && i - start < 3) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        uint32_t digits = i - start;
        // Refuses an empty part, a value above 255 and a leading zero: 0 passes, 01 does not.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        parts[count++] = value;
        if (i == end)
            break;
        if (text[i] != '.' || count == 4)  // a fourth digit, another byte, a fifth part
            return false;
        ++i;
        if (i == end)  // a trailing '.'
            return false;
    }
    if (count < 2)
        return false;
    unsigned char out[4] = {static_cast<unsigned char>(parts[0]), 0, 0,
                            static_cast<unsigned char>(parts[count - 1])};
    if (count >= 3)
        out[1] = static_cast<unsigned char>(parts[1]);
    if (count == 4)
        out[2] = static_cast<unsigned char>(parts[2]);
    memcpy(bytes, out, 4);
    return true;
}

bool IPv4Address::operator==(const IPv4Address& o) const
{
    return memcmp(bytes, o.bytes, 4) == 0;
}

// Its own inverse: 0x01020304 becomes 0x04030201 and back again.
uint32_t byteSwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// ---- IPv6Address ----

IPv6Address::IPv6Address()
{
    memset(bytes, 0, sizeof bytes);
}

IPv6Address::IPv6Address(const IPv4Address& v4)
{
    memset(bytes, 0, 10);
    bytes[10] = bytes[11] = 0xFF;
    memcpy(bytes + 12, v4.bytes, 4);
}

IPv6Address::IPv6Address(const sockaddr* address)
{
    // Cleared first, so a null pointer or an unknown family leaves the address as ::.
    memset(bytes, 0, sizeof bytes);
    if (!address)
        return;
    // Read by offset: the family in the first 16 bits, the IPv4 address at 4, the
    // IPv6 address at 8 (after port and flow information).
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(address);
    uint16_t family;
    // Copied rather than read through a cast pointer, so alignment does not matter. The caller's
    // structure must hold at least 8 bytes for IPv4 and 24 for IPv6, as no length is passed in.
    memcpy(&family, raw, 2);
    if (family == familyInet) {
        bytes[10] = bytes[11] = 0xFF;
        memcpy(bytes + 12, raw + 4, 4);
    } else if (family == familyInet6) {
        memcpy(bytes, raw + 8, 16);
    }
}

bool IPv6Address::isV4Mapped() const
{
    return memcmp(bytes, zero16, 10) == 0 && bytes[10] == 0xFF && bytes[11] == 0xFF;
}

// Copies the last four bytes without checking the form, so the result is an IPv4 address only if
// isV4Mapped holds.
IPv4Address IPv6Address::v4() const
{
    IPv4Address a;
    memcpy(a.bytes, bytes + 12, 4);
    return a;
}

bool IPv6Address::isAny() const
{
    if (memcmp(bytes, zero16, 16) == 0)
        return true;
    return isV4Mapped() && memcmp(bytes + 12, zero16, 4) == 0;
}

void IPv6Address::applyPrefix(uint32_t n)
{
    // Beyond 128 the byte index would run past the array and 16 - whole would wrap.
    if (n >= 128)
        return;
    uint32_t whole = n / 8, bits = n % 8;
    // For n = 20, two bytes stay whole, byte 2 is masked with 0xF0, and bytes 3 to 15 are cleared.
    if (bits) {
        bytes[whole] &= static_cast<unsigned char>(0xFF << (8 - bits));
        ++whole;
    }
    memset(bytes + whole, 0, 16 - whole);
}

IPv6Address IPv6Address::fromPrefixLength(uint32_t n)
{
    // Starts from all ones and clears the rest, so n = 0 gives :: and n = 128 keeps every bit.
    IPv6Address mask;
    memset(mask.bytes, 0xFF, 16);
    mask.applyPrefix(n);
    return mask;
}

IPv6Address IPv6Address::operator&(const IPv6Address& other) const
{
    IPv6Address r;
    for (int i = 0; i < 16; ++i)
        r.bytes[i] = bytes[i] & other.bytes[i];
    return r;
}

bool IPv6Address::operator==(const IPv6Address& other) const
{
    return memcmp(bytes, other.bytes, 16) == 0;
}

bool IPv6Address::operator<(const IPv6Address& other) const
{
    return memcmp(bytes, other.bytes, 16) < 0;
}

string IPv6Address::toString(bool shortV4) const
{
    string out;
    if (shortV4 && isV4Mapped()) {
        appendDotted(out, bytes + 12);
        return out;
    }
    unsigned groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<unsigned>(bytes[2 * i]) << 8 | bytes[2 * i + 1];
    // The longest run of two or more zero groups; the first of equal runs wins.
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        if (j - i >= 2 && j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    // A run of exactly six zero groups, or five followed by ffff, leaves the last 32 bits to be
    // written as IPv4. ::1 has a run of seven and so stays in hexadecimal, while ::1:2 prints as
    // ::0.1.0.2.
    if (bestStart == 0 && (bestLength == 6 || (bestLength == 5 && groups[5] == 0xFFFF))) {
        out.append(bestLength == 6 ? "::" : "::ffff:");
        appendDotted(out, bytes + 12);
        return out;
    }
    char buffer[8];
    for (int i = 0; i < 8; ++i) {
        // Without a run bestStart is -1 and this does not match. The jump is one short because the
        // loop adds the last step.
        if (i == bestStart) {
            out.append("::");
            i += bestLength - 1;
            continue;
        }
        // The group right after the run gets no colon, since "::" already ends in one. In
        // 2001:db8::1 the run starts at 2 with length 5, so group 7 follows directly.
        if (i > 0 && i != bestStart + bestLength)
            out.pushBack(':');
        int n = snprintf(buffer, sizeof buffer, "%x", groups[i]);
        out.append(buffer, static_cast<uint32_t>(n));
    }
    return out;
}

bool IPv6Address::parse(const char* text, uint32_t length)
{
    const uint32_t end = textEnd(text, length);
    // Also protects the read of text[0] below when text is null.
    if (end == 0)
        return false;
    unsigned char out[16] = {};
    uint32_t filled = 0;
    int gap = -1;  // where "::" stands, as a byte offset
    uint32_t i = 0;
    if (text[0] == ':') {
        if (end < 2 || text[1] != ':')  // a single ':' first
            return false;
        gap = 0;
        i = 2;
    }
    while (i < end) {
        uint32_t start = i, value = 0;
        while (i < end && hexValue(text[i]) >= 0) {
            value = value << 4 | static_cast<uint32_t>(hexValue(text[i]));
            // Tested after each digit, so value cannot overflow. The limit is on the value, not
            // the digit count, so leading zeros are accepted.
            if (value > 0xFFFF)
                return false;
            ++i;
        }
        if (i == start)  // an empty group: ":::" or a stray byte
            return false;
        if (i < end && text[i] == '.') {
            // A dotted IPv4 tail ends the address.
            IPv4Address tail;
            // The digits just read as hexadecimal are dropped and the tail is parsed again from
            // start as decimal. It must run to the end of the text and fit in the four bytes that
            // remain.
            if (filled + 4 > 16 || !tail.parse(text + start, end - start))
                return false;
            memcpy(out + filled, tail.bytes, 4);
            filled += 4;
            break;
        }
        if (filled + 2 > 16)  // a ninth group
            return false;
        out[filled++] = static_cast<unsigned char>(value >> 8);
        out[filled++] = static_cast<unsigned char>(value);
        if (i == end)
            break;
        if (text[i] != ':')
            return false;
        if (i + 1 < end && text[i + 1] == ':') {
            if (gap >= 0)  // a second "::"
                return false;
            // Two colons at the very end are fine: the loop stops and nothing follows the gap.
            gap = static_cast<int>(filled);
            i += 2;
        } else {
            ++i;
            if (i == end)  // a single ':' last
                return false;
        }
    }
    if (gap < 0) {
        if (filled != 16)
            return false;
    } else {
        if (filled == 16)  // "::" standing for nothing
            return false;
        // The bytes after the gap move to the end; the gap becomes zeros.
        uint32_t tail = filled - static_cast<uint32_t>(gap);
        // For 1::2, filled is 4 and gap is 2, so tail is 2: bytes 2-3 move to 14-15 and bytes 2 to
        // 13 become zero. The ranges can overlap when the gap is short, hence memmove.
        memmove(out + 16 - tail, out + gap, tail);
        memset(out + gap, 0, 16 - tail - static_cast<uint32_t>(gap));
    }
    memcpy(bytes, out, 16);
    return true;
}

ostream& operator<<(ostream& out, const IPv6Address& address)
{
    return out << address.toString(false);
}

// ---- IPv6Network ----

IPv6Network::IPv6Network() : prefixLength(0)
{}

IPv6Network::IPv6Network(const IPv6Address& address, uint32_t prefixLength)
    : address(address), prefixLength(prefixLength)
{}

bool IPv6Network::matches(const IPv6Address& a) const
{
    // A length beyond 128 cannot come from parse; it counts as 128 rather than
    // reading past the address.
    uint32_t n = prefixLength > 128 ? 128 : prefixLength;
    // A /20 compares two whole bytes and then the top four bits of byte 2. When bits is not zero,
    // whole is at most 15, so the extra byte lies inside the address.
    uint32_t whole = n / 8, bits = n % 8;
    if (memcmp(a.bytes, address.bytes, whole) != 0)
        return false;
    if (bits) {
        unsigned char mask = static_cast<unsigned char>(0xFF << (8 - bits));
        if ((a.bytes[whole] & mask) != address.bytes[whole])
            return false;
    }
    return true;
}

bool IPv6Network::contains(const IPv6Network& other) const
{
    // A shorter prefix covers more addresses than this network can hold. With equal or longer
    // ones, comparing the leading bits is enough: a /32 contains a /48 that starts with the same
    // 32 bits.
    if (other.prefixLength < prefixLength)
        return false;
    return matches(other.address);
}

string IPv6Network::toString(bool shortV4) const
{
    // The short IPv4 form only where the length lies inside the IPv4 part; a shorter
    // mapped network keeps the long form, whose length means what it says.
    bool asV4 = shortV4 && address.isV4Mapped() && prefixLength >= 96;
    string out = address.toString(asV4);
    // A bare :: parses back with length 0, so :: keeps its suffix even at length 128.
    bool unspecified = memcmp(address.bytes, zero16, 16) == 0;
    if (prefixLength != 128 || unspecified) {
        char buffer[16];
        int n = snprintf(buffer, sizeof buffer, "/%u", asV4 ? prefixLength - 96 : prefixLength);
        out.append(buffer, static_cast<uint32_t>(n));
    }
    return out;
}

bool IPv6Network::parse(const char* text, uint32_t length)
{
    const uint32_t end = textEnd(text, length);
    uint32_t slash = end;
    // Finds the last slash; an earlier one stays in the address part and makes that parse fail.
    // Counting i down to 1 and reading i - 1 avoids unsigned wrap at zero.
    for (uint32_t i = end; i > 0; --i) {
        if (text[i - 1] == '/') {
            slash = i - 1;
            break;
        }
    }
    IPv6Address a;
    if (slash == end) {
        if (!a.parse(text, end))
            return false;
        address = a;
        // A bare :: becomes the network that matches every address; any other bare address matches
        // just itself.
        prefixLength = memcmp(a.bytes, zero16, 16) == 0 ? 0 : 128;
        return true;
    }
    // Without the test for an empty length, ::1/ would pass through the digit loop and be taken as
    // length 0.
    if (slash + 1 == end || text[slash + 1] == '-')
        return false;
    if (!a.parse(text, slash))
        return false;
    // Decimal digits only, to the end, at most 128.
    uint32_t value = 0;
    for (uint32_t i = slash + 1; i < end; ++i) {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Checked after each digit, so value stays below 1290 however many digits follow.
        if (value > 128)
            return false;
    }
    address = a;
    prefixLength = value;
    return true;
}
