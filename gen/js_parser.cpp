/*
 * Turns relaxed JSON, fed in chunks, into a tree of nodes with a state machine that can stop and
 * resume at any byte. init must come first; feed then goes from state to state and keeps whatever
 * is half read in members. The stack holds the open containers, each with the place where its next
 * child is linked. Nodes and texts are cut from one arena at the same cursor, so a text must be
 * finished before a node is allocated. After each value, complete either ends the document or
 * waits for a comma or closer.
 */
#include "gen/js_parser.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/heap.h"
#include "foundation/stream.h"

namespace {
// The C locale's classes, on bytes: 0x80 and above belong to none of them.
inline bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
inline bool isLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}
inline bool isAlnum(unsigned char c)
{
    return isDigit(c) || isLower(c) || (c >= 'A' && c <= 'Z');
}
inline int hexValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

// ---- arena ------------------------------------------------------------------

JSArena::JSArena() : first(nullptr), current(nullptr), cursor(nullptr), end(nullptr), token(nullptr)
{}

void JSArena::release()
{
    Block* b = first;
    while (b) {
        Block* next = b->next;
        arenaBlockFree(b, b->bytes);
        b = next;
    }
    first = current = nullptr;
    cursor = end = token = nullptr;
}

char* JSArena::addBlock(uint32_t size)
{
    static_assert(sizeof(Block) + kBlockBytes == kArenaBlockBytes,
                  "a block of the usual size is an arena block");
    size_t bytes = sizeof(Block) + (size_t)size;
    Block* b = (Block*)arenaBlockAlloc(bytes);
    if (!b) {
        // As everywhere in the program, a heap that runs dry stops it.
        abortMessage = "JSArena::addBlock out of memory";
        cout << "ERROR: " << abortMessage << endl;
        crash();
    }
    b->next = nullptr;
    b->bytes = bytes;
    if (current)
        current->next = b;
    else
        first = b;
    current = b;
    cursor = (char*)(b + 1);
    end = cursor + size;
    return cursor;
}

void* JSArena::allocate(uint32_t size)
{
    // Rounds up: 5 becomes 8, while 0 stays 0, which lets init ask for a first block without using
    // any of it.
    size = (size + 3u) & ~3u;
    if (!current || (uint32_t)(end - cursor) < size)
        addBlock(size > kBlockBytes ? size : kBlockBytes);
    void* p = cursor;
    cursor += size;
    return p;
}

// The cursor stands on a multiple of 4 between allocations, because sizes and texts are padded, so
// one skip of 4 is enough to reach a multiple of 8.
JSNode* JSArena::allocateNode()
{
    // A node holds pointers and a 64-bit value: it starts on an 8-byte boundary.
    if (current && ((uintptr_t)cursor & 7u) && end - cursor >= 4)
        cursor += 4;
    return (JSNode*)allocate(sizeof(JSNode));  // a fresh block starts aligned
}

void JSArena::moveToken(uint32_t n)
{
    uint32_t length = tokenLength();
    // A long text that arrives in small pieces grows by doubling, so its copies stay
    // linear in its length and the abandoned blocks add up to less than the text.
    uint64_t need = (uint64_t)length + n;
    uint64_t size = need * 2 > kBlockBytes ? need * 2 : kBlockBytes;
    if (size > 0xFFFFFFF0u)
        size = need;
    const char* old = token;
    char* start = addBlock((uint32_t)size);
    if (length)
        memcpy(start, old, length);
    token = start;
    cursor = start + length;
}

const char* JSArena::finishText()
{
    // A length of 4 gets 4 NULs and a length of 5 gets 3, so the text is terminated in either case
    // and the cursor is back on a multiple of 4.
    uint32_t pad = 4 - (tokenLength() & 3u);  // 1 to 4 NULs
    static const char zeros[4] = {0, 0, 0, 0};
    appendToken(zeros, pad);
    // Read only after the padding, since appending it may move the token to another block.
    const char* text = token;
    token = cursor;
    return text;
}

// ---- parser -----------------------------------------------------------------

JSParser::JSParser()
    : limit(1), state_(FAILED), pendingKey(nullptr), escape(false), keyMode(0), number(0), numberBase(10),
      hexDigits(0), numberOverflow(false), numberBad(false), literalLength(0), consumed(0), errorAt(0)
{
    memset(literal, 0, sizeof(literal));
}

// Drops any earlier document, then puts the root at the bottom of the stack; the top-level value
// becomes its child. limit goes back to 1, so a caller that wants another one sets it afterwards.
void JSParser::init()
{
    release();
    arena.allocate(0);  // the first block
    pendingKey = nullptr;
    escape = false;
    keyMode = 0;
    limit = 1;
    consumed = 0;
    errorAt = 0;
    JSNode* root = arena.allocateNode();
    root->name = nullptr;
    root->next = nullptr;
    root->kind = JS_ROOT;
    root->value.child = nullptr;
    // The link points into the node, and nodes do not move, so it stays valid when the stack
    // grows.
    stack.push_back(Frame{root, &root->value.child});
    state_ = VALUE;
}

void JSParser::release()
{
    stack.clear();
    arena.release();
    pendingKey = nullptr;
    state_ = FAILED;
}

// With a limit above 1 the value returned may be a container that is still open, holding the
// children read so far.
JSNode* JSParser::result() const
{
    if (state_ != DONE || stack.empty())
        return nullptr;
    return stack[0].node->value.child;
}

JSNode* JSParser::finish()
{
    // The blank ends a pending number or literal without being taken; when a container or a quoted
    // text is still open, the document stays incomplete and the result is null.
    if (state_ != DONE)
        feed(" ", 1);
    return result();
}

JSNode* JSParser::makeNode(uint32_t kind)
{
    JSNode* n = arena.allocateNode();
    n->name = pendingKey;
    // Cleared so that the elements of an array do not inherit the name of the array.
    pendingKey = nullptr;
    n->next = nullptr;
    n->kind = kind;
    n->value.number = 0;
    Frame& top = stack.back();
    *top.link = n;
    top.link = &n->next;
    return n;
}

bool JSParser::push(uint32_t kind)
{
    // The stack also counts the root: with 256 containers open its size is 257, and the next one
    // is refused.
    if (stack.size() > kMaxDepth)
        return false;
    JSNode* n = makeNode(kind);
    stack.push_back(Frame{n, &n->value.child});
    return true;
}

// A closed container is a finished value of its parent, so the limit is compared with what remains
// open: with limit 1, only the root being left means DONE.
void JSParser::pop()
{
    stack.pop_back();
    complete();
}

// The collected digits as strtoull with base 0 reads them; false when it would not
// use all of them (a lone "0x", an 8 or 9 in an octal number).
bool JSParser::endNumber()
{
    if (numberBad || (numberBase == 16 && hexDigits == 0))
        return false;
    JSNode* n = makeNode(JS_NUMBER);
    n->value.number = numberOverflow ? 0xFFFFFFFFFFFFFFFFull : number;
    complete();
    return true;
}

// The length is compared as well, so a longer word such as trueish is refused.
bool JSParser::endLiteral()
{
    uint64_t v;
    if (literalLength == 4 && memcmp(literal, "true", 4) == 0)
        v = 1;
    else if (literalLength == 5 && memcmp(literal, "false", 5) == 0)
        v = 0;
    else
        return false;
    JSNode* n = makeNode(JS_NUMBER);
    n->value.number = v;
    complete();
    return true;
}

int32_t JSParser::feed(const char* bytes, uint32_t length)
{
    // Callers feed file blocks of a few kilobytes; the count must fit the result.
    if (length > 0x7FFFFFFFu)
        length = 0x7FFFFFFFu;
    const unsigned char* p = (const unsigned char*)bytes;
    const unsigned char* e = p + length;
    const unsigned char* const start = p;
    // Each turn works on one state until it changes or the chunk ends; a break out of the switch
    // leads to the next turn, and a half-read item waits in the members for the next call.
    while (p < e) {
        switch (state_) {
        case DONE:
            consumed += (uint64_t)(p - start);
            return (int32_t)(p - start);
        case FAILED:
            consumed += (uint64_t)(p - start);
            return -1;

        case AFTER_BRACE:
            while (p < e && isBlank(*p))
                ++p;
            if (p == e)
                break;
            if (*p == '}') {
                ++p;
                pop();
            } else {
                // The byte is not taken, so KEY looks at it again. After a comma the state is KEY
                // directly, which is why {a:1,} is refused while {} is accepted.
                state_ = KEY;
                keyMode = 0;
            }
            break;

        case KEY:
            if (keyMode == 0) {
                while (p < e && isBlank(*p))
                    ++p;
                if (p == e)
                    break;
                if (*p == '\'' || *p == '"') {
                    // The quote itself serves as the mode and tells later which character closes
                    // the key; both quotes have codes above 2.
                    keyMode = (char)*p++;
                } else if (isAlnum(*p)) {
                    keyMode = 1;
                } else {
                    goto fail;  // no key: a colon, a closer after a comma, anything else
                }
                arena.beginToken();
            }
            if (keyMode == 1) {
                const unsigned char* run = p;
                while (p < e && isAlnum(*p))
                    ++p;
                arena.appendToken((const char*)run, (uint32_t)(p - run));
                if (p == e)
                    break;  // a bare key may go on in the next chunk
                keyMode = 2;
            } else if (keyMode != 2) {
                // A quoted key: no escapes; it may span chunks (file blocks cut anywhere).
                const unsigned char* run = p;
                while (p < e && *p != (unsigned char)keyMode)
                    ++p;
                arena.appendToken((const char*)run, (uint32_t)(p - run));
                if (p == e)
                    break;
                if (arena.tokenLength() == 0)
                    goto fail;  // an empty key
                ++p;            // the closing quote
                keyMode = 2;
                if (p == e)
                    break;
            }
            // No blank is skipped before the colon: a:1 is read, while a :1 fails.
            if (*p != ':')
                goto fail;
            ++p;
            pendingKey = arena.finishText();
            keyMode = 0;
            state_ = VALUE;
            break;

        case VALUE:
            while (p < e && isBlank(*p))
                ++p;
            if (p == e)
                break;
            switch (*p) {
            case '{':
                if (!push(JS_OBJECT))
                    goto fail;
                state_ = AFTER_BRACE;
                break;
            case '[':
                if (!push(JS_ARRAY))
                    goto fail;
                state_ = AFTER_BRACKET;
                break;
            case '\'':
            case '"':
                arena.beginToken();
                escape = false;
                state_ = *p == '\'' ? SINGLE_QUOTED : DOUBLE_QUOTED;
                break;
            case 't':
            case 'f':
                // The first letter is stored here and LITERAL collects the rest; a word with
                // another first letter, such as null, fails in the default case.
                literal[0] = (char)*p;
                literalLength = 1;
                state_ = LITERAL;
                break;
            default:
                if (!isDigit(*p))
                    goto fail;
                number = (uint64_t)(*p - '0');
                // Base 0 means undecided: the next character makes the number hex after an x or
                // octal after a digit, or ends the plain 0.
                numberBase = *p == '0' ? 0 : 10;
                hexDigits = 0;
                numberOverflow = false;
                numberBad = false;
                state_ = NUMBER;
                break;
            }
            ++p;
            break;

        case AFTER_BRACKET:
            while (p < e && isBlank(*p))
                ++p;
            if (p == e)
                break;
            if (*p == ']') {
                ++p;
                pop();
            } else {
                state_ = VALUE;
            }
            break;

        case AFTER_VALUE: {
            while (p < e && isBlank(*p))
                ++p;
            if (p == e)
                break;
            uint32_t kind = stack.back().node->kind;
            if (kind == JS_OBJECT && *p == '}') {
                // This may set DONE; the closer is still taken below, so the next turn stops just
                // after it.
                pop();
            } else if (kind == JS_OBJECT && *p == ',') {
                state_ = KEY;
                keyMode = 0;
            } else if (kind == JS_ARRAY && *p == ']') {
                pop();
            } else if (kind == JS_ARRAY && *p == ',') {
                state_ = VALUE;
            } else {
                goto fail;
            }
            ++p;
            break;
        }

        case SINGLE_QUOTED:
        case DOUBLE_QUOTED: {
            unsigned char quote = state_ == SINGLE_QUOTED ? '\'' : '"';
            while (p < e) {
                // Kept in a member because a chunk may end right after the backslash.
                if (escape) {
                    char c = (char)*p++;
                    // Any other escaped character stands for itself, which is how the closing
                    // quote and the backslash get into a text.
                    if (c == 'n')
                        c = '\n';
                    else if (c == 'r')
                        c = '\r';
                    else if (c == 't')
                        c = '\t';
                    arena.appendToken(c);
                    escape = false;
                    continue;
                }
                const unsigned char* run = p;
                while (p < e && *p != quote && *p != '\\')
                    ++p;
                arena.appendToken((const char*)run, (uint32_t)(p - run));
                if (p == e)
                    break;
                if (*p == '\\') {
                    escape = true;
                    ++p;
                    continue;
                }
                ++p;  // the closing quote
                // Finished before makeNode, because the node is cut from the arena at the same
                // cursor.
                const char* text = arena.finishText();
                JSNode* n = makeNode(JS_STRING);
                n->value.text = text;
                complete();
                break;
            }
            break;
        }

        case NUMBER:
            while (p < e) {
                unsigned char c = *p;
                if (numberBase == 0) {  // after a first 0
                    if (c == 'x' || c == 'X') {
                        numberBase = 16;
                        ++p;
                        continue;
                    }
                    if (!isDigit(c))
                        break;
                    numberBase = 8;
                }
                uint32_t d;
                if (numberBase == 16) {
                    int h = hexValue(c);
                    if (h < 0)
                        break;
                    d = (uint32_t)h;
                    ++hexDigits;
                } else {
                    if (!isDigit(c))
                        break;
                    d = (uint32_t)(c - '0');
                    // Reading goes on after a wrong digit, so 089 is collected to its end and then
                    // refused by endNumber.
                    if (d >= numberBase)
                        numberBad = true;
                }
                // Checked before multiplying, since the product itself would wrap. In base 10,
                // 1844674407370955161 may still take a 5, which gives the largest 64-bit value,
                // but not a 6.
                uint64_t limitBefore = (0xFFFFFFFFFFFFFFFFull - d) / numberBase;
                if (number > limitBefore)
                    numberOverflow = true;
                else
                    number = number * numberBase + d;
                ++p;
            }
            if (p == e)
                break;  // the number may go on in the next chunk
            // The byte that ended the number is not taken: AFTER_VALUE judges it, or it stays
            // unread when the document is done.
            if (!endNumber())
                goto fail;
            break;

        case LITERAL:
            while (p < e && isLower(*p)) {
                if (literalLength < sizeof(literal))
                    literal[literalLength] = (char)*p;
                ++literalLength;
                if (literalLength > 1000)
                    literalLength = 1000;  // long runs are wrong anyway; keep the count small
                ++p;
            }
            if (p == e)
                break;
            if (!endLiteral())
                goto fail;
            break;
        }
        continue;
    fail:
        // consumed covers only earlier calls, so adding the position in this chunk gives the
        // offset in the whole input. The offending byte is still unread, so the loop turns once
        // more and the FAILED case returns -1.
        errorAt = consumed + (uint64_t)(p - start);
        state_ = FAILED;
    }
    consumed += (uint64_t)(p - start);
    return (int32_t)(p - start);
}
