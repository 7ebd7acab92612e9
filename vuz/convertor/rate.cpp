/*
 * Turns counters into display text: bit rates, byte counts and numbers in groups of digits. Each
 * factory at the end pairs a formatting function with a CounterConvertor, which loads the stored
 * value bytewise and passes it to that function; zero counts as unset. The formatters pick a unit
 * by comparing the value with fixed limits. For rates and sizes these limits lie above the unit
 * itself, so small values keep their exact digits.
 */
#include "vuz/convertor/rate.h"

#include <string.h>

#include <type_traits>

#include "vuz/convertor/display_only.h"
#include "vuz/convertor/text_util.h"

string bitrate2string(const char* prefix, uint32_t v)
{
    if (!prefix)
        prefix = "";
    if (v == 0)
        return string();
    if (v < 2048)
        return cformat("%s%u bps", prefix, v);
    // Mbps starts at 2097152, written as 2.00. Times 100, a rate above 42949672 would wrap in 32
    // bits, hence the 64-bit product. For 3000 it gives (300000 + 512) / 1024 = 293, so 2.93 kbps.
    uint64_t unit = v <= 0x1FFFFF ? 1024 : 1048576;
    const char* name = v <= 0x1FFFFF ? "kbps" : "Mbps";
    // Hundredths rounded half up, in integers.
    uint64_t hundredths = (static_cast<uint64_t>(v) * 100 + unit / 2) / unit;
    return cformat("%s%u.%02u %s", prefix, static_cast<unsigned>(hundredths / 100),
                   static_cast<unsigned>(hundredths % 100), name);
}

string bytes2string(uint32_t v)
{
    // The limits are decimal but the divisors binary, so 5000 bytes give 4.9 KiB and 5000000 give
    // 4.8 MiB.
    if (v < 5000)
        return cformat("%u B", v);
    if (v < 5000000)
        return cformat("%.1f KiB", v / 1024.0);
    return cformat("%.1f MiB", v / 1048576.0);
}

namespace {

// Decimal steps, unlike bitrate2string. The tenth is cut off, not rounded: 1999999 gives 1999 and
// (1999999 / 100) % 10 = 9, so 1999.9 kbps.
string rateText(uint64_t v)
{
    if (v < 2000)
        return cformat("%u bps", static_cast<unsigned>(v));
    if (v <= 1999999)
        return cformat("%u.%1u kbps", static_cast<unsigned>(v / 1000), static_cast<unsigned>((v / 100) % 10));
    if (v <= 1999999999)
        return cformat("%u.%1u Mbps", static_cast<unsigned>(v / 1000000),
                       static_cast<unsigned>((v / 100000) % 10));
    // Whole gigabits in 64 bits: a 32-bit integer part would wrap for huge 64-bit rates.
    return cformat("%llu.%1u Gbps", static_cast<unsigned long long>(v / 1000000000),
                   static_cast<unsigned>((v / 100000000) % 10));
}

// Groups after the first are padded with zeros to three digits, which keeps 1005 as 1 005 and not
// 1 5. The prefix carries the sign for decimal64, as the value is unsigned.
string groupedText(const char* prefix, uint64_t v)
{
    if (v < 1000)
        return cformat("%s%u", prefix, static_cast<unsigned>(v));
    if (v <= 999999)
        return cformat("%s%u %3.3u", prefix, static_cast<unsigned>(v / 1000),
                       static_cast<unsigned>(v % 1000));
    // The part above the millions in 64 bits, for the same reason as the rates.
    return cformat("%s%llu %3.3u %3.3u", prefix, static_cast<unsigned long long>(v / 1000000),
                   static_cast<unsigned>((v % 1000000) / 1000), static_cast<unsigned>(v % 1000));
}

template <class T>
class CounterConvertor : public DisplayOnlyConvertor {
public:
    typedef string (*Format)(T);
    CounterConvertor(Format f, const char* description) : f(f), description(description) {}
    string format(const void* value) override { return f(load(value)); }
    bool isSet(const void* value) override { return load(value) != 0; }
    string describe() override { return description; }
    bool less(const void* a, const void* b) override
    {
        // Unsigned order of the stored bits, for the signed 64-bit kind too.
        typedef typename std::make_unsigned<T>::type U;
        return static_cast<U>(load(a)) < static_cast<U>(load(b));
    }
    // Records keep 64-bit plain values 4-aligned: read them bytewise.
    static T load(const void* value)
    {
        T v;
        memcpy(&v, value, sizeof v);
        return v;
    }

private:
    Format f;
    // The pointer is kept, not copied, so the text must outlive the convertor; the factories pass
    // literals.
    const char* description;
};

string rate32(uint32_t v)
{
    return rateText(v);
}
string rate64(uint64_t v)
{
    return rateText(v);
}
// The counter is already in KiB, so the limits of bytes2string give units one step higher: 5000 is
// written as 4.9 MiB.
string kbytes(uint32_t v)
{
    if (v < 5000)
        return cformat("%u KiB", v);
    if (v < 5000000)
        return cformat("%.1f MiB", v / 1024.0);
    return cformat("%.1f GiB", v / 1048576.0);
}
string bigBytes(uint64_t v)
{
    if (v < 5000)
        return cformat("%u B", static_cast<unsigned>(v));
    if (v <= 4999999)
        return cformat("%.1f KiB", v / 1024.0);
    if (v <= 4999999999ull)
        return cformat("%.1f MiB", v / 1048576.0);
    return cformat("%.1f GiB", v / 1073741824.0);
}
string decimal32(uint32_t v)
{
    return groupedText("", v);
}
string decimal64(int64_t v)
{
    // Magnitude in unsigned arithmetic: |INT64_MIN| does not fit.
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return groupedText(v < 0 ? "-" : "", m);
}

}  // namespace

IConvertor* bitrateConvertor()
{
    return new CounterConvertor<uint32_t>(rate32, "bitrate");
}
IConvertor* bigBitrateConvertor()
{
    return new CounterConvertor<uint64_t>(rate64, "bitrate");
}
IConvertor* bytesConvertor()
{
    return new CounterConvertor<uint32_t>(bytes2string, "bytes");
}
IConvertor* kbytesConvertor()
{
    return new CounterConvertor<uint32_t>(kbytes, "bytes");
}
IConvertor* bigBytesConvertor()
{
    return new CounterConvertor<uint64_t>(bigBytes, "");
}
IConvertor* decimalConvertor()
{
    return new CounterConvertor<uint32_t>(decimal32, "decimal");
}
IConvertor* bigDecimalConvertor()
{
    return new CounterConvertor<int64_t>(decimal64, "decimal");
}
