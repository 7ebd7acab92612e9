// What a console window decides without a window: numbered titles per kind, the
// address each kind shows and sends, the saved kind of a reopened console, the
// interface name after "%" turned into its link number, and the login message.
#include <gtest/gtest.h>

#include <string>

#include "app/console/console_text.h"

namespace {

// Checks the console text helpers directly, with no window or connection: each test passes plain
// values or hand-built messages and compares the returned strings, numbers and fields. The title
// test is the one that leaves state behind between calls, since a taken title stays taken until it
// is released. The others build their own inputs and can run in any order. Results go through
// text(), which copies by length, so zero bytes inside a string take part in the comparison.
std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

TEST(ConsoleText, TitlesAreNumberedPerBaseAndFreedNumbersComeBackFirst)
{
    string a = takeConsoleTitle(string("SSH"));
    string b = takeConsoleTitle(string("SSH"));
    string t = takeConsoleTitle(string("Telnet"));
    EXPECT_EQ("SSH <1>", text(a));
    EXPECT_EQ("SSH <2>", text(b));
    EXPECT_EQ("Telnet <1>", text(t));
    releaseConsoleTitle(a);
    EXPECT_FALSE(isConsoleTitleTaken(a));
    // Number 1 is free again while 2 is still held, so this call gets 1 and the next one has to
    // skip to 3.
    EXPECT_EQ("SSH <1>", text(takeConsoleTitle(string("SSH"))));
    EXPECT_EQ("SSH <3>", text(takeConsoleTitle(string("SSH"))));
    // Taken titles outlive the test body, so all four are given back; otherwise a later request
    // for "SSH" in this process would not start at 1.
    for (const char* s : {"SSH <1>", "SSH <2>", "SSH <3>", "Telnet <1>"})
        releaseConsoleTitle(string(s));
}

TEST(ConsoleText, EachKindHasItsTitleAndAddress)
{
    struct Case {
        uint32_t kind;
        const char* family;
        const char* base;
        const char* address;
    };
    nv::message v4;
    // On a little-endian machine the value lies in memory as C0 A8 58 01, which reads as 192, 168,
    // 88, 1.
    v4.setU32(consolefield::kIPv4, 0x0158A8C0u);  // 192.168.88.1 in network order
    nv::message v6;
    IPv6Address fe80;
    ASSERT_TRUE(fe80.parse(string("fe80::1")));
    v6.setAddr6(consolefield::kIPv6, fe80);
    v6.setU32(consolefield::kScope, 3);
    nv::message v6NoScope;
    v6NoScope.setAddr6(consolefield::kIPv6, fe80);
    nv::message mac;
    unsigned char m[6] = {0x00, 0x0c, 0x42, 0x01, 0x02, 0xff};
    mac.setRaw(consolefield::kMac, nv::bytes(m, m + 6));
    nv::message guest;
    guest.setU32(consolefield::kGuest, 7);
    nv::message none;
    // The kind picks which field is read: a terminal given an IPv4 message still has no address. A
    // missing scope drops the "%" part, the family changes only the guest's title, and the
    // unlisted kind 9 falls back to a terminal. The pairs hold pointers, so the messages must
    // outlive the table.
    const std::pair<Case, const nv::message*> cases[] = {
        {{CONSOLE_TERMINAL, "hx", "Terminal", ""}, &v4},
        {{CONSOLE_TELNET, "hx", "Telnet", "192.168.88.1"}, &v4},
        {{CONSOLE_SSH, "hx", "SSH", "fe80::1%3"}, &v6},
        {{CONSOLE_SSH, "hx", "SSH", "fe80::1"}, &v6NoScope},
        {{CONSOLE_SSH, "hx", "SSH", ""}, &none},
        {{CONSOLE_MAC_TELNET, "hx", "MAC Telnet", "00:0C:42:01:02:FF"}, &mac},
        {{CONSOLE_MAC_TELNET, "hx", "MAC Telnet", ""}, &none},
        {{CONSOLE_GUEST, "hx", "Podhaven", "7"}, &guest},
        {{CONSOLE_GUEST, "x86", "KVM", "7"}, &guest},
        {{9, "hx", "Terminal", ""}, &v4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.base, text(consoleTitleBase(c.first.kind, string(c.first.family)))) << c.first.kind;
        EXPECT_EQ(c.first.address, text(consoleAddress(c.first.kind, *c.second))) << c.first.kind;
    }
}

TEST(ConsoleText, TheSavedKindIsFourBytesAndAnythingElseIsATerminal)
{
    for (uint32_t k = 0; k <= 4; ++k) {
        string s = consoleSubtype(k);
        EXPECT_EQ(4u, s.length());
        EXPECT_EQ(k, consoleKindFromKey(s));
    }
    // The length is given because the literal holds zero bytes and would otherwise end after the
    // first one.
    EXPECT_EQ(std::string("\x02\0\0\0", 4), text(consoleSubtype(2)));
    EXPECT_EQ(CONSOLE_TERMINAL, consoleKindFromKey(consoleSubtype(5)));
    // The low byte alone would read as the valid kind 2, so this fails if the upper three bytes
    // are ignored.
    EXPECT_EQ(CONSOLE_TERMINAL, consoleKindFromKey(consoleSubtype(0x01000002)));
    EXPECT_EQ(CONSOLE_TERMINAL, consoleKindFromKey(string("\x02\0\0", 3)));
    EXPECT_EQ(CONSOLE_TERMINAL, consoleKindFromKey(string()));
}

bool lookup(const string& name, uint32_t* link, void* context)
{
    (void)context;
    // For any other name the function returns false and leaves *link unset, so the resolver has to
    // supply the 0 itself.
    if (name == string("ether1")) {
        *link = 12;
        return true;
    }
    return false;
}

TEST(ConsoleText, AnInterfaceNameAfterThePercentBecomesItsLinkNumber)
{
    EXPECT_EQ("fe80::1%12", text(resolveConsoleScope(string("fe80::1%ether1"), lookup, nullptr)));
    EXPECT_EQ("fe80::1%0", text(resolveConsoleScope(string("fe80::1%wlan9"), lookup, nullptr)));
    EXPECT_EQ("fe80::1%0", text(resolveConsoleScope(string("fe80::1%ether1"), nullptr, nullptr)));
    EXPECT_EQ("10.0.0.1", text(resolveConsoleScope(string("10.0.0.1"), lookup, nullptr)));
    // Only the first "%" starts the name.
    EXPECT_EQ("fe80::1%0", text(resolveConsoleScope(string("fe80::1%ether1%x"), lookup, nullptr)));
}

TEST(ConsoleText, TheLoginCarriesTheSizeKindAndOnlyTheTextsThatAreThere)
{
    nv::message open;
    open.setU32(consolefield::kKind, CONSOLE_SSH);
    nv::message m = consoleLoginMessage(string("pw"), 80, 24, CONSOLE_SSH, string("10.0.0.1"), string("joe"), open);
    EXPECT_EQ("pw", text(m.getString(consolefield::kPassword, string())));
    EXPECT_EQ("vt102", text(m.getString(consolefield::kTerminalType, string())));
    EXPECT_EQ(80u, m.getU32(consolefield::kColumns, 0));
    EXPECT_EQ(24u, m.getU32(consolefield::kRows, 0));
    // The fallback 99 differs from the expected kind, so a missing field fails here instead of
    // passing by its default.
    EXPECT_EQ(CONSOLE_SSH, m.getU32(consolefield::kLoginKind, 99));
    EXPECT_EQ("10.0.0.1", text(m.getString(consolefield::kAddress, string())));
    EXPECT_EQ("joe", text(m.getString(consolefield::kLoginUser, string())));
    EXPECT_EQ(CONSOLE_SSH, m.getMessage(consolefield::kOpen, nv::message()).getU32(consolefield::kKind, 99));
    // Empty address and user must be left out altogether, which hasItem can tell from present but
    // empty; the open message is nested even when it has no fields.
    nv::message t = consoleLoginMessage(string(), 80, 24, CONSOLE_TERMINAL, string(), string(), nv::message());
    EXPECT_FALSE(t.hasItem(consolefield::kAddress));
    EXPECT_FALSE(t.hasItem(consolefield::kLoginUser));
    EXPECT_TRUE(t.hasItem(consolefield::kOpen));
}

}  // namespace
