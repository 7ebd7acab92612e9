#pragma once
// Where a form's validation error goes. The forms live below the application shell
// and may not reach its error box themselves: the shell puts its box here at start-up;
// until then (and in tests that install nothing) the caption and text go to the log.
#include "foundation/export.h"
#include "foundation/string.h"

typedef void (*FormErrorShower)(const string& caption, const string& text);
// Null restores the log.
RUVELO_EXPORT void setFormErrorShower(FormErrorShower shower);
RUVELO_EXPORT void showFormError(const string& caption, const string& text);
