// Regular expressions of board predicates: the syntax, search and anchors, the
// 63-state limit, error messages and positions, and (host build) agreement with
// the C library's extended regular expressions on generated patterns.
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "gen/regex.h"

#ifndef _WIN32
#include <regex.h>
#endif

namespace {

bool matches(const std::string& pattern, const std::string& text)
{
    Regex r;
    const char* error = nullptr;
    EXPECT_EQ(compileRegex(&r, pattern.data(), pattern.data() + pattern.size(), &error, nullptr), 0)
        << pattern << ": " << (error ? error : "");
    return matchRegex(&r, text.data(), text.data() + text.size());
}

// The message, or "" when the pattern compiles; the error offset through at.
std::string compileError(const std::string& pattern, long* at = nullptr)
{
    Regex r;
    const char* error = nullptr;
    const char* where = nullptr;
    if (compileRegex(&r, pattern.data(), pattern.data() + pattern.size(), &error, &where) == 0)
        return "";
    if (at)
        *at = where ? (long)(where - pattern.data()) : -1;
    return error ? error : "(no message)";
}

TEST(Regex, SearchAndAnchors)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"hq", "hq", true},           {"hq", "xhq", true},          {"hq", "hq250", true},
        {"hq", "h", false},           {"^hq", "xhq", false},        {"^hq", "hq2", true},
        {"250$", "hq250", true},      {"250$", "hq2500", false},    {"^hq250$", "hq250", true},
        {"^hq250$", "hq2500", false}, {"^hq250$", "xhq250", false}, {"", "anything", true},
        {"a|", "zzz", true},          {"|a", "zzz", true},          {"a*", "zzz", true},
        {"[^a-c]", "d", true},        {"[^a-c]", "a", false},       {"[^a-c]", "b", false},
        {"[^a-c]", "c", false},       {"[]]", "]", true},           {"[]]", "x", false},
        {"[a-]", "-", true},          {"[^]]", "]", false},         {"[[:digit:]x]", "7", true},
        {"[[:digit:]x]", "x", true},  {"[[:digit:]x]", "y", false}, {"\\.", ".", true},
        {"\\.", "a", false},          {"(ab)+", "ab", true},        {"(ab)+", "ababab", true},
        {"(ab)+", "xaby", true},      {"^(ab)+$", "abab", true},    {"^(ab)+$", "aba", false},
        {"a{2}", "a{2}", true},       {"a{2}", "aa", false},   // braces are characters
        {"a**", "a*", true},          {"^a**$", "aa", false},  // a second star is a character
        {"^a+?$", "aa?", true},       {"\\w", "w", true},      // backslash quotes any byte
        {"[\\d]", "\\", true},        {"[a\\]+", "\\", true},  // and is a member in brackets
        {"*a", "*a", true},           {"^*a", "a", true},      // a quantifier with nothing before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.pattern, c.text), c.match) << c.pattern << " on " << c.text;
    }
}

TEST(Regex, AlternativesStayReachable)
{
    // Every branch of a group counts, wherever the group stands and however it is
    // repeated: after a "|", with an empty first branch, under "+" and "*".
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"^(a|b)+$", "ab", true},      {"^(a|b)+$", "ba", true},      {"^(a|b)*$", "abba", true},
        {"^(a|b)*$", "abc", false},    {"^(ab|c)+$", "cabc", true},   {"^(a|bc)+d$", "abcad", true},
        {"a|(b|c)d", "a", true},       {"^(a|(b|c)d)$", "cd", true},  {"^(a|(b|c)d)$", "c", false},
        {"^(|a)$", "a", true},         {"^(|a)$", "", true},          {"^(|a)$", "b", false},
        {"^(a|)b$", "b", true},        {"^(a|)b$", "ab", true},       {"^x(a|b|)*y$", "xbaay", true},
        {"^((a|b)c)+$", "acbc", true}, {"^((a|b)c)+$", "acb", false}, {"^(a?b?)+$", "babb", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.pattern, c.text), c.match) << c.pattern << " on " << c.text;
}

TEST(Regex, BytesAndLengths)
{
    std::string withNul("a\0b", 3);
    EXPECT_TRUE(matches("a.b", withNul));
    EXPECT_TRUE(matches("^a.b$", withNul));
    EXPECT_FALSE(matches("^a$", withNul));
    EXPECT_TRUE(matches("\xff", "x\xff"));
    EXPECT_TRUE(matches("[\x80-\xff]", "\xc3\xa9"));
    EXPECT_TRUE(matches("^[^a]$", "\xe9"));
    // Only the given length is read.
    Regex r;
    compileRegex(&r, "b$", "b$" + 2, nullptr, nullptr);
    const char* text = "abc";
    EXPECT_TRUE(matchRegex(&r, text, text + 2));
    EXPECT_FALSE(matchRegex(&r, text, text + 3));
    // The null and the empty program match everything.
    EXPECT_TRUE(matchRegex(nullptr, text, text + 3));
    ASSERT_EQ(compileRegex(&r, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(r.exitState, 0u);
    EXPECT_EQ(r.start, 0u);
    EXPECT_TRUE(matchRegex(&r, text, text));
    EXPECT_TRUE(matchRegex(&r, nullptr, nullptr));
}

TEST(Regex, StateLimit)
{
    EXPECT_EQ(compileError(std::string(63, 'a')), "");
    EXPECT_TRUE(matches(std::string(63, 'a'), std::string(64, 'a')));
    EXPECT_EQ(compileError(std::string(64, 'a')), "regular expression too compex");
    // Each level of nesting holds one state.
    EXPECT_EQ(compileError("(" + std::string(62, 'a') + ")"), "");
    EXPECT_EQ(compileError("(" + std::string(63, 'a') + ")"), "regular expression too compex");
    EXPECT_EQ(compileError("((" + std::string(61, 'a') + "))"), "");
    EXPECT_EQ(compileError("((" + std::string(62, 'a') + "))"), "regular expression too compex");
    EXPECT_TRUE(matches("^((" + std::string(59, 'a') + "))$", std::string(59, 'a')));  // anchors are states
    // Deep nesting runs out of states, not of stack.
    std::string deep = std::string(100000, '(') + "a" + std::string(100000, ')');
    EXPECT_EQ(compileError(deep), "regular expression too compex");
}

TEST(Regex, Errors)
{
    struct Case {
        const char* pattern;
        const char* message;
        long at;
    } cases[] = {
        {"[z-a]", "invalid range", 1},
        {"[[:foo:]]", "unknown character class name", 1},
        {"[[:Digit:]]", "unknown character class name", 1},
        {"[[.a.]]", "collating elements are not supported", 1},
        {"[[=a=]]", "equivalence classes are not supported", 1},
        {"[[:digit]", "expected ':]'", 1},
        {"a)", "expected end", 1},
        {"(a", "expected ')'", 2},
        {"((a)", "expected ')'", 4},
        {"[", "expected ']'", 1},
        {"[^", "expected ']'", 2},
        {"[]", "expected ']'", 2},
        {"ab[c", "expected ']'", 4},
        {"ab\\", "trailing '\\'", 2},
    };
    for (const Case& c : cases) {
        long at = -2;
        EXPECT_EQ(compileError(c.pattern, &at), c.message) << c.pattern;
        EXPECT_EQ(at, c.at) << c.pattern;
    }
}

#ifndef _WIN32
// Agreement with the C library's extended regular expressions (regcomp with
// REG_EXTENDED | REG_NOSUB, regexec), on patterns built from the syntax both
// read alike. Where this engine differs by design, the generator stays away and
// the difference is tested above:
//  - braces are characters, not counted repetition ("a{2}");
//  - a second quantifier is a character ("a**"), so is one with nothing before it;
//  - a backslash quotes any byte ("\w" is w), and there are no back-references;
//  - at most 63 states ("regular expression too compex");
//  - one "^" is passed at the start and one "$" at the end: "^^a" and "a$$"
//    never match;
//  - texts are byte ranges: a NUL byte is a character, not the end.
class Generator {
public:
    explicit Generator(uint32_t seed) : rnd(seed) {}

    std::string pattern(int depth = 0)
    {
        std::string out;
        int branches = 1 + (pick(4) == 0 ? 1 + pick(2) : 0);
        for (int b = 0; b < branches; ++b) {
            if (b)
                out += '|';
            bool anchors = depth == 0;  // so that no "^" or "$" follows another
            if (anchors && pick(3) == 0)
                out += '^';
            int pieces = pick(4);
            for (int i = 0; i < pieces; ++i)
                out += piece(depth);
            if (anchors && pick(4) == 0)
                out += '$';
        }
        return out;
    }

    std::string subject()
    {
        static const char alphabet[] = "abcab-x]";
        std::string s;
        for (int n = pick(9); n > 0; --n)
            s += alphabet[pick(8)];
        return s;
    }

private:
    int pick(int n) { return (int)(rnd() % (uint32_t)n); }

    std::string piece(int depth)
    {
        std::string atom;
        int k = pick(10);
        if (k < 4)
            atom = std::string(1, "abc"[pick(3)]);
        else if (k == 4)
            atom = ".";
        else if (k == 5)
            atom = std::string("\\") + ".*+?()[|^$\\"[pick(11)];
        else if (k < 8)
            atom = bracket();
        else if (depth < 3)
            atom = "(" + pattern(depth + 1) + ")";
        else
            atom = "a";
        int q = pick(6);
        if (q < 3)
            atom += "*+?"[q];
        return atom;
    }

    std::string bracket()
    {
        static const char* members[] = {"a",         "b",         "c", "x", "a-c", "b-x", "[:alpha:]",
                                        "[:digit:]", "[:punct:]", ".", "*", "|",   "("};
        std::string out = "[";
        if (pick(3) == 0)
            out += '^';
        if (pick(6) == 0)
            out += ']';
        for (int n = 1 + pick(3); n > 0; --n)
            out += members[pick(13)];
        if (pick(6) == 0)
            out += '-';
        return out + "]";
    }

    std::mt19937 rnd;
};

TEST(Regex, AgreesWithTheCLibrary)
{
    Generator g(16);
    int compared = 0;
    int skipped = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string pattern = g.pattern();
        Regex ours;
        const char* error = nullptr;
        if (compileRegex(&ours, pattern.data(), pattern.data() + pattern.size(), &error, nullptr) != 0) {
            ASSERT_STREQ(error, "regular expression too compex") << pattern;
            ++skipped;
            continue;
        }
        regex_t theirs;
        ASSERT_EQ(regcomp(&theirs, pattern.c_str(), REG_EXTENDED | REG_NOSUB), 0) << pattern;
        for (int s = 0; s < 12; ++s) {
            std::string text = g.subject();
            bool want = regexec(&theirs, text.c_str(), 0, nullptr, 0) == 0;
            bool got = matchRegex(&ours, text.data(), text.data() + text.size());
            EXPECT_EQ(got, want) << "pattern " << pattern << " on \"" << text << "\"";
            ++compared;
        }
        regfree(&theirs);
    }
    EXPECT_GT(compared, 30000);
    EXPECT_LT(skipped, 200);
}
#endif

}  // namespace
