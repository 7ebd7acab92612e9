// The windows of the container kinds: setup wizards, action, query and doit windows and
// the doit's question; installed with the map windows.
#include "api/actwin/action_window.h"
#include "api/actwin/doit_window.h"
#include "api/actwin/query_window.h"
#include "api/actwin/setup_window.h"
#include "api/tablepane/table_pane.h"
#include "gen/skin.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "gen/slots/slot.h"
#include "gen/type/skin_command.h"
#include "gen/windows/map_windows.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/table/itable.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/window.h"
#include "vuz/winmgr/window_manager.h"

namespace {

// Builds the setup, action, query and doit windows and hands their makers to the engine in one set
// of function pointers. Each maker creates the window, fills its form from the container using the
// container's own skin or else the default one, and calls loadAll after the fields are in place.
// It returns the window's frame, or null as soon as the window could not be created. Questions
// take a separate path: a message box whose answer is filtered before it reaches the asker.
Skin* skinOf(CType* type)
{
    return type->skin ? type->skin : getDefaultSkin();
}

IWindow* windowOf(ISurroundedPane* frame)
{
    return frame;
}

// Without skin commands the buttons keep the texts they were created with. Stop and cancel both
// address button 2, so their order matters: with stop named "Halt" and cancel named "Abort" the
// button ends as "Abort", while a cancel entry that is neither hidden nor named leaves "Halt"
// standing.
void applyRunCommands(PaneWindow* window, Skin* skin, bool withStop)
{
    if (!skin->commands)
        return;
    applySkinCommand(window, 1, skin, "start", false);
    if (withStop)
        applySkinCommand(window, 2, skin, "stop", false);
    applySkinCommand(window, 2, skin, "cancel", false);
}

IWindow* makeSetupWindow(CSetup* container)
{
    SetupWindow* w = createSetupWindow(container->getManager());
    if (!w)
        return nullptr;
    container->fillForm(skinOf(container), w, container->defaultObject(), false);
    w->loadAll();
    return windowOf(w->getFrame());
}

IWindow* makeActionWindow(CAction* container, ObjectAction* action)
{
    // Both listeners are held here across the creation call, so they are released on the early
    // return if no window took them.
    Reference<EventListener> uptime(container->createUptimeListener(action));
    Reference<EventListener> reset(container->createResetListener(action));
    ActionWindow* w = createActionWindow(action, 0, true, uptime, reset, container->autoclose);
    if (!w)
        return nullptr;
    Skin* skin = skinOf(container);
    container->fillForm(skin, w, action->getArgument(), false);
    IObject* reply = action->getStatus();
    // The reply is reset before the window and the form receive it, so they start from the reset
    // values and not from those the object held before. An action may have no status object, in
    // which case there is nothing to reset.
    if (reply)
        container->replyType.resetValues(reply);
    w->setObject(reply);
    applyRunCommands(w, skin, true);
    // The last argument makes the reply's fields read-only, whereas the action's own arguments
    // were filled above with false so that they can be edited.
    container->replyType.fillForm(skin, w, reply, true);
    w->loadAll();
    return windowOf(w->getFrame());
}

// "New Window" of a query window: one more independent query of the same container.
class NewQueryWindow : public EventListener {
public:
    explicit NewQueryWindow(CQuery* container) : container(container) {}
    void onEvent(IEvent*) override
    {
        // The producer is held for the length of the openWindow call. It is built from the
        // container alone and takes nothing from the query already on screen, which is what keeps
        // the two independent.
        Reference<QueryProducer> producer(new QueryProducer(container));
        openWindow(producer.get(), nullptr);
    }

private:
    CQuery* container;  // the service owns it for the life of the program
};

IWindow* makeQueryWindow(CQuery* container, ObjectQuery* query)
{
    QueryWindow* w = createQueryWindow(query, (int)container->formLayout, container->autoclose,
                                       container->autoscroll, container->noStart());
    if (!w)
        return nullptr;
    Skin* skin = skinOf(container);
    applyRunCommands(w, skin, true);
    container->fillForm(skin, w, query->getArgument(), false);
    // A query window may have no table pane; the reply columns are then left out and only the
    // argument and status fields are filled.
    if (ITablePane* table = w->getTablePane()) {
        // A query's results come in the order the router finds them: they start
        // ungrouped (a layout the user saved with categories still applies at load).
        if (ITable* rows = table->getTable())
            rows->setShowCategories(false);
        container->replyType.addColumns(skin, table);
    }
    w->setObject(query->getStatus());
    container->statusType.fillForm(skin, w, query->getStatus(), false);
    // cast returns an untyped pointer, so the id passed to it and the type named in the
    // static_cast must stand for the same interface.
    IToolbar* toolbar = static_cast<IToolbar*>(w->cast(CAST_TOOLBAR));
    if (container->title && toolbar)
        toolbar->addButton(-1, string("New Window"), new NewQueryWindow(container));
    w->loadAll();
    return windowOf(w->getFrame());
}

IWindow* makeDoitWindow(CDoit* container, IObject* object)
{
    string title(orEmpty(container->title));
    DoitWindow* w = createDoitWindow(object, title, (int)container->formLayout, string(orEmpty(container->progress)),
                                     string(orEmpty(container->confirm)));
    if (!w)
        return nullptr;
    Skin* skin = skinOf(container);
    // With false the stop entry is not looked up, so button 2 can take its text only from cancel.
    applyRunCommands(w, skin, false);
    container->fillForm(skin, w, object, false);
    w->loadAll();
    return windowOf(w->getFrame());
}

// Only a yes reaches the asker.
class YesOnly : public EventListener {
public:
    explicit YesOnly(EventListener* onYes) : onYes(onYes) {}
    void onEvent(IEvent* e) override
    {
        // The dynamic_cast gives null for a null event or one of another kind, so these are
        // dropped along with a button value of 0. A value of 1 passes, and the asker then receives
        // the original event.
        BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
        if (b && b->getValue() != 0 && onYes)
            onYes->onEvent(e);
    }

private:
    // A counted reference, so the asker's listener lives at least as long as this filter and is
    // still there when the box reports its answer.
    Reference<EventListener> onYes;
};

void askQuestion(const string& title, const string& text, EventListener* onYes)
{
    showQuestionBox(title, text, new YesOnly(onYes));
}

}  // namespace

void installContainerWindows()
{
    ContainerWindowMakers m;
    m.setupWindow = makeSetupWindow;
    m.actionWindow = makeActionWindow;
    m.queryWindow = makeQueryWindow;
    m.doitWindow = makeDoitWindow;
    m.askQuestion = askQuestion;
    setContainerWindowMakers(m);
}
