#pragma once
// Texts from the router and from logs end their lines with a bare line feed; the
// system's edit controls break lines only at CR LF.
#include "foundation/export.h"
#include "foundation/string.h"

// Puts a carriage return before every line feed that does not already follow one
// (a line feed at the start included). CR LF pairs stay as they are.
RUVELO_EXPORT string convertLineFeeds(string const& text);
