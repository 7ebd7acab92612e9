#include "gen/slots/wrapper_kinds.h"

#include "foundation/stream.h"
#include "gen/slots/slot_master.h"
#include "gen/type/ctype.h"

SAlias::SAlias(bool c) : column(c), target(nullptr)
{}

bool SAlias::realize(SlotMaster* master)
{
    // Lookups pass over aliases, so the target is the real slot of the same name.
    Slot* t = master->slot(name);
    if (!t) {
        cout << "ERROR: no original for alias <" << (name ? name : "") << ">" << endl;
        return false;
    }
    target = t;
    if (!master->type()->shareOffset(this, t)) {
        target = nullptr;
        return false;
    }
    if (!postfix && t->postfix)
        postfix = dupText(t->postfix);
    if (!column)
        master->addPair(this, t);
    return true;
}

void SAlias::unrealize()
{
    Slot::unrealize();
}

member SAlias::getMbr()
{
    return target ? target->getMbr() : Slot::getMbr();
}

string SAlias::valueText(const void* record)
{
    return target ? target->valueText(record) : string();
}

bool SAlias::isHiddenFromLookup()
{
    return true;
}

ValueKind SAlias::valueKind() const
{
    // Before realization an alias holds nothing; then it reads its target's value.
    return target ? target->valueKind() : ValueKind::none();
}

const char* SAlias::kindName() const
{
    return column ? "columnalias" : "alias";
}

Slot* makeAliasSlot(const JSNode* node)
{
    SAlias* s = new SAlias(false);
    s->setup(node);
    return s;
}

Slot* makeColumnAliasSlot(const JSNode* node)
{
    SAlias* s = new SAlias(true);
    s->setup(node);
    return s;
}
