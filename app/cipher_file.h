#pragma once
// File writing and reading through an optional stream cipher (the address list's
// RC4 stream runs over every byte after its nonce, in file order).
#include <stdint.h>
#include <stdio.h>

#include "crypto/rc4.h"
#include "foundation/export.h"

class RUVELO_EXPORT CipherFileWriter {
public:
    // Neither the file nor the cipher is owned; cipher may be null.
    CipherFileWriter(FILE* file, RC4* cipher) : file(file), cipher(cipher) {}
    // Enciphers a copy (the caller's bytes stay as they are) and writes it with one
    // fwrite; true when every byte was written.
    bool write(const void* bytes, uint32_t length);

private:
    FILE* file;
    RC4* cipher;
};

class RUVELO_EXPORT CipherFileReader {
public:
    CipherFileReader(FILE* file, RC4* cipher) : file(file), cipher(cipher) {}
    // Reads exactly length bytes with one fread (false otherwise), then deciphers them
    // in place.
    bool read(void* buffer, uint32_t length);

private:
    FILE* file;
    RC4* cipher;
};
