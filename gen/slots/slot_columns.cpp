// What slots show in tables: the column of a field kind, the default way a slot
// adds itself to a table, and the filters named after status flags.
#include <string.h>

#include "api/tablepane/table_pane.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/slot_columns.h"
#include "gen/type/slot_condition.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/host.h"
#include "vuz/table/table_column.h"

const void* rowRecord(IBase* object)
{
    if (!object)
        return nullptr;
    const void* record = object->cast(CAST_RECORD);
    return record ? record : object;
}

namespace {

// Cells of a slot whose kind has no convertor yet: the slot's own value text. A
// column gated by a condition or an optional value shows nothing where the slot
// does not apply, through an inner column or through the text.
class SlotColumn : public ITableColumn {
public:
    SlotColumn(Slot* slot, ITableColumn* inner, bool gated, bool optional, bool textLike, bool secret)
        : slot(slot), inner(inner), gated(gated), optional(optional), textLike(textLike), secret(secret)
    {}

    bool applies(IBase* o)
    {
        const void* record = rowRecord(o);
        if (!record)
            return false;
        if (gated && slot->condition && slot->condition->hiddenBy(record))
            return false;
        if (inner)
            return !optional || inner->isSet(o);
        return !optional || !ownText(o).empty();
    }
    string ownText(IBase* o)
    {
        string text = slot->valueText(rowRecord(o));
        if (!text.empty() && inlinePostfix.length())
            text += inlinePostfix;
        return text;
    }
    bool masked() { return secret && isHidingPasswords(); }
    // A plain number without a convertor orders by its value, not by its text.
    bool numeric() { return !textLike && slot->valueKind() == ValueKind::plain(4); }
    uint32_t ownNumber(IBase* o)
    {
        uint32_t v;
        memcpy(&v, static_cast<const char*>(rowRecord(o)) + slot->offset, 4);
        return v;
    }

    bool isAlwaysShown() override { return !gated && !optional; }
    bool isSet(IBase* o) override { return applies(o); }
    string getText(IBase* o) override
    {
        if (!applies(o))
            return string();
        if (masked())
            return string("*****");
        return inner ? inner->getText(o) : ownText(o);
    }
    bool less(IBase* a, IBase* b) override
    {
        if (masked())
            return false;
        bool sa = applies(a), sb = applies(b);
        if (sa != sb)
            return sb;
        if (!sa)
            return false;
        if (inner)
            return inner->less(a, b);
        if (numeric())
            return ownNumber(a) < ownNumber(b);
        return ownText(a) < ownText(b);
    }
    // As less orders them, with the conditions and texts of the two rows taken once.
    int32_t order(IBase* a, IBase* b) override
    {
        if (masked())
            return 0;
        bool sa = applies(a), sb = applies(b);
        if (sa != sb)
            return sb ? -1 : 1;
        if (!sa)
            return 0;
        if (inner)
            return inner->order(a, b);
        if (numeric()) {
            uint32_t x = ownNumber(a), y = ownNumber(b);
            return x == y ? 0 : x < y ? -1 : 1;
        }
        string x = ownText(a), y = ownText(b);
        return x < y ? -1 : y < x ? 1 : 0;
    }
    IEventSource* changeSource() override
    {
        if (secret)
            return getHidePasswordsListeners();
        return inner ? inner->changeSource() : nullptr;
    }
    int32_t category(IBase* o) override { return inner && !masked() && applies(o) ? inner->category(o) : -1; }
    string categoryName(IBase* o) override
    {
        if (masked())
            return string("*****");
        return inner && applies(o) ? inner->categoryName(o) : string();
    }
    int32_t textStyle(IBase* o) override { return inner && applies(o) ? inner->textStyle(o) : 0; }
    IConvertor* getConvertor() override { return inner && !masked() ? inner->getConvertor() : nullptr; }
    bool leftAligned() override { return inner ? inner->leftAligned() : textLike; }
    string hintText(IBase* o) override
    {
        return inner && !masked() && applies(o) ? inner->hintText(o) : string();
    }
    bool isSecret() override { return secret; }

    string inlinePostfix;

private:
    Reference<Slot> slot;
    Reference<ITableColumn> inner;
    bool gated, optional, textLike, secret;
};

// A named quick filter of a status byte: its conditions get the table's row object
// and test the byte in the object's own record.
class RecordCondition : public IFilterCondition {
public:
    explicit RecordCondition(IFilterCondition* inner) : inner(inner) {}
    void* cast(unsigned id) override { return id == CAST_FILTER_QUERY ? inner->cast(id) : nullptr; }
    bool matches(const void* row) override
    {
        IBase* object = static_cast<IBase*>(const_cast<void*>(row));
        return inner->matches(rowRecord(object));
    }
    nv::message getFilterMessage() override { return inner->getFilterMessage(); }

private:
    Reference<IFilterCondition> inner;
};

class RecordFilter : public IFilter {
public:
    explicit RecordFilter(IFilter* inner) : inner(inner) {}
    void getOperators(vector<unsigned int>& out) override { inner->getOperators(out); }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        IFilterCondition* c = inner->makeCondition(op, text);
        if (!c)
            return nullptr;
        Reference<IFilterCondition> keep(c);
        return new RecordCondition(c);
    }
    IEnum* getValueEnum() override { return inner->getValueEnum(); }
    bool isHardFilter() override { return inner->isHardFilter(); }

private:
    Reference<IFilter> inner;
};

}  // namespace

IFilter* recordFilter(IFilter* inner)
{
    if (!inner)
        return nullptr;
    Reference<IFilter> keep(inner);
    return new RecordFilter(inner);
}

ITableColumn* slotColumn(Slot* slot, ITableColumn* inner, bool gated, bool optional, bool textLike,
                         bool secret, const string& inlinePostfix)
{
    Reference<ITableColumn> keep(inner);
    SlotColumn* c = new SlotColumn(slot, inner, gated, optional, textLike, secret);
    c->inlinePostfix = inlinePostfix;
    return c;
}

ITableColumn* Slot::fieldColumn(bool optional, bool textLike)
{
    if (!valueKind().hasValue())
        return nullptr;
    bool inline_ = hasFlag(FLAG_INLINEPOSTFIX) && postfix && postfix[0];
    // Only a condition that can hide the slot for some objects gates its cells.
    bool gated = condition && (condition->dynamic() || condition->hasHide());
    IConvertor* c = convertor();
    if (!c)
        return slotColumn(this, nullptr, gated, optional, textLike, isSecret(),
                          inline_ ? string(postfix) : string());
    Reference<IConvertor> shown(inline_ ? postfixConvertor(c, string(postfix)) : c);
    ITableColumn* inner = isSecret() ? secretColumn(getMbr(), shown)
                          : optional ? setTextColumn(getMbr(), shown, textLike)
                                     : textColumn(getMbr(), shown, textLike);
    if (!gated)
        return inner;
    return slotColumn(this, inner, gated, optional, textLike, isSecret(), string());
}

ITableColumn* Slot::createTableColumn()
{
    return nullptr;
}

ITableColumn* AFieldSlot::createTableColumn()
{
    return fieldColumn(optional, true);
}

ITableColumn* ATextSlot::createTableColumn()
{
    return fieldColumn(optional, cellKind() == -1);
}

IFilter* Slot::createFilterFor(IEnum*)
{
    return nullptr;
}

IFilter* Slot::createFilter(IEnum* names)
{
    return createFilterFor(names);
}

IFilter* ATextSlot::createFilter(IEnum* names)
{
    // A field's filter names its values by the field's own enumeration unless the
    // caller brings another.
    if (!names && values)
        names = values->get();
    return createFilterFor(names);
}

void Slot::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || hasFlag(FLAG_NONPUBLIC) || width == -1 || !name)
        return;
    // A slot its condition hides even without an object never shows in a table.
    if (condition && condition->hasHide() && condition->hiddenBy(nullptr))
        return;
    Skin* entry = skin ? skin->find(name) : nullptr;
    if (entry && entry->hidden)
        return;
    if (hasFlag(FLAG_HIDEBYDEFAULT) && !(entry && entry->show))
        return;
    Reference<ITableColumn> column(createTableColumn());
    if (!column)
        return;
    string heading = entry && entry->name.length() ? entry->name : titleText();
    bool inline_ = hasFlag(FLAG_INLINEPOSTFIX);
    string columnPostfix = inline_ || !postfix ? string() : string(postfix);
    // The table tests its rows, router objects that keep their values in a record.
    Reference<IFilter> f(recordFilter(filter()));
    table->addColumn(column, heading, width == 0 ? 100 : width, columnPostfix,
                     !hasFlag(FLAG_HIDE) && width != 0, f.get(), hasFlag(FLAG_LASTCOL));
}
