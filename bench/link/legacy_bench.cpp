// The legacy session's costs: one 1984-bit modular power (each side of the key
// exchange does two), beside Python's pow (and gmpy2's powmod, GMP underneath,
// where installed) on the same numbers in the same run; and the feedback stream
// cipher's rate beside RC4's.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/connection/legacy_proxy.h"
#include "api/connection/legacy_stream.h"
#include "api/connection/session_random.h"
#include "crypto/rc4.h"

using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string hex(const uint8_t* b, size_t n)
{
    std::string s;
    char t[3];
    for (size_t k = 0; k < n; ++k) {
        snprintf(t, sizeof t, "%02x", b[k]);
        s += t;
    }
    return s;
}

// Milliseconds per power in Python for this base, exponent and modulus; -1 when
// the module is missing.
double pythonMs(const char* how, const std::string& b, const std::string& e, const std::string& m, int n)
{
    std::string cmd = "/usr/bin/python3 -c '\nimport time\n";
    if (strcmp(how, "gmpy2") == 0)
        cmd += "import gmpy2\nf = lambda b, e, m: gmpy2.powmod(gmpy2.mpz(b), gmpy2.mpz(e), gmpy2.mpz(m))\n";
    else
        cmd += "f = pow\n";
    cmd += "b, e, m = int(\"" + b + "\", 16), int(\"" + e + "\", 16), int(\"" + m + "\", 16)\n" +
           "t = time.perf_counter()\nfor _ in range(" + std::to_string(n) +
           "): f(b, e, m)\nprint((time.perf_counter() - t) * 1000 / " + std::to_string(n) +
           ")\n' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    double ms = -1;
    if (fscanf(p, "%lf", &ms) != 1)
        ms = -1;
    pclose(p);
    return ms;
}

}  // namespace

int main()
{
    const int kPowers = 40;
    uint8_t r[248], base[248];
    sessionRandom(r, sizeof r);
    sessionRandom(base, sizeof base);
    base[0] &= 0x7F;  // below the modulus
    FixedNumber m, e, b, out;
    m.fromBytes(legacyModulusBytes(), 248);
    e.fromBytes(r, 248);
    b.fromBytes(base, 248);
    Clock::time_point t = Clock::now();
    for (int k = 0; k < kPowers; ++k)
        FixedNumber::powMod(b, e, m, out);
    double ours = since(t) * 1000 / kPowers;
    std::string hb = hex(base, 248), he = hex(r, 248), hm = hex(legacyModulusBytes(), 248);
    double py = pythonMs("pow", hb, he, hm, kPowers);
    double gmp = pythonMs("gmpy2", hb, he, hm, kPowers);
    printf("legacy powMod 1984-bit  %7.2f ms   Python pow %7.2f ms", ours, py);
    if (gmp > 0)
        printf("   gmpy2 (GMP) %7.3f ms\n", gmp);
    else
        printf("   gmpy2 (GMP) not available\n");

    std::vector<uint8_t> buf(1 << 20, 0x41);
    LegacyStream s;
    s.schedule(r, 124, 3072);
    t = Clock::now();
    for (int k = 0; k < 16; ++k)
        s.encrypt(buf.data(), (uint32_t)buf.size());
    double stream = 16.0 / since(t);
    RC4 rc4;
    rc4.setKey(r, 124);
    t = Clock::now();
    for (int k = 0; k < 16; ++k)
        rc4.crypt(buf.data(), buf.data(), (uint32_t)buf.size());
    double plain = 16.0 / since(t);
    printf("legacy stream cipher    %7.1f MB/s   RC4 %7.1f MB/s\n", stream, plain);
    return 0;
}
