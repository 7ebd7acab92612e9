#pragma once
// One node of a parsed descriptor document, and the query helpers every
// descriptor reader uses. Nodes and their texts live in the arena of the parser
// that made them (gen/js_parser.h) and die with it: a reader copies what it keeps.
//
// Texts (keys and string values) are NUL-terminated and padded with NULs to a
// multiple of four bytes, so the first four bytes of any key can be read as one
// 32-bit word.
#include "foundation/heap.h"
#include <stdint.h>
#include <string.h>

#include "foundation/export.h"

// True when a descriptor key (or keyword) is the given literal. Key readers try a key
// against a chain of names: most tries fail on the first letter and the rest are short
// words, so the comparison stays here rather than in a library call (an import and a
// plain byte loop in the Windows C runtime).
inline bool keyIs(const char* key, const char* literal)
{
    while (*key == *literal) {
        if (!*key)
            return true;
        ++key;
        ++literal;
    }
    return false;
}

enum JSKind : uint32_t {
    JS_NUMBER = 0,  // also "true" (1) and "false" (0)
    JS_STRING = 1,
    JS_OBJECT = 2,
    JS_ARRAY = 3,
    JS_ROOT = 4,  // made by the parser itself; its first child is the document's value
};

struct RUVELO_EXPORT JSNode {
    const char* name;  // key in the enclosing object; null for array elements and the root
    JSNode* next;      // next sibling in document order
    uint32_t kind;     // JSKind
    union {
        uint64_t number;   // JS_NUMBER
        const char* text;  // JS_STRING
        JSNode* child;     // JS_OBJECT, JS_ARRAY, JS_ROOT: first child or null
    } value;

    // Low 32 bits of a number; the default for any other kind.
    int intValue(int defaultValue) const;
    // The 64-bit number; the default for any other kind.
    int64_t int64Value(int64_t defaultValue) const;
    // A kept copy (freed with freeText) of a string's text; null for any other kind.
    char* dupText() const;
    // True when this is a string equal to the text.
    bool valueIs(const char* text) const;
    // Children of an object or array; 0 and null for any other kind.
    uint32_t childCount() const;
    JSNode* firstChild() const;
    // First child of an object whose key is exactly the given one; null when there is
    // none or this is not an object.
    JSNode* find(const char* key) const;
    // The child "type" when it is a string, else null (a "type" of another kind is
    // not looked past).
    JSNode* typeNode() const;
    // A path (freed with freePath): intValue(0) of each child of an array or object,
    // then 0xFFFFFFFF; only the terminator for any other kind.
    uint32_t* toPath() const;
    // Typed field ids are a type letter then a hexadecimal number ("u1", "s1F").
    bool idLetterIs(char letter) const;
    // The hexadecimal number after the first character of a string (strtoul base 16:
    // leading blanks skipped, stops at the first non-hex character); 0 for other kinds.
    uint32_t idNumber() const;
};

// Object paths (ids ended by 0xFFFFFFFF) are container blocks, as a package's texts
// are: every container type of a package has one, and the Windows C runtime takes
// longer to hand out and take back such a block than reading its type takes. They
// are made by toPath, copyPath, path() (gen/holders/cenum.h) and newPath, and freed
// with freePath, never with free.
inline uint32_t* newPath(size_t entries)
{
    return static_cast<uint32_t*>(blockAlloc(entries * sizeof(uint32_t)));
}
inline void freePath(uint32_t* path)
{
    blockFree(path);
}

// A copy of an object path, its 0xFFFFFFFF terminator included; null for null.
RUVELO_EXPORT uint32_t* copyPath(const uint32_t* path);
