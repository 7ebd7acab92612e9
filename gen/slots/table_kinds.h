#pragma once
// "table": a live list of other router objects inside an object's form, with a few
// fields of the row the user selects under it. The slot keeps no value; its list type
// holds the columns and the router path, its detail type the fields shown.
#include "foundation/export.h"
#include "gen/slots/slot.h"

class CMap;
class CType;

class RUVELO_EXPORT STable : public Slot {
public:
    STable();
    ~STable() override;
    bool realize(SlotMaster* master) override;
    const char* kindName() const override;
    // The embedded table and, for the detail object, the detail fields' views.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void read(const JSNode* node);
    STable& path(unsigned a, unsigned b);
    // The detail object shows the selected object (none: what an empty message makes
    // of it): packed into an empty message and unpacked into the detail.
    void showSelected(IObject* selected, IObject* detail);

    CMap* listType;    // owned
    CType* detailType;  // owned
};

// The view of a table slot in a form (count 0), made by the windows the program
// installs; null without them (tests and the host build). Its places are the views
// of the detail type's slots, filled when the form adds them.
typedef IView* (*TableSlotViewMaker)(STable* slot, IObject* detail, Views* places);
RUVELO_EXPORT void setTableSlotViewMaker(TableSlotViewMaker maker);

Slot* makeTableSlot(const JSNode* node);
