/*
 * Conditions are first gathered with names, by the on() and orOn() calls or by readCondition(),
 * and do nothing useful until resolve() turns those names into slots of one type and a pointer to
 * the next condition. After that the tests walk the orOnCondition chain and hand each predicate
 * the address of a slot's value inside a record. An entry that was not resolved has no slot yet,
 * so its predicate would be called with null instead. The by-name slot reference at the end does
 * its lookup on first use and keeps the result per type.
 */
#include "gen/type/slot_condition.h"

#include <stdlib.h>
#include <string.h>

#include "api/object/object.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/predicate_seam.h"

namespace {

// Chains are kept free of cycles at resolve; the bound only guards chains that
// code assembled by hand.
const uint32_t kMaxChain = 1024;

// Entry is a plain struct without a destructor, so erasing one from the vector frees nothing; call
// this first. The slot and owner pointers are borrowed and stay untouched.
void freeEntry(SlotCondition::Entry& e)
{
    freeText(e.slotName);
    freeText(e.ownerName);
    delete e.predicate;
}

// The value a predicate reads must be the slot's value; a predicate over objects
// never takes a value address.
bool fits(const Predicate* p, Slot* s)
{
    if (!p)
        return true;
    if (p->takesObject())
        return false;
    // A predicate that names no value kind is accepted on any slot.
    ValueKind wanted = p->argumentKind();
    return !wanted.hasValue() || wanted == s->valueKind();
}

// An index can belong to a slot of another type or list, so the slot counts as the type's own when
// the type holds this very pointer at that index.
bool ownSlotOf(CType* type, Slot* s)
{
    return s->index >= 0 && (uint32_t)s->index < type->slots.size() && type->slots[s->index] == s;
}

}  // namespace

// With hide and makero both false, a fresh condition counts as dynamic() until one of them is set.
SlotCondition::SlotCondition()
    : name(nullptr), index(0), hide(false), makero(false), hideDynamically(false), orOnName(nullptr),
      orOnCondition(nullptr)
{}

// The next condition of the chain is borrowed, so orOnCondition is not deleted here.
SlotCondition::~SlotCondition()
{
    for (Entry& e : entries)
        freeEntry(e);
    freeText(name);
    freeText(orOnName);
}

// The caller receives ownership of the new condition.
SlotCondition* scond(const char* name)
{
    SlotCondition* c = new SlotCondition();
    c->name = dupText(name);
    return c;
}

// The entry takes over the predicate, and its slot stays null until resolve() looks the name up.
SlotCondition& SlotCondition::on(const char* slotName, Predicate* p)
{
    Entry e{dupText(slotName), nullptr, nullptr, nullptr, p};
    entries.push_back(e);
    return *this;
}

SlotCondition& SlotCondition::on(const char* ownerName, const char* slotName, Predicate* p)
{
    Entry e{dupText(slotName), nullptr, dupText(ownerName), nullptr, p};
    entries.push_back(e);
    return *this;
}

// With no name to look up, resolve() leaves this slot as given but still checks its value kind
// against the predicate.
SlotCondition& SlotCondition::on(Slot* slot, Predicate* p)
{
    Entry e{nullptr, slot, nullptr, nullptr, p};
    entries.push_back(e);
    return *this;
}

// Without a slot, match() evaluates the predicate with null.
SlotCondition& SlotCondition::on(Predicate* p)
{
    Entry e{nullptr, nullptr, nullptr, nullptr, p};
    entries.push_back(e);
    return *this;
}

SlotCondition& SlotCondition::orOn(const char* conditionName)
{
    // Copied before the old text is freed, so passing this condition's own orOnName works.
    char* copy = dupText(conditionName);
    freeText(orOnName);
    orOnName = copy;
    return *this;
}

void SlotCondition::resolve(CType* type)
{
    // The index moves on when an entry is kept; after an erase the next entry has slid into
    // position i.
    for (uint32_t i = 0; i < entries.size();) {
        Entry& e = entries[i];
        bool keep = true;
        if (e.slotName) {
            if (e.ownerName) {
                e.owner = type->slot(e.ownerName);
                if (!e.owner) {
                    cout << "no owner slot <" << e.slotName << "> found for cond <" << orEmpty(name) << ">"
                         << endl;
                    keep = false;
                } else {
                    e.slot = e.owner->findSlot(e.slotName);
                    // A sub-slot read from the object's record must be one of the
                    // type's own: a list's element lies in an element record, and
                    // at its offset the object's record holds something else.
                    if (e.slot && !e.owner->hasChildRecords() && !ownSlotOf(type, e.slot)) {
                        cout << "ERROR: cond <" << orEmpty(name) << "> cannot reach slot <" << e.slotName
                             << "> of <" << e.ownerName << ">" << endl;
                        keep = false;
                    }
                }
            } else {
                e.slot = type->slot(e.slotName);
            }
            // Catches a failed lookup from either branch; testing keep avoids a second log line
            // for an entry already refused.
            if (keep && !e.slot) {
                cout << "no slot <" << e.slotName << "> found for cond <" << orEmpty(name) << ">" << endl;
                keep = false;
            }
        }
        if (keep && e.slot && !fits(e.predicate, e.slot)) {
            cout << "ERROR: cond <" << orEmpty(name) << "> cannot test slot <" << orEmpty(e.slot->name)
                 << ">: its value is not what the predicate reads" << endl;
            keep = false;
        }
        // A dropped entry no longer takes part in match(), and a condition left with no entries
        // matches any record.
        if (!keep) {
            freeEntry(e);
            entries.erase(entries.begin() + i);
            continue;
        }
        ++i;
    }
    // Links appear as conditions are resolved, so the last one to resolve meets the loop. If A
    // names B and B names A, A links to B first; then B walks from A, finds itself and stays
    // unlinked.
    if (orOnName) {
        SlotCondition* next = type->findCondition(orOnName);
        // A link back into its own chain would make every walk endless.
        for (SlotCondition* c = next; c; c = c->orOnCondition) {
            if (c == this) {
                next = nullptr;
                break;
            }
        }
        // A refused loop is logged with the same words as a missing name.
        if (!next)
            cout << "no cond <" << orOnName << "> found for cond <" << orEmpty(name) << ">" << endl;
        orOnCondition = next;
    }
}

// Entries are combined with "and", in order. An entry without a slot that stands before a slot
// entry can still fail for a null record.
bool SlotCondition::match(const void* record) const
{
    for (const Entry& e : entries) {
        if (e.slot) {
            if (!record)
                return true;
            // With an owner, the slot's offset counts from the owner's child record; if there is
            // none, the entry fails even without a predicate.
            const void* base = e.owner ? e.owner->childRecord(record) : record;
            if (!base)
                return false;
            void* value = const_cast<char*>(static_cast<const char*>(base) + e.slot->offset);
            if (e.predicate && !e.predicate->evaluate(value))
                return false;
        } else if (e.predicate && !e.predicate->evaluate(nullptr)) {
            return false;
        }
    }
    return true;
}

// Alternatives are combined with "or". A hand-built chain longer than the bound gives false once
// the bound is reached.
bool SlotCondition::holds(const void* record) const
{
    uint32_t n = 0;
    for (const SlotCondition* c = this; c && n < kMaxChain; c = c->orOnCondition, ++n) {
        if (c->match(record))
            return true;
    }
    return false;
}

// A failed hide condition hides on its own, whatever the alternatives say. If A has hide and fails
// while B, next in the chain, matches, holds() is true and hiddenBy() is true as well.
bool SlotCondition::hiddenBy(const void* record) const
{
    uint32_t n = 0;
    for (const SlotCondition* c = this; c && n < kMaxChain; c = c->orOnCondition, ++n) {
        if (c->hide && !c->match(record))
            return true;
    }
    return false;
}

// Works like hiddenBy(), with makero as the flag that counts.
bool SlotCondition::readOnlyBy(const void* record) const
{
    uint32_t n = 0;
    for (const SlotCondition* c = this; c && n < kMaxChain; c = c->orOnCondition, ++n) {
        if (c->makero && !c->match(record))
            return true;
    }
    return false;
}

// One condition with neither hide nor makero is enough to make the chain dynamic.
bool SlotCondition::dynamic() const
{
    uint32_t n = 0;
    for (const SlotCondition* c = this; c && n < kMaxChain; c = c->orOnCondition, ++n) {
        if (!c->hide && !c->makero)
            return true;
    }
    return false;
}

// Looks at the flags alone and needs no record, unlike hiddenBy().
bool SlotCondition::hasHide() const
{
    uint32_t n = 0;
    for (const SlotCondition* c = this; c && n < kMaxChain; c = c->orOnCondition, ++n) {
        if (c->hide)
            return true;
    }
    return false;
}

// Returns a new condition that the caller owns, without entries when the node is null. Names are
// merely stored; resolve() must follow.
SlotCondition* readCondition(const JSNode* node)
{
    SlotCondition* c = new SlotCondition();
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "name")) {
            freeText(c->name);
            c->name = k->dupText();
        } else if (keyIs(key, "hide")) {
            c->hide = k->intValue(0) != 0;
        } else if (keyIs(key, "hidedynamicly")) {
            c->hideDynamically = k->intValue(0) != 0;
        } else if (keyIs(key, "makero")) {
            c->makero = k->intValue(0) != 0;
        } else if (keyIs(key, "oron")) {
            freeText(c->orOnName);
            c->orOnName = k->dupText();
        } else if (keyIs(key, "c")) {
            for (const JSNode* en = k->firstChild(); en; en = en->next) {
                // The keys of an entry may come in either order, so both are collected before the
                // entry is built.
                Predicate* p = nullptr;
                const JSNode* on = nullptr;
                for (const JSNode* ek = en->firstChild(); ek; ek = ek->next) {
                    if (!ek->name)
                        continue;
                    if (!strcmp(ek->name, "pred")) {
                        // Until the entry is built p is the sole owner, so a repeated "pred" must
                        // delete the earlier one.
                        delete p;
                        p = readPredicate(ek);
                    } else if (!strcmp(ek->name, "on")) {
                        on = ek;
                    }
                }
                if (on && on->kind == JS_STRING) {
                    SlotCondition::Entry e{on->dupText(), nullptr, nullptr, nullptr, p};
                    c->entries.push_back(e);
                } else if (on && (on->kind == JS_ARRAY || on->kind == JS_OBJECT)) {
                    // The first child names the owner and the second its sub-slot: ["a", "b"]
                    // gives ownerName "a" and slotName "b".
                    const JSNode* first = on->firstChild();
                    const JSNode* second = first ? first->next : nullptr;
                    SlotCondition::Entry e{second ? second->dupText() : nullptr, nullptr,
                                           first ? first->dupText() : nullptr, nullptr, p};
                    c->entries.push_back(e);
                } else {
                    // Without a usable "on" the predicate is kept for tests that read nothing.
                    SlotCondition::Entry e{nullptr, nullptr, nullptr, nullptr, p};
                    c->entries.push_back(e);
                }
            }
        }
    }
    return c;
}

// ---- references by name ----------------------------------------------------------

ASlotRef::ASlotRef(const char* slotName) : name(dupText(slotName))
{}

ASlotRef::~ASlotRef()
{
    freeText(name);
}

// Returns null on failure. A miss is not remembered, so the next call searches and logs again.
Slot* ASlotRef::lookupSlot(IObject* object) const
{
    if (!name) {
        descriptorAssert("gen/type", 353);
        return nullptr;
    }
    CType* type = object ? object->getCType() : nullptr;
    if (!type) {
        descriptorAssert("gen/type", 355);
        return nullptr;
    }
    // One entry per type: a slot found in one type says nothing about the offset
    // of the same name in another.
    for (const Found& f : found) {
        if (f.type == type)
            return f.slot;
    }
    Slot* s = type->slot(name);
    if (!s) {
        cout << "SlotRef " << name << ": slot not found" << endl;
        return nullptr;
    }
    Found f{type, s};
    found.push_back(f);
    return s;
}

// The result points into the live record, not to a copy. A found slot implies a non-null object,
// so record() can be called.
void* ASlotRef::getValue(IObject* object) const
{
    Slot* s = lookupSlot(object);
    if (!s)
        return nullptr;
    return static_cast<char*>(object->record()) + s->offset;
}
