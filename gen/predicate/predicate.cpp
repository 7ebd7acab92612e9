/*
 * Builds trees of yes-or-no tests from descriptor nodes and evaluates them on a value, an object
 * or the state of the router. readPredicate recurses through read and innerKey, choosing a class
 * by the node's type; pslot and pobject build the same wrappers directly. A predicate tells
 * through argumentKind and takesObject what its untyped argument must point to, and evaluate casts
 * accordingly. Data flows inwards: an object test turns an id into an object, a slot test turns an
 * object into a value, and a value test compares it. Wrappers own their inner predicates and
 * delete them.
 */
#include "gen/predicate/predicate.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "api/connection/login_info.h"
#include "api/container/object_map.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "gen/holders/js_node.h"
#include "gen/holders/slot_field.h"
#include "gen/js_parser.h"
#include "gen/regex.h"

namespace {

// Null until setPackagePresentQuery is called with a query; addon tests answer false until then.
PackagePresentQuery packageQuery = nullptr;

// A repeated key overwrites the earlier one: the last occurrence counts.
const JSNode* lastKey(const JSNode* node, const char* key)
{
    const JSNode* found = nullptr;
    if (node->kind != JS_OBJECT)
        return nullptr;
    for (const JSNode* c = node->value.child; c; c = c->next) {
        if (c->name && strcmp(c->name, key) == 0)
            found = c;
    }
    return found;
}

uint32_t numberKey(const JSNode* node, const char* key, uint32_t defaultValue)
{
    const JSNode* v = lastKey(node, key);
    return v ? (uint32_t)v->intValue((int)defaultValue) : defaultValue;
}

// A C-heap copy of a string value; null when the key is missing or not a string.
char* textKey(const JSNode* node, const char* key)
{
    const JSNode* v = lastKey(node, key);
    return v ? v->dupText() : nullptr;
}

// An exact match: characters and length must both agree, and a null text matches nothing.
bool sameText(const string& routerText, const char* text)
{
    return text && routerText.compare(text, (uint32_t)strlen(text)) == 0 &&
           routerText.length() == strlen(text);
}

// --- tests of a value ----------------------------------------------------------

class BoolPredicate : public Predicate {
public:
    explicit BoolPredicate(bool flag) : flag(flag) {}
    // The value is read as one byte, and any non-zero byte is true. A null argument gives false
    // even when flag is false: a missing value is not a false one.
    bool evaluate(void* a) override { return a && (*static_cast<unsigned char*>(a) != 0) == flag; }
    ValueKind argumentKind() const override { return boolValueKind(); }

private:
    bool flag;
};

class NumberPredicate : public Predicate {
public:
    explicit NumberPredicate(std::vector<uint32_t> list) : list(list) {}
    bool evaluate(void* a) override
    {
        if (!a)
            return false;
        uint32_t v;
        memcpy(&v, a, 4);
        for (uint32_t x : list) {
            if (x == v)
                return true;
        }
        return false;
    }
    ValueKind argumentKind() const override { return u32ValueKind(); }

private:
    std::vector<uint32_t> list;
};

class NumArrayAnyPredicate : public Predicate {
public:
    explicit NumArrayAnyPredicate(uint32_t number) : number(number) {}
    bool evaluate(void* a) override
    {
        if (!a)
            return false;
        const vector<unsigned int>& v = *static_cast<const vector<unsigned int>*>(a);
        for (uint32_t i = 0; i < v.size(); ++i) {
            if (v[i] == number)
                return true;
        }
        return false;
    }
    ValueKind argumentKind() const override { return u32VectorValueKind(); }

private:
    uint32_t number;
};

class BitmapPredicate : public Predicate {
public:
    BitmapPredicate(uint32_t mask, uint32_t value) : mask(mask), value(value) {}
    bool evaluate(void* a) override
    {
        if (!a)
            return false;
        uint32_t v;
        memcpy(&v, a, 4);
        // With mask 0x0F and value 0x03, 0x53 passes. A value with bits outside the mask never
        // passes, and mask 0 with value 0, the defaults used by read, passes for every non-null
        // argument.
        return (v & mask) == value;
    }
    ValueKind argumentKind() const override { return u32ValueKind(); }

private:
    uint32_t mask, value;
};

class StringPredicate : public Predicate {
public:
    // Takes over text and frees it at the end. A null text, from a missing or non-string key,
    // matches no string.
    explicit StringPredicate(char* text) : text(text) {}
    ~StringPredicate() override { freeText(text); }
    bool evaluate(void* a) override { return a && sameText(*static_cast<const string*>(a), text); }
    ValueKind argumentKind() const override { return ValueKind::text(); }

private:
    char* text;
};

class EmptyBytesPredicate : public Predicate {
public:
    bool evaluate(void* a) override { return a && static_cast<const vector<unsigned char>*>(a)->size() == 0; }
    ValueKind argumentKind() const override { return bytesValueKind(); }
};

// --- tests of the router ---------------------------------------------------------

// Reads nothing: the defaults of Predicate (no value, no object).
class RouterPredicate : public Predicate {};

class ConstantPredicate : public RouterPredicate {
public:
    explicit ConstantPredicate(bool answer) : answer(answer) {}
    bool evaluate(void*) override { return answer; }

private:
    bool answer;
};

// The facts are looked up at each evaluation, so a change of the router's state or of the package
// query shows in the next answer. Owns text.
class TextFactPredicate : public RouterPredicate {
public:
    enum Fact { ADDON, ARCH, DAUGHTER };
    TextFactPredicate(Fact fact, char* text) : fact(fact), text(text) {}
    ~TextFactPredicate() override { freeText(text); }
    bool evaluate(void*) override
    {
        if (!text)
            return false;
        switch (fact) {
        case ADDON:
            return packageQuery && packageQuery(text);
        case ARCH:
            return sameText(boardArch, text);
        case DAUGHTER:
            return sameText(daughter, text);
        }
        return false;
    }

private:
    Fact fact;
    char* text;
};

class BoardPredicate : public RouterPredicate {
public:
    // Takes over text. The expression is compiled once here, and program is used only when
    // compiled is set.
    BoardPredicate(char* text, bool re) : text(text), compiled(false)
    {
        if (re && text) {
            // An expression that does not compile is compared as plain text.
            const char* error = nullptr;
            compiled = compileRegex(&program, text, text + strlen(text), &error, nullptr) == 0;
        }
    }
    ~BoardPredicate() override { freeText(text); }
    bool evaluate(void*) override
    {
        if (!text)
            return false;
        // An expression is tried on the board name alone, while plain text may equal the family or
        // the name.
        if (compiled)
            return matchRegex(&program, boardName.c_str(), boardName.c_str() + boardName.length());
        return sameText(boardFamily, text) || sameText(boardName, text);
    }

private:
    char* text;
    bool compiled;
    Regex program;
};

class SyscapPredicate : public RouterPredicate {
public:
    explicit SyscapPredicate(uint32_t bit) : bit(bit) {}
    bool evaluate(void*) override
    {
        // The bits are spread over 32-bit words: bit 70 is bit 6 of word 2. A bit beyond the last
        // word counts as not set.
        uint32_t word = bit / 32;
        if (word >= boardFeatures.size())
            return false;
        return (boardFeatures[word] >> (bit % 32)) & 1;
    }

private:
    uint32_t bit;
};

class QscapPredicate : public RouterPredicate {
public:
    explicit QscapPredicate(uint32_t bit) : bit(bit) {}
    // Masking keeps the shift between 0 and 31, so a bit number of 33 tests bit 1.
    bool evaluate(void*) override { return (qsCaps >> (bit & 31)) & 1; }

private:
    uint32_t bit;
};

class HasPwdPredicate : public RouterPredicate {
public:
    bool evaluate(void*) override { return hasPwd; }
};

// --- combinations -------------------------------------------------------------------

class NotPredicate : public Predicate {
public:
    // The place of a negation matters for missing values. A slot test answers false when its slot
    // yields no value, so a not around it gives true; a not inside the slot test is then never
    // evaluated, and the answer stays false.
    explicit NotPredicate(Predicate* inner) : inner(inner) {}
    ~NotPredicate() override { delete inner; }
    // Without an inner predicate (a refused one) there is nothing to negate: false.
    bool evaluate(void* a) override { return inner && !inner->evaluate(a); }
    ValueKind argumentKind() const override { return inner ? inner->argumentKind() : ValueKind::none(); }
    bool takesObject() const override { return inner && inner->takesObject(); }

private:
    Predicate* inner;
};

// Every inner predicate gets the same argument, so they must all read the same:
// nothing, an object, or one kind of value. One that reads something else than the
// first that reads anything is left out (it would read the argument as another
// kind of value).
class OrPredicate : public Predicate {
public:
    // Takes over every predicate in given, which must not contain null. For haspwd, number and
    // bool in that order, haspwd reads nothing and stays, number fixes the kind, and bool is
    // deleted; with bool before number, number would go instead.
    explicit OrPredicate(const std::vector<Predicate*>& given) : kind(ValueKind::none()), object(false)
    {
        bool fixed = false;
        for (Predicate* p : given) {
            bool reads = p->takesObject() || p->argumentKind().hasValue();
            if (reads && !fixed) {
                fixed = true;
                kind = p->argumentKind();
                object = p->takesObject();
            } else if (reads && (p->takesObject() != object || p->argumentKind() != kind)) {
                cout << "pred or: inner predicates read different values" << endl;
                delete p;
                continue;
            }
            list.push_back(p);
        }
    }
    ~OrPredicate() override
    {
        for (Predicate* p : list)
            delete p;
    }
    bool evaluate(void* a) override
    {
        for (Predicate* p : list) {
            if (p->evaluate(a))
                return true;
        }
        return false;
    }
    ValueKind argumentKind() const override { return kind; }
    bool takesObject() const override { return object; }

private:
    std::vector<Predicate*> list;
    ValueKind kind;
    bool object;
};

class SlotPredicate : public Predicate {
public:
    // Takes over inner, and name only when ownsName is set; a null name is looked up as an empty
    // one.
    SlotPredicate(const char* name, bool ownsName, Predicate* inner)
        : name(name), ownsName(ownsName), ref(name ? name : ""), inner(inner)
    {}
    ~SlotPredicate() override
    {
        delete inner;
        if (ownsName)
            freeText(name);
    }
    bool evaluate(void* a) override
    {
        if (!a || !inner)
            return false;
        // The argument must have been an IObject pointer before it became a void pointer, since
        // this cast does not adjust the address.
        IObject* object = static_cast<IObject*>(a);
        // A slot holds a value, never an object.
        if (inner->takesObject())
            return false;
        // The inner predicate reads nothing, as haspwd does: the slot must still be found in the
        // object, but no value is fetched for the test.
        if (!inner->argumentKind().hasValue()) {
            SlotField f;
            return ref.lookup(object, &f) && inner->evaluate(nullptr);
        }
        void* value = ref.valueIn(object, inner->argumentKind());
        return value && inner->evaluate(value);
    }
    bool takesObject() const override { return true; }

private:
    const char* name;
    bool ownsName;
    SlotFieldRef ref;
    Predicate* inner;
};

class ObjectPredicate : public Predicate {
public:
    ObjectPredicate(uint32_t* path, Predicate* inner) : path(path), inner(inner) {}
    ~ObjectPredicate() override
    {
        delete inner;
        freePath(path);
    }
    // The argument is the 32-bit id of an object in the map registered for path. Without a map, or
    // without an object of that id, the answer is false; otherwise the inner predicate gets the
    // object as its argument.
    bool evaluate(void* a) override
    {
        if (!a || !inner || !path || path[0] == 0xFFFFFFFFu)
            return false;
        // The map is kept once found; until one is registered for the path every
        // evaluation looks again.
        if (!map)
            map = getObjectMap(path);
        if (!map)
            return false;
        uint32_t id;
        memcpy(&id, a, 4);
        IObject* object = map->findObject(id);
        return object && inner->evaluate(object);
    }
    ValueKind argumentKind() const override { return u32ValueKind(); }

private:
    uint32_t* path;
    Predicate* inner;
    Reference<ObjectMap> map;
};

Predicate* read(const JSNode* node, uint32_t depth);

Predicate* innerKey(const JSNode* node, uint32_t depth)
{
    const JSNode* v = lastKey(node, "pred");
    return v ? read(v, depth + 1) : nullptr;
}

bool is(const char* type, const char* name)
{
    return strcmp(type, name) == 0;
}

Predicate* read(const JSNode* node, uint32_t depth)
{
    if (!node)
        return nullptr;
    // Bounds the recursion through innerKey and the or list. Depth counts predicates from 0 in
    // readPredicate, so 257 nested levels are read and the next one is refused.
    if (depth > JSParser::kMaxDepth) {
        cout << "predicate nested too deeply" << endl;
        return nullptr;
    }
    const JSNode* typeNode = node->typeNode();
    const char* type = typeNode ? typeNode->value.text : "";
    if (is(type, "or")) {
        std::vector<Predicate*> list;
        const JSNode* v = lastKey(node, "pred");
        // Without an array the list stays empty and the test answers false; refused elements are
        // dropped and the others still count.
        if (v && v->kind == JS_ARRAY) {
            for (const JSNode* c = v->value.child; c; c = c->next) {
                Predicate* p = read(c, depth + 1);
                if (p)
                    list.push_back(p);
            }
        }
        return new OrPredicate(list);
    }
    if (is(type, "not"))
        return new NotPredicate(innerKey(node, depth));
    if (is(type, "bool"))
        return new BoolPredicate(numberKey(node, "value", 0) != 0);
    if (is(type, "number")) {
        std::vector<uint32_t> list;
        const JSNode* v = lastKey(node, "value");
        // Without the key the list stays empty, and the test then holds for no number.
        if (v) {
            for (const JSNode* c = v->firstChild(); c; c = c->next)
                list.push_back((uint32_t)c->intValue(0));
        }
        return new NumberPredicate(list);
    }
    if (is(type, "numarrayany"))
        return new NumArrayAnyPredicate(numberKey(node, "value", 0));
    if (is(type, "bitmap"))
        return new BitmapPredicate(numberKey(node, "mask", 0), numberKey(node, "value", 0));
    if (is(type, "string"))
        return new StringPredicate(textKey(node, "value"));
    if (is(type, "message"))
        return new EmptyBytesPredicate;
    if (is(type, "addon"))
        return new TextFactPredicate(TextFactPredicate::ADDON, textKey(node, "value"));
    if (is(type, "arch"))
        return new TextFactPredicate(TextFactPredicate::ARCH, textKey(node, "value"));
    if (is(type, "board"))
        return new BoardPredicate(textKey(node, "value"), numberKey(node, "re", 0) != 0);
    if (is(type, "daughterboard"))
        return new TextFactPredicate(TextFactPredicate::DAUGHTER, textKey(node, "value"));
    if (is(type, "syscap"))
        return new SyscapPredicate(numberKey(node, "value", 0));
    if (is(type, "qscap"))
        return new QscapPredicate(numberKey(node, "bit", 0));
    if (is(type, "haspwd"))
        return new HasPwdPredicate;
    if (is(type, "ruvelo"))
        return new ConstantPredicate(true);
    if (is(type, "supportmsgid"))
        return new ConstantPredicate(false);
    if (is(type, "slot")) {
        char* name = textKey(node, "slot");
        // SlotPredicate is told to free the name, so the replacement must be a text that freeText
        // accepts, not a bare literal.
        if (!name)
            name = keepText("", 0);
        return new SlotPredicate(name, true, innerKey(node, depth));
    }
    if (is(type, "object")) {
        const JSNode* v = lastKey(node, "path");
        uint32_t* path = v && (v->kind == JS_ARRAY || v->kind == JS_OBJECT) ? v->toPath() : nullptr;
        return new ObjectPredicate(path, innerKey(node, depth));
    }
    cout << "unknown pred type " << type << endl;
    cout << "ASSERT in "
         << "gen/predicate"
         << ":" << 331 << endl;
    // The enclosing predicate decides what a refused one means: or leaves it out, while not, slot
    // and object answer false.
    return nullptr;
}

}  // namespace

// The caller owns the result and must be ready for null, which a null node or an unknown type
// gives.
Predicate* readPredicate(const JSNode* node)
{
    return read(node, 0);
}

// Builds a slot test from code. Unlike a name read from a document, this one is not freed by the
// predicate; inner is taken over.
Predicate* pslot(const char* name, Predicate* inner)
{
    return new SlotPredicate(name, false, inner);
}

// Both arguments pass to the predicate, so path must come from an allocation that freePath can
// release.
Predicate* pobject(uint32_t* path, Predicate* inner)
{
    return new ObjectPredicate(path, inner);
}

void setPackagePresentQuery(PackagePresentQuery query)
{
    // Replaces the query for predicates already built as well, since they look it up when
    // evaluated.
    packageQuery = query;
}
