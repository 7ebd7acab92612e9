#include "api/message/debug.h"

#include <stdint.h>

#include "foundation/vector.h"

namespace {

bool debugFlag = false;

// Traced addresses, kept sorted as unsigned 64-bit numbers so a lookup is a
// binary search; entries are never removed.
vector<uint64_t>& traced() {
    static vector<uint64_t> set;
    return set;
}

uint32_t lowerBound(const vector<uint64_t>& v, uint64_t key) {
    uint32_t lo = 0, hi = v.size();
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (v[mid] < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

void enableDebug(bool on) { debugFlag = on; }

bool isDebugging() { return debugFlag; }

void enableDebugFor(const void* object) {
    vector<uint64_t>& v = traced();
    uint64_t key = (uint64_t)(uintptr_t)object;
    uint32_t at = lowerBound(v, key);
    if (at < v.size() && v[at] == key) return;
    v.insert(v.begin() + at, key);
}

bool isDebuggingFor(const void* object) {
    const vector<uint64_t>& v = traced();
    uint64_t key = (uint64_t)(uintptr_t)object;
    uint32_t at = lowerBound(v, key);
    return at < v.size() && v[at] == key;
}
