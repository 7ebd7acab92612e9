#include "app/handoff.h"

#include <vector>

#include "foundation/stream.h"

namespace {
// Reads until length bytes arrived, the stream ended or a read failed: a pipe hands
// over what its buffer holds, so a large message comes in several pieces.
bool readFully(IHandoffInput& input, uint8_t* buffer, uint32_t length, uint32_t* got, uint32_t* error)
{
    *got = 0;
    while (*got < length) {
        uint32_t n = 0;
        if (!input.read(buffer + *got, length - *got, &n, error))
            return false;
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}
}  // namespace

nv::message readHandoffFrom(IHandoffInput& input)
{
    uint8_t head[4];
    uint32_t got = 0;
    uint32_t error = 0;
    if (!readFully(input, head, 4, &got, &error)) {
        cout << "read len failed " << error << endl;
        return nv::message();
    }
    if (got < 4) {
        cout << "bad read len" << endl;
        return nv::message();
    }
    uint32_t length =
        head[0] | ((uint32_t)head[1] << 8) | ((uint32_t)head[2] << 16) | ((uint32_t)head[3] << 24);
    if (length > kMaxHandoffBytes) {
        cout << "bad read len " << length << endl;
        return nv::message();
    }
    // The buffer grows with what arrives, so a wrong length costs no memory.
    std::vector<uint8_t> bytes;
    got = 0;
    while (got < length) {
        uint32_t step = length - got < 65536 ? length - got : 65536;
        bytes.resize(got + step);
        uint32_t n = 0;
        if (!readFully(input, bytes.data() + got, step, &n, &error)) {
            cout << "read msg failed " << error << endl;
            return nv::message();
        }
        got += n;
        if (n < step)
            break;
    }
    if (got < length) {
        cout << "read trimmed msg" << endl;
        return nv::message();
    }
    nv::message m;
    // Half a message could carry half a connection: a malformed one counts as none.
    if (length > 0 && !m.parse(bytes.data(), length)) {
        cout << "read bad msg" << endl;
        return nv::message();
    }
    return m;
}
