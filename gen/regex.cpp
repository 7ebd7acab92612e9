/*
 * Parses a pattern by recursive descent and then runs the resulting automaton over a text.
 * compileRegex clears the record and calls alternation, which goes down through branch, piece and
 * atom and back into alternation for a group; they share the cursor p and the record r. Each level
 * hands up a Fragment, and its caller links that to its neighbours. A failure returns false
 * through every level at once, so the first error is the one reported. matchRegex reads the
 * finished record without changing it, so one compiled program can serve many texts.
 */
#include "gen/regex.h"

#include <string.h>

// The automaton is built as a position automaton from the first and last states
// of each sub-expression: a concatenation links the last states of its left part
// to the first states of its right part, a repetition links a piece's last states
// back to its first ones. Every alternative of a group thereby stays reachable
// whatever surrounds it: empty first branches, a group after a "|", a repeated
// group of several branches.

namespace {
// A plain int 1 could not be shifted up to bit 63, the highest state number.
const uint64_t kOne = 1;

struct Fragment {
    uint64_t first;  // states that can consume or pass the fragment's first element
    uint64_t last;   // states after which the fragment may be complete
    bool nullable;   // the fragment may match the empty string
};

struct Compiler {
    Regex* r;
    const unsigned char* p;
    const unsigned char* end;
    const char* error;
    const unsigned char* errorAt;

    // Returns false so a parse step can fail in one statement. The messages are string literals,
    // so compileRegex passes the pointer out and nobody frees it.
    bool fail(const char* message, const unsigned char* at)
    {
        error = message;
        errorAt = at;
        return false;
    }

    // Takes the next state for an atom that begins at `at`.
    bool newState(const unsigned char* at, uint32_t* state)
    {
        uint32_t n = r->stateCount;
        // Keeps one bit free for the accepting state: outside groups 63 atoms fit as states 0 to
        // 62, which leaves bit 63, and the 64th atom fails.
        if (n + 1 > r->exitState)
            return fail("regular expression too compex", at);
        r->stateCount = n + 1;
        *state = n;
        return true;
    }

    // Adds to the links already there, since one state can be followed through a repetition and
    // through the next piece as well.
    void linkLastToFirst(uint64_t last, uint64_t first)
    {
        for (uint32_t s = 0; s < 64 && last; ++s, last >>= 1) {
            if (last & 1)
                r->follow[s] |= first;
        }
    }

    bool alternation(Fragment* out);
    bool branch(Fragment* out);
    bool piece(Fragment* out);
    bool atom(Fragment* out);
    bool bracket(uint64_t set[4]);
};

// The name is stored without its colons and brackets. The tests are fixed ASCII ranges, so a byte
// from 0x80 up is in no class and [^[:print:]] accepts it.
struct CharClass {
    const char* name;
    bool (*has)(unsigned c);
};

bool isUpper(unsigned c)
{
    return c >= 'A' && c <= 'Z';
}
bool isLower(unsigned c)
{
    return c >= 'a' && c <= 'z';
}
bool isDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}
bool isAlpha(unsigned c)
{
    return isUpper(c) || isLower(c);
}
bool isAlnum(unsigned c)
{
    return isAlpha(c) || isDigit(c);
}
bool isCntrl(unsigned c)
{
    return c < 0x20 || c == 0x7F;
}
bool isSpace(unsigned c)
{
    return (c >= 0x09 && c <= 0x0D) || c == ' ';
}
bool isPrint(unsigned c)
{
    return c >= 0x20 && c <= 0x7E;
}
bool isBlank(unsigned c)
{
    return c == '\t' || c == ' ';
}
bool isGraph(unsigned c)
{
    return c >= 0x21 && c <= 0x7E;
}
bool isPunct(unsigned c)
{
    return isGraph(c) && !isAlnum(c);
}
bool isXdigit(unsigned c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

const CharClass kClasses[] = {
    {"alnum", isAlnum}, {"cntrl", isCntrl}, {"lower", isLower}, {"space", isSpace},
    {"alpha", isAlpha}, {"digit", isDigit}, {"print", isPrint}, {"upper", isUpper},
    {"blank", isBlank}, {"graph", isGraph}, {"punct", isPunct}, {"xdigit", isXdigit},
};

void addByte(uint64_t set[4], unsigned c)
{
    set[c >> 6] |= kOne << (c & 63);
}

// Stops at a ")" or at the end without consuming it; the caller decides which of the two is right.
// One empty branch, as in "a|", makes the whole nullable.
bool Compiler::alternation(Fragment* out)
{
    Fragment all = {0, 0, false};
    for (;;) {
        Fragment b;
        if (!branch(&b))
            return false;
        all.first |= b.first;
        all.last |= b.last;
        all.nullable = all.nullable || b.nullable;
        if (p < end && *p == '|') {
            ++p;
            continue;
        }
        *out = all;
        return true;
    }
}

bool Compiler::branch(Fragment* out)
{
    Fragment f = {0, 0, true};  // the empty branch matches the empty string
    while (p < end && *p != '|' && *p != ')') {
        Fragment next;
        if (!piece(&next))
            return false;
        // These four updates need the old values of f, so their order matters. For "ab*", a is
        // state 0 and b state 1: state 0 gets linked to 1, first stays {0}, and last becomes {0,
        // 1} because b* may be skipped.
        linkLastToFirst(f.last, next.first);
        f.first |= f.nullable ? next.first : 0;
        f.last = next.last | (next.nullable ? f.last : 0);
        f.nullable = f.nullable && next.nullable;
    }
    *out = f;
    return true;
}

bool Compiler::piece(Fragment* out)
{
    if (!atom(out))
        return false;
    if (p < end && (*p == '*' || *p == '+' || *p == '?')) {
        if (*p != '?')
            linkLastToFirst(out->last, out->first);  // may repeat
        if (*p != '+')
            out->nullable = true;  // may be skipped
        ++p;
    }
    return true;
}

bool Compiler::atom(Fragment* out)
{
    // The caller must ensure p is before end, as branch does. Branch also stops at "|" and ")", so
    // neither arrives here, while a quantifier with no atom before it falls to the default case
    // and is a literal.
    const unsigned char* at = p;
    unsigned char c = *p++;
    if (c == '(') {
        // The group holds one of the free states for itself, so each level of
        // nesting takes one state away from what its atoms may use.
        if ((int64_t)r->exitState - 1 < (int64_t)r->stateCount)
            return fail("regular expression too compex", at);
        r->exitState -= 1;
        bool ok = alternation(out);
        // Gives the held state back to what follows the group; the states its atoms took stay
        // counted.
        r->exitState += 1;
        if (!ok)
            return false;
        if (p == end || *p != ')')
            return fail("expected ')'", p);
        ++p;
        return true;
    }
    uint64_t set[4] = {0, 0, 0, 0};
    bool anchor = false;
    switch (c) {
    case '.':
        set[0] = set[1] = set[2] = set[3] = ~(uint64_t)0;
        break;
    case '^':
    case '$':
        anchor = true;
        break;
    case '\\':
        if (p == end)
            return fail("trailing '\\'", at);
        addByte(set, *p++);
        break;
    case '[':
        if (!bracket(set))
            return false;
        break;
    default:
        addByte(set, c);
        break;
    }
    uint32_t n;
    if (!newState(at, &n))
        return false;
    uint64_t bit = kOne << n;
    // An anchor gets a state but no entry in bytes, so it can never consume input; matchRegex
    // passes it explicitly.
    if (anchor) {
        if (c == '^')
            r->caret |= bit;
        else
            r->dollar |= bit;
    } else {
        // Stored by byte rather than by state, so that matching finds all states accepting a byte
        // with a single AND.
        for (unsigned b = 0; b < 256; ++b) {
            if (set[b >> 6] >> (b & 63) & 1)
                r->bytes[b] |= bit;
        }
    }
    out->first = out->last = bit;
    out->nullable = false;
    return true;
}

// p is just after the opening bracket.
bool Compiler::bracket(uint64_t set[4])
{
    bool negate = false;
    if (p < end && *p == '^') {
        negate = true;
        ++p;
    }
    // A "]" in first place, also after "^", is a member: "[]a]" holds "]" and "a". A backslash has
    // no special meaning in here.
    bool firstMember = true;
    for (;;) {
        if (p == end)
            return fail("expected ']'", p);
        unsigned char c = *p;
        if (c == ']' && !firstMember) {
            ++p;
            break;
        }
        firstMember = false;
        if (c == '[' && p + 1 < end && (p[1] == '.' || p[1] == '=' || p[1] == ':')) {
            if (p[1] == '.')
                return fail("collating elements are not supported", p);
            if (p[1] == '=')
                return fail("equivalence classes are not supported", p);
            const unsigned char* name = p + 2;
            const unsigned char* q = name;
            // Stops on the ":" of ":]", or with q on the last byte when there is none, so q[1] is
            // never read past the end.
            while (q + 1 < end && !(q[0] == ':' && q[1] == ']'))
                ++q;
            if (q + 1 >= end)
                return fail("expected ':]'", p);
            const CharClass* found = nullptr;
            for (const CharClass& k : kClasses) {
                size_t len = strlen(k.name);
                if ((size_t)(q - name) == len && memcmp(name, k.name, len) == 0)
                    found = &k;
            }
            if (!found)
                return fail("unknown character class name", p);
            for (unsigned b = 0; b < 256; ++b) {
                if (found->has(b))
                    addByte(set, b);
            }
            p = q + 2;
            continue;
        }
        // A "-" just before the closing bracket is a literal, so "[a-]" holds "a" and "-".
        if (p + 2 < end && p[1] == '-' && p[2] != ']') {
            unsigned char last = p[2];
            if (last < c)
                return fail("invalid range", p);
            // The counter is wider than a byte; otherwise a range ending at 0xFF would never
            // finish.
            for (unsigned b = c; b <= last; ++b)
                addByte(set, b);
            p += 3;
            continue;
        }
        addByte(set, c);
        ++p;
    }
    if (negate) {
        for (int i = 0; i < 4; ++i)
            set[i] = ~set[i];
    }
    return true;
}
}

int compileRegex(Regex* program, const char* start, const char* end, const char** error, const char** errorAt)
{
    memset(program, 0, sizeof(*program));
    if (!start || start >= end)
        return 0;  // the empty program
    program->exitState = 63;
    Compiler c;
    c.r = program;
    c.p = (const unsigned char*)start;
    c.end = (const unsigned char*)end;
    c.error = nullptr;
    c.errorAt = nullptr;
    Fragment whole;
    bool ok = c.alternation(&whole);
    if (ok && c.p != c.end)
        ok = c.fail("expected end", c.p);  // a ")" with no open group
    if (!ok) {
        if (error)
            *error = c.error;
        if (errorAt)
            *errorAt = (const char*)c.errorAt;
        return -1;
    }
    // The accepting state is the number after the last atom, so it can be chosen only once parsing
    // is done. For "ab*" it is state 2, and both state 0 and state 1 lead to it.
    uint64_t accept = kOne << program->stateCount;
    program->final = accept;
    c.linkLastToFirst(whole.last, accept);
    program->start = whole.first | (whole.nullable ? accept : 0);
    return 0;
}

namespace {
uint64_t followOf(const Regex* r, uint64_t states)
{
    uint64_t next = 0;
    while (states) {
        // Visits just the set bits: take the lowest, then clear it. The loop test keeps zero away
        // from __builtin_ctzll, whose result for zero is undefined.
        unsigned s = (unsigned)__builtin_ctzll(states);
        next |= r->follow[s];
        states &= states - 1;
    }
    return next;
}
}

bool matchRegex(const Regex* r, const char* start, const char* end)
{
    // A compiled non-empty pattern keeps exitState at 63, so zero here marks the empty program.
    if (!r || (r->exitState == 0 && r->start == 0))
        return true;
    const unsigned char* p = (const unsigned char*)start;
    const unsigned char* e = start ? (const unsigned char*)end : p;
    uint64_t carried = followOf(r, r->start & r->caret);  // "^" passed at the start
    // Added again before each byte, which starts a new attempt at every position. "^" states are
    // left out, so they count at the start of the text only.
    uint64_t fresh = r->start & ~r->caret;                // a match may begin anywhere
    for (;;) {
        uint64_t current = fresh | carried;
        if (p == e) {
            if (current & r->final)
                return true;
            // For "a$" on "ba", the "a" leads to the "$" state, and passing that here reaches the
            // accepting state.
            return (followOf(r, current & r->dollar) & r->final) != 0;  // "$" passed at the end
        }
        // Happens when each way in needs "^" and the attempt has died: "^ab" on "xab" stops after
        // the "x".
        if (!current)
            return false;
        if (current & r->final)
            return true;
        carried = followOf(r, current & r->bytes[*p++]);
    }
}
