// What every convertor kind shares: it answers 210 with itself and 200 only when it is
// an enumeration kind; display-only kinds refuse every text and never write the field.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/convertor/round_trip.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/rate.h"
#include "vuz/convertor/text.h"
#include "vuz/convertor/time.h"

namespace {

// One row of the table. The convertor is a raw pointer that the loop takes into a Reference, so a
// row is good for one pass only.
struct Kind {
    const char* name;
    IConvertor* convertor;
    bool enumeration;
    bool displayOnly;
};

TEST(ConvertorKinds, CastsAndDisplayOnly)
{
    Reference<TestEnum> e(new TestEnum({{0, "zero", false}, {1, "one", false}}));
    // Several wrappers in the table share this one number convertor. The extra Reference keeps it
    // alive until the test ends, while the loop releases the wrappers one by one.
    IConvertor* n = numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0);
    Reference<IConvertor> keep(n);
    Kind kinds[] = {
        {"integer", integerConvertor(INT32_MIN, INT32_MAX, 0, 0), false, false},
        {"number", numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), false, false},
        {"unit", unitConvertor(0, 0xFFFFFFFFu), false, false},
        {"interval", intervalConvertor(0, 0xFFFFFFFFu, 1), false, false},
        {"timezone", timezoneConvertor(), false, false},
        {"ip", ipConvertor(1), false, false},
        {"netmask", netmaskConvertor(1), false, false},
        {"asdot", asDotConvertor(), false, false},
        {"enum", enumConvertor(e, 0, false), true, false},
        {"enumOrValue", enumOrValueConvertor(e, n), true, false},
        {"namedValue", namedValueConvertor(e, n), false, false},
        {"bitrate", bitrateConvertor(), false, true},
        {"bytes", bytesConvertor(), false, true},
        {"kbytes", kbytesConvertor(), false, true},
        {"decimal", decimalConvertor(), false, true},
        {"age", ageConvertor(1), false, true},
        {"ipPort", ipPortConvertor(), false, true},
        {"hyperlink", hyperlinkConvertor(e), false, true},
        {"set", setConvertor(e), false, true},
        {"bool", boolConvertor(0), false, true},
        {"tristate", tristateConvertor(n), false, true},
        {"postfix", postfixConvertor(n, " s"), false, true},
        {"prefix", prefixConvertor(n, "#"), false, true},
    };
    for (Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Reference<IConvertor> c(k.convertor);
        EXPECT_EQ(static_cast<void*>(c.get()), c->cast(CAST_CONVERTOR));
        // Holding an enumeration is not enough to count as one: namedValue is built on the same
        // entries as enumOrValue, yet must answer null.
        EXPECT_EQ(k.enumeration, c->cast(CAST_ENUM) != nullptr);
        // The remaining steps parse texts and expect an untouched field, which holds for
        // display-only kinds alone.
        if (!k.displayOnly)
            continue;
        // A zeroed field of 16 bytes serves every 32-bit kind above.
        unsigned char field[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        unsigned char before[16];
        // Byte 0 starts as 1, so a parse that stored a zero would show in the comparison at the
        // end.
        memcpy(before, field, sizeof field);
        string own = c->format(field);
        // The texts include ones other kinds accept: numbers, an entry name, an address. parse is
        // called in spite of the refusal, to prove that it writes nothing.
        for (const char* text : {"", "0", "1", "yes", "one", "1.2.3.4"}) {
            EXPECT_FALSE(c->check(text)) << text;
            c->parse(field, text);
        }
        // Even the text the convertor itself produced is refused.
        EXPECT_FALSE(c->check(own));
        EXPECT_EQ(0, memcmp(before, field, sizeof field));
    }
}

TEST(ConvertorKinds, UnsetAndCategoryDefaults)
{
    // Kinds that override neither setUnset nor categoryName: unset writes the default,
    // categories are titled with the formatted text.
    Reference<IConvertor> ip(ipConvertor(1));
    // The start value is not zero, so that the write of the default 0 can be seen.
    uint32_t v = 0x01020304;
    ip->setUnset(&v);
    EXPECT_EQ(0u, v);
    v = 0x04030201;
    EXPECT_EQ(ip->format(&v), ip->categoryName(&v));
    // The address kind gives -1 as its category number, even though it has a title.
    EXPECT_EQ(-1, ip->category(&v));
}

}  // namespace
