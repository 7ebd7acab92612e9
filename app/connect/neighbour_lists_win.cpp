/*
 * Builds the connect window's two router tables and turns a picked row into text for its form.
 * Each list starts as a descriptor text that readType makes into a type with an object map;
 * makePane shows the map, and row events pass through the pick functions to the host. The
 * Neighbors list runs once its map is activated. The agent's list first needs an answer to
 * CMD_START, whose session id then goes into the polls and the stop command. The window's own
 * methods at the end start and stop that list as the agent session changes.
 */
#include "app/connect/neighbour_lists.h"

#include <string.h>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/container/filtered_map.h"
#include "api/container/object_map.h"
#include "api/tablepane/table_pane.h"
#include "foundation/packer.h"
#include "foundation/stream.h"
#include "gen/js_parser.h"
#include "gen/skin.h"
#include "gen/type/cmap.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_event.h"
#include "vuz/toolbar/toolbar.h"

namespace {
// The first two numbers repeat the path in the list's descriptor; 0xFFFFFFFF ends the path, as no
// length is passed along with it.
const uint32_t kDiscoveryPath[] = {0, 3, 0xFFFFFFFF};
const uint32_t kAgentPath[] = {127, 4, 0xFFFFFFFF};
// The same key carries the discovery session three ways: in the agent's start reply, in each
// decorated request and in the stop command.
const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kRefreshCommand = 1;
const uint32_t kStopCommand = 5;
const uint32_t kPollMs = 1000;
const uint32_t kActive = 0x00000008;  // bool 8 of a ReLVO neighbour

// The two lists' types, in the descriptor language the routers' own lists use.
const char kNeighbourType[] =
    "{type:'map', title:'Neighbors', name:'Neighbor', path:[0, 3], ro:1, nameval:'Identity', c:["
    "{type:'macaddr', name:'MAC Address', id:'r1', width:120},"
    "{type:'ip6addr', name:'IP Address', id:'a2', width:120},"
    "{type:'number', name:'Interface', id:'u7', nonpublic:1},"
    "{type:'string', name:'Identity', id:'s3', width:100},"
    "{type:'version', name:'Version', id:'s4', width:60, fullcategory:1},"
    "{type:'string', name:'Board', id:'s5', width:100, fullcategory:1},"
    "{type:'interval', name:'Uptime', id:'u9', width:80},"
    "{type:'bool', name:'PLIX', id:'b6', nonpublic:1},"
    "{type:'enm', name:'Type', id:'u8', values:{type:'static', map:['IPv4 only', 'IPv6 only']}},"
    "{type:'filter', name:'Type', filteron:'Type', values:{type:'static', map:['IPv4 only', 'IPv6 only']}}"
    "]}";

// Other code reads these fields by number: b8 is kActive, and r1 and s6 are the MAC address and
// identity that pickRelayNeighbour takes. Renumbering one here means changing it there too.
const char kRelayType[] =
    "{type:'map', title:'ReLVO Neighbors', name:'ReLVO Neighbor', path:[127, 4], ro:1, nameval:'Address', c:["
    "{type:'macaddr', name:'Address', id:'r1', width:120},"
    "{type:'number', name:'Cost', id:'u2', width:50},"
    "{type:'number', name:'Hops', id:'u3', width:50},"
    "{type:'multiraw', name:'Path', id:'R5', width:120, c:{type:'macaddr', name:'Path'}},"
    "{type:'number', name:'L2MTU', id:'u4', width:60},"
    "{type:'string', name:'Identity', id:'s6', width:80},"
    "{type:'version', name:'Version', id:'s7', width:80},"
    "{type:'string', name:'Board', id:'s9', width:80},"
    "{type:'bool', name:'Active', id:'b8', nonpublic:1}"
    "]}";

// The caller owns the result and must stop it before deleting it, as the destructor does. A text
// that cannot be read gives null and a line on the console.
CMap* readType(const char* text)
{
    JSParser parser;
    parser.init();
    parser.feed(text, (uint32_t)strlen(text));
    JSNode* root = parser.finish();
    CMap* type = root ? readMap(root) : nullptr;
    if (!type) {
        cout << "ERROR: neighbour list type not read" << endl;
        return nullptr;
    }
    type->resolve();
    type->init(nullptr);
    return type;
}

// The handlers here only send commands; the one answer that matters, to CMD_START, comes to the
// started listener. The hooks hold no state, so both handlers share one instance.
struct QuietHooks : IHandlerHooks {
    void onRequest(nv::message&) override {}
    void onReply(uint32_t, nv::message&) override {}
};
QuietHooks quietHooks;

// The object's fields as the message they came in.
nv::message recordOf(IObject* object)
{
    // An object that is null or has no packer gives an empty message, so every field read from it
    // falls back to its default.
    nv::message m;
    if (object && object->getPacker())
        object->getPacker()->pack(m, object->record());
    return m;
}

// Null means that the event carries no row object; both row handlers then report an empty pick.
IObject* rowObject(IEvent* e)
{
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    return te ? dynamic_cast<IObject*>(te->getObject()) : nullptr;
}

// Every request of the agent's list names the discovery session the agent gave.
class SessionDecorator : public IRequestDecorator {
public:
    // The id is fixed for the decorator's life, so each successful start makes a new one.
    explicit SessionDecorator(uint32_t id) : id(id) {}
    void decorate(nv::message& request) override { request.setU32(kId, id); }
    bool accepts(const nv::message&) override { return true; }

private:
    uint32_t id;
};

// Only the neighbours the agent reaches now.
class ActiveOnly : public IObjectPredicate {
public:
    bool test(IObject* object) override
    {
        nv::message m = recordOf(object);
        // A record without the flag counts as inactive and stays hidden.
        return m.getBool(kActive, false);
    }
};

// The columns come from the type but the rows from the map passed in, which lets the agent's list
// show a filtered map under its full type.
ITablePane* makePane(CMap* type, IGenericMap* shown, IToolbar* toolbar, EventListener* rows)
{
    ITablePane* pane = createTablePane(false, false);
    pane->addToTopRow(toolbar);
    pane->setMap(shown);
    type->addColumns(getDefaultSkin(), pane);
    if (ITable* table = pane->getTable()) {
        table->setSingleSelection(true);
        // Selection by mouse or keys, Enter and double click all pick the row.
        table->setActivateListener(rows, true);
    }
    return pane;
}
}  // namespace

// The listeners are kept as members because cancelling a request or removing a state listener
// needs the same object that was registered.
NeighbourLists::NeighbourLists(INeighbourHost* host) : host(host)
{
    neighbourRow = createListener(this, &NeighbourLists::onNeighbourRow);
    relayRow = createListener(this, &NeighbourLists::onRelayRow);
    refresh = createListener(this, &NeighbourLists::onRefresh);
    relayRefresh = createListener(this, &NeighbourLists::onRelayRefresh);
    started = createListener(this, &NeighbourLists::onAgentStarted);
    connectionWatch = createListener(this, &NeighbourLists::onAgentConnection);
}

NeighbourLists::~NeighbourLists()
{
    // The connection and the pending start request are cut off first, so neither can call into an
    // object that is being destroyed.
    unwatchConnection();
    if (agent) {
        agent->cancelAll(started);
        agent->close();
    }
    if (commands)
        commands->close();
    if (neighbourType) {
        neighbourType->stop();
        delete neighbourType;
    }
    // The filtered map stands on the type's own object map, so this reference goes before the type
    // is deleted.
    relayShown = nullptr;
    if (relayType) {
        relayType->stop();
        delete relayType;
    }
}

// Null until the page is built, and also when the type could not be read.
ObjectMap* NeighbourLists::neighbourMap()
{
    return neighbourType ? neighbourType->getObjectMap() : nullptr;
}

ObjectMap* NeighbourLists::relayMap()
{
    return relayType ? relayType->getObjectMap() : nullptr;
}

IWindow* NeighbourLists::neighbourPage()
{
    if (!neighbours)
        buildNeighbours();
    return neighbours ? castTo<IWindow>(neighbours, CAST_WINDOW) : nullptr;
}

IWindow* NeighbourLists::relayPage()
{
    if (!relays)
        buildRelays();
    return relays ? castTo<IWindow>(relays, CAST_WINDOW) : nullptr;
}

void NeighbourLists::buildNeighbours()
{
    neighbourType = readType(kNeighbourType);
    // The pane stays null here, and neighbourPage then returns null.
    if (!neighbourType || !neighbourType->getObjectMap())
        return;
    neighbourTools = createToolbar(false);
    neighbourTools->addButton(REFRESH, string("Refresh"), nullptr, string());
    neighbourTools->setListener(REFRESH, refresh);
    ObjectMap* map = neighbourType->getObjectMap();
    neighbours = makePane(neighbourType, map, neighbourTools, neighbourRow);
    if (ITable* table = neighbours->getTable()) {
        table->setPreferredRows(6, false);
        table->setDetailMode(true);
    }
}

void NeighbourLists::listen()
{
    // Build the page first: the flag is set even when there is no map yet, and later calls return
    // here.
    if (listening)
        return;
    listening = true;
    // Discovery scans while someone listens.
    if (ObjectMap* map = neighbourMap())
        map->activate(true);
}

void NeighbourLists::buildRelays()
{
    relayType = readType(kRelayType);
    if (!relayType || !relayType->getObjectMap())
        return;
    relayTools = createToolbar(false);
    relayTools->addButton(REFRESH, string("Refresh"), nullptr, string());
    relayTools->setListener(REFRESH, relayRefresh);
    ObjectMap* map = relayType->getObjectMap();
    // The filter and the filtered map are also stored in members, since the local reference ends
    // with this method while the pane goes on showing the map.
    Reference<IObjectPredicate> active(new ActiveOnly());
    activeFilter = active.get();
    FilteredMap* shown = createFilteredMap(map, active.get(), nullptr, false);
    relayShown = shown;
    relays = makePane(relayType, shown, relayTools, relayRow);
}

void NeighbourLists::discoveryRestarted()
{
    // A list that never listened must not start scanning just because discovery was made again.
    if (!listening)
        return;
    if (ObjectMap* map = neighbourMap()) {
        // Keeps the map alive between giving up the old subscription and making the new one.
        Reference<ObjectMap> hold(map);
        map->deactivate();
        map->activate(true);
    }
}

void NeighbourLists::refreshNeighbours()
{
    // Made on the first refresh and then reused until the destructor closes it.
    if (!commands)
        commands = createHandler(&quietHooks, 0xFFFFFFFF);
    nv::message m;
    commands->sendCmd(kRefreshCommand, kDiscoveryPath, m);
}

void NeighbourLists::onRefresh(IEvent*)
{
    Reference<IBase> hold(this);
    refreshNeighbours();
}

void NeighbourLists::onNeighbourRow(IEvent* e)
{
    // Keeps this object alive until the handler returns, even if the host lets go of it during the
    // call.
    Reference<IBase> hold(this);
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    IObject* object = rowObject(e);
    if (!object) {
        // For an empty pick the window clears its status but leaves the typed texts alone.
        host->neighbourPicked(NeighbourPick());
        return;
    }
    // The first column is the MAC address: a click there asks for the MAC-layer connection.
    bool macColumn = te && te->getColumn() == 0;
    host->neighbourPicked(pickNeighbour(recordOf(object), macColumn));
}

void NeighbourLists::onRelayRow(IEvent* e)
{
    Reference<IBase> hold(this);
    IObject* object = rowObject(e);
    if (!object) {
        host->neighbourPicked(NeighbourPick());
        return;
    }
    host->neighbourPicked(pickRelayNeighbour(recordOf(object)));
}

// ---- the agent's list ----

void NeighbourLists::startAgentDiscovery()
{
    // The list can start before its tab was ever opened; without the map the reply would have
    // nothing to poll.
    if (!relays)
        buildRelays();
    if (!agent)
        agent = createHandler(&quietHooks, 0xFFFFFFFF);
    // Drops the answer to an earlier start still under way, so that only the newest one sets the
    // session id.
    agent->cancelAll(started);
    nv::message m;
    agent->requestCmd(CMD_START, kAgentPath, m, started, 0);
}

void NeighbourLists::onAgentStarted(IEvent* e)
{
    Reference<IBase> hold(this);
    nv::message reply = replyMessageOf(e);
    uint32_t code = 0;
    string text;
    if (isError(reply, &code, &text)) {
        cout << "relvo discovery failed: " << code << " " << text << endl;
        return;
    }
    cout << "relvo discovery started" << endl;
    // A reply without an id leaves 0xFFFFFFFF, for which stopAgentDiscovery sends no stop command.
    sessionId = reply.getU32(kId, 0xFFFFFFFFu);
    ObjectMap* map = relayMap();
    if (map) {
        // The decorator is set before polling and activation so that the first request already
        // names the session.
        Reference<IRequestDecorator> d(new SessionDecorator(sessionId));
        decorator = d.get();
        map->setDecorator(d.get());
        map->setPolling(kPollMs, 0);
        map->activate(true);
        relayRunning = true;
    }
    // Removes the watch of an earlier start, so the listener sits on one connection at a time.
    unwatchConnection();
    if (Connection* c = getConnection()) {
        // The reference is kept so that the listener is later removed from this same connection,
        // whatever getConnection() returns by then.
        watched = c;
        c->addStateListener(connectionWatch);
    }
}

void NeighbourLists::stopAgentDiscovery()
{
    if (agent)
        agent->cancelAll(started);
    ObjectMap* map = relayMap();
    if (map) {
        map->setPolling(0, 0);
        map->deactivate();
    }
    // The flag is read before it is cleared: a second stop, or one after the connection was lost,
    // still ends polling but sends the agent nothing.
    bool wasRunning = relayRunning;
    relayRunning = false;
    if (!wasRunning || sessionId == 0xFFFFFFFFu || !agent)
        return;
    nv::message m;
    m.setU32(kId, sessionId);
    agent->sendCmd(kStopCommand, kAgentPath, m);
}

void NeighbourLists::refreshAgentDiscovery()
{
    // Stopping comes first because the stop command needs the old session id, which the next start
    // reply overwrites.
    stopAgentDiscovery();
    // Until the new start is answered, a closing connection is not reported to the host.
    unwatchConnection();
    if (ObjectMap* map = relayMap())
        map->clearAll();
    startAgentDiscovery();
}

void NeighbourLists::endAgentDiscovery()
{
    stopAgentDiscovery();
    unwatchConnection();
    if (ObjectMap* map = relayMap())
        map->clearAll();
    // Reset only after the stop command has used it; likewise the handler is closed only after
    // sending that command. The next start makes a new handler.
    sessionId = 0xFFFFFFFFu;
    if (agent) {
        agent->close();
        agent = nullptr;
    }
}

void NeighbourLists::onRelayRefresh(IEvent*)
{
    Reference<IBase> hold(this);
    refreshAgentDiscovery();
}

void NeighbourLists::unwatchConnection()
{
    // With nothing watched the cast gives null, so this may be called at any time and repeatedly.
    if (Connection* c = dynamic_cast<Connection*>(watched.get()))
        c->removeStateListener(connectionWatch);
    watched = nullptr;
}

void NeighbourLists::onAgentConnection(IEvent* e)
{
    IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
    if (!ce || ce->getState() != 0)
        return;
    Reference<IBase> hold(this);
    // Unwatching before the host is told means that one start reports at most one loss.
    unwatchConnection();
    relayRunning = false;
    host->agentConnectionLost();
}

// ---- layouts ----

namespace {
const unsigned kLoading = 0x4000;

unsigned readId(IMessage* record, const char* key)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 4)
        return SETTINGS_NEW;
    // Lowest byte first: 05 01 00 00 gives 0x0105, or 261. Reading through unsigned char keeps a
    // byte such as 0x80 from spreading its sign into the higher bits.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(v->c_str());
    return (unsigned)b[0] | ((unsigned)b[1] << 8) | ((unsigned)b[2] << 16) | ((unsigned)b[3] << 24);
}

void loadLayout(IMessage* record, const char* key, ITablePane* pane, unsigned* id)
{
    unsigned want = readId(record, key);
    IMessage* own = want == SETTINGS_NEW ? nullptr : getSettings(want, nullptr, kLoading);
    if (!own)
        return;
    *id = want;
    // The id is remembered even without a pane, so a pane built later saves into the same settings
    // record.
    if (pane)
        pane->load(own);
}

void saveLayout(IMessage* record, const char* key, ITablePane* pane, unsigned* id)
{
    // A page that was never built leaves the id already in the window's record untouched.
    if (!pane)
        return;
    IMessage* own = *id == SETTINGS_NEW ? nullptr : getSettings(*id, nullptr, 0);
    if (!own) {
        unsigned made = SETTINGS_NEW;
        own = getSettings(SETTINGS_NEW, &made, 0);
        *id = made;
    }
    if (!own)
        return;
    pane->save(own, 0);
    // The reverse of readId: 261 is stored as 05 01 00 00. The length is given below because the
    // bytes may be zero.
    char b[4] = {(char)(*id & 0xFF), (char)((*id >> 8) & 0xFF), (char)((*id >> 16) & 0xFF), (char)(*id >> 24)};
    record->set(string(key), string(b, 4));
}
}  // namespace

void NeighbourLists::loadLayouts(IMessage* record)
{
    if (!record)
        return;
    // Only panes that already exist take their layout here, so the pages must be built beforehand.
    loadLayout(record, "neigh", neighbours, &neighbourLayout);
    loadLayout(record, "rneigh", relays, &relayLayout);
}

void NeighbourLists::saveLayouts(IMessage* record)
{
    if (!record)
        return;
    saveLayout(record, "neigh", neighbours, &neighbourLayout);
    saveLayout(record, "rneigh", relays, &relayLayout);
}

// ---- the connect window's side ----

#include "app/address_book.h"
#include "app/connect/connect_window_class.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"

void ConnectWindow::neighbourPicked(const NeighbourPick& pick)
{
    Reference<IWindow> hold(this);
    clearStatus();
    // Only a wholly empty pick stops here; one with a note but no address still empties Connect
    // To.
    if (pick.connectTo.length() == 0 && pick.note.length() == 0)
        return;
    connectTo->setText(pick.connectTo);
    note->setText(pick.note);
    login->requestFocus();
}

void ConnectWindow::agentConnectionLost()
{
    Reference<IWindow> hold(this);
    flow->agentLost();
}

void ConnectWindow::agentSessionChanged(bool open, const string& agentAddress)
{
    Reference<IWindow> hold(this);
    agent->getEdit()->setText(open ? agentAddress : string());
    agent->setVisible(advancedMode || open);
    // The address list shows the entries this agent may reach, or all of them again.
    nv::message filter;
    // When the session closes, the filter goes out without an agent, which brings all entries
    // back.
    if (open)
        filter.setString(ADDRBOOK_AGENT, agentAddress);
    askAddressBook(ADDRBOOK_AGENT_FILTER, filter, nullptr);
    if (!neighbourList)
        return;
    if (open) {
        neighbourList->startAgentDiscovery();
        // Tab 2 is made visible before tab 1 is hidden, so a visible tab is there to be selected.
        tabs->setTabVisible(2, true);
        tabs->setTabVisible(1, false);
        tabs->selectTab(2);
    } else {
        neighbourList->endAgentDiscovery();
    }
    relayout();
}

void ConnectWindow::stopAgentNeighbours()
{
    if (neighbourList)
        neighbourList->stopAgentDiscovery();
}

void ConnectWindow::restartAgentNeighbours()
{
    if (!neighbourList)
        return;
    // The old rows go at once, since the start is answered only later.
    if (ObjectMap* map = neighbourList->relayMap())
        map->clearAll();
    neighbourList->startAgentDiscovery();
}
