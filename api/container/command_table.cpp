/*
 * Keeps one entry per index: a command, whether it is enabled and whether it is granted. A policy
 * reply is spread over the entries by command number, and the listeners are then told with an
 * empty message, so they have to read the table for the result.
 */
#include "api/container/command_table.h"

#include "api/connection/handler.h"

CommandTable::CommandTable(uint32_t n) : policiesReceived(0)
{
    entries.resize(n, Entry{kNoCommand, 0, 0});
}

void CommandTable::set(uint32_t index, uint32_t command, bool enable)
{
    entries[index].command = command;
    entries[index].enabled = command != kNoCommand && enable;
}

bool CommandTable::update(uint32_t index, uint32_t command, bool allowed)
{
    Entry& e = entries[index];
    if (e.command != command)
        return false;
    // A disabled entry keeps its grant as it was. The return value only says that the command
    // matched, so it is true here as well.
    if (e.enabled)
        e.granted = allowed;
    return true;
}

void CommandTable::updateAll(uint32_t command, bool allowed)
{
    for (uint32_t i = 0; i < entries.size(); i++)
        update(i, command, allowed);
}

void CommandTable::grant(uint32_t index)
{
    if (entries[index].enabled)
        entries[index].granted = 1;
}

void CommandTable::applyReply(const nv::message& reply)
{
    // Received before the listeners hear of it, so that they see the policies known.
    policiesReceived = 1;
    // An error reply changes no grant and notifies nobody, yet the policies count as received.
    if (!isError(reply, nullptr, nullptr)) {
        const vector<nv::bytes>& objs = reply.getMessageArrayRef(nv::keyOf(STD_OBJS, TAG_MESSAGE_ARRAY));
        for (const nv::bytes& flat : objs) {
            nv::message e(flat.begin(), flat.size());
            updateAll(e.getU32(nv::keyOf(STD_ID, TAG_U32), 0), e.getBool(nv::keyOf(2, TAG_BOOL), false));
        }
        // Listeners may add or remove listeners while they hear of it.
        std::vector<Reference<EventListener>> copy = listeners;
        // The copy's references keep a listener alive if it is removed meanwhile, and it still
        // hears this round.
        for (Reference<EventListener>& l : copy) {
            Reference<IEvent> e(createMessageEvent(nv::message()));
            l->onEvent(e);
        }
    }
}

void CommandTable::addListener(EventListener* l)
{
    listeners.push_back(Reference<EventListener>(l));
}

void CommandTable::removeListener(EventListener* l)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        // Only the first match goes, so a listener added twice must be removed twice.
        if (it->get() == l) {
            listeners.erase(it);
            return;
        }
    }
}
