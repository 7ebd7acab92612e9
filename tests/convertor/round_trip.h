#pragma once
// The round trip every editable convertor keeps: the text it writes for a value is
// accepted by its own check and parses back to the same value.
#include <gtest/gtest.h>

#include "foundation/base.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

inline std::ostream& operator<<(std::ostream& out, const string& s)
{
    return out << '"' << s.c_str() << '"';
}

inline bool operator==(const NumberPair& a, const NumberPair& b)
{
    return a.first == b.first && a.second == b.second;
}

// Equality of two values of a field type; plain types by bytes, others by ==.
template <class T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}

// format -> check -> parse into a fresh value -> the same value, and that value formats
// to the same text. `scratch` is what the fresh value starts as.
template <class T>
::testing::AssertionResult roundTrips(IConvertor* c, const T& value, const T& scratch = T())
{
    Reference<IConvertor> hold(c);
    string text = c->format(&value);
    if (!c->check(text))
        return ::testing::AssertionFailure() << "check refuses its own text " << text.c_str();
    T back = scratch;
    c->parse(&back, text);
    if (!sameValue(back, value))
        return ::testing::AssertionFailure() << "text " << text.c_str() << " parses to another value";
    string again = c->format(&back);
    if (!(again == text))
        return ::testing::AssertionFailure() << "text " << text.c_str() << " comes back as " << again.c_str();
    return ::testing::AssertionSuccess();
}

// A text that check accepts parses to the expected value; a refused one is marked ok=false.
template <class T>
struct ReadCase {
    const char* text;
    bool ok;
    T value;
};

template <class T>
void expectReads(IConvertor* c, const ReadCase<T>* cases, size_t n)
{
    Reference<IConvertor> hold(c);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(cases[i].ok, c->check(cases[i].text));
        if (cases[i].ok) {
            T v = T();
            c->parse(&v, cases[i].text);
            EXPECT_TRUE(sameValue(v, cases[i].value));
        }
    }
}

template <class T, size_t N>
void expectReads(IConvertor* c, const ReadCase<T> (&cases)[N])
{
    expectReads(c, cases, N);
}

// Display-only kinds: no text is ever valid and parse never writes the field.
template <class T>
void expectDisplayOnly(IConvertor* c, const T& value, const char* const* texts, size_t n)
{
    Reference<IConvertor> hold(c);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_FALSE(c->check(texts[i])) << texts[i];
        T v = value;
        c->parse(&v, texts[i]);
        EXPECT_TRUE(sameValue(v, value));
    }
    string own = c->format(&value);
    EXPECT_FALSE(c->check(own));
}
