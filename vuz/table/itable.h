/*
 * Lets other windows work with a table without knowing its implementation: they feed it sources
 * and columns, then control its filter, sorting, selection and saved layout. The number behind
 * each operation is its slot, and compiled callers reach a virtual method by its position.
 * Inserting, removing or moving a declaration therefore shifts the ones after it, and everything
 * that calls or implements the interface must be rebuilt together.
 */
#pragma once
// ITable: the table widget as its users see it (the table pane, object windows, setup
// windows). A table answers cast with CAST_TABLE with this interface. The operations are
// in slot order after IWindow's.
#include <stdint.h>

#include <vector>

#include "foundation/export.h"
#include "foundation/listener.h"
#include "vuz/persist/message.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/table/table_model.h"
#include "vuz/window/window.h"

// Declared by name alone, which is enough for pointers and keeps their headers out of the table's
// users.
class ICopyHooks;
class IPasteHooks;
class ITableMenuHooks;

// Everything but the destructor is pure virtual, so a table class must implement each operation
// before it can be created. cast returns a void pointer, so its CAST_TABLE result must be
// converted to exactly ITable*, not to another base.
class RUVELO_EXPORT ITable : public IWindow {
public:
    ~ITable() override;

    virtual void setSource(IBase* source) = 0;                                            // 48
    // With several sources, each condition from the filter bar carries the source index of its
    // column, and those of source 0 go to the primary source.
    virtual void addSource(IBase* source) = 0;                                            // 49
    virtual void setMenuHooks(ITableMenuHooks* hooks) = 0;                                // 50
    virtual void setCopyHooks(ICopyHooks* hooks) = 0;                                     // 51
    virtual void setPasteHooks(IPasteHooks* hooks) = 0;                                   // 52
    virtual IBase* getSource() = 0;                                                       // 53
    virtual void setStatusText(IStatusText* receiver) = 0;                                // 54
    virtual bool copy() = 0;                                                              // 55
    virtual bool paste() = 0;                                                             // 56
    virtual void setFindBox(IWindow* box) = 0;                                            // 57
    virtual void setTopPane(IWindow* pane) = 0;                                           // 58
    virtual void setHierarchy(bool on) = 0;                                               // 59
    virtual void setStrictOrder(bool on) = 0;                                             // 60
    virtual void showFlagColumn(bool show) = 0;                                           // 61
    virtual void setShowCategories(bool on) = 0;                                          // 62
    virtual bool isShowingCategories() = 0;                                               // 63
    virtual void showFilterBar(bool show) = 0;                                            // 64
    virtual bool isFilterBarVisible() = 0;                                                // 65
    // The filter bar's own applyPending answers false when no edit is waiting and true otherwise,
    // even if some row then fails to give a condition.
    virtual bool applyPendingFilter() = 0;                                                // 66
    virtual void setDetailMode(bool on) = 0;                                              // 67
    virtual bool isDetailMode() = 0;                                                      // 68
    virtual void enableComments(bool on) = 0;                                             // 69
    virtual void allowDetailMode(bool allow) = 0;                                         // 70
    virtual void setSortColumns(const std::vector<uint32_t>& codes) = 0;                  // 71
    virtual void getSortColumns(std::vector<uint32_t>& codes) = 0;                        // 72
    // userData and extra are plain untyped pointers, which the table cannot hold a reference
    // through; whoever sets the filter must keep what they point to alive while it is in use.
    virtual void setRowFilter(TableRowFilter function, void* userData, void* extra) = 0;  // 73
    virtual void refresh() = 0;                                                           // 74
    virtual void freeze(bool frozen) = 0;                                                 // 75
    // Returns the column's index, -1 when refused.
    virtual int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                              bool visible, IBase* filter, bool pinned) = 0;  // 76
    // The filter bar offers a column only if its filter object is also an IFilter. Saved filter
    // rows find their column by name, and the first match wins, so filterable columns need
    // distinct names.
    virtual int32_t addColumn(const string& name, IBase* filter) = 0;         // 77
    virtual void setColumnVisible(uint32_t userIndex, bool visible) = 0;      // 78
    virtual void setColumnVisible(const string& name, bool visible) = 0;      // 79
    virtual void scrollToObject(uint32_t id) = 0;                             // 80
    virtual void setFollowTail(bool on) = 0;                                  // 81
    virtual void setPreferredRows(int32_t rows, bool force) = 0;              // 82
    virtual void setFlagColumnWidth(int32_t chars) = 0;                       // 83
    virtual bool hasColumnFilter() = 0;                                       // 84
    virtual void setSingleSelection(bool on) = 0;                             // 85
    virtual void selectAll() = 0;                                             // 86
    virtual bool hasSelection() = 0;                                          // 87
    // Ids are unsigned here, while objectAt returns a signed value with -1 for no row. Rule out -1
    // before comparing the two, since as an unsigned number it becomes 0xFFFFFFFF.
    virtual void getSelection(std::vector<uint32_t>& ids) = 0;                // 88
    virtual bool hasExtraIds() = 0;                                           // 89
    virtual void getExtraIds(std::vector<uint32_t>& ids) = 0;                 // 90
    // Id of the row under a client point (moved 8 px down first when lower8), -1 = none.
    virtual int32_t objectAt(Point p, bool lower8) = 0;                            // 91
    virtual uint32_t getSelectionInRowOrder(std::vector<uint32_t>& ids) = 0;       // 92
    virtual void setActivateListener(EventListener* listener, bool onSelect) = 0;  // 93
    virtual void removeActivateListener(EventListener* listener) = 0;              // 94
    virtual void setMoveListener(EventListener* listener) = 0;                     // 95
    virtual void removeMoveListener(EventListener* listener) = 0;                  // 96
    virtual void addSelectionListener(EventListener* listener) = 0;                // 97
    virtual void removeSelectionListener(EventListener* listener) = 0;             // 98
    // key carries 0x80000000 when Ctrl is part of it.
    virtual void addShortcut(uint32_t key, EventListener* listener, int32_t value) = 0;  // 99
    // Add the columns and their filters first: a saved filter row looks up its column by name
    // among those offered at that moment, and without a match it ignores the saved operator and
    // value.
    virtual void loadLayout(IMessage* layout) = 0;                                       // 100
    virtual void saveLayout(IMessage* layout, uint32_t flags) = 0;                       // 101
    // 102-107: the drop target's IPasteHooks and the table's own ICopyHooks, reached
    // through cast.
};
