/*
 * Places two side children around a middle one that keeps its minimum size, all centred
 * vertically. measure asks both sides for their size at half the width left over and doubles the
 * wider answer, so that the halves stay equal. layout makes a similar split of the real client
 * area, where an odd pixel goes to the left.
 */
#include "vuz/panes/balanced_pane.h"

#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class BalancedPane : public MeasuredPane<IWindow> {
public:
    explicit BalancedPane(int gap) : gap(gap) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    Point measure(int w, int h) override
    {
        IWindow *l = childAt(this, 0), *m = childAt(this, 1), *r = childAt(this, 2);
        int middleW = gap, middleH = 0;
        if (m) {
            Point ms = m->computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
            middleW = ms.x + 2 * gap;
            middleH = ms.y;
        }
        // For w = 210, a gap of 5 and a middle 20 wide, middleW is 30 and each side is asked at
        // 90. An indefinite width is passed on unchanged.
        int side = isDefinite(w) ? atLeastZero((w - middleW) / 2) : w;
        Point s;
        if (l)
            s = s.max(l->computeSize(side, h));
        if (r)
            s = s.max(r->computeSize(side, h));
        return Point(capExtent(2 * s.x + middleW), s.y > middleH ? s.y : middleH);
    }

    void layout() override
    {
        LayoutPass pass;
        IWindow *l = childAt(this, 0), *m = childAt(this, 1), *r = childAt(this, 2);
        if (!l && !r)
            return;
        Rect b = getClientAreaBounds();
        int W = b.width(), H = b.height();
        Point ms = m ? m->computeSize(SIZE_MINIMUM, SIZE_MINIMUM) : Point();
        // With W = 211, a gap of 5 and a middle 20 wide, rest is 181: 91 for the left, 90 for the
        // right. The middle spans 96 to 116 and the right half starts at 211 - 90 = 121, one gap
        // further.
        int rest = W - ms.x - 2 * gap;
        // A pane narrower than its middle offers the halves nothing rather than a
        // negative width (-1 would read as a request for the natural size).
        int leftW = atLeastZero((rest + 1) / 2), rightW = atLeastZero(rest / 2);
        PlaceContext place;
        if (l) {
            Point s = l->computeSize(leftW, H);
            l->setBounds(place.forChild(l), Rect(Point(b.left, b.top + (H - s.y) / 2), s), 0);
        }
        if (r) {
            Point s = r->computeSize(rightW, H);
            r->setBounds(place.forChild(r), Rect(Point(b.left + W - rest / 2, b.top + (H - s.y) / 2), s), 0);
        }
        if (m)
            m->setBounds(place.forChild(m),
                         Rect(Point(b.left + (rest + 1) / 2 + gap, b.top + (H - ms.y) / 2), ms), 0);
    }

    int getBaseline(int h) override
    {
        // Starting at 0 leaves out children that answer with a negative baseline.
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
    int gap;
};

}  // namespace

IWindow* createBalancedPane(int gap)
{
    return new BalancedPane(gap);
}
