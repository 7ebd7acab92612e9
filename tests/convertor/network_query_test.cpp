// The network filter as a hard filter: only with the slot's packer does it offer what
// the router applies, and only then do its conditions carry a query message.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "api/message/ids.h"
#include "api/packer/packers.h"
#include "vuz/convertor/table_filter.h"

namespace {

const uint32_t kAddressId = 0x10003, kMaskId = 0x10004;

struct Rec {
    uint32_t pad;
    uint32_t net[2];  // address, mask; network byte order
};

member netField()
{
    return member(offsetof(Rec, net), mbr_type_NumberPair);
}

uint32_t stored(unsigned a, unsigned b, unsigned c, unsigned d)
{
    unsigned char x[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)c, (unsigned char)d};
    uint32_t v;
    memcpy(&v, x, 4);
    return v;
}

std::vector<unsigned> operatorsOf(IFilter* f)
{
    vector<unsigned int> ops;
    f->getOperators(ops);
    return std::vector<unsigned>(ops.begin(), ops.end());
}

TEST(NetworkQuery, WithoutAPackerNothingGoesToTheRouter)
{
    Reference<IFilter> f(networkFilter(netField(), nullptr));
    EXPECT_FALSE(f->isHardFilter());
    EXPECT_EQ((std::vector<unsigned>{4, 2, 5, 3, 0, 1}), operatorsOf(f.get()));
    for (unsigned op : {0u, 1u, 2u, 3u, 4u, 5u}) {
        Reference<IFilterCondition> c(f->makeCondition(op, "10.0.0.0/8"));
        ASSERT_TRUE(c) << op;
        EXPECT_EQ(nullptr, c->cast(CAST_FILTER_QUERY)) << op;
    }
}

TEST(NetworkQuery, WithAPackerTheQueryHoldsTheOperatorAndTheNetwork)
{
    Reference<Packer> packer(createU32PairPacker(netField(), kAddressId, kMaskId, 0xFFFFFFFFu));
    Reference<IFilter> f(networkFilter(netField(), packer.get()));
    EXPECT_TRUE(f->isHardFilter());
    EXPECT_EQ((std::vector<unsigned>{4, 2}), operatorsOf(f.get()));
    const struct {
        unsigned op;
        uint32_t wire;
    } cases[] = {{FILTER_IN, QUERY_OP_IN}, {FILTER_IS, QUERY_OP_IS}};
    for (const auto& c : cases) {
        Reference<IFilterCondition> cond(f->makeCondition(c.op, "10.20.0.0/16"));
        ASSERT_TRUE(cond);
        ASSERT_EQ(static_cast<IFilterCondition*>(cond.get()), cond->cast(CAST_FILTER_QUERY));
        nv::message q = cond->getFilterMessage();
        EXPECT_EQ(3u, q.count());
        EXPECT_EQ(c.wire, q.getU32(nv::keyOf(STD_QUERY_OP, TAG_U32), 99));
        EXPECT_EQ(stored(10, 20, 0, 0), q.getU32(nv::keyOf(kAddressId, TAG_U32), 0));
        EXPECT_EQ(stored(255, 255, 0, 0), q.getU32(nv::keyOf(kMaskId, TAG_U32), 0));
        // The condition still tests the rows it keeps.
        Rec inside{0, {stored(10, 20, 3, 0), stored(255, 255, 255, 0)}};
        EXPECT_EQ(c.op == FILTER_IN, cond->matches(&inside));
    }
    // Operators the router does not apply are not offered, and give no condition.
    EXPECT_EQ(nullptr, Reference<IFilterCondition>(f->makeCondition(FILTER_NOT_IN, "10.0.0.0/8")).get());
    EXPECT_EQ(nullptr, Reference<IFilterCondition>(f->makeCondition(FILTER_IN, "10.0.0.1/8")).get());
}

}  // namespace
