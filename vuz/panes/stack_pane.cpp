/*
 * Places children from top to bottom inside the margins. measure() passes each child the height
 * still left after those above it; layout() gives every child its minimum height first and then
 * shares out the spare height from the top. Hidden children are not filtered out in either step.
 */
#include "vuz/panes/stack_pane.h"

#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class StackPane : public MeasuredPane<IWindow> {
public:
    StackPane(int gap, Insets const& margins) : gap(gap), margins(margins) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    Point measure(int w, int h) override
    {
        if (w != SIZE_PREFERRED)
            w = atLeastZero(w - margins.left - margins.right);
        if (h != SIZE_PREFERRED)
            h = atLeastZero(h - margins.top - margins.bottom);
        int width = 0, used = 0, n = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c), ++n) {
            if (n > 0)
                used += gap;
            // A natural height query stays natural for each child; otherwise the remainder stops
            // at 0, which asks for the minimum.
            int remaining = h == SIZE_PREFERRED ? SIZE_PREFERRED : atLeastZero(h - used);
            Point s = c->computeSize(w, remaining);
            if (s.x > width)
                width = s.x;
            used += s.y;
        }
        return Point(margins.left + margins.right + width, margins.top + margins.bottom + used);
    }

    void layout() override
    {
        LayoutPass pass;
        vector<IWindow*> kids;
        childrenOf(this, kids, false);
        if (kids.empty())
            return;
        Rect r = getClientAreaBounds();
        r.narrow(margins);
        int W = r.width();
        vector<Point> base;
        int total = gap * (int)(kids.size() - 1);
        for (unsigned i = 0; i < kids.size(); ++i) {
            base.push_back(kids[i]->computeSize(W, SIZE_MINIMUM).min(r.size()));
            total += base[i].y;
        }
        // Minimums that exceed the height leave no spare, and the lower children then run past the
        // bottom.
        int spare = atLeastZero(r.height() - total);
        int y = r.top;
        for (unsigned i = 0; i < kids.size(); ++i) {
            IWindow* c = kids[i];
            Point size = base[i];
            Point cut(W, base[i].y + spare);
            if (spare > 0) {
                // In a height of 300 with gap 10, minimums 50, 20 and 30 leave 180 spare. A first
                // child with natural height 90 takes 40 of it; if the second wants no more than
                // its 20, the last is offered 30 + 140 = 170.
                if (i + 1 < kids.size()) {
                    Point natural = c->computeSize(W, SIZE_PREFERRED).min(cut);
                    if (natural.y > size.y)
                        size = natural;
                } else {
                    size = c->computeSize(W, base[i].y + spare);
                }
            }
            size = size.min(cut);
            c->setBounds(nullptr, Rect(Point(r.left, y), size), 0);
            spare = atLeastZero(spare - (size.y - base[i].y));
            y += size.y + gap;
        }
    }

private:
    int gap;
    Insets margins;
};

}  // namespace

IWindow* createStackPane(int gap, Insets const& margins)
{
    return new StackPane(gap, margins);
}
