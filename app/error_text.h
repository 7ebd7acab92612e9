#pragma once
// The words every failed router request is shown with.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"

// The router's own text when it sent one, else a short description of the code.
RUVELO_EXPORT string getErrorDescription(unsigned int code, string const& text);
// For an error reply: "operation - description (code & 0xFFF)" in text, true.
// False (text untouched) when the reply is not an error.
RUVELO_EXPORT bool formatErrorText(string const& operation, nv::message const& reply, string* text);

#define RUVELO_ERROR_TITLE "Halvenix RuVelo Error"
