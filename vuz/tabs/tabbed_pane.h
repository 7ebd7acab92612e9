#pragma once
// Containers that hold several pages (child windows) and show one at a time.
// The tabbed pane draws a strip of tabs with the page names above the page area; a tab
// is chosen by a click, Ctrl+Tab, or the menu of the "..." button shown when the strip
// is too narrow. The one-tab pane shows the selected page under a title bar and is
// switched by the program (setup wizards).
//
// Tabs are kept sorted by their order key; a tab added with a key that others share
// goes after them. Adding a tab before the selected one moves the selected index with
// it, so the index always names the page that is shown; callers that keep a tab across
// additions are better off keeping its page (indexOfPage).
#include <windows.h>

#include "foundation/export.h"
#include "vuz/persist/message.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT ITabbedPane : public IWindow {
public:
    ~ITabbedPane() override;
    // The page must answer the window cast. Returns the tab's index.
    virtual int addTab(string const& name, IBase* page, int order) = 0;
    // The page of the first tab with that name, or null.
    virtual IWindow* findTab(string const& name) = 0;
    virtual void selectNext(bool forward) = 0;
    virtual void selectTab(int index) = 0;
    virtual int getSelectedTab() = 0;
    virtual int getTabCount() = 0;
    virtual void setTabVisible(int index, bool visible) = 0;
    // One selection listener: taken only when none is set.
    virtual void addListener(EventListener* listener) = 0;
    virtual void removeListener(EventListener* listener) = 0;
    // Key "tab": the selected tab's name.
    virtual void loadState(IMessage* state) = 0;
    virtual void saveState(IMessage* state) = 0;

    // ---- queries (no slot of their own) ----
    virtual string getTabName(int index) = 0;
    virtual IWindow* getTabPage(int index) = 0;
    virtual bool isTabVisible(int index) = 0;
    // The index of the tab holding the page, or -1.
    virtual int indexOfPage(IBase* page) = 0;
    // Where a tab is drawn (host coordinates); empty when it is not shown.
    virtual Rect getTabBounds(int index) = 0;
    // The "..." button; empty when all tabs fit.
    virtual Rect getOverflowBounds() = 0;
};

RUVELO_EXPORT ITabbedPane* createTabbedPane();
RUVELO_EXPORT ITabbedPane* createOneTabPane();

// The "..." menu of a tabbed pane: one item per visible tab (id = index + 1, the tab's
// name), the selected one checked. The caller destroys it.
RUVELO_EXPORT HMENU createTabMenu(ITabbedPane* pane);
