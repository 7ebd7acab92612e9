/*
 * Arranges children in rows of equally sized cells, with the column count set from outside and the
 * row count derived from the number of children. measure() finds the largest child answer and
 * multiplies it out over the grid; layout() divides the client area instead and places children
 * row by row. Both gather hidden children as well, and a child drops out of the cells only by
 * answering a zero minimum size.
 */
#include "vuz/panes/grid_pane.h"

#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class GridPane : public MeasuredPane<IGridPane> {
public:
    GridPane(int hgap, int vgap, bool fixedCells) : hgap(hgap), vgap(vgap), fixedCells(fixedCells), columns(1)
    {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_GRID_PANE)
            return static_cast<IGridPane*>(this);
        return IWindow::cast(id);
    }

    // Zero or negative columns would divide by zero; one column is the sane reading.
    void setColumns(int n) override { columns = n < 1 ? 1 : n; }

    Point measure(int w, int h) override
    {
        vector<IWindow*> kids;
        childrenOf(this, kids, false);
        if (kids.empty())
            return Point(0, 0);
        int rows = rowsFor(kids.size());
        // Adding one gap before dividing makes every column own a gap: a width of 320 with gap 10
        // and 3 columns gives 330 / 3 - 10 = 100, and three cells with two gaps fill 320 again.
        int cellW = fixedCells ? 0 : (isDefinite(w) ? atLeastZero((w + hgap) / columns - hgap) : w);
        int cellH = isDefinite(h) ? atLeastZero((h + vgap) / rows - vgap) : h;
        Point cell;
        int answering = 0;
        for (unsigned i = 0; i < kids.size(); ++i) {
            Point s = kids[i]->computeSize(cellW, cellH);
            cell = cell.max(s);
            if (s != Point(0, 0))
                ++answering;
        }
        // Matches layout(), where a lone child that takes space gets the whole client area and not
        // one cell of it.
        if (answering == 1)
            return Point(capExtent(cellW > cell.x ? cellW : cell.x), capExtent(atLeastZero(cell.y)));
        int width = (cell.x + hgap) * columns - hgap;
        // A maximum query arrives with cellW at 16384, so the pane answers that width unless its
        // cells are fixed.
        if (cellW > width)
            width = cellW;
        return Point(capExtent(width), capExtent(atLeastZero((cell.y + vgap) * rows - vgap)));
    }

    void layout() override
    {
        LayoutPass pass;
        vector<IWindow*> kids;
        childrenOf(this, kids, false);
        if (kids.empty())
            return;
        Rect r = getClientAreaBounds();
        int rows = rowsFor(kids.size());
        int cellH = (r.height() - (vgap * rows - vgap)) / rows;
        int cellW = (r.width() - (columns * hgap - hgap)) / columns;
        // Children with no minimum size take no cell.
        vector<IWindow*> taking;
        for (unsigned i = 0; i < kids.size(); ++i)
            if (kids[i]->computeSize(SIZE_MINIMUM, SIZE_MINIMUM) != Point(0, 0))
                taking.push_back(kids[i]);
        Point cell(cellW, cellH);
        if (taking.size() == 1)
            cell = r.size();
        PlaceContext place;
        int x = r.left, y = r.top;
        for (unsigned i = 0; i < taking.size(); ++i) {
            // A child that cannot grow to the cell size stays at the cell's top left corner.
            Point size = taking[i]->computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM).min(cell);
            taking[i]->setBounds(place.forChild(taking[i]), Rect(Point(x, y), size), 0);
            if ((i + 1) % columns == 0) {
                x = r.left;
                y += cellH + vgap;
            } else {
                x += cellW + hgap;
            }
        }
    }

    int getBaseline(int h) override
    {
        int best = 0, seen = 0;
        // Stops after as many visible children as there are columns; hidden ones are skipped
        // without being counted.
        for (IWindow* c = getChild(nullptr); c && seen < columns; c = getChild(c)) {
            if (!c->isVisible())
                continue;
            ++seen;
            int b = c->getBaseline(h);
            if (b > best)
                best = b;
        }
        return best;
    }

private:
    // Rounds up: 7 children in 3 columns give 9 / 3 = 3 rows. The column count is never below 1,
    // so the division holds.
    int rowsFor(unsigned n) const { return ((int)n + columns - 1) / columns; }

    int hgap;
    int vgap;
    bool fixedCells;
    int columns;
};

}  // namespace

IGridPane* createGridPane(int hgap, int vgap, bool fixedCells)
{
    return new GridPane(hgap, vgap, fixedCells);
}
