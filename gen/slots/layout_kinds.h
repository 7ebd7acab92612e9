#pragma once
// The layout kinds that hold no value: "tab", "gridcell", "separator", "label",
// "buttonsep". They shape the form; tabs and grid cells also set the type's form
// layout while they are realized. ("group", "deck" and "grid" hold children and
// come with the forms.)
#include "foundation/export.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT SLayout : public Slot {
public:
    enum Kind { TAB, GRIDCELL, SEPARATOR, LABEL, BUTTONSEP };
    explicit SLayout(Kind kind);
    bool realize(SlotMaster* master) override;
    bool isHiddenFromLookup() override;
    bool isLayoutSlot() override;
    const char* kindName() const override;
    // A label's line of text and a separator's line.
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // A tab opens its page (or, inline, a framed caption row) and moves the skin's
    // lookups into the entry of its name for the slots after it. A button separator
    // puts an empty button on the window's button bar, a gap between the buttons
    // before and after it.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;

    Kind kind;
    bool isInline;  // "tab" with "inline": no tabbed form
    bool combine;   // "tab" with "combine": goes on in the page of the same caption
    int32_t priority;
    int32_t gapId;  // "buttonsep": the gap button's command id, -1 the next free one

private:
    void addGap(IViewHost* form);
};

Slot* makeTabSlot(const JSNode* node);
Slot* makeGridCellSlot(const JSNode* node);
Slot* makeSeparatorSlot(const JSNode* node);
Slot* makeLabelSlot(const JSNode* node);
Slot* makeButtonSepSlot(const JSNode* node);
