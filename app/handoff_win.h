#pragma once
// The Windows side of the hand-off: starting a child copy with a pipe on its
// standard input, reading the start message there, and handing the current
// logged-in session to a child.
#include <windows.h>

#include "api/message/message.h"
#include "foundation/export.h"

// Starts this program as "ruvelo -" and writes the message to it; true when the child
// started (even when writing to it failed).
RUVELO_EXPORT bool startChildSession(const nv::message& start);
// The same with another program (tests); process, when not null, receives the
// child's process handle for the caller to close.
RUVELO_EXPORT bool startChildProgram(const char* program, const nv::message& start, HANDLE* process);
// The same, with a hook that may add to the message once the child's process id is
// known (before the message is written).
typedef void (*ChildStartHook)(DWORD childId, nv::message& start, void* data);
RUVELO_EXPORT bool startChildWith(const char* program, const nv::message& start, HANDLE* process,
                                  ChildStartHook hook, void* data);
// The start message on standard input; empty on any failure.
RUVELO_EXPORT nv::message readHandoffMessage();

// Adds the current connection, the session layer's state and the legacy flag to the
// start message, lets go of the connection's socket events, starts the child and
// closes only this process's handle of the socket, so that the child, which
// inherited the socket, keeps it and every byte the router sends from now on.
// program null: this program. False when the child did not start.
RUVELO_EXPORT bool handOffSession(nv::message& start, const char* program, HANDLE* process);
