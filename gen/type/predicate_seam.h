#pragma once
// The least of the predicates that object types and their conditions use. The
// predicates themselves (every kind, the reader) live with the predicate code;
// this header only fixes what conditions call, so the two meet in one interface.
//
// A predicate is not reference counted: its holder owns it and deletes it.
#include "foundation/export.h"
#include "gen/slots/value_kind.h"

struct JSNode;

class RUVELO_EXPORT Predicate {
public:
    virtual ~Predicate();
    // True when the predicate holds for the argument: a value address, an object,
    // or null for tests that read nothing.
    virtual bool evaluate(void* argument) = 0;
    virtual void hook();
    // What the predicate reads through a value address: ValueKind::none() when it
    // reads nothing (router tests) or takes an object rather than a value. A
    // condition entry that gives it a slot of another kind is refused at resolve.
    virtual ValueKind argumentKind() const;
    // True for predicates whose argument is an object, not a value ("slot").
    virtual bool takesObject() const;
};

// Builds a predicate from a descriptor object; null when it cannot.
RUVELO_EXPORT Predicate* readPredicate(const JSNode* node);
