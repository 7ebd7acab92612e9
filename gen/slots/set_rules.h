#pragma once
// Set rules: how a window link fills the object it opens from the object it was used
// on. Each rule copies one value: from a slot of the link's own type in the current
// record to a slot of the target type in the target record, through a conversion
// named by the descriptor ("put", "u32_network", ...; none: through the two slots'
// convertors as text).
//
// A conversion reads and writes values by the slots' record offsets, so each one
// checks the kinds of the values it was given (ValueKind) before it touches them: a
// descriptor that names a slot of the wrong kind loses that copy, nothing else.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/vector.h"

struct JSNode;
class IObject;
class Slot;

class RUVELO_EXPORT SetConversion : public virtual IBase {
public:
    ~SetConversion() override;
    void* cast(unsigned) override { return nullptr; }
    // Writes the target value into the target record. The source slot and the source
    // object may be null (a rule without "src", a link used without an object).
    virtual void convert(Slot* source, IObject* sourceObject, Slot* target, void* targetRecord) = 0;
};

// The conversion a rule without "conv" uses: one for the whole program, made on first
// use.
RUVELO_EXPORT SetConversion* defaultSetConversion();

struct RUVELO_EXPORT SetRule {
    SetRule();
    ~SetRule();
    SetRule(const SetRule&) = delete;
    SetRule& operator=(const SetRule&) = delete;

    char* source;  // own copies, null when not given
    char* target;
    SetConversion* conversion;  // one reference
    bool presave;
};

// The rules of one link, in document order.
class RUVELO_EXPORT SetRules {
public:
    SetRules();
    ~SetRules();
    SetRules(const SetRules&) = delete;
    SetRules& operator=(const SetRules&) = delete;

    // Appends a rule; a null conversion means the default one.
    void add(const char* source, const char* target, SetConversion* conversion, bool presave);
    // Reads one rule object ({src, dst, conv, val, bool, presave, id, mid, aid}) and
    // appends it; a rule with an unknown "conv" is logged and left out (false).
    bool read(const JSNode* node);
    // Reads every element of a "link" array.
    void readAll(const JSNode* list);
    void clear();

    uint32_t size() const { return rules.size(); }
    const SetRule& at(uint32_t i) const { return *rules[i]; }
    bool hasPresave() const { return presave; }

private:
    vector<SetRule*> rules;
    bool presave;
};
