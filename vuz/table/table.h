#pragma once
// The table widget's window: a native canvas that paints a TableModel (header, rows with
// their bands, comment and problem lines, selection and focus, the empty-table texts and
// the "see them all" link) and turns keys, clicks and the wheel into model steps.
#include <windows.h>

#include "vuz/table/table_layout.h"
#include "vuz/table/table_model.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window.h"

class IFilterRows;
class IMessage;

class RUVELO_EXPORT TableWindow : public IWindow, private TableModelHost, private TableLayoutHost {
public:
    explicit TableWindow(bool strictOrder);
    ~TableWindow() override;
    TableModel& model() { return tableModel; }

    // ITable's source and listener operations.
    void setSource(IBase* source);
    void setStatusText(IStatusText* receiver) { tableModel.setStatusText(receiver); }
    void setActivateListener(EventListener* listener, bool onSelect);
    void addSelectionListener(EventListener* listener);
    void removeSelectionListener(EventListener* listener);
    void setFollowTail(bool on) { tableModel.setFollowTail(on); }
    // Id of the row under a client point, -1 = none.
    int32_t objectAt(Point p, bool lower8);
    // The preferred height in rows (15 at first); force: also when a height is hinted.
    void setPreferredRows(int32_t rows, bool force);
    // The flag column "" as chars x the width of "X" + 6 pixels at 96 DPI; 0 hides it.
    void setFlagColumnWidth(int32_t chars);
    void showFlagColumn(bool show);

    // The user's columns, sort keys, view modes and filter rows in a settings record
    // (ITable slots 100 and 101); loading lays the table out again and repaints it.
    void loadLayout(IMessage* layout);
    void saveLayout(IMessage* layout, uint32_t flags);
    // The filter bar's rows that a layout keeps; none until the bar sets itself.
    void setFilterRows(IFilterRows* rows) { filterRows = rows; }
    // The find box: a text edit whose text is searched as it changes (F3 finds next).
    void setFindBox(IWindow* box);
    void setShowCategories(bool on);
    bool isShowingCategories();
    void setDetailMode(bool on);
    bool isDetailMode();
    void allowDetailMode(bool allow);

    // Horizontal scrolling: a step of table_geometry::HorizontalStep (thumb for the thumb).
    void scrollHorizontally(int step, int32_t thumb);
    int32_t horizontalPosition() const { return hpos; }
    IScrollBar* horizontalBar() const { return hbar; }
    // The client x of a column's left edge with the horizontal offset applied; INT32_MIN
    // when the column takes no part (hidden, no width, or not shown in detail mode).
    int32_t columnLeft(uint32_t column);

    // Geometry read by tests: the data area's top (below the header) in client pixels.
    int32_t dataTop() const { return headerPixels + 1; }
    Rect linkRect() const { return link; }
    IScrollBar* verticalBar() const { return vbar; }

    void* cast(unsigned id) override;
    void realize(IWindow* parent) override;
    void showingWindow(bool shown) override;
    void paint(IDC* dc) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    bool onLButtonDblClick(int keys, Point const& p) override;
    bool onMouseWheel(int keys, Point const& p, int delta) override;
    void onFocus() override;
    void onFocusLost() override;
    bool onKeyDown(int key, int lParam) override;
    bool onChar(char c, int flags) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    void dpiChanged() override;
    int getDialogCode(MSG* msg) override;
    IWindow* getTooltipWindow(Point const& p) override;
    // The tooltip text for a client point ("" = none): the cell renderer's, or the header's.
    string tooltipTextAt(Point p);

private:
    void modelChanged() override;
    void selectionChanged() override;
    void activate(int32_t row, int32_t column, bool doubleClick) override;
    void applyViewModes(bool detailMode, bool showCategories) override;
    int32_t rowAtPoint(Point p);
    int32_t columnAtX(int32_t x);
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
    void paintEmpty(IDC* dc, const Rect& data);
    // The data area in client pixels, less the vertical bar while it shows.
    Rect dataArea();
    void updateBar();
    void onScroll(IEvent* event);
    // The strip of the filter bar and the top pane above the header: the wider of their
    // preferred widths and the sum of their heights. Empty until the filter bar exists.
    Point filterStripSize();

    TableModel tableModel;
    Reference<EventListener> activateListener;
    bool activateOnSelect;
    std::vector<Reference<EventListener>> selectionListeners;
    int32_t headerPixels;
    Rect link;
    bool linkShown;
    IScrollBar* vbar;  // a child window: the table holds it through its child list
    Reference<EventListener> scrollListener;
    bool barShown;
    IFilterRows* filterRows;  // owned by the filter bar, a child of the table
    int32_t preferredRows;
    bool preferredRowsForced;
    IScrollBar* hbar;  // a child window like the vertical bar
    Reference<EventListener> hscrollListener;
    bool hbarShown;
    int32_t hpos;
    bool updatingBars;
    Reference<ITextEdit> findBox;
    Reference<EventListener> findChangeListener, findFocusListener;
    Reference<IHintSource> findHint;
};

RUVELO_EXPORT TableWindow* createTable(bool strictOrder);
