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
#include "vuz/table/table_geometry.h"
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
    // Only the texts of that row changed: its place, its height, the rows around it
    // and the counts are as they were. By default the whole table is repainted.
    virtual void rowChanged(uint32_t row);
    // Rows changed from that row on; the rows before it, their heights and the scroll
    // position are as they were, while the row count and the scroll range may not be.
    // By default the whole table is repainted.
    virtual void rowsChangedFrom(uint32_t row);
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

// The text with ASCII letters lower-cased: find compares texts this way.
RUVELO_EXPORT string lowerAscii(const string& text);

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
    // The column at index in the order the columns were added in (the order a new table
    // of the same columns has), whatever the user moved since.
    TableColumnRecord* defaultColumn(uint32_t index) const
    {
        return index < defaultOrder.size() ? defaultOrder[index].get() : nullptr;
    }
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
    // The chain from its head as column records and directions (a saved layout keeps
    // columns by name, which the user-index codes above cannot reach past 127 columns).
    uint32_t sortKeyCount() const { return static_cast<uint32_t>(chain.size()); }
    TableColumnRecord* sortKeyColumn(uint32_t key) const;
    bool sortKeyAscending(uint32_t key) const { return key < chain.size() && chain[key].ascending; }
    // Drops the chain and builds it from (column index, ascending) pairs, the head first;
    // indexes out of range and columns without a renderer are skipped, later duplicates
    // of a column too. Unlike setSortColumns it also works in strict order, which keeps
    // the chain for when sorting is switched back on.
    void replaceSortChain(const std::vector<std::pair<uint32_t, bool>>& keys);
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
    // The sort chain alone: -1, 0 (equal in every key; the id then decides) or 1.
    int chainOrder(IBase* a, IBase* b) const;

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
    // Detail mode: each set field as a name/value pair, several pairs to a line. Switching
    // shows or hides "_name" and "_value", measures every row again and keeps the row
    // that was first in view at the top. Ignored while detail mode is not allowed.
    void setDetailMode(bool on);
    bool isDetailMode() const { return detailMode; }
    void allowDetailMode(bool allow) { detailAllowed = allow; }
    bool isDetailModeAllowed() const { return detailAllowed; }
    // Pairs per detail line (the window computes it on layout); every row is measured
    // again when it changes in detail mode.
    void setPairsPerLine(int32_t pairs);
    int32_t pairsPerLine() const { return pairs; }
    // The width "_name" needs at 96 DPI: 10 + the widest user column name + ":" ("Comment"
    // only while the comment-column flag is set), the first user column's 16 wider for
    // the row icon. measure gives a text's width at 96 DPI.
    int32_t detailNameWidth(int32_t (*measure)(const string& text, void* context), void* context) const;
    // The columns a detail row shows as pairs, from the first user column to the last
    // ("_name" and "_value" never, "Comment" only while the comment-column flag is set,
    // columns without a renderer never), with whether each is set for the row's object
    // and belongs to the trailing run of always-shown columns; and where each pair goes.
    void detailLayout(IBase* rowObject, std::vector<uint32_t>& columnIndexes,
                      std::vector<table_geometry::DetailSlot>& slots, int32_t* lines) const;
    // The columns that take part in horizontal scrolling, in display order: every visible
    // column with a width, or in detail mode only the visible ones of the first four.
    void horizontalColumns(std::vector<uint32_t>& indexes, std::vector<int32_t>& widths) const;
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

    // Hierarchy records in use (tests check that none leak).
    uint32_t hierarchyRecordCount() const { return static_cast<uint32_t>(hiers.size()); }

private:
    // One record per parent id in use, counted by the rows and records that refer to it;
    // path: the ids from the top ancestor down to this id, valid unless stalePaths.
    struct Hier {
        int32_t count;
        uint32_t id;
        Hier* parent;
        std::vector<uint32_t> path;
        bool pathValid;
        // Marks of one subtree walk (markPass), see takeSubtreeRows.
        uint32_t mark;
        bool inside;
    };
    struct Row {
        Reference<IBase> object;
        Hier* hier;
        uint16_t height;
        uint8_t band;
        // The source's id of the object when the row was made (ids do not change while
        // an object is in its source): the row index and its checks read it here.
        uint32_t id;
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
    uint32_t insertPosition(IBase* object, Hier* hier = nullptr);
    // Rows are ordered by the key chain (not strict order, a chain exists).
    bool sortedOrder() const { return !chain.empty() && !strictOrder; }
    void insertRow(uint32_t at, const Row& row);
    void eraseRow(uint32_t at);
    void clearRows();
    bool rowLess(const Row& a, const Row& b) const;
    void sortRows();
    void computeBands();
    void clampRows();
    // Tells the host. Rows before `from` kept their places and looks: unless the view
    // scrolled, the host need not repaint them.
    void changed(bool followTailCheck, bool lastWasVisible, size_t from = 0);
    // Whether the last row is fully in view before a change (what follow-tail keeps).
    bool lastRowShown() const;
    // The row of an id, through the row index; -1 when no row has it.
    int32_t findRow(uint32_t id) const;
    void rebuildRowIndex() const;
    // Code that moves rows in and out other than through insertRow and eraseRow.
    void invalidateRowIndex() { rowIndexBuilt = false; }
    void updateCounts();
    void selectionStep(bool shift, bool ctrl);
    void notifySelection();
    void resetAnchor() { anchorOffset = 0, anchorIndex = 0; }
    void recomputeContent();
    void remeasureAll();
    void pushKey(TableColumnRecord* column, bool ascending);
    void primaryEvent(uint32_t kind, uint32_t id);
    // A reread that names its ids: only their rows leave, come back or arrive.
    void applyBatch(TableBatchChange* batch);
    // Rows not yet in the table, each at its place (sorted: sorted alone, then merged).
    // Returns the first row that moved or arrived (the row count when none did).
    size_t mergeRows(std::vector<Row>& arriving);
    // Room in `rows` for at least `needed` rows (0: a first guess before a full reread).
    // The source's count (a router's word) says how many more are coming; the room taken
    // ahead of the rows there are is bounded all the same, whatever the count.
    void makeRoomForRows(size_t needed);
    static constexpr size_t kFirstRowRoom = 1u << 16;  // rows before any arrived
    static constexpr size_t kRowRoomAhead = 128;       // times the rows there are
    void hookSources(bool on);
    // Hierarchy records.
    Hier* getHier(uint32_t parentId, uint32_t ownId);
    void releaseHier(Hier* record);
    void rebuildHierarchy();
    void rebuildPaths();
    // Live changes: the record of id follows its object's parent id (object null: the
    // object is gone and the link is cut); a link that would close a cycle is not kept.
    void relinkOwnRecord(uint32_t id, IBase* object, bool added);
    bool reaches(Hier* from, Hier* target) const;
    // Takes out the rows whose record is root or lies under it.
    void takeSubtreeRows(Hier* root, std::vector<Row>& taken);
    bool inSubtree(Hier* h);
    // Places row r (-1 = none), the extra row (not yet in the table) and, in sorted
    // order, the rows under the record of id again: their order may depend on that object.
    void placeAgain(uint32_t id, int32_t r, const Row* extra);
    void placeRows(std::vector<Row>& moving);
    void sortList(std::vector<Row>& list) const;

    TableModelHost* host;
    std::vector<Reference<ITableSource>> sources;
    std::vector<Reference<EventListener>> sourceListeners;
    std::vector<Reference<TableColumnRecord>> columns;
    std::vector<Reference<TableColumnRecord>> defaultOrder;
    std::vector<Row> rows;
    // Rows by id, for live changes that name one: every row's id while built, each with
    // the place its row had when last seen. Rows inserted or removed above it move a row
    // by as many places, so a place is a hint checked on use and searched from; a full
    // pass costs less than keeping every place exact through each insert and removal.
    // Built on the first look-up after a refresh, batch or sort that moved rows.
    mutable std::unordered_map<uint32_t, uint32_t> rowIndex;
    mutable bool rowIndexBuilt = false;
    mutable uint32_t rowIndexMisses = 0;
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
    int32_t pairs = 1;  // detail pairs per line
    int32_t page;
    int32_t content;
    int32_t position;
    int32_t anchorOffset, anchorIndex;
    int32_t wheelRemainder;
    int32_t focused, anchor;
    uint32_t markPass = 0;
    std::vector<Hier*> markScratch;
    bool strictOrder, hierarchy, needsSort, stalePaths;
    bool showCategories, commentColumn, followTail, single, attached;
    bool detailMode, commentsSetLocally;
    bool detailAllowed = true;
    bool restricted, commentsEnabled;
    std::vector<AppliedCondition> applied;
    bool clickChanged, activateListening, activateOnSelect;
};
