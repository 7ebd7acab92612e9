#pragma once
// The platform-free heart of the table widget: row sources, columns, rows in display
// order (sorted by a chain of keys, in the source's own order, or as a tree), category
// bands, row heights and the vertical scroll position, the focused row and the selection,
// keyboard and mouse selection steps, find and the counts text. The window (table.h)
// paints from it and feeds it input; the model tells the window through TableModelHost.
#include <stdint.h>

#include <set>
#include <unordered_map>
#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/filter.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/table/table_column.h"
#include "vuz/table/table_source.h"

// The first four columns ("#", "", "_name", "_value") are system columns; user columns
// start at this index and "Comment" is one of them, last unless moved.
enum : uint32_t { SYS_COLUMNS_CNT = 4 };

// One column; counted, shared by the model and its sort keys.
struct RUVELO_EXPORT TableColumnRecord : public virtual IBase {
    uint32_t sourceIndex;
    Reference<ITableColumn> renderer;
    string name, title;
    string defaultPredecessor;
    int32_t defaultWidth, width;  // at 96 DPI
    int32_t deviceWidth;
    unsigned char defaultVisible, visible, pinned;
    Reference<IEventSource> changeSource;
    unsigned char changeSourceFetched;
    Reference<IBase> filter;
    TableColumnRecord();
    ~TableColumnRecord() override;
};

// What the model tells the window it belongs to.
class RUVELO_EXPORT TableModelHost {
public:
    virtual ~TableModelHost();
    // Rows, heights or texts changed: repaint (and relayout the scroll bars).
    virtual void modelChanged() = 0;
    virtual void selectionChanged() = 0;
    // The activate listener's event for a row; column is the user column or -1.
    virtual void activate(int32_t row, int32_t column, bool doubleClick) = 0;
    // The primary source's empty-table text turned empty or not empty: the filter bar
    // offers only hard-filter columns while it is not empty.
    virtual void restrictedChanged(bool restricted);
};

// An applied filter condition and the index of the source whose object it tests.
struct RUVELO_EXPORT AppliedCondition {
    Reference<IFilterCondition> condition;
    uint32_t sourceIndex;
};

// Hides a row when it returns false for (object, userData, extra).
typedef bool (*TableRowFilter)(IBase* object, void* userData, void* extra);

class RUVELO_EXPORT TableModel {
public:
    explicit TableModel(bool strictOrder);
    ~TableModel();
    void setHost(TableModelHost* host) { this->host = host; }

    // --- sources
    void setSource(IBase* object);
    void addSource(IBase* object);
    ITableSource* getSource() const;
    uint32_t sourceCount() const { return static_cast<uint32_t>(sources.size()); }
    ITableSource* sourceAt(uint32_t index) const
    {
        return index < sources.size() ? sources[index].get() : nullptr;
    }
    // Listening to the sources and the renderers' change sources (while shown, not frozen).
    void attach();
    void detach();
    bool isAttached() const { return attached; }

    // --- columns
    uint32_t columnCount() const { return static_cast<uint32_t>(columns.size()); }
    TableColumnRecord* column(uint32_t index) const;
    int32_t commentColumnIndex() const;
    // Returns the new column's index, -1 when refused.
    int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                      bool visible, IBase* filter, bool pinned);
    int32_t addFilterColumn(const string& name, IBase* filter);
    void setColumnVisible(uint32_t userIndex, bool visible);
    void setColumnVisible(const string& name, bool visible);
    // Moves column c to stand before the column now at index at (the column count: after
    // the last one); system columns never move. Columns keep the name of the column they
    // are expected to follow, so a saved layout records only what the user moved.
    void moveColumn(uint32_t c, uint32_t at);
    int32_t columnIndexOf(const string& name) const;
    // The object a column shows for a row's object: a secondary source's object with the
    // same id, or the object itself; null when the secondary source has none.
    IBase* objectForColumn(IBase* rowObject, const TableColumnRecord* column) const;

    // --- order
    void setStrictOrder(bool on);
    bool isStrictOrder() const { return strictOrder; }
    void setHierarchy(bool on);
    bool isHierarchy() const { return hierarchy; }
    void setSortColumns(const std::vector<uint32_t>& codes);
    void getSortColumns(std::vector<uint32_t>& codes) const;
    // Header actions.
    void toggleStrictOrder();
    void toggleSortKey(uint32_t columnIndex);
    void flipHeadDirection();
    // 0 none, 1 the head key, 2 the second key; *ascending tells the direction.
    int sortRank(uint32_t columnIndex, bool* ascending) const;
    bool hasSortChain() const { return !chain.empty(); }
    void setRowFilter(TableRowFilter function, void* userData, void* extra);
    // Replaces the applied filter conditions: rows for which one does not match are
    // hidden; those of source 0 also go to the primary source (setConditions). Refreshes
    // unless there were none before and none now.
    void applyConditions(const std::vector<AppliedCondition>& conditions);
    const std::vector<AppliedCondition>& appliedConditions() const { return applied; }
    // Whether the primary source's empty-table text was not empty at its last change.
    bool isRestricted() const { return restricted; }
    // Comments enabled: the "Comment" column gets the comment filter and shows while the
    // comment-column flag is set; disabled: no filter, hidden.
    void enableComments(bool on);
    bool areCommentsEnabled() const { return commentsEnabled; }
    // A user column's filter is a hard filter.
    bool hasColumnFilter() const;
    // The object a source gives for a row's object (the object itself for source 0).
    IBase* objectOfSource(IBase* rowObject, uint32_t sourceIndex) const;
    void refresh();
    void sortIfNeeded();
    // SortChain::less: the chain's order with the id as the last key.
    bool objectLess(IBase* a, IBase* b) const;

    // --- rows
    uint32_t rowCount() const { return static_cast<uint32_t>(rows.size()); }
    IBase* rowObject(uint32_t row) const { return row < rows.size() ? rows[row].object.get() : nullptr; }
    uint32_t rowId(uint32_t row) const;
    int32_t rowOfId(uint32_t id) const;
    int32_t rowHeightAt(uint32_t row) const { return row < rows.size() ? rows[row].height : 0; }
    int32_t bandHeightAt(uint32_t row) const { return row < rows.size() ? rows[row].band : 0; }
    // Painting stores the height it drew.
    void storeRowHeight(uint32_t row, int32_t height);
    // Ancestors of the row in hierarchy mode (indent of the first user column).
    int32_t depthOf(uint32_t row) const;
    int32_t categoryOf(uint32_t row) const;
    string categoryNameOf(uint32_t row) const;

    // --- display state the model needs for measuring
    void setRowHeight(int32_t pixels);
    int32_t rowHeight() const { return rowPixels; }
    void setCommentColumn(bool on);
    bool isCommentColumn() const { return commentColumn; }
    void setShowCategories(bool on);
    bool isShowingCategories() const { return showCategories; }
    // Detail mode: each set field as a name/value pair, several pairs to a line.
    void setDetailMode(bool on) { detailMode = on; }
    bool isDetailMode() const { return detailMode; }
    // The comment-column flag was set for this table, so it no longer follows the
    // application's inline-comments switch.
    void setCommentsSetLocally(bool on) { commentsSetLocally = on; }
    bool isCommentsSetLocally() const { return commentsSetLocally; }

    // --- vertical scrolling (pixel offsets into the content)
    void setPageHeight(int32_t pixels);
    int32_t pageHeight() const { return page; }
    int32_t contentHeight() const { return content; }
    int32_t scrollPosition() const { return position; }
    // Clamped to 0 .. content - page.
    void setScrollPosition(int32_t pixels);
    void scrollBy(int32_t pixels) { setScrollPosition(position + pixels); }
    // The row at a content offset and the offset of its top; -1 below the rows.
    int32_t rowAtOffset(int32_t y, int32_t* rowTop);
    int32_t rowTop(uint32_t row);
    int32_t firstRowInView();
    int32_t lastFullyVisibleRow();
    bool isRowFullyVisible(uint32_t row);
    void scrollRowIntoView(uint32_t row);
    void scrollToLast();
    // A wheel delta (120 a notch, positive = up).
    void wheel(int32_t delta);
    void setFollowTail(bool on) { followTail = on; }

    // --- focus and selection
    int32_t focusedRow() const { return focused; }
    int32_t anchorRow() const { return anchor; }
    void setFocusedRow(int32_t row);
    bool isSelected(uint32_t row) const;
    bool hasSelection() const { return !selection.empty(); }
    uint32_t selectionCount() const { return static_cast<uint32_t>(selection.size()); }
    void getSelection(std::vector<uint32_t>& ids) const;
    uint32_t getSelectionInRowOrder(std::vector<uint32_t>& ids) const;
    void setSingleSelection(bool on) { single = on; }
    void selectAll();
    void clearSelection();
    void setActivateOnSelect(bool listening, bool onSelect);

    enum NavKey { KEY_UP, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END, KEY_SPACE, KEY_ENTER };
    // Keyboard navigation with its selection step; false when not handled.
    bool navigate(NavKey key, bool shift, bool ctrl);
    // Left button down on a row (-1: below the rows) and its release without a drag.
    void pressRow(int32_t row, bool shift, bool ctrl);
    void releaseRow(int32_t column);

    // --- find (texts are compared lower-case)
    // Returns the matching row or -1.
    int32_t find(const string& text, bool next);
    void clearFind();
    const string& findText() const { return findLower; }

    // --- counts
    string countsText() const;
    void setStatusText(IStatusText* receiver);

    // Source events (also used by tests that drive a source directly).
    void sourceEvent(uint32_t sourceIndex, IEvent* event);

private:
    struct Hier;
    struct Row {
        Reference<IBase> object;
        Hier* hier;
        uint16_t height;
        uint8_t band;
    };
    struct SortKey {
        Reference<TableColumnRecord> column;
        bool ascending;
        Reference<ITableSource> secondary;
    };
    class SourceListener;

    void addSystemColumns();
    bool hidden(IBase* object) const;
    bool conditionsHide(IBase* object) const;
    void checkRestricted();
    int32_t measure(IBase* object) const;
    uint32_t insertPosition(IBase* object);
    void insertRow(uint32_t at, const Row& row);
    void eraseRow(uint32_t at);
    void clearRows();
    bool rowLess(const Row& a, const Row& b) const;
    void sortRows();
    void computeBands();
    void clampRows();
    void changed(bool followTailCheck, bool lastWasVisible);
    void updateCounts();
    void selectionStep(bool shift, bool ctrl);
    void notifySelection();
    void resetAnchor() { anchorOffset = 0, anchorIndex = 0; }
    void recomputeContent();
    void pushKey(TableColumnRecord* column, bool ascending);
    void primaryEvent(uint32_t kind, uint32_t id);
    void hookSources(bool on);
    // Hierarchy records.
    Hier* getHier(uint32_t parentId, uint32_t ownId);
    void releaseHier(Hier* record);
    void rebuildHierarchy();
    void rebuildPaths();

    TableModelHost* host;
    std::vector<Reference<ITableSource>> sources;
    std::vector<Reference<EventListener>> sourceListeners;
    std::vector<Reference<TableColumnRecord>> columns;
    std::vector<Row> rows;
    std::vector<SortKey> chain;
    std::unordered_map<uint32_t, Hier*> hiers;
    Reference<IStatusText> status;
    Reference<EventListener> repaintListener;
    std::vector<Reference<IEventSource>> hookedChangeSources;
    std::set<uint32_t> selection;
    std::vector<std::pair<string, int32_t>> findHistory;
    string findLower;
    TableRowFilter rowFilter;
    void* filterData;
    void* filterExtra;
    int32_t rowPixels;
    int32_t page;
    int32_t content;
    int32_t position;
    int32_t anchorOffset, anchorIndex;
    int32_t wheelRemainder;
    int32_t focused, anchor;
    bool strictOrder, hierarchy, needsSort, stalePaths;
    bool showCategories, commentColumn, followTail, single, attached;
    bool detailMode, commentsSetLocally;
    bool restricted, commentsEnabled;
    std::vector<AppliedCondition> applied;
    bool clickChanged, activateListening, activateOnSelect;
};
