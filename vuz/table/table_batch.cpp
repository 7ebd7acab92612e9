// A batch of changes that names its ids (a page of a table loaded in pages, a large
// notification): the table applies only those. A full reread would iterate, filter
// and sort every row once per batch, so a table loaded in pages did the whole work
// once per page; here the arrivals are sorted alone and merged in by binary search.
#include <algorithm>
#include <unordered_set>

#include "vuz/table/table_model.h"

void TableModel::applyBatch(TableBatchChange* batch)
{
    ITableSource* s = getSource();
    if (!s)
        return;
    Reference<ITableSource> keep(s);
    // Hierarchy records and a sort still pending are rebuilt by the full pass.
    if (hierarchy || needsSort) {
        refresh();
        return;
    }
    bool lastWasVisible = lastRowShown();
    int32_t wasAt = position, wasFocused = focused, wasAnchor = anchor;
    IBase* focusObject = focused >= 0 && static_cast<size_t>(focused) < rows.size() ? rows[focused].object.get() : nullptr;
    IBase* anchorObject = anchor >= 0 && static_cast<size_t>(anchor) < rows.size() ? rows[anchor].object.get() : nullptr;
    bool selectionChanged = false;

    // Rows of changed and removed ids leave; changed objects that still show come back.
    std::vector<Reference<IBase>> gone;  // kept alive until the focus is found again
    // The first row that left, moved or arrived: the rows before it stay as they were.
    size_t from = rows.size();
    if (!batch->changed.empty() || !batch->removed.empty()) {
        std::unordered_set<uint32_t> leaving(batch->changed.begin(), batch->changed.end());
        leaving.insert(batch->removed.begin(), batch->removed.end());
        size_t kept = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (leaving.count(rows[i].id)) {
                from = std::min(from, i);
                content -= rows[i].height + rows[i].band;
                gone.push_back(rows[i].object);
                continue;
            }
            if (kept != i)
                rows[kept] = std::move(rows[i]);
            ++kept;
        }
        rows.resize(kept);
        invalidateRowIndex();
        for (uint32_t id : batch->removed)
            selectionChanged |= selection.erase(id) != 0;
    }

    std::vector<Row> arriving;
    arriving.reserve(batch->added.size() + batch->changed.size());
    // An id named twice (added and changed in one batch) arrives once. A page of a load
    // names each id once: the set, a heap block per id, is made only when one repeats.
    std::vector<uint32_t> ids;
    ids.reserve(batch->added.size() + batch->changed.size());
    ids.insert(ids.end(), batch->added.begin(), batch->added.end());
    ids.insert(ids.end(), batch->changed.begin(), batch->changed.end());
    std::sort(ids.begin(), ids.end());
    bool repeats = std::adjacent_find(ids.begin(), ids.end()) != ids.end();
    std::unordered_set<uint32_t> taken;
    for (const std::vector<uint32_t>* list : {&batch->added, &batch->changed})
        for (uint32_t id : *list) {
            if (repeats && !taken.insert(id).second)
                continue;
            IBase* o = s->lookup(id);
            if (!o || hidden(o)) {
                selectionChanged |= selection.erase(id) != 0;
                continue;
            }
            arriving.push_back(Row{o, nullptr, static_cast<uint16_t>(measure(o)), 0, id});
        }
    from = std::min(from, mergeRows(arriving));
    if (showCategories) {
        computeBands();
        from = 0;
    }

    // The focused and anchor rows stay on their objects; a row that left gives its place
    // to the one after it, as a single removal does.
    int32_t n = static_cast<int32_t>(rows.size());
    for (size_t i = 0; i < rows.size() && (focusObject || anchorObject); ++i) {
        if (rows[i].object.get() == focusObject)
            focused = static_cast<int32_t>(i), focusObject = nullptr;
        if (rows[i].object.get() == anchorObject)
            anchor = static_cast<int32_t>(i), anchorObject = nullptr;
    }
    if (focused >= n)
        focused = n - 1;
    if (anchor >= n)
        anchor = n - 1;
    resetAnchor();
    clampRows();
    setScrollPosition(position);
    // A focus or anchor that moved changes how both its rows look.
    auto lower = [](int32_t a, int32_t b) { return static_cast<size_t>(std::max(0, std::min(a, b))); };
    if (focused != wasFocused)
        from = std::min(from, lower(focused, wasFocused));
    if (anchor != wasAnchor)
        from = std::min(from, lower(anchor, wasAnchor));
    if (position != wasAt)
        from = 0;
    if (selectionChanged)
        notifySelection();
    changed(true, lastWasVisible, from);
}

void TableModel::makeRoomForRows(size_t needed)
{
    ITableSource* s = getSource();
    size_t told = s ? s->totalCount() : 0;
    if (!needed) {
        rows.reserve(std::min(told, kFirstRowRoom));
        return;
    }
    if (rows.capacity() >= needed)
        return;
    // A table loaded in pages grows a page at a time: making room for the rows the source
    // says it has at once spares a copy of every row (and, for a large table, fresh pages
    // of memory) at each doubling of the list.
    rows.reserve(std::max({needed, rows.capacity() * 2, std::min(told, needed * kRowRoomAhead)}));
}

size_t TableModel::mergeRows(std::vector<Row>& arriving)
{
    if (arriving.empty())
        return rows.size();
    if (!sortedOrder()) {
        // The source's own order. A batch usually lies in that order: placed from its
        // end, each row goes straight before the one placed last.
        ITableSource* s = getSource();
        int32_t last = -1;
        size_t first = rows.size();
        for (size_t i = arriving.size(); i-- > 0;) {
            Row& row = arriving[i];
            uint32_t at;
            if (last >= 0 && static_cast<size_t>(last) < rows.size() &&
                s->nextIdOf(row.object) == s->idOf(rows[last].object))
                at = static_cast<uint32_t>(last);
            else
                at = insertPosition(row.object, nullptr);
            insertRow(at, row);
            last = static_cast<int32_t>(at);
            first = std::min<size_t>(first, at);
        }
        return first;
    }
    // The sort chain ends in the id, so the order is total: sorting the arrivals alone
    // and merging gives the same rows as sorting everything.
    sortList(arriving);
    invalidateRowIndex();
    size_t old = rows.size();
    size_t end = old + arriving.size();
    makeRoomForRows(end);
    rows.resize(end);
    for (size_t b = arriving.size(); b-- > 0;) {
        // Arrivals spread over the table: the place of each lies a little below the place
        // of the one after it, so the search gallops down from there before it halves.
        size_t lo = 0, hi = old, step = 1;
        while (step < hi && !rowLess(rows[hi - step], arriving[b])) {
            hi -= step;
            step *= 2;
        }
        if (step < hi)
            lo = hi - step;
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (rowLess(rows[mid], arriving[b]))
                lo = mid + 1;
            else
                hi = mid;
        }
        // The old rows from lo on follow this arrival: they move up behind it.
        std::move_backward(rows.begin() + lo, rows.begin() + old, rows.begin() + end);
        end -= old - lo;
        old = lo;
        content += arriving[b].height + arriving[b].band;
        rows[--end] = std::move(arriving[b]);
    }
    resetAnchor();
    // The arrivals were placed from the last down: the first of them is the first moved.
    return end;
}
