// The descriptor document parser on arbitrary bytes, cut into chunks at offsets
// the input itself chooses: it must never crash or read outside the chunks, the
// tree must be the same however the text is cut, and every node helper must be
// safe on every node of it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen/holders/icon_list.h"
#include "gen/js_elements.h"
#include "gen/js_parser.h"
#include "tests/gen/js_dump.h"

namespace {

struct Outcome {
    uint32_t state;
    std::string dump;
    uint64_t errorAt;
};

// Hands [data, data + size) to take in pieces of the sizes cuts gives (the rest in
// one), until take answers false; each piece is its own heap copy, so reading past a
// chunk's end is caught.
template <class Take>
void inPieces(const uint8_t* data, size_t size, const std::vector<size_t>& cuts, Take&& take)
{
    size_t at = 0;
    for (size_t i = 0; at < size; ++i) {
        size_t n = i < cuts.size() ? cuts[i] : size - at;
        if (n > size - at)
            n = size - at;
        std::vector<char> piece(data + at, data + at + n);
        if (!take(piece.data(), (uint32_t)n))
            break;
        at += n;
    }
}

Outcome run(const uint8_t* data, size_t size, const std::vector<size_t>& cuts, uint32_t limit)
{
    JSParser p;
    p.init();
    p.limit = limit;
    inPieces(data, size, cuts, [&](const char* piece, uint32_t n) {
        int32_t got = p.feed(piece, n);
        if (got > (int32_t)n || (got < 0 && p.state() != JSParser::FAILED))
            __builtin_trap();
        if (got >= 0 && got < (int32_t)n && p.state() != JSParser::DONE)
            __builtin_trap();  // only a complete document leaves bytes behind
        return got == (int32_t)n;
    });
    JSNode* r = p.finish();
    Outcome o{p.state(), r ? jsDump(r) : std::string(), p.errorOffset()};
    // Every helper on every node, walked without recursion.
    std::vector<JSNode*> todo;
    if (r)
        todo.push_back(r);
    while (!todo.empty()) {
        JSNode* n = todo.back();
        todo.pop_back();
        n->intValue(0);
        n->int64Value(0);
        freeText(n->dupText());
        n->valueIs("x");
        n->childCount();
        n->find("type");
        n->typeNode();
        freePath(n->toPath());
        n->idLetterIs('u');
        n->idNumber();
        CIconList icons;
        icons.read(n);
        icons.get(0);
        for (JSNode* c = n->firstChild(); c; c = c->next)
            todo.push_back(c);
    }
    return o;
}

// The service loader's way: the object elements of a top-level array one at a time,
// each dumped while its tree lives, and how the reading ended.
std::string elements(const uint8_t* data, size_t size, const std::vector<size_t>& cuts)
{
    JSElementReader reader;
    std::string out;
    JSElementReader::Result result = JSElementReader::MORE;
    inPieces(data, size, cuts, [&](const char* piece, uint32_t n) {
        result = reader.feed(
            piece, n,
            [](const JSNode* element, void* context) {
                if (element->kind != JS_OBJECT)
                    __builtin_trap();
                *static_cast<std::string*>(context) += jsDump(element) + "\n";
            },
            &out);
        return result == JSElementReader::MORE;
    });
    return out + std::to_string(result);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x10000)
        return 0;
    // The first two bytes choose the chunk sizes; the rest is the document.
    uint32_t seed = data[0] | (uint32_t)data[1] << 8;
    data += 2;
    size -= 2;
    Outcome whole = run(data, size, {}, 1);
    std::vector<size_t> cuts;
    for (size_t left = size; left;) {
        seed = seed * 1103515245u + 12345u;
        size_t n = (seed >> 16) % 9;  // empty chunks too
        cuts.push_back(n);
        left -= n < left ? n : left;
    }
    Outcome pieces = run(data, size, cuts, 1);
    if (whole.state != pieces.state || whole.dump != pieces.dump)
        __builtin_trap();
    if (whole.state == JSParser::FAILED && whole.errorAt != pieces.errorAt)
        __builtin_trap();
    // One element of a top-level array at a time, as service files are read: the
    // same elements and the same end however the text is cut.
    run(data, size, cuts, 2);
    if (elements(data, size, {}) != elements(data, size, cuts))
        __builtin_trap();
    return 0;
}
