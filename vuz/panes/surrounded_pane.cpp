/*
 * Arranges up to five windows: top and bottom across the full width, left and right between them,
 * and the center in what remains. The setters fill the places, measure() adds up the needs of the
 * outer windows before it asks the center, and layout() cuts each placed window off a shrinking
 * rectangle. The pane also passes field table requests on to its center, correcting for its own
 * left margin. An empty place costs neither space nor a gap.
 */
#include "vuz/panes/surrounded_pane.h"

#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class SurroundedPane : public MeasuredPane<ISurroundedPane>, public IFieldTable {
public:
    SurroundedPane(int hgap, int vgap) : hgap(hgap), vgap(vgap) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_SURROUNDED_PANE)
            return static_cast<ISurroundedPane*>(this);
        if (id == CAST_FIELD_TABLE)
            return static_cast<IFieldTable*>(this);
        return IWindow::cast(id);
    }

    void setInsets(Insets const& m) override { margins = m; }
    void setGaps(int h, int v) override
    {
        hgap = h;
        vgap = v;
    }
    void setCenter(IWindow* w) override { place(center, w); }
    void setTop(IWindow* w) override { place(top, w); }
    void setBottom(IWindow* w) override { place(bottom, w); }
    void setLeft(IWindow* w) override { place(left, w); }
    void setRight(IWindow* w) override { place(right, w); }

    Point measure(int w, int h) override
    {
        int sidesW = 0, sidesH = 0;
        for (IWindow* side : {left, right}) {
            if (!side)
                continue;
            // Sides are asked for their least width at natural height, while top and bottom are
            // asked the other way round, for their least height at natural width.
            Point s = side->computeSize(SIZE_MINIMUM, SIZE_PREFERRED);
            sidesW += s.x + hgap;
            if (s.y > sidesH)
                sidesH = s.y;
        }
        sidesW = atLeastZero(sidesW);
        int edgesW = 0, edgesH = 0;
        for (IWindow* edge : {top, bottom}) {
            if (!edge)
                continue;
            Point s = edge->computeSize(SIZE_PREFERRED, SIZE_MINIMUM);
            edgesH += s.y + vgap;
            if (s.x > edgesW)
                edgesW = s.x;
        }
        edgesH = atLeastZero(edgesH);
        Point c;
        if (center) {
            Point f = clientAreaToFrame(Point(0, 0));
            // The center is offered what the frame, sides and margins leave. With no frame, a left
            // window of 80, gap 10 and margins of 5, a width of 400 leaves 300. A remainder of 0
            // turns into a query for the minimum.
            int cw = isDefinite(w) ? atLeastZero(w - f.x - sidesW - margins.left - margins.right) : w;
            int ch = isDefinite(h) ? atLeastZero(h - f.y - edgesH - margins.top - margins.bottom) : h;
            c = center->computeSize(cw, ch);
        }
        int width = atLeastZero(c.x) + sidesW;
        // Top and bottom lie above and below the middle row, so the wider of the two extents
        // decides and they are not added.
        if (edgesW > width)
            width = edgesW;
        width += margins.left + margins.right;
        int height = atLeastZero(sidesH > c.y ? sidesH : c.y) + edgesH + margins.top + margins.bottom;
        return clientAreaToFrame(Point(width, height));
    }

    void layout() override
    {
        LayoutPass pass;
        Rect r = getClientAreaBounds();
        r.narrow(margins);
        PlaceContext place;
        // The order matters: top and bottom take the full width first, so the sides only get the
        // height between them and the center comes last.
        if (top) {
            Point size = spanning(top, r);
            top->setBounds(place.forChild(top), Rect(Point(r.left, r.top), size), 0);
            r.top += size.y + vgap;
        }
        if (bottom) {
            Point size = spanning(bottom, r);
            // The edge moves up past window and gap, and the window goes back below the gap. From
            // a bottom of 200, height 20 and gap 5 give an edge of 175 and a window from 180 to
            // 200.
            r.bottom -= size.y + vgap;
            bottom->setBounds(place.forChild(bottom), Rect(Point(r.left, r.bottom + vgap), size), 0);
        }
        if (left) {
            Point size = standing(left, r);
            left->setBounds(place.forChild(left), Rect(Point(r.left, r.top), size), 0);
            r.left += size.x + hgap;
        }
        if (right) {
            Point size = standing(right, r);
            r.right -= size.x + hgap;
            right->setBounds(place.forChild(right), Rect(Point(r.right + hgap, r.top), size), 0);
        }
        if (center) {
            // A center with a smaller maximum size does not fill the rest and stays at its top
            // left.
            Point size = r.size().min(center->computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM));
            center->setBounds(place.forChild(center), Rect(Point(r.left, r.top), size), 0);
        }
    }

    int getBaseline(int h) override
    {
        // The first occupied place in this order decides; the left and right windows have no say.
        for (IWindow* w : {top, center, bottom})
            if (w)
                return w->getBaseline(h) + margins.top;
        return margins.top;
    }

    int minimumColumnWidth() override
    {
        IFieldTable* t = castTo<IFieldTable>(center, CAST_FIELD_TABLE);
        // Column widths count from this pane's outer left edge. With a left margin of 12, a center
        // that needs 80 is reported as 92, and an imposed 110 reaches the center as 98.
        return t ? t->minimumColumnWidth() + margins.left : 0;
    }

    void setColumnWidth(int width) override
    {
        IFieldTable* t = castTo<IFieldTable>(center, CAST_FIELD_TABLE);
        if (t)
            t->setColumnWidth(atLeastZero(width - margins.left));
    }

private:
    void place(IWindow*& slot, IWindow* w)
    {
        // The slot only notes the position; adding the window as a child is what keeps it. A null
        // window just empties the slot.
        slot = w;
        if (w)
            add(w);
    }

    // Top and bottom: the full width of r, their minimum height.
    static Point spanning(IWindow* w, Rect const& r)
    {
        Point least = w->computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
        // A window wider than r at its minimum keeps that minimum, so it may stick out on the
        // right; its own maximum is applied last.
        Point want(r.width() > least.x ? r.width() : least.x, atLeastZero(least.y));
        return want.min(w->computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM));
    }
    // Left and right: their minimum width, the full height of r.
    static Point standing(IWindow* w, Rect const& r)
    {
        Point least = w->computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
        Point want(atLeastZero(least.x), r.height() > least.y ? r.height() : least.y);
        return want.min(w->computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM));
    }

    // The places; the windows are held as children.
    IWindow* top = nullptr;
    IWindow* bottom = nullptr;
    IWindow* left = nullptr;
    IWindow* right = nullptr;
    IWindow* center = nullptr;
    Insets margins;
    int hgap;
    int vgap;
};

}  // namespace

ISurroundedPane* createSurroundedPane(int hgap, int vgap)
{
    return new SurroundedPane(hgap, vgap);
}
