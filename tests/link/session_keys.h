#pragma once
// Fixed session keys for the tests and the benchmark of the secure session: the
// two 36-byte key blocks (seed 1 for what the client receives, seed 2 for what
// it sends) and the state fields that install them.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"

inline std::vector<uint8_t> keyBlock(uint8_t seed)
{
    std::vector<uint8_t> b(36);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (uint8_t)(seed + i * 13);
    return b;
}

// The receive and send key blocks as the session's exported state holds them.
inline void putKeyBlocks(nv::message& state, const std::vector<uint8_t>& rx, const std::vector<uint8_t>& tx)
{
    state.setRaw(0x30000002, nv::bytes(rx.data(), rx.data() + rx.size()));
    state.setRaw(0x30000003, nv::bytes(tx.data(), tx.data() + tx.size()));
}
