#pragma once
// The process's one timer manager behind addTimer and friends. Its null window
// receives WM_TIMER; the table maps each Windows timer id to its listener.
#include <map>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

class IWindow;

class RUVELO_EXPORT TimerManager : public virtual IBase {
public:
    TimerManager();
    ~TimerManager() override;

    unsigned add(unsigned milliseconds, EventListener* listener, void* cookie, bool repeat);
    void remove(EventListener* listener, void* cookie);
    void removeByID(unsigned id);
    bool has(EventListener* listener, void* cookie);
    void onTimer(IEvent* event);

    unsigned count() const;
    IWindow* getWindow() { return window; }

private:
    struct Entry;
    struct Owner {
        EventListener* listener;
        void* cookie;
        bool operator<(Owner const& o) const
        {
            return listener != o.listener ? listener < o.listener : cookie < o.cookie;
        }
    };
    void erase(uint32_t windowsId);

    IWindow* window;  // held
    uint32_t lastId = 0;
    // Windows timer id -> entry, and (listener, cookie) -> the ids it owns, so
    // removal by owner does not walk every live timer.
    std::map<uint32_t, Entry*> timers;
    std::multimap<Owner, uint32_t> owners;
};

RUVELO_EXPORT TimerManager* getTimerManager();
