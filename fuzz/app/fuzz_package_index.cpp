// The router's package index as the cache reads it: any bytes give an error text or
// entries, and every entry the reader keeps has a name the cache may write. No data
// directory is given, so nothing is made on disk.
// Run: tools/fuzz.sh fuzz_package_index 600 fuzz/app/index_corpus

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "app/package_cache.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    Reference<DescriptorCache> cache(new DescriptorCache(nullptr, string(), string("192.0.2.1")));
    string text((const char*)data, (uint32_t)size);
    string error = cache->parseIndex(text.c_str(), text.length());
    if (error.empty())
        abort();  // without a data directory there is never a cache folder
    for (const PackageEntry& e : cache->getEntries())
        if (!isSafePackageName(e.name) || e.size == 0)
            abort();
    return 0;
}
