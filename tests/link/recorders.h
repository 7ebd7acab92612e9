#pragma once
// A listener and handler hooks that record what they get, for the unit tests
// and the end-to-end test alike.
#include <vector>

#include "api/connection/handler.h"

struct RecordingListener : EventListener {
    void onEvent(IEvent* e) override
    {
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (me)
            got.push_back(me->getMessage());
    }
    std::vector<nv::message> got;
};

struct RecordingHooks : IHandlerHooks {
    void onRequest(nv::message& m) override { requests.push_back(m); }
    void onReply(uint32_t id, nv::message& m) override
    {
        replyIds.push_back(id);
        replies.push_back(m);
    }
    std::vector<nv::message> requests;
    std::vector<uint32_t> replyIds;
    std::vector<nv::message> replies;
};
