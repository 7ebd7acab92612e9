// The table's hierarchy mode: records per parent id, their links and paths, the row
// comparator that keeps subtrees together under their parents, and live changes that
// re-link records and place only the rows whose order they touch.
#include <algorithm>

#include "foundation/stream.h"
#include "vuz/table/table_model.h"

namespace {
// A live change that moves more rows than this sorts them and merges them back in one
// pass instead of a bisection and an insert each.
const size_t mergeAbove = 16;
}  // namespace

bool TableModel::rowLess(const Row& a, const Row& b) const
{
    if (!hierarchy || !a.hier || !b.hier || a.hier == b.hier)
        return objectLess(a.object, b.object);
    ITableSource* s = getSource();
    const std::vector<uint32_t>& pa = a.hier->path;
    const std::vector<uint32_t>& pb = b.hier->path;
    size_t n = std::min(pa.size(), pb.size());
    size_t i = 0;
    while (i < n && pa[i] == pb[i])
        ++i;
    if (i == n) {
        if (pa.size() == pb.size())
            return objectLess(a.object, b.object);
        if (pa.size() < pb.size() && s->idOf(a.object) == pb[i])
            return true;
        if (pb.size() < pa.size() && s->idOf(b.object) == pa[i])
            return false;
    }
    auto representative = [&](const Row& r, const std::vector<uint32_t>& path) -> IBase* {
        for (size_t j = i; j < path.size(); ++j)
            if (IBase* o = s->lookup(path[j]))
                return o;
        return r.object.get();
    };
    IBase* ra = representative(a, pa);
    IBase* rb = representative(b, pb);
    if (ra == rb) {
        // One is the other's ancestor through a record deeper than the first difference.
        if (ra == a.object.get())
            return true;
        if (rb == b.object.get())
            return false;
        return objectLess(a.object, b.object);
    }
    return objectLess(ra, rb);
}

// A merge sort: about n log n comparisons (the Shell sort before took three times as
// many), and never past the ends whatever the comparator answers (rows from a router
// may form cycles), since a merge only walks its two runs and the insertion of a short
// run stops at a place where the same comparison already said "not less". The chain
// ends in the id, so the order is total and equal rows never meet.
void TableModel::sortList(std::vector<Row>& list) const
{
    if (hierarchy) {
        std::stable_sort(list.begin(), list.end(), [this](const Row& a, const Row& b) { return rowLess(a, b); });
        return;
    }
    // Flat rows: each id is asked of the source once, not twice per comparison.
    ITableSource* s = getSource();
    struct Keyed {
        IBase* object;
        uint32_t id;
        uint32_t at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keyed.push_back(Keyed{list[i].object.get(), s ? s->idOf(list[i].object) : 0, static_cast<uint32_t>(i)});
    // With one key and no secondary source the key's column is asked directly, once per
    // pair (a column's order may format both values). Still a merge sort: a column's
    // order is not trusted to be a strict weak order. Equal keys go by id.
    // Rows often come in their order already (a router sends a page in id order, and
    // names such as ether1, ether2 follow it): one pass finds that and spares the sort.
    auto sortBy = [&keyed](auto less) {
        if (!std::is_sorted(keyed.begin(), keyed.end(), less))
            std::stable_sort(keyed.begin(), keyed.end(), less);
    };
    ITableColumn* only = chain.size() == 1 && !chain[0].secondary ? chain[0].column->renderer.get() : nullptr;
    if (only) {
        bool up = chain[0].ascending;
        sortBy([only, up](const Keyed& a, const Keyed& b) {
            int32_t order = up ? only->order(a.object, b.object) : only->order(b.object, a.object);
            return order ? order < 0 : a.id < b.id;
        });
    } else {
        sortBy([this](const Keyed& a, const Keyed& b) {
            int order = chainOrder(a.object, b.object);
            return order ? order < 0 : a.id < b.id;
        });
    }
    if (std::is_sorted(keyed.begin(), keyed.end(),
                       [](const Keyed& a, const Keyed& b) { return a.at < b.at; }))
        return;  // nothing moved
    std::vector<Row> sorted;
    sorted.reserve(list.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(list[k.at]));
    list.swap(sorted);
}

// --- records

TableModel::Hier* TableModel::getHier(uint32_t parentId, uint32_t ownId)
{
    auto it = hiers.find(parentId);
    if (it != hiers.end()) {
        ++it->second->count;
        return it->second;
    }
    // The ids that need new records, from parentId upwards, and the existing record the
    // chain of new ones hangs from. Walking stops at a cycle: that link is not kept.
    ITableSource* s = getSource();
    std::vector<uint32_t> chainIds{parentId};
    Hier* top = nullptr;
    uint32_t child = ownId, current = parentId;
    for (;;) {
        if (current == child)
            break;
        IBase* o = s->lookup(current);
        if (!o)
            break;
        uint32_t up = s->parentIdOf(o);
        if (up == current)
            break;
        auto found = hiers.find(up);
        if (found != hiers.end()) {
            top = found->second;
            break;
        }
        if (std::find(chainIds.begin(), chainIds.end(), up) != chainIds.end() || up == ownId)
            break;
        chainIds.push_back(up);
        child = current;
        current = up;
    }
    Hier* above = top;
    if (above)
        ++above->count;
    for (size_t i = chainIds.size(); i-- > 0;) {
        Hier* h = new Hier{1, chainIds[i], above, {}, false, 0, false};
        hiers[chainIds[i]] = h;
        above = h;
    }
    stalePaths = true;
    return above;
}

void TableModel::releaseHier(Hier* h)
{
    while (h && --h->count <= 0) {
        Hier* up = h->parent;
        hiers.erase(h->id);
        delete h;
        h = up;
    }
}

void TableModel::rebuildHierarchy()
{
    for (auto& r : rows) {
        releaseHier(r.hier);
        r.hier = nullptr;
    }
    if (!hiers.empty()) {
        cout << "ASSERT in " << __FILE__ << ":" << __LINE__ << endl;
        for (auto& h : hiers)
            delete h.second;
        hiers.clear();
    }
    ITableSource* s = getSource();
    if (!hierarchy || !s)
        return;
    for (auto& r : rows)
        r.hier = getHier(s->parentIdOf(r.object), s->idOf(r.object));
    stalePaths = true;
}

void TableModel::rebuildPaths()
{
    if (!stalePaths)
        return;
    for (auto& h : hiers)
        h.second->pathValid = false;
    std::vector<Hier*> up;
    for (auto& entry : hiers) {
        Hier* h = entry.second;
        up.clear();
        while (h && !h->pathValid) {
            up.push_back(h);
            h = h->parent;
        }
        for (size_t i = up.size(); i-- > 0;) {
            Hier* x = up[i];
            x->path = x->parent ? x->parent->path : std::vector<uint32_t>();
            x->path.push_back(x->id);
            x->pathValid = true;
        }
    }
    stalePaths = false;
}

int32_t TableModel::depthOf(uint32_t row) const
{
    if (row >= rows.size() || !rows[row].hier || strictOrder)
        return 0;
    int32_t depth = 0;
    for (Hier* h = rows[row].hier->parent; h; h = h->parent)
        ++depth;
    return depth;
}

void TableModel::setHierarchy(bool on)
{
    if (hierarchy == on)
        return;
    hierarchy = on;
    refresh();
}

// --- live changes

bool TableModel::reaches(Hier* from, Hier* target) const
{
    // Links never form a cycle, so the walk ends; the bound only guards that promise.
    size_t steps = hiers.size() + 1;
    for (Hier* h = from; h && steps-- > 0; h = h->parent)
        if (h == target)
            return true;
    return false;
}

void TableModel::relinkOwnRecord(uint32_t id, IBase* object, bool added)
{
    auto it = hiers.find(id);
    if (it == hiers.end())
        return;
    Hier* h = it->second;
    Hier* to = nullptr;
    if (object) {
        uint32_t p = getSource()->parentIdOf(object);
        if (p == id && !added)
            return;  // its own parent: a cycle, so a change keeps the previous link
        if (p != id)
            to = getHier(p, id);  // only adds references: h stays
    }
    if (to == h->parent) {
        releaseHier(to);
        return;
    }
    if (to && reaches(to, h)) {
        // The object would be its own ancestor: an addition stays without a link, a
        // change keeps the link it had.
        releaseHier(to);
        if (!added)
            return;
        to = nullptr;
    }
    Hier* old = h->parent;
    h->parent = to;
    releaseHier(old);
    stalePaths = true;
}

bool TableModel::inSubtree(Hier* h)
{
    markScratch.clear();
    size_t steps = hiers.size() + 1;
    while (h && h->mark != markPass && steps-- > 0) {
        markScratch.push_back(h);
        h = h->parent;
    }
    bool inside = h && h->mark == markPass && h->inside;
    for (Hier* x : markScratch)
        x->mark = markPass, x->inside = inside;
    return inside;
}

void TableModel::takeSubtreeRows(Hier* root, std::vector<Row>& taken)
{
    if (++markPass == 0) {
        // The pass counter wrapped: no record may keep an old mark that looks current.
        for (auto& h : hiers)
            h.second->mark = 0;
        markPass = 1;
    }
    root->mark = markPass;
    root->inside = true;
    size_t kept = 0, before = taken.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].hier && inSubtree(rows[i].hier)) {
            Row t = rows[i];
            content -= t.height + t.band;
            t.band = 0;
            taken.push_back(t);
        } else {
            if (kept != i)
                rows[kept] = rows[i];
            ++kept;
        }
    }
    rows.resize(kept);
    if (taken.size() != before)
        resetAnchor(), invalidateRowIndex();
}

void TableModel::placeAgain(uint32_t id, int32_t r, const Row* extra)
{
    std::vector<Row> moving;
    if (extra)
        moving.push_back(*extra);
    if (r >= 0 && static_cast<size_t>(r) < rows.size()) {
        Row row = rows[r];
        content -= row.height + row.band;
        row.band = 0;
        if (rowIndexBuilt)
            rowIndex.erase(row.id);
        rows.erase(rows.begin() + r);
        resetAnchor();
        moving.push_back(row);
    }
    if (hierarchy && sortedOrder() && !needsSort) {
        auto it = hiers.find(id);
        if (it != hiers.end())
            takeSubtreeRows(it->second, moving);
    }
    placeRows(moving);
}

void TableModel::placeRows(std::vector<Row>& moving)
{
    if (moving.empty())
        return;
    if (!sortedOrder() || needsSort || moving.size() <= mergeAbove) {
        for (auto& row : moving)
            insertRow(insertPosition(row.object, row.hier), row);
        return;
    }
    // Many rows (a subtree that moved): sort them alone, then one merge pass.
    if (hierarchy)
        rebuildPaths();
    sortList(moving);
    std::vector<Row> merged;
    merged.reserve(rows.size() + moving.size());
    size_t a = 0, b = 0;
    while (a < rows.size() || b < moving.size()) {
        if (b < moving.size() && (a == rows.size() || rowLess(moving[b], rows[a])))
            merged.push_back(moving[b++]);
        else
            merged.push_back(rows[a++]);
    }
    for (auto& row : moving)
        content += row.height + row.band;
    rows.swap(merged);
    invalidateRowIndex();
    resetAnchor();
}
