#pragma once
// What the container kinds share inside the engine.
#include "gen/type/ctype.h"

class IWindow;
class IObject;

// The path becomes {a, b, c} and the terminator.
void setContainerPath(CType* type, unsigned a, unsigned b, unsigned c);
// A copy of the other type's path (none stays none).
void copyContainerPath(CType* to, const CType* from);
// A container without a name text or name slot is named by its title.
void applyDefaultName(CType* type);
bool containerPredicateHolds(CType* type);
// The table window's toolbar gets a button with the container's title that opens the
// object's window.
void addOpenButton(CType* type, IWindow* window, IObject* object);
