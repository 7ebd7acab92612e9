/*
 * Turns numeric keys and values into readable text and prints whole messages for the log. The
 * tables feed lookup, which fieldName and valueName use before they fall back to formatted
 * numbers. dump walks the storage of a message and calls both for its lines; for a nested message
 * it goes through dumpNested, which parses the stored bytes and calls dump again one level deeper.
 * fieldName and valueName each keep a static buffer, so a returned text has to be used before the
 * same function is called again.
 */
#include "api/message/names.h"

#include <stdio.h>

#include "api/message/message.h"
#include "api/message/message_body.h"
#include "foundation/stream.h"

namespace {

// A row of a table searched from start to end, so rows may stand in any order.
struct Name {
    uint32_t value;
    const char* name;
};

// The values carry no type tag; fieldName strips the tag from a key before it searches here.
const Name kSysNames[] = {
    {SYS_TO, "SYS_TO"},
    {SYS_FROM, "SYS_FROM"},
    {SYS_TYPE, "SYS_TYPE"},
    {SYS_STATUS, "SYS_STATUS"},
    {SYS_REPLYEXP, "SYS_REPLYEXP"},
    {SYS_REQID, "SYS_REQID"},
    {SYS_CMD, "SYS_CMD"},
    {SYS_ERRNO, "SYS_ERRNO"},
    {SYS_ERRSTR, "SYS_ERRSTR"},
    {SYS_USER, "SYS_USER"},
    {SYS_POLICY, "SYS_POLICY"},
    {SYS_CTRL, "SYS_CTRL"},
    {SYS_CTRL_ARG, "SYS_CTRL_ARG"},
    {SYS_USER_ID, "SYS_USER_ID"},
    {SYS_NOTIFYCMD, "SYS_NOTIFYCMD"},
    {SYS_ORIGINATOR, "SYS_ORIGINATOR"},
    {SYS_RADDR6, "SYS_RADDR6"},
};

// Unlike the other tables this one is indexed by position: entry 0 belongs to 0xFE0001 and the
// 27th to 0xFE001B. Inserting or removing a name shifts all that follow, and the range in
// fieldName must change with the length.
const char* const kStdNames[] = {
    "STD_ID",        "STD_OBJS",     "STD_GETALLID",      "STD_GETALLNO", "STD_NEXTID",   "STD_UNDOID",
    "STD_DYNAMIC",   "STD_INACTIVE", "STD_DESCR",         "STD_DISABLED", "STD_FINISHED", "STD_FILTER",
    "STD_PRESET",    "STD_PAGENO",   "STD_PAGE",          "STD_NAME",     "STD_INTERVAL", "STD_VERSION",
    "STD_DEAD",      "STD_COUNT",    "STD_GETALL_COOKIE", "STD_QUERY",    "STD_QUERY_OP", "STD_MAXOBJS",
    "STD_OBJ_COUNT", "STD_CLASS",    "STD_SNMP_QUERY",
};

// Used only for the value of a SYS_CMD field; the same number under another key is not translated.
const Name kCommands[] = {
    {CMD_NOOP, "CMD_NOOP"},
    {CMD_GETPOLICIES, "CMD_GETPOLICIES"},
    {CMD_GETOBJ, "CMD_GETOBJ"},
    {CMD_SETOBJ, "CMD_SETOBJ"},
    {CMD_GETALL, "CMD_GETALL"},
    {CMD_ADDOBJ, "CMD_ADDOBJ"},
    {CMD_REMOVEOBJ, "CMD_REMOVEOBJ"},
    {CMD_MOVEOBJ, "CMD_MOVEOBJ"},
    {CMD_SETFORM, "CMD_SETFORM"},
    {CMD_NOTIFY, "CMD_NOTIFY"},
    {CMD_GET, "CMD_GET"},
    {CMD_SET, "CMD_SET"},
    {CMD_START, "CMD_START"},
    {CMD_POLL, "CMD_POLL"},
    {CMD_CANCEL, "CMD_CANCEL"},
    {CMD_SUBSCRIBE, "CMD_SUBSCRIBE"},
    {CMD_UNSUBSCRIBE, "CMD_UNSUBSCRIBE"},
    {CMD_DISCONNECTED, "CMD_DISCONNECTED"},
    {CMD_GETCOUNT, "CMD_GETCOUNT"},
    {CMD_RESET, "CMD_RESET"},
};

const Name kErrors[] = {
    {ERROR_OK, "ERROR_OK"},
    {ERROR_UNKNOWN, "ERROR_UNKNOWN"},
    {ERROR_BRKPATH, "ERROR_BRKPATH"},
    {ERROR_NOTIMP, "ERROR_NOTIMP"},
    {ERROR_UNKNOWNID, "ERROR_UNKNOWNID"},
    {ERROR_MISSING, "ERROR_MISSING"},
    {ERROR_FAILED, "ERROR_FAILED"},
    {ERROR_EXISTS, "ERROR_EXISTS"},
    {ERROR_RECOVERABLE, "ERROR_RECOVERABLE"},
    {ERROR_NOTALLOWED, "ERROR_NOTALLOWED"},
    {ERROR_TOOBIG, "ERROR_TOOBIG"},
    {ERROR_UNKNOWNNEXTID, "ERROR_UNKNOWNNEXTID"},
    {ERROR_BUSY, "ERROR_BUSY"},
    {ERROR_TIMEOUT, "ERROR_TIMEOUT"},
    {ERROR_TOOMUCH, "ERROR_TOOMUCH"},
};

const Name kTypes[] = {{TYPE_REQUEST, "TYPE_REQUEST"}, {TYPE_REPLY, "TYPE_REPLY"}};
const Name kStatuses[] = {{STATUS_OK, "STATUS_OK"}, {STATUS_ERROR, "STATUS_ERROR"}};

// Keyed by the third byte of a key. The first row has an empty text rather than no row, so key 5
// in namespace 0 prints as a bare 5.
const Name kPrefixes[] = {
    {0x00, ""},        {0x01, "net::"},     {0x02, "moduler::"}, {0x03, "sermgr::"},  {0x04, "notify::"},
    {0x05, "www::"},   {0x06, "system::"},  {0x07, "ping::"},    {0x08, "undo::"},    {0x09, "log::"},
    {0x0A, "mepty::"}, {0x0B, "pppman::"},  {0x0C, "radius::"},  {0x0D, "hotplug::"}, {0x0E, "bridge::"},
    {0x0F, "diskd::"}, {0x10, "mavowww::"}, {0x11, "console::"}, {0x2C, "route::"},   {0xFD, "local::"},
    {0xFE, "std::"},   {0xFF, "sys::"},
};

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count to maintain. The first match wins, and null tells the caller to format the number itself.
template <size_t N>
const char* lookup(const Name (&table)[N], uint32_t value)
{
    for (const Name& n : table)
        if (n.value == value)
            return n.name;
    return nullptr;
}

// Dumps of nested messages stop at this depth: a router can nest messages a
// few thousand levels deep in one record, and the log needs none of that.
const int kMaxDumpDepth = 32;

}  // namespace

// Accepts a key with or without its type tag. The result is either a constant text or the static
// buffer, which the next call may overwrite.
const char* fieldName(uint32_t key)
{
    static char buffer[80];
    uint32_t k = key & 0xFFFFFF;
    if (k >= 0xFE0001 && k <= 0xFE001B)
        return kStdNames[k - 0xFE0001];
    if (const char* name = lookup(kSysNames, k))
        return name;
    const char* prefix = lookup(kPrefixes, k >> 16);
    // Key 0x060003, for instance, has prefix byte 6 and number 3, and gives system::3.
    if (prefix)
        snprintf(buffer, sizeof buffer, "%s%d", prefix, (int)(k & 0xFFFF));
    else
        snprintf(buffer, sizeof buffer, "%d::%d", (int)(k & 0xFF0000), (int)(k & 0xFFFF));
    return buffer;
}

const char* valueName(uint32_t key, uint32_t value)
{
    // Separate from the buffer in fieldName, so one output line can hold a field name and a value
    // text together.
    static char buffer[80];
    const char* name = nullptr;
    switch (key & 0xFFFFFF) {
    case SYS_TYPE:
        name = lookup(kTypes, value);
        break;
    case SYS_STATUS:
        name = lookup(kStatuses, value);
        break;
    case SYS_CMD:
        name = lookup(kCommands, value);
        break;
    case SYS_ERRNO:
        name = lookup(kErrors, value);
        break;
    }
    if (name)
        return name;
    char dotted[16];
    // The lowest byte comes first, as the value may be an IPv4 address: 0x0100007F prints as
    // 16777343 0x100007f 127.0.0.1. The decimal is signed, so 0xFFFFFFFF shows as -1.
    snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
             value >> 24);
    snprintf(buffer, sizeof buffer, "%d 0x%x %s", (int)value, value, dotted);
    return buffer;
}

namespace nv {

namespace {

void writeIndent(ostream& out, const string& prefix, int depth)
{
    out << prefix;
    for (int i = 0; i < depth; i++)
        out << "    ";
}

// The depth test comes before the parsing, so the recursion ends without unpacking the next level.
// With a dump started at depth 0, levels 1 to 32 are printed and level 33 becomes dots.
void dumpNested(ostream& out, const string& prefix, int depth, const bytes& flat)
{
    if (depth > kMaxDumpDepth) {
        writeIndent(out, prefix, depth);
        out << " ..." << endl;
        return;
    }
    message(flat.begin(), flat.size()).dump(out, prefix, depth);
}

}  // namespace

// Prints bools, u32 values, single items and then arrays. This is storage order, not the order of
// the byte form, where the arrays lead.
void message::dump(ostream& out, const string& prefix, int depth) const
{
    const Body* b = body_;
    writeIndent(out, prefix, depth);
    out << "--- nv::message --------" << endl;
    if (b->singleBoolKey != kEmptyKey) {
        writeIndent(out, prefix, depth);
        out << " bool [" << fieldName(b->singleBoolKey) << "]=" << (b->singleBoolValue ? "true" : "false")
            << endl;
    }
    if (b->boolTable) {
        b->boolTable->forEach([&](const Slot<bool>& s) {
            writeIndent(out, prefix, depth);
            out << " bool [" << fieldName(s.key) << "]=" << (s.value ? "true" : "false") << endl;
        });
    }
    b->u32Table.forEach([&](const Slot<uint32_t>& s) {
        writeIndent(out, prefix, depth);
        out << " u32 [" << fieldName(s.key) << "]=";
        out << valueName(s.key, s.value) << endl;
    });
    for (const Node* n = b->items; n; n = n->next) {
        writeIndent(out, prefix, depth);
        switch (tagOf(n->key)) {
        case TAG_U64:
            out << " u64 [" << fieldName(n->key)
                << "]=" << (unsigned long long)static_cast<const ValueNode<uint64_t>*>(n)->value << endl;
            break;
        case TAG_ADDR6:
            out << " addr6 [" << fieldName(n->key)
                << "]=" << static_cast<const ValueNode<IPv6Address>*>(n)->value.toString(false) << endl;
            break;
        case TAG_STRING:
            // Printing through c_str ends the text at the first zero byte, so a string with one
            // inside appears shorter than it is.
            out << " string [" << fieldName(n->key)
                << "]=" << static_cast<const ValueNode<string>*>(n)->value.c_str() << endl;
            break;
        case TAG_MESSAGE:
            out << " message [" << fieldName(n->key) << "]..." << endl;
            dumpNested(out, prefix, depth + 1, static_cast<const ValueNode<bytes>*>(n)->value);
            break;
        case TAG_RAW: {
            const bytes& v = static_cast<const ValueNode<bytes>*>(n)->value;
            out << " raw [" << fieldName(n->key) << "]=#" << v.size() << " ";
            // Shows the full size but at most the first six bytes, last of them first: 01 02 03
            // prints as #3 3 2 1.
            uint32_t shown = v.size() < 6 ? v.size() : 6;
            // The test uses i before lowering it, so the body sees shown - 1 down to 0 and an
            // empty value runs no round, with no wrapped index.
            for (uint32_t i = shown; i-- > 0;) {
                char hex[8];
                snprintf(hex, sizeof hex, "%x ", v[i]);
                out << hex;
            }
            out << endl;
            break;
        }
        }
    }
    for (const Node* n = b->arrays; n; n = n->next) {
        writeIndent(out, prefix, depth);
        // Points into the buffer of fieldName for keys without a fixed name, so each case prints
        // it before anything else can call that function.
        const char* name = fieldName(n->key);
        switch (tagOf(n->key)) {
        case TAG_BOOL_ARRAY:
            out << " bool[] [" << name << "]=";
            for (unsigned char v : static_cast<const ValueNode<bytes>*>(n)->value)
                out << (v ? "true" : "false") << ", ";
            break;
        case TAG_U32_ARRAY:
            out << " u32[] [" << name << "]=";
            for (unsigned int v : static_cast<const ValueNode<vector<unsigned int>>*>(n)->value)
                out << v << ", ";
            break;
        case TAG_U64_ARRAY:
            out << " u64[] [" << name << "]=";
            for (uint64_t v : static_cast<const ValueNode<vector<uint64_t>>*>(n)->value)
                out << (unsigned long long)v << ", ";
            break;
        case TAG_ADDR6_ARRAY:
            out << " addr6[] [" << name << "]=";
            for (const IPv6Address& v : static_cast<const ValueNode<vector<IPv6Address>>*>(n)->value)
                out << v.toString(false) << ", ";
            break;
        case TAG_STRING_ARRAY:
            out << " string[] [" << name << "]=";
            for (const string& v : static_cast<const ValueNode<vector<string>>*>(n)->value)
                out << v.c_str() << ", ";
            break;
        case TAG_RAW_ARRAY:
            out << " raw[] [" << name << "]=";
            // Only the sizes are listed, not the contents.
            for (const bytes& v : static_cast<const ValueNode<vector<bytes>>*>(n)->value)
                out << "#" << v.size() << ", ";
            break;
        case TAG_MESSAGE_ARRAY:
            // The name has to go out before the loop, because the nested dumps call fieldName and
            // may overwrite it.
            out << " message[] [" << name << "].." << endl;
            for (const bytes& v : static_cast<const ValueNode<vector<bytes>>*>(n)->value)
                dumpNested(out, prefix, depth + 1, v);
            // Skips the line end below: the heading has already ended its line, and each nested
            // dump ends its own.
            continue;
        }
        out << endl;
    }
}

}  // namespace nv
