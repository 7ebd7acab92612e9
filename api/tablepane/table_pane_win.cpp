// The table pane: a table bound to an object map, with its toolbar, context menu,
// shortcuts, find box, status bar, map and category selectors, and its saved layout.
#include <string.h>

#include "api/tablepane/pane_logic.h"
#include "api/tablepane/table_pane.h"
#include "api/tablepane/window_opener.h"
#include "foundation/enum.h"
#include "foundation/stream.h"
#include "vuz/convertor/convertor.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/program_pictures.h"
#include "vuz/menu/menu.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/table.h"
#include "vuz/table/table_event.h"
#include "vuz/table/table_menu_hooks.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"

namespace {

// Serves as "nothing" in two places: the ID of an object that has none yet, and the value of a
// selector with no choice.
const uint32_t kNone = 0xFFFFFFFFu;
// Ored into a key code when Ctrl must be held, so kCtrl | 0x45 is the Ctrl+E that the context menu
// names.
const uint32_t kCtrl = 0x80000000u;

// makeToolbar recognises a separator by its null tooltip; the other two numbers are then unused.
struct ButtonSpec {
    int id;
    const char* tooltip;
    int bitmap;
    int greyed;
};

// The command buttons in toolbar order; a bitmap of 0 is a separator.
const ButtonSpec kButtons[] = {
    {PANE_ADD, "Add", 410, 430},         {PANE_REMOVE, "Remove", 411, 431}, {PANE_SEPARATOR_ADD, nullptr, 0, 0},
    {PANE_ENABLE, "Enable", 412, 432},   {PANE_DISABLE, "Disable", 413, 433},
    {PANE_SEPARATOR_ENABLE, nullptr, 0, 0}, {PANE_COMMENT, "Comment", 414, 434},
    {PANE_SEPARATOR_COMMENT, nullptr, 0, 0}, {PANE_FILTER, "Filter", 415, 0},
    {PANE_SEPARATOR_FILTER, nullptr, 0, 0}, {PANE_COPY, "Copy", 418, 436},    {PANE_PASTE, "Paste", 419, 0},
    {PANE_SEPARATOR_COPY, nullptr, 0, 0},
};

// Hidden until a map (or copy and paste hooks) says otherwise.
const int kHiddenAtFirst[] = {PANE_ADD,     PANE_REMOVE,          PANE_SEPARATOR_ADD,
                              PANE_ENABLE,  PANE_DISABLE,         PANE_SEPARATOR_ENABLE,
                              PANE_COMMENT, PANE_SEPARATOR_COMMENT, PANE_COPY,
                              PANE_PASTE,   PANE_SEPARATOR_COPY};

// The button travels with the shortcut and comes back to onShortcut as the value of the
// ShortcutEvent.
struct ShortcutSpec {
    uint32_t key;
    int button;  // 0: reload
};

const ShortcutSpec kShortcuts[] = {
    {45, PANE_ADD},     {46, PANE_REMOVE},          {107, PANE_ENABLE},        {kCtrl | 0x45, PANE_ENABLE},
    {109, PANE_DISABLE}, {kCtrl | 0x44, PANE_DISABLE}, {kCtrl | 0x4D, PANE_COMMENT}, {kCtrl | 0x2F, PANE_FILTER},
    {116, 0},
};

// The program's toolbar icons, loaded once. A build without those bitmaps shows the
// buttons' names instead.
IIcon* paneIcon(int bitmap, int greyed)
{
    // Shared by all panes and indexed by bitmap - 410, so bitmap 419 sits in slot 9. The greyed
    // picture is not part of the index: the first call for a bitmap decides it.
    static Reference<IIcon> icons[16];
    static bool tried[16];
    int slot = bitmap - 410;
    // Only bitmaps 410 to 425 have a slot. Another number gives null, which the callers treat like
    // a missing picture.
    if (slot < 0 || slot >= 16)
        return nullptr;
    // Kept apart from the icon itself, so a picture that failed to load is not asked for again at
    // each new pane.
    if (!tried[slot]) {
        tried[slot] = true;
        icons[slot] = loadProgramPicture(bitmap, greyed);
    }
    // The caller gets a borrowed pointer; the static array keeps the reference.
    return icons[slot].get();
}

// Null in, null out, and null too for a row that is not an IObject, so callers need just one test.
IObject* objectOf(IBase* b)
{
    return b ? dynamic_cast<IObject*>(b) : nullptr;
}

// Changes the record in place and tells nobody; setEnabled submits the object afterwards. Without
// a packer the record stays as it was.
void setEnabledFlag(IObject* o, bool enabled)
{
    unsigned char v = enabled ? 1 : 0;
    if (IPacker* p = o->getPacker())
        p->setValue(OBJ_VALUE_ENABLED, o->record(), &v);
}

// Lets two plain functions stand in for an ICategorizer. Without an accept function every object
// passes; without an initialise function a new object is left untouched.
class FunctionCategorizer : public ICategorizer {
public:
    FunctionCategorizer(CategoryAccept a, CategoryInitialise i) : acceptFn(a), initialiseFn(i) {}
    bool accept(IObject* o, IEnum* e, uint32_t* v) override { return acceptFn ? acceptFn(o, e, v) : true; }
    void initialise(IObject* o, IEnum* e, uint32_t* v) override
    {
        if (initialiseFn)
            initialiseFn(o, e, v);
    }

private:
    CategoryAccept acceptFn;
    CategoryInitialise initialiseFn;
};

// One status field bound to a value of an object: shown at once and again on every
// event its owner reports about the object.
class StatusBinding : public IBase {
public:
    // The names in the initialisers are the parameters, not the members. Without an object or an
    // owner there is no listener, so the text is not renewed by events.
    StatusBinding(IStatusBar* bar, int32_t key, IObject* object, const member& field, IConvertor* convertor,
                  bool hideUnset)
        : bar(bar), key(key), object(object), owner(object ? object->getOwner() : nullptr), field(field),
          convertor(convertor), hideUnset(hideUnset)
    {
        listener = createListener(this, &StatusBinding::onEvent);
        if (owner && object)
            owner->addObjectListener(object, listener);
        show();
    }
    // Undoes the registration with the owner taken at construction, which the reference has kept
    // alive. Dropping the binding is therefore enough to end its updates.
    ~StatusBinding() override
    {
        if (owner && object)
            owner->removeObjectListener(object, listener);
    }

private:
    void onEvent(IEvent*) { show(); }
    // Renders the field from the object's current record. If hideUnset is on and the convertor
    // calls the value unset, the field becomes blank instead of showing a default.
    void show()
    {
        if (!bar || !object || !convertor)
            return;
        // The member describes the field by its byte offset, so it must belong to the record type
        // of this very object.
        const void* value = static_cast<const char*>(object->record()) + field.offset;
        bar->setText(key, hideUnset && !convertor->isSet(value) ? string() : convertor->format(value));
    }

    Reference<IStatusBar> bar;
    int32_t key;
    Reference<IObject> object;
    Reference<IObjectOwner> owner;
    member field;
    Reference<IConvertor> convertor;
    bool hideUnset;
    Reference<EventListener> listener;
};

}  // namespace

// Commands arrive by three roads. Toolbar clicks go to onToolbar, keys pass through onShortcut and
// then click the matching button, and menu choices reach onMenuCommand; all end in the same
// helpers working on the table's selection. The current map is replaced only through setMap, which
// also moves the listeners and adapts the buttons. The pane holds a reference to itself until its
// window is destroyed, so handlers that may end it take a further one first.
class TablePane : public ITablePane, public IPersistent, public ITableMenuHooks {
public:
    TablePane(bool editable, bool compact);
    ~TablePane() override;
    void* cast(unsigned id) override;

    int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title, bool visible,
                      IBase* filter, bool pinned) override
    {
        return table->addColumn(renderer, name, width, title, visible, filter, pinned);
    }
    int32_t addFilterColumn(const string& name, IBase* filter) override { return table->addColumn(name, filter); }
    void setColumnVisible(uint32_t userIndex, bool visible) override { table->setColumnVisible(userIndex, visible); }
    void setColumnVisible(const string& name, bool visible) override { table->setColumnVisible(name, visible); }
    void setCategoryFilter(ICategorizer* categorizer, IEnum* categories) override;
    void setCategoryFunctions(CategoryAccept accept, CategoryInitialise initialise, IEnum* categories) override
    {
        Reference<ICategorizer> c(new FunctionCategorizer(accept, initialise));
        setCategoryFilter(c, categories);
    }
    // Inserting before rightGroup keeps the selectors and the find box last in the row. A null
    // window is ignored.
    void addToTopRow(IWindow* window) override
    {
        if (window)
            topRow->addBefore(window, rightGroup);
    }
    void setMargins(const Insets& margins) override { surrounded->setInsets(margins); }
    void setMap(IGenericMap* map) override;
    void addSource(IBase* source) override { table->addSource(source); }
    void setMapSelector(ISubMapSource* maps, IEnum* parents) override;
    void addMapSource(ISubMapSource* maps) override;
    IGenericMap* getMap() override { return map; }
    ITable* getTable() override { return table; }
    void setHierarchy(bool on) override { table->setHierarchy(on); }
    void addFreezeButton() override;
    // Only the reference changes: the window is not placed in the top row here, and null leaves
    // the pane without a toolbar, which the other methods allow for.
    void setToolbar(IWindow* t) override { toolbar = t ? castTo<IToolbar>(t, CAST_TOOLBAR) : nullptr; }
    // The position in extras becomes the menu id, PANE_MENU_EXTRA plus the index, so entries must
    // not be reordered while a menu is open.
    void addMenuEntry(const string& name, EventListener* listener, bool needsObject) override
    {
        extras.push_back(Extra{name, listener, needsObject});
    }
    void addStatusField(IObject* object, const member& field, IConvertor* convertor, bool hideUnset,
                        int32_t width) override;
    void setCopyHooks(ICopyHooks* hooks) override;
    void setPasteHooks(IPasteHooks* hooks) override;
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;
    // The context menu reads both flags whenever it is filled, so only the toolbar needs
    // refreshing here.
    void setEditable(bool editAllowed, bool removeAllowed) override
    {
        editOk = editAllowed;
        removeOk = removeAllowed;
        if (editable)
            updateButtons();
    }

    // ITableMenuHooks
    void addItems(TableEvent* event, IMenu* menu) override { fillMenu(event, menu); }
    void itemChosen(TableEvent* event, int id) override { onMenuCommand(event, id); }
    void fillMenu(TableEvent* event, IMenu* menu);
    void onMenuCommand(TableEvent* event, int id);

private:
    // With needsObject set, fillMenu leaves the entry out when the menu was opened over no object.
    struct Extra {
        string name;
        Reference<EventListener> listener;
        bool needsObject;
    };

    void makeToolbar();
    void relayout() { surrounded->relayout(); }
    void updateButtons();
    // Asks about the current map, so setMap must have stored the new one first. No map or no
    // packer counts as "no such field".
    bool packerHas(uint32_t value)
    {
        IPacker* p = map ? map->getPacker() : nullptr;
        return p && p->hasField(value);
    }
    void addCommand(uint32_t kind);
    void removeSelected();
    void setEnabled(bool enabled, const std::vector<uint32_t>& ids);
    void commentFirst();
    IComboBox* addCombo(IEnum* e, EventListener* listener);
    void selectMapOf(uint32_t parent);

    void onToolbar(IEvent* e);
    void onShortcut(IEvent* e);
    void onSelection(IEvent*) { updateButtons(); }
    void onPolicies(IEvent*)
    {
        hookMoves();
        updateButtons();
    }
    // Row drags move objects in an ordered map whose router allows moves; the policies
    // may arrive after the map was set.
    void hookMoves()
    {
        // Called from setMap and again at each policy change; movesHooked limits it to one
        // registration. The listener is not taken off with the map, as onMove works on whichever
        // map is current.
        if (!movesHooked && map && map->isOrdered() && map->isMoveObjEnabled()) {
            table->setMoveListener(moveListener);
            movesHooked = true;
        }
    }
    void onStatus(IEvent* e);
    void onActivate(IEvent* e);
    void onMove(IEvent* e);
    void onMapCombo(IEvent*);
    void onCategoryCombo(IEvent*);
    void onCategoriesChanged(IEvent*);
    void onFreeze(IEvent*);
    void onDestroyed(IEvent*);
    static bool categoryRow(IBase* object, void* pane, void*);

    // editable and compact are fixed at construction and shape the window; editOk and removeOk may
    // change later and only govern which commands are offered.
    unsigned char editable, compact, editOk, removeOk;
    bool movesHooked = false;
    Reference<ISurroundedPane> surrounded;
    Reference<IFlowPane> topRow;
    Reference<IFlowPane> rightGroup;
    Reference<IToolbar> toolbar;
    Reference<IWindow> findBox;
    Reference<IStatusBar> statusBar;
    Reference<TableWindow> table;
    Reference<IWindow> mapCombo;
    Reference<IWindow> categoryCombo;
    Reference<IGenericMap> map;
    Reference<ICategorizer> categorizer;
    // Handed by address to the categorizer, both to test rows and to prepare new objects, so it
    // must be up to date before the table is refreshed.
    uint32_t category;
    Reference<IEnum> categories;
    // Has a meaning only while waitingForCategory is true.
    uint32_t pendingCategory;
    // True just while categoriesListener is registered with the change source of categories.
    // Adding and removing that listener must go together with this flag.
    bool waitingForCategory;
    Reference<EventListener> categoriesListener;
    Reference<EventListener> policyListener, statusListener, mapComboListener, categoryComboListener;
    Reference<EventListener> selectionListener, toolbarListener, shortcutListener, activateListener, moveListener;
    Reference<EventListener> destroyListener;
    // selectMapOf takes the pane's map from the first entry and adds the maps of the others as
    // further row sources.
    std::vector<Reference<ISubMapSource>> mapSources;
    // Its size is the key of the next status field, so entries are appended and none is removed
    // singly.
    std::vector<Reference<IBase>> statusFields;
    std::vector<Extra> extras;
    // The index of a kind links the Add button's menu, the context submenu and addCommand; all
    // three rely on the order listed by the factory.
    vector<IObjectFactory::Subtype> addKinds;
};

// The parameters hide the members of the same name in the body, with equal values. The listeners
// come first because the windows and the map are given them later.
TablePane::TablePane(bool editable, bool compact)
    : editable(editable), compact(compact), editOk(1), removeOk(1), category(0), pendingCategory(0),
      waitingForCategory(false)
{
    // Balanced by the release at the end of onDestroyed. Without it a caller that drops its
    // reference would delete the pane under a living window.
    retain();  // until the pane's window goes
    policyListener = createListener(this, &TablePane::onPolicies);
    statusListener = createListener(this, &TablePane::onStatus);
    selectionListener = createListener(this, &TablePane::onSelection);
    toolbarListener = createListener(this, &TablePane::onToolbar);
    shortcutListener = createListener(this, &TablePane::onShortcut);
    activateListener = createListener(this, &TablePane::onActivate);
    moveListener = createListener(this, &TablePane::onMove);
    destroyListener = createListener(this, &TablePane::onDestroyed);
    categoriesListener = createListener(this, &TablePane::onCategoriesChanged);

    surrounded = createSurroundedPane(0, 0);
    // The strip above the table centres its parts: they share no text line, and the
    // blank filler before the find box would put a shared baseline at the strip's
    // foot, pushing the buttons down into the table's header.
    topRow = createFlowPane(6, false, true);
    rightGroup = createFlowPane(6, true, true);
    surrounded->addDestroyListener(destroyListener);
    table = createTable(false);
    surrounded->setCenter(table);
    table->setActivateListener(activateListener, false);
    table->addSelectionListener(selectionListener);
    table->setMenuHooks(this);
    // Only a compact pane without editing goes without a toolbar; such a pane has a null toolbar
    // from here on.
    if (editable || !compact)
        makeToolbar();
    rightGroup->add(new IWindow());
    if (!compact) {
        findBox = createTextEdit(false, false, false);
        rightGroup->add(findBox);
        table->setFindBox(findBox);
    }
    topRow->add(rightGroup);
    surrounded->setTop(topRow);
    if (!compact) {
        statusBar = createStatusBar();
        statusBar->addField(0);
        statusBar->setWeight(0, 10);
        surrounded->setBottom(statusBar);
        Reference<IStatusText> counts(createStatusText(statusBar, 0));
        table->setStatusText(counts);
        // The empty entry makes the first field added later take key 1 instead of colliding with
        // key 0.
        statusFields.push_back(nullptr);  // stands for the counts field
    }
}

TablePane::~TablePane()
{}

// Each interface of the pane needs its own static_cast: with several bases their addresses differ,
// and a void* cannot be adjusted afterwards. Ids not handled here go to the surrounding pane,
// which is the actual window. The toolbar and status bar may be null.
void* TablePane::cast(unsigned id)
{
    switch (id) {
    case CAST_TABLE_PANE:
        return static_cast<ITablePane*>(this);
    case CAST_TOOLBAR:
        return toolbar.get();
    case CAST_STATUS_BAR:
        return statusBar.get();
    case CAST_TABLE:
        return static_cast<ITable*>(table.get());
    case CAST_PERSISTENT:
        return static_cast<IPersistent*>(this);
    default:
        return surrounded ? surrounded->cast(id) : nullptr;
    }
}

void TablePane::makeToolbar()
{
    toolbar = createToolbar(false);
    if (editable) {
        for (const ButtonSpec& b : kButtons) {
            // A separator ends its turn here, so it gets neither an icon nor a listener.
            if (!b.tooltip) {
                toolbar->addSeparator(b.id);
                continue;
            }
            if (IIcon* icon = paneIcon(b.bitmap, b.greyed))
                toolbar->addButton(b.id, icon, string(b.tooltip));
            else
                toolbar->addButton(b.id, string(b.tooltip), nullptr, string(b.tooltip));
            toolbar->setListener(b.id, toolbarListener);
        }
        // Comes after the loop because the buttons must exist before they can be hidden. Filter is
        // not in the list and stays visible.
        for (int id : kHiddenAtFirst)
            toolbar->setButtonVisible(id, false);
        // The shortcuts belong to editable panes only. They are bound to the table and come back
        // through onShortcut.
        for (const ShortcutSpec& s : kShortcuts)
            table->addShortcut(s.key, shortcutListener, s.button);
    } else {
        // Only Filter and its separator: a pane that shows without editing.
        if (IIcon* icon = paneIcon(415, 0))
            toolbar->addButton(PANE_FILTER, icon, string("Filter"));
        else
            toolbar->addButton(PANE_FILTER, string("Filter"), nullptr, string("Filter"));
        toolbar->setListener(PANE_FILTER, toolbarListener);
        toolbar->addSeparator(PANE_SEPARATOR_FILTER);
    }
    // Both branches have added Filter by now. Its checked state is what onToolbar reads to show or
    // hide the filter bar.
    toolbar->setCheckable(PANE_FILTER);
    topRow->add(toolbar);
}

// ---- the map ------------------------------------------------------------------------------

void TablePane::setMap(IGenericMap* m)
{
    // Keeps the pane alive to the end of the method, whatever the calls to the map and table set
    // off.
    Reference<TablePane> self(this);
    // Holds the new map before the old one is let go, which matters when only the old one kept it
    // alive.
    Reference<IGenericMap> keep(m);
    // The listeners leave the old map while it is still known. Setting the same map twice thus
    // does not register them twice.
    if (map) {
        map->removePolicyListener(policyListener);
        map->removeStatusListener(statusListener);
    }
    map = m;
    table->setSource(m);
    // The kinds of the old map would otherwise be offered for the new one, and with no map the
    // list must be empty.
    addKinds.clear();
    if (m) {
        table->logFirstRows();
        m->addPolicyListener(policyListener);
        m->addStatusListener(statusListener);
        if (m->isOrdered()) {
            table->setStrictOrder(true);
            hookMoves();
        }
        if (IObjectFactory* f = m->getFactory())
            f->listSubtypes(addKinds);
    }
    if (editable && toolbar) {
        if (m) {
            bool add = m->isAddObjEnabled(), remove = m->isRemoveObjEnabled();
            toolbar->setButtonVisible(PANE_ADD, add);
            toolbar->setButtonVisible(PANE_REMOVE, remove);
            // The separator shows if at least one of the two buttons before it does.
            toolbar->setButtonVisible(PANE_SEPARATOR_ADD, add || remove);
            if (addKinds.size()) {
                Reference<IMenu> kinds(createPopupMenu());
                // Menu ids start at 1, so the first kind has id 1 and index 0; onToolbar subtracts
                // the 1 again.
                for (uint32_t i = 0; i < addKinds.size(); i++)
                    kinds->addItem(static_cast<int>(i + 1), addKinds[i].name, false);
                toolbar->setButtonMenu(PANE_ADD, kinds);
            } else {
                toolbar->setButtonMenu(PANE_ADD, nullptr);
            }
            // Enable and Disable need the field in the packer and a map that does not skip
            // defaults. The comment button follows the same pattern.
            bool flags = packerHas(OBJ_VALUE_ENABLED) && !m->skipsDefaults();
            toolbar->setButtonVisible(PANE_ENABLE, flags);
            toolbar->setButtonVisible(PANE_DISABLE, flags);
            toolbar->setButtonVisible(PANE_SEPARATOR_ENABLE, flags);
            bool comments = packerHas(OBJ_VALUE_COMMENT);
            toolbar->setButtonVisible(PANE_COMMENT, comments && !m->skipsDefaults());
            toolbar->setButtonVisible(PANE_SEPARATOR_COMMENT, comments && !m->skipsDefaults());
        } else {
            // Copy and Paste are left alone because their visibility depends on the hooks, not on
            // the map.
            for (int id : kHiddenAtFirst)
                if (id != PANE_COPY && id != PANE_PASTE && id != PANE_SEPARATOR_COPY)
                    toolbar->setButtonVisible(id, false);
        }
    }
    if (m && packerHas(OBJ_VALUE_COMMENT))
        table->enableComments(true);
    else if (!m && editable)
        table->enableComments(false);
    // Needed after the visibility changes above, so that the row above the table is arranged for
    // the buttons now shown.
    relayout();
    updateButtons();
    if (m) {
        // A prototype tells how many flags a row can carry.
        Reference<IObject> prototype(m->createObject(nv::message(), kNone));
        // The object is only counted and then dropped; it is not handed to the map. If the map
        // creates none, the flag column keeps its width.
        if (prototype) {
            vector<IFlag*> flags;
            prototype->getFlags(flags);
            table->setFlagColumnWidth(static_cast<int32_t>(flags.size()));
        }
    }
}

// Runs on each selection, policy, map or setEditable change. It only greys buttons; whether they
// are visible was settled in setMap and by the hooks. Paste and Filter are not touched.
void TablePane::updateButtons()
{
    if (!editable || !toolbar)
        return;
    std::vector<uint32_t> ids;
    // With no map or no selection the list stays empty, and paneButtonStates decides from that.
    if (map && table->hasSelection())
        table->getSelection(ids);
    PaneButtonStates s = paneButtonStates(map, ids, editOk != 0, removeOk != 0);
    toolbar->setButtonEnabled(PANE_ADD, s.add);
    toolbar->setButtonEnabled(PANE_REMOVE, s.remove);
    toolbar->setButtonEnabled(PANE_ENABLE, s.enable);
    // Shares one state with Enable: the choice between the two does not look at whether the
    // selected rows are already enabled.
    toolbar->setButtonEnabled(PANE_DISABLE, s.enable);
    toolbar->setButtonEnabled(PANE_COMMENT, s.comment);
    toolbar->setButtonEnabled(PANE_COPY, s.copy);
}

// ---- commands -----------------------------------------------------------------------------

void TablePane::addCommand(uint32_t kind)
{
    if (!map)
        return;
    // A listed kind is made by the factory and must be given its owner and the "none" ID by hand.
    // An index outside the list falls through to the map's own createObject.
    Reference<IObject> o;
    IObjectFactory* f = map->getFactory();
    if (f && kind < addKinds.size()) {
        o = f->createByKey(addKinds[kind].key);
        if (o) {
            o->setOwner(map);
            o->setID(kNone);
        }
    } else {
        o = map->createObject(nv::message(), kNone);
    }
    if (!o)
        return;
    // Done before the window opens, so the user already sees what the chosen category put into the
    // new object.
    if (categorizer)
        categorizer->initialise(o, categories, &category);
    // The new object is only shown for editing here; this method does not submit it to the map.
    openProducerWindow(o, nullptr);
}

void TablePane::removeSelected()
{
    if (!map)
        return;
    // Keeps this map for the whole run, even if a removal leads to the pane being given another
    // one.
    Reference<IGenericMap> m(map);
    // Both lists are taken before anything is removed, since removing rows can change the
    // selection.
    std::vector<uint32_t> ids, extra;
    table->getSelection(ids);
    table->getExtraIds(extra);
    for (uint32_t id : ids)
        if (IObject* o = m->findObject(id))
            m->remove(o, nullptr);
    // Rows whose comment alone was selected lose the comment.
    for (uint32_t id : extra) {
        // An object may be in both lists, and its removal has already been asked for. With ids {3,
        // 5} and extra {5, 8}, objects 3 and 5 are removed and only 8 loses its comment.
        bool selected = false;
        for (uint32_t s : ids)
            selected = selected || s == id;
        IObject* o = selected ? nullptr : m->findObject(id);
        // Objects that are gone and dynamic ones are passed over; the latter are not edited from
        // this pane.
        if (!o || isDynamicObject(o))
            continue;
        string empty;
        if (IPacker* p = o->getPacker())
            p->setValue(OBJ_VALUE_COMMENT, o->record(), &empty);
        // The record was changed locally just before; submit hands the change to the map.
        m->submit(o, nullptr);
    }
}

// Works on a copy of the selection taken by the caller, so rows that change while submitting do
// not disturb the loop. Ids no longer in the map and dynamic objects are skipped.
void TablePane::setEnabled(bool enabled, const std::vector<uint32_t>& ids)
{
    if (!map)
        return;
    Reference<IGenericMap> m(map);
    for (uint32_t id : ids) {
        Reference<IObject> o(m->findObject(id));
        if (!o || isDynamicObject(o))
            continue;
        setEnabledFlag(o, enabled);
        m->submit(o, nullptr);
    }
}

// Opens one comment window even if many rows are selected. The first selected object goes first;
// only with none selected does a row selected by its comment alone count.
void TablePane::commentFirst()
{
    if (!map)
        return;
    std::vector<uint32_t> ids;
    table->getSelection(ids);
    if (ids.empty())
        table->getExtraIds(ids);
    if (ids.empty())
        return;
    if (IObject* o = map->findObject(ids[0]))
        openCommentWindow(o);
}

void TablePane::onToolbar(IEvent* e)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
    if (!te)
        return;
    // A command may close the window and with it end the pane; this reference keeps the members
    // valid until the switch is left.
    Reference<TablePane> self(this);
    std::vector<uint32_t> ids;
    switch (static_cast<int>(te->getId())) {
    case PANE_ADD:
        // Turns the 1-based menu id into an index: 2 becomes 1. A value of 0 wraps to 0xFFFFFFFF,
        // which is beyond every list, so addCommand lets the map create the object.
        addCommand(static_cast<uint32_t>(te->getValue()) - 1);
        break;
    case PANE_REMOVE:
        removeSelected();
        break;
    case PANE_ENABLE:
    case PANE_DISABLE:
        table->getSelection(ids);
        setEnabled(te->getId() == PANE_ENABLE, ids);
        break;
    case PANE_COMMENT:
        commentFirst();
        break;
    case PANE_FILTER:
        // Follows the button's state instead of flipping the bar, so button and bar cannot drift
        // apart when the event repeats.
        table->showFilterBar(toolbar && toolbar->isChecked(PANE_FILTER));
        break;
    case PANE_COPY:
        table->copy();
        break;
    case PANE_PASTE:
        table->paste();
        break;
    default:
        break;
    }
}

void TablePane::onShortcut(IEvent* e)
{
    ShortcutEvent* se = dynamic_cast<ShortcutEvent*>(e);
    if (!se)
        return;
    Reference<TablePane> self(this);
    int button = se->getValue();
    // Reload has no button, so it is handled before the toolbar is required.
    if (button == 0) {
        if (map)
            map->loadAll(0);
        return;
    }
    if (!toolbar)
        return;
    if (button == PANE_FILTER) {
        // A key press toggles the button as a click on it would.
        IWindow* b = toolbar->getButton(PANE_FILTER);
        // A hidden Filter button makes the key do nothing.
        if (!b || !toolbar->isButtonVisible(PANE_FILTER))
            return;
        // Must come before the click, because onToolbar reads the checked state to decide whether
        // the bar is shown.
        toolbar->setChecked(PANE_FILTER, !toolbar->isChecked(PANE_FILTER));
    }
    // Going through the button gives keys the same path as the mouse, with onToolbar as the single
    // place that runs the command.
    toolbar->click(button);
}

// When the map reports too many objects, the filter bar opens so that the user can narrow the
// request. Other status events, panes without editing and tables without a column filter are left
// alone.
void TablePane::onStatus(IEvent* e)
{
    MapEvent* me = dynamic_cast<MapEvent*>(e);
    if (!me || me->getID() != ERROR_TOOMUCH || !editable || !table->hasColumnFilter())
        return;
    table->showFilterBar(true);
    // The bar was opened without a click, so the button has to be brought in step; otherwise the
    // next click would ask for the bar again.
    if (toolbar)
        toolbar->setChecked(PANE_FILTER, true);
}

// Opens the object's window in any pane, editable or not. Rows that carry no object are ignored.
void TablePane::onActivate(IEvent* e)
{
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    IObject* o = te ? objectOf(te->getObject()) : nullptr;
    if (o)
        openProducerWindow(o, nullptr);
}

void TablePane::onMove(IEvent* e)
{
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    if (!te || !map)
        return;
    Reference<IGenericMap> m(map);
    std::vector<uint32_t> dragged;
    // Row order, not the order of clicking, is what planRowMoves is given, so the plan can follow
    // what the user sees.
    table->getSelectionInRowOrder(dragged);
    ITableSource* order = castTo<ITableSource>(m, CAST_ROW_SOURCE);
    Reference<IBase> holdOrder(order);
    uint32_t target = static_cast<uint32_t>(te->getTarget());
    // The plan is worked out once, before the first move, so its steps refer to the order at the
    // time of the drop. In each pair the first part is the object to move and the second the
    // destination passed to the map. Objects that have vanished are skipped.
    for (auto& mv : planRowMoves(m, order, dragged, target))
        if (IObject* o = m->findObject(mv.first))
            m->move(o, mv.second, nullptr);
}

// ---- context menu -------------------------------------------------------------------------

void TablePane::fillMenu(TableEvent* event, IMenu* menu)
{
    if (!menu)
        return;
    // Null when the menu was opened away from any object; the entries that act on a row are then
    // left out.
    IObject* under = event ? objectOf(event->getObject()) : nullptr;
    // Separators are put in only when a group really has an item to show, so absent groups leave
    // no doubled or trailing line. Starting with true parts the first group from anything already
    // in the menu. With Select All and Remove but no Add, the result is separator, Select All,
    // separator, Remove.
    bool separatorDue = true;
    auto group = [&]() {
        if (separatorDue)
            menu->addSeparator(0);
        separatorDue = false;
    };
    // A map that skips defaults gets none of the standard entries, only the extra ones below.
    if (map && !map->skipsDefaults()) {
        // Select All is offered only where some command could use the selection.
        if (editOk && (map->isRemoveObjGranted() || packerHas(OBJ_VALUE_ENABLED) || packerHas(OBJ_VALUE_COMMENT))) {
            group();
            menu->addItem(PANE_MENU_SELECT_ALL, string("Select All\tCtrl+A"), false);
            separatorDue = true;
        }
        if (map->isAddObjGranted() && editOk) {
            group();
            if (addKinds.empty()) {
                menu->addItem(PANE_MENU_ADD, string("Add\tINS"), false);
            } else {
                Reference<IMenu> sub(createPopupMenu());
                // The index is coded into the id, and onMenuCommand subtracts PANE_MENU_ADD_KIND
                // to get it back.
                for (uint32_t i = 0; i < addKinds.size(); i++)
                    sub->addItem(PANE_MENU_ADD_KIND + static_cast<int>(i), addKinds[i].name, false);
                menu->addItem(PANE_MENU_ADD, string("Add"), sub.get());
            }
            separatorDue = true;
        }
        if (under && map->isRemoveObjGranted() && removeOk) {
            group();
            menu->addItem(PANE_MENU_REMOVE, string("Remove\tDEL"), false);
            separatorDue = true;
        }
        // Dynamic objects can still be removed above, but not enabled, disabled or commented.
        bool changeable = under && !isDynamicObject(under) && editOk;
        if (changeable && packerHas(OBJ_VALUE_ENABLED)) {
            group();
            menu->addItem(PANE_MENU_ENABLE, string("Enable\tCtrl+E"), false);
            menu->addItem(PANE_MENU_DISABLE, string("Disable\tCtrl+D"), false);
            separatorDue = true;
        }
        if (changeable && packerHas(OBJ_VALUE_COMMENT)) {
            group();
            menu->addItem(PANE_MENU_COMMENT, string("Comment\tCtrl+M"), false);
            separatorDue = true;
        }
    }
    // The id comes from the position in extras, also when entries before it were left out. If
    // entries 0 and 2 are shown, their ids are PANE_MENU_EXTRA + 0 and + 2.
    for (uint32_t i = 0; i < extras.size(); i++) {
        if (extras[i].needsObject && !under)
            continue;
        // separatorDue is not set again in this loop, so all extra entries share one separator.
        group();
        menu->addItem(PANE_MENU_EXTRA + static_cast<int>(i), extras[i].name, false);
    }
}

void TablePane::onMenuCommand(TableEvent* event, int id)
{
    Reference<TablePane> self(this);
    IObject* under = event ? objectOf(event->getObject()) : nullptr;
    std::vector<uint32_t> ids;
    if (id == PANE_MENU_SELECT_ALL) {
        table->selectAll();
    } else if (id == PANE_MENU_ADD) {
        // The plain Add entry exists only when there are no kinds, so index 0 is out of range and
        // the map creates the object.
        addCommand(0);
    } else if (id >= PANE_MENU_ADD_KIND && id < PANE_MENU_EXTRA) {
        addCommand(static_cast<uint32_t>(id - PANE_MENU_ADD_KIND));
    } else if (id == PANE_MENU_REMOVE) {
        removeSelected();
    } else if (id == PANE_MENU_ENABLE || id == PANE_MENU_DISABLE) {
        // The object under the pointer is only a condition here; the command then applies to the
        // whole selection.
        if (!under)
            return;
        table->getSelection(ids);
        setEnabled(id == PANE_MENU_ENABLE, ids);
    } else if (id == PANE_MENU_COMMENT) {
        // Unlike the toolbar button, this comments the object under the pointer, not the first
        // selected one.
        if (under)
            openCommentWindow(under);
    } else if (id >= PANE_MENU_EXTRA && static_cast<uint32_t>(id - PANE_MENU_EXTRA) < extras.size()) {
        // Holds the listener through its own call, in case that call alters the entries.
        Reference<EventListener> l(extras[id - PANE_MENU_EXTRA].listener);
        if (l)
            l->onEvent(event);
    }
}

// ---- selectors ----------------------------------------------------------------------------

IComboBox* TablePane::addCombo(IEnum* e, EventListener* listener)
{
    // The window is added to the row even if it does not answer as a combo box; the caller then
    // gets null and must do without it.
    IWindow* w = createComboBox(e, false);
    IComboBox* box = castTo<IComboBox>(w, CAST_COMBO_BOX);
    if (box) {
        box->setGrowOnAdd(true);
        box->setKeepValid(true);
        box->addChangeListener(listener);
    }
    rightGroup->add(w);
    relayout();
    return box;
}

void TablePane::setMapSelector(ISubMapSource* maps, IEnum* parents)
{
    Reference<TablePane> self(this);
    // Clears the pane until a parent is chosen, so no rows of an earlier map remain under the new
    // selector.
    setMap(nullptr);
    if (maps)
        mapSources.push_back(maps);
    mapComboListener = createListener(this, &TablePane::onMapCombo);
    IComboBox* box = addCombo(parents, mapComboListener);
    mapCombo = box;
    // If the box already shows a parent, its map is loaded at once. Otherwise the pane stays empty
    // until the box reports a change.
    if (box && box->getValue() != kNone)
        onMapCombo(nullptr);
}

void TablePane::selectMapOf(uint32_t parent)
{
    // The first source alone decides the map; no parent or no source means no map.
    IGenericMap* m = parent != kNone && !mapSources.empty() ? mapSources[0]->getMap(parent) : nullptr;
    // The box tells again what it already told (a relayout, a repeated choice): the
    // table keeps its rows.
    if (m && m == map.get())
        return;
    if (!m) {
        setMap(nullptr);
        return;
    }
    // setMap gives the table a new main source, so the further sources have to be added after it.
    setMap(m);
    for (size_t i = 1; i < mapSources.size(); i++)
        table->addSource(mapSources[i]->getMap(parent));
}

// Reads the box instead of the event, which is why setMapSelector and load can call it with null.
void TablePane::onMapCombo(IEvent*)
{
    Reference<TablePane> self(this);
    IComboBox* box = castTo<IComboBox>(mapCombo, CAST_COMBO_BOX);
    selectMapOf(box ? box->getValue() : kNone);
}

void TablePane::addMapSource(ISubMapSource* maps)
{
    if (!maps)
        return;
    // Remembered so that selectMapOf can add this source's map again whenever another parent is
    // chosen.
    mapSources.push_back(maps);
    if (map)
        table->addSource(maps->getMap(map->getParentValue()));
    else
        table->addSource(nullptr);
}

// The row filter called by the table, with the pane passed as a plain pointer. Rows pass if there
// is no categorizer or if they carry no object.
bool TablePane::categoryRow(IBase* object, void* pane, void*)
{
    TablePane* p = static_cast<TablePane*>(pane);
    IObject* o = objectOf(object);
    return !p->categorizer || !o || p->categorizer->accept(o, p->categories, &p->category);
}

void TablePane::setCategoryFilter(ICategorizer* c, IEnum* e)
{
    Reference<TablePane> self(this);
    categorizer = c;
    // The listener must be withdrawn while the old enumeration is still at hand, since its source
    // can be reached only through it.
    if (categories && waitingForCategory)
        if (IEventSource* s = categories->changeSource())
            s->removeListener(categoriesListener);
    waitingForCategory = false;
    categories = e;
    // The first value is the starting choice: for {7, 9} it is 7. Without an enumeration or with
    // an empty one it stays 0.
    category = 0;
    if (e) {
        vector<unsigned int> values;
        e->values(values);
        if (values.size())
            category = values[0];
    }
    table->setRowFilter(&TablePane::categoryRow, this, nullptr);
    categoryComboListener = createListener(this, &TablePane::onCategoryCombo);
    IComboBox* box = addCombo(e, categoryComboListener);
    categoryCombo = box;
    // Shows the same category that the filter already uses, whatever the box had picked by itself.
    if (box)
        box->setValue(category);
    table->refresh();
}

void TablePane::onCategoryCombo(IEvent*)
{
    IComboBox* box = castTo<IComboBox>(categoryCombo, CAST_COMBO_BOX);
    uint32_t v = box ? box->getValue() : kNone;
    // kNone is a choice of its own in some category lists (a filter's "all"):
    // only where it is none of the choices does it mean the first one.
    bool listed = false;
    if (v == kNone && categories) {
        vector<unsigned int> values;
        categories->values(values);
        for (unsigned int c : values)
            listed = listed || c == kNone;
    }
    // If the box gives kNone and the list contains it, category becomes kNone; if the list does
    // not contain it, category becomes 0.
    category = v == kNone && !listed ? 0 : v;
    table->refresh();
}

// Finishes what load began: it waits until the saved value appears in the enumeration. Changes
// that do not bring it leave the listener in place for the next one.
void TablePane::onCategoriesChanged(IEvent*)
{
    if (!waitingForCategory || !categories)
        return;
    vector<unsigned int> values;
    categories->values(values);
    for (uint32_t i = 0; i < values.size(); i++) {
        if (values[i] != pendingCategory)
            continue;
        Reference<TablePane> self(this);
        // Cleared before the listener goes and the box is set, so an event raised by either finds
        // the waiting over.
        waitingForCategory = false;
        if (IEventSource* s = categories->changeSource())
            s->removeListener(categoriesListener);
        if (IComboBox* box = castTo<IComboBox>(categoryCombo, CAST_COMBO_BOX))
            box->setValue(pendingCategory);
        // Set here as well, so the filter is right even if there is no box or it reports nothing.
        category = pendingCategory;
        table->refresh();
        return;
    }
}

// ---- status fields, hooks, freeze ---------------------------------------------------------

void TablePane::addStatusField(IObject* object, const member& field, IConvertor* convertor, bool hideUnset,
                               int32_t width)
{
    // Holds the convertor until the binding has its own reference.
    Reference<IConvertor> keepConvertor(convertor);
    // A compact pane starts without a status bar and gets one with its first field.
    if (!statusBar) {
        statusBar = createStatusBar();
        surrounded->setBottom(statusBar);
    }
    // The first added field gets key 1 in a full pane, where the counts have key 0, and key 0 in a
    // compact one.
    int32_t key = static_cast<int32_t>(statusFields.size());
    statusBar->addField(key);
    statusBar->setWeight(key, width);
    // The binding writes its text while being constructed, so the field had to be added to the bar
    // first.
    statusFields.push_back(new StatusBinding(statusBar, key, object, field, convertor, hideUnset));
    relayout();
}

void TablePane::setCopyHooks(ICopyHooks* hooks)
{
    table->setCopyHooks(hooks);
    if (toolbar) {
        // The toolbar of a pane without editing has no Copy button yet, so it is added on demand
        // with the common listener.
        if (!toolbar->getButton(PANE_COPY)) {
            toolbar->addButton(PANE_COPY, string("Copy"), nullptr, string("Copy"));
            toolbar->setListener(PANE_COPY, toolbarListener);
        }
        toolbar->setButtonVisible(PANE_COPY, true);
        toolbar->setButtonVisible(PANE_SEPARATOR_COPY, true);
        relayout();
    }
}

void TablePane::setPasteHooks(IPasteHooks* hooks)
{
    table->setPasteHooks(hooks);
    if (toolbar) {
        // Added just once; a second call with other hooks finds the button and only replaces the
        // hooks.
        if (!toolbar->getButton(PANE_PASTE)) {
            toolbar->addButton(PANE_PASTE, string("Paste"), nullptr, string("Paste"));
            toolbar->setListener(PANE_PASTE, toolbarListener);
        }
        toolbar->setButtonVisible(PANE_PASTE, true);
        toolbar->setButtonVisible(PANE_SEPARATOR_COPY, true);
        relayout();
    }
}

void TablePane::addFreezeButton()
{
    // A pane without a toolbar has nowhere to put it.
    if (!toolbar || toolbar->getButton(PANE_FREEZE))
        return;
    toolbar->addButton(PANE_FREEZE, string("Freeze"), nullptr, string());
    toolbar->setCheckable(PANE_FREEZE);
    // No member keeps this listener, as nothing here needs to remove it singly.
    toolbar->setListener(PANE_FREEZE, createListener(this, &TablePane::onFreeze));
    relayout();
}

void TablePane::onFreeze(IEvent*)
{
    if (toolbar)
        table->freeze(toolbar->isChecked(PANE_FREEZE));
}

// ---- persistence --------------------------------------------------------------------------

void TablePane::save(IMessage* record, unsigned flags)
{
    if (!record)
        return;
    IComboBox* maps = castTo<IComboBox>(mapCombo, CAST_COMBO_BOX);
    IComboBox* cats = castTo<IComboBox>(categoryCombo, CAST_COMBO_BOX);
    // Map and category selectors share the key "sel", and the map selector wins if both exist. A
    // map box without a choice leaves a stored value alone, while a category box without one
    // removes it.
    if (maps) {
        if (maps->getValue() != kNone)
            record->set("sel", packData(maps->getValue()));
    } else if (cats) {
        if (cats->getValue() != kNone)
            record->set("sel", packData(cats->getValue()));
        else
            record->remove("sel");
    }
    table->saveLayout(record, flags);
}

void TablePane::load(IMessage* record)
{
    if (!record)
        return;
    Reference<TablePane> self(this);
    // Columns and filter bar are restored before the selection, and the Filter button is matched
    // to the result at the end.
    table->loadLayout(record);
    unsigned sel = 0;
    // A record without a readable "sel" leaves the selectors as they are.
    if (unpackData(record->get("sel"), sel)) {
        if (IComboBox* maps = castTo<IComboBox>(mapCombo, CAST_COMBO_BOX)) {
            // onMapCombo is called in any case, as the box may not report a value set by program.
            // If it did, selectMapOf sees the same map and does nothing.
            maps->setValue(sel);
            onMapCombo(nullptr);
        } else if (IComboBox* cats = castTo<IComboBox>(categoryCombo, CAST_COMBO_BOX)) {
            // The saved value is applied only if the enumeration has it now; otherwise it is kept
            // pending, provided the enumeration can announce changes.
            bool known = false;
            vector<unsigned int> values;
            if (categories)
                categories->values(values);
            for (uint32_t i = 0; i < values.size(); i++)
                known = known || values[i] == sel;
            if (known) {
                cats->setValue(sel);
                category = sel;
                table->refresh();
            } else if (categories && categories->changeSource()) {
                // The enumeration learns the value later (a router list still loading).
                pendingCategory = sel;
                // A second load while still waiting replaces the pending value but does not
                // register the listener again.
                if (!waitingForCategory)
                    categories->changeSource()->addListener(categoriesListener);
                waitingForCategory = true;
            }
        }
    }
    if (toolbar)
        toolbar->setChecked(PANE_FILTER, table->isFilterBarVisible());
}

// ---- end of life --------------------------------------------------------------------------

void TablePane::onDestroyed(IEvent*)
{
    // The last release below may drop the final reference, so this one keeps the object until the
    // method returns.
    Reference<TablePane> self(this);
    if (table) {
        // The table may outlive the pane if someone else holds it, so its ways back to the pane
        // are cut first.
        table->setMenuHooks(nullptr);
        table->removeSelectionListener(selectionListener);
        table->removeActivateListener(activateListener);
        table->setSource(nullptr);
    }
    if (map) {
        map->removePolicyListener(policyListener);
        map->removeStatusListener(statusListener);
    }
    if (IComboBox* box = castTo<IComboBox>(mapCombo, CAST_COMBO_BOX))
        box->removeChangeListener(mapComboListener);
    if (IComboBox* box = castTo<IComboBox>(categoryCombo, CAST_COMBO_BOX))
        box->removeChangeListener(categoryComboListener);
    if (toolbar && editable)
        toolbar->removeAllListeners();
    if (categories && waitingForCategory)
        if (IEventSource* s = categories->changeSource())
            s->removeListener(categoriesListener);
    // Keeps the flag true to its meaning: the listener is no longer registered.
    waitingForCategory = false;
    // Letting go of the bindings makes them leave the owners of their objects.
    statusFields.clear();
    // Only now, since the listeners had to be removed through it. A late event finds no map, and
    // the commands return at once.
    map = nullptr;
    categorizer = nullptr;
    categories = nullptr;
    mapSources.clear();
    release();  // the pane's own hold from its construction
}

// The result already holds one reference to itself, which lasts until its window is destroyed; a
// caller that wants it longer must take its own.
ITablePane* createTablePane(bool editable, bool compact)
{
    return new TablePane(editable, compact);
}
