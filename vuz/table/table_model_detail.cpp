// The table model's detail mode and the columns of horizontal scrolling.
#include "vuz/table/table_model.h"

#include <algorithm>

using table_geometry::DetailField;
using table_geometry::DetailSlot;

// Moves the table between one line per row and name/value pairs, and supplies the layout both
// need. Changing the mode, or the pairs per line while in detail mode, measures the rows again
// when there is a source, rebuilds the content and only then places the scroll position. The
// layout step picks the fields of one row, and the column step lists what scrolls sideways.
void TableModel::remeasureAll()
{
    for (auto& r : rows)
        r.height = static_cast<uint16_t>(measure(r.object));
    recomputeContent();
    resetAnchor();
    setScrollPosition(position);
}

void TableModel::setDetailMode(bool on)
{
    if (!detailAllowed || detailMode == on)
        return;
    // Has to be read before the mode flips, because afterwards the same scroll position can fall
    // on another row.
    int32_t first = firstRowInView();
    detailMode = on;
    // The two system columns hold the pair's name and value widths, so they are visible only in
    // detail mode.
    if (columns.size() >= SYS_COLUMNS_CNT) {
        columns[2]->visible = on;
        columns[3]->visible = on;
    }
    if (getSource())
        remeasureAll();
    // Comes after remeasuring, so that rowTop counts with the new heights.
    if (first >= 0)
        setScrollPosition(rowTop(static_cast<uint32_t>(first)));
    if (host)
        host->modelChanged();
}

void TableModel::setPairsPerLine(int32_t p)
{
    if (p < 1)
        p = 1;
    if (p == pairs)
        return;
    pairs = p;
    // Outside detail mode the number is only kept, for the next switch.
    if (detailMode && getSource()) {
        remeasureAll();
        if (host)
            host->modelChanged();
    }
}

int32_t TableModel::detailNameWidth(int32_t (*measureText)(const string& text, void* context),
                                    void* context) const
{
    int32_t widest = 0;
    int32_t comment = commentColumnIndex();
    for (uint32_t i = SYS_COLUMNS_CNT; i < columns.size(); ++i) {
        TableColumnRecord* c = columns[i];
        if (!c->renderer)
            continue;
        if (static_cast<int32_t>(i) == comment && !commentColumn)
            continue;
        string text(c->name);
        text += ":";
        int32_t w = measureText(text, context);
        // The first user column's name shares its space with the row's icon. With texts of 40
        // (first) and 50, the widest is 56 and the result 66.
        if (i == SYS_COLUMNS_CNT)
            w += 16;
        widest = std::max(widest, w);
    }
    return 10 + widest;
}

void TableModel::detailLayout(IBase* rowObject, std::vector<uint32_t>& indexes,
                              std::vector<DetailSlot>& slots, int32_t* lines) const
{
    indexes.clear();
    std::vector<DetailField> fields;
    int32_t comment = commentColumnIndex();
    for (uint32_t i = SYS_COLUMNS_CNT; i < columns.size(); ++i) {
        TableColumnRecord* c = columns[i];
        if (!c->renderer)
            continue;
        bool set = false;
        // "Comment" stays in the list while it is not shown, so that it still ends the
        // trailing run when it is last.
        if (static_cast<int32_t>(i) != comment || commentColumn) {
            IBase* o = objectForColumn(rowObject, c);
            set = o && c->renderer->isSet(o);
        }
        indexes.push_back(i);
        fields.push_back(DetailField{set, false});
    }
    // Walks back from the last field and stops at the first that is not always shown; only the
    // unbroken run at the end counts as trailing.
    for (size_t k = fields.size(); k-- > 0;) {
        if (!columns[indexes[k]]->renderer->isAlwaysShown())
            break;
        fields[k].trailing = true;
    }
    slots = table_geometry::detailSlots(fields, pairs, lines);
}

void TableModel::horizontalColumns(std::vector<uint32_t>& indexes, std::vector<int32_t>& widths) const
{
    indexes.clear(), widths.clear();
    uint32_t n = detailMode ? std::min<uint32_t>(SYS_COLUMNS_CNT, columnCount()) : columnCount();
    for (uint32_t i = 0; i < n; ++i) {
        TableColumnRecord* c = columns[i];
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        indexes.push_back(i);
        widths.push_back(c->deviceWidth);
    }
}
