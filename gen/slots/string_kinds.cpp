/*
 * Keeps text, byte strings and string lists inside larger records, each value living at its slot's
 * offset. A make function or builder creates a slot and fills in its settings, and realize hands
 * it to placeAndBind to be placed and bound. From then on ctor must run on a record before copy or
 * dtor touches the value there, because these work on a live object in raw memory. Convertors,
 * filters and views read the same settings and address the same place in the record. The view
 * maker for the "about" notes is the one piece of state shared by the whole process.
 */
#include "gen/slots/string_kinds.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "api/message/ids.h"
#include "api/objwin/view_host.h"
#include "api/packer/packers.h"
#include "gen/holders/cenum.h"
#include "gen/skin.h"
#include "gen/holders/js_node.h"
#include "gen/slots/descriptor_limits.h"
#include "gen/slots/kind_support.h"
#include "gen/slots/slot_master.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/convertor/text.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

// The comment every object may carry.
const uint32_t kCommentField = STD_DESCR;

// Only valid between ctor and dtor of the slot: the cast trusts that a constructed string lies at
// the offset and checks nothing.
string& textAt(void* record, uint32_t offset)
{
    return *reinterpret_cast<string*>(static_cast<char*>(record) + offset);
}

const string& textAt(const void* record, uint32_t offset)
{
    return *reinterpret_cast<const string*>(static_cast<const char*>(record) + offset);
}

typedef vector<unsigned char> Bytes;

// There is no const overload, so the copy methods write the cast out for their const source.
Bytes& bytesAt(void* record, uint32_t offset)
{
    return *reinterpret_cast<Bytes*>(static_cast<char*>(record) + offset);
}

typedef vector<string> Strings;

Strings& stringsAt(void* record, uint32_t offset)
{
    return *reinterpret_cast<Strings*>(static_cast<char*>(record) + offset);
}

// The notes every object may carry, read only.
const uint32_t kAboutField = 0xFE001Cu;

// Answers whether a nested message is there; moves nothing.
class PresenceOnly : public Packer {
public:
    // The key is fixed at construction. isIn looks it up in the message, while every other
    // operation is empty, so the record's value stays as ctor left it.
    explicit PresenceOnly(uint32_t key) : key(key) {}
    void unpack(const nv::message&, void*) override {}
    void pack(nv::message&, const void*) override {}
    bool isIn(const nv::message& m) override { return m.hasItem(key); }
    void clear(nv::message&) override {}
    void setValue(void*, const void*) override {}
    void getValue(const void*, void*) override {}

private:
    uint32_t key;
};

// A value that stays in the record: a string kind without an id binds nothing on
// the wire, yet counts as bound (no "has no id" error).
class LocalOnly : public Packer {
public:
    void unpack(const nv::message&, void*) override {}
    void pack(nv::message&, const void*) override {}
    // Always false, since without an id no message can hold the value.
    bool isIn(const nv::message&) override { return false; }
    void clear(nv::message&) override {}
    void setValue(void* record, const void* value) override { (void)record, (void)value; }
    void getValue(const void*, void*) override {}
};

}  // namespace

// ---- string ---------------------------------------------------------------------------

SString::SString()
    : keyword("string"), defaultText(nullptr), minLength(0), maxLength(-1), cols(0), defUser(false),
      strict(false), fullCategory(false), ipList(false), lines(1), qr(false)
{}

SString::~SString()
{
    // The slot owns its default text, which setDefault duplicated from the caller's.
    freeText(defaultText);
}

SString& SString::id(nv::string_id f)
{
    // The letter is the field's type, and 's' is the one read() accepts for a string as well.
    // Returning the slot lets the call be chained onto sstring().
    field.letter = 's';
    field.number = f.id;
    return *this;
}

void SString::setDefault(const char* text)
{
    // The copy is made before the old text is freed, so passing the slot's own defaultText works
    // too.
    char* copy = dupText(text);
    freeText(defaultText);
    defaultText = copy;
}

void SString::read(const JSNode* node)
{
    // The common setup runs first, then the keys special to strings are taken in descriptor order.
    // When a key is repeated the later one wins, and for the width keys the order matters as well.
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "id")) {
            FieldId f = readFieldId(k);
            // An id of another type is dropped and replaced by the empty id, so a string packer is
            // never bound to a field that isn't a string.
            field = f.is('s') ? f : FieldId{0, 0};
        } else if (keyIs(key, "def")) {
            // A default that isn't a string node is ignored and the earlier one stays.
            if (k->kind == JS_STRING)
                setDefault(k->value.text);
        } else if (keyIs(key, "min")) {
            minLength = k->intValue(0);
        } else if (keyIs(key, "max")) {
            // -1 means no limit: createConvertor casts it to unsigned, which gives 4294967295.
            maxLength = k->intValue(-1);
        } else if (keyIs(key, "cols")) {
            cols = (uint8_t)k->intValue(0);
        } else if (keyIs(key, "big")) {
            // Only raises a narrow width: with cols 6 it becomes 10, with cols 15 it stays 15. A
            // "cols" key that follows still overwrites the result.
            if (k->intValue(0) != 0 && cols <= 9)
                cols = 10;
        } else if (keyIs(key, "verybig")) {
            // Unlike "big", this replaces whatever width was set before, even a larger one.
            if (k->intValue(0) != 0)
                cols = 20;
        } else if (keyIs(key, "defuser")) {
            defUser = k->intValue(0) != 0;
        } else if (keyIs(key, "strict")) {
            strict = k->intValue(0) != 0;
        } else if (keyIs(key, "fullcategory")) {
            fullCategory = k->intValue(0) != 0;
        } else if (keyIs(key, "iplist")) {
            ipList = k->intValue(0) != 0;
        } else if (keyIs(key, "lines")) {
            // Read as 64 bits and passed through boundedCount before the cast, so the bound is
            // applied to the full number and not to a truncated one.
            lines = (int32_t)boundedCount(k->int64Value(1), "lines", name);
        } else if (keyIs(key, "qr")) {
            qr = k->intValue(0) != 0;
        }
    }
}

Packer* SString::createPacker()
{
    // Without an id the slot still gets a packer, one that does nothing, so the value lives in the
    // record alone.
    if (field.valid())
        return createStringPacker(getMbr(), field.number);
    return new LocalOnly();
}

bool SString::packerOnDemand()
{
    return true;
}

bool SString::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SString::getMbr()
{
    return member(offset, mbr_type_string);
}

void SString::ctor(void* record)
{
    // The user-name default comes with the login state; until then the "def" text.
    new (static_cast<char*>(record) + offset) string(defaultText ? defaultText : "");
}

void SString::dtor(void* record)
{
    // Ends the string's life and frees its text, but not the memory of the record around it. The
    // offset holds no usable string until ctor runs again.
    textAt(record, offset).~string();
}

void SString::copy(void* record, const void* source)
{
    // An assignment, not a construction, so the target must already have been through ctor.
    textAt(record, offset) = textAt(source, offset);
}

string SString::valueText(const void* record)
{
    // A null record gives an empty text.
    return record ? textAt(record, offset) : string();
}

ValueKind SString::valueKind() const
{
    return ValueKind::text();
}

const char* SString::kindName() const
{
    return keyword;
}

int32_t SString::textWidth()
{
    // A version is always 10 wide, whatever "cols" says. The other kinds use cols, where 0 is the
    // value when nothing was set.
    return keyword && keyIs(keyword, "version") ? 10 : cols;
}

// Starts as "secret"; makeSecretSlot may change the keyword to "password", and the methods below
// branch on that.
SSecret::SSecret() : isPrivate(false)
{
    keyword = "secret";
}

// A password gets no table column at all, whereas a secret gets the ordinary string column.
ITableColumn* SSecret::createTableColumn()
{
    if (keyword && keyIs(keyword, "password"))
        return nullptr;
    return SString::createTableColumn();
}

bool SSecret::isSecret() const
{
    return true;
}

// ---- comment ---------------------------------------------------------------------------

SComment::SComment()
{
    tag = 4;
    // The field is fixed here and makeCommentSlot reads no id, so createPacker can do without the
    // validity check the other kinds make.
    field = FieldId{'s', kCommentField};
}

Packer* SComment::createPacker()
{
    return createStringPacker(getMbr(), field.number);
}

bool SComment::realize(SlotMaster* master)
{
    // The last two arguments are the read-only and optional settings of the other kinds. Passing
    // false for both means a descriptor can't change them for a comment.
    return placeAndBind(master, true, true, false, false);
}

member SComment::getMbr()
{
    return member(offset, mbr_type_string);
}

void SComment::ctor(void* record)
{
    new (static_cast<char*>(record) + offset) string();
}

void SComment::dtor(void* record)
{
    textAt(record, offset).~string();
}

void SComment::copy(void* record, const void* source)
{
    textAt(record, offset) = textAt(source, offset);
}

string SComment::valueText(const void* record)
{
    return record ? textAt(record, offset) : string();
}

ValueKind SComment::valueKind() const
{
    return ValueKind::text();
}

const char* SComment::kindName() const
{
    return "comment";
}

// ---- raw -----------------------------------------------------------------------------------

SRaw::SRaw()
{}

SRaw& SRaw::id(uint32_t rawField)
{
    field.letter = 'r';
    field.number = rawField;
    return *this;
}

Packer* SRaw::createPacker()
{
    // Without a valid id there is no packer, unlike a string, which falls back to one that binds
    // nothing.
    return field.valid() ? createRawPacker(getMbr(), field.number) : nullptr;
}

bool SRaw::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SRaw::getMbr()
{
    return member(offset, mbr_type_Raw);
}

void SRaw::ctor(void* record)
{
    new (static_cast<char*>(record) + offset) Bytes();
}

void SRaw::dtor(void* record)
{
    bytesAt(record, offset).~Bytes();
}

void SRaw::copy(void* record, const void* source)
{
    bytesAt(record, offset) = *reinterpret_cast<const Bytes*>(static_cast<const char*>(source) + offset);
}

ValueKind SRaw::valueKind() const
{
    // The argument is the size of one element, here a single byte. String lists pass the size of a
    // string in the same place.
    return ValueKind::vectorOf(1);
}

const char* SRaw::kindName() const
{
    return "raw";
}

// ---- builders and constructors -----------------------------------------------------------

SString& sstring(const char* name, const char* title)
{
    // Allocated on the heap and returned by reference, so that settings can be chained and the
    // slot outlives the expression.
    SString* s = new SString();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

SRaw& sraw(const char* name, const char* title)
{
    SRaw* s = new SRaw();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

Slot* makeStringSlot(const JSNode* node)
{
    SString* s = new SString();
    // Any type starting with 'v' counts as "version", while the other names are compared in full
    // and the rest become "string". The keyword points at a literal, so it doesn't depend on the
    // descriptor's lifetime. The node must have a type node with text.
    s->keyword = node->typeNode()->value.text[0] == 'v'         ? "version"
                 : node->typeNode()->valueIs("script")          ? "script"
                 : node->typeNode()->valueIs("multilinestring") ? "multilinestring"
                                                                : "string";
    s->read(node);
    return s;
}

Slot* makeSecretSlot(const JSNode* node)
{
    SSecret* s = new SSecret();
    s->keyword = node->typeNode()->valueIs("password") ? "password" : "secret";
    s->read(node);
    // The presence of the key is enough; its value isn't looked at.
    if (node->find("private"))
        s->isPrivate = true;
    return s;
}

Slot* makeCommentSlot(const JSNode* node)
{
    SComment* s = new SComment();
    s->setup(node);
    return s;
}

Slot* makeRawSlot(const JSNode* node)
{
    SRaw* s = new SRaw();
    s->setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (k->name && keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // As with strings, an id of the wrong type leaves the slot with the empty id, and
            // createPacker then returns null.
            s->field = f.is('r') ? f : FieldId{0, 0};
        }
    }
    return s;
}

// ---- string lists ------------------------------------------------------------------------

SStringArray::SStringArray(bool a) : about(a), cols(0), rows(0)
{
    // The notes have a fixed field, so this variant is bound without an id from the descriptor.
    // Ordinary lists start without one and get theirs in makeStringArraySlot.
    if (about) {
        tag = 6;
        field = FieldId{'S', kAboutField};
    }
}

Packer* SStringArray::createPacker()
{
    return field.valid() ? createStringArrayPacker(getMbr(), field.number, kNoField, false) : nullptr;
}

bool SStringArray::realize(SlotMaster* master)
{
    // The notes are always read-only and optional, regardless of the slot's own settings.
    if (about)
        return placeAndBind(master, true, true, true, true);
    return placeAndBind(master, true, true, readOnly, optional);
}

member SStringArray::getMbr()
{
    return member(offset, mbr_type_generic(16));
}

void SStringArray::ctor(void* record)
{
    new (static_cast<char*>(record) + offset) Strings();
}

void SStringArray::dtor(void* record)
{
    stringsAt(record, offset).~Strings();
}

void SStringArray::copy(void* record, const void* source)
{
    stringsAt(record, offset) = *reinterpret_cast<const Strings*>(static_cast<const char*>(source) + offset);
}

ValueKind SStringArray::valueKind() const
{
    return ValueKind::vectorOf((uint8_t)sizeof(string));
}

const char* SStringArray::kindName() const
{
    return about ? "about" : "stringarray";
}

int32_t SStringArray::textWidth()
{
    return cols;
}

// ---- message presence --------------------------------------------------------------------

SMessage::SMessage()
{}

Packer* SMessage::createPacker()
{
    // Binds by key for the presence test alone; the nested message is never unpacked into the
    // record.
    return field.valid() ? new PresenceOnly(field.key()) : nullptr;
}

bool SMessage::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, false, false);
}

member SMessage::getMbr()
{
    // No member type is given, as the packer moves no value through this member.
    return member(offset, nullptr);
}

void SMessage::ctor(void* record)
{
    // The record still gets a real, empty byte vector, which matches what valueKind reports and
    // must be destroyed by dtor.
    new (static_cast<char*>(record) + offset) Bytes();
}

void SMessage::dtor(void* record)
{
    bytesAt(record, offset).~Bytes();
}

ValueKind SMessage::valueKind() const
{
    return ValueKind::vectorOf(1);
}

const char* SMessage::kindName() const
{
    return "message";
}

Slot* makeStringArraySlot(const JSNode* node)
{
    SStringArray* s = new SStringArray(false);
    s->setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            s->field = f.is('S') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "cols")) {
            s->cols = k->intValue(0);
        } else if (keyIs(k->name, "rows")) {
            s->rows = k->intValue(0);
        }
    }
    return s;
}

Slot* makeAboutSlot(const JSNode* node)
{
    SStringArray* s = new SStringArray(true);
    // Calls the base setup by name and reads no further keys, so "id", "cols" and "rows" have no
    // effect on the notes and the fixed field stays.
    s->Slot::setup(node);
    return s;
}

Slot* makeMessageSlot(const JSNode* node)
{
    SMessage* s = new SMessage();
    s->setup(node);
    const JSNode* id = node->find("id");
    FieldId f = readFieldId(id);
    // Any other id type leaves the field as the constructor made it.
    if (f.is('m'))
        s->field = f;
    return s;
}

// ---- convertors, filters and views -------------------------------------------------------

bool SString::is(const char* kind) const
{
    return keyword && !strcmp(keyword, kind);
}

IConvertor* SString::createConvertor()
{
    // The order sets the precedence: version first, then strict names, then IP list, then plain
    // text. Length limits and fullCategory reach only the last, so a strict string with names
    // ignores "min" and "max".
    if (is("version"))
        return versionConvertor();
    IEnum* e = values ? values->get() : nullptr;
    // Strict has an effect only when there are names to check against; without them the string
    // falls through to the convertors below.
    if (strict && e)
        return enumTextConvertor(e);
    if (ipList)
        return ipListConvertor();
    return textConvertor((uint32_t)minLength, (uint32_t)maxLength, fullCategory);
}

IFilter* SString::createFilterFor(IEnum* names)
{
    return stringFilter(getMbr(), names);
}

IView* SString::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    // Tells the kinds that need an empty view when hidden from script and multilinestring, which
    // get none.
    bool plain = is("string") || is("version");
    if (!shownBy(entry, true))
        // A hidden plain string still loads and commits with the others.
        return plain ? emptyView(valueIn(object)) : nullptr;
    bool ro = viewReadOnly(entry, readOnly);
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    string label = viewLabel(entry);
    string* value = static_cast<string*>(valueIn(object));
    // Scripts are handled before the read-only branch because their view takes the editable state
    // itself, as the inverse of ro.
    if (is("script"))
        return framedTextView(label, value, !ro);
    if (is("multilinestring")) {
        uint32_t rows = lines > 0 ? (uint32_t)lines : 1;
        // Tested before ro, so a qr text gets the same view in read-only and editable forms.
        if (qr)
            return qrView(label, value, c, rows);
        if (ro)
            return widgetView(label, value, c, (uint32_t)textWidth(), rows, false);
        return textView(label, value, c, (uint32_t)textWidth(), rows);
    }
    // Read-only strings and strings with a list of names take the generic view. Only an editable
    // free text reaches the line below and gets the default handling.
    if (ro || values)
        return genericTextView(entry, object, ro);
    return withDefault(entry, object, textView(label, value, c, (uint32_t)textWidth(), 1));
}

IConvertor* SSecret::createConvertor()
{
    // A password has no length limits, even if the descriptor gives "min" or "max"; -1 cast to
    // unsigned is the largest length.
    if (is("password"))
        return textConvertor(0, (uint32_t)-1, false);
    return secretConvertor((uint32_t)minLength, (uint32_t)maxLength);
}

IFilter* SSecret::createFilterFor(IEnum*)
{
    // The switch is read when the filter is made, and the filter is given that state.
    return secretFilter(getMbr(), isHidingPasswords());
}

IFilter* SSecret::filter()
{
    // Asked each time the filter bar is built, so it follows the switch of that moment.
    if (isHidingPasswords())
        return nullptr;
    return SString::filter();
}

IView* SSecret::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    // Secrets are never left out for being "nonpublic": the user may need to set them.
    if (!shownBy(entry, false))
        return nullptr;
    string label = viewLabel(entry);
    string* value = static_cast<string*>(valueIn(object));
    // The entry may be null, so it is tested before its ro flag is read.
    bool entryRo = entry && entry->ro;
    if (is("password")) {
        // Never shown read-only: a read-only form or entry has no password row at all,
        // and the masked edit is the only view a password gets.
        if (readOnly || entryRo)
            return nullptr;
        return maskedTextView(label, value);
    }
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    if (isPrivate) {
        if (entryRo)
            return nullptr;
        return hideSecretView(label, value, c);
    }
    bool ro = viewReadOnly(entry, readOnly);
    // The local reference holds the switch until the view has been made with it.
    Reference<IValue> hide(hidePasswordsSwitch());
    IView* v = secretTextView(label, value, c, ro, hide.get());
    // Default handling is added only to an editable view, as in SString::createView.
    return ro ? v : withDefault(entry, object, v);
}

IConvertor* SRaw::createConvertor()
{
    return rawConvertor();
}

IFilter* SRaw::createFilterFor(IEnum* names)
{
    // Without a convertor there is nothing to turn the bytes into text for matching, so no filter
    // is made.
    IConvertor* c = convertor();
    return c ? textFilter(getMbr(), c, names) : nullptr;
}

IView* SRaw::createView(Skin* skin, IObject* object, bool readOnly)
{
    return ATextSlot::createView(skin, object, readOnly);
}

namespace {
// Null until setAboutViewMaker is called; until then the notes add nothing to a form.
AboutViewMaker aboutViewMaker = nullptr;
}  // namespace

void setAboutViewMaker(AboutViewMaker maker)
{
    aboutViewMaker = maker;
}

void SStringArray::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    // Ordinary lists take the common path. The rest of the method is for the notes, which need the
    // form's window because their view is made for it.
    if (!about) {
        ATextSlot::addToForm(skin, form, object, readOnly, views);
        return;
    }
    if (!form)
        return;
    PaneWindow* window = static_cast<PaneWindow*>(form->cast(CAST_ACTION_WINDOW));
    if (!window) {
        descriptorAssert("gen/slots", 7384);
        return;
    }
    void* notes = valueIn(object);
    if (!notes)
        return;
    // A missing maker and a maker that returns null end the same way: the form is left as it was,
    // without an error.
    Reference<IView> view(aboutViewMaker ? aboutViewMaker(window, static_cast<Strings*>(notes)) : nullptr);
    if (!view)
        return;
    views.add(this, view.get());
    // The view is put on the form only if it is the one now registered at this slot's index, so
    // the form and the views list can't disagree.
    if (views.at(index) == view.get())
        form->addView(string(orEmpty(name)), view.get(), string());
}

IConvertor* SStringArray::createConvertor()
{
    // Each item is converted as text without a length limit, so min and max rules of single
    // strings don't apply to list items.
    return listConvertor(stringArrayAccessor(), textConvertor(0, (uint32_t)-1, false), 0);
}

IFilter* SStringArray::createFilterFor(IEnum*)
{
    // The inner member has offset 0 because it describes one string of the list, not a place in
    // the record; the outer member leads to the list itself.
    return arrayFilter(getMbr(), stringArrayAccessor(), stringFilter(member(0, mbr_type_string), nullptr));
}

IView* SStringArray::createView(Skin* skin, IObject* object, bool readOnly)
{
    // The notes of "about" go to the window's status lines, never into a row.
    if (about)
        return nullptr;
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    bool ro = viewReadOnly(entry, readOnly);
    // An editable list gets the generic text view. The cols and rows settings are used directly
    // only by the read-only widget below.
    if (!ro)
        return genericTextView(entry, object, false);
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    return widgetView(viewLabel(entry), valueIn(object), c, (uint32_t)cols, (uint32_t)rows, false);
}
