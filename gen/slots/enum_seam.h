#pragma once
// The least of the descriptor enumerations that the slot base classes use: a text
// slot owns the enumeration of its "values" key and deletes it with itself.
#include "foundation/export.h"

struct JSNode;

class RUVELO_EXPORT CEnum {
public:
    virtual ~CEnum();
};

// Reads an enumeration descriptor; null when it cannot.
RUVELO_EXPORT CEnum* readEnum(const JSNode* node);
