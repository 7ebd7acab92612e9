#pragma once
// What the predicate, enumeration and skin tests share: documents parsed from
// text, objects of fake types whose slots lie at known offsets of a record, and the
// router facts of a login set for the length of a test.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/connection/login_info.h"
#include "api/object/object.h"
#include "gen/holders/slot_field.h"
#include "foundation/enum.h"
#include "foundation/listener_list.h"
#include "gen/holders/slot_views.h"
#include "gen/js_parser.h"
#include "vuz/view/view.h"

// One parsed document; its nodes live as long as the Doc.
class Doc {
public:
    explicit Doc(const char* text)
    {
        parser.init();
        parser.feed(text, (uint32_t)strlen(text));
        root = parser.finish();
    }
    JSNode* root;

private:
    JSParser parser;
};

// A type is a table of slot names; the test's finder reads it.
struct FakeType {
    std::map<std::string, SlotField> slots;
    CType* asCType() { return reinterpret_cast<CType*>(this); }
};

inline bool fakeFinder(CType* type, const char* name, SlotField* out)
{
    FakeType* t = reinterpret_cast<FakeType*>(type);
    auto it = t->slots.find(name);
    if (it == t->slots.end())
        return false;
    *out = it->second;
    return true;
}

// The record of every fake object: one field of each kind the readers know.
struct FakeRecord {
    unsigned char flag = 0;
    uint32_t number = 0;
    uint32_t other = 0;
    string text;
    vector<unsigned char> bytes;
    vector<unsigned int> list;
    vector<string> names;
};

// The slots of a fake type: names at fields of FakeRecord.
#define FAKE_SLOT(field, kind)                       \
    SlotField                                        \
    {                                                \
        (uint32_t) offsetof(FakeRecord, field), kind \
    }

class FakeObject : public IObject {
public:
    explicit FakeObject(FakeType* type, uint32_t id = 0xFFFFFFFF) : type(type) { setID(id); }
    IPacker* getPacker() override { return nullptr; }
    void* record() override { return &rec; }
    CType* getCType() override { return type ? type->asCType() : nullptr; }
    FakeType* type;
    FakeRecord rec;
};

// Login facts for one test, put back afterwards.
class LoginFacts {
public:
    LoginFacts()
        : savedCaps(qsCaps), savedFeatures(boardFeatures), savedPwd(hasPwd), savedName(boardName),
          savedFamily(boardFamily), savedArch(boardArch), savedDaughter(daughter)
    {}
    ~LoginFacts()
    {
        qsCaps = savedCaps;
        boardFeatures = savedFeatures;
        hasPwd = savedPwd;
        boardName = savedName;
        boardFamily = savedFamily;
        boardArch = savedArch;
        daughter = savedDaughter;
    }

private:
    uint32_t savedCaps;
    vector<unsigned int> savedFeatures;
    bool savedPwd;
    string savedName, savedFamily, savedArch, savedDaughter;
};

// A chain of objects nested far deeper than the parser allows, built by hand:
// each level is {type: <type>, <key>: <next level>}, the last {type: <leaf>}.
class DeepChain {
public:
    DeepChain(uint32_t levels, const char* type, const char* key, const char* leaf)
    {
        nodes.resize(2 * (size_t)levels + 2);
        JSNode* next = nullptr;
        for (uint32_t i = 0; i <= levels; ++i) {
            JSNode* object = &nodes[2 * (size_t)i];
            JSNode* typeNode = &nodes[2 * (size_t)i + 1];
            *typeNode = JSNode{"type", nullptr, JS_STRING, {0}};
            typeNode->value.text = i == 0 ? leaf : type;
            *object = JSNode{i == levels ? nullptr : key, nullptr, JS_OBJECT, {0}};
            object->value.child = typeNode;
            if (next)
                typeNode->next = next;
            next = object;
        }
        top = next;
        top->name = nullptr;
    }
    JSNode* top;

private:
    std::vector<JSNode> nodes;
};

// A live value of a form: a 32-bit number whose changes are announced.
class FakeValue : public IValue {
public:
    explicit FakeValue(uint32_t v) : number(v) {}
    void* value() override { return &number; }
    void addListener(EventListener* l) override { listeners.push_back(l); }
    void removeListener(EventListener* l) override
    {
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].get() == l) {
                listeners.erase(listeners.begin() + i);
                return;
            }
        }
    }
    void set(uint32_t v)
    {
        number = v;
        Reference<IEvent> e(createEvent());
        std::vector<Reference<EventListener>> now = listeners;
        for (auto& l : now)
            l->onEvent(e);
    }
    uint32_t number;
    std::vector<Reference<EventListener>> listeners;
};

class FakeForm : public ISlotViews {
public:
    IValue* slotValue(IObject*, const char* name) override
    {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.get();
    }
    FakeValue* add(const char* name, uint32_t v)
    {
        values[name] = new FakeValue(v);
        return values[name].get();
    }
    std::map<std::string, Reference<FakeValue>> values;
};

struct EnumEvents : EventListener {
    void onEvent(IEvent* e) override
    {
        IEnumEvent* ee = dynamic_cast<IEnumEvent*>(e);
        if (ee && ee->getType() == IEnumEvent::ALL_CHANGED && ee->getValue() == 0xFFFFFFFFu)
            ++allChanged;
    }
    int allChanged = 0;
};
