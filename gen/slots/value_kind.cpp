/*
 * Builds the value descriptions whose sizes come from the string, vector and reference types, and
 * gives each form its word.
 */
#include "gen/slots/value_kind.h"

#include "foundation/base.h"
#include "foundation/string.h"
#include "foundation/vector.h"

ValueKind ValueKind::text()
{
    return ValueKind{(uint32_t)sizeof(string), VALUE_STRING, 0};
}

ValueKind ValueKind::vectorOf(uint8_t elementSize)
{
    // The size of a byte vector stands for every vector; only element tells them apart.
    return ValueKind{(uint32_t)sizeof(vector<unsigned char>), VALUE_VECTOR, elementSize};
}

ValueKind ValueKind::reference()
{
    return ValueKind{(uint32_t)sizeof(Reference<IBase>), VALUE_REFERENCE, 0};
}

const char* valueFormName(ValueForm form)
{
    switch (form) {
    case VALUE_NONE:
        return "none";
    case VALUE_PLAIN:
        return "plain";
    case VALUE_STRING:
        return "string";
    case VALUE_VECTOR:
        return "vector";
    case VALUE_REFERENCE:
        return "reference";
    case VALUE_COMPOSITE:
        return "composite";
    }
    return "?";
}
