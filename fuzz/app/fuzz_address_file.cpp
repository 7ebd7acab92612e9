// Address-list files as people pass them around: the bytes as a plain, encrypted
// or export file, opened with and without a master password. Whatever list was
// read is written back (plain and encrypted) and must read again whole, with the
// same entries.
// Run: tools/fuzz.sh fuzz_address_file 600 fuzz/app/address_corpus

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/address_book.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    static const std::string path = "/tmp/fuzz_address_" + std::to_string(getpid()) + ".cdb";
    static const std::string copy = path + ".copy";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    const char* passwords[] = {"", "secret"};
    for (const char* password : passwords) {
        Reference<AddressBook> book(new AddressBook(nullptr, nullptr));
        book->readFile(string(path.c_str()), string(password), true);
        for (const char* again : passwords) {
            if (!book->writeFile(string(copy.c_str()), string(again)))
                abort();
            Reference<AddressBook> back(new AddressBook(nullptr, nullptr));
            if (back->readFile(string(copy.c_str()), string(again), true) != ADDRFILE_READ)
                abort();
            if (back->objectCount() != book->objectCount())
                abort();
        }
    }
    unlink(path.c_str());
    unlink(copy.c_str());
    return 0;
}
