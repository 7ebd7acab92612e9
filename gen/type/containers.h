#pragma once
// The container kinds besides the map: one object kept at a router path (item), a
// setup wizard (setup), a long router operation with a request and a reply (action), a
// query with its result table (query), one command for one object (doit), the opener of
// a terminal (termopen) and a launcher entry that opens another service's container
// (alias). Each is a type that also makes the live object source of its kind and opens
// its window. The windows themselves live in the Windows library and are reached
// through the makers of gen/type/container_windows.h.
#include <stdint.h>

#include "api/container/command_runner.h"
#include "api/container/object_action.h"
#include "api/container/object_holder.h"
#include "api/container/object_query.h"
#include "api/container/setup_manager.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/provider.h"
#include "foundation/string.h"
#include "gen/slots/set_rules.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"

// The command number a key was not given for.
const uint32_t kCommandNotGiven = 0xFFFFFFFEu;

class RUVELO_EXPORT CItem : public CType {
public:
    explicit CItem(const char* title);
    ~CItem() override;
    CItem& path(unsigned a, unsigned b, unsigned c);
    CItem& path(unsigned a, unsigned b);

    void resolve() override;
    void init(Skin* skin) override;
    void start() override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    IWindow* makeWindow(bool page) override;
    bool canClone() override { return false; }
    bool canRemove() override { return false; }
    IObject* defaultObject() override;

    // Makes the holder when there is none yet (never again after stop).
    void makeHolder();
    // The holder fetches its object now (subscribing first when it is not active yet).
    void loadHolder();
    ObjectHolder* getHolder() { return holder.get(); }

    bool started;
    bool stopped;
    uint32_t autorefresh;
    uint32_t refreshFilter;
    uint32_t setCommand;
    uint32_t getCommand;
    bool autostart;
    Reference<ObjectHolder> holder;
};

class RUVELO_EXPORT CSetup : public CType {
public:
    explicit CSetup(const char* title);
    ~CSetup() override;
    CSetup& path(unsigned a, unsigned b, unsigned c);
    CSetup& path(unsigned a, unsigned b);

    void resolve() override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    IWindow* makeWindow(bool page) override;
    IWindow* createWindow(IObject* object, bool page) override;
    bool canClone() override { return false; }
    bool canRemove() override { return false; }
    IObject* defaultObject() override;

    SetupManager* getManager() { return manager.get(); }
    Reference<SetupManager> manager;
    bool stopped;
};

class RUVELO_EXPORT CAction : public CType {
public:
    explicit CAction(const char* title);
    ~CAction() override;
    CAction& path(unsigned a, unsigned b, unsigned c);
    CAction& path(unsigned a, unsigned b);
    // Later adds go to the reply type.
    CAction& reply();
    CAction& add(Slot& slot);
    CAction& add(bool wanted, Slot& slot);
    CAction& add(SlotList const& list);
    CAction& add(SlotCondition& condition);

    void resolve() override;
    void init(Skin* skin) override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    IWindow* makeWindow(bool page) override;
    IWindow* createWindow(IObject* object, bool page) override;
    bool canClone() override { return false; }
    bool canRemove() override { return false; }
    IObject* defaultObject() override;

    // A new object action over a new request and a new reply object (count 0).
    ObjectAction* createAction();
    // The action window of the action (Windows programs; none without a maker).
    IWindow* createWindow(ObjectAction* action);
    // What the action window hands the action at start: writes the router's uptime into
    // the reply object at the uptime slot after every start that did not fail. Null
    // when the type has no uptime slot.
    EventListener* createUptimeListener(ObjectAction* action);
    // Fired just before each start: the reply object back to its defaults.
    EventListener* createResetListener(ObjectAction* action);
    ObjectAction* getAction() { return action.get(); }

    Reference<ObjectAction> action;
    bool stopped;
    CType replyType;
    CType* addTarget;
    char* uptimeName;
    Slot* uptimeSlot;
    uint32_t pollInterval;
    uint32_t startCommand;
    uint32_t pollCommand;
    uint32_t cancelCommand;
    bool autoclose;
    bool nonpublic;
};

class QueryProducer;

class RUVELO_EXPORT CQuery : public CType {
public:
    explicit CQuery(const char* title);
    ~CQuery() override;
    CQuery& path(unsigned a, unsigned b, unsigned c);
    CQuery& path(unsigned a, unsigned b);
    CQuery& reply();
    CQuery& status();
    CQuery& add(Slot& slot);
    CQuery& add(bool wanted, Slot& slot);
    CQuery& add(SlotList const& list);
    CQuery& add(SlotCondition& condition);
    CQuery& iconOn(const char* slotName);
    CQuery& icon(int index, unsigned state);
    CQuery& icons(CIconList& list);
    CQuery& name(const char* nameText, const char* slotName, const char* prefix);

    void resolve() override;
    void init(Skin* skin) override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    IWindow* makeWindow(bool page) override;
    IWindow* createWindow(IObject* object, bool page) override;
    bool canClone() override { return false; }
    bool canRemove() override { return false; }
    IObject* defaultObject() override;
    IObject* findObject(uint32_t id) override;

    // A new object query (count 0) over new request and status objects.
    ObjectQuery* createQuery();
    IWindow* createWindow(ObjectQuery* query);
    ObjectQuery* getObjectQuery() { return query.get(); }
    // The window neither starts nor shows Start: nothing to start and nothing to poll.
    bool noStart() const { return startCommand == 0xFFFFFFFFu && autorefresh == 0; }
    // The provider's name: the short form of the title.
    string shortTitle() const;

    Reference<ObjectQuery> query;
    CMap replyType;
    CType statusType;
    CType* addTarget;
    // Registered under the short title while the query lives; hands out producers.
    Reference<IObjectProvider> provider;
    bool stopped;
    bool nonpublic;
    bool ordered;
    uint32_t autolimit;
    bool autoclose;
    bool autoscroll;
    uint32_t startCommand;
    uint32_t cancelCommand;
    uint32_t getAllCommand;
    uint32_t autorefresh;
    uint32_t refreshFilter;
};

// What the window manager asks to open one more independent query window of a query
// container ("New Window", the provider).
class RUVELO_EXPORT QueryProducer : public IWindowProducer {
public:
    explicit QueryProducer(CQuery* container);
    ~QueryProducer() override;
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void* context) override;
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;
    ObjectQuery* getQuery() { return query.get(); }

private:
    uint32_t sequence;
    CQuery* container;  // the service owns it and outlives the producers it makes
    string type;
    Reference<ObjectQuery> query;
};

class RUVELO_EXPORT CDoit : public CType {
public:
    explicit CDoit(const char* title);
    ~CDoit() override;
    CDoit& path(unsigned a, unsigned b, unsigned c);
    CDoit& path(unsigned a, unsigned b);

    void resolve() override;
    void init(Skin* skin) override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    IWindow* makeWindow(bool page) override;
    IWindow* createWindow(IObject* object, bool page) override;
    bool canClone() override { return false; }
    bool canRemove() override { return false; }
    IObject* defaultObject() override;

    // Sends the command for the runner's object.
    void run();
    bool hasSlots() const;
    IObjectCommand* getRunner() { return runner.get(); }

    int32_t command;
    char* progress;
    char* confirm;
    char* errorPrefix;
    bool autoreset;
    bool stopped;
    Reference<IObjectCommand> runner;
};

// A doit whose command opens a terminal on the router: its object goes to the terminal
// window, not to the router.
class RUVELO_EXPORT CTerminal : public CDoit {
public:
    explicit CTerminal(const char* title);
    ~CTerminal() override;
    void resolve() override;
    void prepare() override;
};

// The link of an alias: a container (or the whole service) of another service.
struct RUVELO_EXPORT ContainerLink {
    ContainerLink();
    ~ContainerLink();
    ContainerLink(const ContainerLink&) = delete;
    ContainerLink& operator=(const ContainerLink&) = delete;
    void set(const char* group, const char* service, const char* container);
    // The producer the link opens: the service, the container's object or the
    // service's producer of that container; null (logged) when the target is missing.
    Reference<IWindowProducer> resolve();

    char* group;
    char* service;
    char* container;
    // Set rules filling the target; an alias is used without an object of its own,
    // so only the rules that need no source value ("put", ...) write anything.
    SetRules rules;
    bool openInPlace;
};

class RUVELO_EXPORT CAlias : public CType {
public:
    explicit CAlias(const char* title);
    ~CAlias() override;
    void stop() override;
    IWindow* makeWindow(bool page) override;
    ContainerLink link;
};

RUVELO_EXPORT CItem* citem(const char* title);
RUVELO_EXPORT CSetup* csetup(const char* title);
RUVELO_EXPORT CAction* caction(const char* title);
RUVELO_EXPORT CQuery* cquery(const char* title);
RUVELO_EXPORT CDoit* cdoit(const char* title);
RUVELO_EXPORT CTerminal* cterminal(const char* title);
RUVELO_EXPORT CAlias* calias(const char* title);

// The readers of the kinds: the common keys, the kind's own keys, then the slot list.
RUVELO_EXPORT CItem* readItem(const JSNode* node);
RUVELO_EXPORT CSetup* readSetup(const JSNode* node);
RUVELO_EXPORT CAction* readAction(const JSNode* node);
RUVELO_EXPORT CQuery* readQuery(const JSNode* node);
RUVELO_EXPORT CDoit* readDoit(const JSNode* node, bool terminal);
RUVELO_EXPORT CAlias* readAlias(const JSNode* node);
