#pragma once
// The incremental push parser of descriptor documents (a relaxed JSON: bare or
// quoted keys, single or double quotes, unsigned decimal, octal and hex numbers,
// true and false, no null). Text is fed in chunks of any size as it is read; the
// tree is built in the parser's arena and dies with JSParser::release.
//
// A document nested deeper than JSParser::kMaxDepth containers is an error, so
// neither the parser nor a reader walking the tree can run out of stack.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"
#include "gen/holders/js_node.h"

// Block allocator of one document: nodes and texts are carved from chained heap
// blocks and all freed together. One token (a key or string text) may be built
// at a time, byte runs at a time, across chunks.
class RUVELO_EXPORT JSArena {
public:
    // What a block holds besides its 16-byte header: a whole block is one of the
    // heap's arena blocks.
    static const uint32_t kBlockBytes = (uint32_t)(kArenaBlockBytes - 16);

    JSArena();
    ~JSArena() { release(); }
    JSArena(const JSArena&) = delete;
    JSArena& operator=(const JSArena&) = delete;

    // Frees every block.
    void release();
    // Rounds the size up to a multiple of 4 (8 for nodes, see allocateNode).
    void* allocate(uint32_t size);
    JSNode* allocateNode();

    void beginToken() { token = cursor; }
    void appendToken(const char* bytes, uint32_t n)
    {
        if ((uint32_t)(end - cursor) < n)
            moveToken(n);
        for (uint32_t i = 0; i < n; ++i)
            cursor[i] = bytes[i];
        cursor += n;
    }
    void appendToken(char c)
    {
        if (cursor == end)
            moveToken(1);
        *cursor++ = c;
    }
    uint32_t tokenLength() const { return (uint32_t)(cursor - token); }
    // NUL-terminates and pads the token to a multiple of 4 and returns its text.
    const char* finishText();
    void discardToken() { cursor = token; }

private:
    struct Block {
        Block* next;   // usable bytes follow, 8-byte aligned
        size_t bytes;  // the whole block, header included, for the heap
    };
    char* addBlock(uint32_t size);
    // Chains a block with room for the token so far and n more bytes and moves the
    // token to its start.
    void moveToken(uint32_t n);

    Block* first;
    Block* current;
    char* cursor;
    char* end;
    char* token;
};

class RUVELO_EXPORT JSParser {
public:
    enum State : uint32_t {
        AFTER_BRACE = 0,    // just after "{"
        KEY = 1,            // expecting or reading a key
        VALUE = 2,          // expecting a value
        AFTER_BRACKET = 3,  // just after "["
        AFTER_VALUE = 4,
        SINGLE_QUOTED = 5,
        DOUBLE_QUOTED = 6,
        NUMBER = 7,
        LITERAL = 8,
        DONE = 9,
        FAILED = 10,
    };
    // Containers that may be open at once, the root not counted.
    static const uint32_t kMaxDepth = 256;

    JSParser();
    ~JSParser() { release(); }
    JSParser(const JSParser&) = delete;
    JSParser& operator=(const JSParser&) = delete;

    // Starts a new document: limit 1, state VALUE.
    void init();
    // Consumes the chunk from its start: returns its length when all of it was taken,
    // the bytes taken when the document became complete on the way (the rest is not
    // looked at; 0 when it already was), or -1 when the parser is (or was already)
    // in error at the start of a step. An empty chunk returns 0.
    int32_t feed(const char* bytes, uint32_t length);
    // The top-level value when the document is complete (DONE), else null.
    JSNode* result() const;
    // Completes a number or literal standing at the very end of the input (feeds
    // " " unless done), then returns result().
    JSNode* finish();
    // Frees the tree; every node of the document becomes invalid.
    void release();

    uint32_t state() const { return state_; }
    // Offset in the whole input of the byte at which the error was found.
    uint64_t errorOffset() const { return errorAt; }

    // A value completes the parse when no more than this many containers, the root
    // included, are open after it; 1 after init. Callers may change it between calls.
    uint32_t limit;

private:
    struct Frame {
        JSNode* node;
        JSNode** link;  // where the next child is linked
    };
    JSNode* makeNode(uint32_t kind);
    bool push(uint32_t kind);
    void pop();
    void complete() { state_ = stack.size() <= limit ? DONE : AFTER_VALUE; }
    bool endNumber();
    bool endLiteral();

    uint32_t state_;
    JSArena arena;
    const char* pendingKey;
    bool escape;
    // Key reading: 0 none yet, 1 bare key, '\'' or '"' quoted key being read,
    // 2 quoted key closed (the colon must come next).
    char keyMode;
    // The number being read: its value, base (0 after a lone first 0), digits of
    // a hex number, and whether it overflowed or holds a digit outside its base.
    uint64_t number;
    uint32_t numberBase;
    uint32_t hexDigits;
    bool numberOverflow;
    bool numberBad;
    // The literal being read (only its first letters matter).
    char literal[8];
    uint32_t literalLength;
    vector<Frame> stack;
    uint64_t consumed;  // bytes taken by earlier calls
    uint64_t errorAt;
};
