#include "gen/slots/number_table_view.h"

#include <utility>
#include <vector>

#include "api/object/object.h"
#include "api/tablepane/table_pane.h"
#include "gen/slots/multi_kinds.h"
#include "gen/type/cmap.h"

namespace {

NumberTableLabelMaker labelMaker = nullptr;

}  // namespace

void setNumberTableLabelMaker(NumberTableLabelMaker maker)
{
    labelMaker = maker;
}

NumberTableLabelMaker numberTableLabelMaker()
{
    return labelMaker;
}

NumberTableView::NumberTableView(const string& caption, SNumberTable* slot, void* list)
    : title(caption), slot(slot), list(list), container(slot->rowType->createContainer())
{}

NumberTableView::~NumberTableView() = default;

void* NumberTableView::cast(unsigned id)
{
    if (id == CAST_TABLE_PANE && pane)
        return static_cast<ITablePane*>(pane.get());
    return IView::cast(id);
}

IWindow* NumberTableView::createLabel()
{
    if (frame)
        return frame;
    if (!labelMaker || !container)
        return nullptr;
    frame = labelMaker(this);
    if (!frameHeld)
        frame = nullptr;  // a maker that kept nothing made nothing usable
    return frame;
}

void NumberTableView::keep(IBase* window, ITablePane* table)
{
    frameHeld = window;
    pane = table;
}

IWindow* NumberTableView::createWidget(IWindow*)
{
    return frame ? VIEW_WHOLE_ROW : nullptr;
}

void NumberTableView::load()
{
    if (!container || !list)
        return;
    vector<uint32_t> ids;
    vector<IObject*> made;
    slot->loadRows(list, ids, made);
    std::vector<std::pair<uint32_t, Reference<IObject>>> entries;
    for (uint32_t i = 0; i < made.size(); ++i) {
        entries.emplace_back(ids[i], Reference<IObject>(made[i]));
        made[i]->release();  // loadRows handed over one reference each
    }
    container->replaceAll(entries);
}
