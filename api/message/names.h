#pragma once
// Display names of message keys and values, for the text dump of a message.
#include <stdint.h>

#include "foundation/export.h"

// The name of a field key ("SYS_CMD", "std::28", "system::5"); only bits 0-23
// count. The text lives in a static buffer until the next call.
RUVELO_EXPORT const char* fieldName(uint32_t key);
// The name of a u32 value of the field with that key ("CMD_GETALL",
// "ERROR_TIMEOUT"), else its decimal, hexadecimal and dotted forms. The text
// lives in a static buffer until the next call.
RUVELO_EXPORT const char* valueName(uint32_t key, uint32_t value);
