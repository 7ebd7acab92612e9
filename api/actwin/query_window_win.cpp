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
    : query(q), closeWhenDone(closeWhenDone), parameters(false), registered(false), closed(false)
{
    retain();  // until the frame's window goes
    int em = emToPixels(0.4f);
    IObject* object = query->getArgument();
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
    registerPersistent(static_cast<IWindow*>(frame.get()), static_cast<IPersistent*>(pane.get()));
    registered = true;

    buttonListener = createListener(this, &QueryWindow::onButton);
    if (parameters) {
        ISurroundedPane* top = createSurroundedPane(0, 0);
        top->setCenter(pane->getWindow());
        toolbar = createToolbar(true);
        toolbar->setInsets(Insets(em, em, em, em));
        addRunButtons(toolbar, queryButtons(true, oneShot, closeWhenDone), buttonListener);
        top->setRight(toolbar);
        frame->setTop(top);
        bool running = query->isRunning();
        setDefaultButton(running ? RUN_BUTTON_STOP : RUN_BUTTON_START);
        setButtonEnabled(RUN_BUTTON_START, !running);
        setButtonEnabled(RUN_BUTTON_STOP, running);
    }

    runningListener = createListener(this, &QueryWindow::onRunning);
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
    if (IPersistent* p = castTo<IPersistent>(tablePane, CAST_PERSISTENT))
        pane->addPersistentChild(p);

    statusBar = createStatusBar();
    statusBar->addField(0);
    statusBar->setWeight(0, 10);
    centre->setBottom(statusBar);
    fieldCounter = 1;  // field 0 shows the table's counts
    if (table)
        table->setStatusText(createStatusText(statusBar, 0));

    if (!parameters)
        query->run(nullptr);
}

QueryWindow::~QueryWindow()
{}

void* QueryWindow::cast(unsigned id)
{
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    if (id == CAST_ACTION_WINDOW)
        return static_cast<PaneWindow*>(this);
    if (id == CAST_OBJECT_WINDOW)
        return pane ? pane->cast(id) : nullptr;
    if (id == CAST_TABLE_PANE)
        return tablePane ? tablePane->cast(id) : nullptr;
    return frame ? frame->cast(id) : nullptr;
}

ITablePane* QueryWindow::getTablePane()
{
    return tablePane;
}

void QueryWindow::setButtonEnabled(int id, bool enabled)
{
    if (toolbar)
        toolbar->setButtonEnabled(id, enabled);
}

void QueryWindow::setDefaultButton(int id)
{
    if (toolbar)
        toolbar->setDefaultButton(id);
}

void QueryWindow::setTitle(const string& title)
{
    if (frame)
        frame->setText(title);
}

void QueryWindow::closeWindow()
{
    close();
}

void QueryWindow::onButton(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || closed)
        return;
    Reference<QueryWindow> self(this);
    switch (static_cast<int>(t->getId())) {
    case RUN_BUTTON_START:
        start();
        break;
    case RUN_BUTTON_STOP:
        stop();
        break;
    case RUN_BUTTON_CLOSE:
        query->stop();
        close();
        break;
    default:
        break;
    }
}

void QueryWindow::start()
{
    if (closed || query->isRunning())
        return;
    Reference<QueryWindow> self(this);
    if (pane->validateAndCommit(false)) {
        query->run(nullptr);
        return;
    }
    Reference<EventListener> later(createRefListener(this, &QueryWindow::onPendingDone));
    if (pane->setPendingListener(later))
        return;
    pane->validateAndCommit(true);
}

void QueryWindow::onPendingDone(IEvent*)
{
    if (closed)
        return;
    Reference<QueryWindow> self(this);
    if (pane->validateAndCommit(true))
        query->run(nullptr);
}

void QueryWindow::stop()
{
    if (closed)
        return;
    Reference<QueryWindow> self(this);
    pane->resetAll();
    pane->updateAll();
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
    if (!r->isRunning() && closeWhenDone)
        close();
}

void QueryWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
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
