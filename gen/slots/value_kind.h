#pragma once
// What a slot's value is in the record: its size and its form. A slot that reads
// or writes another slot's value through that slot's record offset (a condition's
// predicate, the icon and tree-parent readers, an override, a fallback sharing an
// offset) checks the other slot's kind where the reference is resolved, so that a
// descriptor naming the wrong slot loses that reference instead of having a string
// read as a number or a number freed as a string.
#include <stdint.h>

enum ValueForm : uint8_t {
    VALUE_NONE = 0,       // the slot keeps no value
    VALUE_PLAIN = 1,      // plain bytes, read and written with memcpy
    VALUE_STRING = 2,     // a string
    VALUE_VECTOR = 3,     // a vector; element gives its element size
    VALUE_REFERENCE = 4,  // a Reference to an object
    VALUE_COMPOSITE = 5,  // a constructed record of several parts (two vectors, an address record)
};

struct ValueKind {
    uint32_t size;
    ValueForm form;
    uint8_t element;  // element size of a vector, else 0

    static ValueKind none() { return ValueKind{0, VALUE_NONE, 0}; }
    static ValueKind plain(uint32_t n) { return ValueKind{n, VALUE_PLAIN, 0}; }
    static ValueKind text();
    static ValueKind vectorOf(uint8_t elementSize);
    static ValueKind reference();
    static ValueKind composite(uint32_t n) { return ValueKind{n, VALUE_COMPOSITE, 0}; }

    bool hasValue() const { return form != VALUE_NONE; }
    // Strings, vectors, references and composites need construction and
    // destruction; they are placed 8-aligned, plain values 4-aligned at most.
    bool constructed() const { return form >= VALUE_STRING; }
    bool operator==(const ValueKind& o) const
    {
        return size == o.size && form == o.form && element == o.element;
    }
    bool operator!=(const ValueKind& o) const { return !(*this == o); }
};

// "u32", "string", "vector<4>"... for log lines and dumps.
const char* valueFormName(ValueForm form);
