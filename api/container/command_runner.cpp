/*
 * Packs an object's record into a message and either requests a command with it through the global
 * handler or passes it to a local function. A remote run queues an entry that pairs a reply
 * handler with the caller's listener; the reply finds its entry by that handler, removes it and
 * delivers the outcome. A local run has no queue and delivers before it returns. Both kinds
 * register as the object's owner when created.
 */
#include "api/container/command_runner.h"

#include "api/connection/looper.h"

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kRunnerKey = 0xFFFC;

nv::message packed(IObject* object)
{
    nv::message m;
    if (object && object->getPacker())
        object->getPacker()->pack(m, object->record());
    return m;
}

}  // namespace

IObjectCommand::~IObjectCommand()
{}

// The reply of one run. The handler matches it by the request id it answers, so it
// knows its own entry of the queue. It holds the runner until the reply comes.
class RunnerReply : public EventListener {
public:
    // The queue entry holds this reply and the reply holds the runner, a cycle that lasts until
    // onReply erases the entry.
    explicit RunnerReply(CommandRunner* r) : runner(r) {}
    void onEvent(IEvent* e) override
    {
        // Erasing the entry may drop the last other reference to this handler while it is still
        // running.
        Reference<RunnerReply> me(this);
        runner->onReply(this, replyMessageOf(e));
    }

private:
    Reference<CommandRunner> runner;
};

CommandRunner::CommandRunner(IObject* o, const uint32_t* p, uint32_t command) : object(o), command(command)
{
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    path.push_back(kNone);
    if (object)
        object->setOwner(this);
}

CommandRunner::~CommandRunner()
{
    // Another owner may have taken the object since, and its registration must stay.
    if (object && object->getOwner() == this)
        object->setOwner(nullptr);
}

CommandRunner* createCommandRunner(IObject* object, const uint32_t* path, uint32_t command)
{
    return new CommandRunner(object, path, command);
}

void* CommandRunner::cast(unsigned id)
{
    return id == CAST_OBJECT_1013 ? static_cast<IObjectCommand*>(this) : nullptr;
}

string CommandRunner::getTypeKey()
{
    // The terminator comes off so that the extra key goes inside the path: {1, 2, end} becomes {1,
    // 2, 0xFFFC, end}.
    std::vector<uint32_t> p(path.begin(), path.end() - 1);
    p.push_back(kRunnerKey);
    p.push_back(kNone);
    return packArray16(p.data());
}

void CommandRunner::submit(IObject* o, EventListener* l)
{
    if (o && o == object)
        run(l);
}

void CommandRunner::run(EventListener* l)
{
    Reference<CommandRunner> self(this);
    nv::message m = packed(object);
    Entry e;
    e.reply = new RunnerReply(this);
    e.user = l;
    // Queued before the request is made, so that even an immediate reply would find its entry.
    queue.push_back(e);
    getGlobalHandler()->requestCmd(command, path.data(), m, e.reply, 0);
}

void CommandRunner::removeListener(EventListener* l)
{
    // Its runs still complete (and errors are still shown), but it hears of none.
    for (Entry& e : queue)
        if (e.user.get() == l)
            e.user = nullptr;
}

void CommandRunner::onReply(EventListener* reply, const nv::message& r)
{
    Reference<CommandRunner> self(this);
    Reference<EventListener> user;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->reply.get() == reply) {
            // Copied out before the erase destroys the entry; user stays null if the listener has
            // left.
            user = it->user;
            queue.erase(it);
            break;
        }
    }
    bool failed = isError(r, nullptr, nullptr);
    if (failed)
        reportEditError(errorPrefix.length() ? errorPrefix : string("Couldn't perform action"), r);
    deliverEditResult(user, object, failed);
}

LocalRunner::LocalRunner(IObject* o, LocalFunction f) : object(o), function(f)
{
    if (object)
        object->setOwner(this);
}

LocalRunner::~LocalRunner()
{
    if (object && object->getOwner() == this)
        object->setOwner(nullptr);
}

LocalRunner* createLocalRunner(IObject* object, LocalFunction function)
{
    return new LocalRunner(object, function);
}

void* LocalRunner::cast(unsigned id)
{
    return id == CAST_OBJECT_1013 ? static_cast<IObjectCommand*>(this) : nullptr;
}

void LocalRunner::submit(IObject* o, EventListener* l)
{
    if (o && o == object)
        run(l);
}

void LocalRunner::run(EventListener* l)
{
    Reference<LocalRunner> self(this);
    nv::message m = packed(object);
    // A null function is skipped, and the run still counts as not failed.
    if (function)
        function(m);
    deliverEditResult(l, object, false);
}
