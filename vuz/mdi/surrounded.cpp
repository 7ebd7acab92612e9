/*
 * Arranges a centre window and up to four side windows inside one pane. The setters just record
 * windows, gaps and insets; computeSize and layout work from them afresh at each call, with
 * nothing cached in between. Top and bottom span the full width, left and right take the height
 * that remains between them, and the centre gets the rest.
 */
#include "vuz/mdi/surrounded.h"

namespace mdi_layout {
namespace {

// Offered as width and height to learn the largest size a window accepts; it must exceed real pane
// extents, or it would cap them itself.
const int kMax = 0x4000;

class SurroundedPane : public ISurroundedPane {
public:
    SurroundedPane(int hgap, int vgap) : hgap(hgap), vgap(vgap) {}

    void realize(IWindow* parent) override { createLightweight(parent); }
    void* cast(unsigned id) override
    {
        if (id == CAST_SURROUNDED_PANE)
            return static_cast<ISurroundedPane*>(this);
        return IWindow::cast(id);
    }
    void setInsets(Insets const& insets) override { margins = insets; }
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

    // A w or h of -1 leaves that direction open. With gaps of 4 and 6, no insets, a 50x80 left
    // window, a 120x20 top and a 200x100 centre, the width is the larger of 120 and 200 + 54, so
    // 254, and the height 100 + 26 = 126, before the frame is added.
    Point computeSize(int w, int h) override
    {
        int sidesW = 0, sidesH = 0;
        for (IWindow* s : {left, right}) {
            if (!s)
                continue;
            Point p = s->computeSize(0, -1);
            sidesW += p.x + hgap;
            sidesH = sidesH > p.y ? sidesH : p.y;
        }
        sidesW = sidesW < 0 ? 0 : sidesW;
        int tbW = 0, tbH = 0;
        for (IWindow* s : {top, bottom}) {
            if (!s)
                continue;
            Point p = s->computeSize(-1, 0);
            tbH += p.y + vgap;
            tbW = tbW > p.x ? tbW : p.x;
        }
        tbH = tbH < 0 ? 0 : tbH;
        Point c(0, 0);
        if (center) {
            // The extent of the frame alone; it comes off the offered size because the return
            // below adds it again.
            Point f = clientAreaToFrame(Point(0, 0));
            int cw = w, ch = h;
            if (w != -1)
                cw = nonNegative(w - f.x - sidesW - margins.left - margins.right);
            if (h != -1)
                ch = nonNegative(h - f.y - tbH - margins.top - margins.bottom);
            c = center->computeSize(cw, ch);
        }
        int width = nonNegative(c.x) + sidesW;
        width = (tbW > width ? tbW : width) + margins.left + margins.right;
        int height = nonNegative(sidesH > c.y ? sidesH : c.y) + tbH + margins.top + margins.bottom;
        return clientAreaToFrame(Point(width, height));
    }

    void layout() override
    {
        Rect r = getClientAreaBounds();
        r.narrow(margins);
        if (top) {
            Point s = crossSize(top, r.width(), true);
            top->setBounds(nullptr, Rect(r.origin(), s), 0);
            r.top += s.y + vgap;
        }
        if (bottom) {
            Point s = crossSize(bottom, r.width(), true);
            // With r.bottom at 300, a 20 high window and a gap of 6, r ends at 274 and the window
            // covers 280 to 300.
            r.bottom -= s.y + vgap;
            bottom->setBounds(nullptr, Rect(Point(r.left, r.bottom + vgap), s), 0);
        }
        if (left) {
            Point s = crossSize(left, r.height(), false);
            left->setBounds(nullptr, Rect(r.origin(), s), 0);
            r.left += s.x + hgap;
        }
        if (right) {
            Point s = crossSize(right, r.height(), false);
            r.right -= s.x + hgap;
            right->setBounds(nullptr, Rect(Point(r.right + hgap, r.top), s), 0);
        }
        if (center) {
            Point size(nonNegative(r.width()), nonNegative(r.height()));
            // A centre that accepts less than the remaining area sits at its top left.
            size = size.min(center->computeSize(kMax, kMax));
            center->setBounds(nullptr, Rect(r.origin(), size), 0);
        }
    }

    int getBaseline(int h) override
    {
        for (IWindow* w : {top, center, bottom})
            if (w)
                return w->getBaseline(h) + margins.top;
        return margins.top;
    }

private:
    static int nonNegative(int v) { return v < 0 ? 0 : v; }
    // Null empties the place and adds no child.
    void place(IWindow*& slot, IWindow* w)
    {
        slot = w;
        if (w)
            add(w);
    }
    // Full extent across (width for top and bottom, height for the sides), its own
    // minimum along, both capped by the window's maximum.
    static Point crossSize(IWindow* w, int extent, bool horizontal)
    {
        Point lo = w->computeSize(0, 0);
        // For a top window with a minimum of 40x20, an extent of 300 gives 300x20, while an extent
        // of 30 still gives 40x20.
        Point want = horizontal ? Point(extent > lo.x ? extent : lo.x, nonNegative(lo.y))
                                : Point(nonNegative(lo.x), extent > lo.y ? extent : lo.y);
        return want.min(w->computeSize(kMax, kMax));
    }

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

}  // namespace mdi_layout
