#pragma once
// The enumerated and structured kinds: "bool", "enm", "set", "union", "tuple" and
// "message". Their convertors, filters and views are in structured_forms.cpp.
#include "gen/slots/nested_object_owner.h"
#include "foundation/export.h"
#include "gen/slots/byte_slot.h"
#include "gen/slots/field_id.h"
#include "gen/slots/slot.h"
#include "vuz/view/view.h"

class CType;
class IObject;

class RUVELO_EXPORT SBool : public AByteSlot {
public:
    SBool();
    bool realize(SlotMaster* master) override;
    const char* kindName() const override;
    void read(const JSNode* node);

    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;

    int32_t bit;  // mask within a u32 field, -1 for none
    bool inverted;

protected:
    Packer* createPacker() override;
    bool packerOnDemand() override;
};

// One value of an enumeration: a u32. Its other-value slot ("c") edits values the
// enumeration does not name and shares the enm's field, so it must hold a u32 too.
class RUVELO_EXPORT SEnum : public ATextSlot {
public:
    SEnum();
    ~SEnum() override;
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // With "selector", in a form whose window has a status area, the field shows there.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void read(const JSNode* node);

    enum : uint8_t { RADIO = 1, COMPACT = 2, SORTBYVALUE = 4, NOAUTOFIX = 8, SELECTOR = 16, STRICT = 32 };
    uint32_t defaultValue;
    bool hasDefault;
    uint8_t options;  // radio, compact, sortbyvalue, noautofix, selector, strict
    Slot* other;      // one reference held
    // A "c" the slot factory made nothing of: the enm is refused when realized
    // rather than offering values its descriptor meant to be edited otherwise.
    bool otherUnmade;

protected:
    Packer* createPacker() override;
};

// Several slots shown as one. A tuple keeps no value: its sub-slots are added to
// the type as its children when it is realized and bind their own fields (as far
// as the tuple's own owner lets them).
class RUVELO_EXPORT STuple : public ATextSlot {
public:
    STuple();
    ~STuple() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    member getMbr() override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    const char* kindName() const override;
    int32_t textWidth() override;
    IConvertor* createConvertor() override;
    ITableColumn* createTableColumn() override;
    // "separate": a column per sub-slot; otherwise one for the tuple.
    void addToTable(Skin* skin, ITablePane* table) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);

    vector<Slot*> children;  // one reference each
    char* separator;
    char* prefix;
    bool separate;
    bool compact;
    bool right;
};

// A bit set over an enumeration: the set bits and the bits known to be clear (a
// NumberPair, 8 bytes).
class RUVELO_EXPORT SSet : public ATextSlot {
public:
    SSet();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);

    int32_t columns;
    uint32_t defaultBits;
    bool policyDefault;
    bool band;
    FieldId maskField;

protected:
    Packer* createPacker() override;
};

// One of several alternative slots. A selective union keeps a u32 selector value
// that says which alternative the object holds; its binding moves the selector and
// only the sub-slots of that selector value, so a value the router sends without a
// case is kept and sent back as it came, and nothing is read through the others.
class RUVELO_EXPORT SUnion : public ATextSlot {
public:
    SUnion();
    ~SUnion() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t textWidth() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    ITableColumn* createTableColumn() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void read(const JSNode* node);
    // Builders: a sub-slot with its selector value, or with the next position.
    SUnion& add(uint32_t selectorValue, Slot& slot);
    SUnion& add(Slot& slot);
    // The position of the sub-slot chosen by the record's selector, -1 for none.
    int32_t chosen(const void* record) const;
    // A sub-slot's member seen from the union's own value.
    member childMember(Slot* child);

    vector<Slot*> children;  // one reference each
    vector<uint32_t> selectors;
    bool selective;
    bool single;
    int32_t defaultSelector;
    bool resolveAddress;
    bool strict;

protected:
    Packer* createPacker() override;
};

// A nested object of an item type of its own, held by reference. With an "m" id it
// travels as a nested message; without one its fields are the owner's own.
class RUVELO_EXPORT SObject : public Slot {
public:
    SObject();
    ~SObject() override;
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    // Value by value through the item type's slots, so lists and strings inside
    // keep theirs.
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);
    SObject& id(uint32_t messageId);
    // The nested object's fields as rows of the same form, and an ObjectView over
    // them registered under this slot.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    // The nested object in a record, or null.
    IObject* nested(const void* record) const;

    CType* itemType;  // owned
    // The owner of every nested object of this slot's records.
    Reference<NestedObjectOwner> nestedOwner;
    bool recordsAreObjects = false;  // records start with their object (not list elements)

protected:
    Packer* createPacker() override;
};

// The form row of an object slot: no window of its own; it holds the views of the
// nested object's fields, passes enable, disable, show and hide on to each (counted
// here), and refreshes them when the outer object changes.
class RUVELO_EXPORT ObjectView : public IView {
public:
    explicit ObjectView(uint32_t places);
    ~ObjectView() override;
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override;
    void commit() override {}
    bool update() override;
    bool isModified() override { return false; }
    void enable() override;
    void disable() override;
    bool isEnabled() override { return enables > 0; }
    void show() override;
    void hide() override;
    bool isVisible() override { return shows > 0; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    Views nested;  // one place per slot of the nested type

private:
    int32_t shows;
    int32_t enables;
};

RUVELO_EXPORT SBool& sbool(const char* name, const char* title);

Slot* makeBoolSlot(const JSNode* node);
Slot* makeEnumSlot(const JSNode* node);
Slot* makeTupleSlot(const JSNode* node);
Slot* makeSetSlot(const JSNode* node);
Slot* makeUnionSlot(const JSNode* node);
Slot* makeObjectSlot(const JSNode* node);
