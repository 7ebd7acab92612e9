#pragma once
// The owner of the nested objects an object slot keeps in its records. A form that
// shows a nested object follows it through its owner like any other object; the nested
// object's values change only when its record's object is read again, so the slot
// tells this owner, which tells every listener of that nested object. What a window
// sends or refreshes goes to the object whose record holds the nested one.
#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "api/object/object.h"
#include "foundation/export.h"

class RUVELO_EXPORT NestedObjectOwner : public IObjectOwner {
public:
    NestedObjectOwner();
    ~NestedObjectOwner() override;

    // Takes a nested object as owned (its owner becomes this one); `outer` is the object
    // whose record holds it, or null for records that are no object of their own. Not
    // counted: the record holds the nested object, the nested object is disowned before
    // it goes.
    void own(IObject* nested, IObject* outer);
    void disown(IObject* nested);
    // The nested object's values changed: every listener of it hears of it.
    void changed(IObject* nested);
    uint32_t listenerCount(IObject* nested) const;

    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject* object, uint32_t filter) override;
    bool policiesKnown() override;
    bool canChange() override;
    string getTypeKey() override;

private:
    struct Entry {
        IObject* outer = nullptr;
        std::vector<Reference<EventListener>> listeners;
    };
    Entry* find(IObject* nested);
    const Entry* find(IObject* nested) const;
    IObjectOwner* outerOwner(IObject* nested, IObject** outer);
    IObjectOwner* anyOuterOwner();

    // By nested object: a map of many rows owns one nested object per row.
    std::unordered_map<IObject*, Entry> entries;
};
