/*
 * Turns the script node of a container into the matching container object. readContainer picks a
 * reader by the text of the node's type; each reader creates an untitled object, lets readTypeKeys
 * fill in the common keys, walks the children for the keys of its own kind and reads the slot list
 * last. Actions and queries have two lists: "request" describes what is sent, while "c" goes into
 * a separate reply type. Keys that a reader does not know are passed over silently.
 */
#include "gen/type/container_reader.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/assert.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot.h"
#include "gen/slots/slot_factory.h"
#include "gen/type/cmap.h"
#include "gen/type/containers.h"
#include "gen/type/slot_condition.h"

namespace {

// An exact, case-sensitive match. Neither text may be null, which is why the loops skip children
// without a name before they compare.
bool is(const char* key, const char* name)
{
    return strcmp(key, name) == 0;
}

// Replaces the text a field owns, so the field must start as null or as owned text. Of several
// equal keys the last one stays.
void take(char*& field, const JSNode* node)
{
    freeText(field);
    field = node->dupText();
}

// The last "c" of the container (a repeated key: the last one counts).
const JSNode* slotListOf(const JSNode* node)
{
    const JSNode* list = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next)
        if (k->name && is(k->name, "c"))
            list = k;
    return list;
}

// Slots and conditions of a list into another type than the container's own.
void addSlotsTo(CType* type, const JSNode* list)
{
    // A child can yield a slot, a condition or neither. The condition is looked at only when no
    // slot came back, and a child that gives neither is skipped.
    for (const JSNode* child = list ? list->firstChild() : nullptr; child; child = child->next) {
        SlotCondition* condition = nullptr;
        if (Slot* s = readSlot(child, &condition))
            type->add(*s);
        else if (condition)
            type->add(*condition);
    }
}

}  // namespace

CItem* readItem(const JSNode* node)
{
    CItem* item = new CItem(nullptr);
    readTypeKeys(item, node, false);
    // The flags record that a key was present, whatever its value, so the rule after the loop does
    // not depend on which of the two commands comes first.
    bool setGiven = false, getGiven = false;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (is(key, "autorefresh"))
            item->autorefresh = (uint32_t)k->intValue(0);
        else if (is(key, "autostart"))
            item->autostart = k->intValue(0) != 0;
        else if (is(key, "getcmd")) {
            item->getCommand = (uint32_t)k->intValue(-1);
            getGiven = true;
        } else if (is(key, "refreshfilter"))
            item->refreshFilter = (uint32_t)k->intValue(0);
        else if (is(key, "setcmd")) {
            item->setCommand = (uint32_t)k->intValue(-1);
            setGiven = true;
        }
    }
    // A set command of its own and no get command: the item is not read back.
    if (setGiven && !getGiven)
        item->getCommand = 0xFFFFFFFFu;
    readSlotList(item, slotListOf(node), node);
    return item;
}

// A setup has no keys of its own beyond the common ones, so only the slot list is left to read.
CSetup* readSetup(const JSNode* node)
{
    CSetup* setup = new CSetup(nullptr);
    readTypeKeys(setup, node, false);
    readSlotList(setup, slotListOf(node), node);
    return setup;
}

CAction* readAction(const JSNode* node)
{
    CAction* action = new CAction(nullptr);
    readTypeKeys(action, node, false);
    // Stays null when the node has no request; with several, the last one counts.
    const JSNode* request = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (is(key, "autorefresh"))
            action->pollInterval = (uint32_t)k->intValue(1000);
        else if (is(key, "autoclose"))
            action->autoclose = k->intValue(0) != 0;
        else if (is(key, "cancelcmd"))
            action->cancelCommand = (uint32_t)k->intValue(0xFE0011);
        else if (is(key, "nonpublic"))
            action->nonpublic = k->intValue(0) != 0;
        else if (is(key, "pollcmd"))
            action->pollCommand = (uint32_t)k->intValue(0xFE0010);
        else if (is(key, "request"))
            request = k;
        else if (is(key, "startcmd"))
            action->startCommand = (uint32_t)k->intValue(0xFE000F);
        else if (is(key, "uptime"))
            take(action->uptimeName, k);
    }
    // The slots under "c" describe the answer and go into replyType, while the action's own slots
    // come from the request. Swapping the two lists would send the reply's fields and try to read
    // the request's.
    addSlotsTo(&action->replyType, slotListOf(node));
    readSlotList(action, request, node);
    return action;
}

CQuery* readQuery(const JSNode* node)
{
    CQuery* query = new CQuery(nullptr);
    readTypeKeys(query, node, false);
    const JSNode* request = nullptr;
    char* genericText = nullptr;
    char* typeOnText = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (is(key, "autoclose"))
            query->autoclose = k->intValue(0) != 0;
        else if (is(key, "autoscroll"))
            query->autoscroll = k->intValue(0) != 0;
        else if (is(key, "autolimit"))
            query->autolimit = (uint32_t)k->intValue(0);
        else if (is(key, "autorefresh"))
            query->autorefresh = (uint32_t)k->intValue(1000);
        else if (is(key, "cancelcmd"))
            query->cancelCommand = (uint32_t)k->intValue(0xFE0011);
        else if (is(key, "generic"))
            take(genericText, k);
        else if (is(key, "getallcmd"))
            query->getAllCommand = (uint32_t)k->intValue(-1);
        else if (is(key, "nonpublic"))
            query->nonpublic = k->intValue(0) != 0;
        else if (is(key, "ordered"))
            query->ordered = k->intValue(0) != 0;
        else if (is(key, "refreshfilter"))
            query->refreshFilter = (uint32_t)k->intValue(0);
        else if (is(key, "request"))
            request = k;
        else if (is(key, "startcmd"))
            query->startCommand = (uint32_t)k->intValue(0xFE000F);
        else if (is(key, "status")) {
            // readSlot gets no place to return a condition, so only slots reach the status type.
            // Unlike "c" and "request", a repeated "status" adds to the slots already there.
            for (const JSNode* e = k->firstChild(); e; e = e->next)
                if (Slot* s = readSlot(e, nullptr))
                    query->statusType.add(*s);
        } else if (is(key, "typeon"))
            take(typeOnText, k);
    }
    addSlotsTo(&query->replyType, slotListOf(node));
    // The results are what gets split into subtypes, so the reply type is registered under the
    // generic name, not the query. Both keys are needed. generic makes its own copies, which is
    // why the texts can be freed right after.
    if (genericText && typeOnText)
        query->replyType.generic(genericText, typeOnText);
    freeText(genericText);
    freeText(typeOnText);
    readSlotList(query, request, node);

    // The name describes the results, not the request.
    CMap& results = query->replyType;
    // The common keys were read into the query, but its own slots are those of the request. A slot
    // given by name takes precedence over a slot pointer, and the settings are moved to the reply
    // type.
    if (query->nameSlotName)
        results.CType::name(query->nameText, query->nameSlotName, query->prefix);
    else if (query->nameSlot)
        results.CType::name(query->nameText, query->nameSlot, query->prefix);
    if (query->treeOnName)
        results.treeOn(query->treeOnName);
    if (query->iconOnName)
        results.CType::iconOn(query->iconOnName);
    // The query gives up these settings once they are moved. The fields are set to null below
    // because they would otherwise point at freed text; nameSlot is only cleared, since it refers
    // to a slot and not to owned text.
    freeText(query->nameText);
    freeText(query->nameSlotName);
    freeText(query->prefix);
    freeText(query->treeOnName);
    freeText(query->iconOnName);
    query->nameText = nullptr;
    query->nameSlotName = nullptr;
    query->nameSlot = nullptr;
    query->prefix = nullptr;
    query->treeOnName = nullptr;
    query->iconOnName = nullptr;
    return query;
}

// CTerminal is handled as a CDoit throughout, so both kinds take the same keys and differ only in
// the object created here.
CDoit* readDoit(const JSNode* node, bool terminal)
{
    CDoit* doit = terminal ? new CTerminal(nullptr) : new CDoit(nullptr);
    readTypeKeys(doit, node, false);
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (is(key, "autoreset"))
            doit->autoreset = k->intValue(0) != 0;
        else if (is(key, "cmd"))
            doit->command = k->intValue(-1);
        else if (is(key, "confirm"))
            take(doit->confirm, k);
        else if (is(key, "errorprefix"))
            take(doit->errorPrefix, k);
        else if (is(key, "progress"))
            take(doit->progress, k);
    }
    readSlotList(doit, slotListOf(node), node);
    return doit;
}

CAlias* readAlias(const JSNode* node)
{
    CAlias* alias = new CAlias(nullptr);
    readTypeKeys(alias, node, false);
    char* group = nullptr;
    char* open = nullptr;
    char* tab = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (is(key, "group"))
            take(group, k);
        else if (is(key, "link")) {
            // Clearing first makes a repeated "link" replace the earlier rules instead of adding
            // to them.
            alias->link.rules.clear();
            alias->link.rules.readAll(k);
        } else if (is(key, "open"))
            take(open, k);
        else if (is(key, "tab"))
            take(tab, k);
    }
    alias->link.openInPlace = true;
    // An alias names the service with "tab" and its container with "open".
    if (open && tab)
        alias->link.set(group, tab, open);
    freeText(group);
    freeText(open);
    freeText(tab);
    readSlotList(alias, slotListOf(node), node);
    return alias;
}

// Returns null for a missing node, a node without a type and an unknown type, so callers must
// check the result. Only the unknown type is logged. "doit" and "termopen" share one reader and
// differ in its flag.
CType* readContainer(const JSNode* node)
{
    const JSNode* type = node ? node->typeNode() : nullptr;
    if (!type)
        return nullptr;
    const char* text = type->value.text;
    if (is(text, "map"))
        return readMap(node);
    if (is(text, "item"))
        return readItem(node);
    if (is(text, "setup"))
        return readSetup(node);
    if (is(text, "action"))
        return readAction(node);
    if (is(text, "query"))
        return readQuery(node);
    if (is(text, "doit"))
        return readDoit(node, false);
    if (is(text, "termopen"))
        return readDoit(node, true);
    if (is(text, "alias"))
        return readAlias(node);
    cout << "unkown container type " << text << endl;
    assertLogged("gen/type", 2986);
    return nullptr;
}
