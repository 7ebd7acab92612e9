/*
 * Turns a descriptor's id text into a letter and a number, and those into a message key through
 * the letter's type tag.
 */
#include "gen/slots/field_id.h"

#include "api/message/ids.h"
#include "api/message/message.h"
#include "gen/holders/js_node.h"

bool fieldTagOf(char letter, uint32_t& tag)
{
    switch (letter) {
    case 'b':
        tag = TAG_BOOL;
        return true;
    case 'u':
        tag = TAG_U32;
        return true;
    case 'U':
        tag = TAG_U32_ARRAY;
        return true;
    case 'q':
        tag = TAG_U64;
        return true;
    case 'Q':
        tag = TAG_U64_ARRAY;
        return true;
    case 'a':
        tag = TAG_ADDR6;
        return true;
    case 'A':
        tag = TAG_ADDR6_ARRAY;
        return true;
    case 's':
        tag = TAG_STRING;
        return true;
    case 'S':
        tag = TAG_STRING_ARRAY;
        return true;
    case 'r':
        tag = TAG_RAW;
        return true;
    case 'R':
        tag = TAG_RAW_ARRAY;
        return true;
    case 'm':
        tag = TAG_MESSAGE;
        return true;
    case 'M':
        tag = TAG_MESSAGE_ARRAY;
        return true;
    }
    // The caller's tag is left unwritten here, so it may be used only after a true result.
    return false;
}

// Meant for a valid id: an unknown letter leaves the tag at 0.
uint32_t FieldId::key() const
{
    uint32_t tag = 0;
    fieldTagOf(letter, tag);
    return nv::keyOf(number, tag);
}

FieldId readFieldId(const JSNode* node)
{
    FieldId id{0, 0};
    if (!node || node->kind != JS_STRING || !node->value.text)
        return id;
    // An empty text gives the terminating zero as its letter, which no case matches, so the id
    // stays invalid.
    char letter = node->value.text[0];
    uint32_t tag;
    if (!fieldTagOf(letter, tag))
        return id;
    id.letter = letter;
    id.number = node->idNumber();
    return id;
}
