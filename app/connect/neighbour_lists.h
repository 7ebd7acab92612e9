#pragma once
// The connect window's two lists of routers the user did not type: "Neighbors",
// the routers neighbour discovery hears (local handler 3), and "ReLVO Neighbors",
// the routers a logged-in ReLVO agent reaches ({127, 4} of the agent). Each is an
// object map over a read-only descriptor type shown in a table pane; picking a
// row hands the router's address to the window.
#include <stdint.h>

#include "app/connect/neighbour_pick.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

class CMap;
class IHandler;
class IMessage;
class ITablePane;
class IToolbar;
class IWindow;
class ObjectMap;

// What the lists need of their window.
class RUVELO_EXPORT INeighbourHost {
public:
    virtual ~INeighbourHost() {}
    // A row was picked: Connect To and Note take the pick, the status is cleared
    // and the focus goes to Login.
    virtual void neighbourPicked(const NeighbourPick& pick) = 0;
    // The agent's list was started and its agent connection then closed.
    virtual void agentConnectionLost() = 0;
};

class RUVELO_EXPORT NeighbourLists : public virtual IBase {
public:
    explicit NeighbourLists(INeighbourHost* host);
    ~NeighbourLists() override;

    // The two tab pages (made on first use).
    IWindow* neighbourPage();
    IWindow* relayPage();

    // The Neighbors list starts listening, and so discovery scanning, once its window
    // exists: a start that logs in by itself thus opens no discovery sockets on the
    // way to its connection. Later calls do nothing.
    void listen();
    // Discovery was made again (after a session that did not start): the list
    // subscribes anew, so the new server starts scanning.
    void discoveryRestarted();
    // The Neighbors Refresh: the discovery server forgets its neighbours and probes again.
    void refreshNeighbours();

    // The agent's list (through the current connection): CMD_START at {127, 4},
    // then polls with the discovery session the agent gave.
    void startAgentDiscovery();
    // Stops polling and tells the agent (command 5 with the session id).
    void stopAgentDiscovery();
    // The ReLVO Refresh: stop, forget the connection watch, empty, start again.
    void refreshAgentDiscovery();
    // Empties the list and forgets the agent.
    void endAgentDiscovery();

    // The two tables' layouts, each in a settings record of its own named in the
    // window's record by its id ("neigh", "rneigh").
    void loadLayouts(IMessage* record);
    void saveLayouts(IMessage* record);

    // ---- for the tests ----
    ITablePane* neighbourPane() { return neighbours; }
    ITablePane* relayPane() { return relays; }
    ObjectMap* neighbourMap();
    ObjectMap* relayMap();
    IToolbar* neighbourBar() { return neighbourTools; }
    IToolbar* relayBar() { return relayTools; }
    uint32_t agentSession() const { return sessionId; }
    bool agentDiscoveryRunning() const { return relayRunning; }

    // The ids of the toolbars' Refresh buttons.
    enum { REFRESH = 1 };

private:
    bool listening = false;
    void buildNeighbours();
    void buildRelays();
    void onNeighbourRow(IEvent* e);
    void onRelayRow(IEvent* e);
    void onRefresh(IEvent* e);
    void onRelayRefresh(IEvent* e);
    void onAgentStarted(IEvent* e);
    void onAgentConnection(IEvent* e);
    void unwatchConnection();

    INeighbourHost* host;
    CMap* neighbourType = nullptr;
    CMap* relayType = nullptr;
    ITablePane* neighbours = nullptr;
    ITablePane* relays = nullptr;
    IToolbar* neighbourTools = nullptr;
    IToolbar* relayTools = nullptr;
    Reference<IHandler> commands;
    Reference<IHandler> agent;
    Reference<IBase> decorator;
    Reference<IBase> activeFilter;
    Reference<IBase> relayShown;
    Reference<EventListener> neighbourRow, relayRow, refresh, relayRefresh, started, connectionWatch;
    Reference<IBase> watched;  // the agent connection while watched
    uint32_t sessionId = 0xFFFFFFFFu;
    unsigned neighbourLayout = 0xFFFFFFFFu, relayLayout = 0xFFFFFFFFu;
    bool relayRunning = false;
};
