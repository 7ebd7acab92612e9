/*
 * Builds map types from script nodes or chained builder calls and turns them into live object
 * lists and tables. Generic types sit in one process-wide name table; inherit links a type to its
 * parent found there, and resolve later enters it in the parent's subtypes, which message dispatch
 * walks. resolve has to come first because it makes the factory, without which makeObjectSource
 * does nothing. Then init, or start for a type with a predicate, makes the map: a root type gets a
 * container of its own, while a subtype shares its parent's behind a filter. stop lets go of map,
 * view and factory.
 */
#include "gen/type/cmap.h"

#include <stdlib.h>
#include <string.h>

#include <map>

#include "api/container/filtered_map.h"
#include "api/container/object_map.h"
#include "api/container/ordered_map.h"
#include "api/message/ids.h"
#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "gen/type/predicate_seam.h"

namespace {

const char* const kSource = "gen/type";

// The field must hold null or text it owns, since the old text is freed first. That lets the last
// of several equal keys win without a leak.
void take(char*& field, const JSNode* node)
{
    freeText(field);
    field = node->dupText();
}

// Generic names in byte order; the first registration of a name stays.
struct NameLess {
    // Compares the bytes both names have and lets the shorter one come first on a tie, so "map"
    // sorts before "maps". Lengths are used instead of a terminator, so names with zero bytes
    // inside still get a consistent order.
    bool operator()(const string& a, const string& b) const
    {
        uint32_t n = a.length() < b.length() ? a.length() : b.length();
        int c = memcmp(a.c_str(), b.c_str(), n);
        return c < 0 || (c == 0 && a.length() < b.length());
    }
};
typedef std::map<string, CMap*, NameLess> GenericTypes;

MapTableWindowMaker tableWindowMaker = nullptr;
TableLogStyleSwitch logStyleSwitch = nullptr;

GenericTypes& genericTypes()
{
    // Made on first use and not deleted, so types built during static initialisation can register,
    // and types destroyed at program exit still find the table.
    static GenericTypes* types = new GenericTypes();
    return *types;
}

Skin* skinOf(CType* type)
{
    return type->skin ? type->skin : getDefaultSkin();
}

// Whether a command of the type's skin entry is hidden (a type without commands
// hides none).
bool commandHidden(CType* type, const char* name)
{
    Skin* s = skinOf(type);
    return s->commands && s->commands->find(name)->hidden;
}

// A type counts as its own ancestor here, so the cycle check in inherit also refuses a type that
// names itself.
bool descendsFrom(CType* type, CType* ancestor)
{
    for (CType* t = type; t; t = t->parent)
        if (t == ancestor)
            return true;
    return false;
}

}  // namespace

// The list of a map type's objects: through its factory, the most specific subtype.
class MapObjectFactory : public IObjectFactory {
public:
    explicit MapObjectFactory(CMap* type) : type(type) {}
    void setCreator(ObjectCreator) override {}
    IPacker* getPacker() override { return type ? type->packer : nullptr; }
    IObject* create(const nv::message& m) override
    {
        // A map that outlives its type may still ask for objects; after detach it gets null
        // instead of reaching through a dead pointer.
        if (!type)
            return nullptr;
        // A null from findSubtype means the selector is claimed by no subtype that could make an
        // object. The message then gets an object of the map's own type.
        IObject* o = type->findSubtype(m);
        return o ? o : type->create();
    }
    // The key is the entry's place in the list the last listSubtypes gave.
    IObject* createByKey(uint32_t key) override
    {
        if (!type)
            return nullptr;
        // The list is rebuilt on each call rather than stored, so a key fits only while predicates
        // and read-only states are what they were for listSubtypes. A key past the end falls back
        // to the map's own type.
        std::vector<CMap::Addable> list;
        addable(list);
        return key < list.size() ? list[key].type->create() : type->create();
    }
    void listSubtypes(vector<Subtype>& out) override
    {
        if (!type)
            return;
        std::vector<CMap::Addable> list;
        addable(list);
        for (uint32_t i = 0; i < list.size(); ++i)
            out.push_back(Subtype{list[i].title, i});
    }
    void addable(std::vector<CMap::Addable>& list)
    {
        // The caller's list may already hold entries, so only those added here count for the
        // single-choice rule. Starting empty, the own type plus one subtype leaves two entries
        // with keys 0 and 1, while the own type alone leaves none.
        size_t before = list.size();
        if (type->isAddable() && type->predicateHolds() && type->title)
            list.push_back(CMap::Addable{string(type->title), type});
        type->collectAddable(list);
        // A single choice is offered as no choice.
        if (list.size() == before + 1)
            list.pop_back();
    }
    // The type goes before its factory when the map outlives it (a window still open).
    void detach() { type = nullptr; }

private:
    CMap* type;
};

// Hands each test to the type's acceptsObject. Once detached it rejects every object, so a
// filtered view still open after the type is gone does not touch it.
class SubtypeFilter : public IObjectPredicate {
public:
    explicit SubtypeFilter(CMap* type) : type(type) {}
    bool test(IObject* object) override { return type && type->acceptsObject(object); }
    void detach() { type = nullptr; }

private:
    CMap* type;
};

// Some defaults double as "not set" marks that later code tests for: 0xFFFFFFFF in getAllCommand,
// and zero in maxObjects, autorefresh, refreshFilter and refetchOnOpen. Changing one here would
// switch the feature on for types that did not ask for it.
CMap::CMap(const char* titleText)
    : fullTitle(nullptr), nonpublic(false), autostart(false), addable(true), clonable(true), removable(false),
      movable(true), ordered(false), refetchOnChange(false), writePermission(128), autorefresh(0),
      refreshFilter(0), refetchOnOpen(0), getAllCommand(0xFFFFFFFFu), maxObjects(0),
      maxObjectsMessage(nullptr), logStyle(false), genericName(nullptr), typeOnName(nullptr),
      typeOnSlot(nullptr), typeValue(0), mapParent(nullptr), registered(false)
{
    title = dupText(titleText);
}

// Cuts the links that other objects hold to this type before its memory goes: the factory and
// predicate that maps may still reference, the parent's subtype list, the subtypes' parent
// pointers and the generic name.
CMap::~CMap()
{
    if (factory)
        factory->detach();
    if (filterPredicate)
        filterPredicate->detach();
    if (mapParent) {
        std::vector<CMap*>& siblings = mapParent->subtypes;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == this) {
                // resolve enters a type in this list once, so the search can stop at the first
                // hit, before the erase has shifted elements under the index.
                siblings.erase(siblings.begin() + i);
                break;
            }
    }
    // Subtypes may outlive the type they inherit from. With mapParent cleared, their walks up the
    // chain end there instead of following a freed pointer.
    for (CMap* s : subtypes)
        s->mapParent = nullptr;
    if (genericName) {
        GenericTypes& types = genericTypes();
        GenericTypes::iterator it = types.find(string(genericName));
        // The name can belong to another type that registered it earlier. The entry is erased only
        // if it points here; otherwise the owner's entry stays and the error is logged.
        if (it != types.end() && it->second == this)
            types.erase(it);
        else
            cout << "ERROR: could not unregister " << genericName << endl;
    }
    freeText(fullTitle);
    freeText(maxObjectsMessage);
    freeText(genericName);
    freeText(typeOnName);
}

void setMapTableWindowMaker(MapTableWindowMaker maker)
{
    tableWindowMaker = maker;
}

void setTableLogStyleSwitch(TableLogStyleSwitch logStyle)
{
    logStyleSwitch = logStyle;
}

// Without an installed maker this returns null and leaves the window pointer untouched, so a
// caller has to set it beforehand, as makeWindow does.
ITablePane* newMapTableWindow(const string& title, IWindow** window)
{
    if (!tableWindowMaker) {
        cout << "no table windows in this build" << endl;
        return nullptr;
    }
    return tableWindowMaker(title, window);
}

CMap* cmap(const char* title)
{
    return new CMap(title);
}

CMap* findGenericType(const char* name)
{
    if (!name)
        return nullptr;
    GenericTypes& types = genericTypes();
    GenericTypes::iterator it = types.find(string(name));
    return it == types.end() ? nullptr : it->second;
}

// ---- builders ----------------------------------------------------------------------

CMap& CMap::path(unsigned a, unsigned b, unsigned c, unsigned d)
{
    uint32_t* p = newPath(5);
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    p[4] = 0xFFFFFFFFu;
    // Only an array this type allocated may be freed, which is what ownsPath records. The CType
    // prefix is needed because the plain name path means the builder inside this class.
    if (ownsPath)
        freePath(CType::path);
    CType::path = p;
    ownsPath = true;
    return *this;
}

// Fills the two unused places with 0xFFFFFFFF, the value that also closes the list, so path(20, 3)
// is stored as 20, 3 and three terminators.
CMap& CMap::path(unsigned a, unsigned b)
{
    return path(a, b, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

CMap& CMap::generic(const char* name, const char* typeOn)
{
    if (name && !name[0])
        cout << "generic NULL " << orEmpty(title) << endl;
    // Both copies are made before the old texts are freed, so a caller may pass the type's own
    // genericName or typeOnName.
    char* n = dupText(name ? name : "");
    char* t = dupText(typeOn);
    // A second call re-registers under the new name.
    if (genericName) {
        GenericTypes::iterator it = genericTypes().find(string(genericName));
        if (it != genericTypes().end() && it->second == this)
            genericTypes().erase(it);
    }
    freeText(genericName);
    freeText(typeOnName);
    genericName = n;
    // Only the slot's name is kept at this point. resolve looks the slot up, so slots may still be
    // added after this call.
    typeOnName = t;
    GenericTypes& types = genericTypes();
    if (types.find(string(genericName)) == types.end())
        types[string(genericName)] = this;
    return *this;
}

CMap& CMap::inherit(const char* name, unsigned value)
{
    CMap* from = findGenericType(name);
    if (!from) {
        descriptorAssert(kSource, 1517);
        return *this;
    }
    // A type that became its own ancestor would walk its parents for ever.
    if (descendsFrom(from, this)) {
        cout << "ERROR: generic type " << orEmpty(name) << " would inherit from itself" << endl;
        return *this;
    }
    // Counts the parent and its ancestors, root included. With the limit of 32, a parent that has
    // 31 ancestors gives 32 and is accepted; one with 32 ancestors gives 33 and is refused.
    uint32_t depth = 0;
    for (CMap* t = from; t; t = t->mapParent)
        ++depth;
    if (depth > kMaxGenericDepth) {
        cout << "ERROR: generic type " << orEmpty(name) << " nests too deep" << endl;
        return *this;
    }
    CType::inherit(from);
    if (parent != from)
        return *this;  // refused by the base (the type already had slots)
    mapParent = from;
    typeValue = value;
    return *this;
}

// ---- objects ---------------------------------------------------------------------------

IObject* CMap::create()
{
    DescriptorObject* o = createObject();
    uint32_t value = typeValue;
    // Each ancestor's selector slot gets the value claimed one level below it. If Mid inherits
    // Root with value 2 and Leaf inherits Mid with value 7, a new Leaf gets 7 in Mid's slot, then
    // 2 in Root's. The value 0xFFFFFFFF stands for no particular selector, so that slot keeps what
    // createObject put there.
    for (CMap* a = mapParent; a; a = a->mapParent) {
        if (a->typeOnSlot && value != 0xFFFFFFFFu)
            memcpy(reinterpret_cast<char*>(o) + a->typeOnSlot->offset, &value, 4);
        value = a->typeValue;
    }
    return o;
}

// False means the type has no selector to read; true with 0xFFFFFFFF means the message does not
// carry it. findSubtype needs the difference: the first case makes an object of this type, the
// second looks for a subtype that claims 0xFFFFFFFF.
bool CMap::readSelector(const nv::message& m, uint32_t* value)
{
    Packer* p = typeOnSlot ? typeOnSlot->getPacker() : nullptr;
    if (!p)
        return false;
    *value = 0xFFFFFFFFu;
    if (!p->isIn(m))
        return true;
    // The field packer writes at the slot's offset of a record: a scratch one.
    std::vector<uint32_t> scratch(typeOnSlot->offset / 4 + 2, 0xFFFFFFFFu);
    // The buffer reaches past the selector even at an offset that is not a multiple of 4: offset
    // 22 gives 7 words, or 28 bytes, and the selector ends within byte 25. memcpy then reads it
    // without needing alignment.
    p->unpack(m, scratch.data());
    memcpy(value, reinterpret_cast<const char*>(scratch.data()) + typeOnSlot->offset, 4);
    return true;
}

// Goes down one generic level per call and ends at a type without a usable selector slot, which
// creates the object.
IObject* CMap::findSubtype(const nv::message& m)
{
    uint32_t selector;
    if (!readSelector(m, &selector))
        return create();
    // Subtypes are asked in the order they were resolved. An exact match decides at once, even if
    // its own search gives null. A subtype with 0xFFFFFFFF takes any selector, but the loop goes
    // on if it yields no object.
    for (CMap* s : subtypes) {
        if (s->typeValue == selector)
            return s->findSubtype(m);
        if (s->typeValue == 0xFFFFFFFFu) {
            if (IObject* o = s->findSubtype(m))
                return o;
        }
    }
    return nullptr;
}

bool CMap::isAddable()
{
    return addable && !readOnly;
}

bool CMap::predicateHolds()
{
    return !predicate || predicate->evaluate(nullptr);
}

// Appends to the list without clearing it. The walk also goes below a subtype that is not offered
// itself, so a generic type in the middle does not hide its children.
void CMap::collectAddable(std::vector<Addable>& list)
{
    for (CMap* s : subtypes) {
        Skin* entry = skinOf(s);
        if (s->isAddable() && s->predicateHolds() && !entry->hidden && !commandHidden(s, "remove"))
            list.push_back(Addable{string(orEmpty(s->title)), s});
        s->collectAddable(list);
    }
}

// The selector an ancestor keeps in the object: only objects of that ancestor's line
// hold its selector slot, so another object's record is not read at its offset.
bool CMap::selectorOf(CMap* owner, IObject* object, uint32_t* value)
{
    CType* t = object->getCType();
    if (!owner->typeOnSlot || !descendsFrom(t, owner))
        return false;
    memcpy(value, static_cast<const char*>(object->record()) + owner->typeOnSlot->offset, 4);
    return true;
}

bool CMap::acceptsObject(IObject* object)
{
    if (!object)
        return false;
    // Walks up the chain as create does, but compares where create writes. For a type with value 7
    // under a parent with value 2, the object must hold 7 in the parent's selector slot and 2 in
    // the grandparent's.
    uint32_t expected = typeValue;
    for (CMap* a = mapParent; a; a = a->mapParent) {
        if (a->typeOnSlot && expected != 0xFFFFFFFFu) {
            uint32_t v;
            if (!selectorOf(a, object, &v) || v != expected)
                return false;
        }
        expected = a->typeValue;
    }
    // A type without a selector slot has its answer now. A generic one also requires that the
    // object's own selector equals the value of one of its direct subtypes.
    if (!typeOnSlot)
        return true;
    uint32_t own;
    if (!selectorOf(this, object, &own))
        return false;
    for (CMap* s : subtypes)
        if (s->typeValue == own)
            return true;
    return false;
}

ObjectMap* CMap::createContainer()
{
    std::vector<Addable> list;
    collectAddable(list);
    // A type that may not be added itself still gives an addable list when a type below it may be.
    bool addableFlag = isAddable() || !list.empty();
    ObjectMap* m;
    if (ordered)
        m = createOrderedObjectMap(factory.get(), CType::path, addableFlag, movable && !readOnly,
                                   writePermission);
    else
        m = createObjectMap(factory.get(), CType::path, addableFlag, writePermission);
    if (!m)
        return nullptr;
    if (readOnly)
        m->setReadOnly(true);
    if (maxObjects)
        m->setLimit(maxObjects, string(orEmpty(maxObjectsMessage)));
    if (removable)
        m->setRemoveObjCommand(CMD_REMOVEOBJ, true);
    if (refetchOnChange)
        m->setRefreshAfterEdit(true);
    // With a poll interval the filter is handed over together with it; without one, a filter is
    // set alone. If both are zero, neither call is made.
    if (autorefresh)
        m->setPolling(autorefresh, refreshFilter);
    else if (refreshFilter)
        m->setDefaultFilter(refreshFilter);
    if (getAllCommand != 0xFFFFFFFFu)
        m->setGetAllCommand(getAllCommand, true);
    return m;
}

void CMap::makeObjectSource()
{
    if (!factory)
        return;  // not resolved, or stopped: nothing to make objects with
    // A subtype makes no list of its own but borrows the parent's, which works only once the
    // parent has made one. Until then objectMap stays null, and addToTablePane tries again later.
    if (mapParent) {
        std::vector<Addable> list;
        collectAddable(list);
        objectMap = mapParent->objectMap;
        if (objectMap) {
            filterPredicate = new SubtypeFilter(this);
            filteredMap = createFilteredMap(objectMap.get(), filterPredicate.get(), factory.get(),
                                            isAddable() || !list.empty());
        }
        return;
    }
    // A root type that already has its map keeps it, so a repeated call does not replace a list
    // that tables are showing.
    if (!objectMap)
        objectMap = createContainer();
}

IObjectFactory* CMap::getFactory()
{
    return factory.get();
}

IGenericMap* CMap::shownMap()
{
    if (filteredMap)
        return filteredMap.get();
    return objectMap.get();
}

// ---- CType -------------------------------------------------------------------------------

void CMap::resolve()
{
    // The guard matters most for the last step below: a second pass would enter the type twice in
    // its parent's subtypes.
    if (resolved)
        return;
    CType::resolve();
    if (typeOnName) {
        typeOnSlot = slot(typeOnName);
        if (!typeOnSlot) {
            for (Slot* s : slots)
                if (s)
                    cout << "<" << orEmpty(s->name) << "> " << (s->isHiddenFromLookup() ? 1 : 0) << endl;
            descriptorAssert(kSource, 1621);
        } else if (typeOnSlot->valueKind() != ValueKind::plain(4)) {
            // The selector is read and written as a 32-bit number at the slot's offset.
            cout << "ERROR: slot <" << typeOnName << "> does not hold a 32-bit number" << endl;
            // Without the slot the type acts as if it had no selector: readSelector returns false,
            // and create skips this level when it fills in a subtype's values.
            typeOnSlot = nullptr;
        }
    }
    if (packer && typeOnSlot && typeOnSlot->getPacker()) {
        // The selector is sent even when it is read-only.
        bool listed = false;
        // Searches first, so a slot the packer already lists is not entered a second time.
        for (Slot* s : packer->packed)
            listed = listed || s == typeOnSlot;
        if (!listed)
            packer->packed.push_back(typeOnSlot);
    }
    // makeObjectSource returns early without the factory, so it has to exist before init or start.
    // Joining the parent's list here rather than in inherit keeps unresolved types out of message
    // dispatch.
    factory = new MapObjectFactory(this);
    if (mapParent)
        mapParent->subtypes.push_back(this);
}

// A type with a predicate is left to start, which evaluates the predicate before a map is made.
void CMap::init(Skin* s)
{
    CType::init(s);
    if (!predicate)
        makeObjectSource();
}

// A failing predicate ends the start without a map. addToTablePane can still make one later if the
// predicate holds by then.
void CMap::start()
{
    if (predicate) {
        if (!predicate->evaluate(nullptr))
            return;
        makeObjectSource();
    }
    if (autostart && objectMap)
        objectMap->activate(true);
}

// The view goes before the map it filters. Factory and predicate are detached before their
// references are dropped, since a map or view held elsewhere may keep them alive. With the factory
// gone, makeObjectSource makes nothing more.
void CMap::stop()
{
    CType::stop();
    if (filteredMap)
        filteredMap = nullptr;
    objectMap = nullptr;
    if (factory)
        factory->detach();
    factory = nullptr;
    if (filterPredicate)
        filterPredicate->detach();
    filterPredicate = nullptr;
}

bool CMap::isTable()
{
    return title && predicateHolds() && !nonpublic;
}

void CMap::addToTableWindow(IWindow* window)
{
    addToTablePane(tablePaneOf(window));
}

void CMap::addToTablePane(ITablePane* pane)
{
    if (!pane || !predicateHolds() || nonpublic)
        return;
    // A type with a predicate makes its map on first use; so does a subtype whose
    // generic type made its map only after the subtype's init.
    if (!objectMap)
        makeObjectSource();
    if (!objectMap)
        return;
    objectMap->activate(false);
    Skin* s = skinOf(this);
    if (title) {
        pane->setMap(shownMap());
        if (treeOnSlot || typeOnName)
            pane->setHierarchy(true);
        if (logStyle && logStyleSwitch)
            logStyleSwitch(pane);
        addColumns(s, pane);
    }
    // A skin entry without commands leaves the pane's editing setting as it is; otherwise each
    // hidden command withdraws its permission.
    if (s->commands) {
        bool setAllowed = !commandHidden(this, "set");
        bool removeAllowed = !commandHidden(this, "remove");
        cout << "allow=" << (setAllowed ? 1 : 0) << (removeAllowed ? 1 : 0) << endl;
        pane->setEditable(setAllowed, removeAllowed);
    }
}

IWindow* CMap::makeWindow(bool)
{
    if (!predicateHolds() || nonpublic)
        return nullptr;
    Skin* s = skinOf(this);
    // The skin's title goes first, with fullTitle and then title as the fallback; a type with
    // neither passes an empty text.
    string caption = s->titleOr(string(orEmpty(fullTitle ? fullTitle : title)));
    IWindow* window = nullptr;
    ITablePane* pane = newMapTableWindow(caption, &window);
    if (!pane)
        return nullptr;
    addToTablePane(pane);
    return window;
}

IWindow* CMap::createWindow(IObject* object, bool page)
{
    if (!predicateHolds())
        return nullptr;
    // refetchOnOpen is switch and argument in one: zero skips the refresh, and a nonzero value is
    // passed on to it.
    if (refetchOnOpen && objectMap && object)
        objectMap->refresh(object, refetchOnOpen);
    return CType::createWindow(object, page);
}

bool CMap::canClone()
{
    return isAddable() && clonable;
}

// The removable flag counts even where nothing can be added, so a read-only type may still allow
// removal.
bool CMap::canRemove()
{
    return isAddable() || removable;
}

// Without a map there are no names to compare with, so the prefix comes back unchanged and may
// equal an existing name.
string CMap::defaultName(const string& prefixText)
{
    if (!objectMap)
        return prefixText;
    objectMap->activate(true);
    return objectMap->makeUniqueName(prefixText);
}

IObject* CMap::newObject()
{
    IGenericMap* m = shownMap();
    return m ? m->createObject(nv::message(), 0xFFFFFFFFu) : nullptr;
}

// Looks in the whole map, not the filtered view, so a subtype also finds objects that its own
// table leaves out.
IObject* CMap::findObject(uint32_t id)
{
    return objectMap ? objectMap->findObject(id) : nullptr;
}

// Joins the nonzero selector values from the root down, each as four bytes with the lowest first.
// Value 7 under a parent with value 2 gives 02 00 00 00 07 00 00 00. A zero value adds nothing, so
// such a type has the same key as its parent.
string CMap::subtypeKey(IObject* object)
{
    string key = mapParent ? mapParent->subtypeKey(object) : string();
    if (typeValue != 0) {
        char bytes[4] = {char(typeValue & 0xFF), char((typeValue >> 8) & 0xFF),
                         char((typeValue >> 16) & 0xFF), char((typeValue >> 24) & 0xFF)};
        key.append(bytes, 4);
    }
    return key;
}

// ---- the reader ----------------------------------------------------------------------------

CMap* readMap(const JSNode* node)
{
    CMap* map = new CMap(nullptr);
    // The common keys without the slot list: the list comes after inherit, which
    // needs a type without slots.
    readTypeKeys(map, node, false);
    // These texts and the value are gathered first and applied after the loop, so the keys may
    // come in any order.
    char* genericText = nullptr;
    char* typeOnText = nullptr;
    char* inheritText = nullptr;
    bool inheritGiven = false;
    uint32_t value = 0;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "autostart"))
            map->autostart = k->intValue(0) != 0;
        else if (keyIs(key, "autorefresh"))
            map->autorefresh = (uint32_t)k->intValue(0);
        else if (keyIs(key, "fulltitle"))
            take(map->fullTitle, k);
        else if (keyIs(key, "generic"))
            take(genericText, k);
        else if (keyIs(key, "getallcmd"))
            map->getAllCommand = (uint32_t)k->intValue(-1);
        else if (keyIs(key, "inherit")) {
            take(inheritText, k);
            inheritGiven = inheritText != nullptr;
        } else if (keyIs(key, "logstyle"))
            map->logStyle = k->intValue(0) != 0;
        else if (keyIs(key, "maxobjs"))
            map->maxObjects = (uint32_t)k->intValue(0);
        else if (keyIs(key, "maxobjsmsg"))
            take(map->maxObjectsMessage, k);
        else if (keyIs(key, "nonaddable"))
            map->addable = k->intValue(0) == 0;
        else if (keyIs(key, "nonclonable"))
            map->clonable = k->intValue(0) == 0;
        else if (keyIs(key, "nonmovable"))
            map->movable = k->intValue(0) == 0;
        else if (keyIs(key, "nonpublic"))
            map->nonpublic = k->intValue(0) != 0;
        else if (keyIs(key, "ordered"))
            map->ordered = k->intValue(0) != 0;
        else if (keyIs(key, "refetchonchange"))
            map->refetchOnChange = k->intValue(0) != 0;
        else if (keyIs(key, "refetchonopen"))
            map->refetchOnOpen = (uint32_t)k->intValue(0);
        else if (keyIs(key, "refreshfilter"))
            map->refreshFilter = (uint32_t)k->intValue(0);
        else if (keyIs(key, "removable"))
            map->removable = k->intValue(0) != 0;
        else if (keyIs(key, "typeon"))
            take(typeOnText, k);
        else if (keyIs(key, "typevalue"))
            value = (uint32_t)k->intValue(0);
        else if (keyIs(key, "writeperm"))
            map->writePermission = (uint32_t)k->intValue(128);
    }
    // Both keys are needed to make the type generic. Registering comes before inherit, so a map
    // that registers a name and then inherits that same name finds itself and is refused.
    if (genericText && typeOnText)
        map->generic(genericText, typeOnText);
    // The selector value is passed on only here, so a typevalue without inherit has no effect.
    if (inheritGiven)
        map->inherit(inheritText, value);
    freeText(genericText);
    freeText(typeOnText);
    freeText(inheritText);
    const JSNode* list = nullptr;
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next)
        if (k->name && keyIs(k->name, "c"))
            list = k;  // a repeated key: the last one counts
    readSlotList(map, list, node);
    return map;
}
