#pragma once
// The slot base classes. A slot is one typed field of a descriptor object type:
// it has a name and a title, claims room for its value in the type's native
// record when it is realized, binds that value to one message field through a
// field packer, and knows how to start, free, copy and show its value.
//
// Slot is the base of every kind; AFieldSlot adds the read-only and optional
// flags; ATextSlot reads and offers the named values of a field edited as text
// (Slot keeps them, with the other pointers its destructor frees). Each kind is
// one class in the file of its family (gen/slots/*_kinds.*), registered by its
// keyword in the kind registry (gen/slots/slot_kinds.h).
//
// Texts are always the slot's own copies, whether they came from a descriptor or
// from a builder function: kept copies (freed with freeText), except a short name,
// which the slot keeps in itself.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/heap.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"
#include "foundation/small_blocks.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "gen/slots/field_id.h"
#include "gen/slots/value_kind.h"

struct JSNode;
class SlotMaster;
class SlotCondition;
class CEnum;
class IConvertor;
class IFlag;
class IFilter;
class ITableColumn;
class ITablePane;
class IEnum;
class IObject;
class IView;
class IViewHost;
class Skin;
class Views;

class RUVELO_EXPORT Slot : public virtual IBase {
    // The convertor and filter made on first use: most slots of a package never show
    // in a table, and a slot's owned pointers must fit the first line (below).
    struct Caches {
        Reference<IConvertor> convertor;
        Reference<IFilter> filter;
    };

    // What the destructors read comes first, behind the vtable pointer, in one cache
    // line of 64 bytes (slot blocks start on a line): a package's thousands of slots
    // are freed together, long after they were made, and every line of a slot read
    // then is a wait for memory.
    Reference<Packer> packer;
    Caches* caches_;  // owned; null until a convertor or filter is asked for

public:
    char* name;
    char* title;
    char* conditionName;
    char* postfix;
    // The named values of the text kinds (ATextSlot's "values"), owned; kept here
    // beside the other owned pointers, null for every other kind.
    CEnum* values;

    enum : uint8_t {
        FLAG_HIDE = 0x01,
        FLAG_NONPUBLIC = 0x02,
        FLAG_OVERRIDE = 0x04,
        FLAG_HARDFILTER = 0x08,
        FLAG_INLINEPOSTFIX = 0x10,
        FLAG_HIDEBYDEFAULT = 0x20,
        FLAG_LASTCOL = 0x40,
        // Not read from a descriptor: the field packer waits for its first use.
        FLAG_PACKERDUE = 0x80,
    };

    // A package holds thousands of slots: their blocks come from the small-block lists.
    RUVELO_SMALL_BLOCKS

    Slot();
    ~Slot() override;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    virtual bool isReadOnly();
    // Places the value, binds the packer, resolves what the kind refers to; false
    // when one of the kind's checks refused the slot (it has then placed, bound and
    // added nothing, and the type drops it).
    virtual bool realize(SlotMaster* master);
    // Releases the field packer and the cached convertor: for a type being discarded.
    virtual void unrealize();
    // The value's offset and codec; a member with no type for kinds without value.
    virtual member getMbr();
    virtual IConvertor* createConvertor();
    // Appends the slot's flags for the record; 1 when it took part, else 0.
    virtual uint32_t addFlags(vector<IFlag*>& flags, const void* record);
    // The row colour (0x00BBGGRR) after this slot had its say.
    virtual uint32_t rowColor(uint32_t color, const void* record);
    virtual void ctor(void* record);
    virtual void dtor(void* record);
    virtual void copy(void* record, const void* source);
    // Recomputes a derived value after an unpack.
    virtual void update(void* record);
    // Pseudo slots (aliases, tabs, grid cells) that name lookups pass over.
    virtual bool isHiddenFromLookup();
    virtual bool isLayoutSlot();
    virtual bool controlsChildren();
    virtual bool excludesChild(Slot* child, const void* record);
    // Where this slot's children keep their values: the record itself by default.
    virtual const void* childRecord(const void* record);
    // Whether childRecord gives a record of the children's own rather than the
    // object's: only then may a slot found through findSlot lie outside the type.
    virtual bool hasChildRecords() const;
    virtual Slot* findSlot(const char* name);
    // The value as text: through the convertor when the kind has one.
    virtual string valueText(const void* record);
    virtual bool acceptsChild(Slot* child, bool readOnly, bool optional);
    // A child the type refused leaves every list of this slot, so that it is neither
    // shown, listed, packed nor formatted through its owner (its value was never
    // placed). False when this slot cannot work without it: the type then drops this
    // slot too.
    virtual bool forgetChild(Slot* child);
    // Whether this slot reads the value of that slot, found by name when it was
    // realized: a slot the type refuses after that takes its readers with it.
    virtual bool refersTo(const Slot* other) const;
    // The table column of the value (count 0); null for kinds that show none.
    virtual ITableColumn* createTableColumn();
    // Adds what the slot shows in a table of its type: a column, several, named
    // filters or nothing.
    virtual void addToTable(Skin* skin, ITablePane* table);
    // The filter the column offers (count 0), null for none: createFilter with no
    // enumeration, made once.
    virtual IFilter* filter();
    // The filter of the slot's value with the enumeration naming its values (count 0);
    // null for kinds that offer none.
    virtual IFilter* createFilterFor(IEnum* names);
    // createFilterFor; field slots give their own enumeration when none is passed.
    virtual IFilter* createFilter(IEnum* names);

    // ---- forms ----
    // The view of this slot's value in a form over the object (count 0), or null when
    // it shows none there: left out by the skin, not public, or a kind without a view.
    // The value lives in the object's record at the slot's offset.
    virtual IView* createView(Skin* skin, IObject* object, bool readOnly);
    // createView, traced when the name begins with "!", and kept in the form's views
    // at the slot's index. Returns the view (owned by views' holder) or null.
    virtual IView* createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool readOnly,
                                        Views& views);
    // The slot's rows in the form: one row of its registered view by default.
    virtual void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views);

    // The rules every kind's view follows. The skin entry of the slot's name (the
    // default entry without a skin).
    Skin* skinEntry(Skin* skin) const;
    // Whether the entry lets a view be made: not hidden, shown when "hidebydefault",
    // and, when asked, public.
    bool shownBy(const Skin* entry, bool checkNonpublic) const;
    // The slot, the form or the skin entry make the view read-only.
    bool viewReadOnly(const Skin* entry, bool formReadOnly);
    // The entry's "name" text, else the title, else the name.
    string viewLabel(const Skin* entry) const;
    // The address of the slot's value in the object's record.
    void* valueIn(IObject* object) const;

    // What the value is in the record (none for kinds without value); checked by
    // every reference that reads another slot's value by offset.
    virtual ValueKind valueKind() const;
    // Secret values are never traced.
    virtual bool isSecret() const;
    // The descriptor keyword of the kind, for dumps and log lines.
    virtual const char* kindName() const;

    // Reads the common keys of every kind.
    void setup(const JSNode* node);
    // One key: true when it was a common key (matched by its whole text).
    bool readCommonKey(const JSNode* key);
    // Takes a reference on the new packer, drops the old one.
    void setPacker(Packer* p);
    // The field packer; a kind that defers it makes it here on the first ask.
    Packer* getPacker() const { return packer ? packer.get() : packerOnFirstUse(); }
    // Whether the slot has a field packer, made or still due.
    bool hasPacker() const { return packer || hasFlag(FLAG_PACKERDUE); }
    // The cached convertor, made on first use (a kind without one keeps asking).
    IConvertor* convertor();
    // The title, else the name, else empty.
    string titleText() const;
    string formPostfix(bool formReadOnly);
    bool hasFlag(uint8_t f) const { return (flags & f) != 0; }
    void setName(const char* text);
    void setTitle(const char* text);
    void setConditionName(const char* text);

    // The type and its packer read these directly (and the texts above).
    int32_t index;
    uint32_t offset;
    Slot* owner;
    SlotCondition* condition;
    int32_t tag;
    int32_t width;
    // The message field of the kind's "id" (or its fixed field); the packer is made
    // from it once the value is placed.
    FieldId field;

protected:
    // The field packer of the kind's id over the placed value; null without an id.
    // Packers hold the value's offset, so they are made once the value is placed.
    virtual Packer* createPacker();
    // True when createPacker is sure to give a packer and reads only what the
    // descriptor and the placing settled, so that it can wait for the packer's first
    // use: most types of a package never receive an object, and making and freeing a
    // packer for each of their slots cost more than reading the slot. A kind that
    // overrides createPacker answers for itself; false by default.
    virtual bool packerOnDemand();
    // Places this slot's value with the kind's size and flags, makes its packer and
    // binds it with the given flags: the realization of every plain field kind.
    bool placeAndBind(SlotMaster* master, bool construct, bool destroy, bool readOnly, bool optional);
    // The column of a field kind: through the convertor, gated by a dynamic or
    // hiding condition, and for optional values only where one is set.
    ITableColumn* fieldColumn(bool optional, bool textLike);

private:
    // Names are short and every slot has one: one that fits is kept in the slot
    // itself rather than in a heap block of its own.
    void keepName(const char* text);
    Caches& caches();
    Packer* packerOnFirstUse() const;

    char nameRoom[24];

public:
    // FLAG_ bits. Declared last, after the room of the name, so that the one-byte
    // fields of the kinds follow it in the same word and a number slot fits three
    // cache lines.
    uint8_t flags;
};

class RUVELO_EXPORT AFieldSlot : public Slot {
public:
    AFieldSlot();
    bool isReadOnly() override;
    ITableColumn* createTableColumn() override;
    void setup(const JSNode* node);
    // A common key, "ro" or "opt".
    bool readFieldKey(const JSNode* key);

    bool readOnly;
    bool optional;
};

class RUVELO_EXPORT ATextSlot : public AFieldSlot {
public:
    ATextSlot();
    void unrealize() override;
    ITableColumn* createTableColumn() override;
    void setup(const JSNode* node);
    // A common or field key, "sorted" or "values".
    bool readTextKey(const JSNode* key);
    // The width of the edit field in characters.
    virtual int32_t textWidth();
    // -1 for text-like kinds, 1 for number kinds (table cell alignment).
    virtual int32_t cellKind();
    IFilter* createFilter(IEnum* names) override;
    // The generic text view, for an entry that shows the slot.
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // Field rows: the postfix only where slot and form are editable, and views that
    // keep state are saved with the window.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    // The field kinds' default view over the value, for an entry that shows it:
    // read-only, a display (unset-aware with "opt"); editable, a combo box over the
    // values or a text edit; an editable "opt" value offers its default.
    IView* genericTextView(const Skin* entry, IObject* object, bool readOnly);
    // The editable view wrapped so that an "opt" value can be set back to its default.
    IView* withDefault(const Skin* entry, IObject* object, IView* inner);

    bool sorted;
};

// A form's views by slot index; never grows. Each place holds a reference, so a view
// registered but never placed in the form (an alias's) goes with the list.
class RUVELO_EXPORT Views {
public:
    explicit Views(uint32_t n);
    ~Views();
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;
    // A later view of the same slot replaces the earlier one; an index outside the
    // list is ignored.
    void add(Slot* slot, IView* view);
    IView* at(uint32_t i) const { return i < places.size() ? places[i] : nullptr; }
    uint32_t size() const { return places.size(); }

private:
    vector<IView*> places;
};

// The orderly failure line of a descriptor check: "ASSERT in <source>:<line>".
RUVELO_EXPORT void descriptorAssert(const char* source, int line);
// A null text read as the empty one (log lines, labels).
inline const char* orEmpty(const char* text)
{
    return text ? text : "";
}
// Removes the first entry of the slot from a list that holds a reference on each,
// and releases it; false when the slot was not listed.
RUVELO_EXPORT bool releaseFrom(vector<Slot*>& held, Slot* slot);
// A kept copy of a text (freed with freeText); null for null.
RUVELO_EXPORT char* dupText(const char* text);

// The usual reader of a kind: a new slot of the class, which reads its own keys.
template <class T>
Slot* readSlotOf(const JSNode* node)
{
    T* s = new T();
    s->read(node);
    return s;
}
