// How the enumerated and structured kinds show their values: convertors for tables
// and texts, filters for table columns, and the views they choose in a form.
#include <string.h>

#include "api/object/object.h"
#include "api/objwin/view_host.h"
#include "foundation/enum.h"
#include "foundation/stream.h"
#include "gen/skin.h"
#include "api/objwin/view_host.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/status_area.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/ctype.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/enum_join.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/table/table_column.h"
#include "vuz/view/multi_view.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

// A null result means the slot has no values to offer, and the callers below test for that before
// using the enum. The pointer is borrowed from the slot's holder.
IEnum* enumOf(ATextSlot* s)
{
    return s->values ? s->values->get() : nullptr;
}

// An alternative whose value is the record itself, shown through the union's value
// that lies `back` bytes into the record.
class RecordPartConvertor : public IConvertor {
public:
    // The inner convertor expects a pointer to the start of the record, while the union's
    // convertor passes a pointer to the union's value. With the union at offset 16, a value
    // pointer of record + 16 goes back 16 bytes to the record. The Reference keeps inner alive as
    // long as this wrapper.
    RecordPartConvertor(IConvertor* inner, uint32_t back) : inner(inner), back(back) {}
    string format(const void* value) override { return inner->format(record(value)); }
    void parse(void* value, const string& text) override { inner->parse(record(value), text); }
    bool check(const string& text) override { return inner->check(text); }
    bool isSet(const void* value) override { return inner->isSet(record(value)); }
    bool showsEmpty(const void* value) override { return inner->showsEmpty(record(value)); }
    void setDefault(void* value) override { inner->setDefault(record(value)); }
    void setUnset(void* value) override { inner->setUnset(record(value)); }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    // Both pointers go back by the same distance, as the union lies at the same offset in either
    // record.
    bool less(const void* a, const void* b) override { return inner->less(record(a), record(b)); }

private:
    // The cast to char makes `back` count bytes.
    const char* record(const void* value) const { return static_cast<const char*>(value) - back; }
    char* record(void* value) const { return static_cast<char*>(value) - back; }
    Reference<IConvertor> inner;
    uint32_t back;
};

// The union's alternatives chosen by its selector. A selector value without a case
// shows as unknown, and none of the alternatives' values is read for it: they were
// not sent and hold nothing the object means.
class UnionConvertor : public IConvertor {
public:
    // The union is held as a plain pointer, so the slot must outlive this convertor; inner is
    // counted by its Reference.
    UnionConvertor(SUnion* u, IConvertor* inner) : u(u), inner(inner) {}
    string format(const void* value) override { return known(value) ? inner->format(value) : string("unknown"); }
    // Unlike the methods that read a value, parsing is not tied to the current selector: the inner
    // convertor gets the text even when the selector has no case.
    void parse(void* value, const string& text) override { inner->parse(value, text); }
    bool check(const string& text) override { return inner->check(text); }
    // An unknown selector counts as not set, although format still shows a word for it.
    bool isSet(const void* value) override { return known(value) && inner->isSet(value); }
    bool showsEmpty(const void* value) override { return known(value) && inner->showsEmpty(value); }
    void setDefault(void* value) override
    {
        // With an unknown selector the record stays untouched, so the selector that came in is
        // kept.
        if (known(value))
            inner->setDefault(value);
    }
    void setUnset(void* value) override
    {
        if (known(value))
            inner->setUnset(value);
    }
    string describe() override { return inner->describe(); }
    IEventSource* changeSource() override { return inner->changeSource(); }
    bool less(const void* a, const void* b) override
    {
        // The inner convertor may compare two values only when both have a case. Otherwise the
        // shown texts are compared, and an unknown value sorts as the word "unknown".
        if (known(a) && known(b))
            return inner->less(a, b);
        return strcmp(format(a).c_str(), format(b).c_str()) < 0;
    }

private:
    // The value pointer is the union's selector.
    bool known(const void* value)
    {
        // Copies the four bytes out rather than casting, so the pointer need not be aligned. With
        // selectors 1 and 3, a stored 2 matches neither and is unknown.
        uint32_t v;
        memcpy(&v, value, 4);
        for (uint32_t s : u->selectors)
            if (s == v)
                return true;
        return false;
    }
    SUnion* u;
    Reference<IConvertor> inner;
};

// Rows of a read-only list of bit numbers, each shown by its name.
class NamedBitRows : public IListRowSource {
public:
    // One convertor serves the rows made here, and the Reference holds it for the life of this
    // source.
    explicit NamedBitRows(IEnum* e) : convertor(enumConvertor(e, 0, false)) {}
    IView* createRowView(void* element) override
    {
        // The row has an empty label and shows the element as text, so the bit number appears as
        // its name.
        return widgetView(string(), element, convertor.get(), 0, 0, false);
    }
    // The buffer is a field of this source, so the pointer is good only as long as the source
    // lives.
    void* scratchList() override { return &scratch; }

private:
    Reference<IConvertor> convertor;
    NumberPair scratch{0, 0};
};

IConvertor* withPostfix(Slot* s, IConvertor* c)
{
    // Without a postfix the convertor comes back unwrapped, and a null one is passed through, so
    // callers can test the result for null just as they would the original.
    if (!c || !s->postfix || !*s->postfix)
        return c;
    // The space is part of the postfix text: "ms" is appended as " ms".
    string text(" ");
    text += s->postfix;
    return postfixConvertor(c, text);
}

bool isOptional(Slot* s)
{
    // A slot that is not an AFieldSlot has no such flag and counts as not optional.
    AFieldSlot* f = dynamic_cast<AFieldSlot*>(s);
    return f && f->optional;
}

}  // namespace

// ---- bool --------------------------------------------------------------------------------

IConvertor* SBool::createConvertor()
{
    return boolConvertor(0);
}

IFilter* SBool::createFilterFor(IEnum*)
{
    return boolFilter(getMbr(), false);
}

IView* SBool::createView(Skin* skin, IObject* object, bool ro)
{
    // A non-public field gets no view at all, while one the skin hides gets an empty view below,
    // which still stands for the value in the form.
    if (hasFlag(FLAG_NONPUBLIC))
        return nullptr;
    Skin* entry = skinEntry(skin);
    // The qualified call uses Slot's own lookup even if a derived kind overrides valueIn.
    void* value = Slot::valueIn(object);
    if (!shownBy(entry, false))
        return emptyView(value);
    // Both check boxes work straight on the bool inside the record, so the object must outlive the
    // view.
    if (viewReadOnly(entry, ro))
        return readOnlyCheckBoxView(viewLabel(entry), static_cast<bool*>(value));
    return checkBoxView(viewLabel(entry), static_cast<bool*>(value));
}

// ---- enm ---------------------------------------------------------------------------------

IConvertor* SEnum::createConvertor()
{
    IEnum* e = enumOf(this);
    // Three results are possible: names backed by the other slot's text, the other slot's text
    // alone, or names alone. When the other slot has no convertor the result is null even if there
    // are names.
    if (other) {
        // New convertors start uncounted: the outer one takes the inner's reference.
        IConvertor* c = withPostfix(other, other->convertor());
        if (!e || !c)
            return c;
        return namedValueConvertor(e, c);
    }
    return e ? enumConvertor(e, defaultValue, (options & SORTBYVALUE) != 0) : nullptr;
}

IFilter* SEnum::createFilterFor(IEnum* names)
{
    // The other slot shares this slot's offset, so its filter reads the same number from the
    // record. The names are passed on for it to use.
    if (other)
        return other->createFilterFor(names);
    return enumFilter(getMbr(), names);
}

IView* SEnum::createView(Skin* skin, IObject* object, bool ro)
{
    IEnum* e = enumOf(this);
    // This test comes before the visibility tests, so missing values are reported for a hidden or
    // non-public field too.
    if (!e) {
        cout << "senum(\"" << orEmpty(name) << "\") does not have values" << endl;
        return nullptr;
    }
    if (hasFlag(FLAG_NONPUBLIC))
        return nullptr;
    Skin* entry = skinEntry(skin);
    void* value = Slot::valueIn(object);
    if (!shownBy(entry, false))
        return emptyView(value);
    // Read-only values are shown as text, so the radio, combo and default handling below concerns
    // editable fields alone.
    if (viewReadOnly(entry, ro))
        return genericTextView(entry, object, true);
    string label = viewLabel(entry);
    uint32_t* number = static_cast<uint32_t*>(value);
    // RADIO is tested before the other-value slot, so a slot with both gets radio buttons, which
    // offer the listed values alone.
    if (options & RADIO)
        return radioView(label, number, e, (options & COMPACT) == 0);
    if (other) {
        // Built anew from the other slot's bare convertor. The slot's own convertor would add the
        // other slot's postfix, which does not belong in the text of an edit box.
        Reference<IConvertor> c(namedValueConvertor(e, other->convertor()));
        return comboView(label, number, c.get(), e, (options & SORTBYVALUE) == 0, 0, (options & STRICT) != 0);
    }
    return withDefault(entry, object,
                       enumView(label, number, e, (options & SORTBYVALUE) == 0, (options & NOAUTOFIX) != 0));
}

void SEnum::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    // The area is null unless the slot is a SELECTOR and the form offers a status area. In either
    // case the slot becomes an ordinary row.
    Reference<IFormStatusArea> area((options & SELECTOR) ? formStatusArea(form) : nullptr);
    if (!area) {
        ATextSlot::addToForm(skin, form, object, readOnly, views);
        return;
    }
    if (hasFlag(FLAG_NONPUBLIC))
        return;
    string after(orEmpty(postfix));
    IEnum* e = enumOf(this);
    vector<unsigned int> listed;
    // Without an enum the list stays empty, which the test below treats like a single value.
    if (e)
        e->values(listed);
    IConvertor* c = convertor();
    if (listed.size() <= 1 && c) {
        // Nothing to choose: the value's name and the postfix as text; a view without
        // widget keeps the value's place in the form.
        Reference<IView> view(emptyView(Slot::valueIn(object)));
        views.add(this, view.get());
        // Registered under the slot's name, as an editable field would be, though there is no
        // widget to show.
        form->registerView(string(orEmpty(name)), view.get());
        // The text starts with a space, and the width passed below includes its length. A text
        // width of 10 with postfix "s" gives 12; with no postfix it gives 11.
        string text(" ");
        text += after;
        // The local Reference holds a new postfix convertor through the call; without a postfix it
        // is the slot's own convertor.
        Reference<IConvertor> shown(after.length() ? postfixConvertor(c, text) : c);
        area->addField(Slot::valueIn(object), shown.get(), false, textWidth() + (int32_t)text.length());
        return;
    }
    // The view is created and registered like that of a normal row, then placed in the status area
    // with the postfix beside it.
    IView* view = createRegisteredView(skin, form, object, readOnly, views);
    if (view)
        area->addView(string(orEmpty(name)), view, after);
}

// ---- set ---------------------------------------------------------------------------------

IConvertor* SSet::createConvertor()
{
    IEnum* e = enumOf(this);
    // Without names there is no text for the bits, hence no convertor.
    return e ? setConvertor(e) : nullptr;
}

IFilter* SSet::createFilterFor(IEnum* names)
{
    return setFilter(getMbr(), names);
}

IView* SSet::createView(Skin* skin, IObject* object, bool ro)
{
    IEnum* e = enumOf(this);
    Skin* entry = skinEntry(skin);
    // A set hidden by the skin gets no view, unlike bool and enm, which leave an empty one.
    if (!e || !shownBy(entry, true))
        return nullptr;
    void* value = Slot::valueIn(object);
    // The read-only form lists the bits as rows: the accessor takes them from the pair, and the
    // row source turns each number into its name.
    if (viewReadOnly(entry, ro)) {
        Reference<IArrayAccessor> bits(bitsAccessor());
        Reference<IListRowSource> rows(new NamedBitRows(e));
        return multiView(viewLabel(entry), value, bits.get(), rows.get(), -1, 0, false, nullptr, nullptr);
    }
    // A negative column count is turned into 0 before the cast, since -1 as an unsigned number
    // would ask for 4294967295 columns.
    return smallSetView(viewLabel(entry), static_cast<NumberPair*>(value), e, true,
                        (uint32_t)(columns < 0 ? 0 : columns), band);
}

// ---- union -------------------------------------------------------------------------------

IConvertor* SUnion::createConvertor()
{
    vector<member> members;
    vector<Reference<IConvertor>> convertors;
    vector<unsigned int> values;
    // The three lists grow together, and an alternative without a convertor is left out of each of
    // them, so a selector value stays beside its own convertor. If the second of alternatives 0, 1
    // and 2 has no text, the values are 0 and 2.
    for (uint32_t i = 0; i < children.size(); ++i) {
        Slot* c = children[i];
        IConvertor* cc = c->convertor();
        if (!cc)
            continue;
        // Such an alternative starts before the selector. With the record's start as its place and
        // the union at 24, the wrapper goes back 24 bytes, and the member gets offset 0 so that
        // nothing is added on top.
        if (selective && c->getMbr().offset < offset) {
            // Read from the record itself (a tuple of several): the union's value,
            // its selector, lies that far into the record.
            members.push_back(member(0, nullptr));
            cc = new RecordPartConvertor(cc, offset);
        } else {
            // The convertor starts from the union's value, so the alternative's place is given
            // relative to that.
            members.push_back(childMember(c));
        }
        convertors.push_back(Reference<IConvertor>(isOptional(c) ? unsetAsEmptyConvertor(cc) : cc));
        values.push_back(selectors[i]);
    }
    if (convertors.empty())
        return nullptr;
    // Without a selector there is nothing to match, so the values list is dropped and the choice
    // is left to the alternatives' convertors.
    if (!selective)
        return altConvertor(members, convertors);
    // The selector's member has offset 0 because the pointer handed to this convertor is already
    // the selector's address.
    Reference<IConvertor> alt(altConvertor(member(0, mbr_type_generic(4)), members, convertors, values));
    return new UnionConvertor(this, alt.get());
}

// A filter works on the whole record, so the members here keep their record offsets, whereas
// createConvertor makes them relative to the union's value.
IFilter* SUnion::createFilterFor(IEnum*)
{
    vector<member> members;
    vector<Reference<IConvertor>> convertors;
    vector<Reference<IFilter>> filters;
    vector<unsigned int> values;
    bool any = false;
    for (uint32_t i = 0; i < children.size(); ++i) {
        Slot* c = children[i];
        IFilter* f = c->filter();
        // One alternative with a filter is enough. The others keep a null place in the list, so
        // that the four lists stay in step.
        any = any || f;
        members.push_back(c->getMbr());
        convertors.push_back(Reference<IConvertor>(c->convertor()));
        filters.push_back(Reference<IFilter>(f));
        values.push_back(selectors[i]);
    }
    if (!any)
        return nullptr;
    if (selective)
        return selectorAltFilter(getMbr(), filters, values);
    return altFilter(members, convertors, filters);
}

ITableColumn* SUnion::createTableColumn()
{
    // A selective union has a real value at its offset and can use the ordinary column. Otherwise
    // the text column is built from the combined convertor.
    if (selective)
        return ATextSlot::createTableColumn();
    IConvertor* c = convertor();
    return c ? textColumn(getMbr(), c, true) : nullptr;
}

IView* SUnion::createView(Skin* skin, IObject* object, bool ro)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    if (viewReadOnly(entry, ro))
        return genericTextView(entry, object, true);
    // Collects the names of the alternatives in their order. The first enum is used as it is and
    // later ones are joined to it; alternatives without names add nothing.
    Reference<IEnum> joined;
    for (Slot* s : children) {
        ATextSlot* t = dynamic_cast<ATextSlot*>(s);
        IEnum* e = t ? enumOf(t) : nullptr;
        if (e)
            joined = joined ? Reference<IEnum>(joinEnums(joined.get(), e)) : Reference<IEnum>(e);
    }
    void* value = Slot::valueIn(object);
    string label = viewLabel(entry);
    // Names come before address resolving: a union with both gets the combo box.
    if (joined)
        return withDefault(entry, object,
                           comboView(label, static_cast<string*>(value), c, joined.get(), true,
                                     (uint32_t)textWidth(), strict));
    if (resolveAddress)
        return ipAddressView(label, static_cast<uint32_t*>(value), c);
    return genericTextView(entry, object, false);
}

void SUnion::addToForm(Skin* skin, IViewHost* form, IObject* object, bool ro, Views& views)
{
    // An address or a name, say, where only the last alternative can be typed: the
    // row is that alternative's own.
    if (!selective && children.size()) {
        // This stays true for a single child, since the loop then checks nothing; hence the extra
        // size test below. With a read-only address followed by an editable name, the name's slot
        // fills the row and the union adds none.
        bool leadingReadOnly = true;
        for (uint32_t i = 0; i + 1 < children.size(); ++i)
            leadingReadOnly = leadingReadOnly && children[i]->isReadOnly();
        if (leadingReadOnly && children.size() > 1) {
            children[children.size() - 1]->addToForm(skin, form, object, ro, views);
            return;
        }
    }
    ATextSlot::addToForm(skin, form, object, ro, views);
}

// ---- object ------------------------------------------------------------------------------

ObjectView::ObjectView(uint32_t places) : nested(places), shows(1), enables(1)
{}

ObjectView::~ObjectView() = default;

void ObjectView::load()
{
    // A place may be empty, since some slots make no view, so each one is tested.
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            v->load();
}

bool ObjectView::update()
{
    // The nested object has no owner telling its views of changes: the outer
    // object's changes reach them through this view, and a field being typed in
    // stays as typed.
    bool kept = false;
    // The call to update stands before `|| kept`, so the short circuit cannot skip it: later views
    // are refreshed even after one has reported that it kept its text.
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            kept = v->update() || kept;
    return kept;
}

void ObjectView::enable()
{
    // The count starts at 1 in the constructor. Each call is passed on, not just the one that
    // crosses zero, so the nested views keep counts in step with this one.
    ++enables;
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            v->enable();
}

void ObjectView::disable()
{
    --enables;
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            v->disable();
}

void ObjectView::show()
{
    // Works like enable, with its own count, so hiding and disabling do not affect each other.
    ++shows;
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            v->show();
}

void ObjectView::hide()
{
    --shows;
    for (uint32_t i = 0; i < nested.size(); ++i)
        if (IView* v = nested.at(i))
            v->hide();
}

void SObject::addToForm(Skin* skin, IViewHost* form, IObject* object, bool ro, Views& views)
{
    Skin* entry = skinEntry(skin);
    // The inner pointer is borrowed from the outer record's reference.
    IObject* inner = object ? nested(object->record()) : nullptr;
    if (!form || !inner || !shownBy(entry, true))
        return;
    // One place for each slot of the nested type, which fillForm fills by slot.
    Reference<ObjectView> view(new ObjectView(itemType->slots.size()));
    // The nested fields are rows of this form, over the nested object.
    IObject* previous = form->setObject(inner);
    // A read-only outer object makes the nested fields read-only too. Their views go into this
    // view's own list, as the outer list has places for the outer type's slots.
    itemType->fillForm(skin, form, inner, viewReadOnly(entry, ro), view->nested);
    // Must be put back before anything else is added, or the following rows of the outer object
    // would be bound to the nested one.
    form->setObject(previous);
    // Among the outer object's views, so that its changes reach the nested fields.
    views.add(this, view.get());
    form->addView(string(orEmpty(name)), view.get(), string());
}

// ---- tuple -------------------------------------------------------------------------------

IConvertor* STuple::createConvertor()
{
    uint32_t n = children.size();
    if (n == 0)
        return nullptr;
    // A tuple of one takes its child's convertor as it is, which fits getMbr, where the child's
    // member is the tuple's own.
    if (n == 1)
        return children[0]->convertor();
    string sep(separator ? separator : "/");
    // The last two, each optional one shown empty when unset and with its postfix.
    Slot* a = children[n - 2];
    Slot* b = children[n - 1];
    // New convertors start uncounted; each wrapper takes a reference on what it wraps.
    auto shown = [](Slot* s) -> IConvertor* {
        IConvertor* c = s->convertor();
        if (!c)
            return nullptr;
        return withPostfix(s, isOptional(s) ? unsetAsEmptyConvertor(c) : c);
    };
    // Built from the right: the last two parts are joined first, and earlier ones are then put in
    // front.
    IConvertor* ca = shown(a);
    IConvertor* cb = shown(b);
    // The tuple's value is the record itself: a part shown alone is still read at its
    // own place in it (a part without a text, an empty tuple, shows nothing).
    IConvertor* rest = ca && cb ? doubleFieldConvertor(a->getMbr(), ca, b->getMbr(), cb, sep)
                       : ca     ? prefixConvertor(a->getMbr(), ca, string(), false)
                       : cb     ? prefixConvertor(b->getMbr(), cb, string(), false)
                                : nullptr;
    // The members are the sub-slots' own.
    for (uint32_t i = n - 2; i-- > 0;) {
        // Runs from the third-last child down to the first. With parts a, b, c and d, the text
        // starts as c/d, becomes b/c/d and then a/b/c/d. The joined rest has offset 0 because it
        // reads from the record's start.
        IConvertor* c = children[i]->convertor();
        if (c && rest)
            rest = doubleFieldConvertor(children[i]->getMbr(), c, member(0, nullptr), rest, sep);
    }
    // The prefix goes on last, so it stands once before the whole text.
    if (rest && prefix)
        rest = prefixConvertor(rest, string(prefix));
    return rest;
}

ITableColumn* STuple::createTableColumn()
{
    // A single child lends the tuple its member, so the ordinary column works. With several, the
    // value is the whole record, hence offset 0.
    if (children.size() == 1)
        return ATextSlot::createTableColumn();
    IConvertor* c = convertor();
    return c ? textColumn(member(0, nullptr), c, true) : nullptr;
}

void STuple::addToTable(Skin* skin, ITablePane* table)
{
    if (!separate) {
        ATextSlot::addToTable(skin, table);
        return;
    }
    // A tuple with width -1 keeps its parts out of the table as well, before they are asked.
    if (width == -1)
        return;
    for (Slot* c : children)
        c->addToTable(skin, table);
}

IView* STuple::createView(Skin* skin, IObject* object, bool ro)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    // A pair of views needs exactly two children; other separate tuples fall through to one
    // combined field.
    if (separate && children.size() == 2) {
        Reference<IView> a(children[0]->createView(skin, object, ro));
        Reference<IView> b(children[1]->createView(skin, object, ro));
        // If either half has no view the pair is dropped, and the References release the half that
        // was made.
        if (!a || !b)
            return nullptr;
        string sep(separator ? separator : "/");
        if (compact)
            return pairView(viewLabel(entry), a.get(), b.get(), sep, !right);
        return pairView(viewLabel(entry), a.get(), b.get(), sep);
    }
    if (children.size() == 1)
        return genericTextView(entry, object, viewReadOnly(entry, ro));
    // The tuple's own value is the record: its convertor reads the sub-slots there.
    IConvertor* c = convertor();
    // An object is required here because the value passed to the view is its record, not a field
    // in it.
    if (!c || !object)
        return nullptr;
    void* record = object->record();
    string label = viewLabel(entry);
    if (viewReadOnly(entry, ro))
        return widgetView(label, record, c, (uint32_t)textWidth(), 0, false);
    return textView(label, record, c, (uint32_t)textWidth(), 1);
}
