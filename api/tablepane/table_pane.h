#pragma once
// The table pane: a router table as the user works with it. A table widget bound to an
// object map, a toolbar row (Add, Remove, Enable, Disable, Comment, Filter, Copy, Paste,
// optionally Freeze), the rows' context menu and shortcuts, a find box, a status bar
// with the counts, combo boxes that choose the map or the category shown, and the
// saving of its layout. The table window holds one pane or a tab of them and offers the
// same operations, forwarded to its current pane.
#include <stdint.h>

#include "api/container/object_map.h"
#include "api/container/sub_map_source.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/member.h"
#include "vuz/table/table_column.h"

class IConvertor;
class ICopyHooks;
class IEnum;
class IMessage;
class IPasteHooks;
class ITable;
class IWindow;

// Which rows show for a chosen category, and what a new object of that category gets.
// Both see the category enumeration and the selected value.
class RUVELO_EXPORT ICategorizer : public virtual IBase {
public:
    ~ICategorizer() override;
    virtual bool accept(IObject* object, IEnum* categories, uint32_t* selected) = 0;
    virtual void initialise(IObject* object, IEnum* categories, uint32_t* selected) = 0;
};

typedef bool (*CategoryAccept)(IObject* object, IEnum* categories, uint32_t* selected);
typedef void (*CategoryInitialise)(IObject* object, IEnum* categories, uint32_t* selected);

// The toolbar's command ids (separators have theirs too).
enum : int {
    PANE_ADD = 1,
    PANE_REMOVE = 2,
    PANE_SEPARATOR_ADD = 3,
    PANE_ENABLE = 4,
    PANE_DISABLE = 5,
    PANE_SEPARATOR_ENABLE = 6,
    PANE_COMMENT = 7,
    PANE_SEPARATOR_COMMENT = 8,
    PANE_FILTER = 9,
    PANE_SEPARATOR_FILTER = 10,
    PANE_COPY = 11,
    PANE_PASTE = 12,
    PANE_SEPARATOR_COPY = 13,
    PANE_FREEZE = 14,
};

// The context menu's ids.
enum : int {
    PANE_MENU_SELECT_ALL = 4096,
    PANE_MENU_ADD = 4097,
    PANE_MENU_REMOVE = 4098,
    PANE_MENU_ENABLE = 4099,
    PANE_MENU_DISABLE = 4100,
    PANE_MENU_COMMENT = 4101,
    PANE_MENU_ADD_KIND = 8192,   // + index of the add kind
    PANE_MENU_EXTRA = 16384,     // + index of the extra entry
};

class RUVELO_EXPORT ITablePane : public virtual IBase {
public:
    ~ITablePane() override;
    virtual int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                              bool visible, IBase* filter, bool pinned) = 0;  // 1
    virtual int32_t addFilterColumn(const string& name, IBase* filter) = 0;   // 2
    virtual void setColumnVisible(uint32_t userIndex, bool visible) = 0;      // 3
    virtual void setColumnVisible(const string& name, bool visible) = 0;      // 4
    virtual void setCategoryFilter(ICategorizer* categorizer, IEnum* categories) = 0;  // 5
    virtual void setCategoryFunctions(CategoryAccept accept, CategoryInitialise initialise,
                                      IEnum* categories) = 0;                  // 6
    virtual void addToTopRow(IWindow* window) = 0;                            // 7
    virtual void setMargins(const Insets& margins) = 0;                       // 8
    virtual void setMap(IGenericMap* map) = 0;                                // 9
    virtual void addSource(IBase* source) = 0;                                // 10
    virtual void setMapSelector(ISubMapSource* maps, IEnum* parents) = 0;     // 11
    virtual void addMapSource(ISubMapSource* maps) = 0;                       // 12
    virtual IGenericMap* getMap() = 0;                                        // 13
    virtual ITable* getTable() = 0;                                           // 14
    virtual void setHierarchy(bool on) = 0;                                   // 15
    virtual void addFreezeButton() = 0;                                       // 16
    virtual void setToolbar(IWindow* toolbar) = 0;                            // 17
    virtual void addMenuEntry(const string& name, EventListener* listener, bool needsObject) = 0;  // 18
    virtual void addStatusField(IObject* object, const member& field, IConvertor* convertor, bool hideUnset,
                                int32_t width) = 0;                           // 19
    virtual void setCopyHooks(ICopyHooks* hooks) = 0;                         // 20
    virtual void setPasteHooks(IPasteHooks* hooks) = 0;                       // 21
    virtual void load(IMessage* record) = 0;                                  // 22
    virtual void save(IMessage* record, unsigned flags) = 0;                  // 23
    virtual void setEditable(bool editAllowed, bool removeAllowed) = 0;       // 24
};

// A new pane, holding itself until its window is destroyed (so its count is 1). An
// editable pane has the command buttons, shortcuts and button states; a compact one
// has no find box and no status bar (and no toolbar unless editable).
RUVELO_EXPORT ITablePane* createTablePane(bool editable, bool compact);
