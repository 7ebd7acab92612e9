/*
 * Checks the table filters: the operators a kind offers, the texts it turns into a condition, and
 * whether that condition matches a record. A case passes an operator and a text to run or run2,
 * which ask the filter for a condition, test it on a record filled by the test, and return -1 for
 * no condition or else 0 or 1. Fields are reached by byte offset, so a member must be used with
 * the struct its offset was taken from. The helpers take hold of the filter they get, so their
 * callers can pass one straight from its factory.
 */
#include "vuz/convertor/table_filter.h"

#include <gtest/gtest.h>

#include "tests/convertor/test_host.h"
#include <stddef.h>
#include <string.h>

#include "foundation/address.h"
#include "tests/convertor/filter_oracle_cases.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"

namespace {

// One record with a field of every kind the filters read.
struct Record {
    // One field for many kinds: the tests read it as a plain number, seconds, an enum value, a set
    // of bits or an IPv4 address, depending on the filter.
    uint32_t u32;
    int32_t i32;
    uint64_t u64;
    uint32_t range[2];
    int32_t irange[2];
    string text;
    unsigned char flag;
    uint32_t net[2];  // address, mask (network order)
    uint32_t ips[2];
    vector<unsigned char> mac;
    unsigned char present;
    uint32_t inner;
};

// The default of four bytes suits the single 32-bit fields; pairs and 64-bit values pass 8, flags
// 1. Texts, byte lists and arrays that are read from a record build their member with their own
// type instead.
member at(size_t offset, unsigned size = 4)
{
    return member(uint32_t(offset), mbr_type_generic(size));
}

// Puts the octets in memory in written order, which is network order whatever the byte order of
// the machine: v4(10, 1, 0, 0) has 10 at its lowest address.
uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d)
{
    unsigned char bytes[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)c, (unsigned char)d};
    uint32_t out;
    memcpy(&out, bytes, 4);
    return out;
}

// Makes the condition (null allowed, reported as -1) and matches the record (0 or 1).
int run(IFilter* filter, unsigned op, const char* text, const Record& r)
{
    // Holds a filter straight from its factory and lets it go on return, so a filter wanted
    // afterwards needs its own Reference in the caller. The filter must not be null here; run2
    // allows that.
    Reference<IFilter> keep(filter);
    Reference<IFilterCondition> c(filter->makeCondition(op, text));
    return c ? int(c->matches(&r)) : -1;
}

vector<unsigned int> operatorsOf(IFilter* filter)
{
    Reference<IFilter> keep(filter);
    vector<unsigned int> out;
    filter->getOperators(out);
    return out;
}

std::vector<unsigned> plain(const vector<unsigned int>& v)
{
    return std::vector<unsigned>(v.begin(), v.end());
}

struct Case {
    unsigned op;
    const char* text;
    int expected;  // -1: no condition
};

TEST(TableFilter, NumberValuesAndOperators)
{
    Record r{};
    r.u32 = 3000;
    // A text may be one of these names instead of digits: big stands for 3000. The Reference keeps
    // the enum alive over the many filters made from it.
    Reference<TestEnum> names(new TestEnum({{7, "seven", false}, {3000, "big", false}}));
    // Here -1 and 0 differ: 4294967k is 4294967000, a valid number that is not 3000, while
    // 4294968k passes 2^32 - 1 and gives no condition. Names need their exact case, suffixes do
    // not. A lone k is refused, although unitConvertor reads it as 0.
    const Case cases[] = {
        {FILTER_IS, "3000", 1},
        {FILTER_IS, "3k", 1},
        {FILTER_IS, "3K", 1},
        {FILTER_IS_NOT, "3000", 0},
        {FILTER_LESS, "3001", 1},
        {FILTER_LESS, "3000", 0},
        {FILTER_LESS_OR_EQUAL, "3000", 1},
        {FILTER_GREATER, "2999", 1},
        {FILTER_GREATER_OR_EQUAL, "3001", 0},
        {FILTER_IS, "big", 1},
        {FILTER_IS, "seven", 0},
        {FILTER_IS, "Big", -1},
        {FILTER_IS, "4294967295", 0},
        {FILTER_IS, "4294967296", -1},
        {FILTER_IS, "4294967k", 0},
        {FILTER_IS, "4294968k", -1},
        {FILTER_IS, "4294m", 0},
        {FILTER_IS, "4295m", -1},
        {FILTER_IS, "", -1},
        {FILTER_IS, "-1", -1},
        {FILTER_IS, "12x", -1},
        {FILTER_IS, "k", -1},
        {FILTER_IS, " 3000", -1},
        {FILTER_IS, "3kk", -1},
        {FILTER_CONTAINS, "3000", 0},  // an operator the kind does not compare gives false
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(numberFilter(at(offsetof(Record, u32)), 10, names), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;
    // Narrower than what makeCondition takes: contains is not offered, yet above it gives a
    // condition that does not match.
    EXPECT_EQ(plain(operatorsOf(numberFilter(at(0), 10, nullptr))),
              (std::vector<unsigned>{2, 3, 6, 7, 8, 9}));

    // bb8 is 11 * 256 + 11 * 16 + 8 = 3000. In radix 16 the suffix k is refused, and so is the
    // empty text, which the hex convertor reads as 0.
    const Case hex[] = {{FILTER_IS, "bb8", 1}, {FILTER_IS, "BB8", 1},        {FILTER_IS, "0xbb8", 1},
                        {FILTER_IS, "3k", -1}, {FILTER_IS, "100000000", -1}, {FILTER_IS, "", -1}};
    for (const Case& c : hex)
        EXPECT_EQ(run(numberFilter(at(offsetof(Record, u32)), 16, nullptr), c.op, c.text, r), c.expected)
            << c.text;
}

TEST(TableFilter, SignedAndBigNumbers)
{
    Record r{};
    r.i32 = -5;
    r.u64 = 5000000000ull;
    // Both int32 limits make a condition and the numbers one past them do not. The suffix k is
    // refused here, unlike in the unsigned decimal kinds.
    const Case ints[] = {
        {FILTER_IS, "-5", 1},           {FILTER_LESS, "-4", 1},        {FILTER_GREATER, "-6", 1},
        {FILTER_IS, "2147483647", 0},   {FILTER_IS, "2147483648", -1}, {FILTER_IS, "-2147483648", 0},
        {FILTER_IS, "-2147483649", -1}, {FILTER_IS, "5k", -1},         {FILTER_IS, "", -1}};
    for (const Case& c : ints)
        EXPECT_EQ(run(integerFilter(at(offsetof(Record, i32))), c.op, c.text, r), c.expected) << c.text;
    // 5000000000 does not fit in 32 bits, so a filter reading only four bytes would fail here.
    // 18446744073709552G would wrap in 64 bits to 384000000 if the product were not tested.
    const Case bigs[] = {{FILTER_IS, "5000000000", 1},
                         {FILTER_IS, "5G", 1},
                         {FILTER_IS, "5g", 1},
                         {FILTER_IS, "5000m", 1},
                         {FILTER_IS, "5000000K", 1},
                         {FILTER_LESS, "6G", 1},
                         {FILTER_IS, "-5", -1},
                         {FILTER_IS, "5T", -1},
                         {FILTER_IS, "G", -1},
                         {FILTER_IS, "18446744073709551615", 0},
                         {FILTER_IS, "18446744073709551616", -1},
                         {FILTER_IS, "18446744073709552G", -1}};
    for (const Case& c : bigs)
        EXPECT_EQ(run(bigNumberFilter(at(offsetof(Record, u64), 8)), c.op, c.text, r), c.expected) << c.text;
}

// A router whose uptime the test sets.
typedef TestConvertorHost UptimeHost;

TEST(TableFilter, FixedPointIntervalAndAge)
{
    Record r{};
    r.i32 = -1250;  // -12.5 at scale 100
    const member i = at(offsetof(Record, i32));
    const Case fixed[] = {{FILTER_IS, "-12.5", 1},    {FILTER_IS, "-12.50", 1}, {FILTER_LESS, "-12", 1},
                          {FILTER_GREATER, "-13", 1}, {FILTER_IS, "abc", -1},   {FILTER_IS, "", -1}};
    for (const Case& c : fixed)
        EXPECT_EQ(run(fixedPointFilter(i, 100), c.op, c.text, r), c.expected) << c.text;

    r.u32 = 90;  // seconds
    const member u = at(offsetof(Record, u32));
    // A text is either a count of seconds or hours, minutes and seconds: 0:01:30 is 60 + 30 = 90.
    const Case intervals[] = {{FILTER_IS, "90", 1},
                              {FILTER_IS, "0:01:30", 1},
                              {FILTER_GREATER, "0:01:00", 1},
                              {FILTER_LESS, "0:01:00", 0},
                              {FILTER_IS, "soon", -1}};
    for (const Case& c : intervals)
        EXPECT_EQ(run(intervalFilter(u, 1), c.op, c.text, r), c.expected) << c.text;

    UptimeHost host;
    // ageFilter compares the distance between the field and the host's uptime: 1000 - 400 = 600
    // seconds, which is 0:10:00.
    host.uptime = 1000;
    r.u32 = 400;  // ten minutes ago
    EXPECT_EQ(run(ageFilter(u), FILTER_IS, "0:10:00", r), 1);
    EXPECT_EQ(run(ageFilter(u), FILTER_GREATER, "300", r), 1);
    r.u32 = 1600;  // a moment after now counts its distance too
    EXPECT_EQ(run(ageFilter(u), FILTER_IS, "0:10:00", r), 1);
    // The host is a local of this test, so it must not stay registered once the test ends. The
    // checks above are EXPECTs, which go on after a failure, so this line is still reached.
    setConvertorHost(nullptr);
}

TEST(TableFilter, Ranges)
{
    Record r{};
    r.range[0] = 10;
    r.range[1] = 20;
    r.irange[0] = -20;
    r.irange[1] = -10;
    // Both ends belong to the range. Is and is not look at the low end alone, so 10 matches and 20
    // does not. Less compares the high end and greater the low end, so the whole range has to lie
    // on that side: 20 < 21 holds, 20 < 20 does not.
    const Case cases[] = {{FILTER_CONTAINS, "10", 1},
                          {FILTER_CONTAINS, "20", 1},
                          {FILTER_CONTAINS, "21", 0},
                          {FILTER_CONTAINS_NOT, "9", 1},
                          {FILTER_CONTAINS_NOT, "15", 0},
                          {FILTER_IS, "10", 1},
                          {FILTER_IS, "20", 0},
                          {FILTER_LESS, "21", 1},
                          {FILTER_LESS, "20", 0},
                          {FILTER_LESS_OR_EQUAL, "20", 1},
                          {FILTER_GREATER, "9", 1},
                          {FILTER_GREATER_OR_EQUAL, "10", 1},
                          {FILTER_IS_NOT, "10", 0},
                          {FILTER_IS, "x", -1},
                          {FILTER_IS, "", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(run(rangeFilter(at(offsetof(Record, range), 8)), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;
    EXPECT_EQ(plain(operatorsOf(rangeFilter(at(0)))), (std::vector<unsigned>{2, 0, 1, 6, 7, 8, 9}));
    // These need signed comparison: taken as unsigned, the high end of -10 would be far above 0
    // and less would fail.
    const Case signedCases[] = {{FILTER_CONTAINS, "-15", 1},
                                {FILTER_CONTAINS, "15", 0},
                                {FILTER_IS, "-20", 1},
                                {FILTER_LESS, "0", 1},
                                {FILTER_GREATER, "-21", 1}};
    for (const Case& c : signedCases)
        EXPECT_EQ(run(integerRangeFilter(at(offsetof(Record, irange), 8)), c.op, c.text, r), c.expected)
            << c.text;
}

TEST(TableFilter, TextsFoldAsciiCase)
{
    Record r{};
    r.text = "Ether1-WAN";
    const member m(uint32_t(offsetof(Record, text)), mbr_type_string);
    // Contains looks for a part and is wants the whole text; the empty text is part of any text.
    // In and less give no condition here, where numberFilter answers an operator it does not
    // compare with a condition that never matches.
    const Case cases[] = {
        {FILTER_CONTAINS, "wan", 1},     {FILTER_CONTAINS, "ETHER", 1}, {FILTER_CONTAINS, "", 1},
        {FILTER_CONTAINS_NOT, "lan", 1}, {FILTER_IS, "ether1-wan", 1},  {FILTER_IS, "ether1", 0},
        {FILTER_IS_NOT, "ether1", 1},    {FILTER_IN, "wan", -1},        {FILTER_LESS, "a", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(run(stringFilter(m, nullptr), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;
}

TEST(TableFilter, HiddenSecretsOfferNoFilter)
{
    Record r{};
    r.text = "s3cret";
    const member m(uint32_t(offsetof(Record, text)), mbr_type_string);
    // With passwords hidden a user who sees only stars must not probe the secret.
    EXPECT_EQ(secretFilter(m, true), nullptr);
    EXPECT_EQ(run(secretFilter(m, false), FILTER_CONTAINS, "s3c", r), 1);
}

TEST(TableFilter, EnumAndSet)
{
    Record r{};
    Reference<TestEnum> names(
        new TestEnum({{1, "Static", false}, {2, "dynamic", false}, {33, "wrap", false}}));
    const member m = at(offsetof(Record, u32));
    r.u32 = 1;
    // The comparison is between texts: the stored 1 is turned into Static first, so TAT is found
    // in it whatever the case.
    const Case enums[] = {{FILTER_IS, "static", 1},
                          {FILTER_CONTAINS, "TAT", 1},
                          {FILTER_IS_NOT, "dynamic", 1},
                          {FILTER_IS, "dyn", 0},
                          {FILTER_IN, "static", -1}};
    for (const Case& c : enums)
        EXPECT_EQ(run(enumFilter(m, names), c.op, c.text, r), c.expected) << c.text;
    r.u32 = 99;  // no name: the negative operators match
    EXPECT_EQ(run(enumFilter(m, names), FILTER_IS, "x", r), 0);
    EXPECT_EQ(run(enumFilter(m, names), FILTER_IS_NOT, "x", r), 1);
    EXPECT_EQ(run(enumFilter(m, names), FILTER_CONTAINS_NOT, "x", r), 1);

    r.u32 = (1u << 2) | (1u << 1);  // "wrap" is 33: bit 1
    // An enum value is a bit number taken modulo 32, so 33 and 1 share bit 1: contains wrap holds
    // and contains not Static fails on the same bit. Names need their exact case here, unlike in
    // enumFilter, and an unknown name gives no condition.
    const Case sets[] = {{FILTER_CONTAINS, "dynamic", 1},    {FILTER_CONTAINS, "wrap", 1},
                         {FILTER_CONTAINS_NOT, "Static", 0}, {FILTER_CONTAINS, "static", -1},
                         {FILTER_IS, "dynamic", -1},         {FILTER_CONTAINS, "none", -1}};
    for (const Case& c : sets)
        EXPECT_EQ(run(setFilter(m, names), c.op, c.text, r), c.expected) << c.text;
}

TEST(TableFilter, Booleans)
{
    Record r{};
    r.flag = 1;
    const member b = at(offsetof(Record, flag), 1);
    const Case plainCases[] = {{FILTER_IS, "yes", 1},   {FILTER_IS, "TRUE", 1}, {FILTER_IS, "No", 0},
                               {FILTER_IS, "false", 0}, {FILTER_IS, "1", -1},   {FILTER_IS, "", -1}};
    for (const Case& c : plainCases) {
        EXPECT_EQ(run(boolFilter(b, false), c.op, c.text, r), c.expected) << c.text;
        // The second argument of boolFilter swaps yes and no. A refused text has no opposite, so
        // only the cases with a condition are turned round.
        if (c.expected >= 0) {
            EXPECT_EQ(run(boolFilter(b, true), c.op, c.text, r), 1 - c.expected) << c.text;
        }
    }
    r.flag = 2;  // not exactly 1: neither yes nor no
    EXPECT_EQ(run(boolFilter(b, false), FILTER_IS, "yes", r), 0);
    EXPECT_EQ(run(boolFilter(b, false), FILTER_IS, "no", r), 0);

    r.u32 = 7;
    const member n = at(offsetof(Record, u32));
    // Yes means that the field equals the given number. The field holds 7, so with 8 as that
    // number false matches.
    EXPECT_EQ(run(numFlagFilter(n, 7), FILTER_IS, "yes", r), 1);
    EXPECT_EQ(run(numFlagFilter(n, 7), FILTER_IS, "no", r), 0);
    EXPECT_EQ(run(numFlagFilter(n, 8), FILTER_IS, "false", r), 1);
    EXPECT_EQ(run(numFlagFilter(n, 7), FILTER_IS, "Yes", r), -1);  // exact case

    Reference<IFilter> f(boolFilter(b, false));
    string name;
    ASSERT_NE(f->getValueEnum(), nullptr);
    EXPECT_TRUE(f->getValueEnum()->name(1, &name));
    EXPECT_EQ(name, string("yes"));
}

TEST(TableFilter, Addresses)
{
    Record r{};
    r.u32 = v4(192, 168, 1, 77);
    const member ip = at(offsetof(Record, u32));
    // An address alone means just that address, and a dash gives a range: 77 lies between 70 and
    // 80. A prefix of 0 takes in any address; a range without its second end is refused.
    const Case ips[] = {{FILTER_IN, "192.168.1.0/24", 1},
                        {FILTER_NOT_IN, "192.168.1.0/24", 0},
                        {FILTER_IN, "192.168.1.77", 1},
                        {FILTER_IN, "192.168.1.78", 0},
                        {FILTER_IN, "192.168.1.70-192.168.1.80", 1},
                        {FILTER_IN, "192.168.1.78-192.168.2.1", 0},
                        {FILTER_IN, "0.0.0.0/0", 1},
                        {FILTER_IN, "10.0.0.0/8", 0},
                        {FILTER_IN, "bogus", -1},
                        {FILTER_IN, "192.168.1.1-", -1}};
    for (const Case& c : ips)
        EXPECT_EQ(run(ipFilter(ip), c.op, c.text, r), c.expected) << c.text;

    // Field 10.1.0.0/16.
    r.net[0] = v4(10, 1, 0, 0);
    r.net[1] = v4(255, 255, 0, 0);
    const member net = at(offsetof(Record, net), 8);
    const Case nets[] = {{FILTER_IS, "10.1.0.0/16", 1},      {FILTER_IS, "10.1.0.0/17", 0},
                         {FILTER_IS_NOT, "10.1.0.0/16", 0},  {FILTER_IN, "10.0.0.0/8", 1},
                         {FILTER_IN, "10.1.0.0/16", 1},      {FILTER_IN, "10.1.0.0/24", 0},
                         {FILTER_NOT_IN, "11.0.0.0/8", 1},   {FILTER_CONTAINS, "10.1.2.0/24", 1},
                         {FILTER_CONTAINS, "10.0.0.0/8", 0}, {FILTER_CONTAINS_NOT, "10.2.0.0/24", 1},
                         {FILTER_IN, "10.1.0.1/16", -1},  // host bits outside the mask
                         {FILTER_LESS, "10.0.0.0/8", -1}};
    for (const Case& c : nets)
        EXPECT_EQ(run(networkFilter(net), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;

    r.ips[0] = v4(10, 0, 0, 10);
    r.ips[1] = v4(10, 0, 0, 20);
    const member range = at(offsetof(Record, ips), 8);
    const Case ranges[] = {{FILTER_IN, "10.0.0.0/24", 1},
                           {FILTER_IN, "10.0.0.15-10.0.0.30", 0},
                           {FILTER_NOT_IN, "10.0.0.0/28", 1},
                           {FILTER_CONTAINS, "10.0.0.12-10.0.0.18", 1},
                           {FILTER_CONTAINS, "10.0.0.12-10.0.0.21", 0},
                           {FILTER_CONTAINS_NOT, "10.0.0.5", 1},
                           {FILTER_IS, "10.0.0.10", -1}};
    for (const Case& c : ranges)
        EXPECT_EQ(run(ipRangeFilter(range), c.op, c.text, r), c.expected) << c.text;
}

TEST(TableFilter, AddressConditionsAgreeWithPythonIpaddress)
{
    const member net = at(offsetof(Record, net), 8);
    for (const NetworkFilterOracle& k : networkFilterOracle) {
        Record r{};
        ASSERT_TRUE(readNetwork(k.field, &r.net[0], &r.net[1])) << k.field;
        EXPECT_EQ(run(networkFilter(net), FILTER_IN, k.filter, r), int(k.in))
            << k.field << " in " << k.filter;
        // Not in is the exact opposite once there is a condition. A refused filter text returns
        // -1, which equals neither answer and so fails as well.
        EXPECT_EQ(run(networkFilter(net), FILTER_NOT_IN, k.filter, r), int(!k.in))
            << k.field << " " << k.filter;
        EXPECT_EQ(run(networkFilter(net), FILTER_CONTAINS, k.filter, r), int(k.contains))
            << k.field << " contains " << k.filter;
        EXPECT_EQ(run(networkFilter(net), FILTER_IS, k.filter, r), int(k.same))
            << k.field << " is " << k.filter;
    }
    const member ip = at(offsetof(Record, u32));
    for (const IpFilterOracle& k : ipFilterOracle) {
        Record r{};
        ASSERT_TRUE(readIPv4(k.address, &r.u32)) << k.address;
        EXPECT_EQ(run(ipFilter(ip), FILTER_IN, k.filter, r), int(k.in)) << k.address << " in " << k.filter;
    }
}

TEST(TableFilter, NetworkFilterWithoutPackerSendsNoQuery)
{
    Reference<IFilter> f(networkFilter(at(0, 8)));
    EXPECT_FALSE(f->isHardFilter());
    // The conditions exist and can test rows, but the cast gives null, so there is no query
    // message to ask them for.
    for (unsigned op : {FILTER_IS, FILTER_IS_NOT, FILTER_IN, FILTER_NOT_IN}) {
        Reference<IFilterCondition> c(f->makeCondition(op, "10.0.0.0/8"));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->cast(CAST_FILTER_QUERY), nullptr);
    }
    EXPECT_EQ(plain(operatorsOf(networkFilter(at(0, 8)))), (std::vector<unsigned>{4, 2, 5, 3, 0, 1}));
}

TEST(TableFilter, MacPrefix)
{
    Record r{};
    const member m(uint32_t(offsetof(Record, mac)), mbr_type_Raw);
    const unsigned char mac[6] = {0x00, 0x0c, 0x42, 0x01, 0x02, 0x03};
    for (unsigned char b : mac)
        r.mac.push_back(b);
    // The text is a prefix of whole bytes: three of them compare the first three, six the full
    // address, and none match any. Seven are more than an address has and give no condition.
    const Case cases[] = {{FILTER_IN, "00:0C:42", 1},
                          {FILTER_IN, "00:0C:43", 0},
                          {FILTER_NOT_IN, "00:0C:43", 1},
                          {FILTER_IN, "00:0C:42:01:02:03", 1},
                          {FILTER_IN, "", 1},
                          {FILTER_IN, "00:0C:42:01:02:03:04", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(run(macFilter(m), c.op, c.text, r), c.expected) << c.text;
    // An empty field behaves as an address with no bytes: the empty prefix matches and 00 does
    // not, so not in 00 does.
    r.mac.clear();
    EXPECT_EQ(run(macFilter(m), FILTER_IN, "", r), 1);
    EXPECT_EQ(run(macFilter(m), FILTER_IN, "00", r), 0);
    EXPECT_EQ(run(macFilter(m), FILTER_NOT_IN, "00", r), 1);
    r.mac.push_back(0);  // neither empty nor six bytes: false whatever the operator
    EXPECT_EQ(run(macFilter(m), FILTER_NOT_IN, "01", r), 0);
}

TEST(TableFilter, Wrappers)
{
    Record r{};
    r.inner = 5;
    const member presence = at(offsetof(Record, present), 1);
    const member inner = at(offsetof(Record, inner));
    // No inner filter means no wrapper, so a caller has to expect null from these factories.
    EXPECT_EQ(optionalFilter(presence, nullptr), nullptr);
    EXPECT_EQ(passThroughFilter(presence, nullptr), nullptr);
    r.present = 0;
    // present is 0 while inner still holds 5: an absent value fails is and satisfies is not,
    // whatever the stored number. The inner filter still reads the text, so x gives no condition
    // even then.
    EXPECT_EQ(run(optionalFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_IS, "5", r), 0);
    EXPECT_EQ(run(optionalFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_IS_NOT, "5", r), 1);
    EXPECT_EQ(run(optionalFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_IS, "x", r), -1);
    r.present = 1;
    EXPECT_EQ(run(optionalFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_IS, "5", r), 1);
    EXPECT_EQ(run(optionalFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_IS_NOT, "5", r), 0);
    EXPECT_EQ(run(passThroughFilter(presence, numberFilter(inner, 10, nullptr)), FILTER_GREATER, "4", r), 1);
    // Only the operators are asked for and no record is read, so the string filter may sit on a
    // numeric field.
    EXPECT_EQ(plain(operatorsOf(passThroughFilter(presence, stringFilter(inner, nullptr)))),
              (std::vector<unsigned>{0, 1, 2, 3}));
}

// Fields of the list, IPv6 and alternatives kinds.
struct Record2 {
    vector<unsigned int> list;
    IPv6Address ip6;
    IPv6Network net6;
    // A Record2 declared without braces leaves number and selector with no defined value, so a
    // test must set the ones its filter reads.
    uint32_t number;  // alternative 0, unset 0
    string text;      // alternative 1
    uint32_t selector;
};

// Like run, but a null filter is allowed and gives -1, the same as a refused text.
int run2(IFilter* filter, unsigned op, const char* text, const Record2& r)
{
    Reference<IFilter> keep(filter);
    Reference<IFilterCondition> c(filter ? filter->makeCondition(op, text) : nullptr);
    return c ? int(c->matches(&r)) : -1;
}

IFilter* listOfNumbers()
{
    // The inner member is at offset 0 because the number filter is applied to one element at a
    // time, not to the record.
    return arrayFilter(member(uint32_t(offsetof(Record2, list)), mbr_type_Array), arrayAccessor(0),
                       numberFilter(at(0), 10, nullptr));
}

TEST(TableFilter, ListsTestTheirElements)
{
    // The element filter's orderings are passed on, but instead of its is and is not the list
    // offers contains and contains not. Texts have no orderings, so only those two remain.
    EXPECT_EQ(plain(operatorsOf(listOfNumbers())), (std::vector<unsigned>{0, 1, 6, 7, 8, 9}));
    EXPECT_EQ(plain(operatorsOf(arrayFilter(at(0), arrayAccessor(0), stringFilter(at(0), nullptr)))),
              (std::vector<unsigned>{0, 1}));
    // Contains needs one equal element and contains not needs none. Greater has to hold for each
    // element, so {4, 1} fails against 3. An empty list satisfies contains not but fails greater,
    // although no element speaks against it.
    struct ListCase {
        std::vector<unsigned> list;
        unsigned op;
        const char* text;
        int expected;
    } cases[] = {
        {{1, 5}, FILTER_CONTAINS, "5", 1},     {{1, 2}, FILTER_CONTAINS, "5", 0},
        {{}, FILTER_CONTAINS, "5", 0},         {{}, FILTER_CONTAINS_NOT, "5", 1},
        {{1, 2}, FILTER_CONTAINS_NOT, "5", 1}, {{1, 5}, FILTER_CONTAINS_NOT, "5", 0},
        {{4, 9}, FILTER_GREATER, "3", 1},      {{4, 1}, FILTER_GREATER, "3", 0},
        {{}, FILTER_GREATER, "3", 0},          {{1}, FILTER_CONTAINS, "x", -1},
    };
    for (const ListCase& c : cases) {
        Record2 r;
        for (unsigned v : c.list)
            r.list.push_back(v);
        EXPECT_EQ(run2(listOfNumbers(), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;
    }
    EXPECT_EQ(arrayFilter(at(0), arrayAccessor(0), nullptr), nullptr);
}

TEST(TableFilter, Ipv6)
{
    Record2 r;
    ASSERT_TRUE(r.ip6.parse("2001:db8::1"));
    ASSERT_TRUE(r.net6.parse("2001:db8:1::/48"));
    const member a(uint32_t(offsetof(Record2, ip6)), mbr_type_generic(sizeof(IPv6Address)));
    const member n(uint32_t(offsetof(Record2, net6)), mbr_type_generic(sizeof(IPv6Network)));
    const Case addresses[] = {{FILTER_IN, "2001:db8::/32", 1},
                              {FILTER_IN, "2001:db9::/32", 0},
                              {FILTER_NOT_IN, "2001:db9::/32", 1},
                              {FILTER_IN, "2001:db8::1", 1},
                              {FILTER_IN, "zz", -1}};
    for (const Case& c : addresses)
        EXPECT_EQ(run2(ip6Filter(a), c.op, c.text, r), c.expected) << c.text;
    const Case networks[] = {{FILTER_IS, "2001:db8:1::/48", 1},   {FILTER_IS, "2001:db8:1::/47", 0},
                             {FILTER_IN, "2001:db8::/32", 1},     {FILTER_IN, "2001:db8:1:1::/64", 0},
                             {FILTER_NOT_IN, "2001:db8::/32", 0}, {FILTER_IN, "::/0", 1}};
    for (const Case& c : networks)
        EXPECT_EQ(run2(network6Filter(n), c.op, c.text, r), c.expected)
            << filterOperatorText(c.op) << " " << c.text;
    // The temporary Reference to the filter ends with this statement, so the condition has to work
    // without the caller holding its filter.
    Reference<IFilterCondition> c(Reference<IFilter>(network6Filter(n))->makeCondition(FILTER_IN, "::/0"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->cast(CAST_FILTER_QUERY), nullptr);
}

TEST(TableFilter, TextThroughConvertor)
{
    Record2 r;
    r.number = 1234;
    const member m = at(offsetof(Record2, number));
    // textFilter compares the text this convertor writes for the field: 1234 contains 23 but is
    // not 123.
    Reference<IConvertor> conv(numberConvertor(10, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0));
    EXPECT_EQ(run2(textFilter(m, conv, nullptr), FILTER_CONTAINS, "23", r), 1);
    EXPECT_EQ(run2(textFilter(m, conv, nullptr), FILTER_IS, "123", r), 0);
    EXPECT_EQ(run2(textFilter(m, conv, nullptr), FILTER_IS_NOT, "123", r), 1);
    EXPECT_EQ(run2(textFilter(m, conv, nullptr), FILTER_IN, "1", r), -1);
}

TEST(TableFilter, Alternatives)
{
    const member num = at(offsetof(Record2, number));
    const member text(uint32_t(offsetof(Record2, text)), mbr_type_string);
    // Members, convertors and filters go by position: entry i of each belongs to alternative i.
    // The convertor tells whether the field of its alternative is set.
    vector<member> members;
    members.push_back(num);
    members.push_back(text);
    vector<Reference<IConvertor>> convertors;
    convertors.push_back(numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0));  // 0 is unset
    convertors.push_back(textConvertor(0, 0xFFFFFFFFu, false));
    auto filters = [&]() {
        vector<Reference<IFilter>> f;
        f.push_back(numberFilter(num, 10, nullptr));
        f.push_back(stringFilter(text, nullptr));
        return f;
    };
    // The alternatives' operators in order and without repeats: the number's six, then contains
    // and contains not from the text, whose is and is not are already there.
    EXPECT_EQ(plain(operatorsOf(altFilter(members, convertors, filters()))),
              (std::vector<unsigned>{2, 3, 6, 7, 8, 9, 0, 1}));

    Record2 r;
    r.number = 0;  // the number alternative is unset, the text is set
    r.text = "eth7";
    // "7" is a number: the number alternative makes the condition and its field is unset.
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_IS, "7", r), 0);
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_IS_NOT, "7", r), 1);
    // "eth7" only reads as text.
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_IS, "ETH7", r), 1);
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_CONTAINS, "th", r), 1);
    r.number = 7;
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_IS, "7", r), 1);
    EXPECT_EQ(run2(altFilter(members, convertors, filters()), FILTER_IN, "7", r),
              0);  // number kinds make a condition that never matches

    // Entry i is the selector value that picks alternative i: 10 the number, 20 the text.
    vector<unsigned int> selectors;
    selectors.push_back(10);
    selectors.push_back(20);
    const member sel = at(offsetof(Record2, selector));
    vector<Reference<IFilter>> partial = filters();
    partial[1] = nullptr;
    // number stays 7 and only the selector changes. A record on 20, whose alternative has no
    // filter, or on the unlisted 99 fails is and satisfies is not. With 10, abc still makes a
    // condition, one that does not match, where numberFilter alone gives none.
    const struct {
        uint32_t selector;
        unsigned op;
        const char* text;
        int expected;
    } cases[] = {
        {10, FILTER_IS, "7", 1},     {10, FILTER_IS_NOT, "7", 0}, {20, FILTER_IS, "7", 0},
        {20, FILTER_IS_NOT, "7", 1}, {99, FILTER_IS, "7", 0},     {99, FILTER_IS_NOT, "7", 1},
        {10, FILTER_IS, "abc", 0},  // the number alternative refuses the text
    };
    for (const auto& c : cases) {
        r.selector = c.selector;
        EXPECT_EQ(run2(selectorAltFilter(sel, partial, selectors), c.op, c.text, r), c.expected)
            << c.selector << " " << c.text;
    }
}

}  // namespace
