/*
 * Reads and writes a composite address as one text of the form
 * address/prefix%interface@table&distinguisher, where allow flags decide which parts count. check
 * and parse run the same reader on a scratch record, and parse copies it over the value only on
 * success. The reader cuts the text at the separators, tries the kinds of the first piece in a
 * fixed order, and clears the flag of an explicit prefix, interface, table or distinguisher once
 * read, so that none is given twice. Formatting takes interface and table names from the two
 * enumerations, whose change events are therefore passed on.
 */
#include "vuz/convertor/composite_address.h"

#include <string.h>

#include "vuz/convertor/address.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/text_util.h"

namespace {

// The whole text as one unsigned 32-bit number: hexadecimal after "0x", else decimal.
bool readRdNumber(const string& text, uint32_t* out)
{
    const char* p = text.c_str();
    uint32_t n = text.size(), i = 0, radix = 10;
    // A digit must follow the "0x": the bare text "0x" is read as decimal and fails at the x.
    if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        i = 2;
    }
    if (i == n)
        return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        char c = p[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        v = v * radix + d;
        // Tested after each digit, so v fits 32 bits before the next multiplication and the 64-bit
        // product cannot wrap, however long the text. "4294967295" passes and "4294967296" fails.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    *out = uint32_t(v);
    return true;
}

bool allZero(const unsigned char* b, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// A named piece (an interface or a table): allowed, not given before, and a name the
// enumeration knows.
bool takeName(const string& piece, uint32_t& flags, uint32_t allow, IEnum* names, unsigned* value)
{
    // The flag doubles as a "not given yet" mark. It is cleared through the reference in the
    // caller's copy, so in "%a%b" the second name is refused.
    if (!(flags & allow) || !string2enum(piece, names, value))
        return false;
    flags &= ~allow;
    return true;
}

// Reads the text into *out (a reset value); false leaves a partly written scratch value.
bool readAddress(const string& text, uint32_t flags, IEnum* ifaces, IEnum* tables, AddressValue* out)
{
    if (!plainText(text))
        return false;
    const char* p = text.c_str();
    uint32_t n = text.size();
    uint32_t start = 0;
    char separator = 0;  // 0: the first piece
    for (;;) {
        // The colon is not a separator, so an IPv6 address or a route distinguisher stays in one
        // piece.
        uint32_t end = start;
        while (end < n && !strchr("/%@^&", p[end]))
            ++end;
        string piece(p + start, end - start);
        switch (separator) {
        case 0: {
            // The order settles texts that fit several kinds. A host name takes any nonempty piece
            // left over by the kinds before it, so a bare interface name is looked up only where
            // host names are not allowed.
            uint32_t v4 = 0;
            IPv6Address v6;
            MacAddress mac;
            if ((flags & ADDRESS_ALLOW_IPV4) && readIPv4(piece, &v4)) {
                IPv4Address a;
                memcpy(a.bytes, &v4, 4);
                out->address = IPv6Address(a);
                // The full length is only a starting value: the flag stays set, so a later "/24"
                // can still replace it. Where prefixes are not allowed, the field keeps -1.
                if (flags & ADDRESS_ALLOW_PREFIX)
                    out->prefix = 32;
                out->hasAddress = 1;
            } else if ((flags & ADDRESS_ALLOW_IPV6) && v6.parse(piece)) {
                out->address = v6;
                if (flags & ADDRESS_ALLOW_PREFIX)
                    out->prefix = 128;
                out->hasAddress = 1;
            } else if ((flags & ADDRESS_ALLOW_MAC) && mac.parse(piece)) {
                out->mac = mac;
                out->hasMac = 1;
            } else if ((flags & ADDRESS_ALLOW_RD) && piece.size() && checkRouteDistinguisher(piece)) {
                out->routeDistinguisher = piece;
                flags &= ~ADDRESS_ALLOW_RD;
            } else if ((flags & ADDRESS_ALLOW_HOST) && piece.size()) {
                // Only a text is a host name: an empty one is no part at all, so "@table"
                // alone does not turn into the network ::/0.
                out->hostName = piece;
                if (flags & ADDRESS_ALLOW_PREFIX)
                    out->prefix = 0;
            } else if (piece.size() == 0) {
            } else {
                // A nonempty piece that no other kind took must be an interface name, which format
                // writes without "%" when nothing stands before it.
                unsigned v = 0;
                if (!takeName(piece, flags, ADDRESS_ALLOW_IFACE, ifaces, &v))
                    return false;
                out->iface = v;
            }
            break;
        }
        case '%': {
            unsigned v = 0;
            if (!takeName(piece, flags, ADDRESS_ALLOW_IFACE, ifaces, &v))
                return false;
            out->iface = v;
            break;
        }
        case '&':
            if (!(flags & ADDRESS_ALLOW_RD) || !piece.size() || !checkRouteDistinguisher(piece))
                return false;
            out->routeDistinguisher = piece;
            flags &= ~ADDRESS_ALLOW_RD;
            break;
        case '/': {
            const char* q = piece.c_str();
            uint32_t v = 0;
            for (uint32_t i = 0; i < piece.size(); ++i) {
                if (q[i] < '0' || q[i] > '9')
                    return false;
                v = v * 10 + uint32_t(q[i] - '0');
                // Stopping here also keeps v from overflowing on a long run of digits.
                if (v > 128)
                    return false;
            }
            // An IPv4 length counts the address's own 32 bits, not the 128 of its mapped form:
            // "/33" is refused after an IPv4 address but fits an IPv6 one.
            if (!(flags & ADDRESS_ALLOW_PREFIX) || (out->address.isV4Mapped() && v > 32))
                return false;
            out->prefix = int16_t(v);
            flags &= ~ADDRESS_ALLOW_PREFIX;
            break;
        }
        case '@': {
            unsigned v = 0;
            if (!takeName(piece, flags, ADDRESS_ALLOW_TABLE, tables, &v))
                return false;
            // The low 16 bits are kept, and format widens them as unsigned again: id 40000 is held
            // as -25536 and looked up as 40000.
            out->table = int16_t(uint16_t(v));
            break;
        }
        default:  // '^': ignored
            break;
        }
        // Tested after the piece was handled, so a trailing separator still yields one more, empty
        // piece: a final "%" asks for an interface with an empty name.
        if (end == n)
            return true;
        separator = p[end];
        start = end + 1;
    }
}

class AddressConvertor : public IConvertor {
public:
    AddressConvertor(uint32_t flags, IEnum* ifaces, IEnum* tables)
        : flags(flags), ifaces(ifaces), tables(tables)
    {}

    string format(const void* value) override
    {
        const AddressValue& v = *static_cast<const AddressValue*>(value);
        string out;
        bool written = false;
        // One main part is shown: host name, else address, else MAC address. Where prefixes are
        // allowed, the address branch is taken even for all zeros, so that the network ::/0 keeps
        // its address.
        if ((flags & ADDRESS_ALLOW_HOST) && v.hostName.size()) {
            out = v.hostName;
            written = true;
        } else if ((flags & ADDRESS_ALLOW_PREFIX) || !allZero(v.address.bytes, 16)) {
            if (flags & ADDRESS_ALLOW_IPV6) {
                out = v.address.toString((flags & ADDRESS_ALLOW_IPV4) != 0);
            } else {
                uint32_t a;
                memcpy(&a, v.address.bytes + 12, 4);
                out = ipv4Text(a);
            }
            written = true;
        } else if ((flags & ADDRESS_ALLOW_MAC) && v.hasMac) {
            out = v.mac.toString();
            written = true;
        }
        if ((flags & ADDRESS_ALLOW_PREFIX) && v.prefix != -1) {
            out.append(cformat("/%d", int(v.prefix)));
            written = true;
        }
        if ((flags & ADDRESS_ALLOW_IFACE) && v.iface != 0xFFFFFFFFu) {
            // The sign only separates; an interface with nothing before it is written as a bare
            // name.
            if (written)
                out.append("%");
            string name;
            if (ifaces && ifaces->name(v.iface, &name))
                out.append(name);
            else
                out.append(cformat("*%u", unsigned(v.iface)));
        }
        if ((flags & ADDRESS_ALLOW_TABLE) && v.table != -1) {
            string name;
            if (tables && tables->name(uint16_t(v.table), &name)) {
                out.append("@");
                out.append(name);
            } else if (v.table == 0) {
                out.append("@main");
            } else {
                // A table whose name is not known (yet): shown by its id in a form that
                // check refuses, like an unknown interface, so that a commit of the
                // unchanged text never moves the object to the main table.
                out.append(cformat("@*%d", int(v.table)));
            }
        }
        if ((flags & ADDRESS_ALLOW_RD) && v.routeDistinguisher.size()) {
            // A field that allows nothing but the distinguisher shows it bare. Elsewhere "&" is
            // written even with nothing before it, which marks the text as a distinguisher when it
            // is read back.
            if (flags != ADDRESS_ALLOW_RD)
                out.append("&");
            out.append(v.routeDistinguisher);
        }
        // An unset value reaches this point as "::" where prefixes are allowed, and is shown as
        // empty. The whole text is compared, so "::/0" stays.
        if ((flags & ADDRESS_ALLOW_IPV4) && out == "::")
            out = string();
        return out;
    }

    void parse(void* value, const string& text) override
    {
        // The whole record is replaced, so parts missing from the text become unset. A refused
        // text leaves the value untouched.
        AddressValue scratch;
        if (readAddress(text, flags, ifaces, tables, &scratch))
            *static_cast<AddressValue*>(value) = scratch;
    }

    bool check(const string& text) override
    {
        AddressValue scratch;
        return readAddress(text, flags, ifaces, tables, &scratch);
    }

    bool isSet(const void* value) override
    {
        const AddressValue& v = *static_cast<const AddressValue*>(value);
        // Parts count even if the allow flags leave them out of the text. A prefix or table id of
        // 0 is set, since -1 is the mark for none.
        if (!allZero(v.address.bytes, 16) || v.prefix != -1 || v.table != -1 || v.iface != 0xFFFFFFFFu ||
            v.routeDistinguisher.size() || v.hostName.size())
            return true;
        return v.hasMac != 0;
    }

    void setDefault(void* value) override { static_cast<AddressValue*>(value)->reset(); }
    void setUnset(void* value) override { static_cast<AddressValue*>(value)->reset(); }
    string describe() override { return "address"; }
    IEventSource* changeSource() override
    {
        // The text contains names from the enumerations, so it can change while the value stays
        // the same.
        return mergeChangeSources(ifaces ? ifaces->changeSource() : nullptr,
                                  tables ? tables->changeSource() : nullptr);
    }

    bool less(const void* a, const void* b) override
    {
        const AddressValue& x = *static_cast<const AddressValue*>(a);
        const AddressValue& y = *static_cast<const AddressValue*>(b);
        // The bytes are held most significant first, so memcmp gives numeric order: a last byte of
        // 2 comes before 10, unlike in text order.
        if (int c = memcmp(x.address.bytes, y.address.bytes, 16))
            return c < 0;
        if (int c = x.mac.compare(y.mac))
            return c < 0;
        if (x.hostName != y.hostName)
            return x.hostName < y.hostName;
        // A missing prefix or table (-1) sorts first, whereas a missing interface (0xFFFFFFFF,
        // unsigned) sorts last.
        if (x.prefix != y.prefix)
            return x.prefix < y.prefix;
        if (x.table != y.table)
            return x.table < y.table;
        if (x.iface != y.iface)
            return x.iface < y.iface;
        return x.routeDistinguisher < y.routeDistinguisher;
    }

private:
    uint32_t flags;
    IEnum* ifaces;  // not held: see the header
    IEnum* tables;
};

}  // namespace

// The two halves share 48 bits: a left number of up to 65535 leaves 32 bits for the right one,
// while a larger number, one marked "L" or an IPv4 address leaves 16. So "100:70000" passes, but
// "70000:70000" and "100L:70000" fail.
bool checkRouteDistinguisher(const string& text)
{
    // Cut at the first colon; a second one lands in the right half, where it is no digit, so
    // "1:2:3" fails.
    uint32_t colon = text.find(':');
    if (colon == string::npos)
        return false;
    string left = text.substr(0, colon), right = text.substr(colon + 1);
    uint32_t l = 0, r = 0;
    IPv4Address ip;
    // The number is tried first, so a plain number is not taken for an IPv4 address.
    if (!readRdNumber(left, &l) && ip.parse(left))
        return readRdNumber(right, &r) && r <= 65535;
    bool longForm = left.size() && left.c_str()[left.size() - 1] == 'L';
    if (longForm)
        left = left.substr(0, left.size() - 1);
    if (!readRdNumber(left, &l) || !readRdNumber(right, &r))
        return false;
    if (longForm || l > 65535)
        return r < 65536;
    return true;
}

// Both enumerations are kept as plain pointers, so they must outlive the convertor.
IConvertor* addressConvertor(uint32_t allowFlags, IEnum* interfaces, IEnum* tables)
{
    return new AddressConvertor(allowFlags, interfaces, tables);
}
