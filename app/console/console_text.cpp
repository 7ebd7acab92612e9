/*
 * Works out a console's titles, addresses, subtype keys and login request from plain values,
 * without touching a window. A session takes a numbered title when it opens and gives the same
 * string back when its pane goes. The set of titles in use is the only state kept between calls;
 * it has no lock, so those calls belong on one thread.
 */
#include "app/console/console_text.h"

#include <stdio.h>

#include <set>
#include <string>

#include "foundation/base.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/convertor.h"

namespace {
std::set<std::string>& openTitles()
{
    static std::set<std::string> titles;
    return titles;
}

std::string key(const string& s)
{
    return std::string(s.data(), s.length());
}

string decimal(uint32_t v)
{
    // Room enough: the largest value, 4294967295, needs ten digits and the closing zero.
    char b[16];
    snprintf(b, sizeof b, "%u", v);
    return string(b);
}
}  // namespace

string consoleTitleBase(uint32_t kind, const string& boardFamily)
{
    switch (kind) {
    case CONSOLE_TELNET:
        return string("Telnet");
    case CONSOLE_SSH:
        return string("SSH");
    case CONSOLE_MAC_TELNET:
        return string("MAC Telnet");
    case CONSOLE_GUEST:
        return string(boardFamily == string("x86") ? "KVM" : "Podhaven");
    default:
        return string("Terminal");
    }
}

string consoleAddress(uint32_t kind, const nv::message& open)
{
    switch (kind) {
    case CONSOLE_TELNET:
    case CONSOLE_SSH: {
        // IPv4 wins when the message carries both kinds of address.
        if (open.hasU32(consolefield::kIPv4)) {
            uint32_t a = open.getU32(consolefield::kIPv4, 0);
            Reference<IConvertor> ip(ipConvertor(1));
            return ip->format(&a);
        }
        if (!open.hasItem(consolefield::kIPv6))
            return string();
        string text = open.getAddr6(consolefield::kIPv6).toString();
        uint32_t scope = open.getU32(consolefield::kScope, 0);
        // Scope 0 means none and is left out; scope 5 adds "%5".
        if (scope != 0) {
            text.append("%");
            text.append(decimal(scope));
        }
        return text;
    }
    case CONSOLE_MAC_TELNET: {
        if (!open.hasItem(consolefield::kMac))
            return string();
        nv::bytes mac = open.getRaw(consolefield::kMac, nv::bytes());
        Reference<IConvertor> c(macConvertor(1));
        return c->format(&mac);
    }
    case CONSOLE_GUEST:
        // The guest's number serves as its address, so a message naming guest 3 gives "3", which
        // is enough for the session to log in at once.
        return open.hasU32(consolefield::kGuest) ? decimal(open.getU32(consolefield::kGuest, 0)) : string();
    default:
        return string();
    }
}

string takeConsoleTitle(const string& base)
{
    std::set<std::string>& titles = openTitles();
    // Finds the lowest free number: with "SSH <1>" and "SSH <3>" taken, the result is "SSH <2>".
    // The insert both tests and claims the title.
    for (uint32_t n = 1;; ++n) {
        char b[81];
        // The base is one of the fixed titles: the text always fits.
        snprintf(b, sizeof b, "%s <%u>", std::string(base.data(), base.length()).c_str(), n);
        if (titles.insert(b).second)
            return string(b);
    }
}

void releaseConsoleTitle(const string& title)
{
    openTitles().erase(key(title));
}

bool isConsoleTitleTaken(const string& title)
{
    return openTitles().count(key(title)) != 0;
}

string consoleSubtype(uint32_t kind)
{
    char b[4] = {(char)(kind & 0xFF), (char)((kind >> 8) & 0xFF), (char)((kind >> 16) & 0xFF),
                 (char)((kind >> 24) & 0xFF)};
    // The length is given because the bytes contain zeros: kind 2 is 02 00 00 00, which would
    // otherwise end after one byte.
    return string(b, 4);
}

uint32_t consoleKindFromKey(const string& k)
{
    if (k.length() != 4)
        return CONSOLE_TERMINAL;
    // Read as unsigned so that bytes of 0x80 and above are not sign-extended into the higher ones.
    // The bytes 01 01 00 00 give 257, which is above 4 and so a terminal.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(k.data());
    uint32_t kind = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    return kind <= CONSOLE_GUEST ? kind : CONSOLE_TERMINAL;
}

string resolveConsoleScope(const string& address, InterfaceLinkLookup lookup, void* context)
{
    std::string a = key(address);
    size_t percent = a.find('%');
    if (percent == std::string::npos)
        return address;
    std::string name = a.substr(percent + 1);
    uint32_t link = 0;
    // Reset on failure, as the look-up may have written to link before returning false. With link
    // 5 for ether1, "host%ether1" becomes "host%5".
    if (!lookup || !lookup(string(name.c_str()), &link, context))
        link = 0;
    std::string out = a.substr(0, percent + 1);
    string result(out.c_str());
    result.append(decimal(link));
    return result;
}

nv::message consoleLoginMessage(const string& password, uint32_t columns, uint32_t rows, uint32_t kind,
                                const string& address, const string& user, const nv::message& open)
{
    nv::message m;
    m.setString(consolefield::kPassword, password);
    m.setString(consolefield::kTerminalType, string("vt102"));
    m.setU32(consolefield::kColumns, columns);
    m.setU32(consolefield::kRows, rows);
    m.setU32(consolefield::kLoginKind, kind);
    // An empty address or user is left out altogether instead of being sent as an empty field.
    if (address.length() > 0)
        m.setString(consolefield::kAddress, address);
    if (user.length() > 0)
        m.setString(consolefield::kLoginUser, user);
    // Nested whole, so its field numbers stay apart from the login's own: number 1 is the kind
    // there and the password here.
    m.setMessage(consolefield::kOpen, open);
    return m;
}
