/*
 * Turns a parsed skin document into a tree of entries and answers lookups in it. loadSkin builds a
 * new root and fill walks the document: reserved keys set fields of the entry, the rest become
 * child entries, and "&" leads to a separate commands entry. Lookups go through find, which
 * follows the scope pointers and falls back on one shared default entry, so callers need no null
 * test. Loading again replaces the current root without freeing the old one.
 */
#include "gen/skin.h"

#include <string.h>

#include <vector>

#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/js_parser.h"

namespace {

Skin* defaultEntry()
{
    // Shared by all failed lookups: a caller that writes to it changes the answer of every later
    // miss.
    static Skin* entry = new Skin;  // lives for the whole run
    return entry;
}

Skin* current = nullptr;

// Every skin loaded: entries handed out by lookups stay valid for the whole run.
std::vector<Skin*>& loadedSkins()
{
    static std::vector<Skin*>* list = new std::vector<Skin*>;
    return *list;
}

bool beginsWith(const char* key, const char* prefix)
{
    // Compares at most four characters whatever the prefix, so a prefix must have four: "showing"
    // begins with "show", "sho" does not.
    return strncmp(key, prefix, 4) == 0;
}

void blanks(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        cout << ' ';
}

}  // namespace

Skin::Skin() : ro(false), show(false), hidden(false), separator(false), commands(nullptr), scope(nullptr)
{}

void Skin::copy(const Skin& other)
{
    name = other.name;
    title = other.title;
    tab = other.tab;
    note = other.note;
    ro = other.ro;
    show = other.show;
    hidden = other.hidden;
    separator = other.separator;
    commands = other.commands;
    scope = other.scope;
    children = other.children;
}

bool Skin::keyLess(const string& a, const string& b)
{
    return a.compare(b) < 0;
}

Skin* Skin::find(const char* key)
{
    // Goes to the end of the scope chain first, so the chain must not loop. A null key is looked
    // up as the empty name, and a miss adds no child.
    Skin* e = this;
    while (e->scope)
        e = e->scope;
    Children::iterator it = e->children.find(string(key ? key : ""));
    return it == e->children.end() ? defaultEntry() : it->second;
}

void Skin::enterScope(const char* key)
{
    scope = nullptr;
    Children::iterator it = children.find(string(key ? key : ""));
    if (it != children.end())
        scope = it->second;
}

Skin* Skin::commandsEntry()
{
    if (!commands)
        commands = new Skin;
    return commands;
}

Skin* Skin::child(const string& key)
{
    // The reference is to the map's own slot: a new key first gets a null there, which the next
    // lines replace, so no null child stays in the map.
    Skin*& c = children[key];
    if (!c)
        c = new Skin;
    return c;
}

void Skin::fill(const JSNode* node)
{
    fill(node, 0);
}

void Skin::fill(const JSNode* node, uint32_t depth)
{
    if (!node || (node->kind != JS_OBJECT && node->kind != JS_ARRAY))
        return;
    // The document parser bounds nesting already; a tree made another way must not
    // run the fill out of stack either.
    if (depth > JSParser::kMaxDepth) {
        cout << "skin nested too deeply" << endl;
        return;
    }
    for (const JSNode* c = node->value.child; c; c = c->next) {
        // Array elements have no key: they stand for the child named "".
        const char* key = c->name ? c->name : "";
        // A reserved key is used up here even when its value has the wrong kind: the field keeps
        // its value and no child is made.
        if (keyIs(key, "ro")) {
            if (c->kind == JS_NUMBER)
                ro = c->value.number != 0;
            continue;
        }
        if (keyIs(key, "tab")) {
            if (c->kind == JS_STRING)
                tab = string(c->value.text);
            continue;
        }
        if (keyIs(key, "&")) {
            if (c->kind == JS_OBJECT || c->kind == JS_ARRAY)
                fillCommands(c, depth + 1);
            continue;
        }
        // The four letters are reserved as a whole: a longer key such as "showing" is skipped with
        // its contents, as are others starting with sepa, name or note.
        if (beginsWith(key, "show")) {
            if (keyIs(key, "show") && c->kind == JS_NUMBER)
                show = c->value.number != 0;
            continue;
        }
        if (beginsWith(key, "sepa")) {
            if (keyIs(key, "separator") && c->kind == JS_NUMBER)
                separator = c->value.number != 0;
            continue;
        }
        if (beginsWith(key, "name")) {
            if (keyIs(key, "name") && c->kind == JS_STRING)
                name = string(c->value.text);
            continue;
        }
        if (beginsWith(key, "note")) {
            if (keyIs(key, "note") && c->kind == JS_STRING)
                note = string(c->value.text);
            continue;
        }
        // Made before the value is looked at, so a text leaves an empty child. Any number hides
        // the entry, 0 included.
        Skin* entry = child(string(key));
        if (c->kind == JS_NUMBER)
            entry->hidden = true;
        else
            entry->fill(c, depth + 1);
    }
}

void Skin::fillCommands(const JSNode* node, uint32_t depth)
{
    // The title belongs to the entry that holds the "&", not to the commands entry; the other keys
    // become children of the commands entry.
    for (const JSNode* c = node->value.child; c; c = c->next) {
        const char* key = c->name ? c->name : "";
        if (beginsWith(key, "titl")) {
            if (keyIs(key, "title") && c->kind == JS_STRING)
                title = string(c->value.text);
            continue;
        }
        Skin* entry = commandsEntry()->child(string(key));
        if (c->kind == JS_NUMBER)
            entry->hidden = true;
        else if (depth <= JSParser::kMaxDepth)
            entry->fill(c, depth + 1);
    }
}

void Skin::dump(uint32_t indent) const
{
    if (ro)
        cout << "RO ";
    if (hidden)
        cout << "HIDDEN ";
    if (name.length())
        cout << "NAME=<" << name << "> ";
    if (title.length())
        cout << "TITLE=<" << title << "> ";
    if (note.length())
        cout << "NOTE=<" << note << "> ";
    cout << endl;
    if (commands) {
        blanks(indent);
        cout << "CMDS: ";
        commands->dump(indent + 4);
    }
    for (Children::const_iterator it = children.begin(); it != children.end(); ++it) {
        blanks(indent + 4);
        cout << it->first << ": ";
        it->second->dump(indent + 4);
    }
}

Skin* getCurrentSkin()
{
    return current ? current : defaultEntry();
}

Skin* getDefaultSkin()
{
    return defaultEntry();
}

Skin* findSkin(const char* name)
{
    return getCurrentSkin()->find(name);
}

void loadSkin(const char* text, uint32_t length)
{
    JSParser parser;
    parser.init();
    if (parser.feed(text, length) == -1) {
        cout << "!!! ERROR PARSING SKIN" << endl;
        cout << "SKIN:\n" << string(text, length) << endl;
    }
    JSNode* top = parser.finish();
    Skin* root = new Skin;  // the previous skin stays: entries handed out remain valid
    loadedSkins().push_back(root);
    // Installed even when parsing gave no tree: lookups then meet an empty root and not the
    // previous skin.
    current = root;
    if (top) {
        root->fill(top);
        root->dump(0);
    }
    parser.release();
}
