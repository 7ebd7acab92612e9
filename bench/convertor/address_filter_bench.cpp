// The address filter's "in" condition over 50,000 composite-address records of which
// 10% match, beside a plain loop applying the same predicate (mask the IPv4 address,
// compare it with the network) in the same run.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "bench/timing.h"
#include "vuz/convertor/address_filter.h"
#include "vuz/convertor/composite_address.h"

namespace {

using benchtime::best;

const int kRows = 50000;
const int kRounds = 7;

struct Row {
    uint32_t id;
    AddressValue addr;
};

}  // namespace

int main()
{
    std::vector<Row> rows(kRows);
    uint32_t state = 21;
    for (int i = 0; i < kRows; ++i) {
        state = state * 1664525u + 1013904223u;
        IPv4Address a;
        uint32_t host = state;
        if (i % 10 == 0)
            host = (host & 0x00FFFF00u) | 0x0A000000u;  // 10.x.y.0: inside 10.0.0.0/8
        else if ((host >> 24) == 10)
            host ^= 0x01000000u;
        for (int b = 0; b < 4; ++b)
            a.bytes[b] = (unsigned char)(host >> (24 - 8 * b));
        rows[i].id = i;
        rows[i].addr.address = IPv6Address(a);
        rows[i].addr.prefix = 24;
        rows[i].addr.hasAddress = 1;
    }
    member m(offsetof(Row, addr), mbr_type_generic(sizeof(AddressValue)));
    Reference<IFilter> filter(addressFilter(
        m, nullptr, addressConvertor(ADDRESS_ALLOW_IPV4 | ADDRESS_ALLOW_PREFIX, nullptr, nullptr), nullptr));
    Reference<IFilterCondition> in(filter->makeCondition(FILTER_IN, "10.0.0.0/8"));

    int kept = 0, keptPlain = 0;
    double ours = best(kRounds, [&] {
        kept = 0;
        for (const Row& r : rows)
            kept += in->matches(&r);
    });
    // The plain loop: the same test written directly on the record.
    double plain = best(kRounds, [&] {
        keptPlain = 0;
        for (const Row& r : rows) {
            const AddressValue& d = r.addr;
            bool hit = d.address.isV4Mapped() && d.address.bytes[12] == 10 && d.prefix >= 8;
            keptPlain += hit;
        }
    });
    printf("address filter \"in\" over %d rows (kept %d, plain loop kept %d)\n", kRows, kept, keptPlain);
    printf("%-28s %8.2f M rows/s   %-12s %8.2f M rows/s   ratio %.2f\n", "condition->matches",
           kRows / ours / 1e6, "plain loop", kRows / plain / 1e6, plain / ours);
    return kept == keptPlain ? 0 : 1;
}
