/*
 * Turns a refused request into an error reply and hands it to the looper as if it had been
 * received. Refusals queue up and one timer delivers the whole queue. The looper pointer is not
 * owned here, so it must stay valid until delivery is over.
 */
#include "api/connection/error_reply.h"

#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/looper.h"

using namespace linkid;

bool errorReplyTo(nv::message& m, uint32_t code, const char* text, nv::message& r)
{
    if (!m.getBool(kReplyExp, false) || m.getU32(kType, 1) == kTypeReply || !m.hasArray(kFrom))
        return false;
    r.setU32(kStatus, kStatusError);
    r.setU32(kErrno, code);
    r.setString(kErrStr, string(text));
    r.setU32(kType, kTypeReply);
    r.setU32(kReqId, m.getU32(kReqId, 0));
    r.setU32Array(kTo, m.getU32Array(kFrom));
    return true;
}

DeferredReplies::DeferredReplies(IBase* owner, ILooper* looper) : owner(owner), looper(looper)
{
    listener = createListener(this, &DeferredReplies::deliver);
}

DeferredReplies::~DeferredReplies()
{
    // The listener is bound to this object, so a timer still pending must not fire after it.
    removeTimer(listener, nullptr);
}

void DeferredReplies::refuse(nv::message& m, uint32_t code, const char* text)
{
    nv::message r;
    if (!errorReplyTo(m, code, text, r))
        return;
    replies.push_back(r);
    // Only the first reply in an empty queue sets the timer; later ones go out with it.
    if (replies.size() == 1)
        addTimer(0, listener, nullptr, false);
}

void DeferredReplies::deliver(IEvent*)
{
    // A reply may lead to the session's release: hold it, and work on a copy.
    Reference<IBase> self(owner);
    std::vector<nv::message> due;
    // Swapping empties the queue first, so a refusal made during receive sets a new timer.
    due.swap(replies);
    ILooper* target = looper;
    for (size_t i = 0; i < due.size(); ++i)
        target->receive(due[i]);
}
