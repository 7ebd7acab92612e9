#pragma once
// A canonical text of a parsed document, for comparing trees: N<decimal> numbers,
// S"..." strings, {"key":value,...} objects and [...] arrays, with every byte
// outside printable ASCII (and " and \) written as \xHH. The document generator
// (make_documents.py) writes the same form from its own trees.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "gen/holders/js_node.h"

inline void jsDumpText(std::string& out, const char* text)
{
    out += '"';
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p >= 0x20 && *p <= 0x7E && *p != '"' && *p != '\\') {
            out += (char)*p;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", *p);
            out += hex;
        }
    }
    out += '"';
}

// Texts stop at their first NUL: a string holding a NUL byte dumps up to it, as
// every reader of the tree sees it.
inline void jsDump(std::string& out, const JSNode* n)
{
    if (!n) {
        out += "null";
        return;
    }
    switch (n->kind) {
    case JS_NUMBER:
        out += 'N';
        out += std::to_string((unsigned long long)n->value.number);
        break;
    case JS_STRING:
        out += 'S';
        jsDumpText(out, n->value.text);
        break;
    case JS_OBJECT:
    case JS_ARRAY:
        out += n->kind == JS_OBJECT ? '{' : '[';
        for (const JSNode* c = n->value.child; c; c = c->next) {
            if (c != n->value.child)
                out += ',';
            if (n->kind == JS_OBJECT) {
                jsDumpText(out, c->name ? c->name : "");
                out += ':';
            }
            jsDump(out, c);
        }
        out += n->kind == JS_OBJECT ? '}' : ']';
        break;
    default:
        out += "?";
        break;
    }
}

inline std::string jsDump(const JSNode* n)
{
    std::string out;
    jsDump(out, n);
    return out;
}
