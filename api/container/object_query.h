#pragma once
// An object query fills a results map: either by a plain paged listing that carries
// the argument object, or by starting a router job whose results are then listed
// under its run id. The query hears every listing reply of its map: the last
// element is the status, STD_FINISHED ends the run, and a maximum keeps the newest.
#include <stdint.h>

#include <vector>

#include "api/container/command_table.h"
#include "api/container/object_map.h"
#include "api/container/running_event.h"
#include "api/object/object.h"

class RUVELO_EXPORT ObjectQuery : public IObjectOwner {
public:
    ObjectQuery(IObject* argument, IObjectFactory* factory, IObject* status, const uint32_t* path,
                bool ordered, uint32_t maxResults);
    ~ObjectQuery() override;

    // IObjectOwner: listeners of the argument or the status object.
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject*, EventListener*) override {}
    void refresh(IObject* object, uint32_t filter) override;
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override;

    virtual void notifyChanged(IObject* object);
    virtual void setPolling(uint32_t intervalMs, uint32_t filter);
    virtual void setRunningListener(EventListener* l) { runningListener = l; }
    virtual void clearRunningListener() { runningListener = nullptr; }
    virtual bool isRunning() { return running != 0; }
    virtual IObject* getArgument() { return argument; }
    virtual ObjectMap* getResults() { return results; }
    virtual IObject* findResult(uint32_t id) { return results->findObject(id); }
    virtual IObject* getStatus() { return status; }
    virtual void setStartCommand(uint32_t command, bool enabled) { commands.set(0, command, enabled); }
    virtual void setCancelCommand(uint32_t command, bool enabled) { commands.set(2, command, enabled); }
    virtual void setListCommand(uint32_t command, bool enabled);
    virtual void run(EventListener* listener);
    virtual void stop();
    virtual void addResultListener(EventListener* l);
    virtual void addResultListener2(EventListener* l);
    void* cast(unsigned id) override;

    uint32_t getRunID() const { return runId; }

private:
    friend class QueryStartReply;
    void enterRunning();
    void leaveRunning();
    void startListing();
    void onStartReply(uint32_t run, EventListener* l, const nv::message& r);
    void onListing(IEvent* e);
    void trim();

    CommandTable commands;
    Reference<IObject> argument;
    Reference<IObject> status;
    Reference<ObjectMap> results;
    uint32_t maxResults;
    std::vector<uint32_t> path;  // with the terminator
    uint32_t pollInterval;
    uint32_t pollFilter;
    std::vector<Reference<EventListener>> argumentListeners;
    std::vector<Reference<EventListener>> statusListeners;
    Reference<EventListener> runningListener;
    Reference<EventListener> observer;
    unsigned char running;
    uint32_t runId;
    uint32_t runCount;  // the run a start reply belongs to
};

// Count 0 at creation; the query owns both objects and its results map.
RUVELO_EXPORT ObjectQuery* createObjectQuery(IObject* argument, IObjectFactory* factory, IObject* status,
                                             const uint32_t* path, bool ordered, uint32_t maxResults);
