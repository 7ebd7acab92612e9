#pragma once
// What a console window decides without a window: the kinds of console the router
// runs for the client and their titles, the address shown and sent, the numbered
// titles of the open consoles, the saved kind of a reopened console and the login
// message the router's console handler takes.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"

// The router's console handler and its commands.
enum : uint32_t {
    CONSOLE_CMD_LOGIN = 0xa0065,
    CONSOLE_CMD_CLOSE = 0xa0066,
    CONSOLE_CMD_DATA = 0xa0067,
    CONSOLE_CMD_SIZE = 0xa0068,
};

// Kinds: the router's own terminal, and sessions the router opens to other hosts.
enum : uint32_t {
    CONSOLE_TERMINAL = 0,
    CONSOLE_TELNET = 1,
    CONSOLE_SSH = 2,
    CONSOLE_MAC_TELNET = 3,
    CONSOLE_GUEST = 4,
};

// Field keys of the open message (what "termopen" packs, or the provider makes).
namespace consolefield {
const uint32_t kKind = nv::keyOf(1, TAG_U32);
const uint32_t kIPv4 = nv::keyOf(2, TAG_U32);
const uint32_t kIPv6 = nv::keyOf(3, TAG_ADDR6);
const uint32_t kScope = nv::keyOf(4, TAG_U32);
const uint32_t kMac = nv::keyOf(5, TAG_RAW);
const uint32_t kUser = nv::keyOf(6, TAG_STRING);
const uint32_t kGuest = nv::keyOf(7, TAG_U32);
// Login and traffic fields of the console handler.
const uint32_t kPassword = nv::keyOf(1, TAG_STRING);
const uint32_t kData = nv::keyOf(2, TAG_RAW);
const uint32_t kReceived = nv::keyOf(3, TAG_U32);
const uint32_t kColumns = nv::keyOf(5, TAG_U32);
const uint32_t kRows = nv::keyOf(6, TAG_U32);
const uint32_t kTerminalType = nv::keyOf(7, TAG_STRING);
const uint32_t kLoginKind = nv::keyOf(8, TAG_U32);
const uint32_t kAddress = nv::keyOf(9, TAG_STRING);
const uint32_t kLoginUser = nv::keyOf(10, TAG_STRING);
const uint32_t kOpen = nv::keyOf(11, TAG_MESSAGE);
const uint32_t kId = nv::keyOf(STD_ID, TAG_U32);
}  // namespace consolefield

// "Terminal", "Telnet", "SSH", "MAC Telnet", "Podhaven" ("KVM" on an x86 router); an
// unknown kind is a Terminal.
RUVELO_EXPORT string consoleTitleBase(uint32_t kind, const string& boardFamily);
// The address of the open message as the kind shows and sends it (empty for the
// terminal and when the message has none).
RUVELO_EXPORT string consoleAddress(uint32_t kind, const nv::message& open);

// The process-wide set of open console titles: the first "BASE <N>" not in use is
// taken (N from 1); giving it back frees the number for the next console.
RUVELO_EXPORT string takeConsoleTitle(const string& base);
RUVELO_EXPORT void releaseConsoleTitle(const string& title);
RUVELO_EXPORT bool isConsoleTitleTaken(const string& title);

// The window manager's subtype of a kind (its four bytes, least significant first)
// and back: a key of any other length, or a kind above 4, reopens a Terminal.
RUVELO_EXPORT string consoleSubtype(uint32_t kind);
RUVELO_EXPORT uint32_t consoleKindFromKey(const string& key);

// An address "fe80::1%ether1": the text after the first "%" named an interface and
// becomes its link number, by the look-up given (false: no interface of that name, 0).
typedef bool (*InterfaceLinkLookup)(const string& name, uint32_t* link, void* context);
RUVELO_EXPORT string resolveConsoleScope(const string& address, InterfaceLinkLookup lookup, void* context);

// The login request of the console handler.
RUVELO_EXPORT nv::message consoleLoginMessage(const string& password, uint32_t columns, uint32_t rows,
                                              uint32_t kind, const string& address, const string& user,
                                              const nv::message& open);
