#pragma once
// The process's one timer manager behind addTimer and friends. Its null window
// receives WM_TIMER; the table maps each Windows timer id to its listener.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/map.h"

class IWindow;

class RUVELO_EXPORT TimerManager : public virtual IBase {
public:
    TimerManager();
    ~TimerManager() override;

    unsigned add(unsigned milliseconds, EventListener* listener, void* cookie, bool repeat);
    // A one-shot call on the next turn of the loop (addNextTurn).
    unsigned addNextTurn(EventListener* listener, void* cookie);
    void remove(EventListener* listener, void* cookie);
    void removeByID(unsigned id);
    bool has(EventListener* listener, void* cookie);
    void onTimer(IEvent* event);

    unsigned count() const;
    IWindow* getWindow() { return window; }

private:
    struct Entry;
    // (listener, cookie, id) ordered by its parts in turn: the timers of one
    // owner lie next to each other.
    struct Owner {
        EventListener* listener;
        void* cookie;
        uint32_t id;
        bool operator<(Owner const& o) const
        {
            if (listener != o.listener)
                return (uintptr_t)listener < (uintptr_t)o.listener;
            if (cookie != o.cookie)
                return (uintptr_t)cookie < (uintptr_t)o.cookie;
            return id < o.id;
        }
    };
    map<Owner, uint32_t>::node* firstOf(EventListener* listener, void* cookie);
    uint32_t insert(EventListener* listener, void* cookie, bool repeat);
    void erase(uint32_t windowsId);

    IWindow* window;  // held
    uint32_t lastId = 0;
    // Windows timer id -> entry, and (listener, cookie) -> the ids it owns, so
    // removal by owner does not walk every live timer.
    map<uint32_t, Entry*> timers;
    map<Owner, uint32_t> owners;
};

RUVELO_EXPORT TimerManager* getTimerManager();
