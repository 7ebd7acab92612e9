// Filling a form with the views of one object's type.
#include "api/object/object.h"
#include "api/objwin/view_condition.h"
#include "api/objwin/view_host.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/slot_condition.h"

namespace {

ObjectWindowMaker objectWindowMaker = nullptr;
SeparatorMaker separatorMaker = nullptr;

// The dynamic conditions' groups by condition index; null where a condition is static.
typedef vector<ViewCondition*> Groups;

void addTriggers(SlotCondition* condition, ViewCondition* group, Views& views)
{
    // Each element of the chain that tests values is one alternative set of terms; the
    // elements that only hide or lock are not tested while the user types.
    vector<SlotCondition*> tested;
    uint32_t guard = 0;
    for (SlotCondition* c = condition; c && guard < 256; c = c->orOnCondition, ++guard)
        if (!c->hide && !c->makero)
            tested.push_back(c);
    for (uint32_t k = 0; k < tested.size(); ++k) {
        for (const SlotCondition::Entry& e : tested[k]->entries) {
            if (!e.slot || e.slot->index < 0)
                continue;
            if (IView* v = views.at((uint32_t)e.slot->index))
                group->addTerm(v, e.predicate);
        }
        // An empty alternative would always hold: one is made only for a further element.
        if (k + 1 < tested.size())
            group = group->alternative();
    }
}

}  // namespace

void CType::fillForm(Skin* s, IViewHost* form, IObject* object, bool readOnly)
{
    Views views(slots.size());
    fillForm(s, form, object, readOnly, views);
}

void CType::fillForm(Skin* s, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!form)
        return;
    const void* record = object ? object->record() : nullptr;

    // A new object gets the map's next free name ("ether1") to start from; only a
    // name slot that holds a string can take one (a number's place would not).
    if (prefix && nameSlot && !readOnly && object && !object->hasID() &&
        nameSlot->valueKind() == ValueKind::text()) {
        if (string* nameValue = static_cast<string*>(nameSlot->valueIn(object)))
            *nameValue = defaultName(string(prefix));
    }

    Groups groups;
    for (uint32_t i = 0; i < conditions.size(); ++i) {
        SlotCondition* c = conditions[i];
        groups.push_back(c && c->dynamic() ? form->createCondition(c->hideDynamically) : nullptr);
    }

    for (uint32_t i = 0; i < slots.size(); ++i) {
        Slot* slot = slots[i];
        if (!slot || slot->owner || views.at(i))
            continue;
        if (!slot->isLayoutSlot()) {
            Skin* entry = s ? s->find(slot->name ? slot->name : "") : nullptr;
            if (entry && entry->tab.length())
                form->addSection(entry->tab, 0);
            if (entry && entry->separator)
                if (IWindow* line = formSeparator())
                    form->addWindow(line);
        }
        bool ro = readOnly;
        if (slot->condition) {
            if (slot->condition->hiddenBy(record))
                continue;
            if (slot->condition->readOnlyBy(record))
                ro = true;
        }
        slot->addToForm(s, form, object, ro, views);
    }
    if (s)
        s->leaveScope();

    for (uint32_t i = 0; i < views.size() && i < slots.size(); ++i) {
        IView* v = views.at(i);
        SlotCondition* c = slots[i] ? slots[i]->condition : nullptr;
        if (!v || !c || !c->dynamic() || c->index >= groups.size() || !groups[c->index])
            continue;
        if (!readOnly || c->hideDynamically)
            groups[c->index]->addTarget(v);
    }
    for (uint32_t i = 0; i < conditions.size(); ++i)
        if (groups[i])
            addTriggers(conditions[i], groups[i], views);
}

void setObjectWindowMaker(ObjectWindowMaker maker)
{
    objectWindowMaker = maker;
}

void setFormSeparatorMaker(SeparatorMaker maker)
{
    separatorMaker = maker;
}

IWindow* formSeparator()
{
    return separatorMaker ? separatorMaker() : nullptr;
}

IWindow* CType::createWindow(IObject* object, bool page)
{
    return objectWindowMaker && object ? objectWindowMaker(this, object, page) : nullptr;
}
