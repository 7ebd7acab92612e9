/*
 * Reads the bool, enm, tuple, set, union and object slots from descriptor nodes, places their
 * values in records and binds them to message fields. The make functions run a slot's read, which
 * keeps the field id and options. Realize then reserves the place in the record, and createPacker
 * builds the binding from the id and the member, so the offset must be settled first. Composite
 * slots hold counted references on their sub-slots and hand them to the slot master during
 * realize. A selective union keeps its selector at its own offset, which its packers and
 * convertors consult to choose an alternative, and an object slot keeps a counted nested object in
 * each record.
 */
#include "gen/slots/structured_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/connection/login_info.h"
#include "api/message/message.h"
#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "foundation/stream.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "api/object/object.h"
#include <new>

// A bit of -1 means that the whole number is the flag; createPacker tests for it before passing
// the bit on.
SBool::SBool() : bit(-1), inverted(false)
{}

void SBool::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // An id of another type is dropped, which leaves the slot without a packer.
            field = f.is('u') || f.is('b') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "bit")) {
            bit = k->intValue(-1);
        } else if (keyIs(k->name, "inv")) {
            inverted = k->intValue(0) != 0;
        } else if (keyIs(k->name, "def")) {
            // Any nonzero number is stored as 1, so the start value is a proper bool.
            start = k->intValue(0) != 0 ? 1 : 0;
        }
    }
}

Packer* SBool::createPacker()
{
    if (field.is('u')) {
        // Tested first, so that -1 is never cast and passed to a bitmask packer.
        if (bit == -1)
            return createBoolAsU32Packer(getMbr(), field.number);
        if (inverted)
            return createInvertedBitmaskPacker(getMbr(), field.number, (uint32_t)bit);
        return createBitmaskPacker(getMbr(), field.number, (uint32_t)bit);
    }
    if (field.is('b')) {
        // Inversion is tested before optional, so an inverted field gets the inverting packer
        // whether or not it is optional.
        if (inverted)
            return createInvertedBoolPacker(getMbr(), field.number);
        if (optional)
            return createOptionalBoolPacker(getMbr(), field.number);
        return createBoolPacker(getMbr(), field.number);
    }
    // Without a usable id the value lives in the record alone and is not sent or received.
    return nullptr;
}

bool SBool::packerOnDemand()
{
    // Must name the same id types as createPacker, or a packer would be promised that is not made.
    return field.is('u') || field.is('b');
}

bool SBool::realize(SlotMaster* master)
{
    // The second argument is true when the start value is something other than zero. The enm and
    // the set derive theirs in the same way.
    return placeAndBind(master, start != 0, false, readOnly, optional);
}

const char* SBool::kindName() const
{
    return "bool";
}

SBool& sbool(const char* name, const char* title)
{
    // Returned without a reference being taken here; whoever keeps the slot takes one, as
    // SUnion::add does.
    SBool* s = new SBool();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

Slot* makeBoolSlot(const JSNode* node)
{
    return readSlotOf<SBool>(node);
}

// ---- enm ---------------------------------------------------------------------------------

SEnum::SEnum() : defaultValue(0), hasDefault(false), options(0), other(nullptr), otherUnmade(false)
{}

SEnum::~SEnum()
{
    // Gives back the reference that read took.
    if (other)
        other->release();
}

void SEnum::read(const JSNode* node)
{
    ATextSlot::setup(node);
    // A key's position is its bit number: "sortbyvalue" is at index 2 and sets 1 << 2 = 4. The
    // order must agree with the flags tested elsewhere as `options & RADIO` and so on, and the
    // loop below counts six keys.
    static const char* const optionKeys[] = {"radio",     "compact",  "sortbyvalue",
                                             "noautofix", "selector", "strict"};
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') || f.is('U') || f.is('b') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "def")) {
            defaultValue = (uint32_t)k->intValue(0);
            // Remembered apart from the number, so that a default of 0 given in the descriptor
            // differs from no default at all. The ctor depends on this.
            hasDefault = true;
        } else if (keyIs(k->name, "c")) {
            // A repeated "c" replaces the earlier slot and releases it.
            Slot* s = readSlot(k, nullptr);
            if (s)
                s->retain();
            if (other)
                other->release();
            other = s;
            // Read has no result to report through, so the failure is kept here until realize can
            // refuse the slot.
            otherUnmade = !s;
        } else {
            for (uint32_t i = 0; i < 6; ++i) {
                if (!strcmp(k->name, optionKeys[i])) {
                    // A zero clears the bit again, so the last of several equal keys decides.
                    if (k->intValue(0) != 0)
                        options |= (uint8_t)(1u << i);
                    else
                        options &= (uint8_t) ~(1u << i);
                }
            }
        }
    }
}

Packer* SEnum::createPacker()
{
    // A bool field carries the number as a bool; the remaining id types that read lets through
    // travel as u32.
    if (field.is('b'))
        return createU32AsBoolPacker(getMbr(), field.number);
    if (field.valid())
        return createU32Packer(getMbr(), field.number);
    return nullptr;
}

bool SEnum::realize(SlotMaster* master)
{
    // The other-value slot reads and writes the enm's u32: any other value there
    // would be read as something it is not.
    if (otherUnmade) {
        cout << "ERROR: enm <" << orEmpty(name) << ">: its \"c\" is no slot" << endl;
        descriptorAssert("gen/slots", 3701);
        return false;
    }
    // The two slots share one place of four bytes, so the other slot must hold a plain four-byte
    // value. A set, for instance, is plain(8) and would run into the next field. The enm goes on
    // without the rejected slot.
    if (other && other->valueKind() != ValueKind::plain(4)) {
        cout << "ERROR: enm <" << (name ? name : "") << ">: other-value slot of kind " << other->kindName()
             << " cannot share its field" << endl;
        // Balances the reference taken in read; the pointer is cleared so that the destructor does
        // not release it a second time.
        other->release();
        other = nullptr;
    }
    // An other-value slot may start with a value of its own, so its presence counts like a nonzero
    // default.
    if (!placeAndBind(master, defaultValue != 0 || other, false, readOnly, optional))
        return false;
    // The other slot is not placed by the master. It takes over this offset, which is known only
    // after the placement above.
    if (other)
        other->offset = offset;
    return true;
}

void SEnum::unrealize()
{
    ATextSlot::unrealize();
    // Realize does not add the other slot to the master as a child, so it has to be told here.
    if (other)
        other->unrealize();
}

member SEnum::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SEnum::ctor(void* record)
{
    // An explicit default wins, even 0. Without one, the other slot writes its own start value to
    // the shared offset, and with neither, the initial 0 is written.
    if (!hasDefault && other) {
        other->ctor(record);
        return;
    }
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 4);
}

void SEnum::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

ValueKind SEnum::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SEnum::kindName() const
{
    return "enm";
}

Slot* makeEnumSlot(const JSNode* node)
{
    return readSlotOf<SEnum>(node);
}

// ---- tuple -------------------------------------------------------------------------------

STuple::STuple() : separator(nullptr), prefix(nullptr), separate(false), compact(false), right(true)
{}

STuple::~STuple()
{
    // Matches the reference taken for each child in read.
    for (Slot* c : children)
        c->release();
    freeText(separator);
    freeText(prefix);
}

void STuple::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                Slot* s = readSlot(e, nullptr);
                // An entry that gives no slot is skipped, so later children move up one position.
                if (s) {
                    s->retain();
                    children.push_back(s);
                }
            }
        } else if (keyIs(k->name, "sep")) {
            // Frees the text of an earlier key before replacing it, as the slot owns its copy.
            freeText(separator);
            separator = k->dupText();
        } else if (keyIs(k->name, "prefix")) {
            freeText(prefix);
            prefix = k->dupText();
        } else if (keyIs(k->name, "separate")) {
            separate = k->intValue(0) != 0;
        } else if (keyIs(k->name, "compact")) {
            compact = k->intValue(0) != 0;
        } else if (keyIs(k->name, "right")) {
            // Stores the opposite of the key: a 1 gives false and a 0 gives true, which is also
            // the value without the key. The compact pair view gets `!right`, so a 1 in the
            // descriptor arrives there as true.
            right = k->intValue(0) == 0;
        }
    }
}

bool STuple::realize(SlotMaster* master)
{
    // The tuple reserves no place of its own, as its value is made up of its children's. The index
    // test skips children that already have a place in a master, so a second realize does not add
    // them twice.
    for (Slot* c : children) {
        if (c->index == -1)
            master->addChild(this, c);
    }
    return true;
}

bool STuple::forgetChild(Slot* child)
{
    // Takes the child out of the list and gives up the tuple's reference on it.
    releaseFrom(children, child);
    return true;
}

void STuple::unrealize()
{
    ATextSlot::unrealize();
}

member STuple::getMbr()
{
    // A tuple of one passes for its child, so code that reads a value through the member finds the
    // child's. With several there is no single typed value.
    if (children.size() == 1)
        return children[0]->getMbr();
    return member(offset, nullptr);
}

bool STuple::acceptsChild(Slot* child, bool ro, bool opt)
{
    // The question goes up to the owner, so a tuple inside a selective union also refuses, and its
    // parts are bound by that union alone.
    return owner ? owner->acceptsChild(child, ro, opt) : true;
}

const char* STuple::kindName() const
{
    return "tuple";
}

int32_t STuple::textWidth()
{
    if (children.empty())
        return 0;
    // Starts with one character for each separator between the parts. Three texts of width 5, 5
    // and 10 give 2 + 20 = 22. A part that is not a text slot adds nothing.
    int32_t w = (int32_t)children.size() - 1;
    for (Slot* c : children) {
        ATextSlot* t = dynamic_cast<ATextSlot*>(c);
        w += t ? t->textWidth() : 0;
    }
    return w;
}

Slot* makeTupleSlot(const JSNode* node)
{
    return readSlotOf<STuple>(node);
}

// ---- set ---------------------------------------------------------------------------------

SSet::SSet() : columns(0), defaultBits(0), policyDefault(false), band(false), maskField{0, 0}
{}

void SSet::read(const JSNode* node)
{
    ATextSlot::setup(node);
    // A descriptor may carry two ids, one of each type, so both are collected and the choice waits
    // until the loop is over.
    FieldId bits{0, 0}, array{0, 0};
    bool compactSeen = false;
    int32_t compact = 0;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            if (f.is('u'))
                bits = f;
            else if (f.is('U'))
                array = f;
        } else if (keyIs(k->name, "maskid")) {
            FieldId f = readFieldId(k);
            maskField = f.is('u') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "def")) {
            defaultBits = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "columns")) {
            columns = k->intValue(0);
        } else if (keyIs(k->name, "compact") || keyIs(k->name, "small")) {
            compactSeen = true;
            compact = k->intValue(0);
        } else if (keyIs(k->name, "band")) {
            band = k->intValue(0) != 0;
        } else if (keyIs(k->name, "policydef")) {
            policyDefault = k->intValue(0) != 0;
        }
    }
    // The bit-set field wins; the u32 array form only stands in without one.
    field = bits.valid() ? bits : array;
    // Two columns are the default, unless a nonzero "compact" or "small" asks for 0 to stay. A
    // "columns" of 3 is kept, and a "compact" of 0 counts as not given.
    if (!(compactSeen && compact != 0) && columns == 0)
        columns = 2;
}

Packer* SSet::createPacker()
{
    // Without a mask field, 0xFFFFFFFF is passed in place of its number.
    if (field.is('u'))
        return createU32PairPacker(getMbr(), field.number, maskField.valid() ? maskField.number : 0xFFFFFFFFu,
                                   0xFFFFFFFFu);
    if (field.is('U'))
        return createU32PairArrayPacker(getMbr(), field.number);
    return nullptr;
}

bool SSet::realize(SlotMaster* master)
{
    // The names are what the set's text, list and check boxes are built from, so a set without
    // them is refused before it takes a place.
    if (!values) {
        cout << "ERROR: sset " << orEmpty(name) << " has no enum!" << endl;
        descriptorAssert("gen/slots", 3970);
        return false;
    }
    // A policy default is known only when a record is made, so it counts here as a start value
    // that may not be zero.
    return placeAndBind(master, defaultBits != 0 || policyDefault, false, readOnly, optional);
}

member SSet::getMbr()
{
    return member(offset, mbr_type_NumberPair);
}

void SSet::ctor(void* record)
{
    NumberPair p;
    p.first = defaultBits;
    // The login's policy replaces the descriptor's default, and without a login no bit is set.
    if (policyDefault) {
        LoginInfo* login = getLogin();
        p.first = login ? login->getPolicy() : 0;
    }
    // The second number holds the complement of the first. A default of 5 gives 0x00000005 and
    // 0xFFFFFFFA, so each of the 32 bits is in exactly one of the two.
    p.second = ~p.first;
    memcpy(static_cast<char*>(record) + offset, &p, sizeof p);
}

void SSet::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, sizeof(NumberPair));
}

ValueKind SSet::valueKind() const
{
    return ValueKind::plain(8);
}

const char* SSet::kindName() const
{
    return "set";
}

Slot* makeSetSlot(const JSNode* node)
{
    return readSlotOf<SSet>(node);
}

// ---- union -------------------------------------------------------------------------------

namespace {

// The selector binding: the selector, then only the sub-slots of its value.
class UnionPacker : public Packer {
public:
    // The Reference takes over the newly made selector packer; the union is a plain pointer and
    // must outlive this packer.
    UnionPacker(SUnion* u, Packer* selector) : u(u), selector(selector) {}
    void unpack(const nv::message& m, void* record) override
    {
        // Has to come first: eachChosen reads the selector back from the record, and would
        // otherwise pick the alternative of the previous message.
        selector->unpack(m, record);
        // Counts the packers that ran. The trace below also needs the selector to be in the
        // message, so a partial update without it stays quiet.
        int32_t found = 0;
        eachChosen(record, [&](Packer* p) {
            p->unpack(m, record);
            ++found;
        });
        // A value the descriptor has no case for keeps only the selector: the
        // object shows it as unknown and sends it back unchanged.
        if (!found && selector->isIn(m))
            cout << orEmpty(u->name) << " did not find mapping " << selectorOf(record) << endl;
    }
    void unpackNested(const nv::message& m, void* record) override
    {
        // The same order as in unpack, for the same reason.
        selector->unpackNested(m, record);
        eachChosen(record, [&](Packer* p) { p->unpackNested(m, record); });
    }
    void pack(nv::message& m, const void* record) override
    {
        selector->pack(m, record);
        // Values left in the record by alternatives that are not chosen are not written.
        eachChosen(record, [&](Packer* p) { p->pack(m, record); });
    }
    bool isIn(const nv::message& m) override { return selector->isIn(m); }
    void clear(nv::message& m) override
    {
        // The message may hold fields of any alternative, so they are cleared without looking at a
        // selector.
        selector->clear(m);
        for (Slot* c : u->children)
            if (Packer* p = c->getPacker())
                p->clear(m);
    }
    // To its callers the union's value is the selector, so both value calls go to the selector's
    // packer.
    void setValue(void* record, const void* value) override { selector->setValue(record, value); }
    void getValue(const void* record, void* value) override { selector->getValue(record, value); }

private:
    uint32_t selectorOf(const void* record)
    {
        uint32_t v;
        memcpy(&v, static_cast<const char*>(record) + u->offset, 4);
        return v;
    }
    template <class F>
    void eachChosen(const void* record, F f)
    {
        // Alternatives may share a selector value: with selectors 1, 1 and 2, a stored 1 runs the
        // first two. The loop stops at the shorter of the two lists.
        uint32_t v = selectorOf(record);
        for (uint32_t i = 0; i < u->children.size() && i < u->selectors.size(); ++i) {
            Packer* p = u->children[i]->getPacker();
            if (u->selectors[i] == v && p)
                f(p);
        }
    }

    SUnion* u;
    Reference<Packer> selector;
};

// "single": the alternatives are told apart by which of their fields is present;
// the selector holds the position of the one that was.
class SingleUnionPacker : public Packer {
public:
    explicit SingleUnionPacker(SUnion* u) : u(u) {}
    void unpack(const nv::message& m, void* record) override
    {
        // The first alternative present in the message wins and later ones are not looked at. If
        // the third is the first one found, 2 is stored. When none is present, the record keeps
        // its values and its selector.
        for (uint32_t i = 0; i < u->children.size(); ++i) {
            Packer* p = u->children[i]->getPacker();
            if (p && p->isIn(m)) {
                p->unpack(m, record);
                memcpy(static_cast<char*>(record) + u->offset, &i, 4);
                return;
            }
        }
    }
    void pack(nv::message& m, const void* record) override
    {
        uint32_t at;
        memcpy(&at, static_cast<const char*>(record) + u->offset, 4);
        // A position past the end means that nothing is chosen, as with the default set in
        // realize, and the message is left as it is.
        if (at >= u->children.size())
            return;
        // The receiver goes by which fields are present, so the others are removed. This comes
        // before packing, because an alternative that shares a field with the chosen one would
        // otherwise erase what was just written.
        for (uint32_t i = 0; i < u->children.size(); ++i) {
            Packer* p = u->children[i]->getPacker();
            if (p && i != at)
                p->clear(m);
        }
        if (Packer* p = u->children[at]->getPacker())
            p->pack(m, record);
    }
    bool isIn(const nv::message& m) override
    {
        for (Slot* c : u->children)
            if (c->getPacker() && c->getPacker()->isIn(m))
                return true;
        return false;
    }
    void clear(nv::message& m) override
    {
        for (Slot* c : u->children)
            if (Packer* p = c->getPacker())
                p->clear(m);
    }
    void setValue(void* record, const void* value) override
    {
        memcpy(static_cast<char*>(record) + u->offset, value, 4);
    }
    void getValue(const void* record, void* value) override
    {
        memcpy(value, static_cast<const char*>(record) + u->offset, 4);
    }

private:
    SUnion* u;
};

}  // namespace

SUnion::SUnion()
    : selective(false), single(false), defaultSelector(-1), resolveAddress(false), strict(false)
{}

SUnion::~SUnion()
{
    // Gives back the references taken by read and by add.
    for (Slot* c : children)
        c->release();
}

void SUnion::read(const JSNode* node)
{
    ATextSlot::setup(node);
    // Kept aside because "mapping" may stand before or after "c"; the values are paired with the
    // children after the loop.
    vector<uint32_t> mapping;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                Slot* s = readSlot(e, nullptr);
                if (s) {
                    s->retain();
                    children.push_back(s);
                }
            }
        } else if (keyIs(k->name, "mapping")) {
            mapping.clear();
            for (const JSNode* e = k->firstChild(); e; e = e->next)
                mapping.push_back((uint32_t)e->intValue(0));
        } else if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') || f.is('b') ? f : FieldId{0, 0};
            // A usable id turns the union into a selective one, with a selector stored in the
            // record.
            if (field.valid())
                selective = true;
        } else if (keyIs(k->name, "single")) {
            single = k->intValue(0) != 0;
            if (single)
                selective = true;
        } else if (keyIs(k->name, "def")) {
            // A -1 stands for no default, and realize replaces it.
            defaultSelector = k->intValue(-1);
        } else if (keyIs(k->name, "resolvaddr")) {
            resolveAddress = k->intValue(0) != 0;
        } else if (keyIs(k->name, "strict")) {
            strict = k->intValue(0) != 0;
        }
    }
    // Children beyond the mapping use their own position. Three children with a mapping of 5 and 7
    // get the selectors 5, 7 and 2.
    selectors.clear();
    for (uint32_t i = 0; i < children.size(); ++i)
        selectors.push_back(i < mapping.size() ? mapping[i] : i);
}

SUnion& SUnion::add(uint32_t selectorValue, Slot& slot)
{
    // The union takes its own reference, so a slot fresh from a builder can be passed directly.
    slot.retain();
    children.push_back(&slot);
    selectors.push_back(selectorValue);
    return *this;
}

SUnion& SUnion::add(Slot& slot)
{
    // Uses the next position as the selector value: the third slot added gets 2.
    return add(selectors.size(), slot);
}

Packer* SUnion::createPacker()
{
    // An id comes before "single": with both, the selector travels in its own field.
    if (field.is('b'))
        return new UnionPacker(this, createU32AsBoolPacker(getMbr(), field.number));
    if (field.is('u'))
        return new UnionPacker(this, createU32Packer(getMbr(), field.number));
    if (single)
        return new SingleUnionPacker(this);
    return nullptr;
}

bool SUnion::realize(SlotMaster* master)
{
    // One past the last position: with two children and no mapping the default is 2, which no
    // alternative has, so a new record has nothing chosen.
    if (defaultSelector == -1)
        defaultSelector = (int32_t)children.size();
    if (selective && !field.valid()) {
        // "single" tells the alternatives apart by their fields: each needs one.
        for (Slot* c : children) {
            // Checked before anything is placed, so a refused union leaves the master untouched.
            if (!c->field.valid()) {
                descriptorAssert("gen/slots", 4314);
                return false;
            }
        }
    }
    // Only a selective union has a value of its own to place. The second argument is true because
    // the ctor must write the selector.
    if (selective && !placeAndBind(master, true, false, readOnly, optional))
        return false;
    // The sub-slots place their values and make their packers like any slot; a
    // selective union keeps their bindings to itself (acceptsChild).
    for (Slot* c : children) {
        if (c->index == -1)
            master->addChild(this, c);
    }
    return true;
}

bool SUnion::forgetChild(Slot* child)
{
    // The selector values stay paired with the alternatives that remain.
    for (uint32_t i = 0; i < children.size(); ++i) {
        // The selector is erased while the child is still in the list, since its index is lost
        // once releaseFrom has removed it.
        if (children[i] == child) {
            if (i < selectors.size())
                selectors.erase(selectors.begin() + i);
            break;
        }
    }
    releaseFrom(children, child);
    return true;
}

void SUnion::unrealize()
{
    ATextSlot::unrealize();
}

member SUnion::getMbr()
{
    // The value is the four-byte selector, or, without one, a bare place with no type.
    return selective ? member(offset, mbr_type_generic(4)) : member(offset, nullptr);
}

void SUnion::ctor(void* record)
{
    // Realize has by then replaced the -1, so the selector written here is a given default or the
    // number of children.
    uint32_t v = (uint32_t)defaultSelector;
    memcpy(static_cast<char*>(record) + offset, &v, 4);
}

void SUnion::copy(void* record, const void* source)
{
    // Without a selector there are no four bytes of the union's own here, and the sub-slots copy
    // their values themselves.
    if (selective)
        memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

bool SUnion::acceptsChild(Slot*, bool, bool)
{
    // If the sub-slots were bound outside as well, their fields would be read and written whatever
    // the selector says.
    return !selective;
}

ValueKind SUnion::valueKind() const
{
    return selective ? ValueKind::plain(4) : ValueKind::none();
}

const char* SUnion::kindName() const
{
    return "union";
}

int32_t SUnion::textWidth()
{
    // At least 5, otherwise the widest alternative, as one is shown at a time: widths 3 and 12
    // give 12.
    int32_t w = 5;
    for (Slot* c : children) {
        ATextSlot* t = dynamic_cast<ATextSlot*>(c);
        if (t && t->textWidth() > w)
            w = t->textWidth();
    }
    return w;
}

int32_t SUnion::chosen(const void* record) const
{
    if (!selective)
        return -1;
    // Returns the position, not the selector value. With selectors 4 and 9, a stored 9 gives 1. A
    // -1 means that there is no selector or no matching case.
    uint32_t v;
    memcpy(&v, static_cast<const char*>(record) + offset, 4);
    for (uint32_t i = 0; i < selectors.size(); ++i)
        if (selectors[i] == v)
            return (int32_t)i;
    return -1;
}

member SUnion::childMember(Slot* child)
{
    // With the union at 16, a child at 20 becomes a member at 4. A child before the union keeps
    // its record offset, and createConvertor handles that case for a selective union.
    member m = child->getMbr();
    // The union's own value is the selector (or, without one, the record start).
    return m.offset >= offset ? member::rebase(m, offset) : m;
}

Slot* makeUnionSlot(const JSNode* node)
{
    return readSlotOf<SUnion>(node);
}

// ---- object ------------------------------------------------------------------------------

namespace {

// The nested object as a nested message at the id, or, without one, as fields of the
// owner's own message.
class ObjectPacker : public Packer {
public:
    // A key of kNoField selects the form without a message of its own. The slot is a plain pointer
    // and must outlive the packer.
    ObjectPacker(SObject* s, uint32_t key) : s(s), key(key) {}
    void unpack(const nv::message& m, void* record) override
    {
        IObject* o = s->nested(record);
        GenericPacker* p = s->itemType->packer;
        if (!o || !p)
            return;
        if (key == kNoField) {
            p->unpack(m, o->record());
        } else {
            // If the message lacks the nested one, the nested object stays as it is and no change
            // is announced.
            if (!m.hasItem(key))
                return;
            p->unpack(m.getMessage(key, nv::message()), o->record());
        }
        // Forms showing the nested object follow it through its owner.
        s->nestedOwner->changed(o);
    }
    void pack(nv::message& m, const void* record) override
    {
        IObject* o = s->nested(record);
        GenericPacker* p = s->itemType->packer;
        if (!o || !p)
            return;
        if (key == kNoField) {
            p->pack(m, o->record());
            return;
        }
        // Fields of the nested message this type does not know stay as they came.
        nv::message nested = m.getMessage(key, nv::message());
        // Packs into a local message, which has to be set back at the key to take effect.
        p->pack(nested, o->record());
        m.setMessage(key, nested);
    }
    // Without an id there is no single field to look for, so the answer is false even if some
    // nested fields are present.
    bool isIn(const nv::message& m) override { return key != kNoField && m.hasItem(key); }
    void clear(nv::message& m) override
    {
        // The fields then belong to the owner's message, and there is no item of this slot's own
        // to remove.
        if (key == kNoField)
            return;
        m.removeItem(key);
        listUnset(m, key);
    }
    // Both value calls do nothing: the slot holds a reference to an object, not bytes that could
    // be copied in or out.
    void setValue(void*, const void*) override {}
    void getValue(const void*, void*) override {}

private:
    SObject* s;
    uint32_t key;
};

}  // namespace

SObject::SObject() : itemType(new CType()), nestedOwner(new NestedObjectOwner())
{}

SObject::~SObject()
{
    // The nested type was made in the constructor and belongs to this slot.
    delete itemType;
}

void SObject::read(const JSNode* node)
{
    Slot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                // An entry gives a slot or a condition. Starting from null lets an entry that
                // gives neither be ignored.
                SlotCondition* condition = nullptr;
                Slot* s = readSlot(e, &condition);
                if (s)
                    itemType->add(*s);
                else if (condition)
                    itemType->add(*condition);
            }
        } else if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('m') ? f : FieldId{0, 0};
        }
    }
}

SObject& SObject::id(uint32_t messageId)
{
    field = FieldId{'m', messageId};
    return *this;
}

Packer* SObject::createPacker()
{
    // The key combines the field number with the message type tag. Without an id, the packer works
    // on the owner's message directly.
    return new ObjectPacker(this, field.is('m') ? nv::keyOf(field.number, TAG_MESSAGE) : kNoField);
}

bool SObject::realize(SlotMaster* master)
{
    // The nested type packs with the owner's path, so that its fields have a packer.
    CType* ownerType = master->type();
    // The path is borrowed from the owner's type, hence ownsPath is false. A path the nested type
    // already has is kept.
    if (ownerType && ownerType->path && !itemType->path) {
        itemType->path = ownerType->path;
        itemType->ownsPath = false;
    }
    // Comes after the path is set, because the nested fields' bindings depend on it.
    itemType->resolve();
    // True when the master is the owner type itself rather than some other slot master. The ctor
    // relies on it before treating a record as an object.
    recordsAreObjects = ownerType && static_cast<SlotMaster*>(ownerType) == master;
    return placeAndBind(master, true, true, false, false);
}

member SObject::getMbr()
{
    return member(offset, mbr_type_generic(sizeof(Reference<IBase>)));
}

IObject* SObject::nested(const void* record) const
{
    // Returns a borrowed pointer: the reference in the record keeps the object alive.
    return reinterpret_cast<const Reference<IObject>*>(static_cast<const char*>(record) + offset)->get();
}

void SObject::ctor(void* record)
{
    // The record's memory is raw here, so the reference is constructed in place before it is
    // assigned. Each record gets a nested object of its own.
    Reference<IObject>* r = new (static_cast<char*>(record) + offset) Reference<IObject>();
    *r = itemType->createObject();
    // The record of a type's own object starts with that object.
    nestedOwner->own(r->get(), recordsAreObjects ? static_cast<IObject*>(record) : nullptr);
}

void SObject::dtor(void* record)
{
    Reference<IObject>* r = reinterpret_cast<Reference<IObject>*>(static_cast<char*>(record) + offset);
    // Has to come before the reference goes, since that may destroy the nested object.
    if (r->get())
        nestedOwner->disown(r->get());
    // Ends the reference made by placement new; the memory itself belongs to the record and is not
    // freed here.
    r->~Reference();
}

void SObject::copy(void* record, const void* source)
{
    IObject* to = nested(record);
    IObject* from = nested(source);
    // Copying an object onto itself is skipped, and so is the change notice.
    if (!to || !from || to == from)
        return;
    // Copies the values one by one instead of the reference, so that the two records do not end up
    // sharing one nested object. Slots without a value have nothing to copy.
    for (Slot* s : itemType->slots)
        if (s && s->valueKind().hasValue())
            s->copy(to->record(), from->record());
    // Told once, after the values are in place, so that forms do not see a half-copied object.
    nestedOwner->changed(to);
}

ValueKind SObject::valueKind() const
{
    // Marks the value as a counted reference, which must go through ctor, dtor and copy rather
    // than being moved as bytes.
    return ValueKind::reference();
}

const char* SObject::kindName() const
{
    return "object";
}

Slot* makeObjectSlot(const JSNode* node)
{
    return readSlotOf<SObject>(node);
}
