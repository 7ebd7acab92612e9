#include "api/connection/looper.h"

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/link_ids.h"
#include "foundation/stream.h"

using namespace linkid;

namespace {

void pushFront(nv::message& m, uint32_t key, uint32_t id)
{
    vector<unsigned int>& a = m.editU32Array(key);
    a.insert(a.begin(), id);
}

// Fixed ids of the program's own local servers: 1 address book, 2 its second
// list, 3 neighbour discovery, 4 upgrade check, 5 session list.
bool isLocalServerId(uint32_t id)
{
    return id >= 1 && id <= 5;
}

class Looper;

class GlobalHooks : public IHandlerHooks {
public:
    void onRequest(nv::message& m) override
    {
        std::vector<Reference<EventListener>> snapshot(listeners);
        for (size_t i = 0; i < snapshot.size(); ++i) {
            Reference<IEvent> e(createMessageEvent(m));
            snapshot[i]->onEvent(e);
        }
    }
    void onReply(uint32_t, nv::message&) override {}
    std::vector<Reference<EventListener>> listeners;
};

class Looper : public ILooper {
public:
    ~Looper() override
    {
        // Closing takes each handler out of the table.
        std::vector<IHandler*> left(table);
        for (size_t i = left.size(); i-- > 0;)
            if (left[i] && i < table.size() && table[i] == left[i])
                left[i]->close();
        table.clear();
        hooks.listeners.clear();
        globalHandler = nullptr;
        proxy = nullptr;
    }

    void* cast(unsigned id) override
    {
        if (id == CAST_LOOPER)
            return static_cast<ILooper*>(this);
        return nullptr;
    }

    IProxy* getProxy() override
    {
        if (!proxy)
            proxy = createProxy(this);
        return proxy;
    }

    void setProxy(IProxy* p) override { proxy = p; }

    void addHandler(IHandler* h) override
    {
        uint32_t id = h->getId();
        if (id == kNoId) {
            for (size_t i = 0; i < table.size(); ++i)
                if (!table[i]) {
                    table[i] = h;
                    h->setId((uint32_t)i);
                    return;
                }
            h->setId((uint32_t)table.size());
            table.push_back(h);
            return;
        }
        if (id >= table.size())
            table.resize((size_t)id + 1, nullptr);
        if (!table[id]) {
            table[id] = h;
            if (isLocalServerId(id))
                localOnly.insert(h);
        }
    }

    void removeHandler(IHandler* h) override
    {
        // Only the handler itself leaves: one that was refused an id held by
        // another must not take the holder (or its local-only mark) with it.
        uint32_t id = h->getId();
        h->setId(kNoId);
        localOnly.erase(h);
        routerRequests.erase(h);
        if (id >= table.size() || table[id] != h)
            return;
        table[id] = nullptr;
        while (!table.empty() && !table.back())
            table.pop_back();
    }

    // A local-only handler's request to the router that waits for its reply.
    void rememberRouterRequest(const nv::message& m)
    {
        if (!m.getBool(kReplyExp, false) || !m.hasU32(kReqId) || m.getU32(kType, 1) == kTypeReply)
            return;
        if (!m.hasArray(kFrom) || m.countU32Array(kFrom) == 0)
            return;
        uint32_t from = m.getU32ArrayRef(kFrom)[0];
        if (from >= table.size() || !table[from] || !localOnly.count(table[from]))
            return;
        std::deque<uint32_t>& ids = routerRequests[table[from]];
        // Requests whose reply never comes must not pile up for ever.
        if (ids.size() >= kMaxRouterRequests)
            ids.pop_front();
        ids.push_back(m.getU32(kReqId, 0));
    }

    // True (once) when the router's reply answers such a request.
    bool takeRouterRequest(IHandler* h, const nv::message& reply)
    {
        if (!reply.hasU32(kReqId))
            return false;
        auto it = routerRequests.find(h);
        if (it == routerRequests.end())
            return false;
        uint32_t id = reply.getU32(kReqId, 0);
        for (auto i = it->second.begin(); i != it->second.end(); ++i)
            if (*i == id) {
                it->second.erase(i);
                return true;
            }
        return false;
    }

    void deliver(uint32_t i, nv::message& m)
    {
        if (i < table.size() && table[i]) {
            table[i]->receive(m);
            return;
        }
        cout << "ERROR: no where to route message to=" << i << ", size=" << (uint32_t)table.size() << endl;
        m.dump(cout, "", 0);
    }

    void send(uint32_t d, nv::message& m) override
    {
        if (d == 0) {
            pushFront(m, kFrom, 0);
            if (!m.hasArray(kTo) || m.countU32Array(kTo) == 0)
                return;
            vector<unsigned int>& to = m.editU32Array(kTo);
            uint32_t i = to[0];
            to.erase(to.begin());
            deliver(i, m);
            return;
        }
        rememberRouterRequest(m);
        pushFront(m, kTo, d);
        m.editStringArray(kClientTag).push_back(string(RUVELO_CLIENT_TAG));
        pushFront(m, kFrom, 0);
        IProxy* p = getProxy();
        if (p)
            p->send(m);
    }

    void receive(nv::message& m) override
    {
        uint32_t n = m.hasArray(kTo) ? m.countU32Array(kTo) : 0;
        if (n > 0) {
            const vector<unsigned int>& to = m.getU32ArrayRef(kTo);
            if (to[0] != 0 || n < 2) {
                cout << "WARNING: routing back message:" << endl;
                m.dump(cout, "", 0);
                return;
            }
            uint32_t i = to[1];
            // The router must not reach the program's own stores (saved logins,
            // passwords, file export and import) through their local handlers;
            // a reply gets through only when it answers a request that handler
            // really sent to the router (request ids are easily guessed).
            if (i < table.size() && table[i] && localOnly.count(table[i]) &&
                (m.getU32(kType, 1) != kTypeReply || !takeRouterRequest(table[i], m))) {
                cout << "WARNING: dropping router message for local handler " << i << endl;
                return;
            }
            vector<unsigned int>& et = m.editU32Array(kTo);
            et.erase(et.begin(), et.begin() + 2);
            deliver(i, m);
            return;
        }
        if (m.getU32(kCmd, 0) == kCmdDisconnected) {
            uint32_t peer = proxy ? proxy->getPeerId() : kNoId;
            if (peer != kNoId && m.hasArray(kFrom) && m.countU32Array(kFrom) > 1) {
                const vector<unsigned int>& from = m.getU32ArrayRef(kFrom);
                if (from[0] == 2 && from[1] == peer) {
                    cout << "relvo disconnected us" << endl;
                    Connection* c = getConnection();
                    if (c)
                        c->close(false, string());
                }
            }
        }
    }

    IHandler* global()
    {
        if (!globalHandler)
            globalHandler = createHandler(&hooks, kNoId);
        return globalHandler;
    }

    bool holds(IHandler* h)
    {
        uint32_t id = h->getId();
        return id < table.size() && table[id] == h;
    }

    GlobalHooks hooks;
    std::set<IHandler*> localOnly;
    std::map<IHandler*, std::deque<uint32_t>> routerRequests;
    static const size_t kMaxRouterRequests = 256;

private:
    std::vector<IHandler*> table;
    Reference<IProxy> proxy;
    Reference<IHandler> globalHandler;
};

Looper* theLooper = nullptr;

}  // namespace

ILooper* getLooper()
{
    if (!theLooper) {
        theLooper = new Looper();
        theLooper->retain();
    }
    return theLooper;
}

ILooper* peekLooper()
{
    return theLooper;
}

void releaseLooper()
{
    Looper* l = theLooper;
    if (!l)
        return;
    // Handlers closed by the destructor ask for the looper: they must find this one
    // while it goes, and a fresh one only afterwards.
    l->release();
    theLooper = nullptr;
}

IHandler* getGlobalHandler()
{
    getLooper();
    return theLooper->global();
}

void addGlobalListener(EventListener* listener)
{
    getLooper();
    theLooper->hooks.listeners.push_back(Reference<EventListener>(listener));
}

void setLocalOnly(IHandler* handler, bool localOnly)
{
    getLooper();
    // Only a registered handler is marked: its removal from the table drops the
    // mark, so no later handler at the same address inherits it.
    if (localOnly && theLooper->holds(handler)) {
        theLooper->localOnly.insert(handler);
    } else {
        theLooper->localOnly.erase(handler);
        theLooper->routerRequests.erase(handler);
    }
}

bool isLocalOnly(IHandler* handler)
{
    getLooper();
    return theLooper->localOnly.count(handler) != 0;
}
