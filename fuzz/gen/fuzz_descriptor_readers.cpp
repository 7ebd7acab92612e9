// The readers of descriptor items on arbitrary documents: every object of the
// parsed tree is read as a predicate, an enumeration and a skin entry; what is
// made is evaluated, listed and dumped, then freed. Nothing may crash, read
// outside what it was given or leak.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "api/connection/looper.h"
#include "api/connection/proxy.h"
#include "fuzz/quiet_log.h"
#include "gen/holders/cenum.h"
#include "gen/js_parser.h"
#include "gen/predicate/predicate.h"
#include "gen/skin.h"
#include "tests/gen/descriptor_fixture.h"

namespace {

// Query enumerations send their command: the session drops it, and each query
// forgets its pending request when it goes.
struct DropProxy : IProxy {
    void send(nv::message&) override {}
    nv::message exportState() override { return nv::message(); }
    void importState(const nv::message&) override {}
    uint32_t getPeerId() override { return 0xFFFFFFFF; }
    void setPeerId(uint32_t) override {}
    void login(const string&, const string&, EventListener*) override {}
};

// An explicit stack replaces recursion, so a deeply nested document cannot exhaust the call stack.
// Each skin must be reachable by one path only, or it would be deleted twice.
void freeSkin(Skin* root)
{
    std::vector<Skin*> open{root};
    while (!open.empty()) {
        Skin* s = open.back();
        open.pop_back();
        for (auto& c : s->children)
            open.push_back(c.second);
        if (s->commands)
            open.push_back(s->commands);
        // Deleted only after its children and commands are on the stack, since both are read from
        // it.
        delete s;
    }
}

void exercise(const JSNode* node, FakeObject* object, FakeForm* form)
{
    std::unique_ptr<Predicate> p(readPredicate(node));
    if (p) {
        // The argument has to match what the predicate expects: the object or null when it takes
        // no value, a pointer to a number when it takes a u32. Predicates of other value kinds are
        // read but not evaluated.
        if (!p->argumentKind().hasValue())
            p->evaluate(p->takesObject() ? static_cast<void*>(object) : nullptr);
        uint32_t number = 1;
        if (p->argumentKind() == u32ValueKind())
            p->evaluate(&number);
    }
    std::unique_ptr<CEnum> e(readEnum(node));
    if (e) {
        vector<unsigned int> values;
        IEnum* all = e->get();
        if (all) {
            all->values(values);
            // The cap of 16 bounds the lookups per node, however many values the document lists.
            for (uint32_t i = 0; i < values.size() && i < 16; ++i) {
                string name;
                all->name(values[i], &name);
                all->getValueText(values[i]);
                all->isValueFlagged(values[i]);
            }
        }
        Reference<IEnum> mine(e->getFor(object, form));
        if (mine) {
            values.clear();
            mine->values(values);
            string name;
            // The value 1 is looked up whether or not the list holds it.
            mine->name(1, &name);
            mine->getValueText(1);
        }
    }
    Skin* skin = new Skin;
    skin->fill(node);
    skin->find("a");
    skin->enterScope("a");
    skin->find("b");
    skin->dump(0);
    freeSkin(skin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    static FakeType type;
    static bool once = false;
    // The type and the proxy outlive a single input, so they are set up on the first call only.
    // The one-letter keys are the slot names a document has to use to reach a field.
    if (!once) {
        once = true;
        type.slots["n"] = FAKE_SLOT(number, u32ValueKind());
        type.slots["t"] = FAKE_SLOT(text, ValueKind::text());
        type.slots["b"] = FAKE_SLOT(bytes, bytesValueKind());
        type.slots["l"] = FAKE_SLOT(list, u32VectorValueKind());
        type.slots["s"] = FAKE_SLOT(names, stringVectorValueKind());
        type.slots["f"] = FAKE_SLOT(flag, boolValueKind());
        setSlotFieldFinder(fakeFinder);
        getLooper()->setProxy(new DropProxy);
    }
    JSParser parser;
    parser.init();
    parser.feed((const char*)data, (uint32_t)size);
    const JSNode* root = parser.finish();
    if (!root)
        return 0;
    Reference<FakeObject> object(new FakeObject(&type, 7));
    object->rec.number = 3;
    object->rec.list.push_back(1);
    object->rec.names.push_back(string("one"));
    Reference<FakeForm> form(new FakeForm);
    form->add("n", 2);
    form->add("p", 5);
    // Every object and array of the tree, without recursion.
    std::vector<const JSNode*> open{root};
    uint32_t visited = 0;
    // The limit bounds the work per input; nodes still on the stack after 4096 visits are skipped.
    while (!open.empty() && visited < 4096) {
        const JSNode* n = open.back();
        open.pop_back();
        ++visited;
        // Arrays are walked only for what they contain. A scalar root is popped here too, but is
        // neither exercised nor followed by more nodes.
        if (n->kind == JS_OBJECT)
            exercise(n, object, form);
        for (const JSNode* c = n->firstChild(); c; c = c->next) {
            if (c->kind == JS_OBJECT || c->kind == JS_ARRAY)
                open.push_back(c);
        }
    }
    return 0;
}
