/*
 * Implements slots that put actions on forms, tables and toolbars: commands sent to the router,
 * links that open other services, fields sent as soon as they are edited, a file table and a
 * toolbar that gathers such buttons. read takes a slot's settings from its descriptor, realize
 * completes them from the owning type, and the addTo methods then place buttons or menu entries
 * whose listeners do the work when an event comes. A realized slot can be placed many times, so
 * the state of one placement lives in its listeners and views.
 */
#include "gen/slots/action_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/connection/handler.h"
#include "api/connection/looper.h"
#include "api/container/command_runner.h"
#include "api/container/object_action.h"
#include "api/container/object_map.h"
#include "api/container/object_query.h"
#include "api/message/ids.h"
#include "api/object/object.h"
#include "api/objwin/view_host.h"
#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/slots/action_shell.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "gen/type/slot_condition.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

// One value with three uses here: the end mark of a path, an id that is left out of the message,
// and a row limit that no real selection exceeds.
const uint32_t kNone = 0xFFFFFFFFu;

bool is(const char* key, const char* text)
{
    return key && !strcmp(key, text);
}

void take(char*& field, const JSNode* k)
{
    // A value that is no text leaves the field as it was. The old text is freed first, so when a
    // key comes twice the last text stays and the first does not leak.
    if (k->kind != JS_STRING)
        return;
    freeText(field);
    field = k->dupText();
}

string text(const char* t)
{
    return string(orEmpty(t));
}

// The button text: the skin entry's name, else the slot's name.
string buttonText(Slot* s, Skin* skin)
{
    Skin* entry = s->skinEntry(skin);
    string own = text(s->name);
    return entry ? entry->nameOr(own) : own;
}

IBase* buttonBar(IBase* holder)
{
    // Null when there are no action bars or no holder. Callers stop on a null bar, which is what
    // lets the add helpers below use actionBars() without a test of their own.
    IActionBars* b = actionBars();
    return b && holder ? b->barOf(holder) : nullptr;
}

int addButton(IBase* bar, int id, const string& label, EventListener* listener)
{
    // Callers pass a listener they have just created; this reference frees it on return if the bar
    // did not keep it.
    Reference<EventListener> hold(listener);
    return actionBars()->addButton(bar, id, label, listener);
}

// The buttons of a form's own bar row go to the bar's trailing group.
int addBarButton(IBase* bar, int id, const string& label, EventListener* listener)
{
    Reference<EventListener> hold(listener);
    return actionBars()->addTrailingButton(bar, id, label, listener);
}

int addPictureButton(IBase* bar, const string& label, IIcon* picture, EventListener* listener)
{
    Reference<EventListener> hold(listener);
    return actionBars()->addPictureButton(bar, -1, label, picture, listener);
}

void enableButton(IBase* bar, int id, bool on)
{
    if (bar && actionBars())
        actionBars()->setButtonEnabled(bar, id, on);
}

void selectedRows(ITablePane* pane, std::vector<uint32_t>& ids)
{
    if (pane && actionBars())
        actionBars()->selection(pane, ids);
}

// One toolbar button as a form's view: it has no widget of its own; enabling and
// showing nest, so that several conditions can each switch it off.
class ToolbarButtonView : public IView {
public:
    // enabled counts from 0 and the button is on while it is not negative; shown counts from 1 and
    // the button is visible while it is positive. Two calls of disable take enabled from 0 to -1
    // to -2, and the bar is told at the first; two calls of enable then go to -1 and 0, and the
    // bar is told at the second.
    ToolbarButtonView(IBase* bar, int id) : bar(bar), id(id), enabled(0), shown(1) {}
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override
    {
        if (++enabled == 0)
            enableButton(bar.get(), id, true);
    }
    void disable() override
    {
        if (--enabled == -1)
            enableButton(bar.get(), id, false);
    }
    bool isEnabled() override { return enabled >= 0; }
    void show() override
    {
        if (++shown == 1 && bar && actionBars())
            actionBars()->setButtonVisible(bar.get(), id, true);
    }
    void hide() override
    {
        if (--shown == 0 && bar && actionBars())
            actionBars()->setButtonVisible(bar.get(), id, false);
    }
    bool isVisible() override { return shown > 0; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    Reference<IBase> bar;
    int id;
    int enabled;
    int shown;
};

// The reply to one doit command: only errors are shown.
class DoitReply : public EventListener {
public:
    explicit DoitReply(const string& title) : title(title) {}
    void onEvent(IEvent* e) override
    {
        nv::message r = replyMessageOf(e);
        if (isError(r, nullptr, nullptr))
            errorDisplay()->showCommandError(title, r);
    }

private:
    string title;
};

// A yes to the question sends for every row it was asked for.
class DoitYes : public EventListener {
public:
    // Copies the ids, so the answer applies to the rows that were selected when the question was
    // asked, whatever is selected by then.
    DoitYes(DoitCommand* c, const std::vector<uint32_t>& ids) : command(c), ids(ids) {}
    void onEvent(IEvent*) override
    {
        for (uint32_t id : ids)
            command->send(id);
    }

private:
    Reference<DoitCommand> command;
    std::vector<uint32_t> ids;
};

// A doit button or entry: for the object it was placed with, or, with the selection
// flag, for the rows selected in the table the event comes from.
class DoitListener : public EventListener {
public:
    DoitListener(DoitCommand* c, bool selection, IObject* object, ITablePane* pane)
        : command(c), selection(selection), object(object), pane(pane)
    {}
    void onEvent(IEvent*) override
    {
        std::vector<uint32_t> ids;
        // With the selection flag an empty selection sends nothing. Without it the one id is the
        // object's, or kNone, which makes send leave the id out.
        if (selection) {
            selectedRows(pane, ids);
            if (ids.empty())
                return;
        } else {
            ids.push_back(object ? object->getID() : kNone);
        }
        command->sendForRows(ids);
    }

private:
    Reference<DoitCommand> command;
    bool selection;
    Reference<IObject> object;
    ITablePane* pane;  // the pane keeps its buttons and entries, not the other way round
};

std::vector<const void*> selectedRecords(ITablePane* pane, const std::vector<uint32_t>& ids)
{
    std::vector<const void*> records;
    IGenericMap* map = pane ? pane->getMap() : nullptr;
    for (uint32_t id : ids) {
        IObject* o = map ? map->findObject(id) : nullptr;
        // A row whose object is gone keeps a null place, so the result has one record per id and
        // still counts in full against the limit.
        records.push_back(o ? o->record() : nullptr);
    }
    return records;
}

// Follows the selection of a doit table button's table to enable the button.
class DoitSelectionWatch : public EventListener {
public:
    DoitSelectionWatch(ITablePane* pane, IBase* bar, int id, uint32_t limit, const SlotCondition* condition)
        : pane(pane), bar(bar), id(id), limit(limit), condition(condition)
    {}
    void onEvent(IEvent*) override
    {
        std::vector<uint32_t> ids;
        selectedRows(pane, ids);
        enableButton(bar, id, doitSelectionAllows(limit, condition, selectedRecords(pane, ids)));
    }

private:
    ITablePane* pane;  // the pane holds the bar and the table, they this listener
    IBase* bar;
    int id;
    uint32_t limit;
    const SlotCondition* condition;  // the type's, which outlives its tables
};

class WindowOpener : public EventListener {
public:
    explicit WindowOpener(IWindowProducer* p) : producer(p) {}
    void onEvent(IEvent*) override { openActionWindow(producer); }

private:
    Reference<IWindowProducer> producer;
};

// Opens a link once for the form's object (or none).
class LinkListener : public EventListener {
public:
    LinkListener(SContextMenu* link, IObject* object, Views* views, IWindow* window)
        : link(link), object(object), views(views), window(window)
    {}
    void onEvent(IEvent*) override
    {
        // open may close the window this button sits in and so drop the listener; the reference
        // keeps the listener and its members until the method ends.
        Reference<LinkListener> me(this);
        link->open(object.get(), views, window);
    }

private:
    SContextMenu* link;  // the type owns it for the life of its windows
    Reference<IObject> object;
    Views* views;     // the form's, which outlives its buttons
    IWindow* window;  // the window the button is in
};

// Opens a link once for every selected row.
class LinkRowsListener : public EventListener {
public:
    LinkRowsListener(SContextMenu* link, ITablePane* pane) : link(link), pane(pane) {}
    void onEvent(IEvent*) override
    {
        Reference<LinkRowsListener> me(this);
        IGenericMap* map = pane ? pane->getMap() : nullptr;
        if (!map)
            return;
        std::vector<uint32_t> ids;
        // The ids are copied out before the first window opens, and each row's object is held
        // while its link opens, so the loop does not depend on the selection staying as it is.
        selectedRows(pane, ids);
        for (uint32_t id : ids) {
            Reference<IObject> o(map->findObject(id));
            if (o)
                link->open(o.get(), nullptr, nullptr);
        }
    }

private:
    SContextMenu* link;
    ITablePane* pane;
};

// An edit of the autoset's inner view is sent at once (after its question).
class AutoSetListener : public EventListener {
public:
    AutoSetListener(SAutoSet* slot, IView* view, IObject* object) : slot(slot), view(view), object(object) {}
    void onEvent(IEvent*) override
    {
        Reference<AutoSetListener> me(this);
        if (!view->isValid() || !view->isModified() || !view->isEnabled())
            return;
        if (!slot->confirm) {
            act();
            return;
        }
        const ContainerWindowMakers& m = containerWindowMakers();
        if (!m.askQuestion) {
            cout << "no question boxes in this build: " << slot->confirm << " not asked" << endl;
            // Without a way to ask, the edit is undone by loading the stored value back, not sent
            // unasked.
            view->load();
            return;
        }
        Reference<EventListener> yes(new Yes(this));
        m.askQuestion(text(slot->name), text(slot->confirm), yes);
    }
    void act()
    {
        // The view holds this listener, so removeListener below could destroy it in the middle of
        // the method without this reference.
        Reference<AutoSetListener> me(this);
        // Its own commit must not bring it back here.
        view->removeListener(this);
        // The order counts: commit puts the edited value in the record, sendValue packs the
        // record, and load then shows what the record holds.
        view->commit();
        view->addListener(this);
        slot->sendValue(object->record());
        view->load();
    }

private:
    class Yes : public EventListener {
    public:
        explicit Yes(AutoSetListener* l) : listener(l) {}
        void onEvent(IEvent*) override { listener->act(); }

    private:
        Reference<AutoSetListener> listener;
    };
    SAutoSet* slot;  // the type owns it
    IView* view;     // holds this listener
    Reference<IObject> object;
};

CDoit* readParameters(const JSNode* list)
{
    CDoit* d = new CDoit(nullptr);
    readSlotList(d, list, nullptr);
    return d;
}

}  // namespace

// ---- doit command --------------------------------------------------------------------------

DoitCommand::DoitCommand() : command(kNone)
{
    // The path is terminated from the start, so path.data() can be passed on even before realize
    // has filled it in.
    path.push_back(kNone);
}

void DoitCommand::send(uint32_t id)
{
    IHandler* h = getGlobalHandler();
    if (!h)
        return;
    nv::message m;
    if (id != kNone)
        m.setU32(STD_ID, id);
    Reference<EventListener> reply(new DoitReply(errorTitle));
    h->requestCmd(command, path.data(), m, reply, 0);
}

// Sends one command per id but asks a single question for all of them. When a confirmation is set
// and no question box exists, nothing is sent.
void DoitCommand::sendForRows(const std::vector<uint32_t>& ids)
{
    if (ids.empty())
        return;
    if (confirm.empty()) {
        for (uint32_t id : ids)
            send(id);
        return;
    }
    const ContainerWindowMakers& m = containerWindowMakers();
    if (!m.askQuestion) {
        cout << "no question boxes in this build: " << confirm << " not asked" << endl;
        return;
    }
    Reference<EventListener> yes(new DoitYes(this, ids));
    m.askQuestion(title, confirm, yes);
}

bool doitSelectionAllows(uint32_t limit, const SlotCondition* condition, const std::vector<const void*>& records)
{
    // With a limit of 1, one selected row passes and two do not; a limit of 0 lets nothing pass,
    // which is why addToTable gives such commands a button that ignores the selection. A missing
    // record fails if there is a condition to test and is ignored otherwise.
    if (records.empty() || records.size() > limit)
        return false;
    if (!condition)
        return true;
    for (const void* r : records)
        if (!r || !condition->holds(r))
            return false;
    return true;
}

// ---- doit ----------------------------------------------------------------------------------

SDoit::SDoit()
    : path(nullptr), cmd(-1), limit(kNone), nonglobal(false), doitTitle(nullptr), confirm(nullptr),
      errorPrefix(nullptr), ok(nullptr), icon(-1), autoclose(false), parameters(nullptr), doit(new DoitCommand)
{}

SDoit::~SDoit()
{
    freePath(path);
    freeText(doitTitle);
    freeText(confirm);
    freeText(errorPrefix);
    freeText(ok);
    if (parameters)
        parameters->stop();
    delete parameters;
}

void SDoit::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (is(key, "path")) {
            freePath(path);
            path = k->toPath();
        } else if (is(key, "cmd"))
            cmd = k->intValue(cmd);
        else if (is(key, "mb"))
            limit = (uint32_t)k->intValue((int)limit);
        else if (is(key, "global")) {
            // Shares limit with mb, so the later key wins: global 1 followed by mb 5 leaves a
            // limit of 5. global 0 changes nothing.
            if (k->intValue(0))
                limit = 0;
        } else if (is(key, "nonglobal"))
            nonglobal = k->intValue(0) != 0;
        else if (is(key, "title"))
            take(doitTitle, k);
        else if (is(key, "confirm"))
            take(confirm, k);
        else if (is(key, "errorprefix"))
            take(errorPrefix, k);
        else if (is(key, "ok"))
            take(ok, k);
        else if (is(key, "icon")) {
            icon = k->intValue(icon);
            icons.add(icon, 0);
        }
        else if (is(key, "autoclose"))
            autoclose = k->intValue(0) != 0;
        else if (is(key, "c") && k->kind == JS_ARRAY) {
            delete parameters;
            parameters = readParameters(k);
        }
    }
}

bool SDoit::hasParameters() const
{
    return parameters && parameters->hasSlots();
}

bool SDoit::realize(SlotMaster* master)
{
    CType* type = master ? master->type() : nullptr;
    // The slot's own path wins. The type's is copied, not shared, because the destructor frees
    // whatever path holds.
    if (!path && type && type->path)
        path = copyPath(type->path);
    if (!doitTitle)
        doitTitle = dupText(name);
    DoitCommand* d = doit.get();
    // Rebuilt from empty so that a second realize does not append to the first. The copy stops
    // before the end mark and adds it back, so a missing path gives a list holding just the mark.
    d->path.clear();
    for (const uint32_t* p = path; p && *p != kNone; ++p)
        d->path.push_back(*p);
    d->path.push_back(kNone);
    d->command = (uint32_t)cmd;
    d->title = text(doitTitle);
    d->confirm = text(confirm);
    if (errorPrefix) {
        d->errorTitle = text(errorPrefix);
    } else {
        // A title of Reboot gives the error title Reboot Error; an errorprefix is used as it
        // stands, with nothing added.
        d->errorTitle = text(doitTitle);
        d->errorTitle += " Error";
    }
    if (parameters) {
        parameters->command = cmd;
        freeText(parameters->title);
        parameters->title = dupText(ok ? ok : name);
        // A path the container already has is kept. Otherwise it gets its own copy and ownsPath is
        // set to say so, because this slot frees its path separately.
        if (path && !parameters->CType::path) {
            parameters->CType::path = copyPath(path);
            parameters->ownsPath = true;
        }
        freeText(parameters->confirm);
        parameters->confirm = dupText(confirm);
        freeText(parameters->errorPrefix);
        parameters->errorPrefix = dupText(errorPrefix);
        parameters->resolve();
    }
    return true;
}

void SDoit::unrealize()
{
    Slot::unrealize();
    if (parameters)
        parameters->stop();
}

bool SDoit::visible(Skin* skin)
{
    return shownBy(skinEntry(skin), false);
}

void SDoit::prepare()
{
    // Called at each placement, but a container that already has a runner, or has been stopped, is
    // left alone.
    if (parameters && !parameters->stopped && !parameters->getRunner())
        parameters->init(getDefaultSkin());
}

void SDoit::addToForm(Skin* skin, IViewHost* form, IObject* object, bool, Views& views)
{
    if (!visible(skin))
        return;
    IBase* bar = buttonBar(form);
    if (!bar)
        return;
    Reference<IBase> holdBar(bar);
    prepare();
    Reference<EventListener> listener;
    if (parameters) {
        // The default limit is kNone, which is above 1, so a doit with parameters gets a form
        // button only if its descriptor sets the limit to 0 or 1.
        if (limit > 1 || !parameters->defaultObject())
            return;
        listener = new WindowOpener(parameters->defaultObject());
    } else {
        if (cmd == -1)
            return;
        IObject* target = object;
        // A limit of 0, or an owner that answers as an object holder, means the command is not
        // about one row: the target is dropped and the message goes out without an id.
        if (limit == 0 || (target && target->getOwner() &&
                           target->getOwner()->cast(CAST_OBJECT_HOLDER)))
            target = nullptr;
        listener = new DoitListener(doit.get(), false, target, nullptr);
    }
    int id = addButton(bar, -1, buttonText(this, skin), listener);
    IView* view = new ToolbarButtonView(bar, id);
    views.add(this, view);
    form->addView(text(name), view, string());
}

void SDoit::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || !visible(skin))
        return;
    prepare();
    // nonglobal turns the command into a menu entry on the selected rows; the rest become buttons
    // on the table's bar.
    if (nonglobal) {
        if (parameters || cmd == -1)
            return;
        Reference<EventListener> entry(new DoitListener(doit.get(), true, nullptr, table));
        table->addMenuEntry(buttonText(this, skin), entry, true);
        return;
    }
    IBase* bar = buttonBar(table);
    if (!bar)
        return;
    Reference<IBase> holdBar(bar);
    string label = buttonText(this, skin);
    IIcon* picture = icons.get(0);
    if (parameters) {
        IObject* o = parameters->defaultObject();
        addPictureButton(bar, label, picture, o ? new WindowOpener(o) : nullptr);
        return;
    }
    if (cmd == -1) {
        addPictureButton(bar, label, picture, nullptr);
        return;
    }
    // No selection is needed, so there is no watch on the table and the button sends one command
    // without an id.
    if (limit == 0) {
        addPictureButton(bar, label, picture, new DoitListener(doit.get(), false, nullptr, nullptr));
        return;
    }
    int id = addPictureButton(bar, label, picture, new DoitListener(doit.get(), true, nullptr, table));
    // Starts disabled; the watch enables it at the first selection event that fits the limit and
    // the condition.
    enableButton(bar, id, false);
    Reference<EventListener> watch(new DoitSelectionWatch(table, bar, id, limit, condition));
    actionBars()->addSelectionListener(table, watch);
}

IView* SDoit::addToToolbar(Skin*, IObject*, Views&, IBase* holder, int id)
{
    IBase* bar = buttonBar(holder);
    if (!bar || parameters || cmd == -1)
        return nullptr;
    Reference<IBase> holdBar(bar);
    // No object and no selection: the command from a toolbar goes out without an id. The view
    // returned is new and held by nobody yet, so the caller has to take a reference.
    id = addBarButton(bar, id, text(name), new DoitListener(doit.get(), false, nullptr, nullptr));
    return new ToolbarButtonView(bar, id);
}

Slot* makeDoitSlot(const JSNode* node)
{
    return readSlotOf<SDoit>(node);
}

// ---- autoset -------------------------------------------------------------------------------

SAutoSet::SAutoSet() : inner(nullptr), confirm(nullptr), path(nullptr)
{
    nestedId.letter = 0;
    nestedId.number = 0;
}

SAutoSet::~SAutoSet()
{
    if (inner)
        inner->release();
    freeText(confirm);
    freePath(path);
}

void SAutoSet::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        // The first c with a readable slot is used and later ones are ignored; it may be an array,
        // of which the first element counts, or the slot itself.
        if (is(key, "c") && !inner) {
            const JSNode* first = k->kind == JS_ARRAY ? k->firstChild() : k;
            inner = first ? readSlot(first, nullptr) : nullptr;
            if (inner)
                inner->retain();
        } else if (is(key, "confirm"))
            take(confirm, k);
        else if (is(key, "id")) {
            FieldId f = readFieldId(k);
            // Only a nested message can carry the packed inner value.
            if (f.is('m'))
                nestedId = f;
        }
    }
}

bool SAutoSet::realize(SlotMaster* master)
{
    // An index of -1 marks a slot not yet added to the master, so a repeated realize does not add
    // the inner slot twice.
    if (inner && inner->index == -1)
        master->addChild(this, inner);
    CType* type = master->type();
    freePath(path);
    path = type && type->path ? copyPath(type->path) : nullptr;
    return true;
}

bool SAutoSet::forgetChild(Slot*)
{
    return false;  // it sends nothing but its inner value
}

nv::message SAutoSet::packValue(const void* record)
{
    nv::message value;
    if (inner && inner->getPacker() && record)
        inner->getPacker()->pack(value, record);
    // With a nested id the packed value is wrapped once more: the outer message holds it under
    // that id's key. Without one the value goes out at the top level.
    if (!nestedId.valid())
        return value;
    nv::message outer;
    outer.setMessage(nestedId.key(), value);
    return outer;
}

void SAutoSet::sendValue(const void* record)
{
    IHandler* h = getGlobalHandler();
    if (!h || !path)
        return;
    nv::message m = packValue(record);
    h->sendCmd(CMD_SET, path, m);
}

void SAutoSet::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (!inner)
        return;
    inner->addToForm(skin, form, object, readOnly, views);
    // The inner slot makes and registers the view itself; the autoset finds it by the inner index
    // and registers the same view under its own slot. With no object or path the inner field is
    // still placed, but its edits are not sent at once.
    IView* view = inner->index >= 0 ? views.at((uint32_t)inner->index) : nullptr;
    if (!view || !object || !path)
        return;
    views.add(this, view);
    Reference<EventListener> listener(new AutoSetListener(this, view, object));
    view->addListener(listener);
}

Slot* makeAutoSetSlot(const JSNode* node)
{
    return readSlotOf<SAutoSet>(node);
}

// ---- file ----------------------------------------------------------------------------------

void SFile::addToTable(Skin* skin, ITablePane* table)
{
    Slot::addToTable(skin, table);
    if (!table)
        return;
    if (IFileTable* files = fileTable())
        files->attach(table);
    else
        cout << "no file browser in this build: the table stays plain" << endl;
}

Slot* makeFileSlot(const JSNode* node)
{
    SFile* s = new SFile();
    s->setup(node);
    return s;
}

// ---- toolbar -------------------------------------------------------------------------------

SToolbar::SToolbar()
{}

SToolbar::~SToolbar()
{
    for (Slot* s : children)
        s->release();
}

void SToolbar::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        if (!is(k->name, "c") || k->kind != JS_ARRAY)
            continue;
        for (const JSNode* e = k->firstChild(); e; e = e->next) {
            Slot* s = readSlot(e, nullptr);
            if (!s)
                continue;
            s->retain();
            children.push_back(s);
        }
    }
}

bool SToolbar::realize(SlotMaster* master)
{
    for (Slot* s : children)
        if (s->index == -1)
            master->addChild(this, s);
    return true;
}

bool SToolbar::forgetChild(Slot* child)
{
    releaseFrom(children, child);
    return true;
}

IView* SToolbar::createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool, Views& views)
{
    Reference<IView> view(toolbarView());
    views.add(this, view.get());
    // If views holds another view at this index, or none, this one was not accepted and no toolbar
    // is built.
    if (views.at(index) != view.get())
        return nullptr;
    // Each child's button goes on the view's own bar, at the child's place among the
    // children, so a refused or hidden child leaves a gap in the ids and not a shift.
    for (uint32_t i = 0; i < children.size(); ++i) {
        Slot* s = children[i];
        IView* button = nullptr;
        if (SDoit* d = dynamic_cast<SDoit*>(s))
            button = d->addToToolbar(skin, object, views, view.get(), (int)i);
        else if (SContextMenu* c = dynamic_cast<SContextMenu*>(s))
            button = c->addToToolbar(skin, object, views, view.get(), (int)i);
        if (!button)
            continue;
        // A new button view has no owner yet; this keeps it alive until views and the form have
        // both been given it.
        Reference<IView> hold(button);
        views.add(s, button);
        if (form)
            form->addView(text(s->name), button, string());
    }
    return view.get();
}

Slot* makeToolbarSlot(const JSNode* node)
{
    return readSlotOf<SToolbar>(node);
}

// ---- contextmenu ---------------------------------------------------------------------------

SContextMenu::SContextMenu()
    : group(nullptr), service(nullptr), tab(nullptr), idName(nullptr), autostart(false), autoclose(false),
      globalButton(false), doset(false), master(nullptr)
{}

SContextMenu::~SContextMenu()
{
    freeText(group);
    freeText(service);
    freeText(tab);
    freeText(idName);
}

// autostart is on for a value that is no number as well as for a number other than 0; the other
// switches take intValue with 0 as the fallback.
void SContextMenu::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next) {
        const char* key = k->name;
        if (is(key, "group"))
            take(group, k);
        else if (is(key, "open"))
            take(service, k);
        else if (is(key, "tab"))
            take(tab, k);
        else if (is(key, "id"))
            take(idName, k);
        else if (is(key, "link"))
            rules.readAll(k);
        else if (is(key, "autostart"))
            autostart = k->kind != JS_NUMBER || k->intValue(0) != 0;
        else if (is(key, "autoclose"))
            autoclose = k->intValue(0) != 0;
        else if (is(key, "globalbutton"))
            globalButton = k->intValue(0) != 0;
        else if (is(key, "doset"))
            doset = k->intValue(0) != 0;
    }
}

void SContextMenu::addRule(const char* source, const char* target, SetConversion* conversion, bool presave)
{
    rules.add(source, target, conversion, presave);
}

bool SContextMenu::realize(SlotMaster* m)
{
    master = m;
    return true;
}

bool SContextMenu::visible(Skin* skin)
{
    return shownBy(skinEntry(skin), false);
}

// Runs the rules in order and stops at the first that fails, leaving the results of earlier rules
// in the target record. Callers must therefore treat false as a half-filled target.
bool applySetRules(const SetRules& rules, SlotMaster* own, IObject* source, IObject* target, Views* views)
{
    CType* targetType = target ? target->getCType() : nullptr;
    void* record = target ? target->record() : nullptr;
    if (!targetType || !record)
        return false;
    for (uint32_t i = 0; i < rules.size(); ++i) {
        const SetRule& r = rules.at(i);
        Slot* from = r.source && own ? own->slot(r.source) : nullptr;
        Slot* to = r.target ? targetType->slot(r.target) : nullptr;
        if (!to) {
            cout << "set rule target " << orEmpty(r.target) << " not found" << endl;
            descriptorAssert("gen/slots", 11454);
            return false;
        }
        // A presave rule first commits the source field's view, so that the conversion sees what
        // the user has typed and not the stored value. A hidden view is neither checked nor
        // committed, and an invalid one ends the run after its error text, if it has one, is
        // shown.
        if (r.presave) {
            IView* view = from && views && from->index >= 0 ? views->at((uint32_t)from->index) : nullptr;
            if (!view) {
                descriptorAssert("gen/slots", from ? 11460 : 11457);
                return false;
            }
            if (view->isVisible()) {
                if (!view->isValid()) {
                    string caption, message;
                    view->errorText(caption, message);
                    if (message.length())
                        errorDisplay()->showErrorText(caption, message);
                    return false;
                }
                view->commit();
            }
        }
        r.conversion->convert(from, source, to, record);
    }
    return true;
}

// Finds what the link points at and fills it in. The result is the producer whose window open
// should show; null means an error that stops the link, or an action already carried out or asked
// about that needs no window.
Reference<IWindowProducer> SContextMenu::resolve(IObject* object, Views* views)
{
    IService* target = getService(group, service);
    if (!target) {
        cout << "ERROR: no service " << orEmpty(service) << "!" << endl;
        return nullptr;
    }
    if (!tab)
        return Reference<IWindowProducer>(target);
    DescriptorService* d = dynamic_cast<DescriptorService*>(target);
    CType* c = d ? d->findContainer(tab) : nullptr;
    if (!c) {
        cout << "ERROR: no ctype " << tab << "!" << endl;
        return nullptr;
    }
    Reference<IObject> found;
    if (idName) {
        Slot* idSlot = master ? master->slot(idName) : nullptr;
        // The id is read as four raw bytes below, so the slot must be a plain value of that size.
        if (!idSlot || idSlot->valueKind() != ValueKind::plain(4)) {
            descriptorAssert("gen/slots", 11431);
            return nullptr;
        }
        if (!object || !object->record())
            return nullptr;
        uint32_t id = 0;
        memcpy(&id, static_cast<const char*>(object->record()) + idSlot->offset, 4);
        found = c->findObject(id);
        if (!found)
            return nullptr;
    } else {
        // Without an id there are three steps: the container's default object, else, if rules need
        // something to write to, a new object, else the container's own producer.
        found = c->defaultObject();
        if (!found) {
            if (!rules.size())
                return Reference<IWindowProducer>(d->findProducer(tab));
            found = c->newObject();
            if (!found)
                return Reference<IWindowProducer>(d->findProducer(tab));
        }
    }
    if (rules.size()) {
        // Fields that no rule writes then hold their defaults and not values left from an earlier
        // use of the object.
        found->setToDefaults();
        if (!applySetRules(rules, master, object, found.get(), views))
            return nullptr;
    }
    IObjectOwner* owner = found->getOwner();
    if (!owner)
        return Reference<IWindowProducer>(found.get());
    IGenericMap* map = dynamic_cast<IGenericMap*>(owner);
    // Rules write straight to the record, so the map is told afterwards that the object changed.
    if ((rules.size() || idName) && map)
        map->notifyChanged(found.get());
    if (!autostart)
        return Reference<IWindowProducer>(found.get());
    // A query or an action is started and its window opens as well; a command or a map entry is
    // carried out and null is returned, so no window opens.
    if (ObjectQuery* q = dynamic_cast<ObjectQuery*>(owner)) {
        q->run(nullptr);
        return Reference<IWindowProducer>(found.get());
    }
    if (ObjectAction* a = dynamic_cast<ObjectAction*>(owner)) {
        a->start(nullptr);
        return Reference<IWindowProducer>(found.get());
    }
    if (IObjectCommand* command = dynamic_cast<IObjectCommand*>(owner)) {
        string question = command->getConfirmation();
        // A command with a question runs only on a yes. Without question boxes it does not run at
        // all.
        if (question.empty()) {
            command->run(nullptr);
            return nullptr;
        }
        const ContainerWindowMakers& m = containerWindowMakers();
        if (m.askQuestion) {
            Reference<IObjectCommand> hold(command);
            class Start : public EventListener {
            public:
                explicit Start(IObjectCommand* c) : c(c) {}
                void onEvent(IEvent*) override { c->run(nullptr); }

            private:
                Reference<IObjectCommand> c;
            };
            Reference<EventListener> start(new Start(command));
            m.askQuestion(found->getName(), question, start);
        }
        return nullptr;
    }
    if (map) {
        map->commit(found.get(), nullptr);
        return nullptr;
    }
    return Reference<IWindowProducer>(found.get());
}

void SContextMenu::open(IObject* object, Views* views, IWindow* window)
{
    Reference<IWindowProducer> p(resolve(object, views));
    if (p)
        openActionWindow(p.get());
    // Closes the window even when resolve returned null, as it does after running a command
    // without a window of its own.
    if (autoclose && window)
        closeActionWindow(window);
}

void SContextMenu::addToForm(Skin* skin, IViewHost* form, IObject* object, bool, Views& views)
{
    if (!visible(skin) || doset)
        return;
    if (!rules.size() && object && object->getOwner() && dynamic_cast<IGenericMap*>(object->getOwner()))
        return;
    IBase* bar = buttonBar(form);
    if (!bar)
        return;
    Reference<IBase> holdBar(bar);
    IWindow* window = castTo<IWindow>(form, CAST_WINDOW);
    // The views are passed on for presave rules alone, as applySetRules commits through them.
    int id = addButton(bar, -1, buttonText(this, skin),
                            new LinkListener(this, object, rules.hasPresave() ? &views : nullptr, window));
    IView* view = new ToolbarButtonView(bar, id);
    views.add(this, view);
    form->addView(text(name), view, string());
}

IView* SContextMenu::addToToolbar(Skin* skin, IObject* object, Views& views, IBase* holder, int id)
{
    if (!visible(skin) || doset)
        return nullptr;
    IBase* bar = buttonBar(holder);
    if (!bar)
        return nullptr;
    Reference<IBase> holdBar(bar);
    // A link without a name is a separator: it takes the place but has no view, so null is
    // returned.
    if (!name || !*name) {
        actionBars()->addTrailingSeparator(bar, id);
        return nullptr;
    }
    // No window is passed, so autoclose has no effect for links on a toolbar.
    id = addBarButton(bar, id, buttonText(this, skin),
                      new LinkListener(this, object, rules.hasPresave() ? &views : nullptr, nullptr));
    return new ToolbarButtonView(bar, id);
}

void SContextMenu::addToTable(Skin* skin, ITablePane* table)
{
    if (!table || !visible(skin))
        return;
    string label = buttonText(this, skin);
    // Rules need a source row, so such a link becomes a menu entry for the selected rows and gets
    // a bar button only with globalbutton. A link without rules gets just the bar button, which
    // opens it once with no object.
    if (rules.size()) {
        Reference<EventListener> entry(new LinkRowsListener(this, table));
        table->addMenuEntry(label, entry, true);
    }
    if (!globalButton && rules.size())
        return;
    IBase* bar = buttonBar(table);
    if (!bar)
        return;
    Reference<IBase> holdBar(bar);
    if (rules.size())
        addButton(bar, -1, label, new LinkRowsListener(this, table));
    else
        addButton(bar, -1, label, new LinkListener(this, nullptr, nullptr, castTo<IWindow>(table, CAST_WINDOW)));
}

Slot* makeContextMenuSlot(const JSNode* node)
{
    return readSlotOf<SContextMenu>(node);
}
