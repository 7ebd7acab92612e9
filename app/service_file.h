#pragma once
// The loader of a service file: a relaxed-JSON array whose object elements are
// service descriptors, each turned into a registered service as soon as it has been
// read, so that a file of any size loads with the memory of its largest service.
#include "foundation/export.h"
#include "foundation/string.h"

// True when the file was read to its end without a syntax error (a file that ends
// inside an element keeps the services before it). Read as bytes: a 0x1A in a
// file is text like any other.
RUVELO_EXPORT bool loadServiceFile(const string& path);
