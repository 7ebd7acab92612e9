#pragma once
// IEnum: an enumeration of named unsigned values, behind convertors, views, combo
// boxes and descriptor slots. Answers CAST_ENUM.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class RUVELO_EXPORT IEnum : public virtual IBase {
public:
    ~IEnum() override;
    void* cast(unsigned id) override;

    // Appends every value of the enumeration.
    virtual void values(vector<unsigned int>& out) = 0;
    // True when the value is known; its name then goes to *name (when given).
    virtual bool name(unsigned value, string* name) = 0;
    // A second text for the value; none by default.
    virtual string getValueText(unsigned value);
    virtual bool isValueFlagged(unsigned value);
    // Fires when the enumeration changes; null for one that never does.
    virtual IEventSource* changeSource();
};

// One row of a key-to-name table; a row with a null name ends the table.
struct MapEntry {
    uint32_t key;
    char const* name;
};

// Tells listeners of an enumeration what changed.
class RUVELO_EXPORT IEnumEvent : public virtual IEvent {
public:
    // Types seen from the senders; other values are passed through unchanged from
    // another enumeration's event.
    enum EventType : unsigned {
        VALUE_ADDED = 0,  // value: the new value or index
        ALL_CHANGED = 4,  // value 0xFFFFFFFF, flag false
        STATUS = 5,       // a status of the source, not a change of its values
    };
    ~IEnumEvent() override;
    virtual EventType getType() = 0;
    virtual unsigned getValue() = 0;
    virtual bool getFlag() = 0;
};

// An enumeration whose values are indexes into a null-terminated array of names. The
// array is not copied: it is static data of the caller and must outlive the enum.
RUVELO_EXPORT IEnum* createEnum(char const** names);
// An enumeration of the keys of a MapEntry table (not copied either).
RUVELO_EXPORT IEnum* createEnum(MapEntry const* table);
RUVELO_EXPORT IEnumEvent* createEnumEvent(IEnumEvent::EventType type, unsigned value, bool flag);
