// The table's rows, columns, order, selection and scroll position.
#include "vuz/table/table_model.h"

#include <stdio.h>

#include <algorithm>

#include "foundation/listener.h"
#include "foundation/stream.h"
#include "vuz/table/comment_filter.h"

TableModelHost::~TableModelHost()
{}

void TableModelHost::restrictedChanged(bool)
{}

void TableModelHost::rowChanged(uint32_t)
{
    modelChanged();
}

void TableModelHost::rowsChangedFrom(uint32_t)
{
    modelChanged();
}

TableColumnRecord::TableColumnRecord()
    : sourceIndex(0), defaultWidth(0), width(0), deviceWidth(0), defaultVisible(0), visible(0), pinned(0),
      changeSourceFetched(0)
{}
TableColumnRecord::~TableColumnRecord()
{}

class TableModel::SourceListener : public EventListener {
public:
    SourceListener(TableModel* model, uint32_t index) : model(model), index(index) {}
    void onEvent(IEvent* event) override { model->sourceEvent(index, event); }
    TableModel* model;
    uint32_t index;
};

namespace {

// The renderer's change source fired: texts may have changed.
class RepaintListener : public EventListener {
public:
    explicit RepaintListener(TableModelHost** host) : host(host) {}
    void onEvent(IEvent*) override
    {
        if (*host)
            (*host)->modelChanged();
    }
    TableModelHost** host;
};

string decimal(long long n)
{
    char text[24];
    snprintf(text, sizeof text, "%lld", n);
    return string(text);
}

string lower(const string& text)
{
    string out(text);
    for (uint32_t i = 0; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

}  // namespace

string lowerAscii(const string& text)
{
    return lower(text);
}

namespace {

// "#": the primary source's position number.
class PositionColumn : public ITableColumn {
public:
    explicit PositionColumn(TableModel* model) : model(model) {}
    int32_t pos(IBase* o)
    {
        ITableSource* s = model->getSource();
        return s ? s->positionOf(o) : -1;
    }
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase* o) override { return pos(o) != -1; }
    string getText(IBase* o) override
    {
        int32_t p = pos(o);
        return p == -1 ? string() : decimal(p);
    }
    bool less(IBase* a, IBase* b) override { return pos(a) < pos(b); }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    bool leftAligned() override { return false; }
    TableModel* model;
};

// "": the row style's flags; the painter draws them, the text is empty.
class FlagColumn : public ITableColumn {
public:
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    string getText(IBase*) override { return string(); }
    bool less(IBase*, IBase*) override { return false; }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    string tooltipText(IBase*, bool) override { return string(); }
};

class CommentColumn : public ITableColumn {
public:
    explicit CommentColumn(TableModel* model) : model(model) {}
    string text(IBase* o)
    {
        ITableSource* s = model->getSource();
        return s ? s->commentOf(o) : string();
    }
    bool isAlwaysShown() override { return false; }
    bool isSet(IBase* o) override { return model->isCommentColumn() && !text(o).empty(); }
    string getText(IBase* o) override { return text(o); }
    bool less(IBase* a, IBase* b) override { return text(a).compare(text(b)) < 0; }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    TableModel* model;
};

}  // namespace

TableModel::TableModel(bool strict)
    : host(nullptr), rowFilter(nullptr), filterData(nullptr), filterExtra(nullptr), rowPixels(18), page(0),
      content(0), position(0), anchorOffset(0), anchorIndex(0), wheelRemainder(0), focused(-1), anchor(-1),
      strictOrder(strict), hierarchy(false), needsSort(false), stalePaths(false), showCategories(false),
      commentColumn(false), followTail(false), single(false), attached(false), detailMode(false),
      commentsSetLocally(false), restricted(false), commentsEnabled(false), clickChanged(false),
      activateListening(false), activateOnSelect(false)
{
    repaintListener = new RepaintListener(&host);
    addSystemColumns();
}

TableModel::~TableModel()
{
    // The source may outlive the table (and a condition may hold the source): it stops
    // filtering for a table that is gone.
    if (!applied.empty() && getSource())
        getSource()->setConditions(std::vector<IBase*>());
    applied.clear();
    detach();
    clearRows();
    chain.clear();
    defaultOrder.clear();
    columns.clear();
    sources.clear();
}

void TableModel::addSystemColumns()
{
    struct {
        const char* name;
        int32_t width;
        ITableColumn* renderer;
        bool visible;
    } system[] = {
        {"#", 24, new PositionColumn(this), strictOrder},
        {"", 24, new FlagColumn(), true},
        {"_name", 0, nullptr, false},
        {"_value", 120, nullptr, false},
        {"Comment", 100, new CommentColumn(this), false},
    };
    for (auto& s : system) {
        Reference<TableColumnRecord> c(new TableColumnRecord());
        c->renderer = s.renderer;
        c->name = s.name;
        c->defaultWidth = c->width = c->deviceWidth = s.width;
        c->defaultVisible = 1;
        c->visible = s.visible;
        c->pinned = 0;
        columns.push_back(c);
        defaultOrder.push_back(c);
    }
}

// --- sources

void TableModel::hookSources(bool on)
{
    for (size_t i = 0; i < sources.size() && i < sourceListeners.size(); ++i)
        if (sources[i]) {
            if (on)
                sources[i]->addListener(sourceListeners[i]);
            else
                sources[i]->removeListener(sourceListeners[i]);
        }
    if (on) {
        for (auto& c : columns) {
            if (!c->renderer)
                continue;
            if (!c->changeSourceFetched) {
                c->changeSource = c->renderer->changeSource();
                c->changeSourceFetched = 1;
            }
            if (c->changeSource) {
                c->changeSource->addListener(repaintListener);
                hookedChangeSources.push_back(c->changeSource);
            }
        }
    } else {
        for (auto& s : hookedChangeSources)
            s->removeListener(repaintListener);
        hookedChangeSources.clear();
    }
}

void TableModel::attach()
{
    if (attached)
        return;
    attached = true;
    hookSources(true);
}

void TableModel::detach()
{
    if (!attached)
        return;
    hookSources(false);
    attached = false;
}

void TableModel::setSource(IBase* object)
{
    std::vector<uint32_t> codes;
    getSortColumns(codes);
    bool was = attached;
    detach();
    chain.clear();
    sources.clear();
    sourceListeners.clear();
    ITableSource* s = castTo<ITableSource>(object, CAST_ROW_SOURCE);
    if (s) {
        sources.push_back(s);
        sourceListeners.push_back(new SourceListener(this, 0));
    }
    if (!codes.empty())
        setSortColumns(codes);
    if (was)
        attach();
    refresh();
    checkRestricted();
}

void TableModel::addSource(IBase* object)
{
    ITableSource* s = object ? castTo<ITableSource>(object, CAST_ROW_SOURCE) : getSource();
    if (!s)
        return;
    uint32_t index = sourceCount();
    sources.push_back(s);
    sourceListeners.push_back(new SourceListener(this, index));
    if (attached)
        s->addListener(sourceListeners.back());
}

ITableSource* TableModel::getSource() const
{
    return sources.empty() ? nullptr : sources[0].get();
}

// --- columns

TableColumnRecord* TableModel::column(uint32_t index) const
{
    return index < columns.size() ? columns[index].get() : nullptr;
}

int32_t TableModel::commentColumnIndex() const
{
    for (size_t i = columns.size(); i-- > SYS_COLUMNS_CNT;)
        if (columns[i]->name == "Comment" && !columns[i]->pinned)
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(columns.size());
}

int32_t TableModel::addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                              bool visible, IBase* filter, bool pinned)
{
    Reference<ITableColumn> keep(renderer);
    Reference<TableColumnRecord> c(new TableColumnRecord());
    c->sourceIndex = sources.empty() ? 0 : sourceCount() - 1;
    c->renderer = renderer;
    c->name = name;
    c->title = title;
    c->defaultWidth = c->width = c->deviceWidth = width;
    c->defaultVisible = c->visible = visible;
    c->pinned = pinned;
    c->filter = filter;
    uint32_t at = static_cast<uint32_t>(commentColumnIndex());
    c->defaultPredecessor = columns[at - 1]->name;
    if (!pinned)
        while (at > SYS_COLUMNS_CNT && columns[at - 1]->pinned)
            --at;
    columns.insert(columns.begin() + at, c);
    // Where the column would stand had the user moved nothing: the same rule on that order.
    uint32_t home = static_cast<uint32_t>(defaultOrder.size());
    for (uint32_t i = home; i-- > SYS_COLUMNS_CNT;)
        if (defaultOrder[i]->name == "Comment" && !defaultOrder[i]->pinned) {
            home = i;
            break;
        }
    if (!pinned)
        while (home > SYS_COLUMNS_CNT && defaultOrder[home - 1]->pinned)
            --home;
    defaultOrder.insert(defaultOrder.begin() + home, c);
    if (at + 1 < columns.size())
        columns[at + 1]->defaultPredecessor = name;
    if (attached && renderer) {
        c->changeSource = renderer->changeSource();
        c->changeSourceFetched = 1;
        if (c->changeSource) {
            c->changeSource->addListener(repaintListener);
            hookedChangeSources.push_back(c->changeSource);
        }
    }
    if (columns.size() > 5 && chain.empty() && renderer)
        pushKey(c, true);
    return static_cast<int32_t>(at);
}

void TableModel::moveColumn(uint32_t c, uint32_t at)
{
    uint32_t n = columnCount();
    if (c < SYS_COLUMNS_CNT || c >= n || at < SYS_COLUMNS_CNT || at > n || at == c || at == c + 1)
        return;
    Reference<TableColumnRecord> moved(columns[c]);
    if (c + 1 < n && columns[c + 1]->defaultPredecessor == moved->name)
        columns[c + 1]->defaultPredecessor = columns[c - 1]->name;
    if (at < n && columns[at]->defaultPredecessor == columns[at - 1]->name)
        columns[at]->defaultPredecessor = moved->name;
    columns.erase(columns.begin() + c);
    columns.insert(columns.begin() + (at > c ? at - 1 : at), moved);
    if (host)
        host->modelChanged();
}

int32_t TableModel::columnIndexOf(const string& name) const
{
    for (uint32_t i = 0; i < columns.size(); ++i)
        if (columns[i]->name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TableModel::addFilterColumn(const string& name, IBase* filter)
{
    return addColumn(nullptr, name, 0, string(), false, filter, true);
}

void TableModel::setColumnVisible(uint32_t userIndex, bool visible)
{
    uint32_t i = userIndex + SYS_COLUMNS_CNT;
    if (i >= columns.size())
        return;
    TableColumnRecord* c = columns[i];
    if (!c->renderer || c->name == "Comment")
        return;
    c->visible = c->defaultVisible = visible;
    if (host)
        host->modelChanged();
}

void TableModel::setColumnVisible(const string& name, bool visible)
{
    for (uint32_t i = SYS_COLUMNS_CNT; i < columns.size(); ++i)
        if (columns[i]->renderer && columns[i]->name == name && name != "Comment") {
            setColumnVisible(i - SYS_COLUMNS_CNT, visible);
            return;
        }
}

IBase* TableModel::objectForColumn(IBase* rowObject, const TableColumnRecord* c) const
{
    if (!rowObject || !c || c->sourceIndex == 0 || c->sourceIndex >= sources.size())
        return rowObject;
    return sources[c->sourceIndex]->lookup(sources[0]->idOf(rowObject));
}

// --- order

void TableModel::pushKey(TableColumnRecord* c, bool ascending)
{
    Reference<TableColumnRecord> keep(c);
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].column.get() == c) {
            chain.erase(chain.begin() + i);
            break;
        }
    SortKey k;
    k.column = c;
    k.ascending = ascending;
    if (c->sourceIndex != 0 && c->sourceIndex < sources.size())
        k.secondary = sources[c->sourceIndex];
    chain.insert(chain.begin(), k);
    needsSort = true;
}

void TableModel::setSortColumns(const std::vector<uint32_t>& codes)
{
    if (strictOrder || columns.size() <= 5)
        return;
    chain.clear();
    std::vector<std::pair<uint32_t, bool>> kept;  // from the last code to the first
    for (size_t i = codes.size(); i-- > 0;) {
        uint32_t code = codes[i];
        bool descending = code > 127;
        uint32_t user = descending ? 255 - code : code;
        if (code > 255)
            continue;
        uint32_t index = user + SYS_COLUMNS_CNT;
        if (index < columns.size())
            kept.push_back({index, descending});
    }
    if (kept.empty())
        kept.push_back({SYS_COLUMNS_CNT, false});
    for (auto& k : kept)
        if (columns[k.first]->renderer)
            pushKey(columns[k.first], !k.second);
    needsSort = true;
}

void TableModel::getSortColumns(std::vector<uint32_t>& codes) const
{
    for (auto& k : chain) {
        for (uint32_t i = SYS_COLUMNS_CNT; i < columns.size(); ++i)
            if (columns[i].get() == k.column.get()) {
                uint32_t u = i - SYS_COLUMNS_CNT;
                codes.push_back(k.ascending ? u : 255 - u);
                break;
            }
    }
}

TableColumnRecord* TableModel::sortKeyColumn(uint32_t key) const
{
    return key < chain.size() ? chain[key].column.get() : nullptr;
}

void TableModel::replaceSortChain(const std::vector<std::pair<uint32_t, bool>>& keys)
{
    chain.clear();
    // Pushed from the last key to the head; pushKey drops an older link of the same column,
    // so walking backwards would keep the later duplicate: skip columns already taken.
    std::vector<std::pair<uint32_t, bool>> kept;
    for (auto& k : keys) {
        if (k.first >= columns.size() || !columns[k.first]->renderer)
            continue;
        bool taken = false;
        for (auto& t : kept)
            taken = taken || t.first == k.first;
        if (!taken)
            kept.push_back(k);
    }
    for (size_t i = kept.size(); i-- > 0;)
        pushKey(columns[kept[i].first], kept[i].second);
    needsSort = true;
}

void TableModel::toggleStrictOrder()
{
    setStrictOrder(!strictOrder);
}

void TableModel::setStrictOrder(bool on)
{
    strictOrder = on;
    columns[0]->visible = on;
    refresh();
}

void TableModel::toggleSortKey(uint32_t index)
{
    if (index < SYS_COLUMNS_CNT || index >= columns.size() || !columns[index]->renderer)
        return;
    strictOrder = false;
    columns[0]->visible = false;
    if (!chain.empty() && chain[0].column.get() == columns[index].get())
        chain[0].ascending = !chain[0].ascending;
    else
        pushKey(columns[index], true);
    refresh();
}

void TableModel::flipHeadDirection()
{
    if (chain.empty())
        return;
    chain[0].ascending = !chain[0].ascending;
    refresh();
}

int TableModel::sortRank(uint32_t index, bool* ascending) const
{
    if (strictOrder || index >= columns.size())
        return 0;
    for (size_t i = 0; i < chain.size() && i < 2; ++i)
        if (chain[i].column.get() == columns[index].get()) {
            if (ascending)
                *ascending = chain[i].ascending;
            return static_cast<int>(i) + 1;
        }
    return 0;
}

void TableModel::setRowFilter(TableRowFilter function, void* userData, void* extra)
{
    rowFilter = function;
    filterData = userData;
    filterExtra = extra;
}

bool TableModel::objectLess(IBase* a, IBase* b) const
{
    // One key of the row's own object (the usual table): its column is asked directly.
    if (chain.size() == 1 && !chain[0].secondary && chain[0].column->renderer) {
        ITableColumn* r = chain[0].column->renderer.get();
        IBase* x = chain[0].ascending ? a : b;
        IBase* y = chain[0].ascending ? b : a;
        if (int32_t order = r->order(x, y))
            return order < 0;
        ITableSource* primary = getSource();
        return primary->idOf(a) < primary->idOf(b);
    }
    int order = chainOrder(a, b);
    if (order)
        return order < 0;
    ITableSource* primary = getSource();
    return primary->idOf(a) < primary->idOf(b);
}

int TableModel::chainOrder(IBase* a, IBase* b) const
{
    ITableSource* primary = getSource();
    for (auto& k : chain) {
        IBase* x = a;
        IBase* y = b;
        if (k.secondary) {
            x = k.secondary->lookup(primary->idOf(a));
            y = k.secondary->lookup(primary->idOf(b));
            // A row without an object in that source sorts first.
            if (!x || !y) {
                if (x == y)
                    continue;
                return x ? 1 : -1;
            }
        }
        ITableColumn* r = k.column->renderer;
        if (!r)
            continue;
        if (!k.ascending)
            std::swap(x, y);
        if (int32_t order = r->order(x, y))
            return order < 0 ? -1 : 1;
    }
    return 0;
}

void TableModel::sortRows()
{
    if (hierarchy)
        rebuildPaths();
    sortList(rows);
    resetAnchor();
    computeBands();
}

void TableModel::sortIfNeeded()
{
    if (!needsSort || chain.empty() || strictOrder || !getSource())
        return;
    needsSort = false;
    sortRows();
}

// --- rows

uint32_t TableModel::rowId(uint32_t row) const
{
    return row < rows.size() && getSource() ? getSource()->idOf(rows[row].object) : 0xFFFFFFFFu;
}

int32_t TableModel::rowOfId(uint32_t id) const
{
    return findRow(id);
}

void TableModel::rebuildRowIndex() const
{
    rowIndex.clear();
    rowIndexMisses = 0;
    rowIndexBuilt = true;
    ITableSource* s = getSource();
    if (!s)
        return;
    rowIndex.reserve(rows.size());
    for (size_t i = rows.size(); i-- > 0;)
        rowIndex[rows[i].id] = static_cast<uint32_t>(i);  // the first row of an id wins
}

int32_t TableModel::findRow(uint32_t id) const
{
    ITableSource* s = getSource();
    if (!s || rows.empty())
        return -1;
    if (!rowIndexBuilt)
        rebuildRowIndex();
    auto it = rowIndex.find(id);
    if (it == rowIndex.end())
        return -1;
    size_t n = rows.size();
    size_t hint = std::min<size_t>(it->second, n - 1);
    // Near the place it had: most live changes find their row at once or a few away.
    const size_t nearby = 16;
    for (size_t d = 0; d <= nearby && (d <= hint || hint + d < n); ++d) {
        if (d <= hint && rows[hint - d].id == id)
            return static_cast<int32_t>(it->second = static_cast<uint32_t>(hint - d));
        if (d && hint + d < n && rows[hint + d].id == id)
            return static_cast<int32_t>(it->second = static_cast<uint32_t>(hint + d));
    }
    // Moved further: one pass; once such passes add up to about one rebuild, the next
    // look-up rebuilds and every place is exact again.
    for (size_t i = 0; i < n; ++i)
        if (rows[i].id == id) {
            it->second = static_cast<uint32_t>(i);
            if (++rowIndexMisses > 16)
                rowIndexBuilt = false;
            return static_cast<int32_t>(i);
        }
    // Every row's id is in the index while it is built; this one was not found.
    cout << "ASSERT in " << __FILE__ << ":" << decimal(__LINE__) << endl;
    rowIndexBuilt = false;
    return -1;
}

bool TableModel::hidden(IBase* object) const
{
    return (rowFilter && !rowFilter(object, filterData, filterExtra)) || conditionsHide(object);
}

IBase* TableModel::objectOfSource(IBase* rowObject, uint32_t index) const
{
    if (!rowObject || index == 0)
        return rowObject;
    if (index >= sources.size() || sources.empty())
        return nullptr;
    return sources[index]->lookup(sources[0]->idOf(rowObject));
}

// A condition of a secondary source tests that source's object with the row's id; a row
// without such an object is hidden.
bool TableModel::conditionsHide(IBase* object) const
{
    for (const AppliedCondition& a : applied) {
        IBase* o = objectOfSource(object, a.sourceIndex);
        if (!o || !a.condition->matches(static_cast<const void*>(o)))
            return true;
    }
    return false;
}

void TableModel::applyConditions(const std::vector<AppliedCondition>& conditions)
{
    bool had = !applied.empty();
    applied.clear();
    for (const AppliedCondition& a : conditions)
        if (a.condition)
            applied.push_back(a);
    if (ITableSource* s = getSource()) {
        Reference<ITableSource> keep(s);
        std::vector<IBase*> own;
        for (const AppliedCondition& a : applied)
            if (a.sourceIndex == 0)
                own.push_back(a.condition.get());
        s->setConditions(own);
    }
    if (had || !applied.empty())
        refresh();
}

void TableModel::checkRestricted()
{
    ITableSource* s = getSource();
    bool now = s && !s->emptyText(nullptr).empty();
    if (now == restricted)
        return;
    restricted = now;
    if (host)
        host->restrictedChanged(now);
}

void TableModel::enableComments(bool on)
{
    commentsEnabled = on;
    int32_t c = commentColumnIndex();
    if (c >= static_cast<int32_t>(columns.size()))
        return;
    TableColumnRecord* column = columns[c];
    if (on) {
        column->filter = commentFilter(this);
        column->visible = commentColumn;
    } else {
        column->filter = nullptr;
        column->visible = 0;
    }
    if (host)
        host->modelChanged();
}

bool TableModel::hasColumnFilter() const
{
    for (uint32_t i = SYS_COLUMNS_CNT; i < columns.size(); ++i) {
        IFilter* filter = dynamic_cast<IFilter*>(columns[i]->filter.get());
        if (filter && filter->isHardFilter())
            return true;
    }
    return false;
}

int32_t TableModel::measure(IBase* object) const
{
    ITableSource* s = getSource();
    int32_t h = rowPixels;
    if (!commentColumn && !s->commentOf(object).empty())
        h += rowPixels;
    std::vector<string> problems;
    s->problemsOf(object, problems);
    h += rowPixels * static_cast<int32_t>(problems.size());
    if (detailMode) {
        std::vector<uint32_t> indexes;
        std::vector<table_geometry::DetailSlot> slots;
        int32_t lines = 1;
        detailLayout(object, indexes, slots, &lines);
        h += rowPixels * (lines - 1);
    }
    return std::min<int32_t>(h, 0xFFFF);
}

void TableModel::storeRowHeight(uint32_t row, int32_t height)
{
    if (row >= rows.size() || height < 0 || height > 0xFFFF || rows[row].height == height)
        return;
    content += height - rows[row].height;
    rows[row].height = static_cast<uint16_t>(height);
    resetAnchor();
}

void TableModel::insertRow(uint32_t at, const Row& row)
{
    if (rowIndexBuilt)
        rowIndex[row.id] = at;
    rows.insert(rows.begin() + at, row);
    content += row.height + row.band;
    resetAnchor();
}

void TableModel::eraseRow(uint32_t at)
{
    content -= rows[at].height + rows[at].band;
    releaseHier(rows[at].hier);
    if (rowIndexBuilt)
        rowIndex.erase(rows[at].id);
    rows.erase(rows.begin() + at);
    resetAnchor();
}

void TableModel::clearRows()
{
    for (auto& r : rows)
        releaseHier(r.hier);
    rows.clear();
    invalidateRowIndex();
    if (!hiers.empty()) {
        cout << "ASSERT in " << __FILE__ << ":" << decimal(__LINE__) << endl;
        for (auto& h : hiers)
            delete h.second;
        hiers.clear();
    }
    content = 0;
    resetAnchor();
}

uint32_t TableModel::insertPosition(IBase* object, Hier* hier)
{
    ITableSource* s = getSource();
    if (!chain.empty() && !strictOrder) {
        if (needsSort)
            return 0;
        if (hierarchy)
            rebuildPaths();
        Row probe{object, hierarchy ? hier : nullptr, 0, 0, 0};
        uint32_t lo = 0, hi = static_cast<uint32_t>(rows.size());
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            if (!rowLess(rows[mid], probe))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // The source's own order: before the row of the next object that has one.
    std::set<uint32_t> seen;
    uint32_t id = s->nextIdOf(object);
    while (seen.insert(id).second) {
        IBase* next = s->lookup(id);
        if (!next)
            break;
        int32_t r = findRow(id);
        if (r >= 0 && rows[r].object.get() == next)
            return static_cast<uint32_t>(r);
        id = s->nextIdOf(next);
    }
    return static_cast<uint32_t>(rows.size());
}

void TableModel::refresh()
{
    bool lastWasVisible = lastRowShown();
    size_t before = rows.size();
    clearRows();
    ITableSource* s = getSource();
    if (s) {
        Reference<ITableIterator> it(s->objects());
        bool sorted = !chain.empty() && !strictOrder;
        // Inserting each row at its sorted place would be quadratic: collect, then sort once.
        needsSort = sorted;
        makeRoomForRows(0);
        while (it) {
            IBase* o = it->next();
            if (!o)
                break;
            if (hidden(o))
                continue;
            Row r{o, nullptr, static_cast<uint16_t>(measure(o)), 0, s->idOf(o)};
            rows.push_back(r);
            content += r.height;
        }
        if (hierarchy)
            rebuildHierarchy();
        sortIfNeeded();
        if (showCategories)
            computeBands();
    }
    (void)before;
    clampRows();
    setScrollPosition(position);
    changed(true, lastWasVisible);
}

void TableModel::clampRows()
{
    int32_t n = static_cast<int32_t>(rows.size());
    if (focused >= n)
        focused = -1;
    if (anchor >= n)
        anchor = n - 1;
}

void TableModel::computeBands()
{
    size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        uint8_t band = 0;
        if (showCategories && !chain.empty() && n > 0) {
            int32_t c = categoryOf(static_cast<uint32_t>(i));
            int32_t prev = categoryOf(static_cast<uint32_t>(i == 0 ? n - 1 : i - 1));
            if (c != prev)
                band = static_cast<uint8_t>(rowPixels + (i == 0 ? 2 : 5));
        }
        content += band - rows[i].band;
        rows[i].band = band;
    }
    resetAnchor();
}

int32_t TableModel::categoryOf(uint32_t row) const
{
    if (row >= rows.size() || chain.empty() || !chain[0].column->renderer)
        return -1;
    IBase* o = objectForColumn(rows[row].object, chain[0].column);
    return o ? chain[0].column->renderer->category(o) : -1;
}

string TableModel::categoryNameOf(uint32_t row) const
{
    if (row >= rows.size() || chain.empty() || !chain[0].column->renderer)
        return string();
    IBase* o = objectForColumn(rows[row].object, chain[0].column);
    return o ? chain[0].column->renderer->categoryName(o) : string();
}

void TableModel::setShowCategories(bool on)
{
    if (showCategories == on)
        return;
    int32_t first = firstRowInView();
    showCategories = on;
    if (on && !strictOrder)
        needsSort = true, sortIfNeeded();
    computeBands();
    if (first >= 0)
        setScrollPosition(rowTop(static_cast<uint32_t>(first)));
    if (host)
        host->modelChanged();
}

void TableModel::setRowHeight(int32_t pixels)
{
    if (pixels < 1)
        pixels = 1;
    rowPixels = pixels;
    if (getSource())
        refresh();
}

void TableModel::setCommentColumn(bool on)
{
    if (commentColumn == on)
        return;
    commentColumn = on;
    int32_t c = commentColumnIndex();
    // "Comment" shows only while comments are enabled; the flag is kept either way.
    if (c < static_cast<int32_t>(columns.size()))
        columns[c]->visible = on && commentsEnabled;
    if (getSource())
        refresh();
}

// --- live changes

void TableModel::sourceEvent(uint32_t index, IEvent* event)
{
    ITableChange* change = dynamic_cast<ITableChange*>(event);
    if (!change || index >= sources.size())
        return;
    uint32_t kind = change->getKind();
    if (index == 0) {
        if (TableBatchChange* batch = dynamic_cast<TableBatchChange*>(change))
            applyBatch(batch);
        else
            primaryEvent(kind, change->getID());
        checkRestricted();
        return;
    }
    // A condition on this source may now hide or show the row of that id.
    for (const AppliedCondition& a : applied)
        if (a.sourceIndex == index) {
            if (kind >= TABLE_RELOAD)
                refresh();
            else if (ITableSource* s = getSource())
                if (s->lookup(change->getID()))
                    primaryEvent(TABLE_CHANGED, change->getID());
            return;
        }
    if (chain.empty() || strictOrder)
        return;
    bool lastWasVisible = lastRowShown();
    if (kind >= TABLE_RELOAD) {
        needsSort = true;
        sortIfNeeded();
    } else {
        int32_t r = rowOfId(change->getID());
        if (r >= 0) {
            placeAgain(change->getID(), r, nullptr);
            if (showCategories)
                computeBands();
        }
    }
    changed(true, lastWasVisible);
}

void TableModel::primaryEvent(uint32_t kind, uint32_t id)
{
    ITableSource* s = getSource();
    bool lastWasVisible = lastRowShown();
    if (kind >= TABLE_RELOAD) {
        refresh();
        return;
    }
    // The row is found by its object where the source still has it (a pointer compare
    // per row, where asking each row's id is a call or two per row), else by its id.
    int32_t r = findRow(id);
    // In hierarchy mode an object without a row can still be the parent of rows.
    bool hasRecord = hierarchy && hiers.count(id) != 0;
    if (kind == TABLE_REMOVED) {
        if (r < 0 && !hasRecord)
            return;
        if (r >= 0) {
            uint8_t band = rows[r].band;
            eraseRow(static_cast<uint32_t>(r));
            if (band && static_cast<size_t>(r) < rows.size() && rows[r].band == 0) {
                rows[r].band = band;
                content += band;
            }
            if (focused > r || focused >= static_cast<int32_t>(rows.size()))
                --focused;
            if (focused >= static_cast<int32_t>(rows.size()))
                focused = static_cast<int32_t>(rows.size()) - 1;
            if (anchor > r || anchor >= static_cast<int32_t>(rows.size()))
                --anchor;
        }
        if (hierarchy) {
            // The parent link of its id's record is cut; its descendants move.
            relinkOwnRecord(id, nullptr, false);
            placeAgain(id, -1, nullptr);
        }
        if (showCategories)
            computeBands();
        if (r >= 0 && selection.erase(id))
            notifySelection();
        setScrollPosition(position);
        changed(true, lastWasVisible);
        return;
    }
    IBase* object = s->lookup(id);
    if (!object)
        return;
    // A moved object that no longer matches loses its row (the branch below).
    if (r < 0 || (kind == TABLE_MOVED && !hidden(object))) {
        if (r < 0 && hidden(object)) {
            if (!hasRecord)
                return;
            relinkOwnRecord(id, object, kind == TABLE_ADDED);
            placeAgain(id, -1, nullptr);
        } else {
            Row row{object, nullptr, static_cast<uint16_t>(measure(object)), 0, id};
            if (r >= 0) {
                // Moved: the row keeps its hierarchy record.
                row.hier = rows[r].hier;
                rows[r].hier = nullptr;
                eraseRow(static_cast<uint32_t>(r));
            } else if (hierarchy) {
                row.hier = getHier(s->parentIdOf(object), id);
                // An object whose id already has a record is the parent of rows: that
                // record now hangs under the new object's parent.
                relinkOwnRecord(id, object, true);
            }
            placeAgain(id, -1, &row);
        }
    } else if (hidden(object)) {
        eraseRow(static_cast<uint32_t>(r));
        if (selection.erase(id))
            notifySelection();
        clampRows();
        if (hierarchy) {
            relinkOwnRecord(id, object, false);
            placeAgain(id, -1, nullptr);
        }
    } else {
        int32_t contentBefore = content, positionBefore = position;
        storeRowHeight(static_cast<uint32_t>(r), measure(object));
        if (hierarchy) {
            // A new parent id: the row takes that record, and the record of the
            // object's own id re-links to it.
            uint32_t p = s->parentIdOf(object);
            if (!rows[r].hier || rows[r].hier->id != p) {
                Hier* h = getHier(p, id);
                releaseHier(rows[r].hier);
                rows[r].hier = h;
            }
            relinkOwnRecord(id, object, false);
        }
        // A change that leaves the row between its neighbours (a counter, not a sort
        // key) moves nothing: most changes of a busy table are of that kind.
        bool inPlace = sortedOrder() && !hierarchy &&
                       (r == 0 || rowLess(rows[r - 1], rows[r])) &&
                       (static_cast<size_t>(r) + 1 == rows.size() || rowLess(rows[r], rows[r + 1]));
        if (!needsSort && !inPlace)
            placeAgain(id, r, nullptr);
        // Most changes of a busy table: a value of a row that keeps its place and height.
        // Only that row's texts change on screen, and nothing at all when it is out of
        // view: the window repaints that row alone, its bars and counts stay.
        if (!hierarchy && !showCategories && !needsSort && !(followTail && lastWasVisible) &&
            content == contentBefore && static_cast<size_t>(r) < rows.size() && rows[r].id == id) {
            setScrollPosition(position);
            if (position == positionBefore) {
                if (host)
                    host->rowChanged(static_cast<uint32_t>(r));
                return;
            }
        }
    }
    if (showCategories)
        computeBands();
    clampRows();
    setScrollPosition(position);
    changed(true, lastWasVisible);
}

void TableModel::changed(bool followTailCheck, bool lastWasVisible, size_t from)
{
    int32_t wasAt = position;
    if (followTail && followTailCheck && lastWasVisible && !rows.empty())
        scrollToLast();
    updateCounts();
    if (!host)
        return;
    if (from == 0 || position != wasAt)
        host->modelChanged();
    else
        host->rowsChangedFrom(static_cast<uint32_t>(std::min<size_t>(from, rows.size())));
}

// --- scrolling

void TableModel::recomputeContent()
{
    content = 0;
    for (auto& r : rows)
        content += r.height + r.band;
}

void TableModel::setPageHeight(int32_t pixels)
{
    page = pixels < 0 ? 0 : pixels;
    setScrollPosition(position);
}

void TableModel::setScrollPosition(int32_t pixels)
{
    int32_t most = content - page;
    if (pixels > most)
        pixels = most;
    if (pixels < 0)
        pixels = 0;
    position = pixels;
}

int32_t TableModel::rowAtOffset(int32_t y, int32_t* top)
{
    int32_t offset = 0, index = 0;
    if (anchorIndex <= static_cast<int32_t>(rows.size()) && anchorOffset <= y)
        offset = anchorOffset, index = anchorIndex;
    while (index < static_cast<int32_t>(rows.size())) {
        int32_t h = rows[index].height + rows[index].band;
        if (y < offset + h) {
            anchorOffset = offset, anchorIndex = index;
            if (top)
                *top = offset;
            return index;
        }
        offset += h;
        ++index;
    }
    if (top)
        *top = offset;
    return -1;
}

int32_t TableModel::rowTop(uint32_t row)
{
    int32_t top = 0;
    for (uint32_t i = 0; i < row && i < rows.size(); ++i)
        top += rows[i].height + rows[i].band;
    return top;
}

bool TableModel::lastRowShown() const
{
    if (rows.empty())
        return true;
    // Only a table that follows its tail asks; the last row's top is the content height
    // less its own, where adding up every row above it cost a pass per live change.
    if (!followTail)
        return false;
    const Row& last = rows.back();
    int32_t top = content - last.height - last.band;
    return top >= position && content <= position + page;
}

int32_t TableModel::firstRowInView()
{
    return rows.empty() ? -1 : std::max<int32_t>(0, rowAtOffset(position, nullptr));
}

bool TableModel::isRowFullyVisible(uint32_t row)
{
    if (row >= rows.size())
        return false;
    int32_t top = rowTop(row);
    return top >= position && top + rows[row].height + rows[row].band <= position + page;
}

int32_t TableModel::lastFullyVisibleRow()
{
    if (rows.empty())
        return -1;
    int32_t top;
    int32_t r = rowAtOffset(position, &top);
    int32_t last = r;
    while (r >= 0 && r < static_cast<int32_t>(rows.size())) {
        int32_t h = rows[r].height + rows[r].band;
        if (top + h > position + page)
            break;
        last = r;
        top += h;
        ++r;
    }
    return last;
}

void TableModel::scrollRowIntoView(uint32_t row)
{
    if (row >= rows.size())
        return;
    int32_t top = rowTop(row);
    int32_t h = rows[row].height + rows[row].band;
    if (top < position)
        setScrollPosition(top);
    else if (top + h > position + page)
        setScrollPosition(top + h - page);
}

void TableModel::scrollToLast()
{
    if (!rows.empty())
        scrollRowIntoView(static_cast<uint32_t>(rows.size() - 1));
}

void TableModel::wheel(int32_t delta)
{
    // A row higher than a notch would make the step 0: one pixel per unit then.
    int32_t step = rowPixels > 0 && rowPixels <= 120 ? 120 / rowPixels : 1;
    wheelRemainder += delta;
    int32_t pixels = wheelRemainder / step;
    wheelRemainder -= pixels * step;
    scrollBy(-pixels);
    if (host)
        host->modelChanged();
}

// --- focus and selection

void TableModel::setFocusedRow(int32_t row)
{
    focused = row >= 0 && row < static_cast<int32_t>(rows.size()) ? row : -1;
}

bool TableModel::isSelected(uint32_t row) const
{
    return row < rows.size() && selection.count(rowId(row)) != 0;
}

void TableModel::getSelection(std::vector<uint32_t>& ids) const
{
    ids.assign(selection.begin(), selection.end());
}

uint32_t TableModel::getSelectionInRowOrder(std::vector<uint32_t>& ids) const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < rows.size(); ++i)
        if (isSelected(i))
            ids.push_back(rowId(i)), ++n;
    return n;
}

void TableModel::selectAll()
{
    if (single)
        return;
    for (uint32_t i = 0; i < rows.size(); ++i)
        selection.insert(rowId(i));
    notifySelection();
}

void TableModel::clearSelection()
{
    if (selection.empty())
        return;
    selection.clear();
    notifySelection();
}

void TableModel::setActivateOnSelect(bool listening, bool onSelect)
{
    activateListening = listening;
    activateOnSelect = onSelect;
}

void TableModel::notifySelection()
{
    updateCounts();
    if (host)
        host->selectionChanged();
}

void TableModel::selectionStep(bool shift, bool ctrl)
{
    if (focused < 0)
        return;
    if (shift && !single) {
        bool was = isSelected(static_cast<uint32_t>(focused));
        if (anchor >= 0) {
            int32_t step = anchor < focused ? 1 : -1;
            for (int32_t r = anchor; r != focused; r += step)
                if (was)
                    selection.erase(rowId(static_cast<uint32_t>(r)));
                else
                    selection.insert(rowId(static_cast<uint32_t>(r)));
        }
        selection.insert(rowId(static_cast<uint32_t>(focused)));
    } else if (!ctrl || single) {
        selection.clear();
        selection.insert(rowId(static_cast<uint32_t>(focused)));
    }
    anchor = focused;
    scrollRowIntoView(static_cast<uint32_t>(focused));
    notifySelection();
    if (activateListening && activateOnSelect && host)
        host->activate(focused, -1, false);
}

bool TableModel::navigate(NavKey key, bool shift, bool ctrl)
{
    int32_t n = static_cast<int32_t>(rows.size());
    if (key == KEY_ENTER) {
        if (focused >= 0 && activateListening && host)
            host->activate(focused, -1, false);
        return true;
    }
    if (n == 0)
        return key != KEY_SPACE;
    int32_t inView = firstRowInView();
    int32_t perPage = std::max<int32_t>(1, page / std::max<int32_t>(1, rowPixels));
    switch (key) {
    case KEY_UP:
        focused = focused < 0 ? inView : focused - 1;
        break;
    case KEY_DOWN:
        focused = focused < 0 ? inView : focused + 1;
        break;
    case KEY_HOME:
        focused = 0;
        break;
    case KEY_END:
        focused = n - 1;
        break;
    case KEY_PAGE_UP:
        if (focused == inView) {
            focused = std::max<int32_t>(0, focused - perPage);
            scrollBy(-perPage * rowPixels);
        } else {
            focused = inView;
        }
        break;
    case KEY_PAGE_DOWN: {
        int32_t lastFull = lastFullyVisibleRow();
        if (focused < lastFull) {
            focused = lastFull;
        } else {
            focused = std::min<int32_t>(n - 1, focused + perPage);
            scrollBy(perPage * rowPixels);
        }
        break;
    }
    case KEY_SPACE:
        if (focused < 0)
            return false;
        if (ctrl) {
            uint32_t id = rowId(static_cast<uint32_t>(focused));
            if (!selection.erase(id))
                selection.insert(id);
            anchor = focused;
            notifySelection();
            return true;
        }
        break;
    default:
        return false;
    }
    focused = std::max<int32_t>(0, std::min<int32_t>(n - 1, focused));
    selectionStep(shift, ctrl);
    if (host)
        host->modelChanged();
    return true;
}

void TableModel::pressRow(int32_t row, bool shift, bool ctrl)
{
    if (single)
        shift = ctrl = false;
    if (row >= static_cast<int32_t>(rows.size()))
        row = -1;
    if (!shift && !ctrl && !(row >= 0 && isSelected(static_cast<uint32_t>(row)))) {
        selection.clear();
        anchor = -1;
    }
    if (row >= 0) {
        if (shift && anchor >= 0) {
            int32_t lo = std::min(anchor, row), hi = std::max(anchor, row);
            for (int32_t r = lo; r <= hi; ++r)
                selection.insert(rowId(static_cast<uint32_t>(r)));
        } else if (ctrl) {
            uint32_t id = rowId(static_cast<uint32_t>(row));
            if (!selection.erase(id))
                selection.insert(id);
        } else {
            selection.insert(rowId(static_cast<uint32_t>(row)));
        }
        clickChanged = shift || ctrl;
        anchor = row;
        focused = row;
    }
    notifySelection();
    if (host)
        host->modelChanged();
}

void TableModel::releaseRow(int32_t columnIndex)
{
    if (!clickChanged && selection.size() > 1 && anchor >= 0) {
        selection.clear();
        selection.insert(rowId(static_cast<uint32_t>(anchor)));
        notifySelection();
        if (host)
            host->modelChanged();
    }
    if (activateListening && activateOnSelect && anchor >= 0 && host)
        host->activate(anchor, columnIndex, false);
}

// --- find

void TableModel::clearFind()
{
    findLower = string();
    findHistory.clear();
}

int32_t TableModel::find(const string& text, bool next)
{
    string wanted = lower(text);
    if (wanted != findLower) {
        findLower = wanted;
        next = false;
    }
    int32_t n = static_cast<int32_t>(rows.size());
    if (n == 0 || findLower.empty()) {
        findHistory.clear();
        return -1;
    }
    int32_t start;
    if (next) {
        if (!findHistory.empty())
            start = (findHistory.back().second + 1) % n;
        else
            start = focused >= 0 ? focused : firstRowInView();
    } else {
        start = focused >= 0 ? focused : firstRowInView();
        for (size_t i = findHistory.size(); i-- > 0;) {
            const string& earlier = findHistory[i].first;
            if (earlier.size() <= findLower.size() && findLower.substr(0, earlier.size()) == earlier) {
                start = findHistory[i].second;
                findHistory.resize(i + 1);
                break;
            }
        }
        if (start >= n)
            start = 0;
    }
    for (int32_t k = 0; k < n; ++k) {
        int32_t r = (start + k) % n;
        for (uint32_t c = 0; c < columns.size(); ++c) {
            TableColumnRecord* col = columns[c];
            if (!col->renderer || col->name == "_name" || col->name == "_value")
                continue;
            // Detail mode shows every field, so hidden columns are searched then too.
            if (!col->visible && !detailMode && col->name != "Comment")
                continue;
            IBase* o = objectForColumn(rows[r].object, col);
            if (!o)
                continue;
            if (lower(col->renderer->getText(o)).find(findLower) != string::npos) {
                findHistory.push_back({findLower, r});
                focused = r;
                scrollRowIntoView(static_cast<uint32_t>(r));
                if (host)
                    host->modelChanged();
                return r;
            }
        }
    }
    if (host)
        host->modelChanged();
    return -1;
}

// --- counts

string TableModel::countsText() const
{
    char text[96];
    uint32_t n = static_cast<uint32_t>(rows.size());
    int len = n == 1 ? snprintf(text, sizeof text, "1 item") : snprintf(text, sizeof text, "%u items", n);
    ITableSource* s = getSource();
    if (s && s->totalCount() != n)
        len += snprintf(text + len, sizeof text - len, " out of %u", s->totalCount());
    if (!selection.empty())
        len += snprintf(text + len, sizeof text - len, " (%u selected)",
                        static_cast<unsigned>(selection.size()));
    string out(text);
    if (out.size() > 79)
        out.resize(79);
    return out;
}

void TableModel::setStatusText(IStatusText* receiver)
{
    status = receiver;
    updateCounts();
}

void TableModel::updateCounts()
{
    if (status)
        status->setText(countsText());
}
