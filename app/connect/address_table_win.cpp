// The "Managed" page's address table: the address book's entries as a table pane
// over local handler 1, a selected row filling the form, a double click
// connecting, Add/Set committing the form as an entry, and the Connect or
// Connect To All button by how many rows are selected.
#include <vector>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "api/tablepane/table_pane.h"
#include "api/connection/link_ids.h"
#include "app/address_book.h"
#include "app/connect/address_table.h"
#include "app/connect/connect_window_class.h"
#include "app/handoff_win.h"
#include "app/start_ids.h"
#include "foundation/packer.h"
#include "foundation/stream.h"
#include "gen/skin.h"
#include "gen/type/cmap.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_event.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/window_event.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"

namespace {
const int kManagedTab = 0;

// The table's default order: by group, then by address (the list's sort codes).
const uint32_t kSortCodes[] = {4, 2};

bool startChild(const nv::message& start)
{
    return startChildSession(start);
}
ConnectChildStarter childStarter = startChild;

// Settings numbers are four bytes little-endian, read only at exactly that length.
bool readId(IMessage* record, const char* key, unsigned* id)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 4)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(v->c_str());
    *id = (unsigned)b[0] | ((unsigned)b[1] << 8) | ((unsigned)b[2] << 16) | ((unsigned)b[3] << 24);
    return true;
}

void writeId(IMessage* record, const char* key, unsigned id)
{
    char b[4] = {(char)(id & 0xFF), (char)((id >> 8) & 0xFF), (char)((id >> 16) & 0xFF), (char)(id >> 24)};
    record->set(string(key), string(b, 4));
}

nv::message entryOf(IObject* o)
{
    nv::message m;
    IPacker* p = o ? o->getPacker() : nullptr;
    if (p)
        p->pack(m, o->record());
    return m;
}
}  // namespace

void setConnectChildStarter(ConnectChildStarter starter)
{
    childStarter = starter ? starter : startChild;
}

void ConnectWindow::buildAddressTable(IWindow* page)
{
    addressSelectListener = createListener(this, &ConnectWindow::onAddressSelected);
    addressActivateListener = createListener(this, &ConnectWindow::onAddressActivated);
    addressTypes = new AddressListTypes();
    if (!addressTypes->load()) {
        delete addressTypes;
        addressTypes = nullptr;
        return;
    }
    addressTypes->start();
    CMap* list = addressTypes->addresses();
    addressPane = createTablePane(true, true);
    if (!addressPane)
        return;
    list->addToTablePane(addressPane.get());
    if (ITable* t = addressPane->getTable()) {
        t->setSortColumns(std::vector<uint32_t>(kSortCodes, kSortCodes + 2));
        t->setDetailMode(true);
        t->setPreferredRows(6, false);
        t->addSelectionListener(addressSelectListener);
        // A double click connects to the row instead of opening an object window.
        t->setActivateListener(addressActivateListener, false);
    }
    showAddressColumns();
    // The form's combo boxes offer the group and session names.
    if (ObjectMap* groups = addressTypes->groups()->getObjectMap()) {
        groups->activate(true);
        group->setEnum(groups->asEnum());
    }
    if (ObjectMap* sessions = addressTypes->sessions()->getObjectMap()) {
        sessions->activate(true);
        session->setEnum(sessions->asEnum());
    }
    page->add(castTo<IWindow>(addressPane.get(), CAST_WINDOW));
    tabListener = createListener(this, &ConnectWindow::onTabChanged);
    tabs->addListener(tabListener);
    // Moving through the list while typing the address, login or password.
    formKeyListener = createListener(this, &ConnectWindow::onFormKey);
    connectTo->addKeyListener(formKeyListener);
    login->addKeyListener(formKeyListener);
    password->addKeyListener(formKeyListener);
}

void ConnectWindow::onFormKey(IEvent* e)
{
    MsgEvent* me = dynamic_cast<MsgEvent*>(e);
    if (!me || isDestroyed())
        return;
    int key = (int)me->getWParam();
    if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN)
        return;
    // The "Managed" tab is never hidden: it is the first visible one.
    ITable* t = addressTable();
    if (!t || !tabs->isVisible())
        return;
    Reference<IBase> hold(t);
    t->onKeyDown(key, (int)me->getLParam());
}

// ---- the table's layout, one record for basic and one for advanced mode ----

void ConnectWindow::loadAddressLayout(IMessage* record)
{
    unsigned id = 0;
    unsigned& current = advancedMode ? advancedLayoutId : basicLayoutId;
    unsigned& other = advancedMode ? basicLayoutId : advancedLayoutId;
    if (readId(record, "man", &id) && getSettings(id, nullptr, 0x4000)) {
        current = id;
        layoutPending = true;
    }
    if (readId(record, "manalt", &id) && getSettings(id, nullptr, 0x4000))
        other = id;
    applyPendingAddressLayout();
}

void ConnectWindow::applyPendingAddressLayout()
{
    // The pane's controls (its category box among them) take a layout only once
    // they are made: settings loaded before that wait until the window shows.
    IWindow* w = addressPane ? castTo<IWindow>(addressPane.get(), CAST_WINDOW) : nullptr;
    if (!layoutPending || !w || !w->isRealized())
        return;
    layoutPending = false;
    unsigned id = advancedMode ? advancedLayoutId : basicLayoutId;
    if (id != SETTINGS_NEW)
        if (IMessage* layout = getSettings(id, nullptr, 0))
            addressPane->load(layout);
    showAddressColumns();
}

void ConnectWindow::saveAddressLayout(IMessage* record)
{
    storeAddressLayout(advancedMode);
    unsigned current = advancedMode ? advancedLayoutId : basicLayoutId;
    unsigned other = advancedMode ? basicLayoutId : advancedLayoutId;
    if (current != SETTINGS_NEW)
        writeId(record, "man", current);
    if (other != SETTINGS_NEW)
        writeId(record, "manalt", other);
}

void ConnectWindow::storeAddressLayout(bool advanced)
{
    if (!addressPane)
        return;
    unsigned& id = advanced ? advancedLayoutId : basicLayoutId;
    IMessage* layout = id == SETTINGS_NEW ? nullptr : getSettings(id, nullptr, 0);
    if (!layout) {
        Reference<IMessage> made(createMessage());
        id = registerSettings(made, 0);
        layout = made;
    }
    addressPane->save(layout, 0);
}

void ConnectWindow::switchAddressLayout(bool advanced)
{
    // The layout of the mode being left is kept; the new mode's comes back.
    storeAddressLayout(!advanced);
    layoutPending = true;
    applyPendingAddressLayout();
    showAddressColumns();
}

void ConnectWindow::releaseAddressTable()
{
    if (addressPane) {
        if (ITable* t = addressPane->getTable()) {
            t->removeSelectionListener(addressSelectListener);
            t->removeActivateListener(addressActivateListener);
        }
        addressPane->setMap(nullptr);
    }
    addressPane = nullptr;
    if (addressTypes) {
        AddressListTypes* types = addressTypes;
        addressTypes = nullptr;
        delete types;
    }
}

ITable* ConnectWindow::addressTable()
{
    return addressPane ? addressPane->getTable() : nullptr;
}

IGenericMap* ConnectWindow::addressMap()
{
    return addressPane ? addressPane->getMap() : nullptr;
}

void ConnectWindow::showAddressColumns()
{
    if (!addressPane)
        return;
    addressPane->setColumnVisible(string("Address"), true);
    addressPane->setColumnVisible(string("User"), true);
    for (uint32_t i = 0; kAdvancedAddressColumns[i]; ++i)
        addressPane->setColumnVisible(string(kAdvancedAddressColumns[i]), advancedMode);
}

void ConnectWindow::onAddressSelected(IEvent* e)
{
    Reference<IWindow> hold(this);
    if (isDestroyed())
        return;
    clearStatus();
    updateSelectionButtons();
    ITable* t = addressTable();
    IGenericMap* map = addressMap();
    if (!t || !map)
        return;
    // The row the event names when it is selected, else the first selected one.
    std::vector<uint32_t> ids;
    t->getSelection(ids);
    IObject* row = nullptr;
    TableEvent* te = dynamic_cast<TableEvent*>(e);
    IObject* under = te && te->getObject() ? dynamic_cast<IObject*>(te->getObject()) : nullptr;
    for (uint32_t id : ids)
        if (under && under->getID() == id)
            row = under;
    if (!row && !ids.empty())
        row = map->findObject(ids[0]);
    if (!row)
        return;
    Reference<IObject> holdRow(row);
    AddressRowFill f = formFillFromEntry(entryOf(row), advancedMode);
    connectTo->setText(f.connectTo);
    login->setText(f.login);
    note->setText(f.note);
    group->getEdit()->setText(f.group);
    if (f.fillAgent)
        agent->getEdit()->setText(f.agent);
    keepPassword->setChecked(f.keepPassword);
    session->getEdit()->setText(f.session);
    autosave->setChecked(f.autosave);
    password->setText(f.password);
    // The edits' change listeners cleared the status: the selection leaves none.
    clearStatus();
    if (password->isEnabled())
        password->requestFocus();
}

void ConnectWindow::onAddressActivated(IEvent* e)
{
    Reference<IWindow> hold(this);
    if (isDestroyed() || flow->isConnecting())
        return;
    // The row's entry is in the form already (the click selected it).
    onAddressSelected(e);
    flow->onConnect();
}

void ConnectWindow::addOrSetAddress()
{
    Reference<IWindow> hold(this);
    // An add request to the address book, which merges it with an entry of the
    // same address and login; the list hears of it as of any other change. (The
    // table's own map offers no add: rows are added only here.)
    nv::message entry = addressEntryFromForm(readForm());
    if (!addSetReplyListener)
        addSetReplyListener = createListener(this, &ConnectWindow::onAddSetReply);
    askAddressBook(CMD_ADDOBJ, entry, addSetReplyListener);
    tabs->selectTab(tabs->indexOfPage(managedDeck));
}

void ConnectWindow::onAddSetReply(IEvent* e)
{
    Reference<IWindow> hold(this);
    --addressReplies;
    if (isDestroyed())
        return;
    nv::message reply = replyMessageOf(e);
    if (reply.getU32(linkid::kStatus, 0) != linkid::kStatusError)
        return;
    string text = reply.getString(linkid::kErrStr, string());
    showStatus(text.length() ? text : string("Could not add address"), true);
}

uint32_t ConnectWindow::selectedAddressCount()
{
    if (tabs->getSelectedTab() != tabs->indexOfPage(managedDeck))
        return 0;
    ITable* t = addressTable();
    std::vector<uint32_t> ids;
    if (t)
        t->getSelection(ids);
    return (uint32_t)ids.size();
}

void ConnectWindow::updateSelectionButtons()
{
    if (flow->isConnecting())
        return;
    bool several = selectedAddressCount() > 1;
    bool hadDefault = buttons->hasDefaultButton();
    showButton(CONNECT_CONNECT, !several);
    showButton(CONNECT_ALL, several);
    showButton(CONNECT_TO_RELVO, !several && agent->getEdit()->getText().length() == 0);
    if (hadDefault)
        buttons->setDefaultButton(several ? CONNECT_ALL : CONNECT_CONNECT);
}

void ConnectWindow::applyConnectAllMode()
{
    if (selectedAddressCount() <= 1)
        return;
    showButton(CONNECT_CONNECT, false);
    showButton(CONNECT_TO_RELVO, false);
    showButton(CONNECT_ALL, true);
    buttons->setDefaultButton(CONNECT_ALL);
}

void ConnectWindow::connectToAll()
{
    Reference<IWindow> hold(this);
    ITable* t = addressTable();
    IGenericMap* map = addressMap();
    if (!t || !map || selectedAddressCount() <= 1)
        return;
    Reference<IGenericMap> holdMap(map);
    string here = connectTo->getTrimmedText();
    std::vector<uint32_t> ids;
    t->getSelection(ids);
    for (uint32_t id : ids) {
        IObject* o = map->findObject(id);
        if (!o)
            continue;
        nv::message entry = entryOf(o);
        // The form's own router is connected in this window.
        if (entry.getString(ADDR_ADDRESS, string()) == here)
            continue;
        nv::message start(flow->startMessage());
        formToMessage(readForm(), start);
        if (addressFile.length() > 0) {
            start.setString(START_ADDRESS_FILE, addressFile);
            start.setString(START_ADDRESS_MASTER, masterPassword);
        }
        entryToMessage(entry, sessionsFolder, start);
        start.removeBool(START_NEW_WINDOW);
        if (!childStarter(start))
            cout << "could not start a window for " << entry.getString(ADDR_ADDRESS, string()) << endl;
    }
}

void ConnectWindow::onTabChanged(IEvent*)
{
    // Also heard while the window is being built (the later tabs are added then),
    // before anything holds it: no reference is taken here, and updating the
    // buttons calls nothing that could let the window go.
    if (!isDestroyed())
        updateSelectionButtons();
}
