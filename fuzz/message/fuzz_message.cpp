// The message reader on arbitrary bytes (M2 and legacy forms): it must never
// crash, read outside the input or allocate beyond what the input justifies.
// Whatever it reads must write out again and read back to the same form, and
// the dump of it must stay harmless.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "api/message/message.h"
#include "foundation/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    uint32_t n = (uint32_t)size;
    nv::message m;
    m.parse(data, n);
    nv::message legacy;
    legacy.parseLegacy(data, n);

    nv::bytes flat = nv::flatten(m);
    if (flat.size() > m.sizeBound())
        __builtin_trap();
    nv::message again(flat.begin(), flat.end());
    if (again.count() != m.count())
        __builtin_trap();
    nv::bytes flat2 = nv::flatten(again);
    if (flat2.size() != flat.size())
        __builtin_trap();

    // Copies and merges of what was read.
    nv::message copy = m;
    copy.merge(legacy);
    copy.setU32(0x08FE0001, 1);
    nv::flatten(copy);

    ostringstream log;
    m.dump(log, string(), 0);
    legacy.dump(log, string("> "), 1);
    return 0;
}
