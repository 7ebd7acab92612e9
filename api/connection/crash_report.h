#pragma once
// The crash report: when the process is about to die of an unhandled processor
// exception, a plain-text account of the failure (exception, registers,
// version, back-trace, stack words, modules, code bytes) goes to the log, and
// to the router over the management connection open at that moment. The
// stack words stay in the local log: they may hold anything the program had in
// hand (passwords, keys), and the report travels unencrypted.
#include <stdint.h>

#include "foundation/export.h"

// Records the socket of the open management connection (all bits set: none).
RUVELO_EXPORT void setCrashSocket(uint64_t socket);
// All bits set when no connection is open.
RUVELO_EXPORT uint64_t getCrashSocket();
// Forgets the socket when it is the recorded one: the connection closed it or
// gave it up, and the handle may soon name another socket.
RUVELO_EXPORT void resetCrashSocket(uint64_t socket);

// Installs the crash filter as the process's unhandled-exception filter.
RUVELO_EXPORT void installCrashHandler();

#ifdef _WIN32
struct _EXCEPTION_POINTERS;
// Writes (and sends) the report; 1: the process ends after the filter.
RUVELO_EXPORT long __stdcall crashFilter(struct _EXCEPTION_POINTERS* exception);
#endif

// Padded hexadecimal: digits most significant first, leading zeros
// as "_" except the last of them, which is a space; the final digit is always
// a digit. Writes exactly digits characters (8 or 16) to out.
RUVELO_EXPORT void crashHex(uint64_t value, uint32_t digits, char* out);
