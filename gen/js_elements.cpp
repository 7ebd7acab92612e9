#include "gen/js_elements.h"

JSElementReader::JSElementReader()
{
    parser.init();
    // The parse stops after each complete element of the top-level array.
    parser.limit = 2;
}

void JSElementReader::restart()
{
    parser.release();
    parser.init();
    parser.feed("[[]", 3);
    parser.limit = 2;
}

JSElementReader::Result JSElementReader::feed(const char* bytes, uint32_t length, Each each, void* context)
{
    uint32_t offset = 0;
    // Where the parser was last made fresh in this chunk, so that one that takes no
    // byte at all is an error rather than a loop.
    uint32_t restartedAt = UINT32_MAX;
    while (offset < length) {
        int32_t n = parser.feed(bytes + offset, length - offset);
        if (n < 0)
            return FAILED;
        offset += (uint32_t)n;
        const JSNode* top = parser.result();
        if (!top)
            return offset < length ? FAILED : MORE;
        // A number or literal that ended the last chunk is completed by the first
        // byte of this one, which it does not take: the element is whole all the
        // same. The fresh parser below takes that byte, or refuses it.
        if (n == 0 && restartedAt == offset)
            return FAILED;
        if (top->kind != JS_ARRAY)
            return FAILED;
        // "[]", or the array closed right after the last element.
        if (!top->value.child)
            return FINISHED;
        for (const JSNode* c = top->value.child; c; c = c->next)
            if (c->kind == JS_OBJECT)
                each(c, context);
        restart();
        restartedAt = offset;
    }
    return MORE;
}
