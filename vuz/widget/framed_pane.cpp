// The framed pane.
#include "vuz/widget/framed_pane.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"

// The title as drawn: one space on each side.
static string spaced(string const& t)
{
    string s(" ");
    s += t;
    s += " ";
    return s;
}

// The centre is held twice: as a window and, when it can align label columns, through its
// IFieldTable side. centerTable is null for any other centre, and that null is what cast and both
// column methods test.
struct IFramedPane::Record {
    Insets margins{6, 6, 5, 5};
    Color titleColour{0, 0, 0};
    Reference<IWindow> center;
    Reference<IWindow> top;
    Reference<IBase> centerTableHold;
    IFieldTable* centerTable = nullptr;
    // Size of the top window as last measured by computeSize or layout. getFrameRect reads it
    // without measuring, so the rule stands in the right place only after one of them has run.
    Point topSize;
};

IFramedPane::IFramedPane(string const& title) : r(new Record)
{
    setText(title);
}

IFramedPane::~IFramedPane()
{
    r->centerTable = nullptr;
    r->centerTableHold = nullptr;
    r->top = nullptr;
    r->center = nullptr;
    delete r;
}

void IFramedPane::realize(IWindow* parent)
{
    createLightweight(parent);
}

void* IFramedPane::cast(unsigned id)
{
    if (id == CAST_FRAMED_PANE)
        return this;
    // Each interface base has its own address within the object, so the pointer is converted
    // before it becomes a void*.
    if (id == CAST_STATIC)
        return static_cast<IStatic*>(this);
    // Answers as a field table only while the centre is one, so a caller that casts skips a pane
    // without a label column.
    if (id == CAST_FIELD_TABLE)
        return r->centerTable ? static_cast<IFieldTable*>(this) : nullptr;
    return IWindow::cast(id);
}

void IFramedPane::setText(string const& title)
{
    if (title == IWindow::getText())
        return;
    IWindow::setText(title);
    invalidate(false);
}

void IFramedPane::setForeground(Color const& c)
{
    r->titleColour = c;
    invalidate(false);
}

void IFramedPane::setMargins(Insets const& m)
{
    // The new margins are read by the next computeSize and layout; this call starts neither.
    r->margins = m;
}

void IFramedPane::setTop(IWindow* top)
{
    if (!top)
        return;
    r->top = top;
    add(top);
}

void IFramedPane::setCenter(IWindow* center)
{
    if (!center)
        return;
    r->center = center;
    add(center);
    // The table is looked up once, here. A framed pane answers this cast only when its own centre
    // is already set, so a nested one must be filled before it is passed in.
    r->centerTable = castTo<IFieldTable>(center, CAST_FIELD_TABLE);
    r->centerTableHold = r->centerTable ? static_cast<IBase*>(r->centerTable) : nullptr;
}

Point IFramedPane::getHeadingSize()
{
    Reference<IDC> dc(createMeasuringDC());
    dc->selectFont(getDefaultGUIFont());
    Point ext = dc->getTextExtent(spaced(IWindow::getText()));
    return Point(ext.x + 8, emToPixels(1.1f));
}

Rect IFramedPane::getFrameRect()
{
    Rect c = getClientAreaBounds();
    int h = getHeadingSize().y;
    if (r->topSize.y > h)
        h = r->topSize.y;
    // The rule runs through the middle of the heading: with a heading 20 pixels high the frame
    // starts 10 below the top.
    c.top += h / 2;
    return c;
}

int IFramedPane::minimumColumnWidth()
{
    if (!r->centerTable)
        return 0;
    // Adds what setColumnWidth takes off again. With a left margin of 6, a centre that needs 80
    // reports 88, and a common width of 88 hands 80 back to it.
    return r->centerTable->minimumColumnWidth() + r->margins.left + 2;
}

void IFramedPane::setColumnWidth(int width)
{
    if (!r->centerTable)
        return;
    int w = (int)width - r->margins.left - 2;
    r->centerTable->setColumnWidth(w < 0 ? 0 : w);
}

void IFramedPane::layout()
{
    Rect c = getClientAreaBounds();
    Point hs = getHeadingSize();
    int h = hs.y;
    if (r->top) {
        // The top window is shown only together with a visible centre. While it is hidden, h stays
        // at the height of the title.
        r->top->setVisible(r->center && r->center->isVisible());
        if (r->top->isVisible()) {
            r->topSize = r->top->computeSize(0, 0);
            // Widths add up and the larger height wins: a title of 60 by 18 with a top window of
            // 16 by 22 gives 79 by 22.
            Point heading = Point(hs.x > 0 ? hs.x : 0, hs.y > r->topSize.y ? hs.y : r->topSize.y) +
                            Point(r->topSize.x + 3, 0);
            h = heading.y;
            r->top->setBounds(nullptr, Rect(Point(c.left + 8, c.top + (h - r->topSize.y) / 2), r->topSize),
                              0);
        }
    }
    if (r->center) {
        Rect b = c;
        b.narrow(r->margins);
        b.narrow(Insets(0, h, 0, 0));
        r->center->setBounds(nullptr, b, 0);
    }
}

static int reduceOffer(int offer, int extra)
{
    // Only offers from 1 to 16383 are reduced, and not below 0: with an extra of 11, 200 becomes
    // 189 and 5 becomes 0. Others, such as 0 or -1, pass unchanged.
    if (offer >= 1 && offer <= 16383)
        return offer - extra > 0 ? offer - extra : 0;
    return offer;
}

Point IFramedPane::computeSize(int w, int hgt)
{
    Point hs = getHeadingSize();
    Point heading = hs;
    if (r->top) {
        r->topSize = r->top->computeSize(0, 0);
        heading = Point(hs.x > 0 ? hs.x : 0, hs.y > r->topSize.y ? hs.y : r->topSize.y) +
                  Point(r->topSize.x + 3, 0);
    }
    Point extra(r->margins.left + r->margins.right, r->margins.top + r->margins.bottom + heading.y);
    int rw = reduceOffer(w, extra.x);
    int rh = reduceOffer(hgt, extra.y);
    if (r->center && r->center->isVisible()) {
        Point c = r->center->computeSize(rw, rh);
        if (c.y != 0) {
            Point s = c + extra;
            int height = s.y > heading.y ? s.y : heading.y;
            if (height > 16384)
                height = 16384;
            if (height < 0)
                height = 0;
            int width = s.x > heading.x ? s.x : heading.x;
            if (width > 16384)
                width = 16384;
            return Point(width > rw ? width : rw, height);
        }
    }
    // Reached when the centre is absent, hidden or of zero height: the title sets the minimum, and
    // a larger remaining offer is taken.
    return Point(rw > hs.x + 8 ? rw : hs.x + 8, rh > hs.y ? rh : hs.y);
}

void IFramedPane::paint(IDC* dc)
{
    Rect c = getClientAreaBounds();
    Color face = SysColor(COLOR_BTNFACE);
    fillColor(dc, c, face);
    // The title is drawn opaque in the face colour after the edge, which is what interrupts the
    // rule behind it. Drawn before the edge, the title would be struck through.
    dc->setBkMode(OPAQUE);
    dc->selectFont(getDefaultGUIFont());
    Rect f = getFrameRect();
    dc->drawEdge(f, EDGE_ETCHED, BF_TOP);
    dc->setBkColor(face);
    dc->setTextColor(r->titleColour);
    int x = c.left + 6;
    if (r->top && r->top->isVisible()) {
        // Blanks the etched line where the top window stands, then moves the title right by the
        // same width.
        fillColor(dc, Rect(Point(f.left + 6, f.top), Point(r->topSize.x + 3, 2)), face);
        x += r->topSize.x + 3;
    }
    dc->textOut(x, c.top - 1, spaced(IWindow::getText()));
}

IFramedPane* createFramedPane(string const& title)
{
    return new IFramedPane(title);
}
