/*
 * Implements five one-byte state flags of an object as one slot class that switches on its kind. A
 * reader function builds the slot and reads its descriptor node; realization then places the byte
 * in the record and registers the slot with its type for flags, row colours and the read-only
 * condition. After that the slot answers from the record's byte: which flag to list, which colour
 * a row gets, and whether an inactive object's form counts as edited. The flag objects are shared
 * by all slots and cached until another maker is installed.
 */
#include "gen/slots/status_kinds.h"

#include <string.h>

#include "api/message/ids.h"
#include "api/packer/packers.h"
#include "api/tablepane/table_pane.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_columns.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"
#include "gen/type/predicate_seam.h"
#include "gen/type/slot_condition.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/view/widgetless_view.h"

namespace {

// The constants in which the kinds differ. The keyword is what kindName() reports, while the name
// is used when the descriptor gives none; they differ for "preset", whose name is "default".
struct StatusInfo {
    const char* keyword;
    const char* name;
    int32_t tag;  // -1: unchanged
    uint8_t start;
    bool readOnly;
    int32_t colorPriority;  // -1: none
};

// Indexed by AStatusSlot::Kind, so the rows must stay in the order of that enum.
const StatusInfo kInfo[] = {
    {"enable", "enable", 1, 1, false, 30},   {"active", "active", 7, 1, false, -1},
    {"invalid", "invalid", -1, 0, true, 20}, {"dynamic", "dynamic", 2, 0, true, -1},
    {"preset", "default", -1, 0, true, 10},
};

// The colours are packed with red in the lowest byte and blue in the third, as kRed and the
// components beside kBlue show.
const uint32_t kGrey = 0x00808080u;
const uint32_t kRed = 0x000000FFu;
const uint32_t kBlue = 0x00C04040u;  // 64, 64, 192

// Holds when the flag byte is set: a dynamic object is read-only.
class FlagSet : public Predicate {
public:
    // Just the value 1 counts as set; a null argument or another byte value does not hold.
    bool evaluate(void* argument) override { return argument && *static_cast<unsigned char*>(argument) == 1; }
    ValueKind argumentKind() const override { return ValueKind::plain(1); }
};

// The flags of every kind and state, by name; made on first use and kept.
enum FlagId {
    F_ENABLED,
    F_DISABLED,
    F_INVALID,
    F_VALID,
    F_DYNAMIC,
    F_ACTIVE,
    F_INACTIVE,
    F_DEFAULT,
    F_COUNT
};

StatusFlagMaker flagMaker = nullptr;
// The maker keeps what it makes for the run; flags are told apart by identity.
IFlag* made[F_COUNT];

// Gives the shared flag, asking the maker at the first need. While no maker is installed the
// result is null and is not remembered, so a maker installed later still gets asked.
IFlag* statusFlag(FlagId id)
{
    // In the order of FlagId, which indexes both this table and the cache.
    static const struct {
        char letter;
        const char* name;
    } kFlags[F_COUNT] = {{0, "enabled"},   {'X', "disabled"}, {'I', "invalid"}, {0, ""},
                         {'D', "dynamic"}, {0, "active"},     {0, "inactive"},  {'*', "default"}};
    if (!made[id] && flagMaker)
        made[id] = flagMaker(kFlags[id].letter, string(kFlags[id].name));
    return made[id];
}

// Compares pointers, which works because each flag is cached once. A null flag matches nothing,
// even when the wanted flag could not be made.
bool isFlag(IFlag* flag, FlagId id)
{
    return flag && flag == statusFlag(id);
}

}  // namespace

void setStatusFlagMaker(StatusFlagMaker maker)
{
    flagMaker = maker;
    for (IFlag*& f : made)
        f = nullptr;  // another maker's flags are asked for afresh
}

AStatusSlot::AStatusSlot(Kind k) : kind(k)
{
    // In the order of Kind. "enable" and "active" start on the same field.
    static const uint32_t fixed[] = {STD_DISABLED, STD_DISABLED, STD_INACTIVE, STD_DYNAMIC, STD_PRESET};
    field = FieldId{'b', fixed[k]};
    start = kInfo[k].start;
    if (kInfo[k].tag != -1)
        tag = kInfo[k].tag;
}

void AStatusSlot::read(const JSNode* node)
{
    // The common setup goes first, so that a name given in the descriptor is already there when
    // the default name is considered below.
    ATextSlot::setup(node);
    if (kind == ENABLE) {
        const JSNode* id = node->find("id");
        FieldId f = readFieldId(id);
        // Just "enable" can be moved to another field, and just to a boolean one; otherwise the
        // standard field stays.
        if (f.is('b'))
            field = f;
    }
    if (!name)
        setName(kInfo[kind].name);
}

// Connects the record's byte with the message field. The record holds the positive sense: with the
// standard field, an enabled object has 1 in the record and false for STD_DISABLED in the message.
Packer* AStatusSlot::createPacker()
{
    switch (kind) {
    case ENABLE:
        // A field named by the descriptor is taken in its own sense, without inversion.
        if (field.number != STD_DISABLED)
            return createBoolPacker(getMbr(), field.number);
        return createInvertedBoolPacker(getMbr(), STD_DISABLED);
    case ACTIVE:
        return createInvertedBoolPacker(getMbr(), STD_DISABLED);
    case INVALID:
        return createBoolPacker(getMbr(), STD_INACTIVE);
    case DYNAMIC:
        return createBoolPacker(getMbr(), STD_DYNAMIC);
    case PRESET:
        return createBoolPacker(getMbr(), STD_PRESET);
    }
    return nullptr;
}

bool AStatusSlot::packerOnDemand()
{
    return true;
}

// Registers the slot with the type after its byte has been placed. A refused placement returns
// first, so the type never gets a hook to a slot without a place.
bool AStatusSlot::realize(SlotMaster* master)
{
    const StatusInfo& info = kInfo[kind];
    if (!placeAndBind(master, info.start != 0, false, info.readOnly, false))
        return false;
    CType* type = master->type();
    type->addFlagSlot(this);
    if (info.colorPriority >= 0)
        type->addColorHook(info.colorPriority, this);
    // Ties the type's read-only condition to this byte.
    if (kind == DYNAMIC)
        type->roCondition()->on(this, new FlagSet());
    return true;
}

// The result depends on what earlier slots put into the list, as the rules look at its first flag.
// With [enabled, comment], an invalid object gives [enabled, invalid, comment]; with [disabled,
// comment] the list stays as it is.
uint32_t AStatusSlot::addFlags(vector<IFlag*>& flags, const void* record)
{
    bool set = valueIn(record) != 0;
    IFlag* first = flags.empty() ? nullptr : flags[0];
    IFlag* f = nullptr;
    switch (kind) {
    case DYNAMIC:
        if (set && (f = statusFlag(F_DYNAMIC)))
            flags.insert(flags.begin(), f);
        break;
    case ENABLE:
        // A dynamic object is neither enabled nor disabled by the user.
        if (!isFlag(first, F_DYNAMIC) && (f = statusFlag(set ? F_ENABLED : F_DISABLED)))
            flags.insert(flags.begin(), f);
        break;
    case INVALID: {
        // Disabled says more than invalid.
        if (isFlag(first, F_DISABLED) || !(f = statusFlag(set ? F_INVALID : F_VALID)))
            break;
        // Steps over a leading enabled or dynamic flag, checking the size each time because the
        // list may be empty or end there.
        uint32_t at = 0;
        if (at < flags.size() && isFlag(flags[at], F_ENABLED))
            ++at;
        if (at < flags.size() && isFlag(flags[at], F_DYNAMIC))
            ++at;
        flags.insert(flags.begin() + at, f);
        break;
    }
    case ACTIVE:
        if ((f = statusFlag(set ? F_ACTIVE : F_INACTIVE)))
            flags.insert(flags.begin(), f);
        break;
    case PRESET:
        if (set && (f = statusFlag(F_DEFAULT)))
            flags.push_back(f);
        break;
    }
    return 1;
}

void AStatusSlot::addToTable(Skin*, ITablePane* table)
{
    // "active" has no filter name and therefore adds nothing to the table.
    const char* filterName = kind == ENABLE    ? "Enabled"
                             : kind == INVALID ? "Invalid"
                             : kind == DYNAMIC ? "Dynamic"
                             : kind == PRESET  ? "Default"
                                               : nullptr;
    if (!table || !filterName)
        return;
    Reference<IFilter> f(recordFilter(boolFilter(getMbr(), false)));
    if (f)
        table->addFilterColumn(string(filterName), f);
}

// Returns the incoming colour when the state has nothing to say, so that a colour chosen before is
// kept. "enable" is the one that acts on a cleared byte: disabled rows turn grey.
uint32_t AStatusSlot::rowColor(uint32_t color, const void* record)
{
    uint8_t v = valueIn(record);
    switch (kind) {
    case ENABLE:
        return v ? color : kGrey;
    case INVALID:
        return v ? kRed : color;
    case PRESET:
        return v ? kBlue : color;
    default:
        return color;
    }
}

namespace {

// The active flag in a form: nothing to show, but an object the router reports as
// inactive counts as edited, so that confirming its form sends it again.
class ActiveView : public WidgetlessView {
public:
    ActiveView(IObject* object, uint32_t offset) : object(object), offset(offset) {}
    bool isModified() override
    {
        // Read at each question: the object's record is replaced by updates.
        const unsigned char* record = static_cast<const unsigned char*>(object->record());
        return record && record[offset] == 0;
    }

private:
    // A counted reference, so the object outlives the view that keeps asking it.
    Reference<IObject> object;
    uint32_t offset;
};

}  // namespace

// Just "active" gets the special view, and none at all without an object, as the view reads the
// object's record unchecked.
IView* AStatusSlot::createView(Skin* skin, IObject* object, bool readOnly)
{
    if (kind != ACTIVE)
        return AByteSlot::createView(skin, object, readOnly);
    return object ? new ActiveView(object, offset) : nullptr;
}

const char* AStatusSlot::kindName() const
{
    return kInfo[kind].keyword;
}

namespace {

// The kind must be set before read(), which uses it to pick the default name and to decide whether
// "id" is heeded.
Slot* make(AStatusSlot::Kind kind, const JSNode* node)
{
    AStatusSlot* s = new AStatusSlot(kind);
    s->read(node);
    return s;
}

}  // namespace

Slot* makeEnableSlot(const JSNode* node)
{
    return make(AStatusSlot::ENABLE, node);
}

Slot* makeActiveSlot(const JSNode* node)
{
    return make(AStatusSlot::ACTIVE, node);
}

Slot* makeInvalidSlot(const JSNode* node)
{
    return make(AStatusSlot::INVALID, node);
}

Slot* makeDynamicSlot(const JSNode* node)
{
    return make(AStatusSlot::DYNAMIC, node);
}

Slot* makePresetSlot(const JSNode* node)
{
    return make(AStatusSlot::PRESET, node);
}
