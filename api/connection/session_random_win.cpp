#include <windows.h>
#include <wincrypt.h>

#include "api/connection/session_random.h"

bool sessionRandom(uint8_t* out, uint32_t length)
{
    HCRYPTPROV prov = 0;
    if (!CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return false;
    BOOL ok = CryptGenRandom(prov, length, out);
    CryptReleaseContext(prov, 0);
    return ok != FALSE;
}
