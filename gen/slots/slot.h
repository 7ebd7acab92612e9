#pragma once
// The slot base classes. A slot is one typed field of a descriptor object type:
// it has a name and a title, claims room for its value in the type's native
// record when it is realized, binds that value to one message field through a
// field packer, and knows how to start, free, copy and show its value.
//
// Slot is the base of every kind; AFieldSlot adds the read-only and optional
// flags; ATextSlot adds the named values of a field edited as text. Each kind is
// one class in the file of its family (gen/slots/*_kinds.*), registered by its
// keyword in the kind registry (gen/slots/slot_kinds.h).
//
// Texts are always the slot's own heap copies (freed with free), whether they
// came from a descriptor or from a builder function.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"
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
class Skin;

class RUVELO_EXPORT Slot : public virtual IBase {
public:
    enum : uint8_t {
        FLAG_HIDE = 0x01,
        FLAG_NONPUBLIC = 0x02,
        FLAG_OVERRIDE = 0x04,
        FLAG_HARDFILTER = 0x08,
        FLAG_INLINEPOSTFIX = 0x10,
        FLAG_HIDEBYDEFAULT = 0x20,
        FLAG_LASTCOL = 0x40,
    };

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
    virtual Slot* findSlot(const char* name);
    // The value as text: through the convertor when the kind has one.
    virtual string valueText(const void* record);
    virtual bool acceptsChild(Slot* child, bool readOnly, bool optional);
    // The table column of the value (count 0); null for kinds that show none.
    virtual ITableColumn* createTableColumn();
    // Adds what the slot shows in a table of its type: a column, several, named
    // filters or nothing.
    virtual void addToTable(Skin* skin, ITablePane* table);
    // The filter the column offers (count 0), null for none.
    virtual IFilter* filter();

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
    Packer* getPacker() const { return packer; }
    // The cached convertor, made on first use (a kind without one keeps asking).
    IConvertor* convertor();
    // The title, else the name, else empty.
    string titleText() const;
    string formPostfix(bool formReadOnly);
    bool hasFlag(uint8_t f) const { return (flags & f) != 0; }
    void setName(const char* text);
    void setTitle(const char* text);
    void setConditionName(const char* text);

    // The type and its packer read these directly.
    char* name;
    char* title;
    int32_t index;
    Slot* owner;
    uint32_t offset;
    char* conditionName;
    SlotCondition* condition;
    char* postfix;
    int32_t tag;
    int32_t width;
    uint8_t flags;
    // The message field of the kind's "id" (or its fixed field); the packer is made
    // from it once the value is placed.
    FieldId field;

protected:
    // The field packer of the kind's id over the placed value; null without an id.
    // Packers hold the value's offset, so they are made once the value is placed.
    virtual Packer* createPacker();
    // Places this slot's value with the kind's size and flags, makes its packer and
    // binds it with the given flags: the realization of every plain field kind.
    bool placeAndBind(SlotMaster* master, bool construct, bool destroy, bool readOnly, bool optional);
    // The column of a field kind: through the convertor, gated by a dynamic or
    // hiding condition, and for optional values only where one is set.
    ITableColumn* fieldColumn(bool optional, bool textLike);

private:
    Reference<Packer> packer;
    Reference<IConvertor> convertor_;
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
    ~ATextSlot() override;
    void unrealize() override;
    ITableColumn* createTableColumn() override;
    void setup(const JSNode* node);
    // A common or field key, "sorted" or "values".
    bool readTextKey(const JSNode* key);
    // The width of the edit field in characters.
    virtual int32_t textWidth();
    // -1 for text-like kinds, 1 for number kinds (table cell alignment).
    virtual int32_t cellKind();

    CEnum* values;  // owned
    bool sorted;
};

// A form's views by slot index; never grows.
class IView;
class RUVELO_EXPORT Views {
public:
    explicit Views(uint32_t n);
    void add(Slot* slot, IView* view);
    IView* at(uint32_t i) const { return i < places.size() ? places[i] : nullptr; }
    uint32_t size() const { return places.size(); }

private:
    vector<IView*> places;
};

// The orderly failure line of a descriptor check: "ASSERT in <source>:<line>".
RUVELO_EXPORT void descriptorAssert(const char* source, int line);
// A heap copy of a text (freed with free); null for null.
RUVELO_EXPORT char* dupText(const char* text);
