/*
 * Measures and places the visible children as a single row. measure() adds up widths and works out
 * the height; layout() starts from the minimum widths, hands out the spare width and sets the
 * bounds. Both take the same gaps and margins, so a change to one has to be matched in the other.
 * Size answers are remembered during a layout pass through MeasuredPane, which is why layout()
 * opens a LayoutPass before it asks any child.
 */
#include "vuz/panes/flow_pane.h"

#include "foundation/stream.h"
#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class FlowPane : public MeasuredPane<IFlowPane> {
public:
    FlowPane(int gap, bool noStretch, bool centred) : gap(gap), noStretch(noStretch), baseline(!centred) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_FLOW_PANE)
            return static_cast<IFlowPane*>(this);
        return IWindow::cast(id);
    }

    void setInsets(Insets const& m) override { margins = m; }

    Point measure(int w, int h) override
    {
        vector<IWindow*> kids;
        childrenOf(this, kids, true);
        // An offered width is first read as a query for the minimum; the growth towards w comes
        // further down. Minimum, maximum and natural queries go to the children unchanged.
        int offer = isDefinite(w) ? 0 : w;
        int width = 0, tallest = 0, above = 0, below = 0;
        for (unsigned i = 0; i < kids.size(); ++i) {
            Point s = kids[i]->computeSize(offer, h);
            width += s.x;
            if (s.y > tallest)
                tallest = s.y;
            if (baseline) {
                int b = atLeastZero(kids[i]->getBaseline(s.y));
                if (b > above)
                    above = b;
                if (s.y - b > below)
                    below = s.y - b;
            }
        }
        width = capExtent(width + gaps(kids.size()) + margins.left + margins.right);
        // Aligned baselines can need more height than the tallest child. Heights 20 and 30 with
        // baselines 15 and 12 give above 15 and below 18, so 33.
        int height = baseline ? above + below : tallest;
        // Hidden children count here, so a row whose children are all hidden still answers its
        // margins.
        if (getChildrenCount() > 0)
            height += margins.top + margins.bottom;
        height = atLeastZero(height);
        if (isDefinite(w) && w > width) {
            // Grow up to what is offered, but no further than the children can use.
            int most = 0;
            for (unsigned i = 0; i < kids.size(); ++i)
                most += kids[i]->computeSize(SIZE_MAXIMUM, h).x;
            most = capExtent(most + gaps(kids.size()) + margins.left + margins.right);
            // With a minimum of 200 and children that can use 250, an offer of 300 is answered
            // with 250 and an offer of 220 with 220.
            width = w < most ? w : most;
        }
        return Point(width, height);
    }

    void layout() override
    {
        LayoutPass pass;
        if (getChildrenCount() == 0)
            return;
        vector<IWindow*> kids;
        childrenOf(this, kids, true);
        Rect r = getClientAreaBounds();
        int W = r.width(), H = r.height();
        int innerH = H - margins.top - margins.bottom;
        vector<Point> mins;
        int sum = gaps(kids.size());
        for (unsigned i = 0; i < kids.size(); ++i) {
            mins.push_back(kids[i]->computeSize(SIZE_MINIMUM, SIZE_MINIMUM));
            sum += mins[i].x;
        }
        int spare = W - sum - margins.left - margins.right;
        int x = r.left + margins.left;
        int offer = spare > 0 ? spare : 0;
        bool lastOnly = false;
        if (!noStretch && spare > 0 && !kids.empty()) {
            // The last child takes what it can; the rest shifts the row right so it
            // ends at the right margin.
            IWindow* last = kids.back();
            // Asks what the last child would really use of the spare width. Minimums 100 and 50
            // with gap 10 in a width of 300 leave 140 spare; if the last child can grow by only
            // 40, the row starts at 100 and ends at 300.
            int growth = last->computeSize(mins.back().x + spare, innerH).x - mins.back().x;
            if (growth < 0)
                growth = 0;
            if (growth > spare)
                growth = spare;
            x += spare - growth;
            offer = growth;
            lastOnly = true;
        }
        int baseY = r.top + margins.top + getBaseline(innerH);
        PlaceContext place;
        for (unsigned i = 0; i < kids.size(); ++i) {
            IWindow* c = kids[i];
            // When only the last child stretches, the ones before it are measured at their minimum
            // and leave the offer untouched for it.
            int given = (lastOnly && i + 1 < kids.size()) ? 0 : offer;
            Point size = c->computeSize(mins[i].x + given, innerH);
            int took = size.x - mins[i].x;
            if (took > 0) {
                if (took > given) {
                    // A child that wants more than it was offered (long router text in
                    // a label, say) gets its width; the row runs past the right edge.
                    cout << "WARNING: flow pane child wants " << took - given << " pixels more than offered"
                         << endl;
                    if (!lastOnly || i + 1 == kids.size())
                        offer = 0;
                } else if (!lastOnly || i + 1 == kids.size()) {
                    offer -= took;
                }
            }
            // Subtracting each child's own baseline puts all the text on the line baseY. Centring
            // uses the full height H, without the margins.
            int y = baseline ? baseY - c->getBaseline(size.y) : r.top + (H - size.y) / 2;
            c->setBounds(place.forChild(c), Rect(Point(x, y), size), 0);
            x += size.x + gap;
        }
    }

    int getBaseline(int h) override
    {
        // A centred row has no shared text line and answers the height it was given.
        if (!baseline)
            return h;
        int best = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
            if (!c->isVisible())
                continue;
            int b = c->getBaseline(h);
            if (b > best)
                best = b;
        }
        return best;
    }

private:
    int gaps(unsigned n) const { return n > 1 ? gap * (int)(n - 1) : 0; }

    int gap;
    bool noStretch;
    bool baseline;
    Insets margins;
};

}  // namespace

IFlowPane* createFlowPane(int gap, bool noStretch, bool centred)
{
    return new FlowPane(gap, noStretch, centred);
}
