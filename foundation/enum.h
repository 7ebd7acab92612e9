#pragma once
// IEnum: an enumeration of named unsigned values, behind convertors, views, combo
// boxes and descriptor slots. Answers CAST_ENUM.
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
