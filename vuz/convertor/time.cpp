/*
 * Shows and reads intervals, ages, dates, clock settings and zone offsets that a record keeps as
 * 32-bit numbers. Free functions convert between text and seconds, the convertor classes wrap
 * them, and the factories at the end hand out new instances behind IConvertor. In the editable
 * kinds check and parse go through the same reader, and parse leaves the stored value alone when
 * the text cannot be read. The age kind alone offers a change source, because its text moves with
 * the router's uptime while the record stays the same; it runs a timer for as long as it has
 * listeners.
 */
#include "vuz/convertor/time.h"

#include <ctype.h>
#include <time.h>

#include "foundation/listener.h"
#include "foundation/vector.h"
#include "vuz/convertor/display_only.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/text_util.h"

namespace {

// The untyped pointer must lead to an aligned 32-bit field of the record.
inline uint32_t u32(const void* v)
{
    return *static_cast<const uint32_t*>(v);
}
// Also clears the signed zone field, as zero has the same bits in both types.
inline void put(void* v, uint32_t x)
{
    *static_cast<uint32_t*>(v) = x;
}

// Breaks the seconds down in UTC, so the time zone of the machine running the program never enters
// the shown dates.
bool utc(uint64_t seconds, struct tm* out)
{
    time_t t = static_cast<time_t>(seconds);
#if defined(_WIN32)
    // The two platform calls take their arguments in opposite order and report success
    // differently: zero here, a non-null pointer below.
    return _gmtime64_s(out, &t) == 0;
#else
    return gmtime_r(&t, out) != nullptr;
#endif
}

// Digits only after optional white space, at most 32 bits.
bool scanNumber(const char*& p, const char* end, uint32_t* out)
{
    while (p < end && isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return false;
    uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // p is the caller's own cursor, so it has moved on even when the number turns out too
        // large; callers give up on failure and do not try again from there.
        v = v * 10 + static_cast<unsigned>(*p++ - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Without withTime the time is still added when it is not midnight, so nothing stored is hidden:
// 86400 gives Jan/02/1970 and 86401 gives Jan/02/1970 00:00:01. A moment that cannot be broken
// down gives an empty text. The month comes from %b, which matches the names readDate knows only
// while the time locale is the C one.
string dateText(uint64_t seconds, bool withTime)
{
    struct tm t;
    if (!utc(seconds, &t))
        return string();
    if (!withTime && (t.tm_hour || t.tm_min || t.tm_sec))
        withTime = true;
    char text[64];
    size_t n = strftime(text, sizeof text, withTime ? "%b/%d/%Y %H:%M:%S" : "%b/%d/%Y", &t);
    return string(text, static_cast<uint32_t>(n));
}

// Reads Mon/day/year into the seconds at that day's midnight, UTC. The month name is matched
// without regard to case, and nothing may follow the year.
bool readDate(const string& text, uint32_t* seconds)
{
    if (!plainText(text))
        return false;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && isspace(static_cast<unsigned char>(*p)))
        ++p;
    // %3s: up to three non-blank characters.
    const char* month = p;
    while (p < end && p - month < 3 && !isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p - month != 3)
        return false;
    static const char* const names[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    int m = -1;
    for (int i = 0; i < 12 && m < 0; ++i) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && tolower(static_cast<unsigned char>(month[k])) == names[i][k];
        if (same)
            m = i;
    }
    uint32_t day = 0, year = 0;
    // The order matters: each p == end test guards the read after it, and each successful step
    // leaves p at the start of the next.
    if (m < 0 || p == end || *p++ != '/' || !scanNumber(p, end, &day) || p == end || *p++ != '/' ||
        !scanNumber(p, end, &year) || p != end)
        return false;
    // 32-bit seconds run out early in 2106, so 2105 is the last year that fits as a whole.
    if (year < 1970 || year > 2105 || day < 1 || day > 31)
        return false;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian calendar, as dates are shown: 2100 is no leap year (counting it as one
    // would send the router every date from Mar/1/2100 on one day late).
    int64_t before = year - 1;
    // Days from Jan/1/1970 to January 1 of the year, with the leap days of the years before it.
    // For 1970: 492 - 19 + 4 + 719050 - 719527 = 0.
    int64_t days = before / 4 - before / 100 + before / 400 + 365 * static_cast<int64_t>(year) - 719527;
    for (int i = 0; i < m; ++i)
        days += lengths[i];
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // m counts from 0, so this adds the leap day from March on; February 29 itself is already
    // covered by the day number. Mar/1/1972 comes to 730 + 59 + 1 = 790 days.
    if (leap && m > 1)
        days += 1;
    int64_t s = (days + day - 1) * 86400;
    if (s < 0 || s > 0xFFFFFFFFll)
        return false;
    *seconds = static_cast<uint32_t>(s);
    return true;
}

// Parts may have one digit: 1:2:3 reads as 3600 + 120 + 3 = 3723. The limits keep the result at or
// below 86399, so it can be added to a midnight without reaching the next day.
bool readTime(const string& text, uint32_t* seconds)
{
    if (!plainText(text))
        return false;
    const char* p = text.c_str();
    const char* end = p + text.size();
    uint32_t h = 0, m = 0, s = 0;
    if (!scanNumber(p, end, &h) || p == end || *p++ != ':' || !scanNumber(p, end, &m) || p == end ||
        *p++ != ':' || !scanNumber(p, end, &s) || p != end)
        return false;
    if (h > 23 || m > 59 || s > 59)
        return false;
    *seconds = h * 3600 + m * 60 + s;
    return true;
}

// Splits at the first blank and adds the two halves: "Jan/02/1970 00:00:01" gives 86400 + 1. A
// date alone means midnight.
bool readDateAndTime(const string& text, uint32_t* seconds)
{
    uint32_t blank = text.find(' ');
    uint32_t date = 0, time = 0;
    if (blank == string::npos)
        return readDate(text, seconds);
    if (!readDate(text.substr(0, blank), &date))
        return false;
    // Skips a run of blanks; when only blanks follow the date, start is npos and time stays 0.
    uint32_t start = text.findFirstNotOf(' ', blank);
    if (start != string::npos && !readTime(text.substr(start), &time))
        return false;
    uint64_t sum = static_cast<uint64_t>(date) + time;
    if (sum > 0xFFFFFFFFull)
        return false;
    *seconds = static_cast<uint32_t>(sum);
    return true;
}

namespace {

// An interval counted in units of 1/divisor second, with inclusive bounds in the same units. Only
// check applies the bounds; parse stores whatever can be read, so a caller that needs the range
// kept must call check first.
class IntervalConvertor : public IConvertor {
public:
    IntervalConvertor(uint32_t minimum, uint32_t maximum, uint32_t divisor)
        : minimum(minimum), maximum(maximum), divisor(divisor)
    {}
    string format(const void* value) override { return intervalText(u32(value), divisor); }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (readInterval(text, divisor, &v))
            put(value, v);
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return readInterval(text, divisor, &v) && v >= minimum && v <= maximum;
    }
    // Zero is the unset state, and setDefault returns to it even when the minimum is higher.
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { put(value, 0); }
    string describe() override
    {
        if (minimum == 0 && maximum == 0xFFFFFFFFu)
            return "time interval";
        // The minimum is inclusive while the wording is "greater than", hence one unit less: a
        // minimum of 11 with divisor 1 shows 00:00:10. The subtraction cannot wrap, as a minimum
        // of 0 with this maximum has returned above.
        if (maximum == 0xFFFFFFFFu)
            // "timer" is the router's own wording and is kept.
            return concat("timer interval greater than ", intervalText(minimum - 1, divisor));
        return concat("time interval in range [", intervalText(minimum, divisor), ";",
                      intervalText(maximum, divisor), "]");
    }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }

private:
    uint32_t minimum, maximum, divisor;
};

// Shows how far a stamp, kept in units of 1/divisor second, lies from the router's uptime, on
// either side of it. With divisor 100 and an uptime of 80, a stored 5000 gives 50 - 80 = -30 and
// shows 00:00:30. The object is its own event source and passes each timer tick on to its
// listeners.
class AgeConvertor : public DisplayOnlyConvertor, public IEventSource {
public:
    // A zero divisor becomes 1, since format divides by it.
    explicit AgeConvertor(uint32_t divisor) : divisor(divisor ? divisor : 1) {}
    // The timer is stopped first, so that it no longer refers to this object; then the reference
    // taken for each listener still registered is given back.
    ~AgeConvertor() override
    {
        if (!listeners.empty() && tick)
            convertorHost()->stopTimer(tick, this);
        for (EventListener* l : listeners)
            l->release();
    }
    void* cast(unsigned id) override
    {
        // IEventSource is the second base and its part may lie at another address, so the pointer
        // must be converted before it turns into void*.
        if (id == CAST_EVENT_SOURCE)
            return static_cast<IEventSource*>(this);
        return IConvertor::cast(id);
    }
    string format(const void* value) override
    {
        uint32_t v = u32(value);
        // "None" is the stored all-ones value, tested before dividing.
        if (v == 0xFFFFFFFFu)
            return string();
        // Signed 64-bit arithmetic, because the stamp may be ahead of the uptime or behind it.
        int64_t age = static_cast<int64_t>(v / divisor) - static_cast<int64_t>(getRouterUptime());
        uint64_t m = age < 0 ? static_cast<uint64_t>(-age) : static_cast<uint64_t>(age);
        return intervalText(static_cast<uint32_t>(m), 1);
    }
    bool isSet(const void* value) override { return u32(value) != 0xFFFFFFFFu; }
    string describe() override { return "age"; }
    IEventSource* changeSource() override { return this; }
    bool less(const void* a, const void* b) override
    {
        int64_t up = getRouterUptime();
        int64_t x = static_cast<int64_t>(u32(a)) - up;
        int64_t y = static_cast<int64_t>(u32(b)) - up;
        return (x < 0 ? -x : x) < (y < 0 ? -y : y);
    }

    // A listener added twice is held and called twice, and each removeListener takes away one
    // entry. Only the step from none to one starts the timer; later listeners share it.
    void addListener(EventListener* listener) override
    {
        if (!listener)
            return;
        listener->retain();
        listeners.push_back(listener);
        if (listeners.size() == 1)
            startTick();
    }
    // Takes the first match and ignores an unknown listener. The release comes last, after the
    // entry is gone, because it may destroy the listener.
    void removeListener(EventListener* listener) override
    {
        for (uint32_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i] == listener) {
                listeners.erase(listeners.begin() + i);
                if (listeners.empty() && tick)
                    convertorHost()->stopTimer(tick, this);
                listener->release();
                return;
            }
        }
    }
    void onTick(IEvent* event)
    {
        // Listeners may remove themselves (or drop the last reference to this
        // convertor) while they run: hold this and each listener over the calls.
        Reference<AgeConvertor> self(this);
        // The calls may change the list, so the loop runs over a copy. A listener removed by an
        // earlier one in the same pass is therefore still called once more, which its extra
        // reference allows.
        vector<EventListener*> now(listeners);
        for (EventListener* l : now)
            l->retain();
        for (EventListener* l : now)
            l->onEvent(event);
        for (EventListener* l : now)
            l->release();
        // Each tick asks for the next one, so ticking ends by itself once the last listener has
        // left.
        if (!listeners.empty())
            startTick();
    }

private:
    // The timer's listener is made on first use and kept for later starts; stopTimer is given the
    // same listener and owner as here.
    void startTick()
    {
        if (!tick)
            tick = createListener(this, &AgeConvertor::onTick);
        convertorHost()->startTimer(1000, tick, this);
    }
    uint32_t divisor;
    vector<EventListener*> listeners;  // each retained once
    Reference<EventListener> tick;
};

// A moment in UTC seconds, shown without its time when that is midnight. Text with or without a
// time is accepted, so what format shows can be read back. Zero counts as unset.
class DateConvertor : public IConvertor {
public:
    string format(const void* value) override { return dateText(u32(value), false); }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (readDateAndTime(text, &v))
            put(value, v);
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return readDateAndTime(text, &v);
    }
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { put(value, 0); }
    string describe() override { return "date"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
};

// A moment kept either as seconds or, when relative is set, as an offset from the router's boot
// time in units of 1/divisor second. Format and read are inverses: with boot time 1000, divisor 1
// and a GMT offset of 3600, a stored 500 shows as 5100 seconds, Jan/01/1970 01:25:00, and reads
// back as 5100 - 3600 - 1000 = 500.
class DateAndTimeConvertor : public IConvertor {
public:
    DateAndTimeConvertor(unsigned char relative, uint32_t divisor, unsigned char gmt)
        : relative(relative), divisor(divisor ? divisor : 1), gmt(gmt)
    {}
    string format(const void* value) override
    {
        int64_t s = u32(value);
        // The boot time is added before dividing, so it must be in the same units as the value;
        // the GMT offset comes after, in whole seconds.
        if (relative)
            s = (static_cast<int64_t>(getRouterBootTime()) + s) / divisor;
        if (gmt)
            s += getRouterGmtOffset();
        if (s < 0)
            return string();
        return dateText(static_cast<uint64_t>(s), true);
    }
    // The text is read in the form shown, so the offset and the relative form are undone
    // before storing: otherwise each Apply would move the moment by them.
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (read(text, &v))
            put(value, v);
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return read(text, &v);
    }
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { put(value, 0); }
    string describe() override { return "date and time"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }

private:
    bool read(const string& text, uint32_t* out)
    {
        uint32_t shown = 0;
        if (!readDateAndTime(text, &shown))
            return false;
        int64_t s = shown;
        // Undoes the steps of format in reverse order: the offset in seconds first, then the
        // scaling and the boot time.
        if (gmt)
            s -= getRouterGmtOffset();
        if (relative)
            s = s * divisor - static_cast<int64_t>(getRouterBootTime());
        // In the relative form a moment before the router's boot comes out negative and is
        // refused, as the field is unsigned.
        if (s < 0 || s > 0xFFFFFFFFll)
            return false;
        *out = static_cast<uint32_t>(s);
        return true;
    }
    unsigned char relative;
    uint32_t divisor;
    unsigned char gmt;
};

// The date half of a clock value that holds date and time together. Format cuts back to midnight,
// since dateText would otherwise add the time: 90061 becomes 86400 and shows Jan/02/1970.
class ClockDateConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        uint32_t v = u32(value);
        string text = dateText(v - v % 86400, false);
        // Stands in when the moment cannot be broken down; readDate refuses the year 1969, so this
        // text is not taken back as a date.
        return text.empty() ? string("Jan/1/1969") : text;
    }
    void parse(void* value, const string& text) override
    {
        uint32_t date = 0;
        if (!readDate(text, &date))
            return;
        // Keeps the time of day already in the record: 90061 with Jan/03/1970 entered becomes 3661
        // + 172800 = 176461. The record must therefore hold a valid value before parse is called.
        uint64_t v = static_cast<uint64_t>(u32(value) % 86400) + date;
        if (v <= 0xFFFFFFFFull)
            put(value, static_cast<uint32_t>(v));
    }
    // Has no record to look at, so it allows for the latest time of day, while parse tests the
    // actual sum.
    bool check(const string& text) override
    {
        uint32_t date = 0;
        // The kept time of day may push the last days of 2105 past 32 bits.
        return readDate(text, &date) && date <= 0xFFFFFFFFu - 86399;
    }
    // A clock has no unset state, so setDefault leaves the field as it is.
    bool isSet(const void*) override { return true; }
    void setDefault(void*) override {}
    string describe() override { return "date"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
};

// The time half of a clock value: whole days are dropped before showing, so 90061 leaves 3661 and
// shows 01:01:01.
class ClockTimeConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        uint32_t v = u32(value) % 86400;
        return cformat("%02u:%02u:%02u", v / 3600, (v / 60) % 60, v % 60);
    }
    void parse(void* value, const string& text) override
    {
        uint32_t v = 0;
        if (readTime(text, &v))
            put(value, v);
    }
    bool check(const string& text) override
    {
        uint32_t v = 0;
        return readTime(text, &v);
    }
    bool isSet(const void*) override { return true; }
    void setDefault(void*) override {}
    string describe() override { return "time"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
};

// Reads [+|-]H:M into signed seconds: "-05:30" gives 19800, then -19800. The sign is taken here
// because scanNumber accepts digits only.
bool readZone(const string& text, int32_t* out)
{
    if (!plainText(text))
        return false;
    const char* p = text.c_str();
    const char* end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    uint32_t h = 0, m = 0;
    if (!scanNumber(p, end, &h) || p == end || *p++ != ':' || !scanNumber(p, end, &m) || p != end)
        return false;
    uint64_t s = static_cast<uint64_t>(h) * 3600 + static_cast<uint64_t>(m) * 60;
    // Within this bound both the value and its negation fit in 32 signed bits.
    if (s > 0x7FFFFFFFull)
        return false;
    *out = negative ? -static_cast<int32_t>(s) : static_cast<int32_t>(s);
    return true;
}

class TimezoneConvertor : public IConvertor {
public:
    string format(const void* value) override
    {
        int32_t v = *static_cast<const int32_t*>(value);
        // Division rounds toward zero, so -59 to 59 seconds all give 0 minutes. That is why the
        // sign test below starts at -60: those values show +00:00, never -00:00.
        int32_t q = v / 60;
        uint32_t m = q < 0 ? 0u - static_cast<uint32_t>(q) : static_cast<uint32_t>(q);
        return cformat("%c%02u:%02u", v < -59 ? '-' : '+', m / 60, m % 60);
    }
    void parse(void* value, const string& text) override
    {
        int32_t v = 0;
        if (readZone(text, &v))
            *static_cast<int32_t*>(value) = v;
    }
    bool check(const string& text) override
    {
        int32_t v = 0;
        return readZone(text, &v);
    }
    // A zero offset counts as unset; a negative one has nonzero bits and counts as set.
    bool isSet(const void* value) override { return u32(value) != 0; }
    void setDefault(void* value) override { put(value, 0); }
    string describe() override { return "timezone"; }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return u32(a) < u32(b); }
};

}  // namespace

// The bounds are in units of 1/divisor second, like the stored value, and all ones as the maximum
// means no upper limit.
IConvertor* intervalConvertor(uint32_t minimum, uint32_t maximum, uint32_t divisor)
{
    return new IntervalConvertor(minimum, maximum, divisor);
}
IConvertor* ageConvertor(uint32_t divisor)
{
    return new AgeConvertor(divisor);
}
IConvertor* dateConvertor()
{
    return new DateConvertor;
}
// gmtOffset is a switch, not an amount: the offset itself is asked from the router at each format
// and read.
IConvertor* dateAndTimeConvertor(unsigned char relative, uint32_t divisor, unsigned char gmtOffset)
{
    return new DateAndTimeConvertor(relative, divisor, gmtOffset);
}
IConvertor* clockDateConvertor()
{
    return new ClockDateConvertor;
}
IConvertor* clockTimeConvertor()
{
    return new ClockTimeConvertor;
}
IConvertor* timezoneConvertor()
{
    return new TimezoneConvertor;
}
