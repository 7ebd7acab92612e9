#pragma once
// The table widget's window: a native canvas that paints a TableModel (header, rows with
// their bands, comment and problem lines, selection and focus, the empty-table texts and
// the "see them all" link) and turns keys, clicks, drags and the wheel into model steps.
// It is the ITable of its users, the drop target of its own rows and of outside data
// (its IPasteHooks) and has copy hooks of its own whose data carries only the table.
// OLE's headers stay out of here: users of this header also include the toolkit's
// message loop, whose IMessageFilter OLE's would clash with.
#include <windows.h>

#include <limits.h>

#include <map>

#include "vuz/table/column_chooser.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_drag.h"
#include "vuz/table/table_event.h"
#include "vuz/table/table_layout.h"
#include "vuz/table/table_menu_hooks.h"
#include "vuz/table/filter_bar_host.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_model.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/window/window.h"

class FilterBar;
class IHintSource;
class ITextEdit;
class IMessage;
struct IDataObject;

class RUVELO_EXPORT TableWindow : public ITable,
                                  private TableModelHost,
                                  private TableLayoutHost,
                                  private FilterBarHost {
public:
    explicit TableWindow(bool strictOrder);
    ~TableWindow() override;
    TableModel& model() { return tableModel; }
    // The next paint that draws rows logs "TableWindow::firstRows N" (N rows in the table
    // then): the mark a whole-program benchmark times the opening of a table window by.
    void logFirstRows() { firstRowsLog = true; }

    // --- ITable
    void setSource(IBase* source) override;
    void addSource(IBase* source) override;
    void setMenuHooks(ITableMenuHooks* hooks) override;
    void setCopyHooks(ICopyHooks* hooks) override;
    void setPasteHooks(IPasteHooks* hooks) override;
    IBase* getSource() override;
    void setStatusText(IStatusText* receiver) override { tableModel.setStatusText(receiver); }
    bool copy() override;
    bool paste() override;
    void setFindBox(IWindow* box) override;
    void setTopPane(IWindow* pane) override;
    void setHierarchy(bool on) override;
    void setStrictOrder(bool on) override;
    void showFlagColumn(bool show) override;
    void setShowCategories(bool on) override;
    bool isShowingCategories() override;
    void showFilterBar(bool show) override;
    bool isFilterBarVisible() override;
    bool applyPendingFilter() override;
    void setDetailMode(bool on) override;
    bool isDetailMode() override;
    void enableComments(bool on) override;
    void allowDetailMode(bool allow) override;
    void setSortColumns(const std::vector<uint32_t>& codes) override;
    void getSortColumns(std::vector<uint32_t>& codes) override { tableModel.getSortColumns(codes); }
    void setRowFilter(TableRowFilter function, void* userData, void* extra) override;
    void refresh() override;
    void freeze(bool frozen) override;
    int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                      bool visible, IBase* filter, bool pinned) override;
    int32_t addColumn(const string& name, IBase* filter) override;
    void setColumnVisible(uint32_t userIndex, bool visible) override;
    void setColumnVisible(const string& name, bool visible) override;
    void scrollToObject(uint32_t id) override;
    void setFollowTail(bool on) override { tableModel.setFollowTail(on); }
    void setPreferredRows(int32_t rows, bool force) override;
    void setFlagColumnWidth(int32_t chars) override;
    bool hasColumnFilter() override;
    void setSingleSelection(bool on) override { tableModel.setSingleSelection(on); }
    void selectAll() override;
    bool hasSelection() override { return tableModel.hasSelection(); }
    void getSelection(std::vector<uint32_t>& ids) override { tableModel.getSelection(ids); }
    bool hasExtraIds() override { return false; }
    void getExtraIds(std::vector<uint32_t>& ids) override { ids.clear(); }
    int32_t objectAt(Point p, bool lower8) override;
    uint32_t getSelectionInRowOrder(std::vector<uint32_t>& ids) override;
    void setActivateListener(EventListener* listener, bool onSelect) override;
    void removeActivateListener(EventListener* listener) override;
    void setMoveListener(EventListener* listener) override;
    void removeMoveListener(EventListener* listener) override;
    void addSelectionListener(EventListener* listener) override;
    void removeSelectionListener(EventListener* listener) override;
    void addShortcut(uint32_t key, EventListener* listener, int32_t value) override;
    void loadLayout(IMessage* layout) override;
    void saveLayout(IMessage* layout, uint32_t flags) override;

    // The drop target's IPasteHooks: accept, drop and leave below (outside data and
    // local row moves); what the table registers as its drop target.
    IPasteHooks* dropHooks() { return ownPaste; }
    int accept(IDataObject* data, Point const& where);
    bool drop(IDataObject* data, Point const& where);
    void leave(IDataObject* data);
    // The table's own ICopyHooks: fill adds nothing (the data object carries only its
    // source), copied agrees, released does nothing.
    ICopyHooks* ownCopyHooks() { return ownCopy; }

    // The filter rows a layout keeps: the table's own filter bar unless others are set.
    void setFilterRows(IFilterRows* rows) { layoutRows = rows; }
    // Horizontal scrolling: a step of table_geometry::HorizontalStep (thumb for the thumb).
    void scrollHorizontally(int step, int32_t thumb);
    int32_t horizontalPosition() const { return hpos; }
    IScrollBar* horizontalBar() const { return hbar; }
    // The client x of a column's left edge with the horizontal offset applied (the right
    // edge of the last column for the column count); INT32_MIN when the column takes no
    // part (hidden, no width, or not shown in detail mode).
    int32_t columnLeft(uint32_t column);

    // The bar's rows as a saved layout reads and writes them.
    IFilterRows* filterRows();
    FilterBar* getFilterBar() { return filterBar.get(); }

    // Geometry read by tests: the strip above the header (filter bar and top pane), and
    // the data area's top (below the header) in client pixels.
    int32_t stripHeight() const { return strip; }
    int32_t dataTop() const { return strip + headerPixels + 1; }
    int32_t headerHeight() const { return headerPixels; }
    Rect linkRect() const { return link; }
    IScrollBar* verticalBar() const { return vbar; }
    IWindow* cornerButton() const { return corner; }
    // Drag state read by tests and the indicator painting (-1 = none).
    int32_t draggedColumn() const { return dragColumn; }
    int32_t columnInsertion() const { return columnInsert; }
    int32_t rowInsertion() const { return rowInsert; }
    int32_t dropHighlightRow() const { return dropRow; }
    int32_t dropInsertionRow() const { return dropInsert; }
    int32_t resizingColumn() const { return resizeColumn; }
    // Opens the context menu for a row (-1: none, as from the corner button) and a user
    // column (-1: none) at a screen point: the table's own items, then the hooks'.
    void openMenu(int32_t row, Point screen, int32_t column = -1);
    // Runs a context-menu item as if chosen (the menu's ids; hooks' ids above 4095).
    void menuChosen(int id, TableEvent* event);
    // Shows or hides a column by model index; its default visibility stays.
    void showColumn(uint32_t column, bool visible);
    // The "Columns" window: opened through the window manager while it runs.
    void openColumnChooser();
    ColumnChooser* columnChooser() { return chooser.get(); }
    void chooserClosed(ColumnChooser* c);
    // The comment-column flag ("Comment" column, or inline ";;; " lines when clear); only
    // while comments are enabled. Keeps the first row in view.
    void setCommentColumn(bool on);
    // Milliseconds for the drop auto-scroll; tests set their own clock.
    typedef uint64_t (*TickFunction)();
    void setTickFunction(TickFunction f) { tick = f; }

    void* cast(unsigned id) override;
    void realize(IWindow* parent) override;
    void destroyed() override;
    void showingWindow(bool shown) override;
    void paint(IDC* dc) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    bool onLButtonDblClick(int keys, Point const& p) override;
    bool onRButtonUp(int keys, Point const& p) override;
    bool onMouseMove(int keys, Point const& p) override;
    bool onMouseWheel(int keys, Point const& p, int delta) override;
    HCURSOR getCursor(Point const& p) override;
    bool createDragImage(IDragContext* context, Point const& p) override;
    void onFocus() override;
    void onFocusLost() override;
    bool onKeyDown(int key, int lParam) override;
    bool onChar(char c, int flags) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    void dpiChanged() override;
    int getDialogCode(MSG* msg) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    IWindow* getTooltipWindow(Point const& p) override;
    // The tooltip text for a client point ("" = none): the cell renderer's, or the header's.
    string tooltipTextAt(Point p);

private:
    struct Shortcut {
        Reference<EventListener> listener;
        int32_t value;
    };

    void modelChanged() override;
    void rowChanged(uint32_t row) override;
    void rowsChangedFrom(uint32_t row) override;
    // Invalidates the whole window unless that is already pending: a burst of changes
    // between two paints asks the window system once.
    void repaintWhole();
    void selectionChanged() override;
    void activate(int32_t row, int32_t column, bool doubleClick) override;
    void applyViewModes(bool detailMode, bool showCategories) override;
    // Sends an event to a listener; the event holds the table.
    void sendTableEvent(EventListener* listener, int32_t row, int32_t column, int32_t target,
                        bool doubleClick);
    bool runShortcut(int key, bool ctrl, bool shift);
    void restrictedChanged(bool restricted) override;
    void filterBarResized() override;
    void filterBarApply(const std::vector<AppliedCondition>& conditions) override;
    void filterBarShowAndApply() override;
    // Whether a client point lies in the header (below the strip).
    bool inHeader(Point p) const { return p.y >= strip && p.y < strip + headerPixels; }
    int32_t rowAtPoint(Point p);
    int32_t columnAtX(int32_t x);
    // The columns as shown: those of horizontal scrolling, the last widened to the data
    // area's right edge outside detail mode.
    void shownColumns(std::vector<uint32_t>& indexes, std::vector<int32_t>& widths);
    // The user column under a point of a detail-mode row (its name/value pair); -1 off the pairs.
    int32_t detailColumnAt(Point p);
    // The x of the first column's left edge: the one place a horizontal offset enters.
    int32_t columnsOrigin() { return 1 - hpos; }
    // The top of the header (a strip may lie above it).
    int32_t headerTop() { return strip; }
    // The column whose right edge is under x (3 px left, 2 px right), -1 = none.
    int32_t gripAt(int32_t x);
    void paintHeader(IDC* dc, const Rect& client);
    int32_t paintRow(IDC* dc, uint32_t row, int32_t top, const Rect& data);
    int32_t paintLines(IDC* dc, IBase* object, int32_t y, const Rect& data, Color background);
    void paintCellLine(IDC* dc, uint32_t row, IBase* object, int32_t y, const Rect& data, Color background,
                       const RowStyle& style);
    int32_t paintDetailRow(IDC* dc, IBase* object, int32_t y, const Rect& data, Color background,
                           const RowStyle& style);
    // One cell's value through its renderer (bar part, text, find match) in the cell box.
    void paintValue(IDC* dc, ITableColumn* renderer, IBase* o, const Rect& cell, Color background,
                    Color textColor);
    // Text in a box, left-aligned or right-aligned with an ellipsis, with the part that
    // matches the find text on the background at brightness 75.
    void drawFound(IDC* dc, const string& text, const Rect& box, int32_t y, bool leftAligned,
                   Color background);
    void paintFlags(IDC* dc, const RowStyle& style, const Rect& cell);
    // The find keys ("/" typed, Ctrl+F, Ctrl+G, F3, Escape in the find box); true when handled.
    bool findKey(int key, bool typed);
    // Escape while the find box has the focus is the table's (it clears the find), not
    // the dialog's.
    int findDialogCode(MSG* msg);
    void findNext();
    void onFindChanged(IEvent* event);
    void onFindFocus(IEvent* event);
    void onHScroll(IEvent* event);
    void showFirstRowAgain(int32_t first);
    void onInlineCommentsChanged(IEvent* event);
    void paintEmpty(IDC* dc, const Rect& data);
    void paintIndicators(IDC* dc, const Rect& data);
    // The data area in client pixels, less the vertical bar while it shows.
    Rect dataArea();
    void updateBar();
    int32_t rowTopInView(uint32_t row, const Rect& data);
    void onScroll(IEvent* event);
    // The strip of the filter bar and the top pane above the header: the wider of their
    // preferred widths and the sum of their heights. Empty until the filter bar exists.
    Point filterStripSize();
    // Mouse drags.
    bool pastDragDistance(Point p);
    void dragRowTo(Point p);
    void dragColumnTo(Point p);
    // Moves the view one column sideways (direction -1 or 1); false when it cannot.
    bool scrollOneColumn(int direction);
    void onDragTimer(IEvent* event);
    void stopTimers();
    void clearDropIndicators();
    void forgetPress();
    bool wantsDropTarget() const { return pasteHooks || (moveListener && tableModel.isStrictOrder()); }
    void registerAsDropTarget();
    void dropDropTarget();

    TableModel tableModel;
    Reference<EventListener> activateListener;
    bool activateOnSelect;
    Reference<EventListener> moveListener;
    std::vector<Reference<EventListener>> selectionListeners;
    std::map<uint32_t, Shortcut> shortcuts;
    Reference<ITableMenuHooks> menuHooks;
    Reference<ICopyHooks> copyHooks;
    Reference<IPasteHooks> pasteHooks;
    Reference<ICopyHooks> ownCopy;
    Reference<IPasteHooks> ownPaste;
    int32_t headerPixels;
    Rect link;
    bool linkShown;
    bool firstRowsLog = false;
    // Child windows, held: a user may keep the table after its window is gone, and the
    // table still unhooks from them when it goes.
    Reference<IScrollBar> vbar;
    Reference<IWindow> corner;
    Reference<EventListener> scrollListener;
    Reference<EventListener> timerListener;
    bool barShown;
    IFilterRows* layoutRows;  // set for tests; else the filter bar
    int32_t preferredRows;
    bool preferredRowsForced;
    Reference<IScrollBar> hbar;
    Reference<EventListener> hscrollListener;
    bool hbarShown;
    int32_t hpos;
    bool updatingBars;
    bool wholeRepaintPending;  // set by repaintWhole, cleared when the table paints
    bool barsStale;            // changes came while a repaint was pending: bars set before it
    Reference<ITextEdit> findBox;
    Reference<EventListener> findChangeListener, findFocusListener;
    Reference<IHintSource> findHint;
    bool frozen;
    bool dropRegistered;
    // Mouse state.
    Point pressPoint;  // INT_MIN, INT_MIN = none
    bool pressedOnRow;
    int32_t pressedHeader;
    int32_t resizeColumn, resizeStartX, resizeStartWidth;
    int32_t gripColumn;
    int32_t dragColumn, columnInsert;
    int32_t dragRow, rowInsert;
    int32_t dropRow, dropInsert;
    Point lastDragPoint;
    table_drag::HoverScroll hover;
    TickFunction tick;
    Reference<FilterBar> filterBar;  // a child window, hidden while the bar is off
    IWindow* topPane;                // a child window or null
    int32_t strip;                   // height of the filter bar and top pane above the header
    bool filterBarOn;
    Reference<ColumnChooser> chooser;  // while its window is open
    Reference<EventListener> commentsListener;
    Reference<IEventSource> commentsSource;
};

RUVELO_EXPORT TableWindow* createTable(bool strictOrder);
