#include "foundation/listener_list.h"

#include "foundation/vector.h"

ListenerList::~ListenerList()
{}

namespace {

class Listeners : public ListenerList {
public:
    ~Listeners() override;
    void add(EventListener* listener) override;
    void remove(EventListener* listener) override;
    void notify(IEvent* event) override;

private:
    // One per notification running on this list (nested ones included): the index of
    // the next entry to call, moved back when an entry before it is removed.
    struct Pass {
        uint32_t next;
        Pass* outer;
    };
    vector<EventListener*> entries;  // each holds one reference
    Pass* passes = nullptr;
};

Listeners::~Listeners()
{
    for (uint32_t i = 0; i < entries.size(); ++i)
        entries[i]->release();
}

void Listeners::add(EventListener* listener)
{
    if (!listener)
        return;
    listener->retain();
    entries.push_back(listener);
}

void Listeners::remove(EventListener* listener)
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i] != listener)
            continue;
        entries.erase(entries.begin() + i);
        for (Pass* p = passes; p; p = p->outer)
            if (p->next > i)
                --p->next;
        listener->release();
        return;
    }
}

void Listeners::notify(IEvent* event)
{
    Reference<IEvent> holdEvent(event);
    // A listener may drop the last hold on this list; keep it until the pass ends.
    // A list nobody holds yet is not retained, or the release would delete it.
    bool holdSelf = refCount() > 0;
    if (holdSelf)
        retain();
    Pass pass = {0, passes};
    passes = &pass;
    while (pass.next < entries.size()) {
        Reference<EventListener> current(entries[pass.next]);
        ++pass.next;
        current->onEvent(event);
    }
    passes = pass.outer;
    if (holdSelf)
        release();
}

class EmptyEvent : public IEvent {};

}  // namespace

ListenerList* createListenerList()
{
    return new Listeners();
}

IEvent* createEvent()
{
    return new EmptyEvent();
}
