#pragma once
// Which commands a container may send (enabled, fixed when it is configured) and
// which the router's policy grants (learnt from the policy reply and the user's
// local policy bits).
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

const uint32_t CMD_CREDIT = 0xFE0017u;
const uint32_t kNoCommand = 0xFFFFFFFFu;

class RUVELO_EXPORT CommandTable {
public:
    struct Entry {
        uint32_t command;
        unsigned char enabled;
        unsigned char granted;
    };

    explicit CommandTable(uint32_t entries);

    // Stores the id; enabled only when the id is used and enabled is asked.
    void set(uint32_t index, uint32_t command, bool enabled);
    // Changes granted when the entry is enabled and its id matches; true on a match.
    bool update(uint32_t index, uint32_t command, bool allowed);
    void updateAll(uint32_t command, bool allowed);
    // Grants an entry that is enabled.
    void grant(uint32_t index);

    uint32_t command(uint32_t index) const { return entries[index].command; }
    bool used(uint32_t index) const { return entries[index].command != kNoCommand; }
    bool enabled(uint32_t index) const { return entries[index].enabled != 0; }
    bool granted(uint32_t index) const { return entries[index].granted != 0; }

    // The policy reply: STD_OBJS elements of {STD_ID, bool 2}; then every policy
    // listener hears of it. In every case the policies count as received.
    void applyReply(const nv::message& reply);
    bool received() const { return policiesReceived != 0; }

    void addListener(EventListener* l);
    void removeListener(EventListener* l);

private:
    std::vector<Entry> entries;
    std::vector<Reference<EventListener>> listeners;
    unsigned char policiesReceived;
};
