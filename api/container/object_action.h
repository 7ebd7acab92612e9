#pragma once
// An object action runs a long router operation (a ping, a scan, a test): it starts
// it with an argument object, polls it every second into a status object, and can
// cancel it. Every reply is bound to the run that sent it, so a late reply of an
// earlier run never touches the current one.
#include <stdint.h>

#include <vector>

#include "api/container/command_table.h"
#include "api/container/object_map.h"
#include "api/container/running_event.h"
#include "api/object/object.h"

class RUVELO_EXPORT ObjectAction : public IObjectOwner {
public:
    ObjectAction(IObject* argument, IObject* status, const uint32_t* path);
    ~ObjectAction() override;

    // IObjectOwner: listeners are those of the status object.
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override;

    virtual void notifyChanged(IObject* object);
    virtual void requestPolicies();
    virtual void setPollInterval(uint32_t ms) { pollInterval = ms; }
    virtual void setRunningListener(EventListener* l) { runningListener = l; }
    virtual void clearRunningListener() { runningListener = nullptr; }
    virtual bool isRunning() { return running != 0; }
    virtual IObject* getArgument() { return argument; }
    virtual IObject* getStatus() { return status; }
    virtual void setStartCommand(uint32_t command, bool enabled) { commands.set(0, command, enabled); }
    virtual void setPollCommand(uint32_t command, bool enabled) { commands.set(1, command, enabled); }
    virtual void setCancelCommand(uint32_t command, bool enabled) { commands.set(2, command, enabled); }
    // Fixes the run id sent with the start.
    virtual void setRunID(uint32_t id);
    virtual void start(EventListener* listener);
    virtual void stop(EventListener* listener);
    virtual void addListener(EventListener* l);
    virtual void removeListener(EventListener* l);
    void* cast(unsigned id) override;

    uint32_t getRunID() const { return runId; }
    bool isCancelInFlight() const { return cancelInFlight != 0; }
    CommandTable& commandTable() { return commands; }

private:
    friend class ActionReply;
    void enterRunning();
    void leaveRunning();
    void poll();
    void onStartReply(uint32_t run, EventListener* l, const nv::message& r);
    void onCancelReply(uint32_t run, EventListener* l, const nv::message& r);
    void onPollReply(IEvent* e);
    void onPollTimer(IEvent* e);
    void onPolicies(IEvent* e);
    void dropPoll();

    Reference<IObject> argument;
    Reference<IObject> status;
    CommandTable commands;
    std::vector<uint32_t> path;  // with the terminator
    uint32_t pollInterval;
    uint32_t runId;
    unsigned char runIdFixed;
    unsigned char cancelInFlight;
    std::vector<Reference<EventListener>> listeners;
    Reference<EventListener> runningListener;
    Reference<EventListener> pollTimer;
    Reference<EventListener> pollReply;
    unsigned char running;
    unsigned char pollPending;
    uint32_t run;  // counts starts: the run a reply belongs to
};

// Count 0 at creation; the action owns both objects.
RUVELO_EXPORT ObjectAction* createObjectAction(IObject* argument, IObject* status, const uint32_t* path);
