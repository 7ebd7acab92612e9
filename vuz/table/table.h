#pragma once
// The table widget's window: a native canvas that paints a TableModel (header, rows with
// their bands, comment and problem lines, selection and focus, the empty-table texts and
// the "see them all" link) and turns keys, clicks and the wheel into model steps.
#include <windows.h>

#include "vuz/table/filter_bar.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_model.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT TableWindow : public IWindow, private TableModelHost, private FilterBarHost {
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

    // The filter bar (ITable slots 64 to 66), the pane under it (58), comments (69) and
    // whether a user column's filter is a hard filter (84).
    void showFilterBar(bool show);
    bool isFilterBarVisible();
    bool applyPendingFilter();
    void setTopPane(IWindow* pane);
    void enableComments(bool on);
    bool hasColumnFilter() { return tableModel.hasColumnFilter(); }
    // The bar's rows as a saved layout reads and writes them.
    IFilterRows* filterRows() { return filterBar.get(); }
    FilterBar* getFilterBar() { return filterBar.get(); }

    // Geometry read by tests: the strip above the header (filter bar and top pane), and
    // the data area's top (below the header) in client pixels.
    int32_t stripHeight() const { return strip; }
    int32_t dataTop() const { return strip + headerPixels + 1; }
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
    void restrictedChanged(bool restricted) override;
    void filterBarResized() override;
    void filterBarApply(const std::vector<AppliedCondition>& conditions) override;
    void filterBarShowAndApply() override;
    // Whether a client point lies in the header (below the strip).
    bool inHeader(Point p) const { return p.y >= strip && p.y < strip + headerPixels; }
    int32_t rowAtPoint(Point p);
    int32_t columnAtX(int32_t x);
    void paintHeader(IDC* dc, const Rect& client);
    int32_t paintRow(IDC* dc, uint32_t row, int32_t top, const Rect& data);
    void paintEmpty(IDC* dc, const Rect& data);
    // The data area in client pixels, less the vertical bar while it shows.
    Rect dataArea();
    void updateBar();
    void onScroll(IEvent* event);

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
    Reference<FilterBar> filterBar;  // a child window, hidden while the bar is off
    IWindow* topPane;                // a child window or null
    int32_t strip;                   // height of the filter bar and top pane above the header
    bool filterBarOn;
};

RUVELO_EXPORT TableWindow* createTable(bool strictOrder);
