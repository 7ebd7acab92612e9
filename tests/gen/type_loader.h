#pragma once
// Types from a descriptor fixture: the document is an array of container objects,
// each read with the common container keys and resolved in order. The fixture key
// "inherit" (not part of the descriptor language) names the title of an earlier
// type to inherit from, so inheritance can be written down too.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gen/js_parser.h"
#include "gen/type/cmap.h"
#include "gen/type/container_reader.h"
#include "gen/type/ctype.h"

struct LoadedTypes {
    std::vector<std::unique_ptr<CType>> types;
    std::vector<CMap*> maps;  // beside types: the map container, or null
    bool parsed = false;

    // Children go before the parents they read.
    ~LoadedTypes()
    {
        while (!types.empty())
            types.pop_back();
        maps.clear();
    }

    CType* byTitle(const char* title) const
    {
        for (const auto& t : types)
            if (t->title && !strcmp(t->title, title))
                return t.get();
        return nullptr;
    }
};

inline void loadTypes(LoadedTypes& out, const char* text, size_t length)
{
    JSParser parser;
    parser.init();
    parser.feed(text, (uint32_t)length);
    JSNode* root = parser.finish();
    if (!root || root->kind != JS_ARRAY)
        return;
    out.parsed = true;
    for (const JSNode* n = root->firstChild(); n; n = n->next) {
        if (n->kind != JS_OBJECT)
            continue;
        // A container with a "type" goes through the container reader, its
        // "inherit" then the descriptor language's own.
        if (const JSNode* kind = n->typeNode()) {
            std::unique_ptr<CType> c(readContainer(n));
            if (!c)
                continue;
            c->resolve();
            out.maps.push_back(kind->valueIs("map") ? static_cast<CMap*>(c.get()) : nullptr);
            out.types.push_back(std::move(c));
            continue;
        }
        std::unique_ptr<CType> t(new CType());
        const JSNode* from = n->find("inherit");
        if (from && from->kind == JS_STRING) {
            if (CType* parent = out.byTitle(from->value.text))
                t->inherit(parent);
        }
        readTypeKeys(t.get(), n);
        t->resolve();
        out.maps.push_back(nullptr);
        out.types.push_back(std::move(t));
    }
}

inline bool readFile(const char* path, std::string& text)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return true;
}
