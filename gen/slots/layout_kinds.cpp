#include "gen/slots/layout_kinds.h"

#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"

SLayout::SLayout(Kind k) : kind(k), isInline(false)
{}

bool SLayout::realize(SlotMaster* master)
{
    CType* type = master->type();
    if (kind == TAB && !isInline)
        type->formLayout = 1;
    else if (kind == GRIDCELL && type->formLayout < 2)
        type->formLayout = 2;
    return true;
}

bool SLayout::isHiddenFromLookup()
{
    return kind == TAB || kind == GRIDCELL;
}

bool SLayout::isLayoutSlot()
{
    return true;
}

const char* SLayout::kindName() const
{
    static const char* const names[] = {"tab", "gridcell", "separator", "label", "buttonsep"};
    return names[kind];
}

namespace {

Slot* make(SLayout::Kind kind, const JSNode* node)
{
    SLayout* s = new SLayout(kind);
    s->setup(node);
    if (kind == SLayout::TAB) {
        const JSNode* in = node->find("inline");
        s->isInline = in && in->intValue(0) != 0;
    }
    return s;
}

}  // namespace

Slot* makeTabSlot(const JSNode* node)
{
    return make(SLayout::TAB, node);
}

Slot* makeGridCellSlot(const JSNode* node)
{
    return make(SLayout::GRIDCELL, node);
}

Slot* makeSeparatorSlot(const JSNode* node)
{
    return make(SLayout::SEPARATOR, node);
}

Slot* makeLabelSlot(const JSNode* node)
{
    return make(SLayout::LABEL, node);
}

Slot* makeButtonSepSlot(const JSNode* node)
{
    return make(SLayout::BUTTONSEP, node);
}
