/*
 * Implements slots that lean on other slots: an alias reads another slot's value through a shared
 * offset, prefix, opt and not hold one inner slot, concat joins two texts, and filter picks table
 * rows; packet and objtype show a string and the object's type. A descriptor is read first;
 * realize then resolves names, places a flag where the kind has one and adds the inner slot after
 * it. Later, convertors, columns, views and packers are mostly built by asking the inner or target
 * slot for its own and wrapping it. A wrapper counts one reference to its inner slot and releases
 * it in its destructor.
 */
#include "gen/slots/wrapper_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/message/message.h"
#include "api/object/object.h"
#include "api/packer/packers.h"
#include "foundation/enum.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/object_type_convertor.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"
#include "gen/slots/slot_columns.h"
#include "gen/type/slot_condition.h"
#include "api/tablepane/table_pane.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_column.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

SAlias::SAlias(bool c) : column(c), target(nullptr)
{}

bool SAlias::realize(SlotMaster* master)
{
    // Lookups pass over aliases, so the target is the real slot of the same name.
    Slot* t = master->slot(name);
    if (!t) {
        cout << "ERROR: no original for alias <" << (name ? name : "") << ">" << endl;
        return false;
    }
    // Slots are placed in order: a target after the alias has no place yet, and its
    // offset (0) would be the object's header.
    CType* type = master->type();
    // Only checked when the alias sits directly in the type: in another master, such as a list's
    // element records, a small offset can be a real place.
    if (type && static_cast<SlotMaster*>(type) == master && t->offset < CType::headerSize()) {
        cout << "ERROR: alias <" << name << "> comes before its original" << endl;
        return false;
    }
    // Set before shareOffset so that getMbr and valueKind already answer for the target during
    // that call, and cleared again if it fails, so an alias that shares no offset keeps no target.
    target = t;
    if (!type || !type->shareOffset(this, t)) {
        target = nullptr;
        return false;
    }
    // The alias's own postfix wins; otherwise it takes a copy of the target's, so each slot has
    // its own text.
    if (!postfix && t->postfix)
        postfix = dupText(t->postfix);
    if (!column)
        master->addPair(this, t);
    return true;
}

bool SAlias::refersTo(const Slot* other) const
{
    return target == other;
}

void SAlias::unrealize()
{
    Slot::unrealize();
}

member SAlias::getMbr()
{
    return target ? target->getMbr() : Slot::getMbr();
}

string SAlias::valueText(const void* record)
{
    return target ? target->valueText(record) : string();
}

bool SAlias::isHiddenFromLookup()
{
    return true;
}

ValueKind SAlias::valueKind() const
{
    // Before realization an alias holds nothing; then it reads its target's value.
    return target ? target->valueKind() : ValueKind::none();
}

const char* SAlias::kindName() const
{
    return column ? "columnalias" : "alias";
}

ITableColumn* SAlias::createTableColumn()
{
    // A second column of the same value, under the alias's own title and width.
    return column && target ? target->createTableColumn() : nullptr;
}

IFilter* SAlias::createFilterFor(IEnum* names)
{
    return column && target ? target->createFilter(names) : nullptr;
}

IView* SAlias::createView(Skin* skin, IObject* object, bool readOnly)
{
    if (column || !target)
        return nullptr;
    IView* v = target->createView(skin, object, readOnly);
    if (!v)
        descriptorAssert("gen/slots", 8972);
    return v;
}

Slot* makeAliasSlot(const JSNode* node)
{
    SAlias* s = new SAlias(false);
    s->setup(node);
    return s;
}

Slot* makeColumnAliasSlot(const JSNode* node)
{
    SAlias* s = new SAlias(true);
    s->setup(node);
    return s;
}

// ---- shared ------------------------------------------------------------------------------

namespace {

// The inner slot of a wrapper: "c" as one descriptor or an array's first element.
Slot* readInner(const JSNode* k)
{
    const JSNode* first = k->kind == JS_ARRAY ? k->firstChild() : k;
    Slot* s = first ? readSlot(first, nullptr) : nullptr;
    // The caller owns this reference and gives it back when the wrapper drops the slot. An empty
    // array yields null, so a wrapper may end up with no inner slot.
    if (s)
        s->retain();
    return s;
}

bool setInnerOnce(Slot*& held, Slot& slot, int line)
{
    if (held) {
        descriptorAssert("gen/slots", line);
        // Taking and giving back one reference frees a fresh slot that nobody holds, while a slot
        // held elsewhere only returns to its former count. The first inner slot stays.
        slot.retain();
        slot.release();
        return false;
    }
    slot.retain();
    held = &slot;
    return true;
}

// A member of the inner value seen from the wrapper's own value; none when the inner
// value does not lie after it.
member relativeTo(Slot* inner, uint32_t base)
{
    member m = inner->getMbr();
    // With the wrapper at offset 40 and the inner value at 44, the result lies 4 bytes in. An
    // inner value below 40 cannot be reached from the wrapper's value, so callers must handle a
    // member without a type.
    if (!m.type || m.offset < base)
        return member();
    return member::rebase(m, base);
}

uint8_t& byteAt(void* record, uint32_t offset)
{
    return static_cast<uint8_t*>(record)[offset];
}

IConvertor* withPostfix(Slot* s, IConvertor* c)
{
    // No convertor or an empty postfix leaves c as it is; otherwise a space comes first, so the
    // postfix "s" is appended as " s".
    if (!c || !s->postfix || !*s->postfix)
        return c;
    string text(" ");
    text += s->postfix;
    return postfixConvertor(c, text);
}

}  // namespace

// ---- prefix ------------------------------------------------------------------------------

SPrefix::SPrefix() : innerSlot(nullptr)
{}

SPrefix::~SPrefix()
{
    if (innerSlot)
        innerSlot->release();
}

void SPrefix::read(const JSNode* node)
{
    AFieldSlot::setup(node);
    // The first "c" that yields a slot is kept; later ones are not even read, so no second
    // reference is taken.
    for (const JSNode* k = node->firstChild(); k; k = k->next)
        if (k->name && keyIs(k->name, "c") && !innerSlot)
            innerSlot = readInner(k);
}

SPrefix& SPrefix::inner(Slot& slot)
{
    setInnerOnce(innerSlot, slot, 7628);
    return *this;
}

bool SPrefix::realize(SlotMaster* master)
{
    // A slot that already has an index has been added before and must not be added twice. Nothing
    // is placed for the prefix itself.
    if (innerSlot && innerSlot->index == -1)
        master->addChild(this, innerSlot);
    return true;
}

bool SPrefix::forgetChild(Slot*)
{
    return false;  // it shows nothing but its inner value
}

IConvertor* SPrefix::createConvertor()
{
    IConvertor* c = innerSlot ? innerSlot->convertor() : nullptr;
    if (!c)
        return nullptr;
    AFieldSlot* f = dynamic_cast<AFieldSlot*>(innerSlot);
    // The prefix keeps no value: its value is the record, the inner one lies in it.
    return prefixConvertor(innerSlot->getMbr(), c, string(orEmpty(name)), f && f->optional);
}

ITableColumn* SPrefix::createTableColumn()
{
    return nullptr;
}

const char* SPrefix::kindName() const
{
    return "prefix";
}

Slot* makePrefixSlot(const JSNode* node)
{
    return readSlotOf<SPrefix>(node);
}

// ---- opt ---------------------------------------------------------------------------------

namespace {

// "opt" without an id of its own: the flag says whether the inner field came, and
// only a given value goes back.
class OptPacker : public Packer {
public:
    explicit OptPacker(SOpt* o) : o(o) {}
    void unpack(const nv::message& m, void* record) override
    {
        Packer* p = inner();
        if (!p)
            return;
        bool in = p->isIn(m);
        // The flag byte has three states: 0 for no value, 1 for a value that counts as given, 2
        // for one filled in by unpackNested. When the field is absent the inner bytes keep what
        // they held, so readers must look at the flag first.
        byteAt(record, o->offset) = in ? 1 : 0;
        if (in)
            p->unpack(m, record);
    }
    void unpackNested(const nv::message& m, void* record) override
    {
        Packer* p = inner();
        // A nested message only fills a gap: with the flag at 1 or 2 the value stays. Writing 2
        // instead of 1 keeps the filled-in value from going back, as pack and getValue act on 1
        // alone.
        if (p && byteAt(record, o->offset) == 0 && p->isIn(m)) {
            byteAt(record, o->offset) = 2;
            p->unpack(m, record);
        }
    }
    void pack(nv::message& m, const void* record) override
    {
        Packer* p = inner();
        if (!p)
            return;
        // Any other state clears the field, so a message used before does not carry a stale value.
        if (static_cast<const uint8_t*>(record)[o->offset] == 1)
            p->pack(m, record);
        else
            p->clear(m);
    }
    bool isIn(const nv::message& m) override { return inner() && inner()->isIn(m); }
    void clear(nv::message& m) override
    {
        if (inner())
            inner()->clear(m);
    }
    void setValue(void* record, const void* value) override
    {
        if (!inner())
            return;
        inner()->setValue(record, value);
        // Raised after the inner value is stored; it also turns a filled-in 2 into 1, so the value
        // is now sent.
        byteAt(record, o->offset) = 1;
    }
    void getValue(const void* record, void* value) override
    {
        if (inner() && static_cast<const uint8_t*>(record)[o->offset] == 1)
            inner()->getValue(record, value);
    }

private:
    // Asked for on each call, because SOpt::realize makes this packer before it adds the inner
    // slot, which may have no packer until then.
    Packer* inner() { return o->innerSlot ? o->innerSlot->getPacker() : nullptr; }
    SOpt* o;
};

}  // namespace

SOpt::SOpt() : innerSlot(nullptr), defaultOn(false), showDefault(false), acceptChildren(true), inverted(false)
{}

SOpt::~SOpt()
{
    if (innerSlot)
        innerSlot->release();
}

void SOpt::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "c")) {
            if (!innerSlot)
                innerSlot = readInner(k);
        } else if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // An id of another type is dropped, which moves the slot to the other mode, where the
            // flag follows the inner field's presence.
            field = f.is('b') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "inv")) {
            inverted = k->intValue(0) != 0;
        } else if (keyIs(k->name, "def")) {
            defaultOn = k->intValue(0) != 0;
        } else if (keyIs(k->name, "showdef")) {
            showDefault = k->intValue(0) != 0;
        }
    }
}

SOpt& SOpt::inner(Slot& slot)
{
    setInnerOnce(innerSlot, slot, 7761);
    return *this;
}

Packer* SOpt::createPacker()
{
    // Uses offset, so the slot must be placed first. With a bool field of its own only the flag
    // travels here and the inner value is left to its own slot; without one OptPacker handles
    // both.
    member flag(offset, mbr_type_generic(1));
    if (field.is('b'))
        return inverted ? createInvertedBoolPacker(flag, field.number) : createBoolPacker(flag, field.number);
    return new OptPacker(this);
}

bool SOpt::realize(SlotMaster* master)
{
    if (!field.valid()) {
        // The flag is then the inner field's presence: the inner slot must bind one.
        if (!innerSlot || !innerSlot->field.valid()) {
            descriptorAssert("gen/slots", 7777);
            return false;
        }
        // acceptsChild answers no from here on, since OptPacker already runs the inner packer;
        // bound on its own as well, the inner value would be sent without regard to the flag.
        acceptChildren = false;
    }
    // Two bytes with "showdef", else one; valueKind and copy repeat this size and must change with
    // it.
    if (!master->placeSlot(this, showDefault ? 2 : 1, defaultOn, false))
        return false;
    setPacker(createPacker());
    master->bindSlot(this, false, false);
    // Added only after the flag has its place, so that the inner value lies behind it; innerMember
    // finds nothing for a value in front of the flag.
    if (innerSlot && innerSlot->index == -1)
        master->addChild(this, innerSlot);
    return true;
}

bool SOpt::forgetChild(Slot*)
{
    return false;  // its presence is that of its inner value
}

member SOpt::getMbr()
{
    return member(offset, mbr_type_generic(1));
}

member SOpt::innerMember()
{
    return innerSlot ? relativeTo(innerSlot, offset) : member();
}

void SOpt::ctor(void* record)
{
    byteAt(record, offset) = defaultOn ? 1 : 0;
}

void SOpt::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, showDefault ? 2 : 1);
}

bool SOpt::acceptsChild(Slot* child, bool ro, bool opt)
{
    if (!acceptChildren)
        return false;
    return owner ? owner->acceptsChild(child, ro, opt) : true;
}

ValueKind SOpt::valueKind() const
{
    return ValueKind::plain(showDefault ? 2 : 1);
}

const char* SOpt::kindName() const
{
    return "opt";
}

string SOpt::valueText(const void* record)
{
    // Only 0 means no text: a value filled in from a nested message, flag 2, is shown although it
    // is not sent.
    if (!innerSlot || static_cast<const uint8_t*>(record)[offset] == 0)
        return string();
    return innerSlot->valueText(record);
}

IConvertor* SOpt::createConvertor()
{
    IConvertor* c = innerSlot ? innerSlot->convertor() : nullptr;
    // The convertor is handed the address of the flag, so it needs the inner value's distance from
    // the flag and not its record offset.
    member m = innerMember();
    if (!c || !m.type)
        return nullptr;
    return optionalConvertor(m, c, false);
}

ITableColumn* SOpt::createTableColumn()
{
    ITableColumn* inner = innerSlot ? innerSlot->createTableColumn() : nullptr;
    if (!inner)
        return nullptr;
    return flagGatedColumn(getMbr(), inner);
}

IFilter* SOpt::createFilterFor(IEnum* names)
{
    IFilter* inner = innerSlot ? innerSlot->createFilter(names) : nullptr;
    return inner ? optionalFilter(getMbr(), inner) : nullptr;
}

IView* SOpt::makeView(Skin* skin, IObject* object, bool ro, Reference<IView>* innerView)
{
    Skin* entry = skinEntry(skin);
    if (!innerSlot || !shownBy(entry, true))
        return nullptr;
    void* flag = Slot::valueIn(object);
    if (viewReadOnly(entry, ro)) {
        IConvertor* c = convertor();
        if (!c) {
            descriptorAssert("gen/slots", 7799);
            return nullptr;
        }
        IConvertor* shown = withPostfix(innerSlot, c);
        return unsetDisplayView(viewLabel(entry), flag, shown, (uint32_t)textWidth());
    }
    Reference<IView> inner(innerSlot->createView(skin, object, false));
    if (!inner)
        return nullptr;
    if (innerView)
        *innerView = inner;
    Reference<IConvertor> defaultText;
    if (showDefault && convertor())
        defaultText = convertor();
    return defaultValueView(static_cast<unsigned char*>(flag), viewLabel(entry), inner.get(),
                            string(orEmpty(innerSlot->postfix)), defaultText.get());
}

IView* SOpt::createView(Skin* skin, IObject* object, bool ro)
{
    return makeView(skin, object, ro, nullptr);
}

IView* SOpt::createRegisteredView(Skin* skin, IViewHost*, IObject* object, bool ro, Views& views)
{
    Reference<IView> inner;
    Reference<IView> view(makeView(skin, object, ro, &inner));
    if (!view)
        return nullptr;
    // The inner slot's view is the form's view of the inner slot too.
    if (inner)
        views.add(innerSlot, inner.get());
    views.add(this, view.get());
    // The local reference ends here, so the pointer is given out only if views holds this very
    // view under the slot's index; otherwise the caller would get an object already released.
    return views.at(index) == view.get() ? view.get() : nullptr;
}

Slot* makeOptSlot(const JSNode* node)
{
    return readSlotOf<SOpt>(node);
}

// ---- not ---------------------------------------------------------------------------------

namespace {

// The negation flag and the inner field, packed and unpacked together.
class NotPacker : public Packer {
public:
    NotPacker(SNot* n, Packer* flag) : n(n), flag(flag) {}
    void unpack(const nv::message& m, void* record) override
    {
        flag->unpack(m, record);
        if (Packer* p = inner())
            p->unpack(m, record);
    }
    void unpackNested(const nv::message& m, void* record) override
    {
        flag->unpackNested(m, record);
        if (Packer* p = inner())
            p->unpackNested(m, record);
    }
    void pack(nv::message& m, const void* record) override
    {
        flag->pack(m, record);
        if (Packer* p = inner())
            p->pack(m, record);
    }
    bool isIn(const nv::message& m) override { return flag->isIn(m) || (inner() && inner()->isIn(m)); }
    void clear(nv::message& m) override
    {
        flag->clear(m);
        if (Packer* p = inner())
            p->clear(m);
    }
    // The slot's own value is the flag alone; the inner slot sets and gets its value through its
    // own packer.
    void setValue(void* record, const void* value) override { flag->setValue(record, value); }
    void getValue(const void* record, void* value) override { flag->getValue(record, value); }

private:
    Packer* inner() { return n->innerSlot ? n->innerSlot->getPacker() : nullptr; }
    SNot* n;
    // Counted here, since the slot itself keeps only the NotPacker once there is an inner field.
    Reference<Packer> flag;
};

}  // namespace

SNot::SNot() : innerSlot(nullptr)
{}

SNot::~SNot()
{
    if (innerSlot)
        innerSlot->release();
}

void SNot::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "c")) {
            if (!innerSlot)
                innerSlot = readInner(k);
        } else if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('b') ? f : FieldId{0, 0};
        }
    }
}

SNot& SNot::inner(Slot& slot)
{
    setInnerOnce(innerSlot, slot, 7914);
    return *this;
}

Packer* SNot::createPacker()
{
    if (!field.is('b'))
        return nullptr;
    Packer* flag = createBoolPacker(getMbr(), field.number);
    // With an inner field, the two travel as one.
    return innerSlot && innerSlot->field.valid() ? new NotPacker(this, flag) : flag;
}

bool SNot::realize(SlotMaster* master)
{
    // Without its own field the negation could not be sent; the inner value alone
    // would lose it silently.
    if (!field.is('b')) {
        cout << "ERROR: not <" << orEmpty(name) << "> has no id" << endl;
        return false;
    }
    // The flag is placed before createPacker, which builds on its offset, and before the inner
    // slot, which relativeTo expects at a higher offset.
    if (!master->placeSlot(this, 1, false, false))
        return false;
    setPacker(createPacker());
    master->bindSlot(this, readOnly, optional);
    if (innerSlot && innerSlot->index == -1)
        master->addChild(this, innerSlot);
    return true;
}

bool SNot::forgetChild(Slot*)
{
    return false;  // it negates nothing but its inner value
}

member SNot::getMbr()
{
    return member(offset, mbr_type_generic(1));
}

void SNot::ctor(void* record)
{
    byteAt(record, offset) = 0;
}

void SNot::copy(void* record, const void* source)
{
    byteAt(record, offset) = static_cast<const uint8_t*>(source)[offset];
}

bool SNot::acceptsChild(Slot*, bool, bool)
{
    // Refused for the inner slot, whose value NotPacker already moves together with the flag.
    return false;
}

ValueKind SNot::valueKind() const
{
    return ValueKind::plain(1);
}

const char* SNot::kindName() const
{
    return "not";
}

IConvertor* SNot::createConvertor()
{
    if (!innerSlot)
        return boolConvertor(0);
    IConvertor* c = innerSlot->convertor();
    // Both members are distances from the flag: it lies at 0 itself, and an inner value placed 4
    // bytes further on is found at 4. Without an inner slot the flag is shown alone.
    member m = relativeTo(innerSlot, offset);
    if (!c || !m.type) {
        descriptorAssert("gen/slots", 7941);
        return nullptr;
    }
    return doubleFieldConvertor(member(0, mbr_type_generic(1)), boolConvertor(2), m, c, string());
}

ITableColumn* SNot::createTableColumn()
{
    ITableColumn* inner = innerSlot ? innerSlot->createTableColumn() : nullptr;
    if (!inner)
        return textColumn(getMbr(), boolConvertor(0), true);
    // Columns read from the start of the record, so the flag keeps its record offset here, unlike
    // in createConvertor.
    return joinedColumn(textColumn(getMbr(), boolConvertor(2), true), inner, string());
}

IFilter* SNot::createFilterFor(IEnum* names)
{
    // The inner value's filter; the negation is shown in the text, not filtered on.
    return innerSlot ? innerSlot->createFilter(names) : boolFilter(getMbr(), false);
}

IView* SNot::createView(Skin* skin, IObject* object, bool ro)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    bool* flag = static_cast<bool*>(Slot::valueIn(object));
    if (viewReadOnly(entry, ro))
        return genericTextView(entry, object, true);
    if (!innerSlot)
        return notView(viewLabel(entry), flag);
    Reference<IView> inner(innerSlot->createView(skin, object, false));
    if (!inner)
        return nullptr;
    return notView(flag, inner.get());
}

Slot* makeNotSlot(const JSNode* node)
{
    return readSlotOf<SNot>(node);
}

// ---- concat ------------------------------------------------------------------------------

SConcat::SConcat() : first{nullptr, nullptr}, second{nullptr, nullptr}, separator(nullptr), type(nullptr)
{}

SConcat::~SConcat()
{
    for (Part* p : {&first, &second}) {
        freeText(p->name);
        if (p->slot)
            p->slot->release();
    }
    freeText(separator);
}

void SConcat::read(const JSNode* node)
{
    Slot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        // A repeated key replaces the earlier part, so its text and slot are let go first. A
        // string names a slot of the type, an object describes one in place, and anything else
        // leaves the part empty.
        Part* p = keyIs(k->name, "first") ? &first : keyIs(k->name, "second") ? &second : nullptr;
        if (p) {
            freeText(p->name);
            p->name = nullptr;
            if (p->slot)
                p->slot->release();
            p->slot = nullptr;
            if (k->kind == JS_STRING)
                p->name = k->dupText();
            else if (k->kind == JS_OBJECT)
                p->slot = readInner(k);
        } else if (keyIs(k->name, "sep")) {
            freeText(separator);
            separator = k->dupText();
        }
    }
}

Slot* SConcat::partSlot(const Part& part)
{
    if (part.slot)
        return part.slot;
    // Looked up afresh each time, so a part may name a slot that is declared later. Before realize
    // sets type, a named part counts as missing and gives an empty text.
    return part.name && type ? type->slot(part.name) : nullptr;
}

bool SConcat::reaches(SConcat* target, uint32_t depth)
{
    // Deeper than any sensible chain of texts: treated as the cycle it most likely is.
    if (depth > 32)
        return true;
    // A loop that does not include target, such as A to B to C and back to B, never meets A; the
    // depth limit ends it. Kinds other than concat are not followed.
    for (Part* p : {&first, &second}) {
        Slot* s = partSlot(*p);
        if (s == target)
            return true;
        SConcat* c = dynamic_cast<SConcat*>(s);
        if (c && c->reaches(target, depth + 1))
            return true;
    }
    return false;
}

bool SConcat::realize(SlotMaster* master)
{
    // Has to be set before reaches, which finds named parts through it. On failure it is cleared
    // again, so that this slot's named parts no longer resolve.
    type = master->type();
    if (reaches(this, 0)) {
        cout << "ERROR: concat <" << orEmpty(name) << "> refers to itself" << endl;
        type = nullptr;
        return false;
    }
    for (Part* p : {&first, &second})
        if (p->slot && p->slot->index == -1)
            master->addChild(this, p->slot);
    return true;
}

bool SConcat::forgetChild(Slot*)
{
    return false;  // its text is made of its parts
}

string SConcat::partText(const Part& part, const void* record)
{
    Slot* s = partSlot(part);
    return s ? s->valueText(record) : string();
}

string SConcat::valueText(const void* record)
{
    // A slot named later may be a concat that names this one: the check at
    // realization saw the type as it was then, so the text is guarded as well.
    static uint32_t depth = 0;
    // The counter is shared by all concats, so it measures the nesting of one whole chain: calls
    // entered at 0 to 32 build a text, and the next one down returns an empty one.
    if (depth > 32)
        return string();
    // No return may come between here and the decrement, or the count would stay raised for later
    // texts.
    ++depth;
    string a = partText(first, record);
    string b = partText(second, record);
    --depth;
    // The separator appears only between two non-empty texts: "10" and "24" with "/" give "10/24",
    // while "10" and an empty text give "10".
    if (!b.length())
        return a;
    if (!a.length())
        return b;
    // Joined in one block: a chain of concatenations would otherwise move each
    // level's text twice.
    const char* between = orEmpty(separator);
    uint32_t betweenLength = (uint32_t)strlen(between);
    a.reserve(a.length() + betweenLength + b.length());
    a.append(between, betweenLength);
    a += b;
    return a;
}

const char* SConcat::kindName() const
{
    return "concat";
}

Slot* makeConcatSlot(const JSNode* node)
{
    return readSlotOf<SConcat>(node);
}

// ---- packet ------------------------------------------------------------------------------

const char* SPacket::kindName() const
{
    return "packet";
}

IConvertor* SPacket::createConvertor()
{
    return textConvertor(0, 0xFFFFFFFFu, false);
}

IView* SPacket::createView(Skin* skin, IObject* object, bool)
{
    // The read-only argument has no name and no effect: the same view is made either way, on the
    // string inside the record.
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    return packetView(viewLabel(entry), static_cast<string*>(Slot::valueIn(object)));
}

Slot* makePacketSlot(const JSNode* node)
{
    SPacket* s = new SPacket();
    s->keyword = "packet";
    s->read(node);
    return s;
}

// ---- objtype -----------------------------------------------------------------------------

bool SObjType::realize(SlotMaster* master)
{
    // The value is the object itself, at the start of the record; a list's element
    // records have no object of their own.
    offset = 0;
    type = master->type();
    recordsAreObjects = type && static_cast<SlotMaster*>(type) == master;
    return true;
}

ITableColumn* SObjType::createTableColumn()
{
    IConvertor* c = convertor();
    return c ? textColumn(getMbr(), c, true) : nullptr;
}

member SObjType::getMbr()
{
    return member(0, mbr_type_generic(4));
}

const char* SObjType::kindName() const
{
    return "objtype";
}

IConvertor* SObjType::createConvertor()
{
    return objectTypeConvertor(type, recordsAreObjects);
}

IFilter* SObjType::createFilterFor(IEnum* names)
{
    return textFilter(getMbr(), convertor(), names);
}

Slot* makeObjTypeSlot(const JSNode* node)
{
    SObjType* s = new SObjType();
    s->setup(node);
    return s;
}

// ---- filter ------------------------------------------------------------------------------

namespace {

const uint32_t kAll = 0xFFFFFFFFu;

// "all", then the conditions (-2, -3, ...), then the values of the slot's list.
class FilterChoices : public IEnum {
public:
    explicit FilterChoices(SFilter* f) : f(f) {}
    void values(vector<unsigned int>& out) override
    {
        out.push_back(kAll);
        // Entry 0 gets 0xFFFFFFFE and entry 1 gets 0xFFFFFFFD, just below kAll. A list value that
        // equals one of these codes would be taken for the condition.
        for (uint32_t i = 0; i < f->entries.size(); ++i)
            out.push_back((unsigned int)(-2 - (int32_t)i));
        if (IEnum* e = f->values ? f->values->get() : nullptr)
            e->values(out);
    }
    bool name(unsigned value, string* text) override
    {
        if (value == kAll) {
            if (text)
                *text = string("all");
            return true;
        }
        // Undoes the numbering in values: 0xFFFFFFFD is -3 as a signed number, and -2 + 3 gives
        // entry 1. A small list value such as 5 gives -7 and falls through to the list.
        int32_t i = -2 - (int32_t)value;
        if (i >= 0 && (uint32_t)i < f->entries.size()) {
            if (text)
                *text = string(orEmpty(f->entries[i].caption));
            return true;
        }
        IEnum* e = f->values ? f->values->get() : nullptr;
        return e && e->name(value, text);
    }
    IEventSource* changeSource() override
    {
        IEnum* e = f->values ? f->values->get() : nullptr;
        return e ? e->changeSource() : nullptr;
    }

private:
    SFilter* f;
};

class FilterCategorizer : public ICategorizer {
public:
    explicit FilterCategorizer(SFilter* f) : f(f) {}
    bool accept(IObject* object, IEnum*, uint32_t* selected) override
    {
        const void* record = rowRecord(object);
        // Without a selection or a record there is nothing to judge by, so the row stays visible.
        return !selected || !record || f->accepts(record, *selected);
    }
    void initialise(IObject* object, IEnum*, uint32_t* selected) override
    {
        void* record = object ? object->record() : nullptr;
        if (record && selected)
            f->initialise(record, *selected);
    }

private:
    SFilter* f;
};

}  // namespace

SFilter::SFilter() : filterOn(nullptr), filterSlot(nullptr), values(nullptr)
{}

SFilter::~SFilter()
{
    for (Entry& e : entries) {
        // Entry holds bare pointers, so its texts are freed here; the condition was only looked up
        // in the type and is left alone.
        freeText(e.conditionName);
        freeText(e.caption);
    }
    delete values;
    freeText(filterOn);
}

void SFilter::read(const JSNode* node)
{
    Slot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "filteron")) {
            freeText(filterOn);
            filterOn = k->dupText();
        } else if (keyIs(k->name, "values")) {
            delete values;
            values = readEnum(k);
        } else if (keyIs(k->name, "conds")) {
            for (const JSNode* c = k->firstChild(); c; c = c->next) {
                const JSNode* caption = c->find("name");
                const JSNode* on = c->find("on");
                // An entry needs both strings; a half-filled one is skipped, and the entries after
                // it move up, which sets the numbers that FilterChoices hands out.
                if (!caption || !on || caption->kind != JS_STRING || on->kind != JS_STRING)
                    continue;
                entries.push_back(Entry{on->dupText(), nullptr, caption->dupText()});
            }
        }
    }
}

SFilter& SFilter::add(const char* conditionName, const char* caption)
{
    entries.push_back(Entry{dupText(conditionName), nullptr, dupText(caption)});
    return *this;
}

bool SFilter::realize(SlotMaster* master)
{
    CType* t = master->type();
    for (Entry& e : entries) {
        // Conditions are kept by name until now. One unknown name fails the whole slot, so after a
        // successful realize each entry has its condition.
        e.condition = t ? t->findCondition(e.conditionName) : nullptr;
        if (!e.condition) {
            descriptorAssert("gen/slots", 10454);
            return false;
        }
    }
    // Optional: without it the conditions still work, but accepts turns down every value of the
    // list.
    if (filterOn) {
        filterSlot = master->slot(filterOn);
        if (!filterSlot) {
            descriptorAssert("gen/slots", 10459);
            return false;
        }
    }
    return true;
}

bool SFilter::refersTo(const Slot* other) const
{
    return filterSlot == other;
}

void SFilter::unrealize()
{
    Slot::unrealize();
    choices_ = nullptr;
}

IEnum* SFilter::choices()
{
    if (!choices_)
        choices_ = new FilterChoices(this);
    return choices_.get();
}

bool SFilter::accepts(const void* record, uint32_t selected)
{
    if (selected == kAll)
        return true;
    int32_t i = -2 - (int32_t)selected;
    if (i >= 0 && (uint32_t)i < entries.size())
        return entries[i].condition && entries[i].condition->holds(record);
    IEnum* e = values ? values->get() : nullptr;
    string caption;
    if (!filterSlot || !e || !e->name(selected, &caption))
        return false;
    string text = filterSlot->valueText(record);
    // The row matches by its shown text, not by the stored number, so the list's caption must
    // equal the slot's text exactly. Comparing lengths first keeps memcmp within both strings.
    return text.length() == caption.length() && !memcmp(text.c_str(), caption.c_str(), text.length());
}

void SFilter::initialise(void* record, uint32_t selected)
{
    int32_t i = -2 - (int32_t)selected;
    // Neither "all" nor a condition says which value a new record should have, so the record stays
    // as it was.
    if (selected == kAll || (i >= 0 && (uint32_t)i < entries.size()))
        return;
    IEnum* e = values ? values->get() : nullptr;
    string caption;
    IConvertor* c = filterSlot ? filterSlot->convertor() : nullptr;
    // check comes before parse so that a caption the convertor refuses leaves the record
    // untouched.
    if (!e || !c || !e->name(selected, &caption) || !c->check(caption))
        return;
    c->parse(static_cast<char*>(record) + filterSlot->offset, caption);
}

void SFilter::addToTable(Skin*, ITablePane* table)
{
    if (!table)
        return;
    // The reference lets the categorizer go at return unless the table holds it; the choices stay
    // alive through choices_.
    Reference<ICategorizer> categorizer(new FilterCategorizer(this));
    table->setCategoryFilter(categorizer.get(), choices());
}

const char* SFilter::kindName() const
{
    return "filter";
}

Slot* makeFilterSlot(const JSNode* node)
{
    return readSlotOf<SFilter>(node);
}
