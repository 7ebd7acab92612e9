// The table's corner button.
#include "vuz/table/table_corner.h"

#include "vuz/gdi/dpi.h"
#include "vuz/table/table.h"
#include "vuz/table/table_draw.h"

using namespace table_draw;

namespace {

// A push button that draws itself and tracks the mouse: a press sets the pressed flag and captures
// the mouse, paint reads the flag to choose between the raised and the darker look, and the
// release clears it and opens the table's menu. After construction the flag changes only in the
// two mouse handlers, and both ask for a repaint.
class TableCorner : public IWindow {
public:
    explicit TableCorner(TableWindow* table) : table(table), pressed(false) {}

    void realize(IWindow* parent) override
    {
        createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE), 0);
    }
    void paint(IDC* dc) override
    {
        Rect r = getClientAreaBounds().toOrigin();
        Color face = sysColor(COLOR_BTNFACE);
        fill(dc, r, pressed ? face.brightness(87) : face);
        if (!pressed) {
            hline(dc, r.left + 1, r.right - 1, r.top + 1, sysColor(COLOR_BTNHIGHLIGHT));
            vline(dc, r.left + 1, r.top + 1, r.bottom - 1, sysColor(COLOR_BTNHIGHLIGHT));
        }
        Reference<IBrush> frame(createSolidBrush(sysColor(COLOR_BTNSHADOW)));
        dc->frameRect(r, frame);
        // The icon: a small column chooser glyph, three columns under a header bar,
        // 16 pixels at 96 DPI, centred.
        int32_t s = scaleToDpi(16);
        int32_t x = r.left + (r.width() - s) / 2 + (pressed ? 1 : 0);
        int32_t y = r.top + (r.height() - s) / 2 + (pressed ? 1 : 0);
        Color ink = sysColor(COLOR_BTNTEXT);
        // One sixteenth of the icon size in whole pixels, at least 1, so the strokes stay even: a
        // size of 32 gives 2, a size of 24 still gives 1.
        int32_t u = s / 16 > 0 ? s / 16 : 1;
        Rect bar;
        bar.left = x + 3 * u, bar.right = x + 13 * u, bar.top = y + 4 * u, bar.bottom = y + 6 * u;
        fill(dc, bar, ink);
        // With u = 1 the lines stand at x + 3, x + 8 and x + 12; the last is pulled back one unit
        // because the bar's right edge, x + 13, is exclusive.
        for (int k = 0; k < 3; ++k)
            vline(dc, x + (3 + 5 * k) * u - (k == 2 ? u : 0), y + 6 * u, y + 12 * u, ink);
        hline(dc, x + 3 * u, x + 13 * u, y + 12 * u, ink);
    }
    // Never takes the focus.
    int getDialogCode(MSG*) override { return DLGC_STATIC; }
    bool onLButtonDown(int, Point const&) override
    {
        pressed = true;
        captureCursor();
        invalidate(false);
        return true;
    }
    bool onLButtonUp(int, Point const& p) override
    {
        // Saved before it is cleared: a release without a press here, or one outside the button,
        // opens nothing.
        bool was = pressed;
        pressed = false;
        releaseCursor();
        invalidate(false);
        Rect r = getClientAreaBounds().toOrigin();
        if (was && r.includes(p)) {
            // The menu runs a modal loop: keep the table while it is open.
            Reference<IBase> keep(static_cast<ITable*>(table));
            table->openMenu(-1, toScreen(Point(0, r.bottom)));
        }
        return true;
    }

private:
    TableWindow* table;  // the parent, which outlives its child
    bool pressed;
};

}  // namespace

IWindow* createTableCorner(TableWindow* table)
{
    return new TableCorner(table);
}
