#include "gen/type/container_reader.h"

#include <string.h>

#include "foundation/assert.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/type/cmap.h"

namespace {

// Kinds the descriptor language names; each gets its reader as it is built.
const char* const kKnownKinds[] = {"item", "setup", "action", "query", "doit", "termopen", "alias"};

}  // namespace

CType* readContainer(const JSNode* node)
{
    const JSNode* type = node ? node->typeNode() : nullptr;
    if (!type)
        return nullptr;
    const char* text = type->value.text;
    if (strcmp(text, "map") == 0)
        return readMap(node);
    for (const char* kind : kKnownKinds)
        if (strcmp(text, kind) == 0) {
            cout << "WARNING: container type " << text << " is not supported yet" << endl;
            return nullptr;
        }
    cout << "unkown container type " << text << endl;
    assertLogged("gen/type", 2986);
    return nullptr;
}
