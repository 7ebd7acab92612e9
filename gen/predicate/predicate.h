#pragma once
// Predicates: the small boolean trees with which descriptors switch menus,
// containers, conditions, enumeration entries and filters on and off. A predicate
// either tests the router itself (board, architecture, capability bits, packages,
// whether the user has a password) or a value of a remote object, possibly reached
// through another object.
//
// Predicates are not reference counted: whoever holds one owns it and deletes it,
// and a predicate owns the predicates and texts it holds.
#include <stdint.h>

#include "foundation/export.h"
#include "gen/type/predicate_seam.h"

struct JSNode;

// The Predicate class and readPredicate are declared in the seam header the object
// types share. readPredicate builds a predicate from a descriptor object by its
// "type"; null (with the log lines of an unknown type) when it cannot. Nested
// "pred" objects are read the same way, at most JSParser::kMaxDepth deep.

// A "slot" predicate over the named slot of the object it is given. The name is
// kept as given (not copied, not freed): pass static text. Takes the inner
// predicate.
RUVELO_EXPORT Predicate* pslot(const char* name, Predicate* inner);
// An "object" predicate: the object whose id it is given, looked up in the object
// map of the path, tested by the inner predicate. Takes the path (made by path() or
// toPath, freed with freePath) and the inner predicate.
RUVELO_EXPORT Predicate* pobject(uint32_t* path, Predicate* inner);

// "addon": whether a descriptor package of that base name was loaded for this
// router. The package cache installs the answer; without one none is loaded.
typedef bool (*PackagePresentQuery)(const char* baseName);
RUVELO_EXPORT void setPackagePresentQuery(PackagePresentQuery query);
