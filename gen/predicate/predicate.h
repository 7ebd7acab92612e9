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

struct JSNode;

// What a predicate's evaluate argument must point at.
enum PredicateArgument : uint32_t {
    PRED_ARG_NONE = 0,    // ignored: a test of the router
    PRED_ARG_BOOL = 1,    // a bool byte
    PRED_ARG_U32 = 2,     // a 32-bit number
    PRED_ARG_STRING = 3,  // a string
    PRED_ARG_BYTES = 4,   // vector<unsigned char>
    PRED_ARG_U32_VECTOR = 5,
    PRED_ARG_OBJECT = 100,  // an IObject
    PRED_ARG_MIXED = 101,   // inner predicates that want different things
};

class RUVELO_EXPORT Predicate {
public:
    Predicate() {}
    Predicate(const Predicate&) = delete;
    Predicate& operator=(const Predicate&) = delete;
    virtual ~Predicate();
    // Null arguments are allowed where the argument is ignored; a value test given
    // null is false.
    virtual bool evaluate(void* argument) = 0;
    virtual void hook();
    // What the argument must be (the values of the slot value kinds, or the above).
    virtual uint32_t argument() = 0;
};

// Builds a predicate from a descriptor object by its "type"; null (with the log
// lines of an unknown type) when it cannot. Nested "pred" objects are read the
// same way, at most JSParser::kMaxDepth deep.
RUVELO_EXPORT Predicate* readPredicate(const JSNode* node);

// A "slot" predicate over the named slot of the object it is given. The name is
// kept as given (not copied, not freed): pass static text. Takes the inner
// predicate.
RUVELO_EXPORT Predicate* pslot(const char* name, Predicate* inner);
// An "object" predicate: the object whose id it is given, looked up in the object
// map of the path, tested by the inner predicate. Takes the C-heap path (freed
// with free, as made by path()) and the inner predicate.
RUVELO_EXPORT Predicate* pobject(uint32_t* path, Predicate* inner);

// "addon": whether a descriptor package of that base name was loaded for this
// router. The package cache installs the answer; without one none is loaded.
typedef bool (*PackagePresentQuery)(const char* baseName);
RUVELO_EXPORT void setPackagePresentQuery(PackagePresentQuery query);
