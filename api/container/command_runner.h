#pragma once
// Command runners: one-shot command buttons. A command runner sends one command
// built from an object and tells the caller how it went; a local runner calls a
// function of the client instead. Each run's reply reaches that run's listener
// (matched by the request it answers), whatever order the replies come in and
// whichever listeners left meanwhile.
#include <stdint.h>

#include <vector>

#include "api/container/object_map.h"
#include "api/object/object.h"

class RUVELO_EXPORT IObjectCommand : public IObjectOwner {
public:
    ~IObjectCommand() override;
    virtual IObject* getObject() = 0;
    virtual void run(EventListener* listener) = 0;
    // The listener hears of none of its runs any more (its window closed).
    virtual void removeListener(EventListener* listener) = 0;
    virtual void setErrorPrefix(const string& text) = 0;
    virtual void setConfirmation(const string& text) = 0;
    virtual string getConfirmation() = 0;
};

class RUVELO_EXPORT CommandRunner : public IObjectCommand {
public:
    CommandRunner(IObject* object, const uint32_t* path, uint32_t command);
    ~CommandRunner() override;

    void addObjectListener(IObject*, EventListener*) override {}
    void removeObjectListener(IObject*, EventListener*) override {}
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override;
    virtual void notifyChanged(IObject*) {}

    IObject* getObject() override { return object; }
    void run(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    void setErrorPrefix(const string& text) override { errorPrefix = text; }
    void setConfirmation(const string& text) override { confirmation = text; }
    string getConfirmation() override { return confirmation; }
    void* cast(unsigned id) override;

    // Runs whose reply has not come yet.
    size_t inFlight() const { return queue.size(); }

private:
    friend class RunnerReply;
    struct Entry {
        Reference<EventListener> reply;  // what the handler calls for this run
        Reference<EventListener> user;   // null once its listener left
    };
    void onReply(EventListener* reply, const nv::message& r);

    Reference<IObject> object;
    std::vector<uint32_t> path;  // with the terminator
    uint32_t command;
    string errorPrefix;
    string confirmation;
    std::vector<Entry> queue;
};

typedef void (*LocalFunction)(const nv::message& m);

class RUVELO_EXPORT LocalRunner : public IObjectCommand {
public:
    LocalRunner(IObject* object, LocalFunction function);
    ~LocalRunner() override;

    void addObjectListener(IObject*, EventListener*) override {}
    void removeObjectListener(IObject*, EventListener*) override {}
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override { return string("term"); }
    virtual void notifyChanged(IObject*) {}

    IObject* getObject() override { return object; }
    void run(EventListener* listener) override;
    void removeListener(EventListener*) override {}
    void setErrorPrefix(const string&) override {}
    void setConfirmation(const string&) override {}
    string getConfirmation() override { return string(); }
    void* cast(unsigned id) override;

private:
    Reference<IObject> object;
    LocalFunction function;
};

// Count 0 at creation; the runner owns its object.
RUVELO_EXPORT CommandRunner* createCommandRunner(IObject* object, const uint32_t* path, uint32_t command);
RUVELO_EXPORT LocalRunner* createLocalRunner(IObject* object, LocalFunction function);
