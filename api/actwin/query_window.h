#pragma once
// The query window runs an object query and shows its results live in a table under
// the parameter form. A query whose argument has fewer than three fields has no form
// on screen and starts at once; a one-shot query has "Get" instead of Start and Stop.
#include "api/actwin/running_window.h"
#include "api/container/object_query.h"

class ITablePane;

class RUVELO_EXPORT QueryWindow : public RunningWindow {
public:
    QueryWindow(ObjectQuery* query, int layout, bool closeWhenDone, bool followTail, bool oneShot);
    ~QueryWindow() override;

    // 3 the toolbar, 1006 this window (as PaneWindow), 1007 the form, 1009 the table
    // pane; the rest the frame.
    void* cast(unsigned id) override;
    virtual ITablePane* getTablePane();

    ObjectQuery* getQuery() { return query; }
    bool hasParameters() const { return parameters; }

protected:
    bool isRunning() override;
    void run() override;
    void stopRun(bool quiet) override;

private:
    void onRunning(IEvent* e);
    void onDestroyed(IEvent* e);

    Reference<ObjectQuery> query;
    Reference<ISurroundedPane> centre;
    Reference<ITablePane> tablePane;
    Reference<EventListener> runningListener;
    Reference<EventListener> destroyListener;
    bool parameters;
    bool registered;
};

// A new window holding itself until its frame is destroyed.
RUVELO_EXPORT QueryWindow* createQueryWindow(ObjectQuery* query, int layout, bool closeWhenDone,
                                             bool followTail, bool oneShot);
