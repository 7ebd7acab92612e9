// Names of keys and values, the text dump, and the debug switches.
#include "api/message/names.h"

#include <gtest/gtest.h>

#include "api/message/debug.h"
#include "api/message/message.h"
#include "foundation/stream.h"

using nv::message;

namespace {

// fieldName works on the low 24 bits and ignores the tag above them, so 0x07FFFFFF gives
// sys::65535. An id with a name of its own prints that; the others print the name of the upper
// part and the low 16 bits in decimal. An upper part without a name prints as an unshifted
// decimal, 0x200000 giving 2097152::5, and a zero one leaves just the number.
TEST(MessageNames, FieldNames)
{
    struct {
        uint32_t key;
        const char* name;
    } cases[] = {
        {0x08FF0007, "SYS_CMD"},    {0x20FF0009, "SYS_ERRSTR"}, {0x88FF0001, "SYS_TO"},
        {0xFF0013, "SYS_RADDR6"},   {0xFE0001, "STD_ID"},       {0xA8FE001B, "STD_SNMP_QUERY"},
        {0xFF000E, "sys::14"},      {0xFF000C, "sys::12"},      {0xFE001C, "std::28"},
        {0xFE0000, "std::0"},       {0x08060005, "system::5"},  {0x000005, "5"},
        {0x08200005, "2097152::5"}, {0x2C0001, "route::1"},     {0xFD0010, "local::16"},
        {0x110002, "console::2"},   {0x07FFFFFF, "sys::65535"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(fieldName(c.key), c.name) << std::hex << c.key;
    // No memory of the previous call.
    fieldName(0x08060005);
    EXPECT_STREQ(fieldName(0x08200005), "2097152::5");
}

TEST(MessageNames, ValueNames)
{
    struct {
        uint32_t key, value;
        const char* name;
    } cases[] = {
        {0x08FF0007, 0xFE0012, "CMD_SUBSCRIBE"},
        {0x08FF0007, 0xFE0009, "16646153 0xfe0009 9.0.254.0"},
        {0x08FF0003, 3, "3 0x3 3.0.0.0"},
        {0x08FF0003, 2, "TYPE_REPLY"},
        {0x08FF0004, 2, "STATUS_ERROR"},
        {0x08FF0008, 0, "ERROR_OK"},
        {0x08FF0008, 0xFE000D, "ERROR_TIMEOUT"},
        {0x08FF0007, 0, "0 0x0 0.0.0.0"},
        {0x08FE0001, 0x0100007F, "16777343 0x100007f 127.0.0.1"},
        {0x08FE0001, 0xFFFFFFFF, "-1 0xffffffff 255.255.255.255"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(valueName(c.key, c.value), c.name);
}

std::string dumpOf(const message& m, const char* prefix = "")
{
    ostringstream out;
    m.dump(out, string(prefix), 0);
    string s = out.str();
    return std::string(s.data(), s.size());
}

TEST(MessageNames, DumpLines)
{
    message empty;
    EXPECT_EQ(dumpOf(empty), "--- nv::message --------\n");

    message m;
    m.setU32(TAG_U32 | SYS_TYPE, TYPE_REPLY);
    vector<unsigned int> to;
    to.push_back(0);
    to.push_back(5);
    m.setU32Array(TAG_U32_ARRAY | SYS_TO, to);
    EXPECT_EQ(dumpOf(m), "--- nv::message --------\n u32 [SYS_TYPE]=TYPE_REPLY\n u32[] [SYS_TO]=0, 5, \n");

    message r;
    const unsigned char raw[] = {1, 2, 3};
    // Fields come out by type, not in the order they were set: raw is set first here and printed
    // last. Its line gives the size, then the bytes from last to first.
    r.setRaw(0x30FE0022, nv::bytes(raw, raw + 3));
    r.setBool(TAG_BOOL | SYS_REPLYEXP, true);
    r.setString(TAG_STRING | SYS_ERRSTR, string("ab\0cd", 5));
    r.setU64(0x10FE0001, 12345678901ull);
    EXPECT_EQ(dumpOf(r, "> "),
              "> --- nv::message --------\n"
              ">  bool [SYS_REPLYEXP]=true\n"
              ">  u64 [STD_ID]=12345678901\n"
              ">  string [SYS_ERRSTR]=ab\n"
              ">  raw [std::34]=#3 3 2 1 \n");

    message inner;
    inner.setU32(TAG_U32 | SYS_REQID, 7);
    message outer;
    // A nested message repeats the whole dump with four more spaces in front; a message array does
    // so for its elements.
    outer.setMessage(TAG_MESSAGE | STD_PAGE, inner);
    vector<nv::bytes> objs;
    objs.push_back(nv::flatten(inner));
    outer.setMessageArray(TAG_MESSAGE_ARRAY | STD_OBJS, objs);
    vector<string> names;
    names.push_back(string("x"));
    outer.setStringArray(0xA0FE001C, names);
    EXPECT_EQ(dumpOf(outer),
              "--- nv::message --------\n"
              " message [STD_PAGE]...\n"
              "    --- nv::message --------\n"
              "     u32 [SYS_REQID]=7 0x7 7.0.0.0\n"
              " string[] [std::28]=x, \n"
              " message[] [STD_OBJS]..\n"
              "    --- nv::message --------\n"
              "     u32 [SYS_REQID]=7 0x7 7.0.0.0\n");
}

TEST(MessageNames, DeepNestingDumpIsCut)
{
    nv::bytes flat = nv::flatten(message());
    for (int i = 0; i < 200; i++) {
        message m;
        m.setMessage(TAG_MESSAGE | STD_PAGE, flat);
        flat = nv::flatten(m);
    }
    message top(flat.begin(), flat.end());
    std::string text = dumpOf(top);
    // The space tells the cut mark from the dots after [STD_PAGE], which follow the bracket
    // directly.
    EXPECT_NE(text.find(" ..."), std::string::npos);
    // At four more spaces a level, the 200 inner header lines alone would need 4 * (1 + ... + 200)
    // = 80400 spaces, so a dump that went all the way down could not stay under 40000.
    EXPECT_LT(text.size(), 200u * 200u);
}

TEST(DebugSwitches, FlagAndTracedObjects)
{
    EXPECT_FALSE(isDebugging());
    enableDebug(true);
    EXPECT_TRUE(isDebugging());
    enableDebug(false);
    EXPECT_FALSE(isDebugging());
    int a = 0, b = 0;
    EXPECT_FALSE(isDebuggingFor(&a));
    enableDebugFor(&a);
    enableDebugFor(&a);
    EXPECT_TRUE(isDebuggingFor(&a));
    EXPECT_FALSE(isDebuggingFor(&b));
    // The 100 extra addresses start one byte past b and go in steps of 3, so b itself is not among
    // them. They check that a survives many additions and that addresses are matched exactly; b
    // plus 4 bytes, asked for below, is the one for i = 1.
    for (int i = 0; i < 100; i++)
        enableDebugFor(reinterpret_cast<const char*>(&b) + 1 + i * 3);
    EXPECT_TRUE(isDebuggingFor(&a));
    EXPECT_FALSE(isDebuggingFor(&b));
    EXPECT_TRUE(isDebuggingFor(reinterpret_cast<const char*>(&b) + 4));
}

}  // namespace
