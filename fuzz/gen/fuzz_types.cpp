// Descriptor types from arbitrary input: the bytes up to the first NUL are a
// descriptor document (an array of containers, or one container), read with the
// common container keys and slot lists and resolved, with every type after the
// first inheriting from the one before when the input says so; the bytes after the
// NUL are a message in its byte form, unpacked into a new object of every type,
// packed back, and unpacked again. Containers with a "type" go through the container
// reader: map containers, their generic types and subtypes; the message then also
// picks a subtype, and every map's columns show the object. Each object made of the
// message is then used as the program uses it: copied slot by slot into a second
// object, every slot's text, a form filled with its fields (the host build's stand-in
// views, loaded and committed), the type's table columns, every condition tested, and
// every link's set rules run from it into the second object. Nothing may crash, leak
// or read outside a value.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "api/message/message.h"
#include "fuzz/quiet_log.h"
#include "gen/js_parser.h"
#include "gen/type/cmap.h"
#include "gen/type/container_reader.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "gen/type/slot_condition.h"
#include "gen/type/type_dump.h"
#include "gen/slots/action_kinds.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/recording_pane.h"

namespace {

// What the program does with an object of a type once the router filled it.
void useObject(CType* t, DescriptorObject* o)
{
    DescriptorObject* other = t->createObject();
    if (!other)
        return;
    other->retain();
    for (Slot* s : t->slots) {
        if (!s)
            continue;
        s->copy(other->record(), o->record());
        s->valueText(o->record());
    }
    {
        RecordedForm form;
        t->fillForm(nullptr, &form, o, false);
        for (auto& v : form.views) {
            if (!v)
                continue;
            v->load();
            v->commit();
        }
    }
    RecordingPane pane;
    t->addColumns(nullptr, &pane);
    for (const RecordingPane::Column& c : pane.columns) {
        if (c.source != 0)
            continue;  // it reads another map's object of the row, which the table looks up
        c.renderer->getText(o);
        c.renderer->less(o, other);
    }
    for (SlotCondition* c : t->conditions) {
        if (!c)
            continue;
        c->holds(o->record());
        c->hiddenBy(o->record());
        c->readOnlyBy(o->record());
    }
    for (Slot* s : t->slots)
        if (SContextMenu* link = dynamic_cast<SContextMenu*>(s))
            applySetRules(link->rules, t, o, other, nullptr);
    other->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    size_t textSize = nul ? (size_t)(nul - data) : size;
    JSParser parser;
    parser.init();
    parser.feed(reinterpret_cast<const char*>(data), (uint32_t)textSize);
    JSNode* root = parser.finish();
    if (!root)
        return 0;
    std::vector<const JSNode*> containers;
    if (root->kind == JS_ARRAY) {
        for (const JSNode* n = root->firstChild(); n && containers.size() < 16; n = n->next)
            containers.push_back(n);
    } else {
        containers.push_back(root);
    }
    std::vector<std::unique_ptr<CType>> types;
    std::vector<CMap*> maps;
    for (const JSNode* n : containers) {
        if (const JSNode* kind = n->typeNode()) {
            std::unique_ptr<CType> c(readContainer(n));
            if (!c)
                continue;
            c->resolve();
            dumpType(c.get());
            if (kind->valueIs("map")) {
                dumpMap(static_cast<CMap*>(c.get()));
                maps.push_back(static_cast<CMap*>(c.get()));
            }
            types.push_back(std::move(c));
            continue;
        }
        std::unique_ptr<CType> t(new CType());
        const JSNode* inherit = n->find("inherit");
        if (inherit && !types.empty())
            t->inherit(types.back().get());
        readTypeKeys(t.get(), n);
        t->resolve();
        dumpType(t.get());
        types.push_back(std::move(t));
    }
    nv::message in = nul ? nv::message(nul + 1, data + size) : nv::message();
    for (const auto& t : types) {
        DescriptorObject* o = t->createObject();
        o->retain();
        o->toString();
        o->getName();
        o->getAlias();
        o->getColor();
        o->getAttrs();
        o->getParentID();
        t->isReadOnly(o);
        if (t->packer) {
            t->packer->unpack(in, o);
            nv::message out;
            t->packer->pack(out, o);
            t->packer->unpack(out, o);
        }
        useObject(t.get(), o);
        o->setToDefaults();
        o->release();
    }
    for (CMap* m : maps) {
        if (!m->getFactory())
            continue;
        Reference<IObject> o(m->getFactory()->create(in));
        o->unpackFrom(in);
        o->getSubtype();
        for (CMap* other : maps)
            other->acceptsObject(o.get());
        vector<IObjectFactory::Subtype> kinds;
        m->getFactory()->listSubtypes(kinds);
        RecordingPane pane;
        m->addColumns(nullptr, &pane);
        for (const RecordingPane::Column& c : pane.columns) {
            if (c.source != 0)
                continue;  // as above: another map's object of the row
            c.renderer->getText(o.get());
            c.renderer->less(o.get(), o.get());
        }
    }
    while (!types.empty())
        types.pop_back();  // children before their parents
    return 0;
}
