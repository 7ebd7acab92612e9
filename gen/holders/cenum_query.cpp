// "queryenum": an enumeration whose values the router gives in answer to a command
// that carries the values of other slots of the object being edited. The command
// goes out on first use and then only when one of those values really changed.
#include <stdlib.h>
#include <string.h>

#include "api/connection/handler.h"
#include "api/connection/looper.h"
#include "api/object/object.h"
#include "foundation/stream.h"
#include "gen/holders/cenum_kinds.h"
#include "gen/holders/js_node.h"
#include "gen/holders/slot_views.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"

QueryCEnum::QueryCEnum(std::vector<QueryParam> params, uint32_t* path, uint32_t command, uint32_t valuesId,
                       uint32_t flagsId)
    : params(params), queryPath(path), command(command), valuesId(valuesId), flagsId(flagsId)
{}

QueryCEnum::~QueryCEnum()
{
    freePath(queryPath);
}

namespace {

// Without an object nothing can be asked: no values, every number named by its
// decimal text.
class UnaskedEnum : public IEnum {
public:
    void values(vector<unsigned int>&) override {}
    bool name(unsigned value, string* out) override
    {
        if (out)
            *out = decimalText(value);
        return true;
    }
};

class QueryEnum : public IEnum {
public:
    struct Bound {
        QueryParam param;
        Reference<IValue> live;  // null: the form had no view of it
        uint32_t lastSent;
    };

    QueryEnum(const std::vector<QueryParam>& params, const uint32_t* path, uint32_t command,
              uint32_t valuesId, uint32_t flagsId, IObject* object, ISlotViews* form)
        : command(command), valuesId(valuesId), flagsId(flagsId), object(object), form(form),
          refreshed(false), received(false), sentOnce(false), idField(0xFFFFFFFFu)
    {
        for (uint32_t i = 0; path && path[i] != 0xFFFFFFFFu; ++i)
            queryPath.push_back(path[i]);
        queryPath.push_back(0xFFFFFFFFu);
        for (const QueryParam& p : params) {
            if (p.named)
                bound.push_back(Bound{p, nullptr, 0xFFFFFFFFu});
            else
                idField = p.field;  // the last unnamed one counts
        }
        own = new EventSourceList;
    }
    ~QueryEnum() override
    {
        for (Bound& b : bound) {
            if (b.live && changed)
                b.live->removeListener(changed);
        }
        if (pending && handler)
            handler->cancel(pending);
    }
    void values(vector<unsigned int>& out) override
    {
        if (!refreshed)
            refresh();
        for (uint32_t i = 0; i < got.size(); ++i)
            out.push_back(got[i]);
    }
    bool name(unsigned value, string* out) override
    {
        for (uint32_t i = 0; i < got.size(); ++i) {
            if (got[i] == value) {
                if (out)
                    *out = decimalText(value);
                return true;
            }
        }
        if (!received && !refreshed)
            refresh();
        return false;
    }
    bool isValueFlagged(unsigned value) override
    {
        for (uint32_t i = 0; i < flagged.size(); ++i) {
            if (flagged[i] == value)
                return true;
        }
        return false;
    }
    IEventSource* changeSource() override { return own; }

private:
    void refresh()
    {
        Reference<IBase> hold(this);
        if (!refreshed) {
            refreshed = true;
            changed = createListener(this, &QueryEnum::onParameter);
            for (Bound& b : bound) {
                b.live = form ? form->slotValue(object, b.param.name.c_str()) : nullptr;
                if (!b.live) {
                    // The parameter is left out of the request and never compared.
                    cout << "unknown view <" << b.param.name << ">" << endl;
                    cout << "ASSERT in "
                         << "gen/holders"
                         << ":" << 753 << endl;
                    continue;
                }
                b.live->addListener(changed);
            }
        }
        nv::message m;
        bool differs = false;
        bool anyBound = false;
        for (Bound& b : bound) {
            if (!b.live)
                continue;
            anyBound = true;
            void* p = b.live->value();
            uint32_t v = 0xFFFFFFFFu;
            if (p)
                memcpy(&v, p, 4);
            m.set(nv::u32_id(b.param.field), v);
            if (v != b.lastSent)
                differs = true;
            b.lastSent = v;
            if (v == 0xFFFFFFFFu)
                return;
        }
        // Without a bound parameter the values depend on nothing that changes: ask once.
        if (!anyBound)
            differs = !sentOnce;
        if (!differs)
            return;
        sentOnce = true;
        if (idField != 0xFFFFFFFFu && object)
            m.set(nv::u32_id(idField), object->getID());
        handler = getGlobalHandler();
        if (pending)
            handler->cancel(pending);
        pending = createListener(this, &QueryEnum::onReply);
        handler->requestCmd(command, queryPath.data(), m, pending, 0);
    }
    void onParameter(IEvent*) { refresh(); }
    void onReply(IEvent* e)
    {
        Reference<IBase> hold(this);
        pending = nullptr;
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (!me)
            return;
        nv::message reply = me->getMessage();
        if (isError(reply, nullptr, nullptr))
            return;
        got = reply.get(nv::u32_array_id(valuesId));
        if (flagsId != 0xFFFFFFFFu && reply.has(nv::u32_array_id(flagsId)))
            flagged = reply.get(nv::u32_array_id(flagsId));
        received = true;
        fireAllChanged(own);
    }

    std::vector<uint32_t> queryPath;
    uint32_t command, valuesId, flagsId;
    Reference<IObject> object;
    ISlotViews* form;
    std::vector<Bound> bound;
    bool refreshed, received, sentOnce;
    uint32_t idField;
    vector<unsigned int> got, flagged;
    Reference<EventListener> changed;
    Reference<EventListener> pending;
    Reference<IHandler> handler;
    Reference<IEventSource> own;
};

}  // namespace

IEnum* QueryCEnum::create()
{
    return new UnaskedEnum;
}

// A new one each time, kept until the next call like any enumeration get gives, so
// a caller that only looks at it does not leak it.
IEnum* QueryCEnum::get()
{
    cached = create();
    return cached.get();
}

IEnum* QueryCEnum::getFor(IObject* object, ISlotViews* form)
{
    return new QueryEnum(params, queryPath, command, valuesId, flagsId, object, form);
}

void QueryCEnum::hook()
{}
