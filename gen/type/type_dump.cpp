/*
 * Each dump builds its text in a local string stream and returns it. Slots, conditions and colours
 * follow the order of the type's own lists, and most optional marks appear only when set, so a
 * difference between two dumps points at a difference in the resolved type. Field ids, colours,
 * commands and type values are written in hex, while offsets, sizes, path parts and tags are
 * decimal. Missing names and slots print as "-".
 */
#include "gen/type/type_dump.h"

#include "foundation/stream.h"
#include "gen/slots/slot.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"
#include "gen/type/generic_packer.h"
#include "gen/type/slot_condition.h"

namespace {

const char* orDash(const char* text)
{
    return text ? text : "-";
}

// Writes at least the given number of digits and more if the value needs them. Digits are produced
// lowest first and printed backwards: 0x1a with 6 digits fills "a10000" and prints "00001a". The
// buffer has room for the 8 digits of a 32-bit value; a digits argument above 9 would overrun it.
void hex(ostream& out, uint32_t v, uint32_t digits)
{
    static const char d[] = "0123456789abcdef";
    char buffer[9];
    uint32_t n = 0;
    do {
        buffer[n++] = d[v & 15];
        v >>= 4;
    } while (v || n < digits);
    while (n)
        out << buffer[--n];
}

// The index follows the name so that slots of the same name, or with none, can be told apart.
void slotRef(ostream& out, Slot* s)
{
    if (!s) {
        out << "-";
        return;
    }
    out << orDash(s->name) << "#" << s->index;
}

void list(ostream& out, const char* title, const vector<Slot*>& slots)
{
    out << "  " << title << ":";
    for (Slot* s : slots) {
        out << " ";
        slotRef(out, s);
    }
    out << endl;
}

// Compares pointers, so another slot with the same name does not count.
bool inList(const vector<Slot*>& slots, Slot* s)
{
    for (Slot* x : slots)
        if (x == s)
            return true;
    return false;
}

}  // namespace

string dumpType(CType* t)
{
    ostringstream out;
    // recordSize and the slot offsets both include the header; with a 16-byte header, an offset of
    // 24 prints as +8.
    uint32_t header = CType::headerSize();
    out << "type " << orDash(t->title) << " record " << t->recordSize - header << " layout " << t->formLayout
        << " def " << t->defaultsField;
    out << " path";
    if (!t->path)
        out << " -";
    // A path ends with 0xFFFFFFFF, which is not printed. For a null path the loop does not run.
    for (const uint32_t* p = t->path; p && *p != 0xFFFFFFFFu; ++p)
        out << " " << *p;
    if (t->readOnly)
        out << " ro";
    if (t->hidden)
        out << " hide";
    out << endl;
    out << "  name " << orDash(t->nameText) << " slot ";
    slotRef(out, t->nameSlot);
    out << " prefix " << orDash(t->prefix) << " alias ";
    slotRef(out, t->aliasSlot);
    out << " iconon ";
    slotRef(out, t->iconOnSlot);
    out << " treeon ";
    slotRef(out, t->treeOnSlot);
    out << " highlight " << (t->highlight ? orDash(t->highlight->name) : "-") << endl;

    for (uint32_t i = 0; i < t->slots.size(); ++i) {
        Slot* s = t->slots[i];
        out << "  slot " << i << " ";
        // An empty place still gets its line, so the numbers of the slots after it agree with
        // their positions.
        if (!s) {
            out << "(none)" << endl;
            continue;
        }
        ValueKind k = s->valueKind();
        out << orDash(s->name) << " " << s->kindName();
        // A slot without a value has no meaningful offset, form or size to print.
        if (k.hasValue()) {
            out << " +" << s->offset - header << " " << valueFormName(k.form) << "/" << k.size;
            if (k.element)
                out << "x" << (uint32_t)k.element;
        }
        if (s->field.valid()) {
            out << " id " << s->field.letter;
            hex(out, s->field.number, 1);
        }
        // The packing state needs both the type's packer and a packer of the slot itself;
        // otherwise no word is printed.
        if (t->packer && s->getPacker()) {
            // One word is chosen by rank: a slot not bound is "unbound" whatever other list holds
            // it, then packed wins over reset, and a bound slot in neither list is "unpacked".
            bool b = inList(t->packer->bound, s), p = inList(t->packer->packed, s),
                 r = inList(t->packer->resetList, s);
            out << (b ? (p ? " packed" : r ? " reset" : " unpacked") : " unbound");
        }
        if (inList(t->constructList, s))
            out << " ctor";
        if (inList(t->destroyList, s))
            out << " dtor";
        // A tag of -1 means that the slot has none.
        if (s->tag != -1)
            out << " tag " << s->tag;
        if (s->condition)
            out << " on " << orDash(s->condition->name);
        if (s->owner) {
            out << " in ";
            slotRef(out, s->owner);
        }
        // The packer-due bit is masked out, so it does not show up in dumps. The cast prints a
        // number; a uint8_t would go out as a character.
        if (uint8_t shown = s->flags & (uint8_t)~Slot::FLAG_PACKERDUE)
            out << " flags " << (uint32_t)shown;
        if (s->isReadOnly())
            out << " ro";
        out << endl;
    }
    for (uint32_t i = 0; i < t->conditions.size(); ++i) {
        SlotCondition* c = t->conditions[i];
        out << "  cond " << c->index << " " << orDash(c->name);
        if (c->hide)
            out << " hide";
        if (c->makero)
            out << " makero";
        if (c->hideDynamically)
            out << " hidedynamicly";
        if (c->orOnCondition)
            out << " oron " << orDash(c->orOnCondition->name);
        // An entry prints as "[owner#3.state#1 pred]", with "*" in place of the slot when it tests
        // none.
        for (const SlotCondition::Entry& e : c->entries) {
            out << " [";
            if (e.owner) {
                slotRef(out, e.owner);
                out << ".";
            }
            if (e.slot)
                slotRef(out, e.slot);
            else
                out << "*";
            out << (e.predicate ? " pred" : "") << "]";
        }
        out << endl;
    }
    for (const CType::ColorEntry& e : t->colors) {
        out << "  color " << orDash(e.conditionName) << " #";
        // Swaps the stored 0x00BBGGRR back to the RRGGBB of descriptors, undoing readColors():
        // 0x00332211 prints as 112233.
        uint32_t rgb = ((e.color & 0xFF) << 16) | (e.color & 0xFF00) | ((e.color >> 16) & 0xFF);
        hex(out, rgb, 6);
        out << endl;
    }
    if (!t->colorHooks.empty()) {
        out << "  hooks:";
        for (const CType::ColorHook& h : t->colorHooks) {
            out << " " << h.priority << " ";
            slotRef(out, h.slot);
        }
        out << endl;
    }
    if (!t->flagList.empty())
        list(out, "flags", t->flagList);
    // The bound and packed lists are printed even when empty, the reset and after lists only when
    // filled.
    if (t->packer) {
        list(out, "bound", t->packer->bound);
        list(out, "packed", t->packer->packed);
        if (!t->packer->resetList.empty())
            list(out, "reset", t->packer->resetList);
        if (!t->packer->afterUnpack.empty())
            list(out, "after", t->packer->afterUnpack);
        for (const GenericPacker::Pair& p : t->packer->pairs) {
            out << "  pair ";
            slotRef(out, p.controller);
            out << " > ";
            slotRef(out, p.dependent);
            out << endl;
        }
    }
    return out.str();
}

string dumpMap(CMap* m)
{
    ostringstream out;
    out << "  map fulltitle " << orDash(m->fullTitle) << " getall ";
    hex(out, m->getAllCommand, 1);
    out << " writeperm " << m->writePermission << " autorefresh " << m->autorefresh << " refreshfilter "
        << m->refreshFilter << " refetchonopen " << m->refetchOnOpen << " maxobjs " << m->maxObjects << " "
        << orDash(m->maxObjectsMessage) << endl;
    out << "  flags";
    // The table fixes the order of the names, so the line does not depend on the order of keys in
    // a descriptor.
    const struct {
        bool on;
        const char* name;
    } flags[] = {{m->nonpublic, "nonpublic"}, {m->autostart, "autostart"},
                 {m->addable, "addable"},     {m->clonable, "clonable"},
                 {m->removable, "removable"}, {m->movable, "movable"},
                 {m->ordered, "ordered"},     {m->refetchOnChange, "refetchonchange"},
                 {m->logStyle, "logstyle"}};
    for (const auto& f : flags)
        if (f.on)
            out << " " << f.name;
    out << endl;
    // Printed when the map takes part in a generic family in some way; a type value alone does not
    // bring the line up. The selector slot can still be null here and prints as "-".
    if (m->genericName || m->typeOnName || m->mapParent || !m->subtypes.empty()) {
        out << "  generic " << orDash(m->genericName) << " typeon ";
        slotRef(out, m->typeOnSlot);
        out << " parent " << (m->mapParent ? orDash(m->mapParent->title) : "-") << " typevalue ";
        hex(out, m->typeValue, 1);
        out << " subtypes:";
        for (CMap* s : m->subtypes)
            out << " " << orDash(s->title);
        out << endl;
    }
    return out.str();
}
