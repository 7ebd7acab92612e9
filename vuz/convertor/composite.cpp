/*
 * Builds convertors out of other convertors: each wrapper formats, parses and compares by calling
 * the convertors it holds, usually after moving the value pointer to the field concerned. A
 * wrapper's own members do not change after construction; what varies is in the record passed in.
 * parse returns nothing, so whether a text fits is learned from check, which the editable wrappers
 * answer by the same rules that parse uses to split a text or choose an alternative. The sign,
 * postfix and prefix wrappers derive from the display-only base and define neither of the two.
 * Change sources of the inner convertors are passed on or merged, and the factory functions at the
 * end are the way in.
 */
#include "vuz/convertor/composite.h"

#include "vuz/convertor/display_only.h"
#include "vuz/convertor/text_util.h"

namespace {

// The offset counts from the pointer this wrapper was given, not from the start of the outermost
// record, so nested wrappers add up: an outer offset of 8 and an inner one of 4 reach byte 12. The
// member must describe a field of the record the pointer really addresses.
inline void* at(void* value, const member& m)
{
    return static_cast<char*>(value) + m.offset;
}
inline const void* at(const void* value, const member& m)
{
    return static_cast<const char*>(value) + m.offset;
}

bool stringLess(const string& a, const string& b)
{
    return a.compare(b) < 0;
}

// Alternatives are tried in list order and the first match wins, both for showing and for reading,
// so a narrow convertor has to stand before a more general one. No choice is stored: which
// alternative a value uses is worked out anew from which field reports itself set. Several
// alternatives may share one field by having the same offset, and parse takes care of that case.
class AltConvertor : public IConvertor {
public:
    AltConvertor(const vector<member>& fields, const vector<Reference<IConvertor>>& convertors)
    {
        // Only the pairs both lists have: a shorter list of convertors is a caller's slip,
        // not a reason to read past its end.
        uint32_t n = fields.size() < convertors.size() ? fields.size() : convertors.size();
        for (uint32_t i = 0; i < n; ++i) {
            this->fields.push_back(fields[i]);
            this->convertors.push_back(convertors[i]);
        }
    }
    string format(const void* value) override
    {
        if (convertors.empty())
            return string();
        for (uint32_t i = 0; i < convertors.size(); ++i)
            if (convertors[i]->isSet(at(value, fields[i])))
                return convertors[i]->format(at(value, fields[i]));
        // No field is set, so the first alternative decides how an unset value looks.
        return convertors[0]->format(at(value, fields[0]));
    }
    void parse(void* value, const string& text) override
    {
        // The list size stands for "no match so far". A text that no alternative accepts therefore
        // sets the fields to their defaults instead of leaving the value as it was.
        uint32_t chosen = convertors.size();
        for (uint32_t i = 0; i < convertors.size(); ++i) {
            if (chosen == convertors.size()) {
                if (convertors[i]->check(text)) {
                    chosen = i;
                    convertors[i]->parse(at(value, fields[i]), text);
                } else {
                    // This happens before the match is found, so when a refused alternative shares
                    // its field with the later match, the default is written first and the parsed
                    // value then replaces it.
                    convertors[i]->setDefault(at(value, fields[i]));
                }
            } else if (fields[i].offset != fields[chosen].offset) {
                // Resetting a field at the chosen offset would wipe what was just parsed. With
                // offsets 0, 0 and 8 and a match on the first alternative, only the field at 8 is
                // reset.
                convertors[i]->setDefault(at(value, fields[i]));
            }
        }
    }
    bool check(const string& text) override
    {
        for (uint32_t i = 0; i < convertors.size(); ++i)
            if (convertors[i]->check(text))
                return true;
        return false;
    }
    // firstSet returns the list size when nothing is set, so a convertor without alternatives is
    // never set.
    bool isSet(const void* value) override { return firstSet(value) < convertors.size(); }
    bool showsEmpty(const void* value) override { return !isSet(value); }
    void setDefault(void* value) override
    {
        for (uint32_t i = 0; i < convertors.size(); ++i)
            convertors[i]->setDefault(at(value, fields[i]));
    }
    void setUnset(void* value) override { setDefault(value); }
    string describe() override
    {
        string text;
        for (uint32_t i = 0; i < convertors.size(); ++i) {
            if (i)
                text += " or ";
            text += convertors[i]->describe();
        }
        return text;
    }
    IEventSource* changeSource() override
    {
        IEventSource* joined = nullptr;
        for (uint32_t i = 0; i < convertors.size(); ++i)
            joined = join(joined, convertors[i]->changeSource());
        return joined;
    }
    bool less(const void* a, const void* b) override
    {
        // The alternative's own order applies only when b has the same one set. Otherwise the two
        // are compared as shown, which also covers an a with nothing set.
        uint32_t i = firstSet(a);
        if (i < convertors.size() && convertors[i]->isSet(at(b, fields[i])))
            return convertors[i]->less(at(a, fields[i]), at(b, fields[i]));
        return stringLess(format(a), format(b));
    }

private:
    uint32_t firstSet(const void* value)
    {
        for (uint32_t i = 0; i < convertors.size(); ++i)
            if (convertors[i]->isSet(at(value, fields[i])))
                return i;
        return convertors.size();
    }
    // Joins left to right; an intermediate join that nobody keeps is released by the
    // new join's Reference on it.
    static IEventSource* join(IEventSource* a, IEventSource* b) { return mergeChangeSources(a, b); }

    vector<member> fields;
    vector<Reference<IConvertor>> convertors;
};

// Here a stored 32-bit selector, not the state of the fields, says which alternative is in use;
// the entries of the three lists belong together by index. Reading a text fills the field of the
// first alternative that accepts it and stores that alternative's number. The other fields keep
// their old contents, which format, isSet and less do not look at while the selector points
// elsewhere.
class SelectorAltConvertor : public IConvertor {
public:
    SelectorAltConvertor(const member& selector, const vector<member>& fields,
                         const vector<Reference<IConvertor>>& convertors, const vector<unsigned int>& values)
        : selector(selector)
    {
        // Cut to the shortest of the three lists so that one index is valid in all of them: 3
        // fields, 3 convertors and 2 values leave 2 alternatives.
        uint32_t n = fields.size();
        if (convertors.size() < n)
            n = convertors.size();
        if (values.size() < n)
            n = values.size();
        for (uint32_t i = 0; i < n; ++i) {
            this->fields.push_back(fields[i]);
            this->convertors.push_back(convertors[i]);
            this->values.push_back(values[i]);
        }
    }
    string format(const void* value) override
    {
        if (convertors.empty())
            return string();
        uint32_t i = selected(value);
        return convertors[i]->format(at(value, fields[i]));
    }
    void parse(void* value, const string& text) override
    {
        // Unlike the variant without a selector, a text that nothing accepts leaves the value as
        // it was, selector included.
        for (uint32_t i = 0; i < convertors.size(); ++i) {
            if (convertors[i]->check(text)) {
                convertors[i]->parse(at(value, fields[i]), text);
                *static_cast<uint32_t*>(at(value, selector)) = values[i];
                return;
            }
        }
    }
    bool check(const string& text) override
    {
        for (uint32_t i = 0; i < convertors.size(); ++i)
            if (convertors[i]->check(text))
                return true;
        return false;
    }
    bool isSet(const void* value) override
    {
        // A selector that is not in the list counts as unset, although format still shows
        // alternative 0 for it. With values 1 and 2, a selector of 0 is formatted by the first
        // convertor while isSet returns false.
        if (convertors.empty() || !inList(value))
            return false;
        uint32_t i = selected(value);
        // The inner showsEmpty is asked rather than its isSet, so what counts is whether the
        // selected alternative would appear empty.
        return !convertors[i]->showsEmpty(at(value, fields[i]));
    }
    bool showsEmpty(const void* value) override { return !isSet(value); }
    void setDefault(void* value) override
    {
        if (convertors.empty())
            return;
        // The selector is kept; only the field it points to goes back to its default.
        uint32_t i = selected(value);
        convertors[i]->setDefault(at(value, fields[i]));
    }
    void setUnset(void* value) override { setDefault(value); }
    string describe() override
    {
        string text;
        for (uint32_t i = 0; i < convertors.size(); ++i) {
            if (i)
                text += " or ";
            text += convertors[i]->describe();
        }
        return text;
    }
    IEventSource* changeSource() override
    {
        IEventSource* joined = nullptr;
        for (uint32_t i = 0; i < convertors.size(); ++i)
            joined = mergeChangeSources(joined, convertors[i]->changeSource());
        return joined;
    }
    bool less(const void* a, const void* b) override
    {
        // selected returns 0 even when the list is empty, so this test has to come before any
        // indexing.
        if (convertors.empty())
            return false;
        // Two different selectors that are both missing from the list map to 0 and are compared by
        // the first alternative.
        uint32_t i = selected(a), j = selected(b);
        if (i == j)
            return convertors[i]->less(at(a, fields[i]), at(b, fields[i]));
        return stringLess(format(a), format(b));
    }

private:
    uint32_t selectorValue(const void* value) { return *static_cast<const uint32_t*>(at(value, selector)); }
    bool inList(const void* value)
    {
        uint32_t s = selectorValue(value);
        for (uint32_t i = 0; i < values.size(); ++i)
            if (values[i] == s)
                return true;
        return false;
    }
    // A selector value not in the list selects alternative 0.
    uint32_t selected(const void* value)
    {
        uint32_t s = selectorValue(value);
        for (uint32_t i = 0; i < values.size(); ++i)
            if (values[i] == s)
                return i;
        return 0;
    }
    member selector;
    vector<member> fields;
    vector<Reference<IConvertor>> convertors;
    vector<unsigned int> values;
};

// The sign is a separate byte at offset 4, right behind the 32-bit value the inner convertor reads
// at offset 0. Any nonzero byte means negated: if the inner text is "5", the result is "!5".
class TristateConvertor : public DisplayOnlyConvertor {
public:
    explicit TristateConvertor(IConvertor* inner) : inner(inner) {}
    string format(const void* value) override
    {
        string text = inner->format(value);
        return negated(value) ? concat("!", text) : text;
    }
    // The sign alone makes the value set, even where the inner convertor calls the number unset.
    bool isSet(const void* value) override { return negated(value) || inner->isSet(value); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override
    {
        bool x = negated(a), y = negated(b);
        // The sign outranks the value: plain values come before negated ones, so 9 sorts before
        // !1.
        if (x != y)
            return !x;
        return inner->less(a, b);
    }

private:
    static bool negated(const void* value) { return static_cast<const unsigned char*>(value)[4] != 0; }
    Reference<IConvertor> inner;
};

// The text is appended to whatever the inner convertor returns, even to an empty string; there is
// no hiding as in PrefixConvertor.
class PostfixConvertor : public DisplayOnlyConvertor {
public:
    PostfixConvertor(IConvertor* inner, const string& text) : inner(inner), text(text) {}
    string format(const void* value) override { return concat(inner->format(value), text); }
    bool isSet(const void* value) override { return inner->isSet(value); }
    void setDefault(void* value) override { inner->setDefault(value); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override { return inner->less(a, b); }

private:
    Reference<IConvertor> inner;
    string text;
};

class PrefixConvertor : public DisplayOnlyConvertor {
public:
    PrefixConvertor(const member& field, IConvertor* inner, const string& text, bool hide)
        : field(field), inner(inner), text(text), hide(hide)
    {}
    string format(const void* value) override
    {
        // Without hide, an unset field still shows the fixed text, followed by whatever the inner
        // convertor gives for it.
        if (hide && !inner->isSet(at(value, field)))
            return string();
        return concat(text, inner->format(at(value, field)));
    }
    bool isSet(const void* value) override { return inner->isSet(at(value, field)); }
    void setDefault(void* value) override { inner->setDefault(at(value, field)); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override { return inner->less(at(a, field), at(b, field)); }

private:
    member field;
    Reference<IConvertor> inner;
    string text;
    bool hide;
};

// Byte 0 of the value is the presence flag, and the inner value lies at the field's offset from
// that byte. Questions about being set or empty are answered from the flag alone, so a present
// value is set even if the inner convertor would call it unset. emptyAbsent decides whether an
// empty text means absent or is a present value like any other text.
class OptionalConvertor : public IConvertor {
public:
    OptionalConvertor(const member& field, IConvertor* inner, bool emptyAbsent)
        : field(field), inner(inner), emptyAbsent(emptyAbsent)
    {}
    string format(const void* value) override
    {
        return present(value) ? inner->format(at(value, field)) : string();
    }
    void parse(void* value, const string& text) override
    {
        *static_cast<unsigned char*>(value) = emptyAbsent && text.empty() ? 0 : 1;
        // The inner convertor is called even when the flag was just cleared, and then receives the
        // empty text.
        inner->parse(at(value, field), text);
    }
    // With emptyAbsent the empty text passes without asking the inner convertor, which might
    // refuse it.
    bool check(const string& text) override { return (emptyAbsent && text.empty()) || inner->check(text); }
    bool isSet(const void* value) override { return present(value); }
    bool showsEmpty(const void* value) override { return !present(value); }
    void setDefault(void* value) override
    {
        *static_cast<unsigned char*>(value) = emptyAbsent ? 0 : 1;
        // Without emptyAbsent no text stands for absence, so the default is a present value
        // holding the inner default.
        inner->setDefault(at(value, field));
    }
    void setUnset(void* value) override { setDefault(value); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override
    {
        bool x = present(a), y = present(b);
        // Absent sorts before present, and two absent values are equal. What lies in the field of
        // an absent value plays no part in the order.
        if (!x || !y)
            return !x && y;
        return inner->less(at(a, field), at(b, field));
    }

private:
    static bool present(const void* value) { return *static_cast<const unsigned char*>(value) != 0; }
    member field;
    Reference<IConvertor> inner;
    bool emptyAbsent;
};

// Makes the empty text and the unset state stand for each other: an unset value is formatted as an
// empty text, and an empty text is read by writing the inner default. The round trip holds only if
// the inner convertor regards its own default as unset.
class UnsetAsEmptyConvertor : public IConvertor {
public:
    explicit UnsetAsEmptyConvertor(IConvertor* inner) : inner(inner) {}
    string format(const void* value) override
    {
        return inner->isSet(value) ? inner->format(value) : string();
    }
    void parse(void* value, const string& text) override
    {
        if (text.empty())
            inner->setDefault(value);
        else
            inner->parse(value, text);
    }
    bool check(const string& text) override { return text.empty() || inner->check(text); }
    bool isSet(const void* value) override { return inner->isSet(value); }
    bool showsEmpty(const void* value) override { return !inner->isSet(value); }
    void setDefault(void* value) override { inner->setDefault(value); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override { return inner->less(a, b); }

private:
    Reference<IConvertor> inner;
};

// The text is cut at the first separator, so the first field's text must not contain it while the
// second's may. Each half has to pass its own convertor's check. A missing half is passed on as an
// empty text, and its convertor decides whether that is acceptable.
class DoubleFieldConvertor : public IConvertor {
public:
    DoubleFieldConvertor(const member& f1, IConvertor* c1, const member& f2, IConvertor* c2,
                         const string& separator)
        : f1(f1), c1(c1), f2(f2), c2(c2), separator(separator)
    {}
    string format(const void* value) override
    {
        string t1 = c1->format(at(value, f1)), t2 = c2->format(at(value, f2));
        // The separator appears only between two texts. With "-", the texts "80" and "90" give
        // "80-90", while "80" and an empty one give just "80".
        if (!t1.empty() && !t2.empty())
            return concat(t1, separator, t2);
        return concat(t1, t2);
    }
    void parse(void* value, const string& text) override
    {
        string left, right;
        split(text, &left, &right);
        c1->parse(at(value, f1), left);
        c2->parse(at(value, f2), right);
    }
    bool check(const string& text) override
    {
        string left, right;
        split(text, &left, &right);
        return c1->check(left) && c2->check(right);
    }
    bool isSet(const void* value) override { return c1->isSet(at(value, f1)) || c2->isSet(at(value, f2)); }
    void setDefault(void* value) override
    {
        c1->setDefault(at(value, f1));
        c2->setDefault(at(value, f2));
    }
    string describe() override { return "double field"; }
    IEventSource* changeSource() override
    {
        return mergeChangeSources(c1->changeSource(), c2->changeSource());
    }
    bool less(const void* a, const void* b) override
    {
        // Two calls of less settle the first field: if neither side is less than the other they
        // are equal, and the second field decides.
        if (c1->less(at(a, f1), at(b, f1)))
            return true;
        if (c1->less(at(b, f1), at(a, f1)))
            return false;
        return c2->less(at(a, f2), at(b, f2));
    }

private:
    void split(const string& text, string* left, string* right)
    {
        // An empty separator is not searched for; the whole text then goes to the first field.
        // With "-", the text "a-b-c" splits into "a" and "b-c", and "a" leaves the right half
        // empty.
        uint32_t p = separator.empty() ? string::npos : text.find(separator);
        if (p == string::npos) {
            *left = text;
            right->clear();
            return;
        }
        *left = text.substr(0, p);
        *right = text.substr(p + separator.size());
    }
    member f1;
    Reference<IConvertor> c1;
    member f2;
    Reference<IConvertor> c2;
    string separator;
};

}  // namespace

IConvertor* altConvertor(const vector<member>& fields, const vector<Reference<IConvertor>>& convertors)
{
    return new AltConvertor(fields, convertors);
}
// The selector values should differ from one another: the lookup stops at the first equal number,
// so a later alternative with the same number could be read into but not shown.
IConvertor* altConvertor(const member& selector, const vector<member>& fields,
                         const vector<Reference<IConvertor>>& convertors,
                         const vector<unsigned int>& selectorValues)
{
    return new SelectorAltConvertor(selector, fields, convertors, selectorValues);
}
// The value needs at least five readable bytes, four for the number and one for the sign.
IConvertor* tristateConvertor(IConvertor* inner)
{
    return new TristateConvertor(inner);
}
IConvertor* postfixConvertor(IConvertor* inner, const string& text)
{
    return new PostfixConvertor(inner, text);
}
IConvertor* prefixConvertor(const member& field, IConvertor* inner, const string& text, bool hideWhenUnset)
{
    return new PrefixConvertor(field, inner, text, hideWhenUnset);
}
// No field is named and hiding is off, so the text is put in front of unset values too.
IConvertor* prefixConvertor(IConvertor* inner, const string& text)
{
    return new PrefixConvertor(member(), inner, text, false);
}
IConvertor* optionalConvertor(const member& field, IConvertor* inner, bool emptyMeansAbsent)
{
    return new OptionalConvertor(field, inner, emptyMeansAbsent);
}
IConvertor* unsetAsEmptyConvertor(IConvertor* inner)
{
    return new UnsetAsEmptyConvertor(inner);
}
IConvertor* doubleFieldConvertor(const member& first, IConvertor* firstConvertor, const member& second,
                                 IConvertor* secondConvertor, const string& separator)
{
    return new DoubleFieldConvertor(first, firstConvertor, second, secondConvertor, separator);
}
