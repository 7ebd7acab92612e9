// Views that are parts of a form's layout rather than values: a text line, a separator
// line, the header of an inline tab and a bar of buttons. Each holds one window as its
// label (a whole row of the form) and has no widget; showing and hiding are counted.
// And the view of a tab page: no window of its own, it shows and hides the page's tab.
#include "vuz/panes/surrounded_pane.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"
#include "vuz/view/widgetless_view.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/widget/label.h"

namespace {

class LayoutView : public WidgetlessView {
public:
    enum Kind { LABEL, SEPARATOR, TAB_HEADER, TOOLBAR };
    LayoutView(Kind kind, string const& text) : kind(kind), text(text), shows(1)
    {
        // The slots put their buttons on the bar before the form asks for the row.
        if (kind == TOOLBAR)
            window = createToolbar(false);
    }

    void* cast(unsigned id) override
    {
        if (id == CAST_TOOLBAR && kind == TOOLBAR)
            return castTo<IToolbar>(window.get(), CAST_TOOLBAR);
        return WidgetlessView::cast(id);
    }

    IWindow* createLabel() override
    {
        if (!window) {
            if (kind == LABEL) {
                window = ::createLabel(text, false);
            } else if (kind == SEPARATOR) {
                window = createSeparator(false);
            } else {
                ISurroundedPane* pane = createSurroundedPane(0, 0);
                Insets margins;
                margins.top = 12;
                pane->setInsets(margins);
                pane->setCenter(createFramedPane(text));
                window = pane;
            }
        }
        return window;
    }
    // Asked without the label, the bar is the widget (a caption place takes it).
    IWindow* createWidget(IWindow* label) override
    {
        return kind == TOOLBAR && label != window.get() ? window.get() : nullptr;
    }
    // A line of text or a separator takes no input; a tab header and a bar follow the
    // form.
    bool isEnabled() override { return kind == TAB_HEADER || kind == TOOLBAR; }
    void show() override
    {
        if (++shows == 1 && window)
            window->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0 && window)
            window->setVisible(false);
    }
    bool isVisible() override { return shows > 0; }

private:
    Kind kind;
    string text;
    int32_t shows;
    Reference<IWindow> window;
};

// Tabs are kept in order of their keys, so a page's index moves when a tab with a
// smaller key comes later: the view keeps the page and asks for its index each time.
class TabPageView : public WidgetlessView {
public:
    TabPageView(ITabbedPane* tabs, IWindow* page) : tabs(tabs), page(page), shows(1) {}

    void show() override
    {
        if (++shows == 1)
            setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0)
            setVisible(false);
    }
    bool isVisible() override { return shows > 0; }

private:
    void setVisible(bool on)
    {
        int index = tabs->indexOfPage(page.get());
        if (index >= 0)
            tabs->setTabVisible(index, on);
    }

    Reference<ITabbedPane> tabs;
    Reference<IWindow> page;
    int32_t shows;
};

}  // namespace

vector<IWindow*> tabPages(ITabbedPane* tabs)
{
    vector<IWindow*> pages;
    for (int i = 0; tabs && i < tabs->getTabCount(); ++i)
        pages.push_back(tabs->getTabPage(i));
    return pages;
}

IView* tabPageView(ITabbedPane* tabs, vector<IWindow*> const& before)
{
    // The page the form added since: the one that was not there before.
    for (int i = 0; tabs && i < tabs->getTabCount(); ++i) {
        IWindow* page = tabs->getTabPage(i);
        bool known = false;
        for (uint32_t k = 0; k < before.size() && !known; ++k)
            known = before[k] == page;
        if (!known)
            return new TabPageView(tabs, page);
    }
    return nullptr;
}

IView* labelView(string const& text)
{
    return new LayoutView(LayoutView::LABEL, text);
}

IView* separatorView()
{
    return new LayoutView(LayoutView::SEPARATOR, string());
}

IView* tabHeaderView(string const& caption)
{
    return new LayoutView(LayoutView::TAB_HEADER, caption);
}

IView* toolbarView()
{
    return new LayoutView(LayoutView::TOOLBAR, string());
}
