#pragma once
// The error reply that a session gives in the router's place to a request it
// refuses to send (too big, no random source): the waiting handler gets its answer
// soon instead of a time-out.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/listener.h"

class ILooper;

// Fills reply with an error reply (code, text) to request. False, and no reply, for
// anything but a request from one of our handlers that waits for a reply.
bool errorReplyTo(nv::message& request, uint32_t code, const char* text, nv::message& reply);

// A session's error replies, handed to the looper from a 0 ms timer: never inside
// the send that refused the request, so the requester has recorded its pending
// entry by then.
class DeferredReplies {
public:
    // The owner (the session) is held while the replies are delivered.
    DeferredReplies(IBase* owner, ILooper* looper);
    ~DeferredReplies();
    void refuse(nv::message& request, uint32_t code, const char* text);

private:
    DeferredReplies(const DeferredReplies&) = delete;
    DeferredReplies& operator=(const DeferredReplies&) = delete;
    void deliver(IEvent*);

    IBase* owner;
    ILooper* looper;
    std::vector<nv::message> replies;
    Reference<EventListener> listener;
};
