/*
 * Builds a record type from slots and conditions, lays its values out behind a fixed object
 * header, and then answers questions about single records: title, icon, flags, colour, parent.
 * Callers first fill the type by chained adds, optionally after inheriting from another type.
 * resolve then runs once: it lets each new slot realize itself, which calls back into placeSlot,
 * bindSlot and addChild to assign offsets and fill the construct, destroy and packer lists. A slot
 * refused on the way is dropped together with those that depend on it. Record creation and the
 * per-object answers rely on those offsets and lists, so they belong after resolve. A child's
 * record starts with its parent's layout, which is why inherited slots work on it unchanged.
 */
#include "gen/type/ctype.h"

#include <stdlib.h>
#include <string.h>

#include "api/message/debug.h"
#include "foundation/stream.h"
#include "gen/holders/icon_list.h"
#include "gen/holders/js_node.h"
#include "gen/holders/slot_field.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "gen/type/predicate_seam.h"
#include "gen/type/slot_condition.h"

namespace {

const char* const kSource = "gen/type";

// Takes out the first match only and keeps the order of the rest; a slot that is not in the list
// changes nothing.
void removeFirst(vector<Slot*>& list, Slot* s)
{
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i] == s) {
            list.erase(list.begin() + i);
            return;
        }
    }
}

// Room for `more` pointers past the end, taken at once: the lists grow a push at a
// time otherwise, and a type's lists are filled one slot after another.
void makeRoom(vector<Slot*>& list, uint32_t more)
{
    list.reserve(list.size() + more);
}

// The copy is made before the old text is freed, so the new text may be the field itself or point
// into it.
void replaceText(char*& field, const char* text)
{
    char* copy = dupText(text);
    freeText(field);
    field = copy;
}

}  // namespace

SlotList::SlotList()
{}

SlotList::~SlotList()
{
    // Slots never added to a type go with the list.
    for (Slot* s : slots)
        s->release();
    // Conditions are not counted like slots but have a single owner. Whoever takes them over must
    // empty this list first, as CType::add does, or they would be deleted twice.
    for (SlotCondition* c : conditions)
        delete c;
}

SlotList& SlotList::add(Slot& slot)
{
    slot.retain();
    slots.push_back(&slot);
    return *this;
}

SlotList& SlotList::add(SlotCondition& condition)
{
    conditions.push_back(&condition);
    return *this;
}

SlotList& SlotList::add(const SlotList& other)
{
    for (Slot* s : other.slots)
        add(*s);
    // A condition has one owner: the other list gives its conditions up.
    SlotList& from = const_cast<SlotList&>(other);
    for (SlotCondition* c : from.conditions)
        conditions.push_back(c);
    from.conditions.clear();
    return *this;
}

// The list must come from the heap, because the type it is added to deletes it.
SlotList* slotList()
{
    return new SlotList();
}

namespace {
// How predicates and enumerations find a named slot's value in a record of this type.
bool typeSlotField(CType* type, const char* name, SlotField* out)
{
    // This is an ordinary slot lookup, so when it happens while a slot realizes, that slot is
    // recorded as a referrer and can be dropped along with the slot it found.
    Slot* s = type->slot(name);
    if (!s || !s->valueKind().hasValue())
        return false;
    out->offset = s->offset;
    out->kind = s->valueKind();
    return true;
}
}  // namespace

CType::CType()
    : readOnlyCondition(nullptr), predicate(nullptr), recordSize(headerSize()), path(nullptr),
      parent(nullptr), packer(nullptr), title(nullptr), nameText(nullptr), nameSlotName(nullptr),
      nameSlot(nullptr), aliasSlot(nullptr), prefix(nullptr), iconList(nullptr), iconOnName(nullptr),
      iconOnSlot(nullptr), treeOnName(nullptr), treeOnSlot(nullptr), hidden(false), readOnly(false),
      formLayout(0), highlightName(nullptr), highlight(nullptr), defaultsField(-1), skin(nullptr),
      resolved(false), ownsPath(true), parentSlotCount(0), parentConditionCount(0)
{
    // Once types exist, slots are found through them unless a finder was installed.
    setDefaultSlotFieldFinder(typeSlotField);
}

// Only ownSlots are released: the inherited entries in slots are plain pointers that hold no
// reference. Before resolve parentConditionCount is 0, so the loop then deletes all conditions
// present, which are this type's own.
CType::~CType()
{
    if (packer)
        packer->release();
    for (Slot* s : ownSlots)
        s->release();
    // Its own conditions follow the parent's, which resolve put in front of them.
    for (uint32_t i = parentConditionCount; i < conditions.size(); ++i)
        delete conditions[i];
    for (ColorEntry& e : colors)
        freeText(e.conditionName);
    // The icon list was either made by icon() or handed over through icons(); both ways the type
    // owns it.
    delete iconList;
    delete predicate;
    if (ownsPath)
        freePath(path);
    freeText(title);
    freeText(nameText);
    freeText(nameSlotName);
    freeText(prefix);
    freeText(iconOnName);
    freeText(treeOnName);
    freeText(highlightName);
}

// Rounds the object's size up to a multiple of 8 so that values needing 8-byte alignment can
// follow directly: a size of 20 would give (20 + 7) & ~7 = 24.
uint32_t CType::headerSize()
{
    return (uint32_t)((sizeof(DescriptorObject) + 7) & ~(size_t)7);
}

// ---- slots and conditions ---------------------------------------------------

void CType::expectSlots(uint32_t n)
{
    makeRoom(slots, n);
    makeRoom(ownSlots, n);
}

// An index of -1 marks a slot that no type has taken yet, so a slot can be added once only. An
// override takes the index of the slot it replaces but is still appended: with three slots
// present, an override of slot 1 gets index 1 and waits at position 3 until resolve moves it. The
// overridden slot must therefore be added or inherited first.
CType& CType::add(Slot& s)
{
    if (s.index != -1) {
        descriptorAssert(kSource, 726);
        return *this;
    }
    if (s.hasFlag(Slot::FLAG_OVERRIDE)) {
        Slot* overridden = slot(s.name);
        if (!overridden) {
            descriptorAssert(kSource, 729);
            s.retain();
            s.release();  // a slot nobody holds goes now
            return *this;
        }
        s.index = overridden->index;
    } else {
        s.index = (int32_t)slots.size();
    }
    // One reference is taken for ownSlots, and the destructor gives it back; the pointer in slots
    // is not counted.
    s.retain();
    slots.push_back(&s);
    ownSlots.push_back(&s);
    return *this;
}

CType& CType::add(bool wanted, Slot& s)
{
    if (wanted)
        add(s);
    return *this;
}

// The type becomes the owner and deletes the condition in its destructor.
CType& CType::add(SlotCondition& condition)
{
    conditions.push_back(&condition);
    return *this;
}

// Consumes the list, which must not be used afterwards. The type retains the slots before the
// list's destructor releases them, so they survive. The conditions are cleared from the list,
// since its destructor would otherwise delete objects the type now owns.
CType& CType::add(SlotList const& list)
{
    SlotList* l = const_cast<SlotList*>(&list);
    for (Slot* s : l->slots)
        add(*s);
    for (SlotCondition* c : l->conditions)
        add(*c);
    l->conditions.clear();
    delete l;
    return *this;
}

Slot* CType::slot(const char* slotName)
{
    if (!slotName)
        return nullptr;
    // While a slot realizes, its lookups are noted, even those that find nothing, so that dropSlot
    // can later ask it whether it depends on a dropped slot. Checking the last entry is enough to
    // avoid repeats, because slots realize one after another.
    if (realizing && (referrers.empty() || referrers.back() != realizing))
        referrers.push_back(realizing);
    // Entries can be null: dropped slots and moved overrides leave a gap. The first match in slot
    // order wins.
    for (Slot* s : slots) {
        if (s && s->name && keyIs(s->name, slotName) && !s->isHiddenFromLookup())
            return s;
    }
    return nullptr;
}

// The first match wins. After resolve the parent's conditions stand in front, so an inherited
// condition is found before one of the same name added here.
SlotCondition* CType::findCondition(const char* conditionName)
{
    if (!conditionName)
        return nullptr;
    for (SlotCondition* c : conditions) {
        if (c->name && keyIs(c->name, conditionName))
            return c;
    }
    return nullptr;
}

// Made on first request and put among the ordinary conditions, so it is numbered, resolved and
// deleted with them and can be found by name.
SlotCondition* CType::roCondition()
{
    if (!readOnlyCondition) {
        readOnlyCondition = scond("ro");
        add(*readOnlyCondition);
    }
    return readOnlyCondition;
}

// A slot no type has taken yet is added here, so the caller need not add it separately. A null
// prefix keeps the one already set.
CType& CType::name(const char* text, Slot* s, const char* prefixText)
{
    replaceText(nameText, text);
    nameSlot = s;
    if (s) {
        if (prefixText)
            replaceText(prefix, prefixText);
        if (s->index == -1)
            add(*s);
    }
    return *this;
}

// Stores the slot's name only; resolve looks it up, so the slot may be added after this call.
CType& CType::name(const char* text, const char* slotName, const char* prefixText)
{
    replaceText(nameText, text);
    replaceText(nameSlotName, slotName);
    replaceText(prefix, prefixText);
    return *this;
}

CType& CType::alias(const char* slotName)
{
    // Looked up at once, unlike the name, icon and tree slots, so the alias slot must already have
    // been added or inherited.
    aliasSlot = slot(slotName);
    if (!aliasSlot)
        cout << "non existing alias slot: " << orEmpty(slotName) << endl;
    return *this;
}

CType& CType::iconOn(const char* slotName)
{
    replaceText(iconOnName, slotName);
    return *this;
}

CType& CType::icon(int index, unsigned state)
{
    if (!iconList)
        iconList = new CIconList();
    iconList->add(index, (int32_t)state);
    return *this;
}

// Takes ownership of the list. It is refused when the type already has icons, including those
// collected through icon().
CType& CType::icons(CIconList& list)
{
    if (iconList) {
        descriptorAssert(kSource, 827);
        return *this;
    }
    iconList = &list;
    return *this;
}

CType& CType::color(const char* conditionName, int value)
{
    ColorEntry e{dupText(conditionName), nullptr, (uint32_t)value};
    colors.push_back(e);
    return *this;
}

CType& CType::treeOn(const char* slotName)
{
    replaceText(treeOnName, slotName);
    return *this;
}

// Must come before any slot or condition is added, because the parent's slots have to occupy the
// first positions for their indices to hold here. The parent's slot list is copied as it stands
// now and later changes to it are not followed.
CType& CType::inherit(CType* from)
{
    if (!slots.empty()) {
        descriptorAssert(kSource, 717);
        return *this;
    }
    if (!conditions.empty()) {
        descriptorAssert(kSource, 718);
        return *this;
    }
    if (!from)
        return *this;
    // A type that became its own ancestor would walk its parents for ever (flags,
    // colours, read-only tests, subtype keys).
    for (CType* t = from; t; t = t->parent) {
        if (t == this) {
            cout << "ERROR: type " << orEmpty(title) << " would inherit from itself" << endl;
            return *this;
        }
    }
    parent = from;
    for (Slot* s : from->slots)
        slots.push_back(s);
    if (ownsPath)
        freePath(path);
    path = from->path;
    ownsPath = false;  // shared with the parent
    return *this;
}

void CType::addPostUnpack(Slot* s)
{
    if (packer)
        packer->afterUnpack.push_back(s);
}

void CType::addFlagSlot(Slot* s)
{
    flagList.push_back(s);
}

// Keeps the hooks in ascending priority, the order in which objectColor runs them. A new hook goes
// before those of equal priority: adding 20 to 10, 20 puts it at position 1, so the 20 added
// earlier runs after it and has the later say.
void CType::addColorHook(int32_t priority, Slot* s)
{
    uint32_t i = 0;
    while (i < colorHooks.size() && colorHooks[i].priority < priority)
        ++i;
    ColorHook h{priority, s};
    colorHooks.insert(colorHooks.begin() + i, h);
}

// Lets two slots read the same bytes without the record growing. The offset is copied once, so the
// target must already have its final place. Equal value kinds are required, since both slots
// interpret the same bytes.
bool CType::shareOffset(Slot* aliasSlotArg, Slot* target)
{
    if (!target) {
        descriptorAssert(kSource, 882);
        return false;
    }
    if (aliasSlotArg->valueKind() != target->valueKind()) {
        cout << "ERROR: slot <" << orEmpty(aliasSlotArg->name) << "> does not hold the value of <"
             << orEmpty(target->name) << ">" << endl;
        return false;
    }
    aliasSlotArg->offset = target->offset;
    return true;
}

// ---- SlotMaster ---------------------------------------------------------------

bool CType::placeSlot(Slot* s, uint32_t size, bool construct, bool destroy)
{
    // False means the slot was refused before anything was placed or listed, so the record layout
    // stays as it was.
    ValueKind kind = s->valueKind();
    if (s->hasFlag(Slot::FLAG_OVERRIDE)) {
        Slot* overridden = s->index >= 0 && (uint32_t)s->index < slots.size() ? slots[s->index] : nullptr;
        // The record does not grow for an override, so the new value must be the
        // very value it replaces: a string over a number would write past it.
        if (!overridden || overridden == s || overridden->valueKind() != kind || kind.size != size) {
            cout << "ERROR: override <" << orEmpty(s->name) << "> does not fit the value it overrides"
                 << endl;
            return false;
        }
        // The place now belongs to the override. Leaving the old slot listed would construct and
        // destroy the same value twice. An inherited slot is taken only from this type's copies of
        // the lists; the parent's own records are unaffected.
        removeFirst(constructList, overridden);
        removeFirst(destroyList, overridden);
        s->offset = overridden->offset;
    } else {
        // Plain values keep the wire-era 4-byte rule and are read with memcpy;
        // strings, vectors and references hold pointers and need 8.
        uint32_t align = size >= 4 ? 4 : size >= 2 ? 2 : 1;
        if (kind.constructed())
            align = 8;
        // Rounds up to the alignment, which must be a power of two for the mask to work. With a
        // record of 41 bytes, a 4-byte value goes to (41 + 3) & ~3 = 44 and the record becomes 48.
        uint32_t at = (recordSize + align - 1) & ~(align - 1);
        s->offset = at;
        recordSize = at + size;
    }
    if (construct)
        constructList.push_back(s);
    if (destroy)
        destroyList.push_back(s);
    return true;
}

// Sorts a slot into the packer's lists. Each accepted slot with a packer is bound; a writable one
// is also packed, a read-only optional one goes to the reset list, and a read-only one that is not
// optional is bound only. An owner may veto its child first, and a type without a packer binds
// nothing.
void CType::bindSlot(Slot* s, bool ro, bool optional)
{
    if (!packer)
        return;
    if (s->owner && !s->owner->acceptsChild(s, ro, optional))
        return;
    if (!s->hasPacker()) {
        if (!s->owner && !s->hasFlag(Slot::FLAG_OVERRIDE)) {
            cout << "slot <" << orEmpty(s->name) << "> has no id" << endl;
            descriptorAssert(kSource, 891);
        }
        return;
    }
    packer->bound.push_back(s);
    if (!ro)
        packer->packed.push_back(s);
    else if (optional)
        packer->resetList.push_back(s);
}

void CType::addPair(Slot* controller, Slot* dependent)
{
    if (packer) {
        GenericPacker::Pair p{controller, dependent};
        packer->pairs.push_back(p);
    }
}

// Called while the owner realizes. The child is appended to the slots, so resolve's loop reaches
// and realizes it later in the same pass. A child without a name borrows its owner's. The owner is
// noted so that dropSlot knows whether to search for children.
void CType::addChild(Slot* owner, Slot* child)
{
    if (childOwners.empty() || childOwners.back() != owner)
        childOwners.push_back(owner);
    add(*child);
    if (!child->name && owner->name)
        child->setName(owner->name);
    child->owner = owner;
}

// ---- resolve ---------------------------------------------------------------------

void CType::dropSlot(Slot* s, bool realized)
{
    // Its place is normally at its index; an override refused before its move is not.
    bool listed = false;
    // The lower bound keeps inherited slots out of reach: only slots this type added can be
    // dropped.
    if (s->index >= (int32_t)parentSlotCount && (uint32_t)s->index < slots.size() && slots[s->index] == s) {
        // The entry is nulled, not erased, so the indices of the other slots and the position of
        // resolve's running loop stay valid.
        slots[s->index] = nullptr;
        listed = true;
    }
    for (uint32_t i = parentSlotCount; i < slots.size() && !listed; ++i) {
        if (slots[i] == s) {
            slots[i] = nullptr;
            listed = true;
        }
    }
    if (!listed)
        return;  // gone already: an owner and its children can reach each other twice
    if (!referrers.empty() && referrers.back() == s)
        referrers.pop_back();
    if (realized) {
        // A slot its own realization refused placed and bound nothing.
        removeFirst(constructList, s);
        removeFirst(destroyList, s);
        removeFirst(flagList, s);
        // When entry 0 is erased, i wraps to the largest unsigned value and the loop's increment
        // brings it back to 0, so the entry that moved up is checked too. The pairs loop below
        // works the same way.
        for (uint32_t i = 0; i < colorHooks.size(); ++i)
            if (colorHooks[i].slot == s)
                colorHooks.erase(colorHooks.begin() + i--);
        if (packer) {
            removeFirst(packer->bound, s);
            removeFirst(packer->packed, s);
            removeFirst(packer->resetList, s);
            removeFirst(packer->afterUnpack, s);
            for (uint32_t i = 0; i < packer->pairs.size(); ++i)
                if (packer->pairs[i].controller == s || packer->pairs[i].dependent == s)
                    packer->pairs.erase(packer->pairs.begin() + i--);
        }
    }
    // Cleared so that the per-object answers fall back as if no such slot had been named, rather
    // than read a value that was never placed.
    for (Slot** named : {&nameSlot, &aliasSlot, &iconOnSlot, &treeOnSlot})
        if (*named == s)
            *named = nullptr;
    // Recursion ends because a dropped slot's entry is already null: a second visit finds it
    // unlisted and returns.
    auto dropDependent = [this, s](Slot* dependent) {
        cout << "ERROR: <" << orEmpty(dependent->name) << "> cannot work without <" << orEmpty(s->name) << ">"
             << endl;
        dropSlot(dependent, true);
    };
    Slot* owner = s->owner;
    // The owner decides whether it can go on without this child; when forgetChild returns false,
    // the owner is dropped as well.
    if (owner && !owner->forgetChild(s))
        dropDependent(owner);
    // Children of a dropped owner have nothing to show them.
    for (uint32_t k = 0; k < childOwners.size(); ++k) {
        if (childOwners[k] != s)
            continue;
        // Some children may not have been realized yet. Treating them as realized does no harm,
        // since removing a slot from lists it never entered does nothing, and resolve's loop skips
        // the null entry.
        for (uint32_t i = parentSlotCount; i < slots.size(); ++i)
            if (slots[i] && slots[i]->owner == s)
                dropSlot(slots[i], true);
        break;
    }
    // Slots that found it by name would read a value it never got.
    for (uint32_t i = 0; i < referrers.size(); ++i)
        if (referrers[i] != s && referrers[i]->refersTo(s))
            dropDependent(referrers[i]);
}

// Compares pointers at the same position, so an override that took an inherited place counts as
// this type's own. If the parent has three slots and slot 1 is overridden here, positions 0 and 2
// are the parent's, while 1 and those from 3 on are owned.
bool CType::ownsSlot(uint32_t i) const
{
    return !parent || i >= parent->slots.size() || slots[i] != parent->slots[i];
}

// Size is in bytes. A null result leaves the feature off, after the problem has been reported.
Slot* CType::resolvePlainSlot(const char* slotName, uint32_t size, int line)
{
    Slot* s = slot(slotName);
    if (!s) {
        descriptorAssert(kSource, line);
        return nullptr;
    }
    // Icon states and tree parents are read as 32-bit numbers at the slot's offset.
    if (s->valueKind() != ValueKind::plain(size)) {
        cout << "ERROR: slot <" << orEmpty(slotName) << "> does not hold a " << size * 8 << "-bit number"
             << endl;
        return nullptr;
    }
    return s;
}

// Runs once; later calls return at once. A parent must be resolved before its child, because the
// child starts from the parent's finished record size, lists and packer.
void CType::resolve()
{
    if (resolved)
        return;
    resolved = true;

    // Found before the slots are realized, so that dropSlot can clear it again if the slot is
    // refused.
    if (nameSlotName) {
        nameSlot = slot(nameSlotName);
        if (!nameSlot)
            cout << "non existing name slot for " << nameSlotName << " in " << orEmpty(title) << endl;
    }

    parentSlotCount = 0;
    parentConditionCount = 0;
    if (parent) {
        // New slots are placed behind the parent's values, so the offsets of inherited slots are
        // valid in this type's records too.
        recordSize = parent->recordSize;
        constructList = parent->constructList;
        destroyList = parent->destroyList;
        // Names and the highlight are taken over only where this type set none. Icons and colours
        // are not copied; objectIcon and objectColor climb to the parent instead.
        if (!nameSlot)
            nameSlot = parent->nameSlot;
        if (!nameText)
            nameText = dupText(parent->nameText);
        if (!treeOnName)
            treeOnName = dupText(parent->treeOnName);
        vector<SlotCondition*> merged = parent->conditions;
        for (SlotCondition* c : conditions)
            merged.push_back(c);
        conditions = merged;
        if (!highlightName)
            highlightName = dupText(parent->highlightName);
        parentSlotCount = parent->slots.size();
        parentConditionCount = parent->conditions.size();
    }

    // A type without a path, or whose path starts with 0xFFFFFFFF, gets no packer: it still has
    // records and a layout, but bindSlot, addPair and addPostUnpack then do nothing.
    if (path && path[0] != 0xFFFFFFFFu) {
        packer = new GenericPacker(defaultsField);
        packer->retain();
        if (parent && parent->packer) {
            packer->bound = parent->packer->bound;
            packer->packed = parent->packer->packed;
            packer->afterUnpack = parent->packer->afterUnpack;
            packer->resetList = parent->packer->resetList;
        }
    }

    // Every slot may enter each of these lists once: room made at once, not per slot.
    uint32_t more = slots.size() - parentSlotCount;
    makeRoom(constructList, more);
    makeRoom(destroyList, more);
    if (packer) {
        makeRoom(packer->bound, more);
        makeRoom(packer->packed, more);
    }

    // Children added while realizing are appended, so the end moves.
    for (uint32_t i = parentSlotCount; i < slots.size(); ++i) {
        Slot* s = slots[i];
        if (!s)
            continue;
        if (i < parentSlotCount)
            continue;
        // A child without a condition of its own follows its owner's.
        const char* on = s->conditionName;
        if (!on && s->owner)
            on = s->owner->conditionName;
        if (on) {
            // An unknown condition is logged, but the slot stays, with a null condition.
            s->condition = findCondition(on);
            if (!s->condition) {
                cout << "ERRROR: could not find cond <" << on << ">"
                     << " for <" << orEmpty(s->name) << ">" << endl;
                cout << "conds:" << endl;
                for (SlotCondition* c : conditions)
                    cout << orEmpty(c->name) << endl;
            }
        }
        // Set only around realize, so that slot() attributes lookups to this slot and records none
        // made at other times.
        realizing = s;
        bool realized = s->realize(this);
        realizing = nullptr;
        if (!realized) {
            dropSlot(s, false);
            continue;
        }
        if (s->name && s->name[0] == '!' && s->getPacker()) {
            // Tracing logs every value the packer moves: never for secrets.
            if (s->isSecret())
                cout << "WARNING: no tracing of secret slot <" << s->name << ">" << endl;
            else
                enableDebugFor(s->getPacker());
        }
        // The override moves into the position of the slot it replaces, so it appears in that
        // slot's order: with index 1 at position 5, entry 1 becomes the override and entry 5 null.
        // A nonpublic override stays where it was added, and the slot it overrides remains listed.
        if (s->hasFlag(Slot::FLAG_OVERRIDE) && !s->hasFlag(Slot::FLAG_NONPUBLIC) && s->index >= 0 &&
            (uint32_t)s->index < slots.size() && (uint32_t)s->index != i) {
            slots[s->index] = s;
            slots[i] = nullptr;
        }
    }

    // No slot is refused after the realize loop.
    referrers.clear();
    childOwners.clear();

    // Inherited conditions were numbered and resolved with the parent and sit at the same
    // positions here. The others follow the realize loop because by then the slots have their
    // offsets.
    for (uint32_t i = parentConditionCount; i < conditions.size(); ++i) {
        conditions[i]->index = i;
        conditions[i]->resolve(this);
    }

    // A slot chosen through alias() wins; otherwise the first one with tag 4 is taken, inherited
    // slots included.
    if (!aliasSlot) {
        for (Slot* s : slots) {
            if (s && s->tag == 4) {
                aliasSlot = s;
                break;
            }
        }
    }
    if (iconOnName)
        iconOnSlot = resolvePlainSlot(iconOnName, 4, 1020);
    if (highlightName) {
        highlight = findCondition(highlightName);
        if (!highlight)
            descriptorAssert(kSource, 1024);
    }
    // The index advances only past entries that are kept, since erasing moves the next one into
    // the current position. The name is freed here because the destructor will no longer see the
    // entry.
    for (uint32_t i = 0; i < colors.size();) {
        colors[i].condition = findCondition(colors[i].conditionName);
        if (!colors[i].condition) {
            descriptorAssert(kSource, 1028);
            freeText(colors[i].conditionName);
            colors.erase(colors.begin() + i);
            continue;
        }
        ++i;
    }
    if (treeOnName)
        treeOnSlot = resolvePlainSlot(treeOnName, 4, 1032);
    // The larger value of parent and child wins.
    if (parent && parent->formLayout > formLayout)
        formLayout = parent->formLayout;
}

// ---- life --------------------------------------------------------------------------

void CType::prepare()
{}

void CType::init(Skin* s)
{
    // Stored before prepare runs, so that an override of prepare can already use the skin.
    skin = s;
    prepare();
}

void CType::start()
{}

void CType::stop()
{
    // Inherited slots are skipped: the parent unrealizes them in its own stop, and doing it here
    // would repeat it for each child type.
    for (uint32_t i = 0; i < slots.size(); ++i) {
        if (slots[i] && ownsSlot(i))
            slots[i]->unrealize();
    }
}

void CType::addToTableWindow(IWindow*)
{}

bool CType::isTable()
{
    return false;
}

string CType::defaultName(const string&)
{
    return string();
}

IWindow* CType::makeWindow(bool)
{
    return nullptr;
}

bool CType::canClone()
{
    return true;
}

bool CType::canRemove()
{
    return true;
}

IObject* CType::defaultObject()
{
    return nullptr;
}

IObject* CType::newObject()
{
    return nullptr;
}

// Ignores the id; kinds that hold several objects override this.
IObject* CType::findObject(uint32_t)
{
    return defaultObject();
}

string CType::subtypeKey(IObject*)
{
    return string();
}

// Read-only adds up along the ancestors: a child cannot make writable what its parent declares
// read-only.
bool CType::isReadOnly(const void* record)
{
    if (parent && parent->isReadOnly(record))
        return true;
    if (readOnly)
        return true;
    return readOnlyCondition && readOnlyCondition->holds(record);
}

// ---- records -------------------------------------------------------------------------

void CType::constructValues(void* record)
{
    for (Slot* s : constructList)
        s->ctor(record);
}

void CType::destroyValues(void* record)
{
    for (Slot* s : destroyList)
        s->dtor(record);
}

void CType::resetValues(void* record)
{
    // The order matters: the old values give up what they hold before their bytes are zeroed, and
    // the constructors then run on cleared memory. The header is left alone, so the object keeps
    // its identity.
    destroyValues(record);
    uint32_t header = headerSize();
    if (recordSize > header)
        memset(static_cast<char*>(record) + header, 0, recordSize - header);
    constructValues(record);
}

uint32_t CType::copyRecord(void* object, const void* source, uint32_t length)
{
    // Raw bytes over strings or vectors would leak the old values and share the
    // new ones with the source: only records of plain values are copied so.
    if (!destroyList.empty()) {
        cout << "ERROR: record of " << orEmpty(title) << " holds values that cannot be copied as bytes"
             << endl;
        return 0;
    }
    uint32_t header = headerSize();
    uint32_t room = recordSize > header ? recordSize - header : 0;
    // The source holds values only, without a header, and is cut to the room in the record. With
    // room for 24 bytes, a length of 40 copies 24; a length of 10 copies 10 and leaves the other
    // 14 as they were.
    uint32_t n = length < room ? length : room;
    memcpy(static_cast<char*>(object) + header, source, n);
    return n;
}

// Allocates recordSize bytes so that the values follow the object in one block. Before resolve
// that size covers the header only, with no room for slots.
DescriptorObject* CType::createObject()
{
    DescriptorObject* o = new (recordSize) DescriptorObject(this);
    constructValues(o);
    return o;
}

void CType::addColumns(Skin* s, ITablePane* table)
{
    for (Slot* slot : slots)
        if (slot && !slot->owner)
            slot->addToTable(s, table);
    if (s)
        s->leaveScope();
}

// ---- per-object answers --------------------------------------------------------------

string CType::objectName(const void* record)
{
    return nameSlot ? nameSlot->valueText(record) : string();
}

// Gives an empty title when the name slot is hidden for this object, "New " and the kind for an
// object without an ID, and otherwise the kind with the value: kind "Interface" and value "ether1"
// give "Interface <ether1>", for which 9 + 2 + 6 + 1 = 18 characters are reserved.
string CType::objectTitle(IObject* object)
{
    if (nameSlot) {
        if (nameSlot->condition && nameSlot->condition->hiddenBy(object))
            return string();
        if (!object->hasID()) {
            string t("New ");
            t += orEmpty(nameText);
            return t;
        }
        // Sized once: a string grows exactly, so each of the three pieces would move it.
        const char* kind = orEmpty(nameText);
        string value = nameSlot->valueText(object);
        string t;
        t.reserve((uint32_t)strlen(kind) + 2 + value.size() + 1);
        t += kind;
        t += " <";
        t += value;
        t += ">";
        return t;
    }
    if (!nameText)
        return string();
    // Without a name slot every object of the type has one title, which the skin may
    // replace.
    string text(nameText);
    return skin ? skin->titleOr(text) : text;
}

string CType::objectAlias(IObject* object)
{
    if (!aliasSlot || !object->hasID())
        return string();
    if (aliasSlot->condition && aliasSlot->condition->hiddenBy(object))
        return string();
    return aliasSlot->valueText(object);
}

IIcon* CType::objectIcon(const void* record)
{
    // The list and the slot selecting from it come from the same type, the nearest one with icons.
    // Without a selecting slot the icon for state 0 is used.
    CType* t = this;
    while (t && !t->iconList)
        t = t->parent;
    if (!t)
        return nullptr;
    if (!t->iconOnSlot)
        return t->iconList->get(0);
    // The slot brings its value in the record up to date before the raw bytes are read.
    t->iconOnSlot->update(const_cast<void*>(record));
    int32_t state;
    memcpy(&state, static_cast<const char*>(record) + t->iconOnSlot->offset, 4);
    return t->iconList->get(state);
}

uint32_t CType::objectFlags(vector<IFlag*>& flags, const void* record)
{
    // Inherited flags come first. They are collected by this call alone, because resolve does not
    // copy the parent's flagList, so no flag slot is asked twice.
    uint32_t n = parent ? parent->objectFlags(flags, record) : 0;
    for (Slot* s : flagList)
        n += s->addFlags(flags, record);
    return n;
}

uint32_t CType::objectColor(const void* record, uint32_t c)
{
    // The parent's result is only the starting colour. The first of this type's colour conditions
    // that holds replaces it and skips this type's hooks; when none holds, each hook in turn may
    // change the colour left by the one before.
    if (parent)
        c = parent->objectColor(record, c);
    for (ColorEntry& e : colors) {
        if (e.condition && e.condition->holds(record))
            return e.color;
    }
    for (ColorHook& h : colorHooks)
        c = h.slot->rowColor(c, record);
    return c;
}

uint32_t CType::objectAttrs(const void* record)
{
    return highlight && highlight->holds(record) ? 2 : 0;
}

uint32_t CType::objectParentId(const void* record)
{
    // Without a usable tree slot the answer is 0xFFFFFFFF. Reading 4 bytes below is within the
    // value, since resolvePlainSlot accepted only a plain 4-byte slot.
    if (!treeOnSlot)
        return 0xFFFFFFFFu;
    uint32_t v;
    memcpy(&v, static_cast<const char*>(record) + treeOnSlot->offset, 4);
    return v;
}
