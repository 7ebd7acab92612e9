#include "foundation/provider.h"

#include <ctype.h>

#include "foundation/map.h"

IObjectConsumer::~IObjectConsumer()
{}

IObjectProvider::~IObjectProvider()
{}

namespace {

// Made on first use and kept for the rest of the process.
map<string, IObjectProvider*>& registry()
{
    static map<string, IObjectProvider*>* r = new map<string, IObjectProvider*>();
    return *r;
}

}  // namespace

void registerProvider(string const& name, IObjectProvider* provider)
{
    registry().insert(name, provider);
}

void unregisterProvider(string const& name, IObjectProvider* provider)
{
    map<string, IObjectProvider*>& r = registry();
    map<string, IObjectProvider*>::node* n = r.find(name);
    if (n != r.end() && n->value == provider)
        r.erase(n);
}

void lookupObject(string const& name, string const& key, unsigned flags, IObjectConsumer* consumer)
{
    IObjectProvider** p = registry().get(name);
    if (p && *p) {
        (*p)->lookup(key, flags, consumer);
        return;
    }
    if (consumer)
        consumer->consume(nullptr);
}

string makeShortName(char const* text)
{
    string out;
    for (unsigned i = 0; text && text[i] && i < 10; ++i) {
        // Through unsigned char: bytes of 0x80 and above are valid arguments then.
        unsigned char c = (unsigned char)text[i];
        out.pushBack(isspace(c) ? '-' : (char)tolower(c));
    }
    return out;
}
