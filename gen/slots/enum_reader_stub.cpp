// Stand-in for the enumeration reader until the enumeration kinds are in the
// tree: a slot's "values" are then absent.
#include "gen/slots/enum_seam.h"

CEnum::~CEnum()
{}

CEnum* readEnum(const JSNode*)
{
    return nullptr;
}
