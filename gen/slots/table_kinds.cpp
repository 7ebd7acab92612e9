/*
 * Builds a slot that embeds a router list in a form, with fields of the selected row beneath it.
 * Reading the descriptor sends "c" elements to the list type and "views" elements to the detail
 * type, and realizing resolves both. Adding the slot to a form creates a detail object, has the
 * installed maker build the view, then fills the detail fields over that object. showSelected
 * carries a row's values into a detail object by way of a message.
 */
#include "gen/slots/table_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/message/message.h"
#include "api/object/object.h"
#include "api/objwin/view_host.h"
#include "foundation/packer.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/type/cmap.h"
#include "gen/type/descriptor_object.h"
#include "vuz/view/view.h"

namespace {

TableSlotViewMaker viewMaker = nullptr;

// Each element through the slot factory into the type; a condition goes there too.
void readInto(CType* type, const JSNode* list)
{
    for (const JSNode* e = list->firstChild(); e; e = e->next) {
        // An element yields a slot or a condition; one that yields neither is skipped and the rest
        // still load.
        SlotCondition* condition = nullptr;
        Slot* s = readSlot(e, &condition);
        if (s)
            type->add(*s);
        else if (condition)
            type->add(*condition);
    }
}

}  // namespace

void setTableSlotViewMaker(TableSlotViewMaker maker)
{
    viewMaker = maker;
}

STable::STable() : listType(new CMap("")), detailType(new CType())
{
    // The sub-list is shown, never edited from here.
    listType->readOnly = true;
    listType->addable = false;
    listType->removable = false;
    listType->clonable = false;
    listType->movable = false;
}

STable::~STable()
{
    delete detailType;
    delete listType;
}

void STable::read(const JSNode* node)
{
    Slot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "path")) {
            CType* list = listType;
            // When the key repeats, the last path wins, and the earlier one is freed first if
            // owned.
            if (list->ownsPath)
                freePath(list->path);
            list->path = k->toPath();
            list->ownsPath = true;
        } else if (keyIs(k->name, "c")) {
            readInto(listType, k);
        } else if (keyIs(k->name, "views")) {
            readInto(detailType, k);
        }
    }
}

STable& STable::path(unsigned a, unsigned b)
{
    listType->path(a, b);
    return *this;
}

bool STable::realize(SlotMaster*)
{
    listType->resolve();
    CType* list = listType;
    // A path already set is kept. Otherwise the detail type gets its own copy, since read() can
    // free the list's path and a shared pointer would dangle.
    if (!detailType->path && list->path) {
        detailType->path = copyPath(list->path);
        detailType->ownsPath = true;
    }
    detailType->resolve();
    return true;
}

const char* STable::kindName() const
{
    return "table";
}

void STable::showSelected(IObject* selected, IObject* detail)
{
    if (!detail)
        return;
    nv::message m;
    IPacker* from = selected ? selected->getPacker() : nullptr;
    // A row without a packer counts as no selection: the message stays empty but is still
    // unpacked.
    if (from)
        from->pack(m, selected->record());
    IPacker* to = detail->getPacker();
    if (to)
        to->unpack(m, detail->record());
}

void STable::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!form || !viewMaker)
        return;
    Reference<IObject> detail(detailType->createObject());
    if (!detail)
        return;
    Views* places = new Views(detailType->slots.size());
    IView* view = viewMaker(this, detail.get(), places);
    if (!view) {
        // Without a view nobody else uses the places, so they are freed here.
        delete places;
        return;
    }
    Reference<IView> hold(view);
    views.add(this, view);
    form->addView(string(orEmpty(name)), view, string());
    // The detail fields are the form's too, over the detail object.
    IObject* previous = form->setObject(detail.get());
    detailType->fillForm(skin, form, detail.get(), true, *places);
    // Slots added after this one must see the outer object again, not the detail.
    form->setObject(previous);
    (void)object;
    (void)readOnly;
}

Slot* makeTableSlot(const JSNode* node)
{
    return readSlotOf<STable>(node);
}
