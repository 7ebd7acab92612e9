// The one-tab pane: the selected page under a title bar that names it; no tabs, the
// program switches pages itself (setup wizards).
#include "foundation/assert.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/panes/pane_common.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/widget/widget.h"

using namespace panes;

namespace {

// One entry of the pane. The vector of these stays sorted by order, and the position in it is the
// index the public methods take and return.
struct Page {
    string name;
    Reference<IWindow> page;
    int order;
};

// Each page added here is a child window of the pane, and they share one rectangle; switching is
// done by visibility alone. At most one page is meant to show, the one at selected.
class OneTabPane : public ITabbedPane {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        if (id == CAST_TABBED_PANE)
            return static_cast<ITabbedPane*>(this);
        return IWindow::cast(id);
    }

    int addTab(string const& name, IBase* page, int order) override
    {
        IWindow* window = castTo<IWindow>(page, CAST_WINDOW);
        if (!window)
            return 0;
        Reference<IWindow> hold(window);
        uint32_t at = 0;
        // The new page goes behind those of equal order, so equal orders keep the sequence in
        // which they were added. With orders 10, 10, 20 a new 10 lands at index 2.
        while (at < pages.size() && pages[at].order <= order)
            at++;
        Page p;
        p.name = name;
        p.page = window;
        p.order = order;
        pages.insert(pages.begin() + at, p);
        if (selected >= (int)at)
            selected++;  // the shown page keeps its selection
        // The first page becomes current without going through selectTab, so adding it asks for no
        // focus.
        if (selected < 0 && pages.size() == 1)
            selected = 0;
        // A zero size makes measureTitle measure again, now with the new name.
        titleSize = Point();
        add(window);
        // Compared after selected was adjusted: the first page shows, and a later one comes in
        // hidden behind the current page.
        window->setVisible(pages[at].page.get() == selectedPage());
        return (int)at;
    }

    IWindow* findTab(string const& name) override
    {
        for (uint32_t i = 0; i < pages.size(); i++)
            if (pages[i].name == name)
                return pages[i].page.get();
        return nullptr;
    }

    void selectNext(bool forward) override
    {
        int n = (int)pages.size();
        if (n == 0)
            return;
        // The step stops at either end and does not wrap. With three pages, forward from index 2
        // asks for 2 again, and selectTab returns at once because nothing changes.
        if (forward)
            selectTab(selected + 1 < n - 1 ? selected + 1 : n - 1);
        else
            selectTab(selected - 1 > 0 ? selected - 1 : 0);
    }

    // An index outside the pages clears the selection: the current page is hidden and selected
    // stays at -1.
    void selectTab(int index) override
    {
        if (index == selected)
            return;
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<ITabbedPane*>(this) : nullptr);
        // The old page has to be hidden before selected is reset, because selectedPage looks it up
        // through that index.
        if (IWindow* old = selectedPage())
            old->setVisible(false);
        selected = -1;
        if (index >= 0 && index < (int)pages.size()) {
            selected = index;
            IWindow* page = pages[index].page.get();
            page->setVisible(true);
            if (isRealized())
                layout();
            page->requestFocus();
            invalidate(false);
        }
    }

    int getSelectedTab() override { return selected; }
    int getTabCount() override { return (int)pages.size(); }
    void setTabVisible(int, bool) override {}
    void addListener(EventListener*) override {}
    void removeListener(EventListener*) override {}
    void loadState(IMessage*) override {}
    void saveState(IMessage*) override {}

    string getTabName(int index) override
    {
        return index >= 0 && index < (int)pages.size() ? pages[index].name : string();
    }
    IWindow* getTabPage(int index) override
    {
        return index >= 0 && index < (int)pages.size() ? pages[index].page.get() : nullptr;
    }
    // setTabVisible does nothing here, so a page counts as visible as soon as its index is valid.
    bool isTabVisible(int index) override { return index >= 0 && index < (int)pages.size(); }
    int indexOfPage(IBase* page) override
    {
        IWindow* window = castTo<IWindow>(page, CAST_WINDOW);
        for (uint32_t i = 0; i < pages.size(); i++)
            if (pages[i].page.get() == window)
                return (int)i;
        return -1;
    }
    // No tabs are drawn, so there are no rectangles to report.
    Rect getTabBounds(int) override { return Rect(); }
    Rect getOverflowBounds() override { return Rect(); }

    void layout() override
    {
        Point title = measureTitle();
        Rect area = getClientAreaBounds();
        area.top += title.y;
        // In a window lower than the title bar the page area collapses to zero height and does not
        // turn negative.
        if (area.bottom < area.top)
            area.bottom = area.top;
        LayoutPass pass;
        PlaceContext place;
        for (uint32_t i = 0; i < pages.size(); i++)
            pages[i].page->setBounds(place.forChild(pages[i].page.get()), area, 0);
    }

    Point computeSize(int w, int h) override
    {
        Point title = measureTitle();
        // A real height hint is reduced by the title before the pages see it: 300 with a 26-pixel
        // title gives them 274. Zero, negative hints and SIZE_MAXIMUM are markers or limits, not
        // room to share out, and pass unchanged.
        int ph = h > 0 && h != SIZE_MAXIMUM ? atLeastZero(h - title.y) : h;
        int widest = 0, tallest = 0;
        // Hidden pages are measured too, so the wanted size does not depend on which page is
        // showing.
        for (uint32_t i = 0; i < pages.size(); i++) {
            Point s = pages[i].page->computeSize(w, ph);
            if (s.x > widest)
                widest = s.x;
            if (s.y > tallest)
                tallest = s.y;
        }
        int width = title.x > widest ? title.x : widest;
        int height = title.y > tallest + title.y ? title.y : tallest + title.y;
        return Point(capExtent(width), capExtent(height));
    }

    void paint(IDC* dc) override
    {
        Point title = measureTitle();
        Rect c = getClientAreaBounds();
        fillColor(dc, c, SysColor(COLOR_BTNFACE));
        // The second point is a size. With text 16 pixels high the title is 26: the bar takes 18
        // of them from 2 below the top, and the rest separates it from the page.
        fillColor(dc, Rect(Point(c.left + 2, c.top + 2), Point(c.width() - 4, title.y - 8)),
                  SysColor(COLOR_BTNSHADOW));
        if (IWindow* page = selectedPage()) {
            (void)page;
            dc->selectFont(getDefaultGUIFont());
            dc->setBkMode(TRANSPARENT);
            dc->setTextColor(Color(255, 255, 255));
            dc->textOut(c.left + 6, c.top + 4, pages[selected].name);
        }
    }

    void onFocus() override
    {
        // The pane keeps no focus for itself while a page is selected.
        if (IWindow* page = selectedPage())
            page->requestFocus();
    }

private:
    IWindow* selectedPage()
    {
        return selected >= 0 && selected < (int)pages.size() ? pages[selected].page.get() : nullptr;
    }

    // The largest name plus room for the bar, measured once (again after a page is
    // added, whose name may be wider).
    Point measureTitle()
    {
        if (titleSize.x == 0 && titleSize.y == 0) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(getDefaultGUIFont());
            Point largest;
            for (uint32_t i = 0; i < pages.size(); i++)
                largest = largest.max(dc->getTextExtent(pages[i].name));
            // Without pages there is no name to measure; a space still gives the height of a line.
            if (pages.empty())
                largest = dc->getTextExtent(string(" "));
            // The margins also keep the result from ever being zero, so a measured size cannot be
            // mistaken for the unmeasured one.
            titleSize = Point(largest.x + 14, largest.y + 10);
        }
        return titleSize;
    }

    vector<Page> pages;
    int selected = -1;
    Point titleSize;
};

}  // namespace

ITabbedPane* createOneTabPane()
{
    return new OneTabPane();
}
