#pragma once
// The object-provider registry: a window asks for an object by provider name and key
// and receives it in a consumer, at once or later (once a router object has arrived).
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT IObjectConsumer : public virtual IBase {
public:
    ~IObjectConsumer() override;
    // The object asked for, or null when there is none.
    virtual void consume(IBase* object) = 0;
};

class RUVELO_EXPORT IObjectProvider : public virtual IBase {
public:
    ~IObjectProvider() override;
    // Answers through the consumer only.
    virtual void lookup(string const& key, unsigned flags, IObjectConsumer* consumer) = 0;
};

// The registry holds no reference: a provider unregisters itself before it dies. A name
// already registered keeps its first provider.
RUVELO_EXPORT void registerProvider(string const& name, IObjectProvider* provider);
// Removes the name only when it maps to this provider.
RUVELO_EXPORT void unregisterProvider(string const& name, IObjectProvider* provider);
// Asks the provider of that name; without one the consumer gets null before this returns.
RUVELO_EXPORT void lookupObject(string const& name, string const& key, unsigned flags,
                                IObjectConsumer* consumer);

// At most the first 10 characters of the text, white space turned into '-' and the rest
// lower-cased: provider names and window path parts.
RUVELO_EXPORT string makeShortName(char const* text);
