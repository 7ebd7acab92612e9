// Stand-in for the predicate reader until the predicate kinds are in the tree:
// a descriptor's predicate is then absent, which conditions read as holding.
#include "gen/type/predicate_seam.h"

Predicate* readPredicate(const JSNode*)
{
    return nullptr;
}
