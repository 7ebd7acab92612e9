// The service host of the program: the launcher, the table window, toolbars and the
// window manager.
#include <string.h>

#include "api/actwin/page_switcher.h"
#include "vuz/mdi/mdi.h"
#include "api/launcher/launcher.h"
#include "api/launcher/launcher_group.h"
#include "api/tablepane/table_window.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "gen/service/service_host.h"
#include "vuz/gdi/sprite.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/window.h"
#include "vuz/winmgr/window_manager.h"

namespace {

// Opens the producer's window through the window manager; holds the producer, so a
// launcher entry or button outliving its service (a later session) stays harmless.
class OpenProducer : public EventListener {
public:
    explicit OpenProducer(IWindowProducer* p) : producer(p) {}
    void onEvent(IEvent*) override
    {
        // The second reference keeps the producer alive through openWindow even if the call gets
        // this listener, and the member reference with it, destroyed.
        Reference<IWindowProducer> hold(producer);
        openWindow(producer, nullptr);
    }

private:
    Reference<IWindowProducer> producer;
};

IIcon* iconOf(uint32_t index)
{
    return index != 0 ? getIconSprite((int)index) : nullptr;
}

// The windows of one kind made here (table windows, selectors), by the window they show
// as, while that window lives.
template <class T>
class WindowRegistry {
public:
    void add(IWindow* window, T* item)
    {
        entries.push_back(Entry{window, item});
        // The listener takes the entry out again when the window is destroyed, so find does not
        // return an item for a window that is gone. A window added twice gets two entries and two
        // listeners, each of which takes out one.
        window->addDestroyListener(new Forget(this, window));
    }
    T* find(IWindow* window)
    {
        for (const Entry& e : entries)
            if (e.window == window)
                return e.item;
        return nullptr;
    }

private:
    // Plain pointers: an entry keeps neither its window nor its item alive.
    struct Entry {
        IWindow* window;
        T* item;
    };
    class Forget : public EventListener {
    public:
        Forget(WindowRegistry* r, IWindow* w) : registry(r), window(w) {}
        void onEvent(IEvent*) override { registry->remove(window); }

    private:
        // Not owned; the registry has to outlive the windows added to it, which holds because the
        // registries below are not deleted.
        WindowRegistry* registry;
        IWindow* window;
    };
    void remove(IWindow* window)
    {
        // Takes out the first match and returns at once, so the loop does not go on over entries
        // the erase has shifted.
        for (uint32_t i = 0; i < entries.size(); ++i)
            if (entries[i].window == window) {
                entries.erase(entries.begin() + i);
                return;
            }
    }

    vector<Entry> entries;
};

WindowRegistry<TablePaneWindow>& tableWindows()
{
    // Allocated once and not deleted, so windows destroyed while the program shuts down still find
    // a registry to leave.
    static WindowRegistry<TablePaneWindow>* registry = new WindowRegistry<TablePaneWindow>();
    return *registry;
}

// A switcher holds itself until its frame goes.
WindowRegistry<PageSwitcherWindow>& selectors()
{
    static WindowRegistry<PageSwitcherWindow>* registry = new WindowRegistry<PageSwitcherWindow>();
    return *registry;
}

PageSwitcherWindow* selectorOf(IWindow* window)
{
    return selectors().find(window);
}

class WindowsHost : public IServiceHost {
public:
    // The leading :: is needed here and in the methods below that share a name with a global
    // function: without it the call would look up the method itself. The references hold icon and
    // entry until the launcher call returns.
    void addToLauncher(IService* service, const string& text, uint32_t icon, uint32_t prio) override
    {
        Reference<IIcon> image(iconOf(icon));
        Reference<IMenuEntry> entry(new LauncherItem(text, image, new OpenProducer(service)));
        ::addToLauncher(entry, prio);
    }
    void addToLauncherGroup(IService* service, const string& group, const string& text,
                            uint32_t prio) override
    {
        Reference<IMenuEntry> entry(new LauncherItem(text, nullptr, new OpenProducer(service)));
        addEntryToLauncherGroup(entry, group, prio);
    }
    void setLauncherGroupIcon(const string& group, uint32_t icon, uint32_t prio) override
    {
        Reference<IIcon> image(iconOf(icon));
        ::setLauncherGroupIcon(group, image, prio);
    }
    IWindow* createTableWindow(const string& title, bool tabbed) override
    {
        // Both the table and its window can be null; then nothing is registered and the caller
        // gets null. A later addTableTab finds the table again by the window returned here.
        TablePaneWindow* table = ::createTableWindow(title, tabbed);
        IWindow* window = table ? castTo<IWindow>(table, CAST_WINDOW) : nullptr;
        if (!window)
            return nullptr;
        tableWindows().add(window, table);
        return window;
    }
    void addTableTab(IWindow* window, const string& title) override
    {
        if (TablePaneWindow* table = tableWindowOf(window))
            table->addPane(title);
    }
    bool isActionWindow(IWindow* window) override { return window && window->cast(CAST_ACTION_WINDOW); }
    void addToolbarButton(IWindow* window, const string& text, IWindowProducer* producer) override
    {
        // A window without a toolbar gets no button, and no listener is created for it.
        IToolbar* toolbar = window ? castTo<IToolbar>(window, CAST_TOOLBAR) : nullptr;
        if (toolbar)
            toolbar->addButton(-1, text, new OpenProducer(producer));
    }
    IWindow* createSelectorWindow(const string& title) override
    {
        PageSwitcherWindow* switcher = createPageSwitcherWindow(title);
        // The frame's window stands for the selector: it is what the caller gets and passes back
        // to addSelectorPage and completeSelector, which look the switcher up by it.
        IWindow* window = switcher ? castTo<IWindow>(switcher->getFrame(), CAST_WINDOW) : nullptr;
        if (!window)
            return nullptr;
        selectors().add(window, switcher);
        return window;
    }
    void addSelectorPage(IWindow* selector, const string& title, IWindow* page, IObject* object) override
    {
        if (PageSwitcherWindow* switcher = selectorOf(selector))
            switcher->addPage(title, page, object);
    }
    void completeSelector(IWindow* selector) override
    {
        if (PageSwitcherWindow* switcher = selectorOf(selector))
            switcher->refresh();
    }
};

}  // namespace

IServiceHost* windowsServiceHost()
{
    static WindowsHost host;
    return &host;
}

TablePaneWindow* tableWindowOf(IWindow* window)
{
    return tableWindows().find(window);
}
