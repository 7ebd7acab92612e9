#pragma once
// An event that carries a text: a reply the terminal owes the host, a typed key, a
// pasted text.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT TextEvent : public virtual IEvent {
public:
    explicit TextEvent(const string& text);
    ~TextEvent() override;
    const string& getText() const { return text; }

private:
    string text;
};

// A new TextEvent (count 0) holding a copy of the text.
RUVELO_EXPORT TextEvent* createTextEvent(const string& text);
