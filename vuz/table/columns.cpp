// The column renderers of user columns.
#include <stdio.h>

#include "foundation/stream.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_column.h"

ITableColumn::~ITableColumn()
{}
// Derives a three-way result from less, asking it twice when a is not below b; two rows of which
// neither is less count as equal. Columns with a cheaper direct comparison override it.
int32_t ITableColumn::order(IBase* a, IBase* b)
{
    if (less(a, b))
        return -1;
    return less(b, a) ? 1 : 0;
}
int32_t ITableColumn::textStyle(IBase*)
{
    return 0;
}
IConvertor* ITableColumn::getConvertor()
{
    return nullptr;
}
bool ITableColumn::leftAligned()
{
    return true;
}
// By default a tooltip only makes up for clipped text, so text that fits gives none.
string ITableColumn::tooltipText(IBase* object, bool textFits)
{
    return textFits ? string() : getText(object);
}
string ITableColumn::hintText(IBase*)
{
    return string();
}
// -1 lies outside the 0 to 1 range of a real bar and stands for no bar.
double ITableColumn::barFraction(IBase*)
{
    return -1;
}
bool ITableColumn::greyed(IBase*)
{
    return false;
}

bool ITableColumn::isSecret()
{
    return false;
}

namespace {

// A row object that keeps its fields in a separate record (a router object) says
// where through CAST_RECORD; other rows are their own record.
const void* fieldOf(IBase* object, const member& m)
{
    // Without a separate record the offset counts from the IBase address itself, so the member
    // must have been described relative to that same address.
    const void* record = object->cast(CAST_RECORD);
    if (!record)
        record = object;
    return static_cast<const char*>(record) + m.offset;
}

// Shows one field through a convertor, and is the base of the set-only and the secret column.
// Without a convertor each query falls back to a neutral answer: empty text, equal order, category
// -1 and no change source.
class TextColumn : public ITableColumn {
public:
    TextColumn(const member& field, IConvertor* convertor, bool left)
        : field(field), conv(convertor), left(left)
    {}
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    string getText(IBase* o) override { return conv ? conv->format(fieldOf(o, field)) : string(); }
    bool less(IBase* a, IBase* b) override
    {
        return conv && conv->less(fieldOf(a, field), fieldOf(b, field));
    }
    // Asks the convertor for the three-way result directly, instead of the two less calls of the
    // default.
    int32_t order(IBase* a, IBase* b) override
    {
        return conv ? conv->order(fieldOf(a, field), fieldOf(b, field)) : 0;
    }
    IEventSource* changeSource() override { return conv ? conv->changeSource() : nullptr; }
    int32_t category(IBase* o) override { return conv ? conv->category(fieldOf(o, field)) : -1; }
    string categoryName(IBase* o) override { return conv ? conv->categoryName(fieldOf(o, field)) : string(); }
    int32_t textStyle(IBase* o) override
    {
        int32_t s = conv ? conv->textStyle(fieldOf(o, field)) : 0;
        // Only styles 1 and 2 pass through; any other value the convertor gives becomes 0.
        return s == 1 || s == 2 ? s : 0;
    }
    IConvertor* getConvertor() override { return conv; }
    bool leftAligned() override { return left; }
    // The hint is made from the virtual getText, so a subclass that changes the text also changes
    // what the hint is based on.
    string hintText(IBase* o) override { return conv ? conv->hint(getText(o)) : string(); }
    // A hint appears even when the text fits. Clipped text "a" with hint "b" gives two lines, "a"
    // and "b"; if "a" fits, only "b" is left.
    string tooltipText(IBase* o, bool textFits) override
    {
        string text = textFits ? string() : getText(o);
        string hint = hintText(o);
        if (!hint.empty()) {
            if (!text.empty())
                text += "\n";
            text += hint;
        }
        return text;
    }

protected:
    member field;
    Reference<IConvertor> conv;
    bool left;
};

// Blanks the text, style and hint of rows whose convertor says the field is not set. Order and
// category are inherited, so an unset row still sorts and groups by its stored value.
class SetTextColumn : public TextColumn {
public:
    using TextColumn::TextColumn;
    bool isAlwaysShown() override { return false; }
    bool isSet(IBase* o) override { return conv && conv->isSet(fieldOf(o, field)); }
    // The qualified call reaches the base's formatting; an unqualified one would call this
    // override again without end.
    string getText(IBase* o) override { return isSet(o) ? TextColumn::getText(o) : string(); }
    int32_t textStyle(IBase* o) override { return isSet(o) ? TextColumn::textStyle(o) : 0; }
    string hintText(IBase* o) override { return isSet(o) ? TextColumn::hintText(o) : string(); }
};

// Masked while passwords are hidden: every text the column gives out is "*****", and it
// neither orders nor groups, so neither the order nor a band gives the secret away.
class SecretColumn : public TextColumn {
public:
    SecretColumn(const member& field, IConvertor* convertor) : TextColumn(field, convertor, true) {}
    bool isSecret() override { return true; }
    string getText(IBase* o) override
    {
        // Checked on each call instead of stored, so a switch of the setting takes effect at the
        // next read. The inherited tooltipText goes through this method and hintText, and so is
        // masked along with them.
        return isHidingPasswords() ? string("*****") : TextColumn::getText(o);
    }
    string categoryName(IBase* o) override
    {
        return isHidingPasswords() ? string("*****") : TextColumn::categoryName(o);
    }
    int32_t category(IBase* o) override { return isHidingPasswords() ? -1 : TextColumn::category(o); }
    // While hidden, less is false both ways round, which agrees with order giving 0: all rows are
    // equal and the sort learns nothing from the values.
    bool less(IBase* a, IBase* b) override { return !isHidingPasswords() && TextColumn::less(a, b); }
    int32_t order(IBase* a, IBase* b) override { return isHidingPasswords() ? 0 : TextColumn::order(a, b); }
    string hintText(IBase* o) override { return isHidingPasswords() ? string() : TextColumn::hintText(o); }
    // Replaces the convertor's change source with the password setting's, since switching that
    // setting changes text, order and grouping at once.
    IEventSource* changeSource() override { return getHidePasswordsListeners(); }
    // A caller holding the convertor could format the clear value: none while hidden.
    IConvertor* getConvertor() override { return isHidingPasswords() ? nullptr : TextColumn::getConvertor(); }
};

// Shows another column only in rows whose flag byte is not 0. Closed rows give empty text,
// category -1 and no bar, and the inner column is not asked about them.
class FlagGatedColumn : public ITableColumn {
public:
    FlagGatedColumn(const member& field, ITableColumn* inner) : field(field), inner(inner)
    {
        // A field without type information counts as wide too. A wide field closes the column for
        // every row, because open() reads just one byte and would judge a larger value by part of
        // it.
        wide = !field.type || field.type->size != 1;
        if (wide)
            logLine("table: a flag-gated column needs a one-byte field");
    }
    bool open(IBase* o)
    {
        // Testing inner here lets the methods guarded by open() use it without a check of their
        // own.
        return !wide && inner && *static_cast<const unsigned char*>(fieldOf(o, field)) != 0;
    }
    bool isAlwaysShown() override { return false; }
    bool isSet(IBase* o) override { return open(o); }
    string getText(IBase* o) override { return open(o) ? inner->getText(o) : string(); }
    // Closed rows sort before open ones, two closed rows are equal, and only two open rows reach
    // the inner column. The order method must keep the same rule: closed against open gives -1,
    // the reverse gives 1.
    bool less(IBase* a, IBase* b) override
    {
        if (!open(b))
            return false;
        if (!open(a))
            return true;
        return inner->less(a, b);
    }
    int32_t order(IBase* a, IBase* b) override
    {
        bool x = open(a), y = open(b);
        if (x != y)
            return x ? 1 : -1;
        return x ? inner->order(a, b) : 0;
    }
    IEventSource* changeSource() override { return inner ? inner->changeSource() : nullptr; }
    int32_t category(IBase* o) override { return open(o) ? inner->category(o) : -1; }
    string categoryName(IBase* o) override { return open(o) ? inner->categoryName(o) : string(); }
    int32_t textStyle(IBase* o) override { return open(o) ? inner->textStyle(o) : 0; }
    bool leftAligned() override { return inner ? inner->leftAligned() : true; }
    string tooltipText(IBase* o, bool fits) override
    {
        return open(o) ? inner->tooltipText(o, fits) : string();
    }
    string hintText(IBase* o) override { return open(o) ? inner->hintText(o) : string(); }
    double barFraction(IBase* o) override { return open(o) ? inner->barFraction(o) : -1; }
    bool greyed(IBase* o) override
    {
        // A flag of 2 opens the cell but greys it; any other value except 0 opens it normally.
        return open(o) && *static_cast<const unsigned char*>(fieldOf(o, field)) == 2;
    }

private:
    static void logLine(const char* text) { cout << text << endl; }
    member field;
    Reference<ITableColumn> inner;
    bool wide;
};

// Presents two columns as one cell, with the first as the leading sort key and the second breaking
// its ties. It never groups: the category is always -1.
class JoinedColumn : public ITableColumn {
public:
    JoinedColumn(ITableColumn* a, ITableColumn* b, const string& sep) : first(a), second(b), separator(sep)
    {
        // Merged once and held for the column's life, so every changeSource call returns the same
        // object and listeners can be removed where they were added.
        merged = mergeChangeSources(a ? a->changeSource() : nullptr, b ? b->changeSource() : nullptr);
    }
    bool isAlwaysShown() override { return first->isAlwaysShown() || second->isAlwaysShown(); }
    bool isSet(IBase* o) override { return first->isSet(o) || second->isSet(o); }
    // Built from the parts' getText, so a masked part stays masked.
    string getText(IBase* o) override
    {
        // The separator appears only between two non-empty texts: "a" and "b" with separator "/"
        // give "a/b", while "a" and an empty text give just "a".
        string a = first->getText(o), b = second->getText(o);
        if (a.empty())
            return b;
        if (b.empty())
            return a;
        a += separator;
        a += b;
        return a;
    }
    bool less(IBase* a, IBase* b) override
    {
        if (first->less(a, b))
            return true;
        // The reverse test is needed to tell a tie from a greater first part; without it the
        // second column could overrule the first.
        if (first->less(b, a))
            return false;
        return second->less(a, b);
    }
    int32_t order(IBase* a, IBase* b) override
    {
        int32_t order = first->order(a, b);
        return order ? order : second->order(a, b);
    }
    IEventSource* changeSource() override { return merged; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    string tooltipText(IBase* o, bool fits) override
    {
        string text = fits ? string() : getText(o);
        string h1 = first->hintText(o), h2 = second->hintText(o);
        if (h1.empty() && h2.empty())
            return text;
        // Once either part has a hint, both parts go on the hint line, and the one without a hint
        // supplies its text. Clipped "a/b" with only a second hint "x" gives "a/b" and then "ax".
        text += "\n";
        text += h1.empty() ? first->getText(o) : h1;
        text += h2.empty() ? second->getText(o) : h2;
        return text;
    }

private:
    Reference<ITableColumn> first, second;
    string separator;
    Reference<IEventSource> merged;
};

// Shows a 32-bit number as text with a bar behind its share of a maximum. Text and sorting use the
// raw field, while bar and category use the value after offset and cap, so rows with different
// texts may have equal bars.
class NumberBarColumn : public ITableColumn {
public:
    NumberBarColumn(const member& field, uint32_t divisor, int32_t offset, uint32_t maximum)
        : field(field), offset(offset), maximum(maximum)
    {
        // A divisor of 0 or 1 means plain integers, which also keeps 0 away from the fixed-point
        // convertor.
        if (divisor <= 1)
            conv = integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0);
        else
            conv = fixedPointConvertor(divisor, INT32_MIN, INT32_MAX, 0);
    }
    int32_t raw(IBase* o)
    {
        int32_t v;
        memcpyField(&v, o);
        return v;
    }
    void memcpyField(int32_t* v, IBase* o)
    {
        // Reads the four bytes one at a time, lowest first, so the field needs no alignment: bytes
        // 44, 1, 0, 0 give 256 + 44 = 300.
        const unsigned char* p = static_cast<const unsigned char*>(fieldOf(o, field));
        *v = static_cast<int32_t>(p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                  (uint32_t(p[3]) << 24));
    }
    // min(maximum, offset + field) as unsigned numbers.
    uint32_t value(IBase* o)
    {
        // With offset 100 and maximum 80, a field of -60 gives 40. A sum below zero wraps to a
        // huge unsigned number and is therefore capped to the maximum, not to 0.
        uint32_t v = static_cast<uint32_t>(offset) + static_cast<uint32_t>(raw(o));
        return v < maximum ? v : maximum;
    }
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    string getText(IBase* o) override
    {
        int32_t v = raw(o);
        return conv->format(&v);
    }
    bool less(IBase* a, IBase* b) override { return raw(a) < raw(b); }
    int32_t order(IBase* a, IBase* b) override
    {
        int32_t x = raw(a), y = raw(b);
        return x == y ? 0 : x < y ? -1 : 1;
    }
    IEventSource* changeSource() override { return nullptr; }
    // A maximum of 0 gives no bar and no category instead of a division by zero.
    int32_t category(IBase* o) override
    {
        if (maximum == 0)
            return -1;
        // The product is formed in 64 bits because value times 100 can exceed 32. A value of 40
        // with maximum 80 gives 50 and falls in bucket 50; 45 gives 56 and falls in bucket 100.
        return numberBarBucket(static_cast<uint32_t>(uint64_t(value(o)) * 100 / maximum));
    }
    string categoryName(IBase* o) override
    {
        // The label is the bucket's upper bound, not the row's own percentage: a row at 20 percent
        // is named "30%".
        int32_t c = category(o);
        if (c < 0)
            return string();
        char text[16];
        snprintf(text, sizeof text, "%d%%", static_cast<int>(c));
        return string(text);
    }
    bool leftAligned() override { return false; }
    string tooltipText(IBase* o, bool) override { return getText(o); }
    // The capped value keeps the fraction between 0 and 1.
    double barFraction(IBase* o) override { return maximum == 0 ? 0.0 : double(value(o)) / double(maximum); }

private:
    member field;
    int32_t offset;
    uint32_t maximum;
    Reference<IConvertor> conv;
};

}  // namespace

// Maps a whole percentage to the upper bound of its band: 0 to 5, 6 to 10, 11 to 30, 31 to 50, and
// the rest 100. The caller's division has already cut off the fraction, so 109 of 1000 arrives as
// 10 and stays in band 10.
int32_t numberBarBucket(uint32_t p)
{
    if (p < 6)
        return 5;
    if (p <= 10)
        return 10;
    if (p <= 30)
        return 30;
    if (p <= 50)
        return 50;
    return 100;
}

// Like the factories below, returns a new object that nothing here retains; the caller has to take
// the first reference.
ITableColumn* textColumn(const member& field, IConvertor* convertor, bool leftAligned)
{
    return new TextColumn(field, convertor, leftAligned);
}
ITableColumn* setTextColumn(const member& field, IConvertor* convertor, bool leftAligned)
{
    return new SetTextColumn(field, convertor, leftAligned);
}
ITableColumn* flagGatedColumn(const member& field, ITableColumn* inner)
{
    return new FlagGatedColumn(field, inner);
}
ITableColumn* joinedColumn(ITableColumn* first, ITableColumn* second, const string& separator)
{
    return new JoinedColumn(first, second, separator);
}
ITableColumn* numberBarColumn(const member& field, uint32_t divisor, int32_t offset, uint32_t maximum)
{
    return new NumberBarColumn(field, divisor, offset, maximum);
}
ITableColumn* secretColumn(const member& field, IConvertor* convertor)
{
    return new SecretColumn(field, convertor);
}
