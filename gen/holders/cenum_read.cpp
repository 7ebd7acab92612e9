// readEnum: descriptor enum objects to CEnums.
#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/cenum_kinds.h"
#include "gen/holders/js_node.h"
#include "gen/holders/strtoul32.h"
#include "gen/js_parser.h"
#include "gen/predicate/predicate.h"

namespace {

// Declared ahead because innerOf and read call each other: an enumeration may wrap others that are
// descriptor nodes too.
CEnum* read(const JSNode* node, uint32_t depth);

bool isList(const JSNode* n)
{
    return n && (n->kind == JS_ARRAY || n->kind == JS_OBJECT);
}

// Returns a kept copy, because the node's own text dies with the parser's arena. A missing key and
// a value that is not a string both give null.
char* textOf(const JSNode* node, const char* key)
{
    const JSNode* v = node->find(key);
    return v ? v->dupText() : nullptr;
}

// Passes depth + 1 so that read can bound the nesting. Null when the key is missing or its node
// cannot be read; the callers build the outer enumeration around that null.
CEnum* innerOf(const JSNode* node, const char* key, uint32_t depth)
{
    const JSNode* v = node->find(key);
    return v ? read(v, depth + 1) : nullptr;
}

// A typed field id: the letter, then the field number in hexadecimal.
bool fieldOf(const JSNode* v, char letter, uint32_t* out)
{
    // On a mismatch *out stays untouched, so a caller's preset survives. The letter is
    // case-sensitive: with 'U', "U1F" gives 31 and "u1F" is refused.
    if (!v || v->kind != JS_STRING || v->value.text[0] != letter)
        return false;
    *out = v->idNumber();
    return true;
}

CEnum* readStatic(const JSNode* node)
{
    const JSNode* map = node->find("map");
    if (map && map->kind == JS_ARRAY) {
        std::vector<string> texts;
        // The first element that is not a string ends the list: ['a','b',3,'c'] gives two texts.
        for (const JSNode* c = map->value.child; c && c->kind == JS_STRING; c = c->next)
            texts.push_back(string(c->value.text));
        return new StaticListCEnum(texts);
    }
    if (map && map->kind == JS_OBJECT) {
        std::vector<std::pair<uint32_t, string>> entries;
        for (const JSNode* c = map->value.child; c; c = c->next) {
            // Unlike the array form, an unusable entry is skipped and reading goes on:
            // {'3':'x','4':'','7':'y'} gives (3, x) and (7, y).
            if (c->kind != JS_STRING || !c->value.text[0])
                continue;
            entries.push_back(std::make_pair(strtoul32(c->name, 10), string(c->value.text)));
        }
        return new StaticTableCEnum(entries);
    }
    cout << "bad static map" << endl;
    return nullptr;
}

CEnum* readFilter(const JSNode* node, uint32_t depth)
{
    std::vector<std::pair<uint32_t, Predicate*>> filters;
    const JSNode* list = node->find("filters");
    if (isList(list)) {
        for (const JSNode* c = list->value.child; c; c = c->next) {
            const JSNode* id = c->find("id");
            // Skipped before its predicate is read, so nothing is built for a filter without an
            // id. A filter with an id but no "pred" is kept with a null predicate.
            if (!id)
                continue;
            const JSNode* pred = c->find("pred");
            filters.push_back(
                std::make_pair((uint32_t)id->intValue(0), pred ? readPredicate(pred) : nullptr));
        }
    }
    return new FilterCEnum(innerOf(node, "values", depth), filters, textOf(node, "no"));
}

CEnum* readQuery(const JSNode* node)
{
    const JSNode* p = node->find("path");
    uint32_t* path = p && p->kind == JS_ARRAY ? p->toPath() : nullptr;
    // Without an array the path is just the terminator. It comes from newPath because QueryCEnum's
    // destructor hands it to freePath.
    if (!path) {
        path = newPath(1);
        path[0] = 0xFFFFFFFFu;
    }
    const JSNode* c = node->find("c");
    uint32_t command = c ? (uint32_t)c->intValue(0) : 0;
    // 0xFFFFFFFF stands for "no such field" and remains when fieldOf refuses the id; QueryEnum
    // then does not look for flags in the reply.
    uint32_t valuesId = 0xFFFFFFFFu, flagsId = 0xFFFFFFFFu;
    fieldOf(node->find("valuesid"), 'U', &valuesId);
    fieldOf(node->find("bvaluesid"), 'U', &flagsId);
    std::vector<QueryParam> params;
    const JSNode* list = node->find("params");
    if (isList(list)) {
        for (const JSNode* e = list->value.child; e; e = e->next) {
            QueryParam q;
            // Without a valid 'u' id there is no message field to carry the value, so the
            // parameter is dropped.
            if (!fieldOf(e->find("id"), 'u', &q.field))
                continue;
            const JSNode* name = e->find("name");
            // A parameter without a string name is unnamed: QueryEnum puts the object's own id in
            // its field.
            q.named = name && name->kind == JS_STRING;
            q.name = string(q.named ? name->value.text : "");
            params.push_back(q);
        }
    }
    return new QueryCEnum(params, path, command, valuesId, flagsId);
}

CEnum* read(const JSNode* node, uint32_t depth)
{
    // Bounds the recursion on deeply nested descriptors. Just the node that is too deep becomes
    // null; the enumerations around it are still made.
    if (depth > JSParser::kMaxDepth) {
        cout << "enum nested too deeply" << endl;
        return nullptr;
    }
    const JSNode* typeNode = node->typeNode();
    if (!typeNode) {
        cout << "node without type" << endl;
        return nullptr;
    }
    const char* type = typeNode->value.text;
    if (!strcmp(type, "static"))
        return readStatic(node);
    if (!strcmp(type, "defenum")) {
        const JSNode* id = node->find("defid");
        return new DefaultCEnum(innerOf(node, "values", depth), id ? (uint32_t)id->intValue(0) : 0,
                                textOf(node, "defname"));
    }
    if (!strcmp(type, "dynamic")) {
        const JSNode* p = node->find("path");
        uint32_t* path = p && p->kind == JS_ARRAY ? p->toPath() : nullptr;
        const JSNode* pred = node->find("pred");
        CEnum* e = new DynamicCEnum(path, pred ? readPredicate(pred) : nullptr);
        // DynamicCEnum has copied the ids it needs, so the path is freed here; RemapCEnum and
        // QueryCEnum keep theirs and must not have it freed.
        freePath(path);
        return e;
    }
    if (!strcmp(type, "pair")) {
        const JSNode* c = node->find("c");
        CEnum* first = nullptr;
        CEnum* second = nullptr;
        // The first two children are used and later ones ignored; a missing one leaves its side
        // null.
        if (isList(c)) {
            const JSNode* a = c->value.child;
            if (a) {
                first = read(a, depth + 1);
                if (a->next)
                    second = read(a->next, depth + 1);
            }
        }
        return new PairCEnum(first, second);
    }
    if (!strcmp(type, "enumfilter"))
        return readFilter(node, depth);
    if (!strcmp(type, "offsetenum"))
        return new OffsetCEnum(innerOf(node, "values", depth), textOf(node, "slot"));
    if (!strcmp(type, "remapenum")) {
        const JSNode* p = node->find("path");
        return new RemapCEnum(innerOf(node, "values", depth), textOf(node, "master"),
                              p && p->kind == JS_ARRAY ? p->toPath() : nullptr);
    }
    if (!strcmp(type, "queryenum"))
        return readQuery(node);
    if (!strcmp(type, "slotenum"))
        return new SlotCEnum(textOf(node, "values"), textOf(node, "names"));
    cout << "unknown enum " << type << endl;
    return nullptr;
}

}  // namespace

// Nesting is counted from 0 at the outermost node. Null comes back for a null node, a missing or
// unknown type, or a static enumeration without a usable map.
CEnum* readEnum(const JSNode* node)
{
    return node ? read(node, 0) : nullptr;
}
