// The query window: the parameter form with its buttons on top (when the argument has
// parameters), the live results table below, and the table's counts in the status bar.
#include "api/actwin/query_window.h"

#include "api/tablepane/table_pane.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/persistent.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/itable.h"
#include "vuz/toolbar/toolbar.h"

QueryWindow::QueryWindow(ObjectQuery* q, int layout, bool closeWhenDone, bool followTail, bool oneShot)
    : RunningWindow(closeWhenDone), query(q), parameters(false), registered(false)
{
    retain();  // until the frame's window goes
    int em = emToPixels(0.4f);
    IObject* object = query->getArgument();
    // An argument that is missing or has no packer leaves parameters false, so the query starts
    // without a form. Two packed fields do the same; three bring up the form.
    if (object && object->getPacker()) {
        nv::message packed;
        object->getPacker()->pack(packed, object->record());
        parameters = queryHasParameters(packed);
    }
    string name = object ? object->getName() : string();
    IMDIPane* mdi =
        createMDIPane(runningTitle(name, query->isRunning()), object ? object->getIcon() : nullptr, em, 0);
    frame = mdi;
    frame->setInsets(Insets(0, 0, 0, 0));
    destroyListener = createListener(this, &QueryWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);

    pane = createObjectPane(object, layout, false);
    // onDestroyed unregisters with the same two pointers, so frame and pane must not be replaced
    // in between.
    registerPersistent(static_cast<IWindow*>(frame.get()), static_cast<IPersistent*>(pane.get()));
    registered = true;

    // The form pane exists either way; without parameters it is not placed and toolbar stays null,
    // which the setters in RunningWindow allow for.
    if (parameters) {
        ISurroundedPane* top = createSurroundedPane(0, 0);
        top->setCenter(pane->getWindow());
        makeButtons(queryButtons(true, oneShot, closeWhenDone), em);
        top->setRight(toolbar);
        frame->setTop(top);
        showRunButtons(query->isRunning());
    }

    runningListener = createListener(this, &QueryWindow::onRunning);
    // Set before the run at the end, so that a start reported during run() already reaches
    // onRunning.
    query->setRunningListener(runningListener);

    centre = createSurroundedPane(0, 0);
    frame->setCenter(centre);
    tablePane = createTablePane(false, true);
    centre->setCenter(castTo<IWindow>(tablePane, CAST_WINDOW));
    tablePane->setToolbar(toolbar);
    ITable* table = tablePane->getTable();
    if (table)
        table->setFollowTail(followTail);
    tablePane->setMap(query->getResults());
    if (parameters)
        tablePane->setMargins(Insets(0, em, 0, 0));
    // The form is what was registered with the frame, so the table pane joins the persistent state
    // as its child.
    if (IPersistent* p = castTo<IPersistent>(tablePane, CAST_PERSISTENT))
        pane->addPersistentChild(p);

    // Placed under the table in centre, not in the frame itself. With statusBar set, makeStatusBar
    // makes no second one, and later status fields join this bar from key 1.
    statusBar = createStatusBar();
    statusBar->addField(0);
    statusBar->setWeight(0, 10);
    centre->setBottom(statusBar);
    fieldCounter = 1;  // field 0 shows the table's counts
    if (table)
        table->setStatusText(createStatusText(statusBar, 0));

    // Comes last, once the listener, table and status bar are in place for the results.
    if (!parameters)
        query->run(nullptr);
}

QueryWindow::~QueryWindow()
{}

void* QueryWindow::cast(unsigned id)
{
    if (id == CAST_TABLE_PANE)
        return tablePane ? tablePane->cast(id) : nullptr;
    return RunningWindow::cast(id);
}

ITablePane* QueryWindow::getTablePane()
{
    return tablePane;
}

bool QueryWindow::isRunning()
{
    return query->isRunning();
}

void QueryWindow::run()
{
    query->run(nullptr);
}

void QueryWindow::stopRun(bool)
{
    query->stop();
}

void QueryWindow::onRunning(IEvent* e)
{
    RunningEvent* r = dynamic_cast<RunningEvent*>(e);
    if (!r || closed)
        return;
    IObject* object = query->getArgument();
    string name = object ? object->getName() : string();
    if (parameters) {
        applyRunning(this, r->isRunning(), name, closeWhenDone);
        return;
    }
    // No buttons: only the title and, with close-when-done, the end.
    setTitle(runningTitle(name, r->isRunning()));
    // close() can end in onDestroyed and release the window, so no member is used after it.
    if (!r->isRunning() && closeWhenDone)
        close();
}

void QueryWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    // closed goes first so that events arriving during the teardown return early. The listener is
    // cleared before stop(), which keeps the stop from being reported to a window that is going
    // away. self holds the object past release(), which gives up the constructor's reference.
    closed = true;
    Reference<QueryWindow> self(this);
    if (registered)
        unregisterPersistent(static_cast<IWindow*>(frame.get()), static_cast<IPersistent*>(pane.get()));
    registered = false;
    pane->resetAll();
    query->clearRunningListener();
    query->stop();
    release();
}

QueryWindow* createQueryWindow(ObjectQuery* query, int layout, bool closeWhenDone, bool followTail,
                               bool oneShot)
{
    return new QueryWindow(query, layout, closeWhenDone, followTail, oneShot);
}
