// The filter bar and its rows: building conditions from the columns' filters, the
// colours that tell what changed or failed, focus and layout.
#include "vuz/table/filter_bar.h"

#include <algorithm>

#include "vuz/gdi/icon.h"

// Turns rows of column, operator and value into filter conditions and hands them to the table
// through the host. An edit reaches its row's listener, which colours the part and, when the
// filter may be affected, enables the Filter button through markChanged. The button and
// applyPending both lead to apply, which reads the rows afresh and marks the parts that failed. A
// row is itself the enumeration behind its operator box, while the bar is the event source for
// changes of the offered columns. The quiet flag keeps changes made by code from counting as
// edits.
FilterBarHost::~FilterBarHost()
{}

namespace {

const Color changedColour(0, 0, 255);
const Color failedColour(255, 0, 0);
const Color normalColour(0, 0, 0);
// The boxes' value for "nothing chosen"; the row methods turn it into -1.
const unsigned none = 0xFFFFFFFFu;

// Margins of the bar, gaps between rows, between row parts and before the "Filter" tool bar.
const int32_t marginLeft = 1, marginRight = 1, marginTop = 4, marginBottom = 3;
const int32_t rowGap = 2, partGap = 6, toolGap = 8;

// Null for a missing column, for a column without a filter and for a filter object that is not an
// IFilter.
IFilter* filterOf(TableColumnRecord* column)
{
    return column ? dynamic_cast<IFilter*>(column->filter.get()) : nullptr;
}

// The row icons come from the program's bitmaps when it has them; a build without those
// resources shows "+" and "-" instead.
IIcon* rowIcon(int id)
{
    // A null name means the executable's own module, so the bitmaps are looked up there and not in
    // a library that holds this code.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)))  // RT_BITMAP
        return nullptr;
    return loadIconFromBitmap(instance, id, 0);
}

// Gives w the full width but at most the row's height, centred vertically: a box 20 high in a row
// 24 high starts 2 below the row's top.
void centre(IWindow* w, int32_t x, int32_t width, const Rect& row)
{
    Point size = w->computeSize(width, -1);
    int32_t h = std::min<int32_t>(size.y, row.height());
    w->setBounds(nullptr, Rect(Point(x, row.top + (row.height() - h) / 2), Point(width, h)), 0);
}

// Whether an enumeration lists the value (its names are given only for listed values).
bool lists(IEnum* e, unsigned value)
{
    vector<unsigned int> v;
    e->values(v);
    for (uint32_t i = 0; i < v.size(); ++i)
        if (v[i] == value)
            return true;
    return false;
}

}  // namespace

// The columns a row offers: user columns with a filter, in column order (the box sorts
// the names); while the bar is restricted only those whose filter the router applies.
class FilterRow::ColumnEnum : public IEnum {
public:
    explicit ColumnEnum(FilterBar* bar) : bar(bar) {}
    void values(vector<unsigned int>& out) override
    {
        TableModel* m = bar->tableModel();
        // The values are model column indices, not positions in the list, so a box's value can
        // index the model directly. Starting at SYS_COLUMNS_CNT leaves the system columns out.
        for (uint32_t i = SYS_COLUMNS_CNT; i < m->columnCount(); ++i) {
            IFilter* f = filterOf(m->column(i));
            if (f && (!bar->isRestricted() || f->isHardFilter()))
                out.push_back(i);
        }
    }
    bool name(unsigned value, string* name) override
    {
        // Checked before the model is indexed, so a stale or unset value never reaches column().
        // With a null name the call is just this test, which is how columnIndex uses it.
        if (!lists(this, value))
            return false;
        if (name)
            *name = bar->tableModel()->column(value)->name;
        return true;
    }
    // setRestricted fires on the bar's listeners, which is how the column boxes can learn that the
    // offer changed.
    IEventSource* changeSource() override { return bar; }
    FilterBar* bar;  // not held: the bar outlives its rows' enumerations in use
};

// --- the row

FilterRow::FilterRow(FilterBar* bar) : bar(bar), comboShown(false), quiet(true), operatorBoxWidth(0)
{
    // Created first: the operator box below gets this row as its enumeration, and addListener goes
    // straight to this list.
    listeners = new EventSourceList;
    columnEnum = new ColumnEnum(bar);
    columns = dynamic_cast<IComboBox*>(createComboBox(columnEnum, false));
    columns->setSorted(true);
    operators = dynamic_cast<IComboBox*>(createComboBox(this, false));
    // No operator until the user picks one: a row without one fails when applied.
    operators->setKeepValid(false);
    TextEdit* plain = new TextEdit();
    edit = plain;
    edit->setWidthChars(12);
    // Starts without an enumeration; rebuildValue sets the one that the chosen column's filter
    // supplies.
    combo = dynamic_cast<IComboBox*>(createComboBox(nullptr, true));
    combo->setSorted(true);
    combo->setKeepValid(false);
    combo->setWidthChars(10);
    buttons = createToolbar(false);
    Reference<IIcon> addIcon(rowIcon(329));
    Reference<IIcon> removeIcon(rowIcon(330));
    if (addIcon)
        buttons->addButton(TOOL_ADD, addIcon.get(), string("Add"));
    else
        buttons->addButton(TOOL_ADD, string("+"), nullptr, string("Add"));
    if (removeIcon)
        buttons->addButton(TOOL_REMOVE, removeIcon.get(), string("Remove"));
    else
        buttons->addButton(TOOL_REMOVE, string("-"), nullptr, string("Remove"));
    add(columns.get());
    add(operators.get());
    add(edit.get());
    add(combo.get());
    add(buttons.get());
    combo->setVisible(false);

    // The first offered column, so a new row is ready for an operator and a value.
    vector<unsigned int> offered;
    columnEnum->values(offered);
    if (!offered.empty()) {
        columns->setValue(offered[0]);
        // Called directly because the listeners are attached further down, so setting the column
        // does not run onColumn.
        rebuildValue();
    }

    columnListener = createListener(this, &FilterRow::onColumn);
    operatorListener = createListener(this, &FilterRow::onOperator);
    valueListener = createListener(this, &FilterRow::onValue);
    toolListener = createListener(this, &FilterRow::onTool);
    columns->addChangeListener(columnListener);
    operators->addChangeListener(operatorListener);
    edit->addChangeListener(valueListener);
    combo->addChangeListener(valueListener);
    // Picks, keys and text typed into the inner edit share one handler. It may run more than once
    // for one action, which does no harm: it just sets a colour and the changed mark.
    combo->addKeyListener(valueListener);
    if (ITextEdit* inner = combo->getEdit())
        inner->addChangeListener(valueListener);
    buttons->setListener(TOOL_ADD, toolListener);
    buttons->setListener(TOOL_REMOVE, toolListener);
    quiet = false;
}

FilterRow::~FilterRow()
{}

void FilterRow::realize(IWindow* parent)
{
    createLightweight(parent);
}

// A realized row lets go of its enumerations here; dropRow and the bar's destructor call
// detachParts for rows that never were realized.
void FilterRow::destroyed()
{
    quiet = true;
    detachParts();
}

// Breaks the ring between the row and its operator box, which holds the row as its enumeration;
// without this neither would be freed. Setting quiet first keeps the changes to the boxes from
// being taken for edits.
void FilterRow::detachParts()
{
    quiet = true;
    buttons->removeAllListeners();
    operators->setEnum(nullptr);
    columns->setEnum(nullptr);
    combo->setEnum(nullptr);
}

// The result is a void pointer, so each base must be converted to explicitly: the IEnum and
// IEventSource parts can lie at other addresses than the row itself.
void* FilterRow::cast(unsigned id)
{
    if (id == CAST_ENUM)
        return static_cast<IEnum*>(this);
    if (id == CAST_EVENT_SOURCE)
        return static_cast<IEventSource*>(this);
    return IWindow::cast(id);
}

// Adds nothing when no column is chosen, which leaves the operator box without entries.
void FilterRow::values(vector<unsigned int>& out)
{
    if (IFilter* f = filter())
        f->getOperators(out);
}

bool FilterRow::name(unsigned value, string* name)
{
    if (!lists(this, value))
        return false;
    if (name)
        *name = string(filterOperatorText(value));
    return true;
}

void FilterRow::addListener(EventListener* listener)
{
    listeners->addListener(listener);
}

void FilterRow::removeListener(EventListener* listener)
{
    listeners->removeListener(listener);
}

// -1 also when the chosen column is no longer offered, for example after setRestricted(true). Such
// a row stays in the bar but apply passes over it.
int32_t FilterRow::columnIndex()
{
    unsigned v = columns->getValue();
    if (v == none || !columnEnum->name(v, nullptr))
        return -1;
    return static_cast<int32_t>(v);
}

IFilter* FilterRow::filter()
{
    int32_t c = columnIndex();
    return c < 0 ? nullptr : filterOf(bar->tableModel()->column(static_cast<uint32_t>(c)));
}

// Tested against the current column's filter, so an operator left over from the previous column
// counts as none.
int32_t FilterRow::operatorKey()
{
    unsigned v = operators->getValue();
    return v == none || !name(v, nullptr) ? -1 : static_cast<int32_t>(v);
}

IWindow* FilterRow::valuePart()
{
    return comboShown ? static_cast<IWindow*>(combo.get()) : static_cast<IWindow*>(edit.get());
}

// Trimmed, so a value of nothing but blanks is empty and apply makes no condition from it.
string FilterRow::valueText()
{
    return valuePart()->getTrimmedText();
}

void FilterRow::focusValue()
{
    Reference<IWindow> hold(this);
    if (comboShown) {
        combo->requestFocus();
        return;
    }
    edit->requestFocus();
    // An empty selection at the end puts the caret behind the text: five characters give
    // setSelection(5, 5).
    int n = static_cast<int>(edit->getText().size());
    edit->setSelection(n, n);
}

void FilterRow::setColumnColour(Color c)
{
    columns->setForeground(c);
}

void FilterRow::setOperatorColour(Color c)
{
    operators->setForeground(c);
}

// Colours both editors, so the colour does not depend on which one is shown.
void FilterRow::setValueColour(Color c)
{
    edit->setForeground(c);
    combo->setForeground(c);
}

void FilterRow::resetColours()
{
    setColumnColour(normalColour);
    setOperatorColour(normalColour);
    setValueColour(normalColour);
}

// The listeners are told first, so the check that follows sees the box after it has reacted to the
// new operators.
void FilterRow::fireOperatorsChanged()
{
    Reference<IEnumEvent> e(createEnumEvent(IEnumEvent::ALL_CHANGED, none, false));
    listeners->fire(e);
    clearOperatorWhenNotOffered();
}

// The box shows no operator (rather than "unknown") when none is chosen or the new column
// does not offer the chosen one.
void FilterRow::clearOperatorWhenNotOffered()
{
    if (operatorKey() < 0 && !(operators->getText() == string())) {
        // The former state is restored rather than false, because load and others may call this
        // while already quiet.
        bool was = quiet;
        quiet = true;
        operators->setText(string());
        quiet = was;
    }
}

// Picks the editor by the filter: a combo box when it supplies an enumeration of values, otherwise
// the plain edit. The editor that becomes visible is emptied, so a value never carries over to
// another column. It runs quiet, so none of this reaches onValue.
void FilterRow::rebuildValue()
{
    bool was = quiet;
    quiet = true;
    IFilter* f = filter();
    IEnum* values = f ? f->getValueEnum() : nullptr;
    Reference<IEnum> keep(values);
    if (values) {
        combo->setEnum(values);
        combo->setText(string());
        combo->setVisible(true);
        edit->setVisible(false);
        comboShown = true;
    } else {
        edit->setText(string());
        edit->setVisible(true);
        combo->setVisible(false);
        comboShown = false;
    }
    quiet = was;
}

void FilterRow::onColumn(IEvent*)
{
    if (quiet)
        return;
    // Held because rowsChanged calls out to the host, and the row is still used afterwards.
    Reference<IWindow> hold(this);
    // Operators and value editor must match the new column before rowsChanged measures the row.
    fireOperatorsChanged();
    rebuildValue();
    setColumnColour(changedColour);
    bar->rowsChanged();
    if (hasValue())
        bar->markChanged();
}

void FilterRow::onOperator(IEvent*)
{
    if (quiet)
        return;
    setOperatorColour(changedColour);
    // A row without a value adds no condition, so choosing an operator there leaves nothing new to
    // apply.
    if (hasValue())
        bar->markChanged();
}

void FilterRow::onValue(IEvent*)
{
    if (quiet)
        return;
    setValueColour(changedColour);
    bar->markChanged();
}

void FilterRow::onTool(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || quiet)
        return;
    // Removing destroys this row: held until the handler is done.
    Reference<IWindow> hold(this);
    if (t->getId() == TOOL_ADD)
        bar->addRow(this, true);
    else if (t->getId() == TOOL_REMOVE)
        bar->removeRow(this);
}

// Returns false and leaves the row untouched when no offered column has the name; with equal names
// the first one wins. The order matters: the column decides which operators exist, and
// rebuildValue empties the editor, so the text goes in last.
bool FilterRow::load(const string& column, int32_t op, const string& value)
{
    vector<unsigned int> offered;
    columnEnum->values(offered);
    TableModel* m = bar->tableModel();
    unsigned found = none;
    for (uint32_t i = 0; i < offered.size() && found == none; ++i)
        if (m->column(offered[i])->name == column)
            found = offered[i];
    if (found == none)
        return false;
    bool was = quiet;
    quiet = true;
    columns->setValue(found);
    Reference<IEnumEvent> e(createEnumEvent(IEnumEvent::ALL_CHANGED, none, false));
    // Needed here because onColumn, which normally announces the new operators, returns at once
    // while quiet.
    listeners->fire(e);
    if (op >= 0)
        operators->setValue(static_cast<unsigned>(op));
    rebuildValue();
    edit->setText(value);
    combo->setText(value);
    quiet = was;
    // An operator that the column does not offer ends as an empty box instead of a failed load.
    clearOperatorWhenNotOffered();
    return true;
}

// Leaves operatorBoxWidth out on purpose: the bar takes the maximum of these widths, and with the
// imposed width included it could never shrink again.
int32_t FilterRow::operatorWidth()
{
    return operators->computeSize(-1, -1).x;
}

Point FilterRow::computeSize(int, int)
{
    Point c = columns->computeSize(-1, -1);
    Point o = operators->computeSize(-1, -1);
    Point v = valuePart()->computeSize(-1, -1);
    Point t = buttons->computeSize(-1, -1);
    int32_t opWidth = std::max(operatorBoxWidth, o.x);
    int32_t height = std::max(std::max(c.y, o.y), std::max(v.y, t.y));
    // Four parts and the three gaps between them: widths of 100, 60, 90 and 40 give 290 + 18 =
    // 308.
    return Point(c.x + opWidth + v.x + t.x + 3 * partGap, height);
}

void FilterRow::layout()
{
    Rect r = getClientAreaBounds();
    int32_t cw = columns->computeSize(-1, -1).x;
    int32_t ow = std::max(operatorBoxWidth, operatorWidth());
    int32_t tw = buttons->computeSize(-1, -1).x;
    // The value editor takes what is left, never less than 0. In a row 400 wide, parts of 100, 60
    // and 40 leave 400 - 200 - 18 = 182.
    int32_t vw = std::max<int32_t>(0, r.width() - cw - ow - tw - 3 * partGap);
    int32_t x = r.left;
    centre(columns.get(), x, cw, r);
    x += cw + partGap;
    centre(operators.get(), x, ow, r);
    x += ow + partGap;
    centre(edit.get(), x, vw, r);
    // Both editors get the same place, so swapping them needs no new bounds.
    centre(combo.get(), x, vw, r);
    x += vw + partGap;
    centre(buttons.get(), x, tw, r);
    clearOperatorWhenNotOffered();
}

// --- the bar

FilterBar::FilterBar(FilterBarHost* host, TableModel* model)
    : host(host), model(model), filterButtonBar(nullptr), changed(false), restricted(false), holdLayout(false)
{
    listeners = new EventSourceList;
    filterButtonBar = createToolbar(false);
    filterButtonBar->addButton(TOOL_FILTER, string("Filter"), nullptr, string());
    filterButtonBar->setDefaultButton(TOOL_FILTER);
    filterButtonBar->setButtonEnabled(TOOL_FILTER, false);
    filterListener = createListener(this, &FilterBar::onFilter);
    filterButtonBar->setListener(TOOL_FILTER, filterListener);
    // The tool bar is the first child and stays the last one, since addRow puts rows in front of
    // it.
    add(filterButtonBar.get());
}

FilterBar::~FilterBar()
{
    // Rows never realized were never destroyed: their operator boxes still hold them.
    for (auto& r : rows)
        r->detachParts();
}

void FilterBar::realize(IWindow* parent)
{
    createLightweight(parent);
}

void* FilterBar::cast(unsigned id)
{
    if (id == CAST_EVENT_SOURCE)
        return static_cast<IEventSource*>(this);
    return IWindow::cast(id);
}

void FilterBar::addListener(EventListener* listener)
{
    listeners->addListener(listener);
}

void FilterBar::removeListener(EventListener* listener)
{
    listeners->removeListener(listener);
}

int32_t FilterBar::widestOperatorBox()
{
    int32_t w = 0;
    for (auto& r : rows)
        w = std::max(w, r->operatorWidth());
    return w;
}

// Also hands the common operator width to the rows, so they are measured as layout will place
// them.
Point FilterBar::computeSize(int, int)
{
    Point tool = filterButtonBar->computeSize(-1, -1);
    int32_t widest = widestOperatorBox();
    int32_t rowHeight = 0, rowWidth = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setOperatorBoxWidth(widest);
        Point s = rows[i]->computeSize(-1, -1);
        if (i == 0)
            rowWidth = s.x;
        rowHeight = std::max(rowHeight, s.y);
    }
    int32_t width = rowWidth + marginLeft + marginRight + tool.x + toolGap;
    // Every row counts as high as the tallest and brings its gap, the last one too: three rows of
    // 22 take 72, which makes the bar 79 high with its margins. With no rows the tool bar's height
    // decides.
    int32_t rowsHeight = static_cast<int32_t>(rows.size()) * (rowHeight + rowGap);
    int32_t height = marginTop + marginBottom + std::max(rowsHeight, tool.y);
    return Point(width, height);
}

void FilterBar::layout()
{
    Rect r = getClientAreaBounds();
    Point tool = filterButtonBar->computeSize(-1, -1);
    int32_t right = r.right - marginRight;
    filterButtonBar->setBounds(nullptr, Rect(Point(right - tool.x, r.top + marginTop), tool), 0);
    int32_t widest = widestOperatorBox();
    int32_t rowHeight = 0;
    // The common operator width and row height must be known for all rows before the first one is
    // placed, or the columns would not line up.
    for (auto& row : rows) {
        row->setOperatorBoxWidth(widest);
        rowHeight = std::max(rowHeight, row->computeSize(-1, -1).y);
    }
    int32_t width = std::max<int32_t>(0, right - tool.x - toolGap - (r.left + marginLeft));
    int32_t y = r.top + marginTop;
    for (auto& row : rows) {
        row->setBounds(nullptr, Rect(Point(r.left + marginLeft, y), Point(width, rowHeight)), 0);
        // Called explicitly because a row's parts may have changed while its bounds stayed the
        // same.
        row->layout();
        y += rowHeight + rowGap;
    }
}

void FilterBar::rowsChanged()
{
    if (holdLayout)
        return;
    // The host goes first because it may give the bar a new size; the rows are then laid out
    // within that.
    if (host)
        host->filterBarResized();
    layout();
    invalidate(false);
}

// Inserts behind after, or at the end when after is null or not in this bar. The returned pointer
// is not an extra reference: rows keeps the row alive.
FilterRow* FilterBar::addRow(FilterRow* after, bool focus)
{
    Reference<FilterRow> row(new FilterRow(this));
    size_t at = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == after)
            at = i + 1;
    // Must be found before the insertion, after which rows[at] is the new row itself.
    IWindow* before = at < rows.size() ? static_cast<IWindow*>(rows[at].get()) : filterButtonBar.get();
    rows.insert(rows.begin() + at, row);
    addBefore(row.get(), before);
    rowsChanged();
    if (focus && isShown())
        row->focusValue();
    return row.get();
}

void FilterBar::dropRow(FilterRow* row)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row) {
            Reference<FilterRow> keep(rows[i]);
            // Taken out of the list before it is destroyed, so code that runs meanwhile no longer
            // finds it; keep holds it until the end. Callers do the layout.
            rows.erase(rows.begin() + i);
            if (keep->isRealized()) {
                keep->destroy();
            } else {
                keep->detachParts();
                remove(keep.get());
            }
            return;
        }
}

void FilterBar::removeRow(FilterRow* row)
{
    Reference<FilterRow> keep(row);
    size_t at = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            at = i;
    if (at == rows.size())
        return;
    // Removing a row that holds a value can change the filter, so it counts as an edit. Asked
    // before dropRow, which takes the row apart.
    if (row->hasValue())
        markChanged();
    dropRow(row);
    if (rows.empty()) {
        // Removing the last row puts an empty one in its place, so the user still has an Add
        // button.
        addRow(nullptr, true);
        return;
    }
    rowsChanged();
    if (isShown())
        rows[at < rows.size() ? at : rows.size() - 1]->focusValue();
}

// Unlike removeRow this leaves the bar without rows and does not tell the host about the new size.
void FilterBar::clearRows()
{
    while (!rows.empty()) {
        Reference<FilterRow> last(rows.back());
        if (last->hasValue())
            markChanged();
        dropRow(last);
    }
    layout();
}

void FilterBar::markChanged()
{
    changed = true;
    filterButtonBar->setButtonEnabled(TOOL_FILTER, true);
}

void FilterBar::setRestricted(bool on)
{
    if (restricted == on)
        return;
    restricted = on;
    Reference<IEnumEvent> e(createEnumEvent(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu, false));
    listeners->fire(e);
}

void FilterBar::onFilter(IEvent*)
{
    apply();
}

void FilterBar::apply()
{
    Reference<IWindow> hold(this);
    // A copy, so the loop and the failed pointer stay valid even if rows changes along the way.
    std::vector<Reference<FilterRow>> list(rows);
    for (auto& r : list)
        r->resetColours();
    std::vector<AppliedCondition> conditions;
    FilterRow* failed = nullptr;
    for (auto& r : list) {
        int32_t c = r->columnIndex();
        IFilter* f = r->filter();
        if (c < 0 || !f)
            continue;
        int32_t op = r->operatorKey();
        // Checked before the value, so a row with a column but no operator fails even when its
        // value is empty.
        if (op < 0) {
            r->setOperatorColour(failedColour);
            // Overwritten by later failures, so the last failing row gets the focus.
            failed = r.get();
            continue;
        }
        string text = r->valueText();
        if (text.empty())
            continue;
        AppliedCondition a;
        a.condition = f->makeCondition(static_cast<unsigned>(op), text);
        if (!a.condition) {
            r->setValueColour(failedColour);
            failed = r.get();
            continue;
        }
        a.sourceIndex = model->column(static_cast<uint32_t>(c))->sourceIndex;
        conditions.push_back(a);
    }
    if (failed) {
        // Keeps the button enabled, so the user can correct the row and apply again.
        markChanged();
        if (isShown())
            failed->focusValue();
    } else {
        changed = false;
        filterButtonBar->setButtonEnabled(TOOL_FILTER, false);
    }
    // Called in every case: rows that succeeded apply although others failed, and an empty list
    // replaces the former conditions too.
    if (host)
        host->filterBarApply(conditions);
}

// True means that there was something to apply, not that each row gave a condition.
bool FilterBar::applyPending()
{
    if (!changed)
        return false;
    Reference<IWindow> hold(this);
    filterButtonBar->click(TOOL_FILTER);
    return true;
}

void FilterBar::getFilterRow(uint32_t i, string& column, int32_t& op, string& value)
{
    FilterRow* r = row(i);
    column = string(), op = -1, value = string();
    if (!r)
        return;
    int32_t c = r->columnIndex();
    if (c >= 0)
        column = model->column(static_cast<uint32_t>(c))->name;
    op = r->operatorKey();
    // The text as typed, not trimmed as in valueText.
    value = r->valuePart()->getText();
}

void FilterBar::ensureFilterRows(uint32_t count)
{
    if (rows.size() >= count)
        return;
    // One layout for all the rows, not one per row (the table's too).
    holdLayout = true;
    while (rows.size() < count)
        addRow(nullptr, false);
    // Must be reset before rowsChanged, which otherwise returns without doing anything.
    holdLayout = false;
    rowsChanged();
}

void FilterBar::loadFilterRow(uint32_t i, const string& column, int32_t op, const string& value)
{
    if (FilterRow* r = row(i)) {
        // Loading runs quiet, so it does not enable the Filter button; showAndApply is the way to
        // put loaded rows into effect.
        r->load(column, op, value);
        rowsChanged();
    }
}

void FilterBar::showAndApply()
{
    if (host)
        host->filterBarShowAndApply();
}
