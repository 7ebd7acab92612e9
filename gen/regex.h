#pragma once
// The small regular-expression engine of board predicates: a pattern becomes a
// bit-parallel position automaton of at most 64 states in one fixed-size record
// (no heap), and matching runs it with one 64-bit word of state per input byte.
//
// Syntax (bytes, no case folding): alternation "|", groups "( )", one quantifier
// "*", "+" or "?" per atom (a second one is a literal), "." any byte, "^" and "$"
// anchors, backslash quoting the next byte, bracket expressions with ranges,
// negation and the C locale's [:class:] names. Braces are plain characters.
// A match is searched anywhere in the text unless anchored.
#include <stdint.h>

#include "foundation/export.h"

struct RUVELO_EXPORT Regex {
    uint32_t stateCount;  // states used; after compiling, the accepting state
    uint32_t exitState;   // highest state still free; each open group holds one; 0: empty pattern
    uint64_t start;       // states active before any input
    uint64_t final;       // the accepting state
    uint64_t caret;       // "^" states
    uint64_t dollar;      // "$" states
    uint64_t follow[64];  // states entered after each state (after passing it, for anchors)
    uint64_t bytes[256];  // states that accept each byte value
};

// Compiles [start, end) into the record (cleared first). 0 on success, -1 on error,
// with the message and the position in the pattern stored through error and
// errorAt when they are not null. A null or empty pattern gives the empty program,
// which matches everything. After an error the record must not be used.
RUVELO_EXPORT int compileRegex(Regex* program, const char* start, const char* end, const char** error,
                               const char** errorAt);

// True when the program matches somewhere in [start, end). A null program and the
// empty program match everything.
RUVELO_EXPORT bool matchRegex(const Regex* program, const char* start, const char* end);
