/*
 * Default predicate behaviour: reads no value and takes no object.
 */
#include "gen/type/predicate_seam.h"

Predicate::~Predicate()
{}

void Predicate::hook()
{}

ValueKind Predicate::argumentKind() const
{
    return ValueKind::none();
}

bool Predicate::takesObject() const
{
    return false;
}
