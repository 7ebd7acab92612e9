/*
 * Turns numbers, bit sets and flags into text, mostly through the names an IEnum gives, and reads
 * names back by searching the enumeration's list. Two of the convertors pair an enumeration with a
 * fallback convertor: one shows number and name together, the other shows the name in place of the
 * number. The enumeration combinators can be fed to any of the enumeration-based convertors, since
 * they are IEnums themselves. Change sources of the parts are passed on or merged, so a listener
 * hears when names change.
 */
#include "vuz/convertor/enum_convertor.h"

#include "foundation/member.h"
#include "foundation/vector.h"
#include "vuz/convertor/display_only.h"
#include "vuz/convertor/text.h"
#include "vuz/convertor/text_util.h"

bool string2enum(const string& text, IEnum* enumeration, unsigned* result)
{
    // Without an enumeration no text matches, so the callers below can pass their own e without
    // testing it.
    if (!enumeration)
        return false;
    // No Reference taken here: a caller's enumeration may still have a count of 0, and
    // a Reference would delete it on the way out.
    vector<unsigned int> values;
    enumeration->values(values);
    for (unsigned v : values) {
        string name;
        if (enumeration->name(v, &name) && name == text) {
            *result = v;
            return true;
        }
    }
    return false;
}

namespace {

inline uint32_t u32(const void* v)
{
    return *static_cast<const uint32_t*>(v);
}

// Goes by the list that values() gives, not by name(), so a value that is named but not listed
// does not count. e must not be null; the callers test it first.
bool hasValue(IEnum* e, unsigned value)
{
    vector<unsigned int> values;
    e->values(values);
    for (unsigned v : values)
        if (v == value)
            return true;
    return false;
}

// A null enumeration, an unnamed value and an empty name all come back as an empty string, which
// the callers replace by "unknown".
string nameOf(IEnum* e, unsigned value)
{
    string name;
    if (!e || !e->name(value, &name))
        return string();
    return name;
}

class EnumConvertor : public IConvertor {
public:
    EnumConvertor(IEnum* e, uint32_t def, bool byValue) : e(e), def(def), byValue(byValue) {}
    void* cast(unsigned id) override
    {
        // Hands out the held enumeration itself, not this object; the result is null when there is
        // none.
        if (id == CAST_ENUM)
            return e.get();
        return IConvertor::cast(id);
    }
    string format(const void* value) override
    {
        string name = nameOf(e, u32(value));
        return name.empty() ? string("unknown") : name;
    }
    void parse(void* value, const string& text) override
    {
        // Text that matches no name stores 0xFFFFFFFF; the field does not keep its old value.
        unsigned v = 0xFFFFFFFFu;
        if (!string2enum(text, e, &v))
            v = 0xFFFFFFFFu;
        *static_cast<uint32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        unsigned v = 0;
        return string2enum(text, e, &v);
    }
    // Stricter than format: a value with a name that values() does not list shows that name, yet
    // counts as unset and gets an empty category name.
    bool isSet(const void* value) override { return e && hasValue(e, u32(value)); }
    void setDefault(void* value) override { *static_cast<uint32_t*>(value) = def; }
    string describe() override { return "selection"; }
    IEventSource* changeSource() override { return e ? e->changeSource() : nullptr; }
    bool less(const void* a, const void* b) override
    {
        if (byValue)
            return u32(a) < u32(b);
        // Unnamed values sort before named ones, and two unnamed ones are equal. With 1 named and
        // 9 not, less(9, 1) is true and less(1, 9) is false, so the order stays consistent.
        string x, y;
        bool hx = e && e->name(u32(a), &x);
        bool hy = e && e->name(u32(b), &y);
        if (!hx || !hy)
            return !hx && hy;
        return naturalLess(x, y);
    }
    // Each value is its own group. 0xFFFFFFFF turns into -1, the answer for not grouping.
    int32_t category(const void* value) override { return static_cast<int32_t>(u32(value)); }
    string categoryName(const void* value) override { return isSet(value) ? format(value) : string(); }
    int32_t textStyle(const void* value) override { return e && e->isValueFlagged(u32(value)) ? 1 : 0; }

private:
    Reference<IEnum> e;
    uint32_t def;
    bool byValue;
};

// The fallback c is used without a null test and is required; e may be null. The IEnum face and
// the convertor face share name(), so a list of choices and a formatted field show the same text.
class EnumOrValueConvertor : public IConvertor, public IEnum {
public:
    EnumOrValueConvertor(IEnum* e, IConvertor* c) : e(e), c(c) {}
    void* cast(unsigned id) override
    {
        // The two bases lie at different places in the object, so the cast to IEnum must happen
        // before the pointer becomes void*.
        if (id == CAST_ENUM)
            return static_cast<IEnum*>(this);
        return IConvertor::cast(id);
    }
    // IEnum face.
    void values(vector<unsigned int>& out) override
    {
        if (e)
            e->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        uint32_t v = value;
        // If c accepts its own text, the value is a proper number for it: 5 gives "5", and a name
        // "five" makes it "5 (five)". If c rejects its own text, as a kind that shows a fixed word
        // for an unset value might, the enumeration's name stands alone, and without one the value
        // is unnamed.
        string t = c->format(&v);
        if (c->check(t)) {
            // The text is read back into a copy, so the name is looked up for the value that
            // typing this text would store.
            uint32_t scratch = v;
            c->parse(&scratch, t);
            string n;
            if (e && e->name(scratch, &n))
                t += concat(" (", n, ")");
            // out may be null when the caller asks only whether there is a name.
            if (out)
                *out = t;
            return true;
        }
        string n;
        if (!e || !e->name(value, &n))
            return false;
        if (out)
            *out = n;
        return true;
    }
    string getValueText(unsigned) override { return string(); }
    bool isValueFlagged(unsigned) override { return false; }
    IEventSource* changeSource() override
    {
        return mergeChangeSources(e ? e->changeSource() : nullptr, c->changeSource());
    }

    string format(const void* value) override
    {
        string n;
        if (!name(u32(value), &n) || n.empty())
            return "unknown";
        return n;
    }
    void parse(void* value, const string& text) override
    {
        // In "5 (five)" the parenthesis is at 2 and the loop moves end back to 1, so c reads "5".
        // The name in parentheses is not looked up: the number decides.
        uint32_t paren = text.find('(');
        if (paren != string::npos) {
            // The number before the name, without the blank that check also leaves out.
            uint32_t end = paren;
            while (end > 0 && text[end - 1] == ' ')
                --end;
            c->parse(value, text.substr(0, end));
            return;
        }
        unsigned v = 0;
        if (string2enum(text, e, &v)) {
            *static_cast<uint32_t*>(value) = v;
            return;
        }
        c->parse(value, text);
    }
    bool check(const string& text) override
    {
        // Only the part before the parenthesis is judged, matching parse, which drops the rest.
        uint32_t at = text.find(" (");
        if (at != string::npos)
            return c->check(text.substr(0, at));
        // A bare name is tried before c, in the same order as in parse, so a name is accepted even
        // where c would refuse the text.
        unsigned v = 0;
        if (string2enum(text, e, &v))
            return true;
        return c->check(text);
    }
    bool isSet(const void* value) override { return c->isSet(value); }
    void setDefault(void* value) override { c->setDefault(value); }
    void setUnset(void* value) override { c->setDefault(value); }
    string describe() override { return c->describe(); }
    bool less(const void* a, const void* b) override { return c->less(a, b); }
    int32_t category(const void*) override { return -1; }
    string categoryName(const void* value) override { return format(value); }
    int32_t textStyle(const void*) override { return 0; }

private:
    Reference<IEnum> e;
    Reference<IConvertor> c;
};

// The fallback c must not be null; e may be. Names take precedence over c in both directions,
// while defaults and sorting are left to c, so rows sort by c's order and not by the names shown.
class NamedValueConvertor : public IConvertor {
public:
    NamedValueConvertor(IEnum* e, IConvertor* c) : e(e), c(c) {}
    string format(const void* value) override
    {
        // A listed value without a usable name shows "unknown" and does not fall through to c.
        if (e && hasValue(e, u32(value))) {
            string n = nameOf(e, u32(value));
            return n.empty() ? string("unknown") : n;
        }
        return c->format(value);
    }
    void parse(void* value, const string& text) override
    {
        unsigned v = 0;
        // A name wins over c's reading of the same text: if 7 is named "10", typing "10" stores 7.
        // check asks in the same order.
        if (string2enum(text, e, &v))
            *static_cast<uint32_t*>(value) = v;
        else
            c->parse(value, text);
    }
    bool check(const string& text) override
    {
        unsigned v = 0;
        return string2enum(text, e, &v) || c->check(text);
    }
    // A value that c regards as unset still counts as set when the enumeration names it, for
    // example a 0 named "any".
    bool isSet(const void* value) override { return c->isSet(value) || (e && e->name(u32(value), nullptr)); }
    void setDefault(void* value) override { c->setDefault(value); }
    string describe() override { return c->describe(); }
    IEventSource* changeSource() override
    {
        return mergeChangeSources(e ? e->changeSource() : nullptr, c->changeSource());
    }
    bool less(const void* a, const void* b) override { return c->less(a, b); }

private:
    Reference<IEnum> e;
    Reference<IConvertor> c;
};

class SetConvertor : public DisplayOnlyConvertor {
public:
    explicit SetConvertor(IEnum* e) : e(e) {}
    string format(const void* value) override
    {
        string text;
        if (!e)
            return text;
        // The field must be a NumberPair. Only first decides which names are shown; second matters
        // in less.
        uint32_t bits = static_cast<const NumberPair*>(value)->first;
        vector<unsigned int> values;
        e->values(values);
        for (unsigned v : values) {
            // The value is the bit's position: bits 5 with values 0, 1 and 2 shows the names of 0
            // and 2. The remainder keeps the shift below 32, beyond which it would be undefined;
            // value 33 therefore tests the same bit as 1.
            if (!(bits & (1u << (v % 32))))
                continue;
            if (!text.empty())
                text += ' ';
            string n = nameOf(e, v);
            text += n.empty() ? string("unknown") : n;
        }
        return text;
    }
    bool isSet(const void*) override { return true; }
    string describe() override { return "set"; }
    IEventSource* changeSource() override { return e ? e->changeSource() : nullptr; }
    bool less(const void* a, const void* b) override
    {
        const NumberPair* x = static_cast<const NumberPair*>(a);
        const NumberPair* y = static_cast<const NumberPair*>(b);
        // Compares the member bits left after removing the excluded ones: first 7 with second 4
        // leaves 3, which sorts before a plain 4.
        return (x->first & ~x->second) < (y->first & ~y->second);
    }

private:
    Reference<IEnum> e;
};

class BoolConvertor : public DisplayOnlyConvertor {
public:
    // The texts are kept as pointers, not copied, so they must outlive the convertor; the factory
    // passes literals.
    BoolConvertor(const char* yes, const char* no) : yes(yes), no(no) {}
    string format(const void* value) override { return *static_cast<const unsigned char*>(value) ? yes : no; }
    bool isSet(const void*) override { return true; }
    string describe() override { return "boolean"; }
    bool less(const void* a, const void* b) override
    {
        // Sorts by the byte, false first, whatever the texts say: in form 1 the rows showing "yes"
        // come first. Two different nonzero bytes are equal.
        return !*static_cast<const unsigned char*>(a) && *static_cast<const unsigned char*>(b);
    }

private:
    const char* yes;
    const char* no;
};

// The first enumeration wins for a value that both name, in name, text and flag alike. Either may
// be null. A value listed by both appears twice in values().
class UnionEnum : public IEnum {
public:
    UnionEnum(IEnum* a, IEnum* b) : a(a), b(b) {}
    void values(vector<unsigned int>& out) override
    {
        if (a)
            a->values(out);
        if (b)
            b->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        if (a && a->name(value, out))
            return true;
        return b && b->name(value, out);
    }
    string getValueText(unsigned value) override
    {
        // name with a null out serves as the test for which side owns the value, so enumerations
        // joined here must accept a null out.
        if (a && a->name(value, nullptr))
            return a->getValueText(value);
        return b ? b->getValueText(value) : string();
    }
    bool isValueFlagged(unsigned value) override
    {
        if (a && a->name(value, nullptr))
            return a->isValueFlagged(value);
        return b && b->isValueFlagged(value);
    }
    IEventSource* changeSource() override
    {
        return mergeChangeSources(a ? a->changeSource() : nullptr, b ? b->changeSource() : nullptr);
    }

private:
    Reference<IEnum> a, b;
};

// The extra value hides an inner one with the same number. extraName is kept as a pointer and must
// outlive this object; null is turned into an empty name.
class ExtraValueEnum : public IEnum {
public:
    ExtraValueEnum(IEnum* inner, unsigned extra, const char* extraName)
        : inner(inner), extra(extra), extraName(extraName ? extraName : "")
    {}
    void values(vector<unsigned int>& out) override
    {
        // Coming first also decides equal names: with extra 0 and inner 3 both named "any",
        // string2enum gives 0.
        out.push_back(extra);
        if (inner)
            inner->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        if (value == extra) {
            if (out)
                *out = extraName;
            return true;
        }
        return inner && inner->name(value, out);
    }
    string getValueText(unsigned value) override
    {
        return value != extra && inner ? inner->getValueText(value) : string();
    }
    bool isValueFlagged(unsigned) override { return false; }
    IEventSource* changeSource() override { return inner ? inner->changeSource() : nullptr; }

private:
    Reference<IEnum> inner;
    unsigned extra;
    const char* extraName;
};

}  // namespace

IConvertor* enumConvertor(IEnum* enumeration, uint32_t defaultValue, bool orderByValue)
{
    return new EnumConvertor(enumeration, defaultValue, orderByValue);
}
IConvertor* enumOrValueConvertor(IEnum* enumeration, IConvertor* fallback)
{
    return new EnumOrValueConvertor(enumeration, fallback);
}
IConvertor* namedValueConvertor(IEnum* enumeration, IConvertor* fallback)
{
    return new NamedValueConvertor(enumeration, fallback);
}
IConvertor* setConvertor(IEnum* enumeration)
{
    return new SetConvertor(enumeration);
}
IConvertor* boolConvertor(int form)
{
    // Forms other than 1 and 2 end in "yes"/"no". The first argument is the text for a nonzero
    // byte, so form 1 shows "no" for true.
    if (form == 1)
        return new BoolConvertor("no", "yes");
    if (form == 2)
        return new BoolConvertor("!", "");
    return new BoolConvertor("yes", "no");
}
IEnum* unionEnum(IEnum* first, IEnum* second)
{
    return new UnionEnum(first, second);
}
IEnum* extraValueEnum(IEnum* inner, unsigned extraValue, const char* extraName)
{
    return new ExtraValueEnum(inner, extraValue, extraName);
}
