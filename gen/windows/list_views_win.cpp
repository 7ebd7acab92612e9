// The windows of the list kinds' own views: the framed table of a number table and
// the object grid of a grid of numbers.
#include "api/objwin/object_grid.h"
#include "api/tablepane/table_pane.h"
#include "gen/skin.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/number_table_view.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"
#include "gen/windows/map_windows.h"
#include "vuz/table/itable.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/window/window.h"

namespace {

IWindow* makeNumberTableLabel(NumberTableView* view)
{
    Reference<ITablePane> pane(createTablePane(false, true));
    IWindow* table = pane ? castTo<IWindow>(pane.get(), CAST_WINDOW) : nullptr;
    if (!table || !view->rows())
        return nullptr;
    if (ITable* t = pane->getTable())
        t->setPreferredRows(10, false);
    pane->setMap(view->rows());
    view->numberTable()->rowType->addColumns(getDefaultSkin(), pane.get());
    IFramedPane* frame = createFramedPane(view->caption());
    frame->setCenter(table);
    view->keep(frame, pane.get());
    return frame;
}

}  // namespace

void installListViews()
{
    setNumberTableLabelMaker(makeNumberTableLabel);
    setObjectGridMaker(createObjectGrid);
}
