/*
 * Plots a model's samples as groups of thin vertical bars, the newest at the right edge, with a
 * legend window at the lower left. Layout tells the model how many samples fit the width. Each
 * paint copies the model into a cache, draws from it and hands the newest values to the legend.
 * While the left button is held the cache is not refreshed, so the bars stand still under the
 * crosshair that paint places on the nearest bar top.
 */
#include "vuz/graph/graph.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"

IGraph::~IGraph()
{}

namespace {

void fill(IDC* dc, Rect const& r, Color const& c)
{
    Reference<IBrush> brush(createSolidBrush(c));
    dc->fillRect(r, brush);
}

struct LegendEntry {
    string name;
    Color colour;
    string value;
};

// One row per line in the order of addLine, so an entry's index is also the model's line number.
// The remembered text width only grows, which keeps the window from shrinking and widening as
// values change.
class GraphLegend : public IWindow {
public:
    void realize(IWindow* parent) override { createLightCanvas(parent, WS_CHILD | WS_BORDER, 0); }

    Point computeSize(int, int) override
    {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        int width = 0, row = 16;
        for (uint32_t i = 0; i < entries.size(); i++) {
            string sample = entries[i].name;
            // Leaves room for a short value until paint has measured real ones.
            sample += " 99";
            Point ext = dc->getTextExtent(sample);
            if (ext.x > width)
                width = ext.x;
            if (ext.y > row)
                row = ext.y;
        }
        if (cachedWidth == 0)
            cachedWidth = width;
        if (width < cachedWidth)
            width = cachedWidth;
        // The text starts 18 pixels in, after the border gap and the colour box; the other 6 are
        // spare. A width of 60 and three rows of 16 give a client area of 84 x 52.
        return clientAreaToFrame(Point(width + 24, row * (int)entries.size() + 4));
    }

    void paint(IDC* dc) override
    {
        Rect c = getClientAreaBounds();
        fill(dc, c, SysColor(COLOR_WINDOW));
        if (entries.empty())
            return;  // no rows to divide the height among
        Color ink = SysColor(COLOR_WINDOWTEXT);
        dc->selectFont(getDefaultGUIFont());
        dc->setTextColor(ink);
        dc->setBkMode(TRANSPARENT);
        Reference<IPen> pen(createPen(ink));
        dc->selectPen(pen);
        Rect area = c;
        area.narrow(Insets(2, 2, 2, 2));
        int rows = (int)entries.size();
        int rowHeight = area.height() / rows;
        // An empty string has no height to measure, so a letter stands in for it.
        int textHeight = dc->getTextExtent(entries[0].name.empty() ? string("X") : entries[0].name).y;
        bool wider = false;
        for (int i = 0; i < rows; i++) {
            int y = area.top + (rowHeight - textHeight) / 2 + i * rowHeight;
            Rect box(Point(area.left, y), Point(14, textHeight));
            dc->drawLine(box.left, box.top, box.right - 1, box.top);
            dc->lineTo(box.right - 1, box.bottom - 1);
            dc->lineTo(box.left, box.bottom - 1);
            dc->lineTo(box.left, box.top);
            fill(dc, Rect(Point(box.left + 1, box.top + 1), Point(12, textHeight - 2)), entries[i].colour);
            string text = entries[i].name;
            text += " ";
            text += entries[i].value;
            dc->textOut(area.left + 16, y, text);
            int w = dc->getTextExtent(text).x;
            if (w > cachedWidth) {
                cachedWidth = w;
                wider = true;
            }
        }
        dc->restoreObjects();
        if (wider)
            PostMessageA(getHandle(), WM_APP, 0, 0);  // resized after this paint
    }

    bool onMsg(unsigned msg, WPARAM, LPARAM, LRESULT*) override
    {
        // Posted by paint once a text has outgrown cachedWidth. The top left corner stays and
        // computeSize supplies the new width.
        if (msg == WM_APP) {
            Rect b = getBounds();
            setBounds(nullptr, Rect(b.origin(), computeSize(SIZE_PREFERRED, SIZE_PREFERRED)), 0);
            invalidate(false);
            return true;
        }
        return false;
    }

    void setValue(unsigned line, string const& value)
    {
        // The graph calls this on every paint that has a scale, so without the comparison each of
        // those would repaint the legend as well.
        if (line < entries.size() && !(entries[line].value == value)) {
            entries[line].value = value;
            if (isRealized())
                invalidate(false);
        }
    }

    vector<LegendEntry> entries;
    // Widest text so far in pixels; 0 until the first computeSize or paint.
    int cachedWidth = 0;
};

class Graph : public IGraph {
public:
    explicit Graph(IGraphModel* model) : model(model), legend(new GraphLegend()) { add(legend.get()); }

    void realize(IWindow* parent) override
    {
        // WS_CLIPCHILDREN keeps the graph's own painting from running over the legend.
        createLightCanvas(parent, WS_CHILD | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE);
    }

    void addLine(string const& name, Color const& colour) override
    {
        LegendEntry e;
        e.name = name;
        e.colour = colour;
        legend->entries.push_back(e);
        // Another row makes the legend taller, so it has to be placed again.
        if (isRealized())
            layout();
    }

    IGraphModel* getModel() override { return model.get(); }
    IWindow* getLegend() override { return legend.get(); }
    string getLegendValue(unsigned line) override
    {
        return line < legend->entries.size() ? legend->entries[line].value : string();
    }
    bool isTracking() override { return tracking; }

    Point computeSize(int w, int h) override { return Point(w > 200 ? w : 200, h > 80 ? h : 80); }

    void layout() override
    {
        Rect c = getClientAreaBounds();
        Point size = legend->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        legend->setBounds(nullptr, Rect(Point(2, c.height() - size.y - 3), size), 0);
        // Each sample takes one column per line plus an empty one: 400 pixels and three lines hold
        // 100 samples.
        if (model)
            model->setHistory((unsigned)(c.width() > 0 ? c.width() : 0) / (model->getLineCount() + 1));
        invalidate(false);
    }

    bool onLButtonDown(int, Point const& p) override
    {
        tracking = true;
        mouse = p;
        // Forgets the bar of an earlier drag, so no crosshair shows until paint finds one under
        // the mouse. Moves do not reset it: between bars the crosshair stays on the last one hit.
        crossX = crossY = -1;
        captureCursor();
        invalidate(false);
        return true;
    }

    bool onMouseMove(int, Point const& p) override
    {
        if (!tracking)
            return false;
        mouse = p;
        invalidate(false);
        return true;
    }

    bool onLButtonUp(int, Point const&) override
    {
        if (!tracking)
            return false;
        tracking = false;
        releaseCursor();
        invalidate(false);
        return true;
    }

    void paint(IDC* dc) override
    {
        Rect c = getClientAreaBounds();
        int W = c.width(), H = c.height();
        fill(dc, c, SysColor(COLOR_WINDOW));
        if (!model)
            return;
        unsigned lines = model->getLineCount();
        int step = (int)lines + 1;
        // Skipped during tracking, so rangeStart, maximum and the cache keep belonging together.
        if (!tracking)
            readModel(lines);
        if (rangeEnd <= rangeStart)
            return;
        // The grid moves with the samples: a vertical line every fifth sample index.
        Reference<IPen> gridPen(createPen(Color(212, 212, 212)));
        dc->selectPen(gridPen);
        int G = 5 * step;
        // Starts at the last sample index divisible by 5. With rangeEnd 23 and a step of 3 that is
        // index 20, 9 pixels from the right edge, and the next line is 15 further left.
        for (int x = W - step * (int)(rangeEnd % 5); x >= 0; x -= G)
            dc->drawLine(x, 0, x, H);
        for (int y = H - G; y >= 0; y -= G)
            dc->drawLine(0, y, W, y);
        dc->restoreObjects();

        // Also guards the division by maximum below.
        if (maximum != 0) {
            // Negative when there are more samples than fit; bars left of the window are then
            // skipped one by one.
            int64_t x0 = (int64_t)W - (int64_t)(rangeEnd - rangeStart) * step;
            int bestDistance = -1;
            for (unsigned i = 0; i < cache.size(); i++) {
                vector<uint64_t>& values = cache[i];
                uint64_t newest = values.empty() ? GRAPH_NONE : values.back();
                legend->setValue(i, newest == GRAPH_NONE ? string() : model->formatValue(newest));
                Color colour = i < legend->entries.size() ? legend->entries[i].colour : Color(0, 0, 0);
                Reference<IPen> pen(createPen(colour));
                dc->selectPen(pen);
                for (uint32_t j = 0; j < values.size(); j++) {
                    uint64_t v = values[j];
                    if (v == GRAPH_NONE)
                        continue;
                    // Column 0 of each group stays free for the grid; line i uses column i + 1.
                    int64_t x = x0 + i + 1 + (int64_t)j * step;
                    if (x < 0 || x > W)
                        continue;
                    // The product may exceed 64 bits, hence the wider type. For H = 102, a value
                    // of 50 with a maximum of 200 scales to 25, so y is 75.
                    unsigned __int128 scaled =
                        (unsigned __int128)v * (unsigned)(H - 2 > 0 ? H - 2 : 0) / maximum;
                    int64_t y =
                        (int64_t)(H - 2) -
                        (int64_t)(scaled > (unsigned __int128)0x7FFFFFFF ? 0x7FFFFFFF : (int64_t)scaled);
                    // A value above a fixed maximum ends just over the top edge.
                    if (y < -1)
                        y = -1;
                    dc->drawLine((int)x, H - 1, (int)x, (int)y);
                    // The mouse matches the bar in its own column and the one to the right. Among
                    // those the top nearest in height wins, and the first one found on a tie.
                    if (tracking && x - 1 <= mouse.x && mouse.x <= x) {
                        int d = (int)(y > mouse.y ? y - mouse.y : mouse.y - y);
                        if (bestDistance < 0 || d < bestDistance) {
                            bestDistance = d;
                            crossX = (int)x;
                            crossY = (int)y;
                            // Kept as the model's sample number, not the cache position, because
                            // formatTime expects that.
                            crossIndex = (unsigned)(rangeStart + j);
                            crossValue = v;
                        }
                    }
                }
                dc->restoreObjects();
            }
        }
        if (tracking && crossX >= 0 && crossY >= 0)
            drawCrosshair(dc, W, H);
    }

private:
    void readModel(unsigned lines)
    {
        Rect range = model->getRange();
        rangeStart = (uint32_t)range.left;
        rangeEnd = (uint32_t)range.right;
        maximum = model->getMaximum();
        cache.clear();
        cache.resize(lines);
        // Missing values are stored too, so that position j in a row is sample rangeStart + j for
        // every line.
        for (unsigned i = 0; i < lines; i++)
            for (uint32_t index = rangeStart; index != rangeEnd; index++)
                cache[i].push_back(model->getValue(i, index));
    }

    void drawCrosshair(IDC* dc, int W, int H)
    {
        Reference<IPen> pen(createPen(Color(128, 128, 128)));
        dc->selectPen(pen);
        dc->drawLine(crossX, 0, crossX, H);
        dc->drawLine(0, crossY, W, crossY);
        dc->restoreObjects();
        dc->selectFont(getDefaultGUIFont());
        Color boxColour(220, 220, 220);
        dc->setBkColor(boxColour);
        dc->setTextColor(Color(0, 0, 0));

        string value = model->formatValue(crossValue);
        Point ext = dc->getTextExtent(value);
        Point box(ext.x + 4, ext.y + 2);
        int x = W - box.x;
        // The value box sits at the right edge unless it would start left of the vertical line,
        // then it moves to that line's left. With W = 400, a 50-pixel text and crossX 380, x goes
        // from 346 to 323 and the box ends at 377.
        if (x < crossX)
            x = crossX - ext.x - 7;
        // Below the horizontal line, or above it when the bottom edge is too near.
        int y = H < ext.y + crossY + 3 ? crossY - box.y : crossY + 1;
        fill(dc, Rect(Point(x, y), box), boxColour);
        dc->textOut(x + 2, y + 1, value);

        string time = model->formatTime(crossIndex);
        ext = dc->getTextExtent(time);
        box = Point(ext.x + 4, ext.y + 2);
        x = crossX - box.x;
        // No room on the left of the vertical line, so the time goes to its right.
        if (x < 0)
            x = crossX + 1;
        // At the top, unless the horizontal line would cross the box there; then at the bottom.
        y = crossY < box.y ? H - box.y : 0;
        fill(dc, Rect(Point(x, y), box), boxColour);
        dc->textOut(x + 2, y + 1, time);
    }

    Reference<IGraphModel> model;
    Reference<GraphLegend> legend;
    // Indexed by line, then by sample number less rangeStart.
    vector<vector<uint64_t>> cache;
    uint32_t rangeStart = 0, rangeEnd = 0;
    uint64_t maximum = 0;
    bool tracking = false;
    Point mouse;
    // Negative while no bar has been hit since the button went down.
    int crossX = -1, crossY = -1;
    unsigned crossIndex = 0;
    uint64_t crossValue = 0;
};

}  // namespace

IGraph* createGraph(IGraphModel* model)
{
    return new Graph(model);
}
