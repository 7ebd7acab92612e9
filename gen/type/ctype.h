#pragma once
// A descriptor-defined object type: its ordered slots and conditions, the layout of
// the native record that holds one object's values, the packer that moves a record
// to and from a message, and the answers its objects give about themselves. The
// container kinds derive from it and add the live objects and windows.
//
// A type is built by the descriptor readers (readTypeKeys, readSlotList) or by the
// builder functions, then resolved once; from then on offsets, the packer and all
// name lookups are fixed.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/small_blocks.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "gen/slots/slot_master.h"

struct JSNode;
class Slot;
class SlotCondition;
class Predicate;
class GenericPacker;
class CIconList;
class Skin;
class IObject;
class IFlag;
class IIcon;
class IWindow;
class DescriptorObject;
class ITablePane;
class IViewHost;
class Views;

// Slots and conditions collected by builder code, added to a type in one step.
class RUVELO_EXPORT SlotList {
public:
    SlotList();
    ~SlotList();
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;
    SlotList& add(Slot& slot);
    SlotList& add(SlotCondition& condition);
    // Appends the other list's slots, then its conditions; the other is unchanged.
    SlotList& add(const SlotList& other);

    vector<Slot*> slots;  // each holds one reference while listed
    vector<SlotCondition*> conditions;
};
RUVELO_EXPORT SlotList* slotList();

class RUVELO_EXPORT CType : public SlotMaster {
public:
    struct ColorEntry {
        char* conditionName;
        SlotCondition* condition;
        uint32_t color;  // 0x00BBGGRR
    };
    struct ColorHook {
        int32_t priority;
        Slot* slot;
    };

    // A package has a type per container, thousands of them: their blocks come from
    // the small-block lists (the larger container kinds still go to the heap).
    RUVELO_SMALL_BLOCKS

    CType();
    ~CType() override;
    CType(const CType&) = delete;
    CType& operator=(const CType&) = delete;

    // SlotMaster.
    bool placeSlot(Slot* slot, uint32_t size, bool construct, bool destroy) override;
    void bindSlot(Slot* slot, bool readOnly, bool optional) override;
    void addPair(Slot* controller, Slot* dependent) override;
    void addChild(Slot* owner, Slot* child) override;
    // The first slot of that name in index order that lookups do not pass over.
    Slot* slot(const char* name) override;
    CType* type() override { return this; }

    // The life of a type; the container kinds override these.
    virtual void resolve();
    virtual void prepare();
    virtual void init(Skin* skin);
    virtual void start();
    virtual void stop();
    virtual void addToTableWindow(IWindow* window);
    virtual bool isTable();
    virtual string defaultName(const string& prefix);
    virtual IWindow* makeWindow(bool page);
    virtual bool canClone();
    virtual bool canRemove();
    virtual IObject* defaultObject();
    virtual IObject* newObject();
    virtual IObject* findObject(uint32_t id);
    virtual IWindow* createWindow(IObject* object, bool page);
    virtual string subtypeKey(IObject* object);

    // Builders; each returns the type so that calls chain.
    CType& add(Slot& slot);
    // Room for n more slots, before a descriptor's slot list is read into the type.
    void expectSlots(uint32_t n);
    CType& add(bool wanted, Slot& slot);
    CType& add(SlotCondition& condition);
    // Consumes (deletes) the list.
    CType& add(SlotList const& list);
    CType& name(const char* nameText, Slot* nameSlot, const char* prefix);
    CType& name(const char* nameText, const char* slotName, const char* prefix);
    CType& alias(const char* slotName);
    CType& iconOn(const char* slotName);
    CType& icon(int index, unsigned state);
    CType& icons(CIconList& list);
    CType& color(const char* conditionName, int color);
    CType& treeOn(const char* slotName);
    CType& inherit(CType* parent);

    SlotCondition* findCondition(const char* name);
    SlotCondition* roCondition();
    void addPostUnpack(Slot* slot);
    void addFlagSlot(Slot* slot);
    void addColorHook(int32_t priority, Slot* slot);
    // The alias slot takes the target's offset; false (with the assertion line)
    // without a target or when the two values differ in kind.
    bool shareOffset(Slot* alias, Slot* target);
    bool isReadOnly(const void* record);

    // Records (the object starts the record; offsets count from there).
    void constructValues(void* record);
    void destroyValues(void* record);
    void resetValues(void* record);
    uint32_t copyRecord(void* object, const void* source, uint32_t length);
    // A new object of this type (count 0), or null when the type cannot hold one.
    DescriptorObject* createObject();
    // The columns of the type's slots for a table of its objects, in slot order.
    void addColumns(Skin* skin, ITablePane* table);
    // The views of the type's slots for one object, added to a form in slot order: tab
    // pages and separators from the skin, slots hidden or locked by their conditions,
    // and the form's condition groups over the views that dynamic conditions test and
    // switch. Places already filled in views are left as they are.
    void fillForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views);
    // The same with a views list of its own, discarded afterwards.
    void fillForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly);
    // The object window of the base createWindow (Windows programs; installed through
    // setObjectWindowMaker): none for an object without a title.
    IWindow* openObjectWindow(IObject* object, bool page);

    // What an object says about itself.
    string objectName(const void* record);
    string objectTitle(IObject* object);
    string objectAlias(IObject* object);
    IIcon* objectIcon(const void* record);
    uint32_t objectFlags(vector<IFlag*>& flags, const void* record);
    uint32_t objectColor(const void* record, uint32_t color);
    uint32_t objectAttrs(const void* record);
    uint32_t objectParentId(const void* record);

    // Where the values begin: the size of an object's header.
    static uint32_t headerSize();

    // Read by the dump, the packer and the kinds.
    vector<Slot*> slots;
    vector<Slot*> constructList;
    vector<Slot*> destroyList;
    vector<Slot*> flagList;
    vector<ColorHook> colorHooks;
    vector<SlotCondition*> conditions;
    SlotCondition* readOnlyCondition;
    Predicate* predicate;
    uint32_t recordSize;
    uint32_t* path;
    CType* parent;
    GenericPacker* packer;  // one reference held
    char* title;
    char* nameText;
    char* nameSlotName;
    Slot* nameSlot;
    Slot* aliasSlot;
    char* prefix;
    CIconList* iconList;
    char* iconOnName;
    Slot* iconOnSlot;
    char* treeOnName;
    Slot* treeOnSlot;
    bool hidden;
    bool readOnly;
    uint32_t formLayout;
    vector<ColorEntry> colors;
    char* highlightName;
    SlotCondition* highlight;
    int32_t defaultsField;
    Skin* skin;
    bool resolved;
    bool ownsPath;  // false while the path is the parent's array

private:
    bool ownsSlot(uint32_t i) const;
    // Takes a slot its realization refused out of the type: its place is emptied and
    // it leaves the type's lists, the packer's and its owner's. An owner that cannot
    // work without it goes the same way, with the children it still has.
    // A slot its own realization refused (not realized) placed and bound nothing.
    void dropSlot(Slot* slot, bool realized);
    Slot* resolvePlainSlot(const char* slotName, uint32_t size, int line);
    uint32_t parentSlotCount;
    // The parent's conditions at the front of `conditions`; the rest are this type's own.
    uint32_t parentConditionCount;
    vector<Slot*> ownSlots;  // one reference each
    // While resolving: the slot being realized, and the slots that looked others up
    // by name while they were realized (they may read what the type refuses later).
    Slot* realizing = nullptr;
    vector<Slot*> referrers;
    vector<Slot*> childOwners;  // slots that added children
};

// The windows a type opens, made by what the program installs (installMapWindows):
// tests and the host build install none, and a type then opens no window.
typedef IWindow* (*ObjectWindowMaker)(CType* type, IObject* object, bool page);
RUVELO_EXPORT void setObjectWindowMaker(ObjectWindowMaker maker);
// A separator line for a form; null when none is installed.
typedef IWindow* (*SeparatorMaker)();
RUVELO_EXPORT void setFormSeparatorMaker(SeparatorMaker maker);
RUVELO_EXPORT IWindow* formSeparator();

// The common container keys of a type descriptor ("title", "path", "c", ...), in
// document order; the slot list is read from the key "c" unless the kind reads it
// itself after its own keys (a map inherits before it has slots).
RUVELO_EXPORT void readTypeKeys(CType* type, const JSNode* node, bool withSlotList = true);
// The slot-list step: every child through the slot factory, then "alias".
RUVELO_EXPORT void readSlotList(CType* type, const JSNode* list, const JSNode* container);
