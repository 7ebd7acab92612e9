// Login exchange, scalar multiplication, record sealing/opening, AES-CBC and
// digest throughput, each beside a reference measured in the same run
// (libcrypto's X25519, AES-128-CBC + HMAC-SHA1 and digests, and coreutils'
// sha1sum, on the host build). libcrypto runs its plain table-driven code:
// the program restarts itself with OPENSSL_ia32cap=0 so that no processor
// extension (AES-NI, SHA or vector units) takes part, which is the fair
// comparison for portable C++. The closing lines print each goal's ratio.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "crypto/aes.h"
#include "crypto/cbc.h"
#include "crypto/ec.h"
#include "crypto/hmac.h"
#include "crypto/key_exchange.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"

#ifdef BENCH_WITH_LIBCRYPTO
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

volatile unsigned sink;

// Seconds per call over one round: fn run repeatedly, in doubling batches, for at
// least `seconds`.
double roundTime(const std::function<void()>& fn, double seconds)
{
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    double elapsed = 0;
    long batch = 1;
    while (elapsed < seconds) {
        for (long i = 0; i < batch; ++i)
            fn();
        n += batch;
        batch *= 2;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return elapsed / n;
}

// Seconds per call of ours and of its reference: the best of five rounds of each,
// each round at least a fifth of minSeconds, taken in turns. Without a reference (not
// in this build) its time is 0.
void perCall(const std::function<void()>& ours, const std::function<void()>& reference, double* oursTime,
             double* referenceTime, double minSeconds = 0.5)
{
    ours();  // warm up (lazy tables)
    if (reference)
        reference();
    benchtime::bestTimesInTurns(
        5, [&] { return roundTime(ours, minSeconds / 5); },
        [&] { return reference ? roundTime(reference, minSeconds / 5) : 0.0; }, oursTime, referenceTime);
}

// One message through a digest of ours, for the time of a call.
template <class Digest>
std::function<void()> digestCall(const unsigned char* data, uint32_t length, unsigned char* out)
{
    return [=] {
        Digest h;
        h.update(data, length);
        h.final(out);
    };
}

void fill(unsigned char* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (unsigned char)(seed >> 16);
    }
}

void line(const char* what, double ours, const char* unit, double reference, const char* refName)
{
    if (reference > 0)
        printf("%-44s %10.3f %-5s   reference (%s) %10.3f %-5s\n", what, ours, unit, refName, reference,
               unit);
    else
        printf("%-44s %10.3f %-5s   reference (%s) not available in this build\n", what, ours, unit, refName);
}

#ifdef BENCH_WITH_LIBCRYPTO
EVP_PKEY* x25519Key(const unsigned char* raw)
{
    return EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw, 32);
}
#endif

struct Ratio {
    const char* what;
    double value;
    const char* goal;
    bool met;
};
std::vector<Ratio> ratios;

void ratio(const char* what, double value, const char* goal, bool met)
{
    ratios.push_back(Ratio{what, value, goal, met});
}

#ifdef BENCH_WITH_LIBCRYPTO
// The data in a temporary file for sha1sum; empty when it cannot be written.
std::string sha1sumInput(const unsigned char* data, size_t n)
{
    char path[] = "/tmp/bench_sha1_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    bool ok = write(fd, data, n) == (ssize_t)n;
    close(fd);
    if (!ok) {
        unlink(path);
        return std::string();
    }
    return path;
}

// Seconds one run of coreutils' sha1sum takes over the file (the process start is
// included, which favours our figure by a hair at this size); 0 when it cannot run.
double sha1sumSeconds(const std::string& path)
{
    std::string cmd = "sha1sum " + path + " >/dev/null 2>&1";
    auto t0 = std::chrono::steady_clock::now();
    if (system(cmd.c_str()) != 0)
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef BENCH_WITH_LIBCRYPTO
    if (!getenv("OPENSSL_ia32cap")) {
        setenv("OPENSSL_ia32cap", "0", 1);
        execv("/proc/self/exe", argv);
        printf("could not restart with OPENSSL_ia32cap=0: references use libcrypto's default code\n");
    }
    printf("libcrypto references with OPENSSL_ia32cap=%s\n", getenv("OPENSSL_ia32cap"));
#endif
    (void)argc;
    unsigned char random[32], routerRandom[32];
    fill(random, 32, 1);
    fill(routerRandom, 32, 2);
    random[0] &= 0x7f;

    // --- public-key work -------------------------------------------------
    BigNum scalar = BigNum::fromBytes(random, 32);
    auto scalarMultiply = [&] {
        Curve curve;
        ECPoint r = curve.scalarMultiply(scalar, curve.basePoint());
        sink = r.X.value[0];
    };
    std::function<void()> x25519;
#ifdef BENCH_WITH_LIBCRYPTO
    unsigned char a[32], b[32];
    fill(a, 32, 3);
    fill(b, 32, 4);
    EVP_PKEY* ka = x25519Key(a);
    EVP_PKEY* kb = x25519Key(b);
    unsigned char pub[32];
    size_t pubLen = 32;
    EVP_PKEY_get_raw_public_key(kb, pub, &pubLen);
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, pub, 32);
    x25519 = [&] {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(ka, nullptr);
        EVP_PKEY_derive_init(ctx);
        EVP_PKEY_derive_set_peer(ctx, peer);
        unsigned char out[32];
        size_t outLen = 32;
        EVP_PKEY_derive(ctx, out, &outLen);
        sink = out[0];
        EVP_PKEY_CTX_free(ctx);
    };
#endif
    double scalarMul, x25519Ref;
    perCall(scalarMultiply, x25519, &scalarMul, &x25519Ref);
#ifdef BENCH_WITH_LIBCRYPTO
    EVP_PKEY_free(peer);
    EVP_PKEY_free(ka);
    EVP_PKEY_free(kb);
#endif
    line("scalar multiplication (256-bit scalar)", scalarMul * 1e3, "ms", x25519Ref * 1e3,
         "libcrypto X25519");
    if (x25519Ref > 0)
        ratio("scalar multiplication / libcrypto X25519 (time)", scalarMul / x25519Ref, "at most 2",
              scalarMul / x25519Ref <= 2);

    // The router's side is precomputed: only the client's work is timed.
    vector<unsigned char> chapChallenge, saltedChallenge;
    {
        Curve curve;
        ECPoint b = curve.scalarMultiply(BigNum::fromBytes(routerRandom, 32), curve.basePoint());
        chapChallenge = curve.encodePoint(b);
        saltedChallenge = chapChallenge;
        for (int i = 0; i < 16; ++i)
            saltedChallenge.push_back((unsigned char)i);
    }
    // The router's challenge decides the form: a bare point, or a point and a salt.
    auto loginExchange = [&](const vector<unsigned char>& challenge) {
        double t, none;
        perCall(
            [&] {
                KeyExchange e = createKeyExchange("admin", "secret", random);
                vector<unsigned char> hello = keyExchangeHello(e);
                vector<unsigned char> answer = keyExchangeAnswer(e, challenge);
                sink = answer[0] + hello[0];
            },
            nullptr, &t, &none);
        return t;
    };
    double chap = loginExchange(chapChallenge);
    line("login exchange, MS-CHAPv2 form (client side)", chap * 1e3, "ms", x25519Ref * 1e3,
         "libcrypto X25519");
    double salted = loginExchange(saltedChallenge);
    line("login exchange, salted form (client side)", salted * 1e3, "ms", x25519Ref * 1e3,
         "libcrypto X25519");
    printf("  aim: the login exchange well under 50 ms\n");

    // --- records and digests ----------------------------------------------
    unsigned char aesKey[16], macKey[20], iv[16];
    fill(aesKey, 16, 5);
    fill(macKey, 20, 6);
    fill(iv, 16, 7);
    for (uint32_t size : {64u, 1024u, 16384u}) {
        static unsigned char plain[16384], body[16384 + 64], back[16384 + 64];
        fill(plain, size, 8);
        RecordCipher sealer(new AES128(aesKey), new HMACSHA1(macKey, 20));
        RecordCipher opener(new AES128(aesKey), new HMACSHA1(macKey, 20));
        uint32_t bodyLen = sealer.encryptedLength(size);
        auto seal = [&] {
            sealer.setIV(iv, 16);
            sealer.encrypt(plain, size, body);
        };
        seal();  // what the opener opens
        auto open = [&] {
            opener.setIV(iv, 16);
            sink = opener.decrypt(body, bodyLen, back);
        };
        std::function<void()> refSeal, refOpen;
#ifdef BENCH_WITH_LIBCRYPTO
        // The same work through libcrypto: HMAC-SHA1 of the plaintext, then
        // AES-128-CBC over plaintext, MAC and padding. As a session does (and as ours
        // is timed), the keys are set up once: each record sets only its IV and
        // restarts the MAC, so the reference is libcrypto's floor, not its set-up.
        EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
        EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(enc, EVP_aes_128_cbc(), nullptr, aesKey, iv);
        EVP_CIPHER_CTX_set_padding(enc, 0);
        EVP_DecryptInit_ex(dec, EVP_aes_128_cbc(), nullptr, aesKey, iv);
        EVP_CIPHER_CTX_set_padding(dec, 0);
        EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        EVP_MAC_CTX* mac = EVP_MAC_CTX_new(hmac);
        char sha1Name[] = "SHA1";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", sha1Name, 0),
                               OSSL_PARAM_construct_end()};
        EVP_MAC_init(mac, macKey, 20, params);
        auto macOf = [&](const unsigned char* p, size_t n, unsigned char* out) {
            size_t macLen = 0;
            EVP_MAC_init(mac, nullptr, 0, nullptr);
            EVP_MAC_update(mac, p, n);
            EVP_MAC_final(mac, out, &macLen, 20);
        };
        static unsigned char refBody[16384 + 64], refBack[16384 + 64], tmp[16384 + 64];
        refSeal = [&] {
            memcpy(tmp, plain, size);
            macOf(plain, size, tmp + size);
            uint32_t n = 16 - (size + 20) % 16;
            memset(tmp + size + 20, int(n - 1), n);
            int outl = 0;
            EVP_EncryptInit_ex(enc, nullptr, nullptr, nullptr, iv);
            EVP_EncryptUpdate(enc, refBody, &outl, tmp, int(bodyLen));
        };
        refSeal();  // what the reference opens
        refOpen = [&] {
            int outl = 0;
            EVP_DecryptInit_ex(dec, nullptr, nullptr, nullptr, iv);
            EVP_DecryptUpdate(dec, refBack, &outl, refBody, int(bodyLen));
            unsigned char m[20];
            macOf(refBack, size, m);
            sink = memcmp(m, refBack + size, 20);
        };
#endif
        double sealTime, openTime, refSealTime, refOpenTime;
        perCall(seal, refSeal, &sealTime, &refSealTime, 0.3);
        perCall(open, refOpen, &openTime, &refOpenTime, 0.3);
#ifdef BENCH_WITH_LIBCRYPTO
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(hmac);
        EVP_CIPHER_CTX_free(dec);
        EVP_CIPHER_CTX_free(enc);
#endif
        char what[64];
        snprintf(what, sizeof what, "record seal, %u-byte plaintext", size);
        line(what, size / sealTime / 1e6, "MB/s", refSealTime > 0 ? size / refSealTime / 1e6 : 0,
             "libcrypto");
        snprintf(what, sizeof what, "record open, %u-byte plaintext", size);
        line(what, size / openTime / 1e6, "MB/s", refOpenTime > 0 ? size / refOpenTime / 1e6 : 0,
             "libcrypto");
        if (size == 16384 && refSealTime > 0) {
            ratio("record seal 16 KiB / libcrypto AES-CBC + HMAC-SHA1", refSealTime / sealTime,
                  "at least 0.5", refSealTime / sealTime >= 0.5);
            ratio("record open 16 KiB / libcrypto AES-CBC + HMAC-SHA1", refOpenTime / openTime, "at least 1",
                  refOpenTime / openTime >= 1);
        }
    }

    // Bulk AES-128-CBC over 16 KiB buffers.
    {
        static unsigned char in[16384], out[16384];
        fill(in, sizeof in, 10);
        AES128 aes(aesKey);
        unsigned char chain[16];
        auto encrypt = [&] {
            memcpy(chain, iv, 16);
            cbcEncrypt(aes, chain, in, sizeof in, out);
        };
        encrypt();  // what decrypt takes
        auto decrypt = [&] {
            memcpy(chain, iv, 16);
            cbcDecrypt(aes, chain, out, sizeof out, in);
        };
        std::function<void()> refEncrypt, refDecrypt;
#ifdef BENCH_WITH_LIBCRYPTO
        static unsigned char refOut[16384 + 16], refBack[16384 + 16];
        EVP_CIPHER_CTX* encCtx = EVP_CIPHER_CTX_new();
        EVP_CIPHER_CTX* decCtx = EVP_CIPHER_CTX_new();
        int outl = 0;
        EVP_EncryptInit_ex(encCtx, EVP_aes_128_cbc(), nullptr, aesKey, iv);
        EVP_CIPHER_CTX_set_padding(encCtx, 0);
        EVP_DecryptInit_ex(decCtx, EVP_aes_128_cbc(), nullptr, aesKey, iv);
        EVP_CIPHER_CTX_set_padding(decCtx, 0);
        refEncrypt = [&] { EVP_EncryptUpdate(encCtx, refOut, &outl, in, int(sizeof in)); };
        refDecrypt = [&] { EVP_DecryptUpdate(decCtx, refBack, &outl, out, int(sizeof out)); };
#endif
        double enc, dec, refEnc, refDec;
        perCall(encrypt, refEncrypt, &enc, &refEnc);
        perCall(decrypt, refDecrypt, &dec, &refDec);
#ifdef BENCH_WITH_LIBCRYPTO
        EVP_CIPHER_CTX_free(decCtx);
        EVP_CIPHER_CTX_free(encCtx);
#endif
        line("AES-128-CBC encrypt, 16 KiB", sizeof in / enc / 1e6, "MB/s",
             refEnc > 0 ? sizeof in / refEnc / 1e6 : 0, "libcrypto");
        line("AES-128-CBC decrypt, 16 KiB", sizeof in / dec / 1e6, "MB/s",
             refDec > 0 ? sizeof in / refDec / 1e6 : 0, "libcrypto");
        if (refEnc > 0) {
            ratio("AES-128-CBC encrypt / libcrypto", refEnc / enc, "at least 0.5", refEnc / enc >= 0.5);
            ratio("AES-128-CBC decrypt / libcrypto", refDec / dec, "at least 0.5", refDec / dec >= 0.5);
        }
    }

    static unsigned char data[1 << 16];
    fill(data, sizeof data, 9);
    unsigned char out[32];
    std::function<void()> refSha1Call, refSha256Call;
#ifdef BENCH_WITH_LIBCRYPTO
    unsigned char refDigest[32];
    refSha1Call = [&] { EVP_Digest(data, sizeof data, refDigest, nullptr, EVP_sha1(), nullptr); };
    refSha256Call = [&] { EVP_Digest(data, sizeof data, refDigest, nullptr, EVP_sha256(), nullptr); };
#endif
    double sha1, sha256, refSha1, refSha256;
    perCall(digestCall<class SHA1>(data, sizeof data, out), refSha1Call, &sha1, &refSha1);
    perCall(digestCall<class SHA256>(data, sizeof data, out), refSha256Call, &sha256, &refSha256);
    line("SHA-1, 64 KiB messages", sizeof data / sha1 / 1e6, "MB/s",
         refSha1 > 0 ? sizeof data / refSha1 / 1e6 : 0, "libcrypto");
    line("SHA-256, 64 KiB messages", sizeof data / sha256 / 1e6, "MB/s",
         refSha256 > 0 ? sizeof data / refSha256 / 1e6 : 0, "libcrypto");

    // SHA-1 beside coreutils' portable sha1sum over the same 128 MiB.
    {
        const size_t n = size_t(128) << 20;
        std::vector<unsigned char> big(n);
        fill(big.data(), n, 11);
        // Taken in turns, best of three each: a machine that slows down for a while
        // slows both alike.
        double ours = 0, ref = 0;
#ifdef BENCH_WITH_LIBCRYPTO
        std::string input = sha1sumInput(big.data(), n);
#endif
        for (int i = 0; i < 3; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            class SHA1 h;
            for (size_t pos = 0; pos < n; pos += 1 << 20)
                h.update(big.data() + pos, 1 << 20);
            h.final(out);
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (ours == 0 || t < ours)
                ours = t;
#ifdef BENCH_WITH_LIBCRYPTO
            double r = input.empty() ? 0 : sha1sumSeconds(input);
            if (r > 0 && (ref == 0 || r < ref))
                ref = r;
#endif
        }
#ifdef BENCH_WITH_LIBCRYPTO
        if (!input.empty())
            unlink(input.c_str());
#endif
        line("SHA-1, 128 MiB", n / ours / 1e6, "MB/s", ref > 0 ? n / ref / 1e6 : 0, "coreutils sha1sum");
        if (ref > 0)
            ratio("SHA-1 / coreutils sha1sum", ref / ours, "at least 1", ref / ours >= 1);
    }

    if (!ratios.empty()) {
        printf("goals (speed ratios, ours / reference):\n");
        for (const Ratio& r : ratios)
            printf("  %-52s %6.2f  goal %-13s %s\n", r.what, r.value, r.goal, r.met ? "met" : "NOT MET");
    }
    return 0;
}
