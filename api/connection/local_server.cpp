/*
 * Serves a set of numbered objects to local requesters through a handler. Incoming requests are
 * copied into a queue and answered one per timer event, so that a reply never runs inside the
 * requester's own send call. process picks the answer by command and gives it to the handler,
 * which addresses it from the request. Changes made through setObject and removeObject are sent to
 * the subscribers, each of which is known by the return path of its subscribe request.
 */
#include "api/connection/local_server.h"

#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/looper.h"

using namespace linkid;

namespace {
const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kGetAllId = linkid::key(STD_GETALLID, TAG_U32);
const uint32_t kDead = linkid::key(STD_DEAD, TAG_U32);
// The fields of one CMD_GETPOLICIES entry.
const uint32_t kPolicyValue = linkid::key(1, TAG_U32);
const uint32_t kPolicyAllowed = linkid::key(2, TAG_BOOL);
}  // namespace

LocalServer::LocalServer(uint32_t id) : nextId(1)
{
    // A plain binder: pending timers are removed by the destructor, and each
    // event holds a reference for as long as it runs.
    replyTimerListener = createListener(this, &LocalServer::onReplyTimer);
    handler = createHandler(this, id);
    // The program's own data is never the router's to read or change.
    setLocalOnly(handler, true);
}

LocalServer::~LocalServer()
{
    // The timers go first so that none can fire into a half-destroyed server. The handler calls
    // back through a plain pointer to this object, so it is closed before it is released.
    removeTimer(replyTimerListener, nullptr);
    queue.clear();
    subscribers.clear();
    objects.clear();
    replyTimerListener = nullptr;
    if (handler)
        handler->close();
    handler = nullptr;
}

void LocalServer::onRequest(nv::message& request)
{
    queue.push_back(request);
    // One zero-delay timer is set per queued request, so each event takes exactly one from the
    // front and the order of arrival is kept.
    addTimer(0, replyTimerListener, nullptr, false);
}

void LocalServer::onReply(uint32_t, nv::message&)
{}

void LocalServer::onReplyTimer(IEvent*)
{
    if (queue.empty())
        return;
    // The reply may reach a local requester at once, which may send the next
    // request (growing the queue) or drop its last reference to this server.
    Reference<IBase> self(this);
    nv::message request = queue.front();
    queue.erase(queue.begin());
    process(request);
}

// Builds only the status part; the route, the request number and the reply type are added by the
// handler's reply.
nv::message LocalServer::makeErrorReply(uint32_t code, const string& text)
{
    nv::message r;
    r.setU32(kStatus, kStatusError);
    r.setU32(kErrno, code);
    if (text.length() != 0)
        r.setString(kErrStr, text);
    return r;
}

nv::message LocalServer::notImplemented()
{
    return makeErrorReply(ERROR_NOTIMP, string());
}

static bool samePath(const std::vector<uint32_t>& a, const vector<unsigned int>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The reply starts out empty, and an empty one counts as success because isError reads a missing
// status as 1. Subscribing and unsubscribing rely on this.
void LocalServer::process(nv::message& request)
{
    nv::message reply;
    switch (request.getU32(kCmd, 0)) {
    case CMD_GETPOLICIES: {
        static const uint32_t commands[] = {CMD_GETALL,    CMD_ADDOBJ,  CMD_SETOBJ,
                                            CMD_REMOVEOBJ, CMD_MOVEOBJ, CMD_GETOBJ};
        vector<nv::bytes>& list = reply.editMessageArray(kObjs);
        for (uint32_t c : commands) {
            nv::message p;
            p.setU32(kId, c);
            p.setU32(kPolicyValue, 0);
            p.setBool(kPolicyAllowed, true);
            list.push_back(nv::flatten(p));
        }
        break;
    }
    case CMD_SETOBJ:
        reply = handleSet(request);
        break;
    case CMD_GETALL:
        reply = getAll(request);
        break;
    case CMD_ADDOBJ:
        reply = handleAdd(request);
        break;
    case CMD_REMOVEOBJ:
        reply = handleRemove(request);
        break;
    case CMD_GET:
        // The map is ordered by id, so this is the object with the lowest id; without objects the
        // reply stays empty.
        if (!objects.empty())
            reply = objects.begin()->second;
        break;
    case CMD_SUBSCRIBE: {
        vector<unsigned int> from = request.getU32Array(kFrom);
        // The same path subscribing twice is stored twice. It then gets each notification twice
        // and has to unsubscribe twice, as that removes one entry at a time.
        subscribers.push_back(std::vector<uint32_t>(from.begin(), from.end()));
        // True only when the list goes from empty to one entry; noSubscribers is called at the
        // opposite change.
        if (subscribers.size() == 1)
            firstSubscriber();
        break;
    }
    case CMD_UNSUBSCRIBE: {
        vector<unsigned int> from = request.getU32Array(kFrom);
        for (size_t i = 0; i < subscribers.size(); ++i) {
            if (samePath(subscribers[i], from)) {
                subscribers.erase(subscribers.begin() + i);
                if (subscribers.empty())
                    noSubscribers();
                break;
            }
        }
        break;
    }
    default:
        reply = otherCommand(request);
        break;
    }
    if (handler)
        handler->reply(request, reply);
}

// Returns one page of objects in id order. A request without kGetAllId, or with kNoId in it,
// starts at the lowest id; otherwise the page starts at the given id, which the previous reply
// named.
nv::message LocalServer::getAll(nv::message& request)
{
    nv::message reply;
    std::map<uint32_t, nv::message>::iterator it = objects.begin();
    if (request.hasU32(kGetAllId) && request.getU32(kGetAllId, 0) != kNoId) {
        it = objects.find(request.getU32(kGetAllId, 0));
        // An object removed between two pages makes its id unknown, so the requester gets an error
        // and has to start again.
        if (it == objects.end())
            return makeErrorReply(ERROR_UNKNOWNID, string());
    }
    vector<nv::bytes>& page = reply.editMessageArray(kObjs);
    uint32_t n = 0;
    for (; it != objects.end(); ++it) {
        if (isHidden(it->second))
            continue;
        // Tested after the hidden check, so the id handed back belongs to a visible object. With
        // exactly kPageSize visible objects no id is set, which tells the requester that this was
        // the last page.
        if (n == kPageSize) {
            reply.setU32(kGetAllId, it->first);
            break;
        }
        page.push_back(nv::flatten(it->second));
        ++n;
    }
    return reply;
}

nv::message LocalServer::handleAdd(nv::message&)
{
    return notImplemented();
}

nv::message LocalServer::handleSet(nv::message&)
{
    return notImplemented();
}

nv::message LocalServer::handleRemove(nv::message&)
{
    return notImplemented();
}

bool LocalServer::isHidden(const nv::message&)
{
    return false;
}

nv::message LocalServer::otherCommand(nv::message&)
{
    return notImplemented();
}

void LocalServer::firstSubscriber()
{}

void LocalServer::noSubscribers()
{}

const nv::message* LocalServer::findObject(uint32_t id) const
{
    std::map<uint32_t, nv::message>::const_iterator it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

// nextId stays on the id just given out and moves on only when that is found taken. After adding 1
// and 2, removing 1 makes the next id 3, while removing 2 makes it 2 again. Going up from
// 0xFFFFFFFE it returns to 1, so neither 0 nor kNoId is handed out.
uint32_t LocalServer::addObject(nv::message object)
{
    // Every id from 1 to 0xFFFFFFFE taken would loop for ever; the map cannot
    // hold that many objects, so one free id always exists.
    while (objects.count(nextId)) {
        ++nextId;
        if (nextId >= 0xFFFFFFFF)
            nextId = 1;
    }
    uint32_t id = nextId;
    setObject(id, object);
    return id;
}

void LocalServer::setObject(uint32_t id, nv::message object)
{
    // The stored object carries its own map key, since requesters see only the object. The
    // parameter is a copy, so the caller's message is not given the id.
    object.setU32(kId, id);
    objects[id] = object;
    notifyObject(object);
}

// A separate list in ascending order, so the caller can add or remove objects while walking it.
std::vector<uint32_t> LocalServer::objectIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(objects.size());
    for (std::map<uint32_t, nv::message>::const_iterator it = objects.begin(); it != objects.end(); ++it)
        ids.push_back(it->first);
    return ids;
}

bool LocalServer::removeObject(uint32_t id)
{
    std::map<uint32_t, nv::message>::iterator it = objects.find(id);
    if (it == objects.end())
        return false;
    // Erased before the notification, so a subscriber that asks again at once no longer finds the
    // object. The notification carries just the id and the dead mark.
    objects.erase(it);
    nv::message dead;
    dead.setU32(kId, id);
    dead.setU32(kDead, 1);
    notifyObject(dead);
    return true;
}

void LocalServer::notifyObject(const nv::message& object)
{
    nv::message m;
    m.editMessageArray(kObjs).push_back(nv::flatten(object));
    notify(m);
}

// Sends a notification without an object list: subscribers learn that something changed, but not
// what.
void LocalServer::notifyChanged()
{
    nv::message m;
    notify(m);
}

void LocalServer::notify(nv::message& m)
{
    if (!handler)
        return;
    Reference<IBase> self(this);
    // A subscriber may leave (or subscribe again) while it is being notified.
    std::vector<std::vector<uint32_t>> paths(subscribers);
    for (size_t i = 0; i < paths.size(); ++i) {
        // An empty path has no first id to send to.
        if (paths[i].empty())
            continue;
        // Sending changes the message in place: each subscriber gets a fresh copy.
        nv::message copy(m);
        copy.setU32(kCmd, kCmdNotify);
        std::vector<uint32_t> path(paths[i]);
        // The handler reads a path up to this terminator: a subscriber stored as {1, 5} is sent to
        // 1 with 5 put in front of kTo.
        path.push_back(kNoId);
        handler->send(path.data(), copy);
    }
}
