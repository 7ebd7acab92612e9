#pragma once
// An in-process router side that answers nothing by itself: it records every
// message the client sends and the test answers each request when and how it
// likes (any order, errors included), or sends notifications to a subscriber.
#include <vector>

#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/connection/proxy.h"
#include "api/message/message.h"

class ScriptRouter : public IProxy {
public:
    void send(nv::message& m) override
    {
        received.push_back(m);
        if (m.getU32(linkid::kCmd, 0) == CMD_SUBSCRIBE)
            subscriber = m.getU32ArrayRef(linkid::kFrom);
    }
    nv::message exportState() override { return nv::message(); }
    void importState(const nv::message&) override {}
    uint32_t getPeerId() override { return 0xFFFFFFFF; }
    void setPeerId(uint32_t) override {}
    void login(const string&, const string&, EventListener*) override {}

    // Requests (a reply expected) with this command, oldest first.
    std::vector<nv::message> withCmd(uint32_t cmd) const
    {
        std::vector<nv::message> out;
        for (const nv::message& m : received)
            if (m.getU32(linkid::kCmd, 0) == cmd)
                out.push_back(m);
        return out;
    }
    size_t count(uint32_t cmd) const { return withCmd(cmd).size(); }
    nv::message last(uint32_t cmd) const
    {
        std::vector<nv::message> all = withCmd(cmd);
        return all.empty() ? nv::message() : all.back();
    }

    void reply(const nv::message& q, nv::message r)
    {
        r.setU32Array(linkid::kTo, q.getU32ArrayRef(linkid::kFrom));
        r.setU32(linkid::kType, TYPE_REPLY);
        r.setU32(linkid::kReqId, q.getU32(linkid::kReqId, 0));
        getLooper()->receive(r);
    }
    void replyError(const nv::message& q, uint32_t code, const char* text = nullptr)
    {
        nv::message r;
        r.setU32(linkid::kStatus, STATUS_ERROR);
        r.setU32(linkid::kErrno, code);
        if (text)
            r.setString(linkid::kErrStr, string(text));
        reply(q, r);
    }
    void notify(nv::message n)
    {
        n.setU32(linkid::kCmd, CMD_NOTIFY);
        n.setU32Array(linkid::kTo, subscriber);
        getLooper()->receive(n);
    }

    std::vector<nv::message> received;
    vector<unsigned int> subscriber;
};
