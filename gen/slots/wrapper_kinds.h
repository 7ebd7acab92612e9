#pragma once
// The wrapper and reference kinds: "alias" and "columnalias" (a second name for a
// slot of the same type, sharing its value), "prefix", "opt" and "not" around one
// inner slot, "concat" of two slots' texts, "packet", "objtype" and "filter".
#include "foundation/export.h"
#include "gen/slots/slot.h"
#include "gen/slots/string_kinds.h"

class CType;

class RUVELO_EXPORT SAlias : public Slot {
public:
    explicit SAlias(bool column);
    bool realize(SlotMaster* master) override;
    bool refersTo(const Slot* other) const override;
    void unrealize() override;
    member getMbr() override;
    string valueText(const void* record) override;
    bool isHiddenFromLookup() override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

    ITableColumn* createTableColumn() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;

    bool column;  // "columnalias": a table column only
    Slot* target;
};

// A fixed leading text (the slot's name) before the inner slot's text, where slots
// are shown through their convertors (a part of a tuple). No view, no column.
class RUVELO_EXPORT SPrefix : public AFieldSlot {
public:
    SPrefix();
    ~SPrefix() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    IConvertor* createConvertor() override;
    ITableColumn* createTableColumn() override;
    const char* kindName() const override;
    void read(const JSNode* node);
    // Sets the inner slot once; a second one is refused.
    SPrefix& inner(Slot& slot);

    Slot* innerSlot;  // one reference
};

// An on/off "value given" flag before the inner slot: 0 no value, 1 given, 2 taken
// from the type's defaults (with "showdef").
class RUVELO_EXPORT SOpt : public ATextSlot {
public:
    SOpt();
    ~SOpt() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    string valueText(const void* record) override;
    IConvertor* createConvertor() override;
    ITableColumn* createTableColumn() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    IView* createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool readOnly,
                                Views& views) override;
    void read(const JSNode* node);
    SOpt& inner(Slot& slot);
    // The inner value seen from the flag byte.
    member innerMember();

    Slot* innerSlot;  // one reference
    bool defaultOn;
    bool showDefault;
    bool acceptChildren;
    bool inverted;

protected:
    Packer* createPacker() override;

private:
    IView* makeView(Skin* skin, IObject* object, bool readOnly, Reference<IView>* innerView);
};

// A negation flag before the inner slot: "!" and the inner text when set.
class RUVELO_EXPORT SNot : public ATextSlot {
public:
    SNot();
    ~SNot() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    ITableColumn* createTableColumn() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);
    SNot& inner(Slot& slot);

    Slot* innerSlot;  // one reference

protected:
    Packer* createPacker() override;
};

// The texts of two slots joined by a separator. A part names a slot of the type
// (looked up when used) or is a slot of its own.
class RUVELO_EXPORT SConcat : public Slot {
public:
    struct Part {
        char* name;
        Slot* slot;  // one reference
    };
    SConcat();
    ~SConcat() override;
    // Refuses a concat that reaches itself through its parts: its text would never end.
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    string valueText(const void* record) override;
    const char* kindName() const override;
    void read(const JSNode* node);
    // Whether following the parts of this concat reaches the given one.
    bool reaches(SConcat* target, uint32_t depth);

    Part first;
    Part second;
    char* separator;
    CType* type;

private:
    string partText(const Part& part, const void* record);
    Slot* partSlot(const Part& part);
};

// A text field shown in a large read-only box (a packet's dump).
class RUVELO_EXPORT SPacket : public SString {
public:
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
};

// The type of the object as text.
class RUVELO_EXPORT SObjType : public ATextSlot {
public:
    bool realize(SlotMaster* master) override;
    ITableColumn* createTableColumn() override;
    CType* type = nullptr;
    bool recordsAreObjects = false;
    member getMbr() override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
};

// A table's drop-down of predefined row filters: all rows, the rows of a condition
// of the type, or the rows whose "filteron" slot shows one of the "values".
class RUVELO_EXPORT SFilter : public Slot {
public:
    struct Entry {
        char* conditionName;
        SlotCondition* condition;
        char* caption;
    };
    SFilter();
    ~SFilter() override;
    bool realize(SlotMaster* master) override;
    bool refersTo(const Slot* other) const override;
    void unrealize() override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override;
    void read(const JSNode* node);
    // Appends one predefined filter.
    SFilter& add(const char* conditionName, const char* caption);
    // The choices the drop-down offers: "all", the conditions, the values.
    IEnum* choices();
    // Whether a row passes for the selected choice.
    bool accepts(const void* record, uint32_t selected);
    // A new object under a chosen value gets that value.
    void initialise(void* record, uint32_t selected);

    char* filterOn;
    Slot* filterSlot;
    CEnum* values;  // owned
    vector<Entry> entries;

private:
    Reference<IEnum> choices_;
};

Slot* makeAliasSlot(const JSNode* node);
Slot* makeColumnAliasSlot(const JSNode* node);
Slot* makePrefixSlot(const JSNode* node);
Slot* makeOptSlot(const JSNode* node);
Slot* makeNotSlot(const JSNode* node);
Slot* makeConcatSlot(const JSNode* node);
Slot* makeObjTypeSlot(const JSNode* node);
Slot* makePacketSlot(const JSNode* node);
Slot* makeFilterSlot(const JSNode* node);
