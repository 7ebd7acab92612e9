#pragma once
// Handing a start message to a new copy of the program: the parent starts the
// child with the command line "ruvelo -" and writes, on the child's standard input,
// a u32 length (little-endian) followed by the flattened message, then closes the
// pipe. A message may carry a logged-in connection whose socket the child inherits.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"

// Where the child reads the stream from (standard input in the program).
class RUVELO_EXPORT IHandoffInput {
public:
    virtual ~IHandoffInput() {}
    // One read of up to length bytes. False on failure with the system's code in
    // error; true with got = 0 at the end of the stream.
    virtual bool read(void* buffer, uint32_t length, uint32_t* got, uint32_t* error) = 0;
};

// The largest message a child accepts; a longer announcement is refused before
// anything is allocated for it.
const uint32_t kMaxHandoffBytes = 64u << 20;

// The start message, or an empty one on any failure (logged).
RUVELO_EXPORT nv::message readHandoffFrom(IHandoffInput& input);
