// The tooltip window: a bordered top-most popup showing lines of text in the
// system's info colours.
#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/window/tooltip.h"

namespace {
// The added pixel leaves a gap even if the fraction of an em comes to 0.
int verticalMargin()
{
    return emToPixels(0.1f) + 1;
}
int horizontalMargin()
{
    return emToPixels(0.2f) + 1;
}
}

TooltipWindow::TooltipWindow()
{}
TooltipWindow::~TooltipWindow()
{}

IWindow* createTooltip(string const& text)
{
    TooltipWindow* t = new TooltipWindow;
    // Hidden until showTooltip has measured and placed it.
    t->setVisible(false);
    t->setTipText(text);
    return t;
}

void TooltipWindow::realize(IWindow* owner)
{
    if (!createCanvas(owner, (int)(WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER), WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                      false, nullptr))
        cout << "ERROR: could not create tooltip window" << endl;
}

void* TooltipWindow::cast(unsigned id)
{
    if (id == CAST_WINDOW || id == CAST_TOOLTIP_WINDOW)
        return static_cast<IWindow*>(this);
    return nullptr;
}

// As a top window the tip is not listed among its owner's children; IWindow::addBefore makes it
// hold its owner instead.
bool TooltipWindow::isTopWindow()
{
    return true;
}

void TooltipWindow::setTipText(string const& text)
{
    // Lines are appended to those already there. "a\n\nb" adds "a", an empty line and "b".
    uint32_t start = 0;
    while (start < text.length()) {
        uint32_t end = text.find('\n', start);
        if (end == (uint32_t)-1)
            end = text.length();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!isRealized())
        return;
    // Only a tip that is already realized is resized here; showTooltip measures a new one itself.
    // The top left corner stays, and SWP_NOACTIVATE leaves the user's window active.
    Point size = computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
    SetWindowPos(getHandle(), nullptr, 0, 0, size.x, size.y, SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    invalidate(false);
}

void TooltipWindow::replaceTipText(string const& text)
{
    lines.clear();
    setTipText(text);
}

// Also sets lineHeight, which paintTip uses to step from line to line, so this must run before the
// tip is painted and again when the lines change. Three lines of 16 pixels with a vertical margin
// of 2 need a client height of 2 * 2 + 48 = 52.
Point TooltipWindow::computeSize(int, int)
{
    Reference<IDC> dc(createMeasuringDC());
    int width = 0;
    lineHeight = 0;
    if (dc) {
        dc->selectFont(getDefaultGUIFont());
        for (uint32_t i = 0; i < lines.size(); ++i) {
            Point e = dc->getTextExtent(lines[i]);
            if (e.x > width)
                width = e.x;
            if (e.y > lineHeight)
                lineHeight = e.y;
        }
    }
    int h = verticalMargin(), w = horizontalMargin();
    return clientAreaToFrame(Point(2 * w + width, 2 * h + (int)lines.size() * lineHeight));
}

bool TooltipWindow::onMsg(unsigned msg, WPARAM, LPARAM, LRESULT* result)
{
    if (msg != WM_PAINT)
        return false;
    paintTip();
    *result = 0;
    return true;
}

void TooltipWindow::paintTip()
{
    Reference<IDC> dc(createPaintDC(this));
    if (!dc)
        return;
    Rect client = getClientAreaBounds();
    Reference<IBrush> background(createSolidBrush(SysColor(COLOR_INFOBK)));
    dc->fillRect(client, background);
    dc->setBkColor(SysColor(COLOR_INFOBK));
    dc->setTextColor(SysColor(COLOR_INFOTEXT));
    dc->selectFont(getDefaultGUIFont());
    // Takes off the margins that computeSize added, so the text starts where it was measured for.
    client.narrow(Insets(horizontalMargin(), verticalMargin(), horizontalMargin(), verticalMargin()));
    int y = client.top;
    for (uint32_t i = 0; i < lines.size(); ++i, y += lineHeight)
        dc->textOut(client.left, y, lines[i]);
}
