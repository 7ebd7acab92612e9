#pragma once
// Reads a relaxed-JSON array one element at a time: the tree of an element is
// handed over as soon as the element is complete and freed before the next one is
// read, so a document of any size is read with the memory of its largest element,
// and each element is taken while its tree is still fresh in the caches.
#include <stdint.h>

#include "foundation/export.h"
#include "gen/js_parser.h"

class RUVELO_EXPORT JSElementReader {
public:
    enum Result : uint32_t {
        MORE = 0,      // the chunk was taken: feed the next one
        FINISHED = 1,  // the array closed with no element pending: the rest is not read
        FAILED = 2,    // a syntax error, or a top-level value that is not an array
    };
    // What is called with each element that is an object.
    typedef void (*Each)(const JSNode* element, void* context);

    JSElementReader();
    // Consumes one chunk: every object element completed in it goes to each. Other
    // elements (numbers, texts, arrays) are passed over.
    Result feed(const char* bytes, uint32_t length, Each each, void* context);

private:
    // A fresh parser that stands inside the top-level array, after an element.
    void restart();

    JSParser parser;
};
