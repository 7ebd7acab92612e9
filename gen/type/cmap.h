#pragma once
// The map container: a list of router objects at one path, kept live by an object
// map and shown as a table pane. A map type may be generic: registered under a name
// with a selector slot ("typeon"), with subtypes that inherit it by that name and
// each claim one selector value ("typevalue"). Objects from the router are then made
// with the most specific subtype their selector values match, and each subtype shows
// its own filtered view of the common list.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "gen/type/ctype.h"

class ObjectMap;
class FilteredMap;
class MapObjectFactory;
class SubtypeFilter;
class IGenericMap;
class IObjectFactory;
class ITablePane;

class RUVELO_EXPORT CMap : public CType {
public:
    // One entry of the list of types a user may add.
    struct Addable {
        string title;
        CMap* type;
    };

    explicit CMap(const char* title);
    ~CMap() override;

    // Builders; each returns the type.
    CMap& path(unsigned a, unsigned b, unsigned c, unsigned d);
    CMap& path(unsigned a, unsigned b);
    // Registers the type under the name with the selector slot's name.
    CMap& generic(const char* name, const char* typeOnName);
    // Inherits from the generic type registered under the name and claims the
    // selector value. Refused (logged) for a missing name, the type itself, a
    // cycle or a chain deeper than the limit.
    CMap& inherit(const char* name, unsigned typeValue);

    // A new object of this type carrying the selector values of its ancestors.
    IObject* create();
    // A new object map (count 0) configured as the type says.
    ObjectMap* createContainer();

    // The object for a message from the router: the most specific subtype whose
    // selector values match, null when no subtype gives one.
    IObject* findSubtype(const nv::message& m);
    void collectAddable(std::vector<Addable>& list);
    // The filter of a generic subtype's view over the parent's list.
    bool acceptsObject(IObject* object);
    void makeObjectSource();
    bool isAddable();
    // Whether the predicate holds (none holds).
    bool predicateHolds();

    // CType
    void resolve() override;
    void init(Skin* skin) override;
    void start() override;
    void stop() override;
    void addToTableWindow(IWindow* window) override;
    bool isTable() override;
    string defaultName(const string& prefix) override;
    IWindow* makeWindow(bool page) override;
    bool canClone() override;
    bool canRemove() override;
    IObject* newObject() override;
    IObject* findObject(uint32_t id) override;
    IWindow* createWindow(IObject* object, bool page) override;
    string subtypeKey(IObject* object) override;

    // The map or the filtered view a table of this type shows.
    IGenericMap* shownMap();
    ObjectMap* getObjectMap() { return objectMap; }
    FilteredMap* getFilteredMap() { return filteredMap; }
    IObjectFactory* getFactory();
    // Adds the table pane of this type to a pane (the table window's current pane).
    void addToTablePane(ITablePane* pane);

    Reference<ObjectMap> objectMap;
    Reference<FilteredMap> filteredMap;
    Reference<MapObjectFactory> factory;
    Reference<SubtypeFilter> filterPredicate;
    char* fullTitle;
    bool nonpublic;
    bool autostart;
    bool addable;
    bool clonable;
    bool removable;
    bool movable;
    bool ordered;
    bool refetchOnChange;
    uint32_t writePermission;
    uint32_t autorefresh;
    uint32_t refreshFilter;
    uint32_t refetchOnOpen;
    uint32_t getAllCommand;
    uint32_t maxObjects;
    char* maxObjectsMessage;
    bool logStyle;
    char* genericName;
    char* typeOnName;
    Slot* typeOnSlot;
    uint32_t typeValue;
    CMap* mapParent;  // the generic type inherited from, or null
    std::vector<CMap*> subtypes;

    // How deep generic types may nest below their root.
    static const uint32_t kMaxGenericDepth = 32;

private:
    bool readSelector(const nv::message& m, uint32_t* value);
    bool selectorOf(CMap* owner, IObject* object, uint32_t* value);
    bool registered;
};

// A new map type (count 0 semantics of the builders: the caller owns it).
RUVELO_EXPORT CMap* cmap(const char* title);
// The generic type registered under the name, or null.
RUVELO_EXPORT CMap* findGenericType(const char* name);
// The map reader: the common keys, the map's own keys, generic and inherit, then
// the slot list.
RUVELO_EXPORT CMap* readMap(const JSNode* node);

// Makes the table window a map opens on its own: the window's pane, with its frame
// window through window. The table windows live in a Windows library the engine does
// not link; the program installs the maker at start-up (installMapWindows). Without
// one a map opens no window of its own.
typedef ITablePane* (*MapTableWindowMaker)(const string& title, IWindow** window);
RUVELO_EXPORT void setMapTableWindowMaker(MapTableWindowMaker maker);
ITablePane* newMapTableWindow(const string& title, IWindow** window);
// Switches a pane's table to log style (its newest, last row kept in view). The table
// lives in the Windows library too; without a switch installed log style does nothing.
typedef void (*TableLogStyleSwitch)(ITablePane* pane);
RUVELO_EXPORT void setTableLogStyleSwitch(TableLogStyleSwitch logStyle);
// The pane of a table window handed to addToTableWindow: a table window (or its
// frame window) or a table pane; null for anything else.
ITablePane* tablePaneOf(IWindow* window);
