#pragma once
// The layout kinds that hold sub-slots: "group" (sub-slots under a caption, with an
// optional on/off flag for all of them), "deck" (panes of sub-slots, one shown by the
// value of a selector slot or by conditions) and "grid" (sub-slots in columns). In a
// table each hands the columns of its sub-slots on.
#include "foundation/export.h"
#include "foundation/vector.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT SGroup : public Slot {
public:
    SGroup();
    ~SGroup() override;
    void read(const JSNode* node);

    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    member getMbr() override;
    void copy(void* record, const void* source) override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    string valueText(const void* record) override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

    // Builders: a sub-slot, always, only when wanted, or made read-only.
    SGroup& add(Slot& slot);
    SGroup& add(bool wanted, Slot& slot);
    SGroup& addReadOnly(Slot& slot);

    // Whether the group's flag is bound (from "id", or its own presence binding).
    bool hasBinding() const { return getPacker() != nullptr; }
    uint8_t flagIn(const void* record) const;

    bool acceptChildren;
    vector<Slot*> children;  // each held
    vector<Slot*> keySlots;  // into children

protected:
    Packer* createPacker() override;

private:
    bool ownPresence;
};

class RUVELO_EXPORT SDeck : public Slot {
public:
    struct Pane {
        vector<uint32_t> values;
        char* conditionName;
        SlotCondition* condition;
        vector<Slot*> slots;  // each held
    };

    SDeck();
    ~SDeck() override;
    void read(const JSNode* node);

    bool realize(SlotMaster* master) override;
    bool refersTo(const Slot* other) const override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    bool isLayoutSlot() override;
    bool controlsChildren() override;
    bool excludesChild(Slot* child, const void* record) override;
    Slot* findSlot(const char* name) override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override;

    // Builders: a pane of one to five values (the unused ones -1), or shown under a
    // condition; a slot for the last pane.
    SDeck& pane(uint32_t count, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0);
    SDeck& paneOn(const char* conditionName);
    SDeck& add(Slot& slot);

    // The pane a slot of the deck is in, null for none.
    Pane* paneOf(Slot* slot);
    // Whether the record's selector value is one of the pane's values (false when the
    // selector's value is not 4 bytes wide).
    bool selects(const Pane* pane, const void* record);

    char* selectorName;
    Slot* selector;
    bool committed;
    vector<Pane*> panes;
};

class RUVELO_EXPORT SGrid : public Slot {
public:
    SGrid();
    ~SGrid() override;
    void read(const JSNode* node);

    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    bool isLayoutSlot() override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override;

    SGrid& add(Slot& slot);
    SGrid& add(bool wanted, Slot& slot);
    SGrid& addReadOnly(Slot& slot);

    // "cols", never below 1: every row break divides by it.
    uint32_t columns() const;

    int32_t cols;
    vector<Slot*> children;  // each held
};

// Builders (names are copied).
RUVELO_EXPORT SGroup* sgroup(const char* name);
RUVELO_EXPORT SDeck* sdeck(const char* selectorName);
RUVELO_EXPORT SGrid* sgrid(const char* name);

Slot* makeGroupSlot(const JSNode* node);
Slot* makeDeckSlot(const JSNode* node);
Slot* makeGridSlot(const JSNode* node);
