/*
 * Maps each window to the object that loads and saves its state, without owning either.
 * Registration and lookup must arrive at the same address for a window, so registering goes
 * through cast(CAST_WINDOW) first.
 */
#include "vuz/persist/persistent.h"

#include <cstdint>

#include "foundation/assert.h"
#include "foundation/map.h"
#include "foundation/stream.h"

IPersistent::~IPersistent()
{}

namespace {

// Window (by the address its cast(CAST_WINDOW) gives) -> its IPersistent.
map<uintptr_t, IPersistent*>& registry()
{
    // Built on first use, so a registration made during static initialisation finds a ready map.
    static map<uintptr_t, IPersistent*> r;
    return r;
}

uintptr_t windowKey(IBase* window)
{
    void* w = window ? window->cast(CAST_WINDOW) : nullptr;
    ASSERT(w != nullptr);
    return (uintptr_t)w;
}

}  // namespace

void registerPersistent(IBase* window, IPersistent* p)
{
    uintptr_t key = windowKey(window);
    ASSERT(!registry().contains(key));
    registry().insert(key, p);
}

void unregisterPersistent(IBase* window, IPersistent* p)
{
    uintptr_t key = windowKey(window);
    // The stored pointer is compared too, so an object cannot remove an entry that belongs to
    // another.
    IPersistent** found = registry().get(key);
    if (!found || *found != p) {
        cout << "WARNING unregistering unregisterded persitent" << endl;
        return;
    }
    registry().erase(key);
}

IPersistent* getPersistent(IWindow* window)
{
    // An IWindow pointer is the address its cast(CAST_WINDOW) answers.
    IPersistent** found = registry().get((uintptr_t)(void*)window);
    return found ? *found : nullptr;
}
