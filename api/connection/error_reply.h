#pragma once
// The error reply that a session gives in the router's place to a request it
// refuses to send (too big, no random source): the waiting handler gets its answer
// at once instead of a time-out.
#include <stdint.h>

#include "api/message/message.h"

// Fills reply with an error reply (code, text) to request. False, and no reply, for
// anything but a request from one of our handlers that waits for a reply.
bool errorReplyTo(nv::message& request, uint32_t code, const char* text, nv::message& reply);
