/*
 * Serves enumerations straight from a caller's static data, either an array of names or a
 * key-to-name table. A createEnum overload wraps the pointer in a small object, and each query
 * walks the data again up to its null terminator. The base class supplies the optional answers,
 * and events just carry the values given to createEnumEvent.
 */
#include "foundation/enum.h"

IEnum::~IEnum()
{}

void* IEnum::cast(unsigned id)
{
    // The result points at the IEnum part, so the caller must turn the void* back into exactly
    // IEnum*; other ids go on to the base.
    if (id == CAST_ENUM)
        return static_cast<IEnum*>(this);
    return IBase::cast(id);
}

string IEnum::getValueText(unsigned)
{
    return string();
}

bool IEnum::isValueFlagged(unsigned)
{
    return false;
}

IEventSource* IEnum::changeSource()
{
    return nullptr;
}

IEnumEvent::~IEnumEvent()
{}

namespace {

// Values are indexes into the caller's static array of names.
class NamesEnum : public IEnum {
public:
    explicit NamesEnum(char const** names) : names(names) {}

    void values(vector<unsigned int>& out) override
    {
        // An empty name is skipped but still uses up its index: {"a", "", "c"} yields 0 and 2.
        for (unsigned i = 0; names && names[i]; ++i)
            if (names[i][0])
                out.push_back(i);
    }
    bool name(unsigned value, string* out) override
    {
        // A null array counts 0 names, so this test rejects every value before names is indexed.
        if (value >= count())
            return false;
        if (out)
            *out = names[value];
        return true;
    }

private:
    unsigned count() const
    {
        unsigned n = 0;
        while (names && names[n])
            ++n;
        return n;
    }
    char const** names;
};

// Values are the keys of the caller's static table, in table order.
class TableEnum : public IEnum {
public:
    explicit TableEnum(MapEntry const* table) : table(table) {}

    void values(vector<unsigned int>& out) override
    {
        for (MapEntry const* e = table; e && e->name; ++e)
            out.push_back(e->key);
    }
    bool name(unsigned value, string* out) override
    {
        // With duplicate keys the first row wins, though values lists the key once per row.
        for (MapEntry const* e = table; e && e->name; ++e) {
            if (e->key != value)
                continue;
            if (out)
                *out = e->name;
            return true;
        }
        return false;
    }

private:
    MapEntry const* table;
};

class EnumEvent : public IEnumEvent {
public:
    EnumEvent(EventType type, unsigned value, bool flag) : type(type), value(value), flag(flag) {}
    EventType getType() override { return type; }
    unsigned getValue() override { return value; }
    bool getFlag() override { return flag; }

private:
    EventType type;
    unsigned value;
    bool flag;
};

}  // namespace

IEnum* createEnum(char const** names)
{
    return new NamesEnum(names);
}

IEnum* createEnum(MapEntry const* table)
{
    return new TableEnum(table);
}

IEnumEvent* createEnumEvent(IEnumEvent::EventType type, unsigned value, bool flag)
{
    return new EnumEvent(type, value, flag);
}
