// What the action kinds place their buttons on and open their windows with: the
// toolkit's button bars, the table widget's selection and the window manager.
#include "api/tablepane/table_pane.h"
#include "gen/slots/action_shell.h"
#include "gen/windows/map_windows.h"
#include "vuz/table/itable.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/window.h"
#include "vuz/winmgr/window_manager.h"

namespace {

// Connects the action kinds to toolbars, table selections and windows through one shared object
// and two functions, all registered by installActionWindows. Each bar call turns the object it is
// handed into a toolbar afresh, so no toolbar is kept between calls. Where that yields none, the
// adding calls with a result return -1 and the others do nothing. Selection calls go from the pane
// to its table and are skipped in the same way when either is null.
IToolbar* toolbarOf(IBase* bar)
{
    return bar ? castTo<IToolbar>(bar, CAST_TOOLBAR) : nullptr;
}

class ToolkitBars : public IActionBars {
public:
    IBase* barOf(IBase* holder) override { return toolbarOf(holder); }
    int addButton(IBase* bar, int id, const string& text, EventListener* listener) override
    {
        IToolbar* t = toolbarOf(bar);
        return t ? t->addButton(id, text, listener) : -1;
    }
    int addPictureButton(IBase* bar, int id, const string& text, IIcon* picture,
                         EventListener* listener) override
    {
        IToolbar* t = toolbarOf(bar);
        if (!t)
            return -1;
        if (!picture)
            return t->addButton(id, text, listener);
        id = t->addButton(id, text, picture, string());
        // The picture overload takes no listener, so it is attached in a second step. By now id
        // holds what the toolbar returned, and the listener and the caller both go by that value,
        // not by the one passed in.
        t->setListener(id, listener);
        return id;
    }
    void addSeparator(IBase* bar, int id) override
    {
        if (IToolbar* t = toolbarOf(bar))
            t->addSeparator(id);
    }
    int addTrailingButton(IBase* bar, int id, const string& text, EventListener* listener) override
    {
        IToolbar* t = toolbarOf(bar);
        if (!t)
            return -1;
        id = t->addTrailingButton(id, text, nullptr, string());
        t->setListener(id, listener);
        return id;
    }
    void addTrailingSeparator(IBase* bar, int id) override
    {
        if (IToolbar* t = toolbarOf(bar))
            t->addTrailingSeparator(id);
    }
    void setButtonEnabled(IBase* bar, int id, bool enabled) override
    {
        if (IToolbar* t = toolbarOf(bar))
            t->setButtonEnabled(id, enabled);
    }
    void setButtonVisible(IBase* bar, int id, bool visible) override
    {
        if (IToolbar* t = toolbarOf(bar))
            t->setButtonVisible(id, visible);
    }
    void selection(ITablePane* pane, std::vector<uint32_t>& ids) override
    {
        // Without a pane or a table ids is left untouched and keeps whatever the caller had put in
        // it.
        if (ITable* t = pane ? pane->getTable() : nullptr)
            t->getSelection(ids);
    }
    void addSelectionListener(ITablePane* pane, EventListener* listener) override
    {
        // The reference lasts for the whole call, so a newly made listener that nobody else holds
        // is released on return if there was no table to take it.
        Reference<EventListener> hold(listener);
        if (ITable* t = pane ? pane->getTable() : nullptr)
            t->addSelectionListener(listener);
    }
};

void openProducer(IWindowProducer* producer)
{
    openWindow(producer, nullptr);
}

// The window a link was used from closes as its close button would close it: its
// top parent (the MDI pane it sits in), never the main window around that.
void closeTopLevel(IWindow* window)
{
    // Destroying the top parent can drop other references to this window, so one is held until the
    // function returns.
    Reference<IWindow> hold(window);
    IWindow* top = window->getTopParent();
    if (!top)
        top = window;
    top->destroy();
}

}  // namespace

void installActionWindows()
{
    // The engine is given this object's address, so it has to outlive the call; being static, it
    // also stays the same object if the installer runs again.
    static ToolkitBars bars;
    setActionBars(&bars);
    setActionWindowOpener(openProducer);
    setActionWindowCloser(closeTopLevel);
}
