#pragma once
// The setup manager drives a page-by-page setup wizard on the router: each page's
// fields go with CMD_SETFORM and the router answers with the next page. Pages seen
// before are kept, so stepping back and forward again asks the router nothing.
#include <stdint.h>

#include <vector>

#include "api/container/command_table.h"
#include "api/container/object_map.h"
#include "api/object/object.h"
#include "foundation/provider.h"

// Given to the step listener at every step: whether the wizard finished (or failed
// for good), and the router's text.
class RUVELO_EXPORT SetupEvent : public IEvent {
public:
    SetupEvent(bool done, const string& text);
    ~SetupEvent() override;
    virtual bool isDone() { return done != 0; }
    virtual string getText() { return text; }

private:
    unsigned char done;
    string text;
};

class RUVELO_EXPORT SetupManager : public IObjectOwner, public IObjectProvider {
public:
    SetupManager(ObjectCreator creator, const uint32_t* path);
    ~SetupManager() override;

    // IObjectOwner
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    // Sends the current page and stays on it.
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override;

    virtual void notifyChanged(IObject*) {}
    virtual void addListener(EventListener* listener);
    virtual void removeListener(EventListener* listener);
    virtual IObject* getObject() { return object; }
    virtual uint32_t getPageNumber();
    virtual string getPageTitle();
    virtual bool isFirstPage() { return current == 0; }
    virtual void restart();
    virtual void next(bool forward);
    virtual void back();
    virtual void setStepListener(EventListener* listener);
    // Only when the listener is the current one.
    virtual void clearStepListener(EventListener* listener);

    void* cast(unsigned id) override;
    // IObjectProvider: hands over the setup object.
    void lookup(string const& key, unsigned flags, IObjectConsumer* consumer) override;

    uint32_t getCurrentIndex() const { return current; }
    const nv::message& getPageMessage() const { return page; }

private:
    void step(bool done, const string& text);
    void send(bool advance);
    void cancelPending();
    void onReply(IEvent* e);

    Reference<IObject> object;
    CommandTable commands;
    std::vector<uint32_t> path;  // with the terminator
    std::vector<Reference<EventListener>> listeners;
    Reference<EventListener> stepListener;
    std::vector<uint32_t> pageNumbers;
    std::vector<string> pageTitles;
    uint32_t current;
    nv::message page;
    Reference<EventListener> pending;  // the SETFORM reply awaited, null when none
    unsigned char advance;             // whether that reply steps forward
};

// Count 0 at creation: the setup object comes from the creator (an empty message),
// the wizard starts at page 1 and the manager registers as object provider.
RUVELO_EXPORT SetupManager* createSetupManager(ObjectCreator creator, const uint32_t* path);
