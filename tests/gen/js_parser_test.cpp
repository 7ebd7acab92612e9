// The descriptor document parser: the format's rules and edge cases, results of
// feed by state, the depth cap, and chunking (a quoted key may span chunks).
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/js_parser.h"
#include "tests/gen/js_dump.h"

namespace {

// Parses the whole text in one chunk and finishes: the dump, or "error"/"incomplete".
std::string parse(const std::string& text, uint32_t chunk = 0)
{
    JSParser p;
    p.init();
    if (chunk == 0)
        chunk = text.size() ? (uint32_t)text.size() : 1;
    for (size_t at = 0; at < text.size(); at += chunk) {
        uint32_t n = (uint32_t)std::min<size_t>(chunk, text.size() - at);
        if (p.feed(text.data() + at, n) < 0)
            break;
        if (p.state() == JSParser::DONE)
            break;
    }
    JSNode* r = p.finish();
    if (p.state() == JSParser::FAILED)
        return "error";
    return r ? jsDump(r) : "incomplete";
}

TEST(JSParser, ValidDocuments)
{
    struct Case {
        const char* text;
        const char* dump;
    } cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n\v\f[ ]", "[]"},
        {"{a:1,'b c':'x',d:[true,false,0x1F,010]}", "{\"a\":N1,\"b c\":S\"x\",\"d\":[N1,N0,N31,N8]}"},
        {"0X1f", "N31"},
        {"18446744073709551615", "N18446744073709551615"},
        {"18446744073709551616", "N18446744073709551615"},
        {"99999999999999999999999", "N18446744073709551615"},
        {"0xFFFFFFFFFFFFFFFFF", "N18446744073709551615"},
        {"0777", "N511"},
        {"0", "N0"},
        {"'it\\'s'", "S\"it's\""},
        {"\"it's\"", "S\"it's\""},
        {"'\\q'", "S\"q\""},
        {"'\\n\\r\\t\\\\\\u0041'", "S\"\\x0a\\x0d\\x09\\x5cu0041\""},
        {"'a\nb'", "S\"a\\x0ab\""},
        {"'\xc3\xa9\xff'", "S\"\\xc3\\xa9\\xff\""},
        {"''", "S\"\""},
        {"{'a\\b':1}", "{\"a\\x5cb\":N1}"},    // no escapes in quoted keys
        {"{\" x \":1}", "{\" x \":N1}"},       // blanks inside a quoted key
        {"{a:1,a:2}", "{\"a\":N1,\"a\":N2}"},  // repeated keys both stay
        {"{ a : 1 }", "error"},                // blank between key and colon
        {"[1 , 2 ]", "[N1,N2]"},
        {"[[],{},[[]]]", "[[],{},[[]]]"},
        {"{A9z:true}", "{\"A9z\":N1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.dump) << c.text;
}

TEST(JSParser, SyntaxErrors)
{
    const char* bad[] = {
        "{a :1}",     // blank between key and colon
        "{a:1,}",     // comma before a closing brace
        "[1,]",       // comma before a closing bracket
        "{'':1}",     // empty quoted key
        "{\"\":1}",   //
        "{:1}",       // colon without key
        "-1",         // sign
        "+1",         //
        "null",       //
        "[1.5]",      //
        "09",         // 9 in an octal number
        "[08]",       //
        "0x",         // no hex digit
        "[0x]",       //
        "{a-b:1}",    // hyphen in a bare key
        "{a_b:1}",    //
        "[1}",        // brace closing an array
        "{a:1]",      // bracket closing an object
        "[tru]",      //
        "[trueish]",  //
        "fals",       //
        "[True]",     //
        "{a:1 b:2}",  //
        "]",          //
        "{a}",        //
        ".5",         //
        "[\x80]",     // a high byte outside a string
        "{\xc3\xa9:1}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse(text), "error");
        EXPECT_EQ(parse(text, 1), "error");
    }
}

TEST(JSParser, IncompleteDocumentsAreNoResultButNoError)
{
    for (const char* text : {"", "   ", "[1,2", "{a:", "{'ab", "'abc", "[\"x\\", "{a:1,"}) {
        JSParser p;
        p.init();
        p.feed(text, (uint32_t)strlen(text));
        EXPECT_NE(p.state(), (uint32_t)JSParser::FAILED) << text;
        EXPECT_EQ(p.finish(), nullptr) << text;
    }
}

TEST(JSParser, FeedResults)
{
    JSParser p;
    p.init();
    EXPECT_EQ(p.feed("5", 1), 1);
    EXPECT_EQ(p.state(), (uint32_t)JSParser::NUMBER);
    EXPECT_EQ(p.result(), nullptr);
    JSNode* n = p.finish();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value.number, 5u);
    EXPECT_EQ(p.feed("1", 1), 0);  // done: nothing more is taken
    EXPECT_EQ(p.feed("", 0), 0);

    // A blank ends the number at once and is not consumed.
    p.init();
    EXPECT_EQ(p.feed("5 ", 2), 1);
    EXPECT_EQ(p.state(), (uint32_t)JSParser::DONE);

    // Text after the top-level value is left alone, whatever it is.
    p.init();
    EXPECT_EQ(p.feed("1.5", 3), 1);
    EXPECT_EQ(jsDump(p.result()), "N1");
    p.init();
    EXPECT_EQ(p.feed("[1,2] [3]", 9), 5);
    EXPECT_EQ(jsDump(p.result()), "[N1,N2]");

    // An error returns -1, then and on every later call with bytes; an empty chunk 0.
    p.init();
    EXPECT_EQ(p.feed("[1,-", 4), -1);
    EXPECT_EQ(p.errorOffset(), 3u);
    EXPECT_EQ(p.feed("1", 1), -1);
    EXPECT_EQ(p.feed("", 0), 0);
    EXPECT_EQ(p.finish(), nullptr);

    // Fed before init, or after release: an error, never a crash.
    JSParser fresh;
    EXPECT_EQ(fresh.feed("1", 1), -1);
    EXPECT_EQ(fresh.finish(), nullptr);
    p.release();
    EXPECT_EQ(p.feed("[", 1), -1);
}

TEST(JSParser, LimitTwoStopsAfterEachElement)
{
    JSParser p;
    p.init();
    p.limit = 2;
    const char* doc = "[{a:1},{b:2}]";
    EXPECT_EQ(p.feed(doc, (uint32_t)strlen(doc)), 6);
    EXPECT_EQ(jsDump(p.result()), "[{\"a\":N1}]");

    // The package loader's priming: "[[]" under the limit 1, then the limit 2, and
    // the element after the next comma completes the parse.
    p.init();
    EXPECT_EQ(p.feed("[[]", 3), 3);
    EXPECT_EQ(p.state(), (uint32_t)JSParser::AFTER_VALUE);
    p.limit = 2;
    const char* rest = ",{b:2},{c:3}]";
    EXPECT_EQ(p.feed(rest, (uint32_t)strlen(rest)), 6);
    EXPECT_EQ(jsDump(p.result()), "[[],{\"b\":N2}]");

    // The whole array closing also completes it.
    p.init();
    p.limit = 2;
    EXPECT_EQ(p.feed("[]", 2), 2);
    EXPECT_EQ(jsDump(p.result()), "[]");
}

TEST(JSParser, KeysAreNulPadded)
{
    JSParser p;
    p.init();
    const char* doc = "{abcd:1,abc:2,'':3}";
    p.feed(doc, (uint32_t)strlen(doc));
    JSNode* r = p.finish();
    ASSERT_EQ(r, nullptr);  // the empty key is an error
    p.init();
    doc = "{abcd:1,abc:2,abcdefg:3,s:''}";
    p.feed(doc, (uint32_t)strlen(doc));
    r = p.finish();
    ASSERT_NE(r, nullptr);
    const JSNode* k = r->value.child;
    EXPECT_EQ(memcmp(k->name, "abcd\0\0\0\0", 8), 0);
    EXPECT_EQ(((uintptr_t)k->name) % 4, 0u);
    EXPECT_EQ(memcmp(k->next->name, "abc\0", 4), 0);
    EXPECT_EQ(memcmp(k->next->next->name, "abcdefg\0", 8), 0);
    EXPECT_EQ(memcmp(k->next->next->next->value.text, "\0\0\0\0", 4), 0);
    for (const JSNode* c = r->value.child; c; c = c->next)
        EXPECT_EQ(((uintptr_t)c) % 8, 0u);
}

TEST(JSParser, DepthIsCapped)
{
    // As deep as allowed parses; one more level is an error.
    std::string ok(JSParser::kMaxDepth, '[');
    ok += std::string(JSParser::kMaxDepth, ']');
    EXPECT_NE(parse(ok), "error");
    std::string deep(JSParser::kMaxDepth + 1, '[');
    deep += std::string(JSParser::kMaxDepth + 1, ']');
    EXPECT_EQ(parse(deep), "error");

    // Far deeper input, objects and arrays mixed, byte by byte: an orderly error.
    std::string bomb;
    for (int i = 0; i < 100000; ++i)
        bomb += i % 2 ? "{a:" : "[";
    JSParser p;
    p.init();
    int32_t got = 0;
    for (size_t i = 0; i < bomb.size() && got >= 0; ++i)
        got = p.feed(&bomb[i], 1);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(p.finish(), nullptr);
}

TEST(JSParser, QuotedKeyMaySpanChunks)
{
    // File blocks are cut anywhere: inside a quoted key, between its closing quote
    // and its colon, inside a bare key, a string, a number or a literal.
    const std::string doc = "{'first key':\"a\\\"b\",\"k\":[12,true,0x1F],bare:false}";
    const std::string expected = "{\"first key\":S\"a\\x22b\",\"k\":[N12,N1,N31],\"bare\":N0}";
    for (size_t cut = 0; cut <= doc.size(); ++cut) {
        JSParser p;
        p.init();
        ASSERT_EQ(p.feed(doc.data(), (uint32_t)cut), (int32_t)cut) << cut;
        p.feed(doc.data() + cut, (uint32_t)(doc.size() - cut));
        EXPECT_EQ(jsDump(p.finish()), expected) << "cut at " << cut;
    }
}

TEST(JSParser, LongTextsInSmallPieces)
{
    // A 256 KiB string fed a byte at a time grows by doubling: fast, and whole.
    std::string doc = "['";
    for (int i = 0; i < 256 * 1024; ++i)
        doc += (char)('a' + i % 26);
    doc += "',1]";
    JSParser p;
    p.init();
    for (size_t i = 0; i < doc.size(); ++i)
        ASSERT_EQ(p.feed(&doc[i], 1), 1);
    JSNode* r = p.finish();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(strlen(r->value.child->value.text), 256u * 1024u);
    EXPECT_EQ(memcmp(r->value.child->value.text, doc.data() + 2, 256 * 1024), 0);
    EXPECT_EQ(r->value.child->next->value.number, 1u);
}

TEST(JSParser, ManyNodesAcrossBlocks)
{
    std::string doc = "[";
    for (int i = 0; i < 20000; ++i)
        doc += (i ? "," : "") + std::to_string(i) + "";
    doc += "]";
    JSParser p;
    p.init();
    p.feed(doc.data(), (uint32_t)doc.size());
    JSNode* r = p.finish();
    ASSERT_NE(r, nullptr);
    uint32_t i = 0;
    for (JSNode* c = r->value.child; c; c = c->next, ++i)
        ASSERT_EQ(c->value.number, i);
    EXPECT_EQ(i, 20000u);
    // init on a used parser starts a new document.
    p.init();
    p.feed("[7]", 3);
    EXPECT_EQ(jsDump(p.finish()), "[N7]");
}

}  // namespace
