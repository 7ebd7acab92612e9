#include <windows.h>
#include <wincrypt.h>

#include "api/connection/session_random.h"

bool sessionRandom(uint8_t* out, uint32_t length)
{
    // One verify-only context for the process: every record asks for its IV, and
    // acquiring a context costs far more than the bytes.
    static HCRYPTPROV prov = 0;
    if (!prov &&
        !CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        prov = 0;
        return false;
    }
    return CryptGenRandom(prov, length, out) != FALSE;
}

void tickSeed(uint8_t* out)
{
    uint32_t t = GetTickCount();
    LARGE_INTEGER q;
    QueryPerformanceCounter(&q);
    uint64_t c = (uint64_t)q.QuadPart;
    for (int k = 0; k < 4; ++k)
        out[k] = (uint8_t)(t >> (8 * k));
    for (int k = 0; k < 8; ++k)
        out[4 + k] = (uint8_t)(c >> (8 * k));
}
