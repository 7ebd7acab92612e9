#pragma once
// Typed field ids of descriptors: one type letter, then the field number in
// hexadecimal ("u1a", "sfe0009"). The number holds the namespace in bits 16..23
// and the field in bits 0..15; the letter names the message value type. A packer
// combines the number's low 27 bits with the letter's type tag.
#include <stdint.h>

#include "foundation/export.h"

struct JSNode;

struct FieldId {
    char letter;      // 0 when the node is not a usable id
    uint32_t number;  // as written

    bool valid() const { return letter != 0; }
    bool is(char l) const { return letter == l; }
    // The message key: the number's low 27 bits under the letter's type tag.
    uint32_t key() const;
};

// The message value type tag of a letter (TAG_U32 for 'u'...); false for a letter
// that names no type.
RUVELO_EXPORT bool fieldTagOf(char letter, uint32_t& tag);
// The id a node holds: a string of a known letter followed by the number. Any
// other node (absent, a number, an unknown letter) gives an invalid id.
RUVELO_EXPORT FieldId readFieldId(const JSNode* node);
