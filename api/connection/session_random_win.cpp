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
