#pragma once
// Turns one element of a service's "c" list into a container: the element's "type"
// picks the kind. Null when the element is refused (the reason is logged).
#include "foundation/export.h"

class CType;
struct JSNode;

RUVELO_EXPORT CType* readContainer(const JSNode* node);
