#pragma once
// The object holder: one router object that is not part of a table (a service's
// settings page). It reads the object with CMD_GET, writes it with CMD_SET, keeps
// it current through a subscription or by polling, and tells the windows showing it.
#include <stdint.h>

#include <vector>

#include "api/connection/handler.h"
#include "api/container/command_table.h"
#include "api/container/object_map.h"
#include "api/object/object.h"
#include "foundation/provider.h"

class RUVELO_EXPORT ObjectHolder : public IObjectOwner, public IObjectProvider {
public:
    ObjectHolder(IObject* object, const uint32_t* path, bool unregistered);
    ~ObjectHolder() override;

    // IObjectOwner: listeners and edits for the held object only.
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject* object, EventListener* listener) override;
    void refresh(IObject* object, uint32_t filter) override;
    bool policiesKnown() override { return commands.received(); }
    bool canChange() override { return commands.granted(2); }
    string getTypeKey() override;

    virtual void notifyChanged(IObject* object);
    virtual void close();
    // The u32 field every request carries (the parent's id); with the value
    // 0xFFFFFFFF (no parent yet) nothing is sent.
    virtual void setParent(uint32_t fieldId, uint32_t value);
    virtual uint32_t getParentValue() { return parentValue; }
    virtual void setPolling(uint32_t intervalMs, uint32_t filter);
    // Applies the user's policy bits the first time.
    virtual IObject* getObject();
    virtual void setGetCommand(uint32_t command, bool enabled) { commands.set(1, command, enabled); }
    virtual void setSetCommand(uint32_t command, bool enabled) { commands.set(2, command, enabled); }
    virtual void addPolicyListener(EventListener* l) { commands.addListener(l); }
    virtual void removePolicyListener(EventListener* l) { commands.removeListener(l); }
    virtual bool isGetEnabled() { return commands.enabled(1); }
    virtual bool isSetEnabled() { return commands.enabled(2); }
    // Subscribes (unless polling) and fetches; false when already active or the
    // subscription failed.
    virtual bool activate();
    virtual bool deactivate();
    virtual void get(uint32_t filter);
    virtual void set(EventListener* listener);

    void* cast(unsigned id) override;
    // IObjectProvider: activates the holder and hands over the held object.
    void lookup(string const& key, unsigned flags, IObjectConsumer* consumer) override;

    bool isGetInFlight() const { return getInFlight != 0; }
    const std::vector<uint32_t>& getPath() const { return path; }

private:
    void applyPolicyBits();
    bool requestBase(nv::message& m);
    void fireChanged();
    void startPolling();
    void stopPolling();
    void onGetReply(IEvent* e);
    void onSetReply(EventListener* listener, const nv::message& reply);
    void onNotify(IEvent* e);
    void onPolicies(IEvent* e);
    void onPollTimer(IEvent* e);
    friend class HolderSetReply;

    Reference<IObject> object;
    CommandTable commands;
    std::vector<Reference<EventListener>> listeners;
    std::vector<uint32_t> path;  // with the terminator
    Reference<IHandler> handler;
    Reference<EventListener> subscription;
    uint32_t parentField;
    uint32_t parentValue;
    uint32_t pollInterval;
    uint32_t pollFilter;
    Reference<EventListener> pollTimer;
    Reference<EventListener> getListener;
    unsigned char getInFlight;
    unsigned char policyApplied;
    unsigned char registered;
    unsigned char closed;
};

// Count 0 at creation. Registers the holder as object provider under its type key
// and, unless unregistered, in the holder registry.
RUVELO_EXPORT ObjectHolder* createObjectHolder(IObject* object, const uint32_t* path, bool unregistered);
// The first registered holder with an equal path, or null.
RUVELO_EXPORT ObjectHolder* getObjectHolder(const uint32_t* path);
