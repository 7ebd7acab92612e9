/*
 * Small independent helpers for value kinds: a divisor reader that replaces zero and negative
 * numbers by 1, a live view of the password-hiding setting, two shared enums and the router's
 * current time.
 */
#include "gen/slots/kind_support.h"

#include <stdlib.h>

#include "foundation/stream.h"
#include "gen/holders/cenum.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot.h"
#include "vuz/convertor/host.h"
#include "vuz/view/view.h"

uint32_t readDivisor(const JSNode* key, const char* slotName)
{
    int v = key->intValue(1);
    if (v > 0)
        return (uint32_t)v;
    cout << "WARNING: " << orEmpty(key->name) << " " << v << " of slot " << orEmpty(slotName) << " read as 1"
         << endl;
    return 1;
}

namespace {

// Reads the switch afresh on every look, so it needs no listener of its own.
class HidePasswordsSwitch : public IValue {
public:
    void* value() override
    {
        // The result points into this object, so it is good while the object lives, and the next
        // call refreshes it.
        hiding = isHidingPasswords();
        return &hiding;
    }
    void addListener(EventListener* l) override
    {
        if (IEventSource* s = getHidePasswordsListeners())
            s->addListener(l);
    }
    void removeListener(EventListener* l) override
    {
        if (IEventSource* s = getHidePasswordsListeners())
            s->removeListener(l);
    }

private:
    bool hiding = false;
};

IEnum* sharedPathEnum(CEnum*& holder, uint32_t a, uint32_t b)
{
    // The holder is the caller's static variable, so the enum is built on the first request and
    // reused afterwards.
    if (!holder) {
        uint32_t* p = path(a, b);
        holder = cenum(p);
        freePath(p);
    }
    return holder ? holder->get() : nullptr;
}

}  // namespace

IValue* hidePasswordsSwitch()
{
    return new HidePasswordsSwitch();
}

IEnum* interfaceEnum()
{
    static CEnum* interfaces = nullptr;
    return sharedPathEnum(interfaces, 20, 0);
}

IEnum* routingTableEnum()
{
    static CEnum* tables = nullptr;
    return sharedPathEnum(tables, 20, 101);
}

uint32_t routerNow()
{
    // Just the boot time is divided: 170000 with an uptime of 50 gives 1750.
    return (uint32_t)(getRouterBootTime() / 100 + getRouterUptime());
}
