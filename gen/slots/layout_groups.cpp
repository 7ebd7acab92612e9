/*
 * Reads, builds and lays out three kinds of slots that hold other slots, and carries the held
 * slots through realizing, forms and tables. Reading or the builders fill the child lists and
 * retain each slot; realizing then hands those without an index to the SlotMaster, so names, panes
 * and conditions have to be in place before it. On a form a holder opens its own part, points a
 * FormRedirect at it and lets the children add their rows through that. In a table the children's
 * columns are passed on, wrapped where a flag or a selector decides which rows show a value. The
 * group's flag and the deck's selector value are both read out of the record at slot offsets.
 */
#include "gen/slots/layout_groups.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "api/message/message.h"
#include "api/object/object.h"
#include "api/objwin/collapsible_group.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/variant_pane.h"
#include "api/objwin/view_condition.h"
#include "api/packer/packers.h"
#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/form_redirect.h"
#include "gen/slots/slot_columns.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"
#include "gen/type/slot_condition.h"
#include "vuz/convertor/filter.h"
#include "vuz/table/table_column.h"
#include "vuz/view/view_factories.h"
#include "vuz/view/widgetless_view.h"

namespace {

const char* const kSource = "gen/slots";

// Takes one reference per list entry, so a slot entered twice is retained twice and dropAll's
// release per entry balances it.
void hold(vector<Slot*>& list, Slot& s)
{
    s.retain();
    list.push_back(&s);
}

void dropAll(vector<Slot*>& list)
{
    for (Slot* s : list)
        s->release();
    list.clear();
}

// Slots that are not field slots have no such flag and pass through unchanged, without a warning.
void makeReadOnly(Slot& s)
{
    if (AFieldSlot* f = dynamic_cast<AFieldSlot*>(&s))
        f->readOnly = true;
}

// The sub-slots of an array of slot descriptors, in order; elements that make no slot
// are skipped.
void readChildren(const JSNode* array, vector<Slot*>& into)
{
    // A descriptor without the array key arrives here as null and simply has no sub-slots.
    if (!array)
        return;
    for (const JSNode* e = array->firstChild(); e; e = e->next) {
        SlotCondition* condition = nullptr;
        // readSlot may hand back a condition through its second argument; it has to be freed here,
        // since nothing else receives the pointer.
        Slot* s = readSlot(e, &condition);
        delete condition;  // a condition is not a sub-slot
        if (s)
            hold(into, *s);
    }
}

// A sub-slot's own rows in a form, routed into the part that holds them: a sub-slot
// its condition hides for this record has none.
void placeChild(Slot* child, Skin* skin, IViewHost* redirect, IObject* object, bool readOnly, Views& views)
{
    // Without an object the condition is still asked, about a null record.
    const void* record = object ? object->record() : nullptr;
    bool ro = readOnly;
    if (child->condition) {
        if (child->condition->hiddenBy(record))
            return;
        // A condition can only add read-only: when the caller already passed true, nothing here
        // turns it back.
        if (child->condition->readOnlyBy(record))
            ro = true;
    }
    child->addToForm(skin, redirect, object, ro, views);
}

// The columns of a group's or deck's sub-slot: its title, width and filter as the
// slot gives them, the title through the skin.
void addChildColumn(ITablePane* table, Slot* child, Skin* childEntry, ITableColumn* column, const string& heading)
{
    Reference<ITableColumn> keep(column);
    // A postfix flagged as inline is handed to the table as an empty string, as is a missing one.
    bool inline_ = child->hasFlag(Slot::FLAG_INLINEPOSTFIX);
    string postfix = inline_ || !child->postfix ? string() : string(child->postfix);
    // The table tests its rows, router objects that keep their values in a record.
    Reference<IFilter> f(recordFilter(child->filter()));
    // A width of 0 hides the column but still registers it, with 100 as its width; -1 shows it at
    // 100, and 60 shows it at 60.
    bool shown = !child->hasFlag(Slot::FLAG_HIDE) && child->width != 0;
    (void)childEntry;
    table->addColumn(column, heading, child->width > 0 ? child->width : 100, postfix, shown, f.get(),
                     child->hasFlag(Slot::FLAG_LASTCOL));
}

// The skin's hidden mark is tested first and wins over its show mark. Without an entry, which
// includes slots without a name, only FLAG_HIDEBYDEFAULT hides; an entry with show set lifts that
// flag.
bool skinHides(Slot* s, Skin* skin)
{
    Skin* entry = skin && s->name ? skin->find(s->name) : nullptr;
    if (entry && entry->hidden)
        return true;
    return s->hasFlag(Slot::FLAG_HIDEBYDEFAULT) && !(entry && entry->show);
}

// ---- the group's presence binding ----------------------------------------------------

// Binds the group's flag to whether its sub-slots' fields are there: any field present
// turns the group on; a group switched off sends none of its fields and asks the
// router to unset each of them.
class GroupPresencePacker : public Packer {
public:
    explicit GroupPresencePacker(SGroup* group) : group(group) {}

    void unpack(const nv::message& m, void* record) override
    {
        // One present field is enough: with three sub-slots of which only the second is in the
        // message, the flag becomes 1.
        bool any = false;
        for (Slot* c : group->children)
            if (Packer* p = c->getPacker())
                if (p->isIn(m))
                    any = true;
        // Written on every unpack, also as 0, so that a record used again does not keep the flag
        // of an earlier message.
        flag(record) = any ? 1 : 0;
        // Sub-slots get the message even when the flag came out 0; what an absent field means is
        // left to each packer.
        for (Slot* c : group->children)
            if (Packer* p = c->getPacker())
                p->unpack(m, record);
    }
    void pack(nv::message& m, const void* record) override
    {
        // The cast only serves to share flag() with the writing methods; the record is not changed
        // here.
        bool on = flag(const_cast<void*>(record)) != 0;
        for (Slot* c : group->children) {
            Packer* p = c->getPacker();
            if (!p)
                continue;
            if (on)
                p->pack(m, record);
            else
                p->clear(m);
        }
    }
    bool isIn(const nv::message& m) override
    {
        for (Slot* c : group->children)
            if (Packer* p = c->getPacker())
                if (p->isIn(m))
                    return true;
        return false;
    }
    void clear(nv::message& m) override
    {
        // Leaves the flag as it is, since no record is at hand; only the fields in the message are
        // touched.
        for (Slot* c : group->children)
            if (Packer* p = c->getPacker())
                p->clear(m);
    }
    // The value handed in is the flag: the sub-slots keep their own values.
    void setValue(void* record, const void* value) override
    {
        // A null value counts as off, and any nonzero byte is stored as 1, so a 5 handed in reads
        // back as 1.
        flag(record) = value && *static_cast<const uint8_t*>(value) ? 1 : 0;
    }
    void getValue(const void* record, void* value) override
    {
        if (value)
            *static_cast<uint8_t*>(value) = flag(const_cast<void*>(record));
    }

private:
    // Looks the offset up at each call instead of keeping a copy, so it follows wherever the group
    // was last placed.
    uint8_t& flag(void* record) { return static_cast<uint8_t*>(record)[group->offset]; }

    SGroup* group;  // the group owns this packer
};

}  // namespace

// ---- group -----------------------------------------------------------------------------

SGroup::SGroup() : acceptChildren(true), ownPresence(false)
{}

// Only children carries references. keySlots points at the same slots without retaining them, so
// releasing it too would drop them twice.
SGroup::~SGroup()
{
    dropAll(children);
}

void SGroup::read(const JSNode* node)
{
    Slot::setup(node);
    readChildren(node->find("c"), children);
    // Only a bool id becomes the group's flag. An id of another type leaves field as it was, and
    // realize then decides as if none had been given.
    FieldId f = readFieldId(node->find("id"));
    if (f.is('b'))
        field = f;
    // Keys name sub-slots, so they are looked up once all sub-slots are read.
    if (const JSNode* keys = node->find("keys")) {
        for (const JSNode* k = keys->firstChild(); k; k = k->next) {
            if (k->kind != JS_STRING)
                continue;
            // The search does not stop at the first match, so among sub-slots of the same name the
            // last one becomes the key.
            Slot* found = nullptr;
            for (Slot* c : children)
                if (c->name && !strcmp(c->name, k->value.text))
                    found = c;
            // An unknown key is reported and dropped. If no key is left and there is no bool id,
            // realize gives the group its own presence binding.
            if (found)
                keySlots.push_back(found);
            else
                cout << "no sgroup slot for key " << k->value.text << endl;
        }
    }
}

// Relies on realize having set the offset and ownPresence first. A bool id wins over the presence
// binding; null means a group without a flag, such as one with keys but no id, and hasBinding then
// answers false.
Packer* SGroup::createPacker()
{
    if (field.is('b'))
        return createBoolPacker(getMbr(), field.number);
    if (ownPresence)
        return new GroupPresencePacker(this);
    return nullptr;
}

bool SGroup::realize(SlotMaster* master)
{
    // The flag's byte is placed before the packer is made, because getMbr builds the bool binding
    // from the offset. The byte is reserved even when the group ends up without a binding.
    if (!master->placeSlot(this, 1, false, false))
        return false;
    // Presence is derived from the sub-slots only when nothing else defines the group: neither an
    // id nor a key that was found.
    ownPresence = !field.valid() && keySlots.empty();
    if (ownPresence)
        acceptChildren = false;  // the presence binding packs the sub-slots itself
    setPacker(createPacker());
    if (getPacker())
        master->bindSlot(this, false, false);
    // An index of -1 marks a slot not yet added; the others are skipped so that none is added
    // twice.
    for (Slot* c : children)
        if (c->index == -1)
            master->addChild(this, c);
    return true;
}

bool SGroup::forgetChild(Slot* child)
{
    // Key pointers go first, because releasing the child below may destroy it. The i-- stays on
    // the same position after an erase: at 0 it wraps to the largest uint32_t and ++i brings it
    // back to 0, so the element that moved up is tested too.
    for (uint32_t i = 0; i < keySlots.size(); ++i)
        if (keySlots[i] == child)
            keySlots.erase(keySlots.begin() + i--);
    releaseFrom(children, child);
    return true;
}

void SGroup::unrealize()
{
    Slot::unrealize();
    for (Slot* c : children)
        c->unrealize();
}

member SGroup::getMbr()
{
    return member(offset, mbr_type_generic(1));
}

// Copies just the flag byte; the values of the sub-slots are not part of it.
void SGroup::copy(void* record, const void* source)
{
    static_cast<char*>(record)[offset] = static_cast<const char*>(source)[offset];
}

bool SGroup::acceptsChild(Slot*, bool, bool)
{
    return acceptChildren;
}

// A missing record reads as switched off.
uint8_t SGroup::flagIn(const void* record) const
{
    return record ? static_cast<const uint8_t*>(record)[offset] : 0;
}

// The first sub-slot speaks for the whole group. A bound flag that is 0 gives an empty text, while
// a group without a binding goes straight to the sub-slot.
string SGroup::valueText(const void* record)
{
    if (children.empty() || (hasBinding() && !flagIn(record)))
        return string();
    return children[0]->valueText(record);
}

// One byte for the flag, matching the size asked for in realize and the member built in getMbr.
ValueKind SGroup::valueKind() const
{
    return ValueKind::plain(1);
}

const char* SGroup::kindName() const
{
    return "group";
}

void SGroup::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!form)
        return;
    Skin* entry = skinEntry(skin);
    // A non-public group still shows: only the skin leaves it out.
    if (!shownBy(entry, false))
        return;
    bool ro = viewReadOnly(entry, readOnly);
    // The collapsible group gets a pointer straight into the record's flag byte, or null when the
    // group has no binding and so nothing to switch.
    bool* flag = hasBinding() ? static_cast<bool*>(valueIn(object)) : nullptr;
    Reference<CollapsibleGroup> group(form->addCollapsibleGroup(viewLabel(entry), flag));
    // This stops only the switching of the group as a whole; the sub-slots learn of read-only
    // through the ro passed to placeChild.
    if (group && ro)
        group->setHeaderEnabled(false);
    // The redirect starts out aimed at the form, so if no collapsible group was made the
    // sub-slots' rows land in the form itself.
    Reference<FormRedirect> into(new FormRedirect(form));
    if (group)
        into->toGroup(group.get());
    for (Slot* c : children)
        placeChild(c, skin, into.get(), object, ro, views);
    if (!group)
        return;
    // Key values are handed over as a convertor plus a pointer into the object, so a key without a
    // convertor, or a form without an object, adds none.
    for (Slot* k : keySlots) {
        IConvertor* c = k->convertor();
        if (c && object)
            group->addValue(c, k->valueIn(object));
    }
}

void SGroup::addToTable(Skin* skin, ITablePane* table)
{
    // A width of -1 on the group leaves out the columns of all its sub-slots; a 0 does not, it is
    // a matter for each sub-slot's own width.
    if (!table || width == -1)
        return;
    struct Made {
        Slot* slot;
        Skin* entry;
        Reference<ITableColumn> column;
    };
    // Columns are collected first and added in a second pass, because the headings depend on how
    // many were made. Sub-slots without a name, hidden by the skin or without a table column do
    // not count.
    std::vector<Made> made;
    for (Slot* c : children) {
        if (!c->name || skinHides(c, skin))
            continue;
        Reference<ITableColumn> column(c->createTableColumn());
        if (column)
            made.push_back(Made{c, skin ? skin->find(c->name) : nullptr, column});
    }
    for (Made& m : made) {
        string heading(m.slot->name);
        // Without skin titles, a group "auth" with columns "user" and "key" gives "auth/user" and
        // "auth/key"; with "user" alone the heading stays "user".
        if (name && made.size() > 1) {
            string prefix = m.entry && m.entry->title.length() ? m.entry->title : string(name);
            prefix += "/";
            prefix += heading;
            heading = prefix;
        }
        Reference<ITableColumn> column(m.column);
        // A group switched off shows none of its values.
        if (hasBinding())
            column = flagGatedColumn(getMbr(), m.column.get());
        addChildColumn(table, m.slot, m.entry, column.get(), heading);
    }
}

SGroup& SGroup::add(Slot& slot)
{
    hold(children, slot);
    return *this;
}

SGroup& SGroup::add(bool wanted, Slot& slot)
{
    if (wanted)
        return add(slot);
    slot.retain();
    slot.release();  // an unwanted slot nobody holds goes now
    return *this;
}

SGroup& SGroup::addReadOnly(Slot& slot)
{
    // Sets the flag on the slot itself, so every other holder of the same slot sees it read-only
    // as well.
    makeReadOnly(slot);
    return add(slot);
}

// ---- deck -------------------------------------------------------------------------------

namespace {

// The test of a pane shown under a condition: the condition over the form object's
// record. It lives in the pane's case as a view without rows, so it goes with the form.
class ConditionCase : public WidgetlessView {
public:
    ConditionCase(SlotCondition* condition, IObject* object) : condition(condition), object(object) {}

    // A plain function with a datum, as addFunctionCase wants it; the datum must be the
    // ConditionCase registered with it. The record is fetched anew at each call, so the test sees
    // the one the object has at that time, and a missing condition counts as not holding.
    static bool test(const uint32_t*, void* datum)
    {
        ConditionCase* c = static_cast<ConditionCase*>(datum);
        return c->condition && c->condition->holds(c->object ? c->object->record() : nullptr);
    }

    bool isVisible() override { return false; }

private:
    SlotCondition* condition;  // the type's, which outlives its forms
    IObject* object;           // the form's object, held by the variant pane
};

// An empty list contains nothing, so a pane without values is never chosen through the selector.
bool contains(const vector<uint32_t>& values, uint32_t v)
{
    for (uint32_t x : values)
        if (x == v)
            return true;
    return false;
}

// A pane slot's column: drawn only for rows whose selector value is one of the pane's
// values, or while the pane's condition holds. Slots that stand for one another
// share one such column, whose values grow with each pane.
class DeckColumn : public ITableColumn {
public:
    DeckColumn(SDeck* deck, ITableColumn* inner, const vector<uint32_t>& values, SlotCondition* condition)
        : deck(deck), inner(inner), values(values), condition(condition)
    {}

    // Decides for one row whether this column has anything to say. A condition settles it alone;
    // otherwise the selector's 4 bytes are compared with the values. A row without a record, a
    // missing selector or one of another width gives false, which the other methods turn into an
    // empty cell.
    bool applies(IBase* o)
    {
        const void* record = rowRecord(o);
        if (!record)
            return false;
        if (condition)
            return condition->holds(record);
        Slot* sel = deck->selector;
        if (!sel || sel->valueKind() != ValueKind::plain(4))
            return false;
        uint32_t v;
        // Copied byte by byte, so the offset in the record need not be aligned for a uint32_t.
        memcpy(&v, static_cast<const char*>(record) + sel->offset, 4);
        return contains(values, v);
    }

    bool isAlwaysShown() override { return false; }
    bool isSet(IBase* o) override { return applies(o) && inner->isSet(o); }
    string getText(IBase* o) override { return applies(o) ? inner->getText(o) : string(); }
    bool less(IBase* a, IBase* b) override
    {
        // Rows the column does not apply to sort before those it does, and two such rows count as
        // equal. The inner column is asked only when both apply, so it never compares a value that
        // belongs to another pane.
        bool sa = applies(a), sb = applies(b);
        if (sa != sb)
            return sb;
        return sa && inner->less(a, b);
    }
    IEventSource* changeSource() override { return inner->changeSource(); }
    int32_t category(IBase* o) override { return applies(o) ? inner->category(o) : -1; }
    string categoryName(IBase* o) override { return applies(o) ? inner->categoryName(o) : string(); }
    int32_t textStyle(IBase* o) override { return applies(o) ? inner->textStyle(o) : 0; }
    IConvertor* getConvertor() override { return inner->getConvertor(); }
    bool leftAligned() override { return inner->leftAligned(); }
    string hintText(IBase* o) override { return applies(o) ? inner->hintText(o) : string(); }
    bool isSecret() override { return inner->isSecret(); }

    // Held because applies reads the deck's selector at each call, and the table may keep its
    // columns longer than others keep the deck.
    Reference<SDeck> deck;
    Reference<ITableColumn> inner;
    // A copy of the pane's values, so that growing a shared column leaves the pane's own list as
    // it was.
    vector<uint32_t> values;
    SlotCondition* condition;
};

}  // namespace

SDeck::SDeck() : selectorName(nullptr), selector(nullptr), committed(false)
{}

SDeck::~SDeck()
{
    // The pane owns its slots' references and the copied condition name, but not the condition,
    // which belongs to the type and must not be deleted here.
    for (Pane* p : panes) {
        dropAll(p->slots);
        freeText(p->conditionName);
        delete p;
    }
    freeText(selectorName);
}

void SDeck::read(const JSNode* node)
{
    Slot::setup(node);
    if (const JSNode* s = node->find("selon"))
        selectorName = s->dupText();
    if (const JSNode* c = node->find("oncommitted"))
        committed = c->intValue(0) != 0;
    const JSNode* list = node->find("panes");
    if (!list)
        return;
    for (const JSNode* e = list->firstChild(); e; e = e->next) {
        // Elements that are not objects are passed over and do not make an empty pane.
        if (e->kind != JS_OBJECT)
            continue;
        Pane* p = new Pane();
        p->conditionName = nullptr;
        p->condition = nullptr;
        if (const JSNode* vals = e->find("vals"))
            for (const JSNode* v = vals->firstChild(); v; v = v->next)
                p->values.push_back((uint32_t)v->intValue(0));
        // Only the name is kept at this point; realize looks the condition up in the type.
        if (const JSNode* on = e->find("on"))
            p->conditionName = on->dupText();
        readChildren(e->find("c"), p->slots);
        panes.push_back(p);
    }
}

bool SDeck::realize(SlotMaster* master)
{
    CType* type = master->type();
    // Every check comes before any sub-slot is added: a refused deck adds nothing.
    Slot* found = nullptr;
    // The selector must be known to the master by name when the deck is realized, so it has to
    // come before the deck.
    if (selectorName) {
        found = master->slot(selectorName);
        if (!found) {
            descriptorAssert(kSource, 8685);
            return false;
        }
    }
    // Each pane needs a way to be chosen: a condition the type knows, or else the deck's selector.
    // A pane with neither refuses the whole deck.
    for (Pane* p : panes) {
        if (p->conditionName) {
            p->condition = type ? type->findCondition(p->conditionName) : nullptr;
            if (!p->condition) {
                descriptorAssert(kSource, 8693);
                return false;
            }
        } else if (!selectorName) {
            descriptorAssert(kSource, 8695);
            return false;
        }
    }
    // Set only after all checks have passed, so a refused deck does not point at a selector it
    // never came to use.
    selector = found;
    for (Pane* p : panes)
        for (Slot* s : p->slots)
            if (s->index == -1)
                master->addChild(this, s);
    return true;
}

// The selector is a bare pointer that the deck does not retain, so this answer is what tells
// others that the deck depends on that slot.
bool SDeck::refersTo(const Slot* other) const
{
    return selector == other;
}

// Goes through all panes rather than stopping at the first, since one slot can be listed in
// several.
bool SDeck::forgetChild(Slot* child)
{
    for (Pane* p : panes)
        releaseFrom(p->slots, child);
    return true;
}

void SDeck::unrealize()
{
    Slot::unrealize();
    for (Pane* p : panes)
        for (Slot* s : p->slots)
            s->unrealize();
}

bool SDeck::isLayoutSlot()
{
    return true;
}

bool SDeck::controlsChildren()
{
    return true;
}

// A slot listed in several panes is attributed to the first of them.
SDeck::Pane* SDeck::paneOf(Slot* slot)
{
    for (Pane* p : panes)
        for (Slot* s : p->slots)
            if (s == slot)
                return p;
    return nullptr;
}

bool SDeck::selects(const Pane* pane, const void* record)
{
    if (!selector || !record)
        return false;
    if (selector->valueKind() != ValueKind::plain(4)) {
        descriptorAssert(kSource, 8716);
        return false;
    }
    uint32_t v;
    memcpy(&v, static_cast<const char*>(record) + selector->offset, 4);
    return contains(pane->values, v);
}

// With pane values 1 and 3, a selector value of 3 keeps the slot and 2 excludes it. A condition is
// asked before the selector. With a selector but no record the slot is excluded, while a slot of
// no pane, or a selector that is not 4 bytes wide, excludes nothing.
bool SDeck::excludesChild(Slot* child, const void* record)
{
    Pane* p = paneOf(child);
    if (!p)
        return false;
    if (selector && selector->valueKind() != ValueKind::plain(4)) {
        descriptorAssert(kSource, 8716);
        return false;
    }
    if (p->condition)
        return !p->condition->holds(record);
    if (!selector)
        return true;
    return !selects(p, record);
}

// Compares the names of the slots directly in the panes, in pane order, and returns the first
// match; it does not descend into holders among them.
Slot* SDeck::findSlot(const char* slotName)
{
    if (!slotName)
        return nullptr;
    for (Pane* p : panes)
        for (Slot* s : p->slots)
            if (s->name && !strcmp(s->name, slotName))
                return s;
    return nullptr;
}

void SDeck::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!form)
        return;
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return;
    const void* record = object ? object->record() : nullptr;
    // Followed live, the selector's view must be in the form already.
    IView* selectorView = nullptr;
    if (selector && !committed) {
        selectorView = selector->index >= 0 ? views.at((uint32_t)selector->index) : nullptr;
        if (!selectorView) {
            descriptorAssert(kSource, views.size() == 0 ? 8749 : 8748);
            return;
        }
    }
    // A named deck is captioned: the skin's title, else its name.
    if (name) {
        string caption = entry && entry->title.length() ? entry->title : string(name);
        Reference<IView> heading(tabHeaderView(caption));
        if (heading)
            form->addView(string(name), heading.get(), string());
    }
    // Three ways to drive the panes: by the selector's view while it is edited, by the stored
    // selector value in the object, or by conditions alone, when no view is handed over.
    Reference<VariantPane> deck;
    if (selector && !committed) {
        deck = form->addVariant(selectorView);
    } else if (selector) {
        // Committed: the pane changes once the selector's new value is stored.
        if (selector->valueKind() != ValueKind::plain(4)) {
            descriptorAssert(kSource, 8716);
            return;
        }
        deck = form->addMemberVariant(object, member(selector->offset, mbr_type_generic(4)));
    } else {
        // Neither selector nor a pane of values: the panes' conditions decide.
        deck = form->addVariant(nullptr);
    }
    Reference<FormRedirect> into(new FormRedirect(form));
    for (Pane* p : panes) {
        bool placed = true;
        if (p->values.empty() && p->condition) {
            // The condition is tested once while the form is built, and a pane that fails it gets
            // neither a case nor rows in this form. One that passes also gets a function case that
            // can test it again.
            if (!p->condition->holds(record)) {
                placed = false;
            } else if (deck) {
                Reference<ConditionCase> test(new ConditionCase(p->condition, object));
                // The case is opened first so that the view added next goes into it. The variant
                // pane then has the test object among its views, which keeps the datum valid after
                // this local reference is gone.
                deck->addFunctionCase(&ConditionCase::test, test.get());
                deck->addView(test.get(), string());
            }
        } else if (deck) {
            deck->addValueCase(std::vector<uint32_t>(p->values.begin(), p->values.end()));
        }
        if (!placed)
            continue;
        // Aimed again for each pane, after its case is opened, so that its rows go into that case
        // and not into the one before.
        if (deck)
            into->toVariant(deck.get());
        for (Slot* s : p->slots)
            placeChild(s, skin, into.get(), object, readOnly, views);
    }
}

void SDeck::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || width == -1)
        return;
    struct Made {
        const char* name;
        Reference<DeckColumn> column;
    };
    std::vector<Made> made;
    struct Pending {
        Slot* slot;
        Reference<DeckColumn> column;
    };
    std::vector<Pending> order;
    for (Pane* p : panes) {
        // Columns are made before there is any row, so the condition is asked without a record; a
        // pane hidden even then gets no columns.
        if (p->condition && p->condition->hasHide() && p->condition->hiddenBy(nullptr))
            continue;
        for (Slot* s : p->slots) {
            if (!s->name || skinHides(s, skin))
                continue;
            // A slot that stands for another of the same name joins that column.
            DeckColumn* shared = nullptr;
            // Two panes with values 1, 2 and 2, 3 that share a column leave it with 1, 2, 3, so it
            // draws for rows of either pane without a second column of the same name.
            if (s->isHiddenFromLookup())
                for (Made& m : made)
                    if (!strcmp(m.name, s->name))
                        shared = m.column.get();
            if (shared) {
                for (uint32_t v : p->values)
                    if (!contains(shared->values, v))
                        shared->values.push_back(v);
                continue;
            }
            Reference<ITableColumn> inner(s->createTableColumn());
            if (!inner)
                continue;
            // The condition is passed on only for a pane without values, since the column would
            // otherwise follow it and ignore the values.
            Reference<DeckColumn> column(
                new DeckColumn(this, inner.get(), p->values, p->values.empty() ? p->condition : nullptr));
            made.push_back(Made{s->name, column});
            order.push_back(Pending{s, column});
        }
    }
    // Added only after all panes are read, so a shared column already has its full list of values
    // when the table gets it.
    for (Pending& o : order) {
        Skin* entry = skin ? skin->find(o.slot->name) : nullptr;
        string heading = entry && entry->name.length() ? entry->name : o.slot->titleText();
        addChildColumn(table, o.slot, entry, o.column.get(), heading);
    }
}

const char* SDeck::kindName() const
{
    return "deck";
}

SDeck& SDeck::pane(uint32_t count, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e)
{
    Pane* p = new Pane();
    p->conditionName = nullptr;
    p->condition = nullptr;
    const uint32_t all[] = {a, b, c, d, e};
    // Only the first count arguments are taken, five at most: pane(2, 7, 9) holds 7 and 9, and the
    // zeros that fill the other parameters are not values.
    for (uint32_t i = 0; i < count && i < 5; ++i)
        p->values.push_back(all[i]);
    panes.push_back(p);
    return *this;
}

// The pane has no values, so the condition alone decides about it; the name is copied here and
// looked up in realize.
SDeck& SDeck::paneOn(const char* conditionName)
{
    Pane* p = new Pane();
    p->conditionName = dupText(conditionName);
    p->condition = nullptr;
    panes.push_back(p);
    return *this;
}

SDeck& SDeck::add(Slot& slot)
{
    if (panes.empty()) {
        descriptorAssert(kSource, 8676);
        // Retaining and releasing destroys a slot nobody else holds, which would otherwise leak
        // because no pane takes it.
        slot.retain();
        slot.release();
        return *this;
    }
    hold(panes.back()->slots, slot);
    return *this;
}

// ---- grid -------------------------------------------------------------------------------

SGrid::SGrid() : cols(2)
{}

SGrid::~SGrid()
{
    dropAll(children);
}

void SGrid::read(const JSNode* node)
{
    Slot::setup(node);
    if (const JSNode* c = node->find("cols"))
        cols = c->intValue(2);
    readChildren(node->find("c"), children);
}

// A cols of 0 or -3 gives 1. The field itself keeps the descriptor's number, so code that divides
// has to come through here.
uint32_t SGrid::columns() const
{
    return cols >= 1 ? (uint32_t)cols : 1;
}

bool SGrid::realize(SlotMaster* master)
{
    if (cols < 1)
        cout << "WARNING: cols " << cols << " of grid <" << orEmpty(name) << "> read as 1" << endl;
    for (Slot* c : children)
        if (c->index == -1)
            master->addChild(this, c);
    return true;
}

bool SGrid::forgetChild(Slot* child)
{
    releaseFrom(children, child);
    return true;
}

void SGrid::unrealize()
{
    Slot::unrealize();
    for (Slot* c : children)
        c->unrealize();
}

bool SGrid::isLayoutSlot()
{
    return true;
}

void SGrid::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!form)
        return;
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, false))
        return;
    string caption = entry && entry->tab.length() ? entry->tab : string(orEmpty(name));
    Reference<ObjectGrid> grid(form->addObjectGrid(caption, columns()));
    bool ro = viewReadOnly(entry, readOnly);
    // As with the group, rows fall back to the form itself when no grid was made.
    Reference<FormRedirect> into(new FormRedirect(form));
    if (grid)
        into->toGrid(grid.get());
    for (Slot* c : children)
        placeChild(c, skin, into.get(), object, ro, views);
}

void SGrid::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || width == -1)
        return;
    // Each child adds its own columns, so headings get no prefix from the grid, and a group inside
    // it still applies its own flag and naming.
    for (Slot* c : children)
        c->addToTable(skin, table);
}

const char* SGrid::kindName() const
{
    return "grid";
}

SGrid& SGrid::add(Slot& slot)
{
    hold(children, slot);
    return *this;
}

SGrid& SGrid::add(bool wanted, Slot& slot)
{
    if (wanted)
        return add(slot);
    slot.retain();
    slot.release();
    return *this;
}

SGrid& SGrid::addReadOnly(Slot& slot)
{
    makeReadOnly(slot);
    return add(slot);
}

// ---- builders and readers ----------------------------------------------------------------

SGroup* sgroup(const char* name)
{
    SGroup* g = new SGroup();
    g->setName(name);
    return g;
}

SDeck* sdeck(const char* selectorName)
{
    // The argument names the selector, not the deck. The deck's own name is not set here, and
    // without one it has no caption on the form.
    SDeck* d = new SDeck();
    d->selectorName = dupText(selectorName);
    return d;
}

SGrid* sgrid(const char* name)
{
    SGrid* g = new SGrid();
    g->setName(name);
    return g;
}

Slot* makeGroupSlot(const JSNode* node)
{
    return readSlotOf<SGroup>(node);
}

Slot* makeDeckSlot(const JSNode* node)
{
    return readSlotOf<SDeck>(node);
}

Slot* makeGridSlot(const JSNode* node)
{
    return readSlotOf<SGrid>(node);
}
