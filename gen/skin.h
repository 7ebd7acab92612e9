#pragma once
// Skins: a document, mirroring the descriptor tree by name, with which a router's
// administrator renames, retitles, annotates, hides or locks menus, windows,
// fields and commands without touching the descriptors. Services, containers and
// slots look up their own entry and ask it for a replacement text or a flag; where
// there is no entry the default (empty) entry answers, so a lookup never fails.
//
// Entries of a loaded skin are never freed while the program runs: pointers handed
// out stay valid after another skin is loaded.
#include <stdint.h>

#include <map>

#include "foundation/export.h"
#include "foundation/string.h"

struct JSNode;

class RUVELO_EXPORT Skin {
public:
    // The order of the child entries: bytes compared as signed characters, then the
    // shorter name first.
    struct KeyLess {
        bool operator()(const string& a, const string& b) const { return keyLess(a, b); }
    };
    typedef std::map<string, Skin*, KeyLess> Children;

    Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    // Copies texts, flags, the commands and scope pointers and the child map (the
    // children themselves are shared, not copied).
    void copy(const Skin& other);

    static bool keyLess(const string& a, const string& b);

    // The child of that name after following the scope chain, or the default entry.
    Skin* find(const char* name);
    const string& nameOr(const string& defaultText) const { return name.length() ? name : defaultText; }
    const string& titleOr(const string& defaultText) const { return title.length() ? title : defaultText; }
    const string& tabOr(const string& defaultText) const { return tab.length() ? tab : defaultText; }
    // Lookups in this entry go to its child of that name until leaveScope (none when
    // there is no such child).
    void enterScope(const char* name);
    void leaveScope() { scope = nullptr; }

    // The commands entry ("&"), made on first use.
    Skin* commandsEntry();
    // The child of that name, made when missing.
    Skin* child(const string& key);
    // Writes this entry and its children to the main log, as loadSkin does.
    void dump(uint32_t indent) const;
    // Fills this entry from a descriptor object or array by the skin's key rules.
    void fill(const JSNode* node);

    string name;
    string title;
    string tab;
    string note;
    bool ro;
    bool show;
    bool hidden;
    bool separator;
    Skin* commands;
    Skin* scope;
    Children children;

private:
    void fill(const JSNode* node, uint32_t depth);
    void fillCommands(const JSNode* node, uint32_t depth);
};

RUVELO_EXPORT Skin* getCurrentSkin();
RUVELO_EXPORT Skin* getDefaultSkin();
// Skin::find on the current skin's root.
RUVELO_EXPORT Skin* findSkin(const char* name);
// Parses the text and makes it the current skin (an empty one when it does not
// parse, after the two log lines of a failed skin).
RUVELO_EXPORT void loadSkin(const char* text, uint32_t length);
