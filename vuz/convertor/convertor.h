#pragma once
// IConvertor: one kind of typed value held in a field of a native record. It writes the
// value as text, reads it back, validates text, describes what is expected, orders and
// groups values for tables and says when its own texts change.
//
// The value is always passed by pointer to the field inside the caller's record; a
// convertor never owns the record. Parameters are fixed by the factory. Factories return
// new convertors with a count of 0.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT IConvertor : public virtual IBase {
public:
    ~IConvertor() override;
    // CAST_CONVERTOR gives the convertor; nothing else by default.
    void* cast(unsigned id) override;

    // The display text; never fails ("unknown" or a fixed text for what cannot be shown).
    virtual string format(const void* value) = 0;
    // Writes the value read from text; only called with text that check accepted.
    virtual void parse(void* value, const string& text) = 0;
    // Whether text would be accepted, bounds included. No side effect.
    virtual bool check(const string& text) = 0;
    virtual bool isSet(const void* value) = 0;
    // An editor shows the value as an empty text (wrappers whose value is not set).
    virtual bool showsEmpty(const void* value);
    // A note on the text being typed (the range a typed network covers).
    virtual string hint(const string& text);
    virtual void setDefault(void* value) = 0;
    virtual void setUnset(void* value);
    // A short noun phrase for what is expected.
    virtual string describe() = 0;
    // Fires when texts may change without the value changing; null when nothing can.
    virtual IEventSource* changeSource() = 0;
    virtual bool less(const void* a, const void* b) = 0;
    // -1, 0 or 1: a before b, neither, b before a, as less orders them. Sorting asks
    // both ways round for most pairs; a kind that can answer in one pass says so here.
    virtual int32_t order(const void* a, const void* b);
    // -1: the kind does not group (numeric kinds: beyond the last bucket).
    virtual int32_t category(const void* value);
    virtual string categoryName(const void* value);
    // 0 plain, 1 bold, 2 italic.
    virtual int32_t textStyle(const void* value);
};

// The join of two change sources: null and null give null, one null gives the other one
// itself, else a new source (count 0) that holds both and adds and removes each listener
// on the first and then on the second.
RUVELO_EXPORT IEventSource* mergeChangeSources(IEventSource* a, IEventSource* b);

// A plain event source: keeps References to its listeners and fires them in order. The
// secret and age convertors and tests use it.
class RUVELO_EXPORT EventSourceList : public IEventSource {
public:
    EventSourceList();
    ~EventSourceList() override;
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    // Delivers the event to every listener registered when the call starts; listeners
    // may add or remove listeners while it runs.
    void fire(IEvent* event);
    uint32_t listenerCount() const;

private:
    struct Entries;
    Entries* entries;
};
