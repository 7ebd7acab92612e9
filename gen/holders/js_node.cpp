/*
 * Answers typed questions about parsed nodes without changing them. A node of the wrong kind
 * yields a default, null or zero, so readers can chain lookups with few checks. Texts and paths
 * handed out are separate copies, while nodes returned still belong to the parser's arena.
 */
#include "gen/holders/js_node.h"

#include <stdlib.h>
#include <string.h>

#include "gen/holders/strtoul32.h"

int JSNode::intValue(int defaultValue) const
{
    // Going through uint32_t keeps the low 32 bits: 0xFFFFFFFF comes out as -1.
    return kind == JS_NUMBER ? (int)(uint32_t)value.number : defaultValue;
}

int64_t JSNode::int64Value(int64_t defaultValue) const
{
    return kind == JS_NUMBER ? (int64_t)value.number : defaultValue;
}

char* JSNode::dupText() const
{
    if (kind != JS_STRING)
        return nullptr;
    return keepText(value.text, strlen(value.text));
}

bool JSNode::valueIs(const char* text) const
{
    // Keywords are short words tried in chains, as keys are.
    return kind == JS_STRING && text && keyIs(value.text, text);
}

uint32_t JSNode::childCount() const
{
    uint32_t n = 0;
    for (JSNode* c = firstChild(); c; c = c->next)
        ++n;
    return n;
}

JSNode* JSNode::firstChild() const
{
    return kind == JS_OBJECT || kind == JS_ARRAY ? value.child : nullptr;
}

JSNode* JSNode::find(const char* key) const
{
    if (kind != JS_OBJECT || !key)
        return nullptr;
    for (JSNode* c = value.child; c; c = c->next) {
        // Array elements have no name, and the first of duplicate keys wins.
        if (c->name && keyIs(c->name, key))
            return c;
    }
    return nullptr;
}

JSNode* JSNode::typeNode() const
{
    JSNode* t = find("type");
    return t && t->kind == JS_STRING ? t : nullptr;
}

uint32_t* JSNode::toPath() const
{
    uint32_t n = childCount();
    // One more entry for the terminator: [3,7] becomes 3, 7, 0xFFFFFFFF.
    uint32_t* path = newPath((size_t)n + 1);
    if (!path)
        return nullptr;
    uint32_t i = 0;
    for (JSNode* c = firstChild(); c; c = c->next)
        path[i++] = (uint32_t)c->intValue(0);
    path[i] = 0xFFFFFFFFu;
    return path;
}

uint32_t* copyPath(const uint32_t* path)
{
    if (!path)
        return nullptr;
    size_t n = 0;
    while (path[n] != 0xFFFFFFFFu)
        ++n;
    uint32_t* copy = newPath(n + 1);
    if (copy)
        memcpy(copy, path, sizeof(uint32_t) * (n + 1));
    return copy;
}

bool JSNode::idLetterIs(char letter) const
{
    // The last test keeps an empty string from matching letter 0 through its terminator.
    return kind == JS_STRING && value.text[0] == letter && letter != 0;
}

uint32_t JSNode::idNumber() const
{
    if (kind != JS_STRING || value.text[0] == 0)
        return 0;
    return strtoul32(value.text + 1, 16);
}
