/*
 * Implements a pane with a row of tabs above a shared page area. The tabs, the selected index and
 * the client rectangle feed buildStrip, which works out the tab rectangles and caches them;
 * painting, hit testing, sizing and layout call it first and then read its results. A change of
 * tabs or selection clears the cache flag, and the next reader rebuilds the strip. Clicks,
 * keyboard switching, the overflow menu and restored state all end in selectTab, which swaps the
 * visible page and tells the listener. When the tabs do not fit, a window of neighbouring tabs
 * around the selection is shown, followed by a "..." button that opens a menu of the tabs.
 */
#include "vuz/tabs/tabbed_pane.h"

#include "foundation/assert.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/panes/pane_common.h"
#include "vuz/widget/widget.h"
#include "vuz/window/tab_switcher.h"

using namespace panes;

ITabbedPane::~ITabbedPane()
{}

namespace {

// The event a selection listener gets: it carries nothing, the pane is asked.
class TabSelectEvent : public IEvent {};

struct Tab {
    string name;
    Reference<IWindow> page;
    // Sort key of the strip; tabs of equal order stay in the sequence they were added.
    int order;
    // Set by the program through setTabVisible, independently of empty, which layout works out
    // from the page. A tab takes room in the strip when it is visible and not empty.
    bool visible;
    bool empty;  // the page's minimum size is 0 by 0: no tab, no room
};

// The pane answers for two interfaces besides its window. They are separate bases with addresses
// of their own, so cast converts to the exact one before the pointer becomes a void*.
class TabbedPane : public ITabbedPane, public ITabSwitcher {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_TABBED_PANE)
            return static_cast<ITabbedPane*>(this);
        if (id == CAST_TAB_SWITCHER)
            return static_cast<ITabSwitcher*>(this);
        return IWindow::cast(id);
    }

    void switchTab(bool forward) override { selectNext(forward); }

    int addTab(string const& name, IBase* page, int order) override
    {
        IWindow* window = castTo<IWindow>(page, CAST_WINDOW);
        ASSERT(window != nullptr);
        if (!window)
            return -1;
        Reference<IWindow> hold(window);
        // A page comes in hidden, and selectTab shows it when its turn comes.
        window->setVisible(false);
        uint32_t at = 0;
        while (at < tabs.size() && tabs[at].order <= order)
            at++;
        Tab tab;
        tab.name = name;
        tab.page = window;
        tab.order = order;
        tab.visible = true;
        tab.empty = false;
        tabs.insert(tabs.begin() + at, tab);
        // The selected page keeps its selection: its index moves with it.
        if (selected >= (int)at)
            selected++;
        // A tab inserted while the mouse button is down must not change which tab the release will
        // select.
        if (pressed >= (int)at)
            pressed++;
        // The first page goes through selectTab, so a listener already registered hears of it.
        if (tabs.size() == 1)
            selectTab(0);
        add(window);
        cacheValid = false;
        invalidate(false);
        return (int)at;
    }

    IWindow* findTab(string const& name) override
    {
        for (uint32_t i = 0; i < tabs.size(); i++)
            if (tabs[i].name == name)
                return tabs[i].page.get();
        return nullptr;
    }

    void selectNext(bool forward) override
    {
        int n = (int)tabs.size();
        if (n == 0)
            return;
        // Without a selection the search starts just outside the row: forward tries index 0 first,
        // backward tries n - 1.
        int i = selected;
        if (i < 0)
            i = forward ? -1 : n;
        // The search wraps and tries each tab once, the current one last. With four tabs and index
        // 3 selected, forward tries 0, 1, 2 and then 3.
        for (int step = 0; step < n; step++) {
            i = forward ? (i + 1) % n : (i - 1 + n) % n;
            if (tabs[i].visible) {
                selectTab(i);
                return;
            }
        }
        selected = -1;
        cacheValid = false;
        invalidate(false);
    }

    // Selecting the current tab again is not skipped: the layout runs and the listener is told
    // once more. An index outside the tabs is ignored and leaves the selection alone.
    void selectTab(int index) override
    {
        if (index < 0 || index >= (int)tabs.size())
            return;
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<ITabbedPane*>(this) : nullptr);
        if (selected >= 0 && selected < (int)tabs.size() && selected != index)
            tabs[selected].page->setVisible(false);
        tabs[index].page->setVisible(true);
        selected = index;
        // The selection decides which tab is drawn enlarged and, on overflow, which tabs are in
        // view, so the strip must be laid out anew.
        cacheValid = false;
        if (isRealized())
            layout();
        invalidate(false);
        // The local reference keeps the listener alive through its own call, even if it removes
        // itself from the pane there.
        Reference<EventListener> l(listener);
        if (l) {
            Reference<IEvent> event(new TabSelectEvent());
            l->onEvent(event);
        }
    }

    int getSelectedTab() override { return selected; }
    int getTabCount() override { return (int)tabs.size(); }

    void setTabVisible(int index, bool visible) override
    {
        if (index < 0 || index >= (int)tabs.size() || tabs[index].visible == visible)
            return;
        tabs[index].visible = visible;
        // The flag is already cleared, so selectNext passes over this tab and settles on another
        // visible one, wrapping if needed.
        if (!visible && index == selected)
            selectNext(true);
        cacheValid = false;
        invalidate(false);
    }

    // The pane has room for one listener. While one is set, another is not taken; removeListener
    // frees the place.
    void addListener(EventListener* l) override
    {
        if (!listener)
            listener = l;
    }

    void removeListener(EventListener* l) override
    {
        if (listener.get() == l)
            listener = nullptr;
    }

    void loadState(IMessage* state) override
    {
        if (!state)
            return;
        string* name = state->get("tab");
        if (!name)
            return;
        for (uint32_t i = 0; i < tabs.size(); i++)
            if (tabs[i].name == *name) {
                // A saved name that now belongs to a hidden tab leaves the selection as it is, and
                // the search ends at the first tab of that name.
                if (tabs[i].visible)
                    selectTab((int)i);
                return;
            }
    }

    void saveState(IMessage* state) override
    {
        if (state)
            state->set("tab", selected >= 0 ? tabs[selected].name : string());
    }

    string getTabName(int index) override
    {
        return index >= 0 && index < (int)tabs.size() ? tabs[index].name : string();
    }
    IWindow* getTabPage(int index) override
    {
        return index >= 0 && index < (int)tabs.size() ? tabs[index].page.get() : nullptr;
    }
    bool isTabVisible(int index) override
    {
        return index >= 0 && index < (int)tabs.size() && tabs[index].visible;
    }
    int indexOfPage(IBase* page) override
    {
        for (uint32_t i = 0; i < tabs.size(); i++)
            if (static_cast<IBase*>(tabs[i].page.get()) == page ||
                tabs[i].page.get() == castTo<IWindow>(page, CAST_WINDOW))
                return (int)i;
        return -1;
    }

    Rect getTabBounds(int index) override
    {
        // Has to come first: first, last and rects are its results. On overflow, tabs outside
        // first to last are not in view and get an empty rectangle.
        buildStrip();
        if (index < first || index > last || index >= (int)tabs.size())
            return Rect();
        return rects[index];
    }

    Rect getOverflowBounds() override
    {
        buildStrip();
        return overflow ? rects.back() : Rect();
    }

    // ---- layout ----

    void layout() override
    {
        // Rebuilt even for an unchanged client rectangle, since the cache does not notice a new
        // font.
        cacheValid = false;
        buildStrip();
        Rect c = getClientAreaBounds();
        // The margins are one pixel below the strip and two at the sides and bottom; computeSize
        // adds the same amounts, 4 across and 3 down, so the two must change together.
        Rect area(Point(c.left + 2, stripBottom() + 1), Point(0, 0));
        area.right = c.right - 2;
        area.bottom = c.bottom - 2;
        if (area.right < area.left)
            area.right = area.left;
        if (area.bottom < area.top)
            area.bottom = area.top;
        LayoutPass pass;
        PlaceContext place;
        bool emptyChanged = false;
        for (uint32_t i = 0; i < tabs.size(); i++) {
            IWindow* page = tabs[i].page.get();
            // Asked with no room at all, a page that wants 0 by 0 has nothing to show. It loses
            // its tab and is given no area until a later layout finds that it has content.
            Point minimum = page->computeSize(0, 0);
            bool empty = minimum.x == 0 && minimum.y == 0;
            if (empty != tabs[i].empty) {
                tabs[i].empty = empty;
                emptyChanged = true;
            }
            page->setBounds(place.forChild(page),
                            empty ? Rect(Point(area.left, area.top), Point(0, 0)) : area, 0);
        }
        // The strip above was built with the old empty flags, so tabs have just appeared or gone.
        if (emptyChanged) {
            cacheValid = false;
            buildStrip();
        }
    }

    Point computeSize(int w, int h) override
    {
        buildStrip();
        Rect c = getClientAreaBounds();
        Point strip;
        if (!tabs.empty()) {
            // The unshifted rectangles are used because rects may be moved by overflow and
            // enlarged for the selection; the wanted size must not depend on either.
            Rect lastTab = naturalRects[tabs.size() - 1];
            strip = Point(lastTab.right - c.left, lastTab.bottom - c.top);
        }
        int stripWidth = strip.x;
        int n = (int)tabs.size();
        // A narrow strip may overflow, so it asks for the widest run of three neighbouring tabs
        // plus the "..." button. Five tabs of 60 pixels with a 30-pixel button ask for 180 + 4 +
        // 30 = 214 when w is -1, not for 300. With three tabs or fewer the full row is asked for.
        if ((w < strip.x || w == -1) && n > 3 && (w <= 0 || w < naturalRects[n - 3].right - c.left)) {
            int widest = 0;
            for (int i = 0; i + 2 < n; i++) {
                int span = naturalRects[i + 2].right - naturalRects[i].left;
                if (span > widest)
                    widest = span;
            }
            stripWidth = widest + 4 + moreWidth;
        }
        int pw = isDefinite(w) ? atLeastZero(w - 4) : w;
        int ph = isDefinite(h) ? atLeastZero(h - strip.y - 3) : h;
        int widest = 0, tallest = 0;
        for (uint32_t i = 0; i < tabs.size(); i++) {
            Point s = tabs[i].page->computeSize(pw, ph);
            if (s.x > widest)
                widest = s.x;
            if (s.y > tallest)
                tallest = s.y;
        }
        int width = widest + 4 > stripWidth ? widest + 4 : stripWidth;
        int height = atLeastZero(tallest + 3) + strip.y;
        return Point(capExtent(width), capExtent(height));
    }

    // ---- painting ----

    void paint(IDC* dc) override
    {
        buildStrip();
        Rect c = getClientAreaBounds();
        Color face = SysColor(COLOR_BTNFACE);
        Color light = SysColor(COLOR_BTNHIGHLIGHT);
        Color shadow = SysColor(COLOR_BTNSHADOW);
        fillColor(dc, c, face);
        // The frame's top edge lies on the last pixel row of the strip. Unselected tabs are drawn
        // one pixel shorter and leave that line visible; the selected tab covers it and so joins
        // its page.
        Rect frame(Point(c.left, stripBottom() - 1), Point(0, 0));
        frame.right = c.right;
        frame.bottom = c.bottom;
        drawEdges(dc, frame, light, shadow, true);
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(SysColor(COLOR_BTNTEXT));
        if (overflow)
            drawTab(dc, rects.back(), string("..."), false);
        for (int i = last; i >= first; i--)
            if (i != selected && i < (int)tabs.size())
                drawTab(dc, rects[i], tabs[i].name, false);
        // Painted last because its enlarged rectangle overlaps the neighbours.
        if (selected >= first && selected <= last && selected < (int)tabs.size() &&
            rects[selected].width() > 0)
            drawTab(dc, rects[selected], tabs[selected].name, true);
    }

    // ---- mouse ----

    bool onLButtonDown(int, Point const& p) override
    {
        int hit = hitTest(p);
        if (hit < 0)
            return false;
        // hitTest gives the number of tabs, one past the last index, for the "..." button.
        if (hit == (int)tabs.size()) {
            showTabMenu();
            return true;
        }
        pressed = hit;
        // With the mouse captured, the release reaches this window even when it happens outside,
        // so pressed gets cleared.
        captureCursor();
        return true;
    }

    bool onLButtonUp(int, Point const& p) override
    {
        if (pressed < 0)
            return false;
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<ITabbedPane*>(this) : nullptr);
        releaseCursor();
        int tab = pressed;
        // Cleared before selectTab calls the listener, so code run from there finds no press in
        // progress.
        pressed = -1;
        // The press counts when it ends on the tab where it began; dragging off the tab cancels
        // it.
        if (hitTest(p) == tab) {
            selectTab(tab);
            focusFirstChild();
        }
        return true;
    }

    // Windows reports the second press of a fast pair as a double click in place of a button down.
    // Treated as a press, it lets fast clicks on different tabs each take effect on release.
    bool onLButtonDblClick(int keys, Point const& p) override
    {
        onLButtonUp(keys, p);
        return onLButtonDown(keys, p);
    }

private:
    // Reads rects as they stand, so callers run buildStrip first. The last rectangle serves
    // because the tabs and the button share one base line; without tabs the strip has no height.
    int stripBottom()
    {
        if (rects.empty())
            return getClientAreaBounds().top;
        return rects.back().bottom;
    }

    // GDI lines leave out their end point. The top line therefore stops short of the right corner,
    // which the second pen draws, and the bottom line aims one pixel past the left edge to include
    // the corner.
    void drawEdges(IDC* dc, Rect const& r, Color const& topLeft, Color const& bottomRight, bool bottom)
    {
        Reference<IPen> a(createPen(topLeft));
        dc->selectPen(a);
        dc->drawLine(r.left, r.bottom - 1, r.left, r.top);
        dc->lineTo(r.right - 1, r.top);
        Reference<IPen> b(createPen(bottomRight));
        dc->selectPen(b);
        dc->drawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        if (bottom)
            dc->lineTo(r.left - 1, r.bottom - 1);
        // The pens must be out of the DC before their references go at the end of this method.
        dc->restoreObjects();
    }

    void drawTab(IDC* dc, Rect r, string const& name, bool isSelected)
    {
        // Hidden and empty tabs keep a rectangle of zero width.
        if (r.width() <= 0)
            return;
        Color face = SysColor(COLOR_BTNFACE);
        r.bottom -= isSelected ? 0 : 1;
        fillColor(dc, r, isSelected ? face : face.brightness(90));
        if (isSelected)
            drawEdges(dc, r, SysColor(COLOR_BTNHIGHLIGHT), SysColor(COLOR_BTNSHADOW), false);
        else
            drawEdges(dc, r, face.brightness(120), face.brightness(80), false);
        // The selected rectangle begins e / 2 further left and e higher. With e = 4 the shift of 2
        // keeps the text at its old x and raises it by 2 pixels.
        int shift = isSelected ? e / 2 : 0;
        // restoreObjects above put the DC's own font back.
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(SysColor(COLOR_BTNTEXT));
        dc->textOut(r.left + padX + shift, r.top + padY + shift, name);
    }

    int hitTest(Point const& p)
    {
        buildStrip();
        if (rects.empty())
            return -1;
        // The selected tab is asked first, as it lies on top where it overlaps a neighbour.
        if (selected >= first && selected <= last && selected < (int)tabs.size() &&
            rects[selected].includes(p))
            return selected;
        for (int i = first; i <= last && i < (int)tabs.size(); i++)
            if (rects[i].width() > 0 && rects[i].includes(p))
                return i;
        if (rects.back().includes(p))
            return overflow ? (int)tabs.size() : (int)rects.size() - 1;
        return -1;
    }

    void showTabMenu()
    {
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<ITabbedPane*>(this) : nullptr);
        HMENU menu = createTabMenu(this);
        // The menu's items name tabs by their index now; tabs added or removed while it is
        // open move the indexes, so the choice goes back to the page it listed.
        vector<Reference<IWindow>> listed;
        // Hidden tabs are listed too, although the menu leaves them out, so that item number minus
        // one stays a valid position in this list.
        for (uint32_t i = 0; i < tabs.size(); i++)
            listed.push_back(tabs[i].page);
        Rect more = rects.back();
        Point at = toScreen(Point(more.left, more.bottom));
        // The call returns the chosen item's number, or 0 when the menu is dismissed. Messages are
        // handled while it is open, so the pane may be destroyed by the time it returns.
        int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY, at.x,
                                    at.y, 0, getHandle(), nullptr);
        DestroyMenu(menu);
        if (chosen <= 0 || chosen > (int)listed.size() || isDestroyed())
            return;
        for (uint32_t i = 0; i < tabs.size(); i++)
            if (tabs[i].page == listed[chosen - 1]) {
                selectTab((int)i);
                return;
            }
    }

    // Lays the strip out once per change: rects holds one rectangle per tab, then the
    // "..." button when the strip overflows; naturalRects the unshifted tabs.
    void buildStrip()
    {
        Rect c = getClientAreaBounds();
        if (cacheValid && c == cachedClient)
            return;
        cacheValid = true;
        cachedClient = c;
        rects.clear();
        naturalRects.clear();
        overflow = false;
        first = 0;
        last = (int)tabs.size() - 1;
        e = emToPixels(0.2f);
        padX = e + 4;
        padY = e + 2;
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(getDefaultGUIFont());
        // The gap of e at the left and above leaves space for the selected tab to grow into.
        int x = c.left + e, y = c.top + e + 1;
        for (uint32_t i = 0; i < tabs.size(); i++) {
            Point ext = dc->getTextExtent(tabs[i].name);
            // A tab without room still gets an entry, which keeps the indexes of rects and tabs
            // equal.
            int w = tabs[i].visible && !tabs[i].empty ? ext.x + 2 * padX : 0;
            Rect r(Point(x, y), Point(w, ext.y + 2 * padY));
            rects.push_back(r);
            x += w;
        }
        Point moreExt = dc->getTextExtent(string("..."));
        moreWidth = moreExt.x + 2 * padX;
        Rect more(Point(x, y), Point(moreWidth, moreExt.y + 2 * padY));
        // Copied before the overflow shift and the enlargement below.
        naturalRects = rects;
        int n = (int)tabs.size();
        if (n > 0 && c.right < rects[n - 1].right) {
            overflow = true;
            int start = rects[0].left;
            // The view begins one tab before the selection so there is something to click on its
            // left; zero-width tabs are stepped over, as they would show nothing.
            first = selected - 1 > 0 ? selected - 1 : 0;
            while (first > 0 && rects[first].width() == 0)
                first--;
            last = first;
            // Take tabs of 60 pixels starting at 4, index 3 of five selected, a 30-pixel button
            // and a right edge of 200. The view starts at 2; tab 3 fits, as 4 + 244 - 124 + 30 =
            // 154, but tab 4 would need 214. Tabs 2 and 3 are shown, moved left by 120.
            while (last + 1 < n && start + rects[last + 1].right - rects[first].left + moreWidth <= c.right)
                last++;
            // When the last tab is reached, room left over is filled with earlier tabs. In the
            // same example with index 4 selected and a right edge of 220, the view widens from
            // tabs 3 and 4 to 2 to 4.
            if (last == n - 1)
                while (first > 0 && start + rects[last].right - rects[first - 1].left + moreWidth <= c.right)
                    first--;
            int dx = start - rects[first].left;
            for (int i = first; i <= last; i++)
                rects[i].moveBy(dx, 0);
            more = Rect(Point(rects[last].right, y), Point(moreWidth, more.height()));
        }
        // Enlarged after the others are placed, so the selection overlaps its neighbours without
        // pushing them along.
        if (selected >= first && selected <= last && selected < n && rects[selected].width() > 0) {
            rects[selected].left -= e / 2;
            rects[selected].right += e / 2;
            rects[selected].top -= e;
        }
        // Added last, after the tabs, because the other methods find the button as rects.back()
        // when overflow is set.
        if (overflow)
            rects.push_back(more);
    }

    vector<Tab> tabs;
    int selected = -1;
    int pressed = -1;
    Reference<EventListener> listener;
    // Must be cleared by any change to the tabs or the selection; buildStrip itself notices just a
    // changed client rectangle.
    bool cacheValid = false;
    Rect cachedClient;
    vector<Rect> rects;
    vector<Rect> naturalRects;
    bool overflow = false;
    // The tabs in view, both ends included; last is -1 when there are none.
    int first = 0, last = -1;
    int e = 0, padX = 0, padY = 0, moreWidth = 0;
};

}  // namespace

ITabbedPane* createTabbedPane()
{
    return new TabbedPane();
}

// Item numbers are the tab index plus one, since 0 is what TrackPopupMenu returns for no choice.
// Hidden tabs are left out without renumbering the rest: with tab 1 hidden, tabs 0 and 2 become
// items 1 and 3. The caller destroys the menu.
HMENU createTabMenu(ITabbedPane* pane)
{
    HMENU menu = CreatePopupMenu();
    int selected = pane->getSelectedTab();
    for (int i = 0; i < pane->getTabCount(); i++) {
        if (!pane->isTabVisible(i))
            continue;
        string name = pane->getTabName(i);
        AppendMenuA(menu, MF_STRING | (i == selected ? MF_CHECKED : MF_UNCHECKED), (UINT_PTR)(i + 1),
                    name.c_str());
    }
    return menu;
}
