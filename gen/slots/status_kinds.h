#pragma once
// The fixed status kinds bound to the standard state fields of router objects:
// "enable", "active", "invalid", "dynamic", "preset". Their flag letters come with
// the table columns; realization, binding, colours and the read-only rule of
// dynamic objects are here.
#include "foundation/export.h"
#include "gen/slots/byte_slot.h"
#include "gen/slots/field_id.h"

class RUVELO_EXPORT AStatusSlot : public AByteSlot {
public:
    enum Kind { ENABLE, ACTIVE, INVALID, DYNAMIC, PRESET };
    explicit AStatusSlot(Kind kind);
    bool realize(SlotMaster* master) override;
    uint32_t rowColor(uint32_t color, const void* record) override;
    // The state's flag, placed as the kind's rule says; 1 also when it adds none.
    uint32_t addFlags(vector<IFlag*>& flags, const void* record) override;
    // A named quick filter instead of a column.
    void addToTable(Skin* skin, ITablePane* table) override;
    // "active": a view without label or widget through which an inactive object's form
    // counts as edited; the other kinds show as text.
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    const char* kindName() const override;
    void read(const JSNode* node);

    Kind kind;

protected:
    Packer* createPacker() override;
    bool packerOnDemand() override;
};

// Makes the letter flags of the status kinds (black, no band): the drawing ones come
// with the windows, which install their maker; without one objects carry no status
// flags. Each flag is asked for once per program and the maker keeps it for the run.
typedef IFlag* (*StatusFlagMaker)(char letter, const string& name);
RUVELO_EXPORT void setStatusFlagMaker(StatusFlagMaker maker);

Slot* makeEnableSlot(const JSNode* node);
Slot* makeActiveSlot(const JSNode* node);
Slot* makeInvalidSlot(const JSNode* node);
Slot* makeDynamicSlot(const JSNode* node);
Slot* makePresetSlot(const JSNode* node);
