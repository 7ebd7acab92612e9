/*
 * Runs file bytes through one continuing key stream, so reads may split the data differently from
 * the writes but must keep its order.
 */
#include "app/cipher_file.h"

#include <vector>

bool CipherFileWriter::write(const void* bytes, uint32_t length)
{
    if (length == 0)
        return true;
    std::vector<unsigned char> copy((const unsigned char*)bytes, (const unsigned char*)bytes + length);
    if (cipher)
        cipher->crypt(copy.data(), copy.data(), length);
    return fwrite(copy.data(), 1, length, file) == length;
}

bool CipherFileReader::read(void* buffer, uint32_t length)
{
    if (length == 0)
        return true;
    // A short read returns before the cipher advances, leaving the partial bytes still enciphered.
    if (fread(buffer, 1, length, file) != length)
        return false;
    if (cipher)
        cipher->crypt((unsigned char*)buffer, (unsigned char*)buffer, length);
    return true;
}
