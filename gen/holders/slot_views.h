#pragma once
// What a dependent enumeration asks of the form that shows an object: the live
// value of one of the object's slots (the value its view holds while the user
// edits it, with its change listeners). The object windows implement it.
#include "foundation/base.h"
#include "foundation/export.h"

class IObject;
class IValue;

class RUVELO_EXPORT ISlotViews : public virtual IBase {
public:
    ~ISlotViews() override;
    // The view of the named slot of the object (of any object shown when the
    // object is null), or null when the form has none.
    virtual IValue* slotValue(IObject* object, const char* name) = 0;
};
