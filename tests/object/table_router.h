#pragma once
// An in-process router side for one table, standing in for the session under the
// looper: it records every message the client sends and answers get-all (in pages
// with a continuation id), get, set, add, remove, subscribe, credit and policy
// requests from its own rows. Answers wait in an outbox until the test flushes
// it, so a test can order replies and notifications as it likes.
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/connection/proxy.h"
#include "api/message/message.h"

class TableRouter : public IProxy {
public:
    // IProxy
    void send(nv::message& m) override
    {
        received.push_back(m);
        handle(m);
    }
    nv::message exportState() override { return nv::message(); }
    void importState(const nv::message&) override {}
    uint32_t getPeerId() override { return 0xFFFFFFFF; }
    void setPeerId(uint32_t) override {}
    void login(const string&, const string&, EventListener*) override {}

    // Delivers everything queued, including what the deliveries queue in turn.
    void flush()
    {
        while (!outbox.empty()) {
            nv::message m = outbox.front();
            outbox.pop_front();
            getLooper()->receive(m);
        }
    }

    // A row with STD_ID and the given fields.
    void putRow(uint32_t id, nv::message fields)
    {
        fields.setU32(key(STD_ID, TAG_U32), id);
        rows[id] = fields;
    }

    // A notification to the subscriber with these elements (STD_OBJS).
    void notify(const std::vector<nv::message>& elements)
    {
        nv::message n;
        vector<nv::bytes> flat;
        for (const nv::message& e : elements)
            flat.push_back(nv::flatten(e));
        n.setMessageArray(key(STD_OBJS, TAG_MESSAGE_ARRAY), flat);
        notifyRaw(n);
    }
    void notifyRaw(nv::message n)
    {
        n.setU32(linkid::kCmd, CMD_NOTIFY);
        n.setU32Array(linkid::kTo, subscriber);
        outbox.push_back(n);
    }

    // Received messages with this command.
    std::vector<nv::message> withCmd(uint32_t cmd) const
    {
        std::vector<nv::message> out;
        for (const nv::message& m : received)
            if (m.getU32(linkid::kCmd, 0) == cmd)
                out.push_back(m);
        return out;
    }

    static uint32_t key(uint32_t id, uint32_t tag) { return nv::keyOf(id, tag); }

    std::vector<nv::message> received;
    std::deque<nv::message> outbox;
    std::map<uint32_t, nv::message> rows;
    std::map<uint32_t, bool> grants;  // the policy reply: command -> granted
    vector<unsigned int> subscriber;  // SYS_FROM of the subscription
    uint32_t pageSize = 100;
    uint32_t reportedCount = 0xFFFFFFFF;  // STD_OBJ_COUNT of get-all replies when set; else the rows
    uint32_t nextId = 1000;
    uint32_t creditLeft = 0;   // what the subscriber said it can take
    uint32_t failNextCmd = 0;  // answer the next request with this command with failErrno
    uint32_t failErrno = 0;
    bool answerGetAll = true;
    bool cookieForm = false;  // continue get-all with STD_GETALL_COOKIE instead of STD_GETALLID
    nv::message defaults;     // STD_DEFAULTS of the defaults request
    std::vector<std::pair<uint32_t, uint32_t>> moves;  // MOVEOBJ requests: id, STD_NEXTID

private:
    void reply(const nv::message& q, nv::message r)
    {
        const vector<unsigned int>& from = q.getU32ArrayRef(linkid::kFrom);
        r.setU32Array(linkid::kTo, from);
        r.setU32(linkid::kType, TYPE_REPLY);
        r.setU32(linkid::kReqId, q.getU32(linkid::kReqId, 0));
        outbox.push_back(r);
    }
    void error(const nv::message& q, uint32_t code)
    {
        nv::message r;
        r.setU32(linkid::kStatus, STATUS_ERROR);
        r.setU32(linkid::kErrno, code);
        reply(q, r);
    }

    void handle(const nv::message& q)
    {
        uint32_t cmd = q.getU32(linkid::kCmd, 0);
        bool wantsReply = q.getBool(linkid::kReplyExp, false);
        if (failNextCmd && cmd == failNextCmd) {
            failNextCmd = 0;
            error(q, failErrno);
            return;
        }
        const uint32_t kId = key(STD_ID, TAG_U32);
        nv::message r;
        switch (cmd) {
        case CMD_SUBSCRIBE:
            subscriber = q.getU32ArrayRef(linkid::kFrom);
            creditLeft = q.getU32(key(SYS_ORIGINATOR, TAG_U32), 0);
            break;
        case CMD_UNSUBSCRIBE:
            subscriber = vector<unsigned int>();
            return;
        case 0xFE0017:  // credit
            creditLeft += q.getU32(key(SYS_ORIGINATOR, TAG_U32), 0);
            return;
        case CMD_GETPOLICIES: {
            vector<nv::bytes> objs;
            for (auto& g : grants) {
                nv::message e;
                e.setU32(kId, g.first);
                e.setBool(key(2, TAG_BOOL), g.second);
                objs.push_back(nv::flatten(e));
            }
            r.setMessageArray(key(STD_OBJS, TAG_MESSAGE_ARRAY), objs);
            break;
        }
        case CMD_GETALL: {
            if (q.getU32(key(STD_FILTER, TAG_U32), 0) == 0x20000000) {  // the defaults of new objects
                if (!defaults.empty())
                    r.setMessage(0x28FE001D, defaults);
                break;
            }
            if (!answerGetAll)
                return;
            uint32_t start = q.getU32(key(STD_GETALLID, TAG_U32), 0);
            if (q.hasItem(key(STD_GETALL_COOKIE, TAG_MESSAGE)))
                start = q.getMessage(key(STD_GETALL_COOKIE, TAG_MESSAGE), nv::message())
                            .getU32(key(1, TAG_U32), 0);
            vector<nv::bytes> objs;
            auto it = rows.lower_bound(start);
            for (uint32_t n = 0; it != rows.end() && n < pageSize; ++it, ++n)
                objs.push_back(nv::flatten(it->second));
            r.setMessageArray(key(STD_OBJS, TAG_MESSAGE_ARRAY), objs);
            if (it != rows.end() && cookieForm) {
                nv::message cookie;
                cookie.setU32(key(1, TAG_U32), it->first);
                r.setMessage(key(STD_GETALL_COOKIE, TAG_MESSAGE), cookie);
            } else if (it != rows.end()) {
                r.setU32(key(STD_GETALLID, TAG_U32), it->first);
            }
            r.setU32(key(STD_OBJ_COUNT, TAG_U32), reportedCount != 0xFFFFFFFF ? reportedCount : rows.size());
            break;
        }
        case CMD_GETOBJ: {
            auto it = rows.find(q.getU32(kId, 0));
            if (it == rows.end()) {
                error(q, ERROR_UNKNOWNID);
                return;
            }
            r = it->second;
            break;
        }
        case CMD_SETOBJ: {
            auto it = rows.find(q.getU32(kId, 0));
            if (it == rows.end()) {
                error(q, ERROR_UNKNOWNID);
                return;
            }
            it->second.merge(fieldsOf(q));
            break;
        }
        case CMD_ADDOBJ: {
            uint32_t id = nextId++;
            putRow(id, fieldsOf(q));
            r.setU32(kId, id);
            break;
        }
        case CMD_MOVEOBJ:
            if (!rows.count(q.getU32(kId, 0))) {
                error(q, ERROR_UNKNOWNID);
                return;
            }
            moves.push_back(std::make_pair(q.getU32(kId, 0), q.getU32(key(STD_NEXTID, TAG_U32), 0xFFFFFFFF)));
            break;
        case CMD_REMOVEOBJ:
            if (!rows.erase(q.getU32(kId, 0))) {
                error(q, ERROR_UNKNOWNID);
                return;
            }
            break;
        default:
            error(q, ERROR_NOTIMP);
            return;
        }
        if (wantsReply)
            reply(q, r);
    }

    // The object's own fields of a request: everything outside the system namespace.
    static nv::message fieldsOf(const nv::message& q)
    {
        nv::message out = q;
        out.removeArray(linkid::kTo);
        out.removeArray(linkid::kFrom);
        out.removeArray(linkid::kClientTag);
        out.removeU32(linkid::kCmd);
        out.removeU32(linkid::kReqId);
        out.removeU32(linkid::kType);
        out.removeBool(linkid::kReplyExp);
        out.removeU32(key(STD_FILTER, TAG_U32));
        return out;
    }
};
