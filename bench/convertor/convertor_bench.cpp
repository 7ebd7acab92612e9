// Format and parse rates of the number and address convertors, each printed beside
// the C library doing the same work in the same run: snprintf/strtoul for numbers,
// inet_ntop/inet_pton for IPv4 and IPv6 addresses.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include "bench/timing.h"
#include "foundation/address.h"
#include "foundation/vector.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"

namespace {

using benchtime::best;

// Every timed round of the single-value benches handles this many values, and report divides by
// it.
const int kValues = 200000;
const int kRounds = 5;

// The parse loops store their sums here; being volatile, the store cannot be dropped, so the
// parsing that feeds it stays in the timed code.
volatile uint64_t sink;

// Both times are seconds for one round of kValues. With 0.002 s for ours and 0.004 s for the
// reference it prints 100.0 and 50.0 M/s and a ratio of 2.00, so above 1 means ours is faster.
void report(const char* what, double ours, double reference, const char* referenceName)
{
    printf("%-28s %8.1f M/s   %-22s %8.1f M/s   ratio %.2f\n", what, kValues / ours / 1e6, referenceName,
           kValues / reference / 1e6, reference / ours);
}

// A whole text built piece by piece (a list value shown in one cell or field).
void reportText(const char* what, double ours, double reference, const char* referenceName)
{
    // The ratio is turned round from the one in report: here it is our time over the reference's,
    // so below 1 means ours is faster.
    printf("%-28s %8.3f ms     %-22s %8.3f ms     ratio %.2f\n", what, ours * 1e3, referenceName,
           reference * 1e3, ours / reference);
}

// The convertor's text of the whole list beside the same text built element by element
// into a std::string.
template <class Element>
void reportListText(const char* what, IConvertor* convertor, const vector<uint32_t>& list,
                    const char* separator, const char* referenceName, Element element)
{
    Reference<IConvertor> c(convertor);
    string text;
    std::string stdText;
    double ours = best(kRounds, [&] { text = c->format(&list); });
    // Each round starts from an empty string, so the reference pays for growing its text every
    // time.
    double ref = best(kRounds, [&] {
        std::string t;
        char one[64];
        for (uint32_t i = 0; i < list.size(); i++) {
            if (i)
                t += separator;
            element(list[i], one, sizeof one);
            t += one;
        }
        // Kept outside the lambda for the length comparison below; the copy is part of the
        // reference's time.
        stdText = t;
    });
    // Only the lengths are compared, which catches a wrong separator or element form but not
    // different characters of equal number. A mismatch prints a warning and the timing is still
    // reported.
    if (text.size() != stdText.size())
        printf("WARNING: %s: the texts differ in length: %u against %u\n", what, text.size(),
               static_cast<unsigned>(stdText.size()));
    reportText(what, ours, ref, referenceName);
}

// A linear congruential step that wraps at 32 bits. The caller's fixed seed gives the same values
// in every run, so results can be compared between runs.
uint32_t next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state;
}

}  // namespace

int main()
{
#if defined(_WIN32)
    // Winsock has to be started before its functions are used, and on Windows inet_ntop and
    // inet_pton come from there.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    uint32_t state = 13;
    std::vector<uint32_t> numbers(kValues);
    std::vector<IPv6Address> v6(kValues);
    for (int i = 0; i < kValues; i++) {
        numbers[i] = next(state);
        for (int j = 0; j < 16; j += 4) {
            // About one draw in eight has its low three bits clear. Zeroing that word clears two
            // neighbouring 16-bit groups of the address.
            uint32_t r = next(state);
            // Zero groups now and then, so "::" compression is exercised.
            if ((r & 7) == 0)
                r = 0;
            memcpy(v6[i].bytes + j, &r, 4);
        }
    }

    // The limits 0 and 0xFFFFFFFF span every uint32_t, so they fit whatever the generator
    // produced.
    Reference<IConvertor> number(numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0));
    std::vector<string> texts(kValues);
    // The C library's buffers are allocated here, outside the timing. 64 bytes hold the longest
    // text written into them, an IPv6 address of at most 45 characters and its terminator.
    std::vector<std::vector<char>> cTexts(kValues, std::vector<char>(64));
    double ours = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            texts[i] = number->format(&numbers[i]);
    });
    double ref = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            snprintf(cTexts[i].data(), 64, "%u", numbers[i]);
    });
    report("number format", ours, ref, "snprintf %u");
    // Reads the texts the format loop just left in texts, so formatting must come first. A refused
    // text would add 0 to the sum.
    ours = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++) {
            uint32_t v = 0;
            if (number->check(texts[i]))
                number->parse(&v, texts[i]);
            sum += v;
        }
        sink = sum;
    });
    ref = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++)
            sum += strtoul(cTexts[i].data(), nullptr, 10);
        sink = sum;
    });
    report("number check+parse", ours, ref, "strtoul");

    Reference<IConvertor> ip(ipConvertor(1));
    ours = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            texts[i] = ip->format(&numbers[i]);
    });
    // The same random numbers serve as addresses; inet_ntop takes their four bytes as they lie in
    // memory. The number texts in cTexts are overwritten, ready for the inet_pton loop.
    ref = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            inet_ntop(AF_INET, &numbers[i], cTexts[i].data(), 64);
    });
    report("IPv4 format", ours, ref, "inet_ntop");
    ours = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++) {
            uint32_t v = 0;
            if (ip->check(texts[i]))
                ip->parse(&v, texts[i]);
            sum += v;
        }
        sink = sum;
    });
    // inet_pton validates and converts in a single call, which is why it stands against check and
    // parse together.
    ref = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++) {
            uint32_t v = 0;
            inet_pton(AF_INET, cTexts[i].data(), &v);
            sum += v;
        }
        sink = sum;
    });
    report("IPv4 check+parse", ours, ref, "inet_pton");

    Reference<IConvertor> ip6(ip6Convertor(1, 0));
    ours = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            texts[i] = ip6->format(&v6[i]);
    });
    ref = best(kRounds, [&] {
        for (int i = 0; i < kValues; i++)
            inet_ntop(AF_INET6, v6[i].bytes, cTexts[i].data(), 64);
    });
    report("IPv6 format", ours, ref, "inet_ntop");
    // Adding one byte of each address is enough to make the result used without timing a longer
    // sum.
    ours = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++) {
            IPv6Address a;
            if (ip6->check(texts[i]))
                ip6->parse(&a, texts[i]);
            sum += a.bytes[15];
        }
        sink = sum;
    });
    ref = best(kRounds, [&] {
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i++) {
            unsigned char a[16];
            inet_pton(AF_INET6, cTexts[i].data(), a);
            sum += a[15];
        }
        sink = sum;
    });
    report("IPv6 check+parse", ours, ref, "inet_pton");

    // List values come out as one text of all their elements: 10,000 elements.
    const uint32_t kListed = 10000;
    // The list convertors are given the foundation's vector rather than std::vector, so the first
    // 10,000 numbers are copied over.
    vector<uint32_t> listed;
    for (uint32_t i = 0; i < kListed; i++)
        listed.push_back(numbers[i]);
    // The separator given for the reference has to be the one the convertor writes, or the lengths
    // differ and the warning appears: a comma and a blank here, a bare comma for the number list
    // below.
    reportListText("IPv4 list of 1e4 format", listConvertor(arrayAccessor(0), ipConvertor(1), 0), listed,
                   ", ", "inet_ntop, std::string", [](uint32_t v, char* one, size_t room) {
                       inet_ntop(AF_INET, &v, one, static_cast<socklen_t>(room));
                   });
    reportListText("number list of 1e4 format", numberListConvertor(10, 0, 0xFFFFFFFFu), listed, ",",
                   "snprintf, std::string",
                   [](uint32_t v, char* one, size_t room) { snprintf(one, room, "%u", v); });
    // Neither a slow result nor a length warning changes the exit code.
    return 0;
}
