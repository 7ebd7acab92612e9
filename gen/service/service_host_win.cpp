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

// The table windows made here, by the window they show as, while that window lives.
struct TableWindowEntry {
    IWindow* window;
    TablePaneWindow* table;
};
vector<TableWindowEntry>& tableWindows()
{
    static vector<TableWindowEntry>* list = new vector<TableWindowEntry>();
    return *list;
}

class ForgetTableWindow : public EventListener {
public:
    explicit ForgetTableWindow(IWindow* w) : window(w) {}
    void onEvent(IEvent*) override
    {
        vector<TableWindowEntry>& list = tableWindows();
        for (uint32_t i = 0; i < list.size(); ++i)
            if (list[i].window == window) {
                list.erase(list.begin() + i);
                return;
            }
    }

private:
    IWindow* window;
};

// The selector windows made here, by their frame, while the frame lives (the
// switcher holds itself until then).
struct SelectorEntry {
    IWindow* window;
    PageSwitcherWindow* switcher;
};
vector<SelectorEntry>& selectors()
{
    static vector<SelectorEntry>* list = new vector<SelectorEntry>();
    return *list;
}

PageSwitcherWindow* selectorOf(IWindow* window)
{
    for (const SelectorEntry& e : selectors())
        if (e.window == window)
            return e.switcher;
    return nullptr;
}

class ForgetSelector : public EventListener {
public:
    explicit ForgetSelector(IWindow* w) : window(w) {}
    void onEvent(IEvent*) override
    {
        vector<SelectorEntry>& list = selectors();
        for (uint32_t i = 0; i < list.size(); ++i)
            if (list[i].window == window) {
                list.erase(list.begin() + i);
                return;
            }
    }

private:
    IWindow* window;
};

class WindowsHost : public IServiceHost {
public:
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
        TablePaneWindow* table = ::createTableWindow(title, tabbed);
        IWindow* window = table ? castTo<IWindow>(table, CAST_WINDOW) : nullptr;
        if (!window)
            return nullptr;
        tableWindows().push_back(TableWindowEntry{window, table});
        window->addDestroyListener(new ForgetTableWindow(window));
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
        IToolbar* toolbar = window ? castTo<IToolbar>(window, CAST_TOOLBAR) : nullptr;
        if (toolbar)
            toolbar->addButton(-1, text, new OpenProducer(producer));
    }
    IWindow* createSelectorWindow(const string& title) override
    {
        PageSwitcherWindow* switcher = createPageSwitcherWindow(title);
        IWindow* window = switcher ? castTo<IWindow>(switcher->getFrame(), CAST_WINDOW) : nullptr;
        if (!window)
            return nullptr;
        selectors().push_back(SelectorEntry{window, switcher});
        window->addDestroyListener(new ForgetSelector(window));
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
    for (const TableWindowEntry& e : tableWindows())
        if (e.window == window)
            return e.table;
    return nullptr;
}
