// The common keys of every container descriptor and the slot-list step.
#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/icon_list.h"
#include "gen/holders/js_node.h"
#include "gen/holders/strtoul32.h"
#include "gen/slots/slot.h"
#include "gen/slots/slot_factory.h"
#include "gen/type/ctype.h"
#include "gen/type/predicate_seam.h"
#include "gen/type/slot_condition.h"

namespace {

// Replaces the old text, so a repeated key leaks nothing and the last one wins. The field must
// hold null or text that freeText() can release.
void take(char*& field, const JSNode* node)
{
    freeText(field);
    field = node->dupText();
}

void readColors(CType* type, const JSNode* list)
{
    if (list->kind != JS_ARRAY)
        return;
    for (const JSNode* e = list->firstChild(); e; e = e->next) {
        const JSNode* on = e->find("on");
        const JSNode* color = e->find("color");
        // The kind is tested before value.text is read. An entry lacking either key, or whose
        // colour does not start with '#', is skipped and the rest are still read.
        if (!on || !color || color->kind != JS_STRING || color->value.text[0] != '#')
            continue;
        // "#112233" parses to 0x112233 and is stored as 0x00332211.
        uint32_t v = strtoul32(color->value.text + 1, 16);
        // Descriptors write RRGGBB; a colour value is laid out 0x00BBGGRR.
        uint32_t rgb = ((v >> 16) & 0xFF) | (((v >> 8) & 0xFF) << 8) | ((v & 0xFF) << 16);
        // This copy is freed right after the call, so color() must not hold on to the pointer.
        char* name = on->dupText();
        type->color(name, (int)rgb);
        freeText(name);
    }
}

}  // namespace

void readSlotList(CType* type, const JSNode* list, const JSNode* container)
{
    // The count covers conditions as well as slots, so it is an upper bound for the slots to come.
    uint32_t count = 0;
    for (const JSNode* child = list ? list->firstChild() : nullptr; child; child = child->next)
        ++count;
    type->expectSlots(count);
    for (const JSNode* child = list ? list->firstChild() : nullptr; child; child = child->next) {
        // A child yields a slot or a condition; the condition comes back through the second
        // argument and is used when no slot was returned.
        SlotCondition* condition = nullptr;
        Slot* s = readSlot(child, &condition);
        if (s)
            type->add(*s);
        else if (condition)
            type->add(*condition);
    }
    // Runs after the loop above, so the list's slots are already in the type when alias() is
    // called.
    for (const JSNode* k = container ? container->firstChild() : nullptr; k; k = k->next) {
        if (k->name && keyIs(k->name, "alias") && k->kind == JS_STRING)
            type->alias(k->value.text);
    }
}

// Keys may come in any order, because the slot list is set aside and read last. Without
// withSlotList both the list and the aliases are left unread.
void readTypeKeys(CType* type, const JSNode* node, bool withSlotList)
{
    const JSNode* list = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "title")) {
            take(type->title, k);
        } else if (keyIs(key, "path")) {
            // A path the type does not own must not be freed, so ownsPath is checked before the
            // new one takes its place.
            if (type->ownsPath)
                freePath(type->path);
            type->path = k->toPath();
            type->ownsPath = true;
        } else if (keyIs(key, "hide")) {
            type->hidden = k->intValue(0) != 0;
        } else if (keyIs(key, "ro")) {
            type->readOnly = k->intValue(0) != 0;
        } else if (keyIs(key, "name")) {
            take(type->nameText, k);
        } else if (keyIs(key, "nameval")) {
            // An object describes the name slot inline and is added at once, ahead of the slots of
            // the list; other kinds give the name of a slot.
            if (k->kind == JS_OBJECT) {
                Slot* s = readSlot(k, nullptr);
                if (!s) {
                    cout << "unknown name slot" << endl;
                } else {
                    type->nameSlot = s;
                    type->add(*s);
                }
            } else {
                take(type->nameSlotName, k);
            }
        } else if (keyIs(key, "prefix")) {
            take(type->prefix, k);
        } else if (keyIs(key, "treeon")) {
            take(type->treeOnName, k);
        } else if (keyIs(key, "highlight")) {
            take(type->highlightName, k);
        } else if (keyIs(key, "pred")) {
            delete type->predicate;
            type->predicate = readPredicate(k);
        } else if (keyIs(key, "iconon")) {
            take(type->iconOnName, k);
        } else if (keyIs(key, "icons")) {
            // A later "icons" replaces an earlier one, as every repeated key does.
            delete type->iconList;
            type->iconList = new CIconList();
            type->iconList->read(k);
        } else if (keyIs(key, "colors")) {
            readColors(type, k);
        } else if (keyIs(key, "def")) {
            // The digits after 'm' are hex: "m10" gives 16, which dumpType() prints in decimal.
            // Other forms leave the field unchanged.
            if (k->kind == JS_STRING && k->value.text[0] == 'm')
                type->defaultsField = (int32_t)strtoul32(k->value.text + 1, 16);
        } else if (keyIs(key, "c")) {
            list = k;
        }
    }
    if (list && withSlotList)
        readSlotList(type, list, node);
}
