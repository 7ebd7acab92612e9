/*
 * Wraps enumerations in other enumerations. One class puts a fixed id and text in front of an
 * inner enumeration, the other chains two and sends each lookup to the one that knows the value.
 * Both hold what they wrap in Reference members and tolerate null there, so every call tests the
 * pointer first.
 */
#include "vuz/convertor/enum_join.h"

#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"

namespace {

class DefaultEnum : public IEnum {
public:
    DefaultEnum(IEnum* inner, uint32_t id, const string& text) : inner(inner), id(id), text(text) {}
    void values(vector<unsigned int>& out) override
    {
        // The inner values are appended unfiltered, so an inner enumeration that also has this id
        // lists it a second time.
        out.push_back(id);
        if (inner)
            inner->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        // Tested before the inner enumeration, so the default text hides an inner name for the
        // same id. A null out asks only whether the value is known.
        if (value == id) {
            if (out)
                *out = text;
            return true;
        }
        return inner && inner->name(value, out);
    }
    string getValueText(unsigned value) override
    {
        return value == id || !inner ? string() : inner->getValueText(value);
    }
    bool isValueFlagged(unsigned value) override
    {
        return value != id && inner && inner->isValueFlagged(value);
    }
    IEventSource* changeSource() override { return inner ? inner->changeSource() : nullptr; }

private:
    Reference<IEnum> inner;
    uint32_t id;
    string text;
};

class JoinedEnum : public IEnum {
public:
    JoinedEnum(IEnum* first, IEnum* second) : first(first), second(second)
    {
        // Merged once and held, so each changeSource() call returns the same source.
        source = mergeChangeSources(first ? first->changeSource() : nullptr,
                                    second ? second->changeSource() : nullptr);
    }
    void values(vector<unsigned int>& out) override
    {
        if (first)
            first->values(out);
        if (second)
            second->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        IEnum* e = owner(value);
        return e && e->name(value, out);
    }
    string getValueText(unsigned value) override
    {
        IEnum* e = owner(value);
        return e ? e->getValueText(value) : string();
    }
    bool isValueFlagged(unsigned value) override
    {
        IEnum* e = owner(value);
        return e && e->isValueFlagged(value);
    }
    IEventSource* changeSource() override { return source; }

private:
    IEnum* owner(unsigned value)
    {
        // name() with a null output serves as the membership test. The first enumeration wins for
        // a value both know.
        if (first && first->name(value, nullptr))
            return first;
        if (second && second->name(value, nullptr))
            return second;
        return nullptr;
    }
    Reference<IEnum> first, second;
    Reference<IEventSource> source;
};

}  // namespace

IEnum* defaultEnum(IEnum* inner, uint32_t defaultId, const string& defaultName)
{
    return new DefaultEnum(inner, defaultId, defaultName);
}

IEnum* joinEnums(IEnum* first, IEnum* second)
{
    return new JoinedEnum(first, second);
}
