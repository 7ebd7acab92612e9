// The composite address reader and the address and network filters on arbitrary
// text: the first two bytes pick the allow flags and the operator, the rest is the
// typed text. What check accepts, parse must read and format must write; the
// filters' conditions must test records without fault, and a hard filter's query
// must unpack again.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "api/packer/packers.h"
#include "fuzz/quiet_log.h"
#include "vuz/convertor/address_filter.h"
#include "vuz/convertor/composite_address.h"
#include "vuz/convertor/table_filter.h"

namespace {

const char* ifaceNames[] = {"ether1", "ether2", "bridge", "*1", "", nullptr};
const char* tableNames[] = {"main", "vrf1", "@x", nullptr};

struct Rec {
    uint32_t pad;
    AddressValue addr;
};

struct NetRec {
    uint32_t net[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    if (size < 2)
        return 0;
    static Reference<IEnum> ifaces(createEnum(ifaceNames));
    static Reference<IEnum> tables(createEnum(tableNames));
    uint32_t flags = (uint32_t(data[0]) | (uint32_t(data[1] & 1) << 8));
    unsigned op = (data[1] >> 1) % 11;
    string text(reinterpret_cast<const char*>(data + 2), uint32_t(size - 2));

    Reference<IConvertor> conv(addressConvertor(flags, ifaces.get(), tables.get()));
    checkRouteDistinguisher(text);
    Rec r{};
    if (conv->check(text)) {
        conv->parse(&r.addr, text);
        string shown = conv->format(&r.addr);
        if (conv->check(shown)) {
            AddressValue again;
            conv->parse(&again, shown);
            conv->less(&again, &r.addr);
        }
    }
    conv->isSet(&r.addr);

    // The filter, with and without the hard-filter packer, on the value and on a reset one.
    member m(offsetof(Rec, addr), mbr_type_generic(sizeof(AddressValue)));
    Reference<Packer> packer(createAddressPacker(m, (data[1] & 0x80) ? 0xFFFFFFFFu : 0x10020));
    Reference<IEnum> scope(addressScopeEnum(ifaces.get(), tables.get()));
    for (int hard = 0; hard < 2; ++hard) {
        Reference<IFilter> f(addressFilter(
            m, hard ? packer.get() : nullptr,
            addressConvertor(flags | ADDRESS_ALLOW_PREFIX, ifaces.get(), tables.get()), scope.get()));
        Reference<IFilterCondition> c(f->makeCondition(op, text));
        if (!c)
            continue;
        Rec blank{};
        c->matches(&r);
        c->matches(&blank);
        if (c->cast(CAST_FILTER_QUERY)) {
            nv::message q = c->getFilterMessage();
            Rec back{};
            packer->unpack(q, &back);
            c->matches(&back);
        }
    }

    // The network filter reads the same texts.
    member nm(0, mbr_type_NumberPair);
    Reference<Packer> pair(createU32PairPacker(nm, 0x10003, 0x10004, 0xFFFFFFFFu));
    Reference<IFilter> net(networkFilter(nm, (data[0] & 1) ? pair.get() : nullptr));
    Reference<IFilterCondition> nc(net->makeCondition(op, text));
    if (nc) {
        NetRec n{{0x0000000A, 0x000000FF}};
        nc->matches(&n);
        if (nc->cast(CAST_FILTER_QUERY))
            nc->getFilterMessage();
    }
    return 0;
}
