/*
 * Lines up the columns of several separate row windows. Rows register with a master, whose
 * computeSize() asks every row for its minimum column widths, takes the largest and writes it back
 * into each row's widths. The other rows only read those widths, so the master has to be measured
 * before them; a row with no widths yet answers no height. Since the size query also changes
 * state, it is not remembered through MeasuredPane and runs in full each time.
 */
#include "vuz/panes/grid_row.h"

#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class GridRow : public IGridRow {
public:
    GridRow(int gap, bool perColumn) : master(nullptr), perColumn(perColumn), gap(gap) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_GRID_ROW)
            return static_cast<IGridRow*>(this);
        return IWindow::cast(id);
    }

    void setMaster(IGridRow* m) override
    {
        master = m;
        if (m)
            m->addRow(this);
    }

    void addRow(IGridRow* row) override
    {
        // Passes the row on up to the row without a master, which is the one that collects the
        // widths.
        if (master)
            master->addRow(row);
        else
            rows.push_back(Reference<IGridRow>(row));
    }

    int columnMinWidth(int column) override
    {
        // Answers 0 for a column this row does not have, so shorter rows can share a master with
        // longer ones.
        IWindow* c = column >= 0 ? childAt(this, (unsigned)column) : nullptr;
        return c ? c->computeSize(SIZE_MINIMUM, SIZE_MINIMUM).x : 0;
    }

    void setColumnWidth(int column, int width) override
    {
        if (column < 0)
            return;
        // Columns may arrive in any order; the ones skipped over are filled with width 0.
        while (widths.size() <= (unsigned)column)
            widths.push_back(0);
        widths[column] = width;
    }

    Point computeSize(int w, int h) override
    {
        if (!master) {
            // The master lines up the columns of all its rows.
            int n = (int)getChildrenCount();
            // Covers as many columns as the master itself has children. If the master needs 40 and
            // 60 and another row 55 and 30, both rows end up with 55 and 60.
            for (int i = 0; i < n; ++i) {
                int width = columnMinWidth(i);
                for (unsigned k = 0; k < rows.size(); ++k) {
                    int cw = rows[k]->columnMinWidth(i);
                    if (cw > width)
                        width = cw;
                }
                setColumnWidth(i, width);
                for (unsigned k = 0; k < rows.size(); ++k)
                    rows[k]->setColumnWidth(i, width);
            }
        }
        int common = widest();
        int rowW = 0, rowH = 0;
        unsigned i = 0;
        for (IWindow* c = getChild(nullptr); c && i < widths.size(); c = getChild(c), ++i) {
            Point s = c->computeSize(perColumn ? widths[i] : common, h);
            if (s.y > rowH)
                rowH = s.y;
        }
        for (unsigned k = 0; k < widths.size(); ++k)
            rowW += widths[k];
        if (widths.size() > 1)
            rowW += gap * (int)(widths.size() - 1);
        // Never narrower than the width asked for; a natural query of -1 falls back to the sum of
        // columns and gaps.
        return Point(rowW > w ? rowW : w, rowH);
    }

    void layout() override
    {
        LayoutPass pass;
        Rect r = getClientAreaBounds();
        // Counts one column when no widths have been set, which keeps the division below from
        // dividing by zero.
        int n = widths.empty() ? 1 : (int)widths.size();
        // Rows too narrow for their gaps give their columns no width rather than
        // a negative one.
        int shared = atLeastZero((r.width() + 1 - n * gap) / n);
        int x = r.left;
        unsigned i = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c), ++i) {
            // With widths per column, children beyond the known widths are not placed.
            if (perColumn && i >= widths.size())
                break;
            int width = perColumn ? widths[i] : shared;
            Point s = c->computeSize(width, r.height());
            c->setBounds(nullptr, Rect(Point(x, r.top), s), 0);
            x += width + gap;
        }
    }

    int getBaseline(int h) override
    {
        IWindow* c = getChild(nullptr);
        return c ? c->getBaseline(h) : 0;
    }

private:
    int widest() const
    {
        int best = 0;
        for (unsigned k = 0; k < widths.size(); ++k)
            if (widths[k] > best)
                best = widths[k];
        return best;
    }

    IGridRow* master;  // not held: the master holds its rows
    bool perColumn;
    int gap;
    vector<Reference<IGridRow>> rows;
    vector<int> widths;
};

}  // namespace

IGridRow* createGridRow(IGridRow* master, int gap, bool perColumn)
{
    GridRow* row = new GridRow(gap, perColumn);
    if (master)
        row->setMaster(master);
    return row;
}
