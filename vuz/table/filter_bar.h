#pragma once
// The table's filter bar: one filter row per condition (a column, an operator and a value,
// offered by the columns' filters) and the "Filter" button that turns the rows into the
// table's applied conditions. Rows exist while the bar shows (or after rows were loaded
// from a saved layout).
#include <stdint.h>

#include <vector>

#include "foundation/enum.h"
#include "vuz/convertor/convertor.h"
#include "vuz/table/filter_bar_host.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_model.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window.h"

class FilterBar;

// One condition: column box, operator box, value (a text edit, or an editable combo box
// when the column's filter has a value enumeration) and the Add/Remove buttons. The row
// is the operator box's enumeration (the operators the column's filter offers) and that
// enumeration's change source.
class RUVELO_EXPORT FilterRow : public IWindow, public IEnum, public IEventSource {
public:
    enum { TOOL_ADD = 1, TOOL_REMOVE = 2 };
    explicit FilterRow(FilterBar* bar);
    ~FilterRow() override;

    // IWindow
    void realize(IWindow* parent) override;
    void destroyed() override;
    void* cast(unsigned id) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    // IEnum: the operator keys of the current column's filter, named with their texts.
    void values(vector<unsigned int>& out) override;
    bool name(unsigned value, string* name) override;
    IEventSource* changeSource() override { return this; }
    // IEventSource
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;

    // The chosen column's index, -1 when none (or it has no filter any more).
    int32_t columnIndex();
    IFilter* filter();
    // The chosen operator key, -1 when none.
    int32_t operatorKey();
    // The visible value part and its text.
    IWindow* valuePart();
    string valueText();
    bool hasValue() { return !valueText().empty(); }
    // Gives the visible value part the focus (a text edit's caret at the end).
    void focusValue();
    // Every part black again.
    void resetColours();
    // Part colours: 0 black, blue while changed, red on failure.
    void setColumnColour(Color c);
    void setOperatorColour(Color c);
    void setValueColour(Color c);
    // Chooses a column by name, an operator (-1 = keep) and a value, without marking the
    // bar changed; false (nothing done) when no offered column has the name.
    bool load(const string& column, int32_t op, const string& value);

    IComboBox* columnBox() { return columns.get(); }
    IComboBox* operatorBox() { return operators.get(); }
    ITextEdit* valueEdit() { return edit.get(); }
    IComboBox* valueCombo() { return combo.get(); }
    IToolbar* tools() { return buttons.get(); }
    // Lets go of the enumerations the boxes hold (the operator box holds this row).
    void detachParts();
    // The operator box's own preferred width; the bar gives every row the widest.
    int32_t operatorWidth();
    void setOperatorBoxWidth(int32_t w) { operatorBoxWidth = w; }

private:
    class ColumnEnum;
    void onColumn(IEvent* e);
    void onOperator(IEvent* e);
    void onValue(IEvent* e);
    void onTool(IEvent* e);
    // The value editor for the chosen column: the combo box over the filter's value
    // enumeration, else the text edit; emptied.
    void rebuildValue();
    void fireOperatorsChanged();
    void clearOperatorWhenNotOffered();

    FilterBar* bar;  // not held: the bar holds its rows
    Reference<ColumnEnum> columnEnum;
    Reference<EventSourceList> listeners;
    // Children; also held here, so a row read after its window was destroyed (a layout
    // saved late) still has its parts.
    Reference<IComboBox> columns;
    Reference<IComboBox> operators;
    Reference<ITextEdit> edit;
    Reference<IComboBox> combo;
    Reference<IToolbar> buttons;
    Reference<EventListener> columnListener, operatorListener, valueListener, toolListener;
    bool comboShown;
    bool quiet;
    int32_t operatorBoxWidth;
};

class RUVELO_EXPORT FilterBar : public IWindow, public IEventSource, public IFilterRows {
public:
    enum { TOOL_FILTER = 1 };
    FilterBar(FilterBarHost* host, TableModel* model);
    ~FilterBar() override;

    // IWindow
    void realize(IWindow* parent) override;
    void* cast(unsigned id) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    // IEventSource: the column enumerations' change source.
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;

    // IFilterRows: what a saved table layout reads and writes.
    uint32_t filterRowCount() override { return static_cast<uint32_t>(rows.size()); }
    void getFilterRow(uint32_t row, string& column, int32_t& op, string& value) override;
    void ensureFilterRows(uint32_t count) override;
    void loadFilterRow(uint32_t row, const string& column, int32_t op, const string& value) override;
    void showAndApply() override;

    TableModel* tableModel() { return model; }
    uint32_t rowCount() const { return static_cast<uint32_t>(rows.size()); }
    FilterRow* row(uint32_t i) const { return i < rows.size() ? rows[i].get() : nullptr; }
    IToolbar* filterTool() { return filterButtonBar.get(); }
    bool isChanged() const { return changed; }
    bool isRestricted() const { return restricted; }

    // A new empty row after the given one (at the end for null); its value gets the focus
    // when focus is set.
    FilterRow* addRow(FilterRow* after, bool focus);
    // The row's "Remove": the bar changes when the row had a value; the focus goes to the
    // next row's value (the previous one's for the last row); an empty row replaces the
    // last one removed.
    void removeRow(FilterRow* row);
    // Removes every row; the bar changes when one had a value.
    void clearRows();
    // The "Filter" button: makes the conditions and hands them to the table.
    void apply();
    // Presses "Filter" when something changed; returns whether it did.
    bool applyPending();
    // The Filter button enabled and the changed flag set.
    void markChanged();
    void setRestricted(bool on);
    // The rows' size or content changed: lay out again (the table too, as the bar's
    // height may change).
    void rowsChanged();
    int32_t widestOperatorBox();

private:
    void onFilter(IEvent* e);
    void dropRow(FilterRow* row);

    FilterBarHost* host;
    TableModel* model;
    std::vector<Reference<FilterRow>> rows;
    Reference<EventSourceList> listeners;
    Reference<IToolbar> filterButtonBar;  // a child, also held here
    Reference<EventListener> filterListener;
    bool changed, restricted;
    bool holdLayout;  // rows are being added in one go: lay out once at the end
};
