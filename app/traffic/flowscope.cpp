#include "app/traffic/flowscope.h"

#include "api/container/object_query.h"
#include "api/object/object.h"
#include "api/tablepane/table_pane.h"
#include "app/main/main_hooks.h"
#include "app/traffic/activation_seam.h"
#include "foundation/stream.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "gen/type/containers.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/convertor.h"
#include "vuz/table/table_event.h"

namespace {
const uint32_t kWholeMask = 0xFFFFFFFFu;

// A value of the slot the reference finds, when it has exactly that kind (a descriptor
// naming another kind loses the value rather than having it read as this one).
void* valueOf(const ASlotRef& ref, IObject* o, ValueKind kind)
{
    if (!o || !o->record())
        return nullptr;
    Slot* s = ref.lookupSlot(o);
    if (!s || s->valueKind() != kind)
        return nullptr;
    return ref.getValue(o);
}

uint32_t* u32Of(const ASlotRef& ref, IObject* o)
{
    return static_cast<uint32_t*>(valueOf(ref, o, ValueKind::plain(4)));
}

uint8_t* flagOf(const ASlotRef& ref, IObject* o)
{
    return static_cast<uint8_t*>(valueOf(ref, o, ValueKind::plain(1)));
}

// Address and mask.
uint32_t* pairOf(const ASlotRef& ref, IObject* o)
{
    return static_cast<uint32_t*>(valueOf(ref, o, ValueKind::plain(8)));
}

void setPair(const ASlotRef& ref, IObject* o, uint32_t address, uint32_t mask)
{
    if (uint32_t* p = pairOf(ref, o)) {
        p[0] = address;
        p[1] = mask;
    }
}

void setU32(const ASlotRef& ref, IObject* o, uint32_t v)
{
    if (uint32_t* p = u32Of(ref, o))
        *p = v;
}

bool flag(const ASlotRef& ref, IObject* o)
{
    uint8_t* f = flagOf(ref, o);
    return f && *f != 0;
}

void setFlag(const ASlotRef& ref, IObject* o, bool on)
{
    if (uint8_t* f = flagOf(ref, o))
        *f = on ? 1 : 0;
}
}  // namespace

FlowscopeActivationSlot::FlowscopeActivationSlot(FlowscopeQueryFinder finder)
    : finder(finder), rowProtocol("Protocol"), rowSrc("Src. Address"), rowSrcPort("Src. Port"),
      rowDst("Dst. Address"), rowDstPort("Dst. Port"), rowVlan("VLAN Id"), useSrc("Src. Address "),
      useDst("Dst. Address "), useProtocol("Protocol "), usePort("Port "), useVlan("VLAN Id "), src("Src. Address"),
      dst("Dst. Address"), protocol("Protocol"), port("Port"), vlan("VLAN Id")
{
    activation = createListener(this, &FlowscopeActivationSlot::onActivate);
}

FlowscopeActivationSlot::~FlowscopeActivationSlot() = default;

void FlowscopeActivationSlot::addToTable(Skin*, ITablePane* table)
{
    listenForActivation(table, activation);
}

bool FlowscopeActivationSlot::apply(IObject* row, int32_t column, IObject* params)
{
    if (!row || !params)
        return false;
    Reference<IConvertor> ip(ipConvertor(1));
    // The row's address in its own slot's text form, read back as the parameters'.
    auto addressOf = [&](const ASlotRef& ref, uint32_t* out) {
        Slot* s = ref.lookupSlot(row);
        if (!s || !row->record())
            return false;
        string text = s->valueText(row->record());
        // A kind without a text form of its own yet: an address value reads as one.
        if (text.length() == 0 && s->valueKind() == ValueKind::plain(4))
            text = ip->format(static_cast<const char*>(row->record()) + s->offset);
        if (!ip->check(text))
            return false;
        ip->parse(out, text);
        return true;
    };
    switch (column) {
    case 1:
        if (uint32_t* p = u32Of(rowProtocol, row))
            setU32(protocol, params, *p);
        break;
    case 2:
    case 3: {
        bool source = column == 2;
        uint32_t address = 0;
        if (addressOf(source ? rowSrc : rowDst, &address))
            setPair(source ? src : dst, params, address, kWholeMask);
        const ASlotRef& otherFlag = source ? useDst : useSrc;
        if (!flag(otherFlag, params)) {
            setFlag(otherFlag, params, true);
            setPair(source ? dst : src, params, 0, 0);
        } else if (!flag(usePort, params)) {
            setFlag(usePort, params, true);
            setU32(port, params, 0);
        }
        break;
    }
    case 4: {
        uint32_t* v = u32Of(rowVlan, row);
        if (v && *v != 0) {
            setU32(vlan, params, *v);
            setFlag(useVlan, params, true);
        }
        break;
    }
    case -1:
        setFlag(useDst, params, true);
        setPair(dst, params, 0, 0);
        setFlag(useSrc, params, true);
        setPair(src, params, 0, 0);
        setFlag(usePort, params, true);
        setU32(port, params, 0);
        break;
    default:
        break;
    }
    return true;
}

void FlowscopeActivationSlot::onActivate(IEvent* e)
{
    Reference<IBase> hold(this);
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    IObject* row = te ? dynamic_cast<IObject*>(te->getObject()) : nullptr;
    if (!row)
        return;
    Reference<IObject> holdRow(row);
    Reference<ObjectQuery> q(finder ? finder() : nullptr);
    if (!q)
        return;
    q->stop();
    Reference<IObject> params(q->getArgument());
    if (!apply(row, te->getColumn(), params))
        return;
    // The query window shows the new parameters; the query waits for the user.
    q->notifyChanged(params);
}

namespace {
// The traffic tool's query container, when the router's descriptors define one.
CQuery* flowscopeContainer()
{
    DescriptorService* tools = dynamic_cast<DescriptorService*>(getService("Tools", "Flowscope"));
    return tools ? dynamic_cast<CQuery*>(tools->findContainer("Flowscope")) : nullptr;
}

ObjectQuery* flowscopeQuery()
{
    CQuery* q = flowscopeContainer();
    return q ? q->getObjectQuery() : nullptr;
}
}  // namespace

bool attachFlowscopeActivation()
{
    // The slot goes on the reply type of the "Flowscope" query container; routers whose
    // descriptors define no such service have no traffic tool.
    CQuery* q = flowscopeContainer();
    if (!q)
        return false;
    // Once per container: a later main window in the same process finds it there.
    for (Slot* s : q->replyType.slots)
        if (dynamic_cast<FlowscopeActivationSlot*>(s))
            return true;
    CType* target = q->addTarget;
    q->reply().add(*new FlowscopeActivationSlot(flowscopeQuery));
    q->addTarget = target;
    return true;
}
