// The view of a "table" slot: the sub-list's table pane, and under it the fields of
// the selected row, shown through a detail object that follows the selection and the
// selected object's changes.
#include <vector>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "api/tablepane/table_pane.h"
#include "foundation/listener.h"
#include "gen/skin.h"
#include "gen/slots/table_kinds.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "vuz/table/itable.h"
#include "vuz/view/view.h"
#include "vuz/window/window.h"

namespace {

// Shows a sub-list as a table and mirrors its selected row into a detail object, whose fields are
// the views in places. createLabel makes the pane and registers the listener. From then on a
// selection event, or a change of the object being followed, runs copySelected, which moves the
// object listener to the new row, refills the detail object and reloads the views. A single
// listener serves both sources and can outlive this view, so the destructor unregisters it and
// cuts its way back.
class TableSlotView : public IView {
public:
    TableSlotView(STable* slot, IObject* detail, Views* places)
        : slot(slot), container(slot->listType->createContainer()), detail(detail), places(places), shows(0)
    {
        listener = new Listener(this);
        if (container)
            container->activate(false);
    }
    ~TableSlotView() override
    {
        // Unregistering needs the container, the table and the listener, so it comes first, while
        // all of them are still alive.
        follow(nullptr);
        if (ITable* t = table())
            t->removeSelectionListener(listener.get());
        // Someone may still hold the listener after this; an event that arrives late finds a null
        // view and does nothing.
        listener->view = nullptr;
        delete places;
    }

    // The embedded pane, once made (CAST_TABLE_PANE).
    void* cast(unsigned id) override
    {
        if (id == CAST_TABLE_PANE && pane)
            return static_cast<ITablePane*>(pane.get());
        return IView::cast(id);
    }
    IWindow* createLabel() override
    {
        // A repeated call returns the window of the existing pane, so the listener is not
        // registered twice.
        if (pane)
            return castTo<IWindow>(pane.get(), CAST_WINDOW);
        pane = createTablePane(false, true);
        if (!pane)
            return nullptr;
        if (ITable* t = table()) {
            t->setPreferredRows(10, false);
            // copySelected reads only the first selected id, and single selection keeps the table
            // in step with that.
            t->setSingleSelection(true);
            t->addSelectionListener(listener.get());
        }
        pane->setMap(container.get());
        slot->listType->addColumns(getDefaultSkin(), pane.get());
        return castTo<IWindow>(pane.get(), CAST_WINDOW);
    }
    // The marker is not a window to place: callers compare the result with it before use, as
    // PaneStatusArea::addView does.
    IWindow* createWidget(IWindow*) override { return VIEW_WHOLE_ROW; }
    void load() override { copySelected(); }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return false; }
    void show() override
    {
        // Shows are counted, and only the step from 0 to 1 makes the pane visible. After two
        // shows, one hide leaves the count at 1 and the pane on screen; the second brings it to 0
        // and hides it. Each hide must therefore match an earlier show.
        if (shows++ == 0)
            if (IWindow* w = pane ? castTo<IWindow>(pane.get(), CAST_WINDOW) : nullptr)
                w->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0)
            if (IWindow* w = pane ? castTo<IWindow>(pane.get(), CAST_WINDOW) : nullptr)
                w->setVisible(false);
    }
    bool isVisible() override { return shows > 0; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    // The first selected row's object into the detail object, and the detail fields
    // reloaded; nothing selected (or gone) shows what an empty message makes of them.
    void copySelected()
    {
        // The calls below run code outside this class that may release the view, so it holds
        // itself until the end.
        Reference<TableSlotView> self(this);
        IObject* selected = nullptr;
        ITable* t = table();
        if (t && container) {
            std::vector<uint32_t> ids;
            t->getSelection(ids);
            if (!ids.empty())
                selected = container->findObject(ids[0]);
        }
        // Following comes before the copying because it stores the object in a counted reference,
        // which keeps it alive while its values are read.
        follow(selected);
        slot->showSelected(selected, detail.get());
        for (uint32_t i = 0; places && i < places->size(); ++i)
            if (IView* v = places->at(i))
                v->load();
    }

private:
    // Holds the view by plain pointer, because a counted one would form a cycle with the view's
    // own reference to the listener and neither would be freed.
    struct Listener : EventListener {
        explicit Listener(TableSlotView* v) : view(v) {}
        void onEvent(IEvent*) override
        {
            if (view)
                view->copySelected();
        }
        TableSlotView* view;
    };

    ITable* table() { return pane ? pane->getTable() : nullptr; }
    // Listens to the selected object's changes, and to those of no other.
    void follow(IObject* selected)
    {
        // A change of the followed object leads back here with the same object; returning early
        // avoids removing and adding the listener while that notice is still being delivered.
        if (selected == followed.get())
            return;
        // Removal has to precede the assignment, since followed is the only record of where the
        // listener sits. Going from row A to row B removes it from A and then adds it to B; going
        // to null only removes it.
        if (followed && container)
            container->removeObjectListener(followed.get(), listener.get());
        followed = selected;
        if (followed && container)
            container->addObjectListener(followed.get(), listener.get());
    }

    STable* slot;
    Reference<ObjectMap> container;
    Reference<IObject> detail;
    Reference<ITablePane> pane;
    Views* places;  // owned
    Reference<IObject> followed;
    Reference<Listener> listener;
    int32_t shows;
};

IView* makeTableSlotView(STable* slot, IObject* detail, Views* places)
{
    return new TableSlotView(slot, detail, places);
}

}  // namespace

void installTableSlotViews()
{
    setTableSlotViewMaker(makeTableSlotView);
    installListViews();
}
