#include "gen/slots/slot_factory.h"

#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/js_parser.h"
#include "gen/slots/slot.h"
#include "gen/slots/slot_kinds.h"
#include "gen/type/slot_condition.h"

namespace {

// Compound kinds read their inner slots through here: how deep the reading is now.
uint32_t nesting = 0;

struct Nesting {
    Nesting() { ++nesting; }
    ~Nesting() { --nesting; }
};

}  // namespace

Slot* readSlot(const JSNode* node, SlotCondition** condition)
{
    // A tree deeper than any parsed document ends in an orderly refusal, not in the
    // end of the stack.
    if (nesting >= JSParser::kMaxDepth) {
        cout << "slot nested too deeply" << endl;
        return nullptr;
    }
    Nesting level;
    const JSNode* typeNode = node ? node->typeNode() : nullptr;
    if (!typeNode)
        return nullptr;
    const char* keyword = typeNode->value.text;
    if (keyIs(keyword, "cond")) {
        if (condition)
            *condition = readCondition(node);
        return nullptr;
    }
    if (keyIs(keyword, "networkmap"))
        return nullptr;
    const SlotKind* kind = findSlotKind(keyword);
    if (!kind) {
        cout << "unknown slot type " << keyword << endl;
        descriptorAssert("gen/slots", 12261);
        return nullptr;
    }
    if (!kind->make) {
        cout << "WARNING: slot type " << keyword << " is not supported yet" << endl;
        return nullptr;
    }
    return kind->make(node);
}
