/*
 * Implements four slot kinds: a badge for one condition, a badge chosen by a number, a status
 * object nested in another object, and fields for a window's status area. The two badge kinds
 * share a registry of the flags they requested, through which flags of one band displace each
 * other. The nested kind describes its object with a type of its own and keeps a reference in the
 * owner's record, filled on demand from a list or by a polling holder. The status area kind either
 * places its fields in the host's record or gives them an item of their own.
 */
#include "gen/slots/status_more.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "api/container/object_holder.h"
#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/object/object.h"
#include "api/objwin/view_host.h"
#include "api/packer/packers.h"
#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/slot_columns.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/slots/status_area.h"
#include "gen/type/cmap.h"
#include "gen/type/containers.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/slot_condition.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/view/widgetless_view.h"

namespace {

const char* const kSource = "gen/slots";
const uint32_t kBlack = 0x00000000u;
// Also the mark of an "unset" badge: bandFlag() decides by this colour, so a set badge must not be
// requested in it.
const uint32_t kLightGrey = 0x00B4B4B4u;  // 180, 180, 180

// While this is null, bandFlag() yields null and the slots carry on without badges.
BandFlagMaker bandFlagMaker = nullptr;

// What the engine knows of the flags it asked for: their band and whether they stand
// for "not set" (those make way for a set flag of their band). Flags of other kinds
// are in no band.
struct BadgeInfo {
    IFlag* flag;
    int32_t band;
    bool unset;
};
// Shared by all badge slots and only ever appended to. A pointer from infoOf() is good until the
// next flag is added, since the vector may then move its elements.
vector<BadgeInfo>& badgeInfos()
{
    static vector<BadgeInfo> infos;
    return infos;
}

// Requests a flag and records its band, which cannot be asked of the flag later. A null flag is
// not recorded.
IFlag* bandFlag(char letter, const string& text, uint32_t colour, int32_t band)
{
    IFlag* f = bandFlagMaker ? bandFlagMaker(letter, text, colour, band) : nullptr;
    if (f)
        badgeInfos().push_back(BadgeInfo{f, band, colour == kLightGrey});
    return f;
}

// Null means the flag came from elsewhere and takes no part in the bands.
const BadgeInfo* infoOf(IFlag* f)
{
    for (const BadgeInfo& i : badgeInfos())
        if (i.flag == f)
            return &i;
    return nullptr;
}

// The name with its first letter in upper case: the filter columns' names.
string capitalised(const char* text)
{
    if (!text || !text[0])
        return string();
    // Just the first byte changes: "blocked" gives "Blocked". The cast matters because toupper()
    // is undefined for negative char values.
    char first[2] = {(char)toupper((unsigned char)text[0]), 0};
    string s(first);
    s += text + 1;
    return s;
}

// Flags of one non-zero band exclude each other: a set badge of the band already in
// the list wins; an unset one makes way.
bool bandTaken(vector<IFlag*>& flags, int32_t band)
{
    if (band == 0)
        return false;
    for (uint32_t i = 0; i < flags.size(); ++i) {
        const BadgeInfo* info = infoOf(flags[i]);
        if (!info || info->band != band)
            continue;
        if (!info->unset)
            return true;
        // The return right after erasing avoids using the shifted index. Stopping there is enough,
        // as both callers clear the band before they append.
        flags.erase(flags.begin() + i);
        return false;
    }
    return false;
}

}  // namespace

void setBandFlagMaker(BandFlagMaker maker)
{
    bandFlagMaker = maker;
}

// ---- flag -----------------------------------------------------------------------------

SFlag::SFlag()
    : setBadge(nullptr), unsetBadge(nullptr), band(0), letter(' '), noFilter(false), inverted(false), equals(0)
{}

SFlag::~SFlag()
{}

// Walks the keys of the node in their order, so a repeated key overrides the earlier one. Unknown
// and unnamed keys are passed over.
void SFlag::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // A field of another type is cleared to a null id, for which createPacker() makes no
            // packer.
            field = f.is('b') || f.is('u') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "inv")) {
            inverted = k->intValue(0) != 0;
        } else if (keyIs(k->name, "val")) {
            equals = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "hint")) {
            if (k->kind == JS_STRING && k->value.text[0])
                letter = k->value.text[0];
        } else if (keyIs(k->name, "band")) {
            band = k->intValue(0);
        } else if (keyIs(k->name, "nofilter")) {
            noFilter = k->intValue(0) != 0;
        }
    }
}

// The type of the field decides which options count: a number field is compared with "val", while
// "inv" matters just for a boolean one.
Packer* SFlag::createPacker()
{
    if (field.is('u'))
        return createU32EqualsPacker(getMbr(), field.number, equals);
    if (field.is('b'))
        return inverted ? createInvertedBoolPacker(getMbr(), field.number) : createBoolPacker(getMbr(), field.number);
    return nullptr;
}

// Requests the badges after the slot has its place, so a refused slot requests none.
bool SFlag::realize(SlotMaster* master)
{
    if (!placeAndBind(master, false, false, true, true))
        return false;
    master->type()->addFlagSlot(this);
    string text(orEmpty(name));
    // The default letter, a space, stands for "no letter" and is passed as 0.
    setBadge = bandFlag(letter == ' ' ? 0 : letter, text, kBlack, band);
    // The unset badge has the same text but no letter, and its colour makes it give way within its
    // band.
    unsetBadge = bandFlag(0, text, kLightGrey, band);
    return true;
}

// For two slots A and B of band 1, with A set and B unset, the list ends with A's badge in either
// order: B is kept out after A, or B's badge is removed when A comes. If both are set, the first
// one stays.
uint32_t SFlag::addFlags(vector<IFlag*>& flags, const void* record)
{
    if (bandTaken(flags, band))
        return 1;
    IFlag* f = valueIn(record) ? setBadge : unsetBadge;
    if (f)
        flags.push_back(f);
    return 1;
}

void SFlag::addToTable(Skin*, ITablePane* table)
{
    if (!table || noFilter)
        return;
    Reference<IFilter> f(recordFilter(boolFilter(getMbr(), false)));
    if (f)
        table->addFilterColumn(capitalised(name), f);
}

const char* SFlag::kindName() const
{
    return "flag";
}

// ---- numflag --------------------------------------------------------------------------

SNumFlag::SNumFlag() : band(0), def(0), emptyBadge(nullptr)
{}

// The entries belong to the slot; their badges are not deleted with them.
SNumFlag::~SNumFlag()
{
    for (Entry* e : entries)
        delete e;
}

void SNumFlag::read(const JSNode* node)
{
    AFieldSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // Unlike "flag", this kind accepts just a number field.
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "def")) {
            def = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "band")) {
            band = k->intValue(0);
        } else if (keyIs(k->name, "c")) {
            bool keyed = k->kind == JS_OBJECT;
            uint32_t next = 0;
            // A repeated "c" replaces the earlier list, so the old entries are freed first.
            for (Entry* e : entries)
                delete e;
            entries.clear();
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                const JSNode* text = e->firstChild();
                const JSNode* hint = text ? text->next : nullptr;
                Entry* entry = new Entry();
                // In an object the key is the value, read as decimal; in an array values count up
                // from 0. A nameless entry continues from the one before, so after "7" comes 8.
                entry->value = keyed && e->name ? (uint32_t)strtoul(e->name, nullptr, 10) : next;
                next = entry->value + 1;
                entry->text = text && text->kind == JS_STRING ? string(text->value.text) : string();
                entry->letter = hint && hint->kind == JS_STRING ? hint->value.text[0] : 0;
                // The badge is requested while reading, not at realization, so a maker installed
                // after this point leaves the entry without one.
                entry->badge = bandFlag(entry->letter, entry->text, kBlack, 0);
                entries.push_back(entry);
            }
        }
    }
}

Packer* SNumFlag::createPacker()
{
    return field.is('u') ? createU32Packer(getMbr(), field.number) : nullptr;
}

// Asks for construction of the value just when the default is not 0; ctor() then writes that
// default into the record.
bool SNumFlag::realize(SlotMaster* master)
{
    if (!placeAndBind(master, def != 0, false, true, optional))
        return false;
    master->type()->addFlagSlot(this);
    // The grey badge exists for slots with a band, where it stands for "no known value".
    if (band)
        emptyBadge = bandFlag(0, string(), kLightGrey, band);
    return true;
}

member SNumFlag::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SNumFlag::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &def, 4);
}

void SNumFlag::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

// Adds the badge of the first entry that equals the number. With entries 1 and 2 in band 4, the
// value 5 matches none and adds the grey badge; without a band it would add nothing.
uint32_t SNumFlag::addFlags(vector<IFlag*>& flags, const void* record)
{
    if (bandTaken(flags, band))
        return 1;
    uint32_t v;
    memcpy(&v, static_cast<const char*>(record) + offset, 4);
    for (Entry* e : entries) {
        if (e->value == v) {
            // A known value whose badge is missing adds nothing, and does not fall back to the
            // grey badge.
            if (e->badge)
                flags.push_back(e->badge);
            return 1;
        }
    }
    if (band && emptyBadge)
        flags.push_back(emptyBadge);
    return 1;
}

// Adds a filter for each entry, named by the entry's text and matching its value.
void SNumFlag::addToTable(Skin*, ITablePane* table)
{
    if (!table)
        return;
    for (Entry* e : entries) {
        Reference<IFilter> f(recordFilter(numFlagFilter(getMbr(), e->value)));
        if (f)
            table->addFilterColumn(capitalised(e->text.c_str()), f);
    }
}

ValueKind SNumFlag::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SNumFlag::kindName() const
{
    return "numflag";
}

// ---- status ---------------------------------------------------------------------------

namespace {

typedef Reference<IObject> Kept;

// The reference inside the record, seen as such. Constness is cast away because the status object
// is created on demand while a record is merely being read. The slot must be realized and the
// record constructed, or there is no valid reference at the offset.
Kept& keptIn(const void* record, uint32_t offset)
{
    return *reinterpret_cast<Kept*>(const_cast<char*>(static_cast<const char*>(record)) + offset);
}

// Keeps the holder that refreshes a form's status object for as long as the form: a
// view without rows among the status object's views.
class HolderKeeper : public WidgetlessView {
public:
    explicit HolderKeeper(ObjectHolder* holder) : holder(holder) {}
    ~HolderKeeper() override
    {
        // Closing comes with the view's destruction, which ends the holder's work together with
        // the form.
        if (holder)
            holder->close();
    }
    bool isVisible() override { return false; }

    Reference<ObjectHolder> holder;
};

}  // namespace

// The all-ones getAllCommand means that no list command was given; the methods below test for it
// to choose between a list and single objects.
SStatus::SStatus()
    : statusType(cmap(nullptr)), path(nullptr), command(CMD_POLL), getAllCommand(0xFFFFFFFFu), autorefresh(2000)
{}

SStatus::~SStatus()
{
    // The type goes first, as it may still point to the path that realize() lent it.
    delete statusType;
    freePath(path);
}

// Reads the request settings and the nested slots. Each number offers the present value as
// fallback to intValue().
void SStatus::read(const JSNode* node)
{
    Slot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "path")) {
            freePath(path);
            path = k->toPath();
        } else if (keyIs(k->name, "cmd")) {
            command = (uint32_t)k->intValue((int)command);
        } else if (keyIs(k->name, "cmdgetall")) {
            getAllCommand = (uint32_t)k->intValue((int)getAllCommand);
        } else if (keyIs(k->name, "autorefresh")) {
            autorefresh = (uint32_t)k->intValue((int)autorefresh);
        } else if (keyIs(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                SlotCondition* condition = nullptr;
                // A nested element yields either a slot or a condition, and both go to the nested
                // type.
                Slot* s = readSlot(e, &condition);
                if (s)
                    statusType->add(*s);
                else if (condition)
                    statusType->add(*condition);
            }
        }
    }
}

bool SStatus::realize(SlotMaster* master)
{
    CType* owner = master->type();
    // Without a path of its own the status uses the owner's. It takes a copy, because the
    // destructor frees this path.
    if (!path && owner && owner->path)
        path = copyPath(owner->path);
    // Asks for construction and destruction both, since the value is a counted reference and not
    // plain bytes.
    if (!master->placeSlot(this, 8, true, true))
        return false;
    CType* inner = statusType;
    if (path && !inner->path) {
        inner->path = path;
        // The path is lent: this slot stays its owner, so that it is freed once.
        inner->ownsPath = false;
    }
    if (getAllCommand != 0xFFFFFFFFu)
        statusType->getAllCommand = getAllCommand;
    // A zero autorefresh leaves the nested type's own refresh settings untouched.
    if (autorefresh) {
        statusType->autorefresh = autorefresh;
        statusType->refreshFilter = 0;
    }
    // Must precede init(), which is called just when the statuses come as a list.
    statusType->resolve();
    if (getAllCommand != 0xFFFFFFFFu)
        statusType->init(getDefaultSkin());
    return true;
}

void SStatus::unrealize()
{
    Slot::unrealize();
}

member SStatus::getMbr()
{
    return member(offset, mbr_type_generic(sizeof(Kept)));
}

void SStatus::ctor(void* record)
{
    // The record's memory is raw here, so the reference is built in place; plain assignment would
    // first release whatever bytes were there.
    new (static_cast<char*>(record) + offset) Kept();
}

void SStatus::dtor(void* record)
{
    keptIn(record, offset).~Kept();
}

void SStatus::copy(void*, const void*)
{
    // The status object belongs to its object: a copy fetches its own.
}

ValueKind SStatus::valueKind() const
{
    return ValueKind::reference();
}

const char* SStatus::kindName() const
{
    return "status";
}

// Finds or makes the status object of an owner and remembers it in the owner's record. Without an
// id or a list command it is a fresh object, made once. Otherwise the list is asked for the entry
// with the owner's id. A new owner thus first gets a placeholder, and once it has an id the next
// call replaces the placeholder with the list's entry.
IObject* SStatus::statusObject(const void* record)
{
    if (!record)
        return nullptr;
    // The record is the object's own block: IObject::record() is the object.
    const IObject* owner = static_cast<const IObject*>(record);
    Kept& kept = keptIn(record, offset);
    if (!owner->hasID() || getAllCommand == 0xFFFFFFFFu) {
        if (!kept)
            kept = static_cast<IObject*>(statusType->createObject());
        return kept.get();
    }
    // A kept object without an id is such a placeholder and is looked up again; one with an id is
    // final.
    if (!kept || !kept->hasID()) {
        ObjectMap* map = statusType->getObjectMap();
        if (!map) {
            if (!kept)
                kept = static_cast<IObject*>(statusType->createObject());
            return kept.get();
        }
        map->activate(false);
        IObject* found = map->findOrCreate(owner->getID());
        if (found) {
            kept = found;
            // Without periodic refresh nothing else here would request the values, so they are
            // requested once.
            if (!autorefresh)
                map->refresh(found, 0);
        } else if (!kept) {
            kept = static_cast<IObject*>(statusType->createObject());
        }
    }
    return kept.get();
}

// Can create the status object as a side effect, although it takes a const record.
const void* SStatus::childRecord(const void* record)
{
    IObject* o = statusObject(record);
    return o ? o->record() : nullptr;
}

// Shows the status object's slots inside the owner's form. The form is switched to the status
// object while the nested type fills it, and switched back at the end.
void SStatus::addToForm(Skin* skin, IViewHost* form, IObject* object, bool, Views&)
{
    if (!form || !object)
        return;
    IObject* sub = statusObject(object->record());
    if (!sub)
        return;
    // Holds the object for the length of this call, whatever happens to the reference in the
    // record.
    Reference<IObject> keepSub(sub);
    Reference<ObjectHolder> holder;
    // A status object of the status list is kept current by the list's own refresh;
    // one fetched on its own gets a holder that asks for it every refresh period
    // ("autorefresh", not a fixed second). The holder is the object's owner before the
    // form's views of it are made, so that they keep it polling.
    if (autorefresh && path && getAllCommand == 0xFFFFFFFFu) {
        holder = createObjectHolder(sub, path, true);
        IObjectOwner* owner = object->getOwner();
        // An owner that comes from a list is one of many, so the request names it by id.
        if (owner && owner->cast(CAST_OBJECT_MAP) && object->hasID())
            holder->setParent(STD_ID, object->getID());
        // Command and polling are set before the first get(), so that it already goes out with
        // them.
        holder->setGetCommand(command, true);
        holder->setPolling(autorefresh, 0);
        holder->get(0);
    }
    IObject* previous = form->setObject(sub);
    if (holder) {
        Reference<IView> keeper(new HolderKeeper(holder.get()));
        // Added while the form is on the status object, so the keeper is among that object's
        // views.
        form->addView(string(), keeper.get(), string());
    }
    Views inner(statusType->slots.size());
    statusType->fillForm(skin, form, sub, true, inner);
    // Without this, the rows added after the status would belong to the status object.
    form->setObject(previous);
}

// Columns need the status list, because each row finds its status there by id; a status fetched
// singly adds none.
void SStatus::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || getAllCommand == 0xFFFFFFFFu)
        return;
    ObjectMap* map = statusType->getObjectMap();
    if (!map)
        return;
    // The columns added next read the status object of the row's id.
    table->addSource(map);
    statusType->addColumns(skin, table);
}

// ---- statusbar ------------------------------------------------------------------------

SStatusBar::SStatusBar() : item(nullptr), withoutTitle(false)
{}

SStatusBar::~SStatusBar()
{
    for (Slot* s : fields)
        s->release();
    delete item;
}

// Takes a reference that the destructor releases. Fields are forced to read-only, as they are just
// displayed.
SStatusBar& SStatusBar::add(Slot& slot)
{
    if (AFieldSlot* f = dynamic_cast<AFieldSlot*>(&slot))
        f->readOnly = true;
    slot.retain();
    fields.push_back(&slot);
    return *this;
}

void SStatusBar::read(const JSNode* node)
{
    Slot::setup(node);
    const JSNode* p = node->find("path");
    const JSNode* c = node->find("cmd");
    const JSNode* a = node->find("autorefresh");
    // One of these keys is enough to give the fields an item of their own; otherwise their values
    // live in the host's record.
    if (p || c || a) {
        item = citem(nullptr);
        if (p)
            static_cast<CType*>(item)->path = p->toPath();
        if (c)
            item->getCommand = (uint32_t)c->intValue(0);
        if (a) {
            item->autorefresh = (uint32_t)a->intValue(0);
            item->refreshFilter = 0;
        }
    }
    if (const JSNode* w = node->find("withouttitle"))
        withoutTitle = w->intValue(0) != 0;
    if (const JSNode* list = node->find("c")) {
        for (const JSNode* e = list->firstChild(); e; e = e->next) {
            SlotCondition* condition = nullptr;
            Slot* s = readSlot(e, &condition);
            // Conditions have no use in a status bar, so one returned by the reader is freed at
            // once.
            delete condition;
            if (s)
                add(*s);
        }
    }
}

bool SStatusBar::realize(SlotMaster* master)
{
    if (item) {
        // An index of -1 marks a field that has not been added to a type yet; the check prevents
        // adding it twice.
        for (Slot* f : fields)
            if (f->index == -1)
                item->add(*f);
        // Every field must be added before resolve(), and init() and start() build on the resolved
        // item.
        item->resolve();
        item->init(getDefaultSkin());
        item->start();
    } else {
        for (Slot* f : fields)
            if (f->index == -1)
                master->addChild(this, f);
    }
    setName("statusbar");
    return true;
}

bool SStatusBar::forgetChild(Slot* child)
{
    releaseFrom(fields, child);
    return true;
}

void SStatusBar::unrealize()
{
    Slot::unrealize();
    for (Slot* f : fields)
        f->unrealize();
}

// The first field represents the whole bar; an empty bar has no convertor.
IConvertor* SStatusBar::createConvertor()
{
    if (fields.empty())
        return nullptr;
    return fields[0]->convertor();
}

namespace {

// Falls back to 5 characters for slots that are not text slots and so have no width of their own.
int32_t fieldWidth(Slot* f)
{
    ATextSlot* t = dynamic_cast<ATextSlot*>(f);
    return t ? t->textWidth() : 5;
}

bool fieldOptional(Slot* f)
{
    AFieldSlot* a = dynamic_cast<AFieldSlot*>(f);
    return a && a->optional;
}

}  // namespace

// Puts each field into the window's status area, with its title before and its postfix after the
// value. A missing area is reported before the item is looked at, so also for a bar with its own
// item.
void SStatusBar::addToForm(Skin*, IViewHost* form, IObject* object, bool, Views&)
{
    if (!form)
        return;
    Reference<IFormStatusArea> area(formStatusArea(form));
    if (!area) {
        descriptorAssert(kSource, 10196);
        return;
    }
    // Fields with an item of their own are not part of the form's object; addToTable() shows them
    // instead.
    if (item || !object)
        return;
    for (Slot* f : fields) {
        IConvertor* base = f->convertor();
        if (!base)
            continue;
        Reference<IConvertor> shown(base);
        int32_t width = fieldWidth(f);
        if (!withoutTitle && f->name) {
            string title(f->name);
            title += ": ";
            shown = prefixConvertor(shown.get(), title);
            width += (int32_t)strlen(f->name) + 1;
        }
        if (f->postfix && f->postfix[0]) {
            string text;
            // A postfix that starts with a letter is set off by a space: "ms" becomes " ms" and
            // widens the field by 3, while "%" is appended directly and adds 1.
            if (isalpha((unsigned char)f->postfix[0]))
                text = " ";
            text += f->postfix;
            shown = postfixConvertor(shown.get(), text);
            width += (int32_t)text.length();
        }
        area->addField(f->valueIn(object), shown.get(), fieldOptional(f), width);
    }
}

// Without an item the fields act as ordinary slots and add themselves to the table. With one, they
// become status fields that read the item's single object, and nothing is added while that object
// is missing.
void SStatusBar::addToTable(Skin* skin, ITablePane* table)
{
    if (!table)
        return;
    if (!item) {
        for (Slot* f : fields)
            f->addToTable(skin, table);
        return;
    }
    IObject* object = item->defaultObject();
    if (!object)
        return;
    for (Slot* f : fields) {
        IConvertor* base = f->convertor();
        if (!base)
            continue;
        Reference<IConvertor> shown(base);
        int32_t width = fieldWidth(f);
        if (!withoutTitle && f->name) {
            string title(f->name);
            title += ": ";
            shown = prefixConvertor(shown.get(), title);
            width += (int32_t)strlen(f->name) + 4;
        }
        if (f->postfix && f->postfix[0]) {
            // The postfix is taken as written here, without the space that forms put before a
            // letter.
            shown = postfixConvertor(shown.get(), string(f->postfix));
            width += (int32_t)strlen(f->postfix);
        }
        table->addStatusField(object, f->getMbr(), shown.get(), fieldOptional(f), width);
    }
}

const char* SStatusBar::kindName() const
{
    return "statusbar";
}

// ---- readers --------------------------------------------------------------------------

Slot* makeFlagSlot(const JSNode* node)
{
    return readSlotOf<SFlag>(node);
}

Slot* makeNumFlagSlot(const JSNode* node)
{
    return readSlotOf<SNumFlag>(node);
}

Slot* makeStatusSlot(const JSNode* node)
{
    return readSlotOf<SStatus>(node);
}

Slot* makeStatusBarSlot(const JSNode* node)
{
    return readSlotOf<SStatusBar>(node);
}
