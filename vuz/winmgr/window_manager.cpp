/*
 * Keeps the list of open managed windows and carries it from one session to the next. Windows
 * given directly or made by a producer pass through placeWindow, which positions them and stores
 * an entry holding references. Saving writes one record per window and a list of their ids. init
 * reads that list, looks up an object for each record and collects the answers in slots, until the
 * last answer or a timer opens them together. A generation number tags each restore, so late
 * answers and old timers can be told apart. init must come first: without a host the opening calls
 * do nothing.
 */
#include "vuz/winmgr/window_manager.h"

#include <windows.h>

#include "api/launcher/launcher.h"
#include "api/launcher/launcher_group.h"
#include "api/object/object.h"
#include "foundation/assert.h"
#include "foundation/provider.h"
#include "foundation/stream.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/sprite.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/record_parts.h"
#include "vuz/persist/settings.h"
#include "vuz/window/timer.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"
#include "vuz/winmgr/window_host.h"

namespace {

const char* const kWindowsGroup = "Windows";
const unsigned kWindowsIcon = 30;

// The launcher row of one open window: its title, and activating it brings it forward.
class WindowMenuEntry : public IMenuEntry {
public:
    // Holds both the host and the window, so the row can be activated for as long as it stays in
    // the launcher. The manager takes the row out when the window goes.
    WindowMenuEntry(IWindowHost* host, IWindow* window) : host(host), window(window) {}
    void getName(string& out) override { out = window->getTrimmedText(); }
    IIcon* getIcon() override { return nullptr; }
    void activate() override
    {
        // Bringing a window forward runs other code that may drop this row and its references; the
        // local hold keeps the window alive through both calls.
        Reference<IWindow> hold(window);
        window->requestFocus();
        if (host)
            host->activateWindow(window);
    }

private:
    Reference<IWindowHost> host;
    Reference<IWindow> window;
};

// The answer of one provider for one remembered window of one restore. It is made with a
// count of one and drops it on the first answer; a provider that keeps it and answers
// again reaches it still alive, and the second answer is ignored.
class PendingWindowConsumer : public IObjectConsumer {
public:
    PendingWindowConsumer(WindowManager* manager, unsigned index, uint32_t generation)
        : manager(manager), index(index), generation(generation)
    {
        // The consumer's own reference, given back in consume. It keeps the object alive between
        // the look-up and an answer that may come much later.
        retain();
    }
    void consume(IBase* object) override
    {
        if (answered) {
            cout << "WARNING: window object answered twice, slot " << index << endl;
            return;
        }
        answered = true;
        // Held across the delivery, so an object that arrives too late and is not kept by the
        // manager is let go when this function ends.
        Reference<IBase> keep(object);
        manager->deliver(generation, index, object);
        // May delete this consumer, so no member is touched afterwards.
        release();
    }

private:
    Reference<WindowManager> manager;
    unsigned index;
    uint32_t generation;
    bool answered = false;
};

// Sets found when the key exists, even with an empty value, and does not reset it. Two calls
// sharing one flag therefore tell whether either key was there.
string readKey(IMessage* record, const char* key, bool& found)
{
    string out;
    string* v = record->get(string(key));
    if (v) {
        found = true;
        out = *v;
    }
    return out;
}

vector<unsigned> readIds(IMessage* record, const char* key)
{
    vector<unsigned> ids;
    string* v = record ? record->get(string(key)) : nullptr;
    if (!v)
        return ids;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v->data());
    // Ids are four bytes each, lowest byte first: 2A 01 00 00 gives 298. An incomplete group at
    // the end is ignored, so ten bytes give two ids. The bytes are read as unsigned, otherwise
    // values above 7F would spill ones into the higher bytes.
    for (uint32_t i = 0; i + 4 <= v->size(); i += 4)
        ids.push_back((unsigned)p[i] | (unsigned)p[i + 1] << 8 | (unsigned)p[i + 2] << 16 | (unsigned)p[i + 3] << 24);
    return ids;
}

// The counterpart of readIds: the ids are joined in order with no separator or count.
string packIds(const vector<unsigned>& ids)
{
    string out;
    out.reserve(ids.size() * 4);  // one block, not a copy every few ids
    for (uint32_t i = 0; i < ids.size(); ++i)
        out.append(packData(ids[i]));
    return out;
}

// Null passes through, as does an object that is no window, so callers test only the result.
IWindow* asWindow(IBase* object)
{
    return object ? static_cast<IWindow*>(object->cast(CAST_WINDOW)) : nullptr;
}

IWindowProducer* asProducer(IBase* object)
{
    return object ? dynamic_cast<IWindowProducer*>(object) : nullptr;
}

}  // namespace

// Starts out stopped and without a host, so stop returns at once until init has run. The manager
// keeps its own reference on both listeners until it is destroyed.
WindowManager::WindowManager()
    : destroyListener(nullptr), timerListener(nullptr), host(nullptr), awaited(0), stopped(true), generation(0)
{
    destroyListener = createListener(this, &WindowManager::onWindowDestroyed);
    destroyListener->retain();
    timerListener = createListener(this, &WindowManager::onRestoreTimer);
    timerListener->retain();
}

WindowManager::~WindowManager()
{
    destroyListener->release();
    timerListener->release();
}

WindowManager* getWindowManager()
{
    static WindowManager* manager = nullptr;
    if (!manager) {
        manager = new WindowManager();
        manager->retain();  // never destroyed
    }
    return manager;
}

// Null past the end, so a caller can walk the list without asking for its size. No reference is
// added for the caller.
IWindow* WindowManager::windowAt(unsigned i) const
{
    return i < entries.size() ? entries[i].window : nullptr;
}

// Finds the record that remembers the last state of a kind of window, keyed by type followed
// directly by subtype. 0xFFFFFFFF stands for no record.
uint32_t WindowManager::kindRecord(const string& type, const string& subtype) const
{
    string key(type);
    key.append(subtype);
    uint32_t* id = kinds.get(key);
    return id ? *id : 0xFFFFFFFFu;
}

// Searches by value, as the map is keyed by kind. saveAllWindows uses it to spare these records
// when it clears the previous session's.
bool WindowManager::isKindRecord(unsigned id) const
{
    for (auto* n = kinds.begin(); n != kinds.end(); n = kinds.next(n))
        if (n->value == id)
            return true;
    return false;
}

int WindowManager::findEntry(IWindow* window) const
{
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i].window == window)
            return (int)i;
    return -1;
}

void WindowManager::openWindow(IWindowProducer* producer, void* context)
{
    if (!host || !producer)
        return;
    Reference<WindowManager> self(this);
    Reference<IWindowProducer> hold(producer);
    // A producer has at most one window per context opened this way: an open one is brought
    // forward and nothing new is made.
    if (activateOpenWindow(producer, context))
        return;
    createProducedWindow(producer, context);
}

void WindowManager::openWindow(IBase* object, const string& type)
{
    if (!host || !object)
        return;
    IWindow* window = asWindow(object);
    ASSERT(window);
    Reference<WindowManager> self(this);
    Reference<IWindow> hold(window);
    // Without a producer the entry cannot be found by activateOpenWindow, so each call places the
    // window it was given.
    placeWindow(window, type, string(), nullptr, nullptr, nullptr);
}

bool WindowManager::openedWindow(IWindowProducer* producer, void* context)
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        cout << "ck: " << entries[i].context << "  " << context << endl;
        // Both are compared as addresses. The context is not followed here, only matched against
        // the one stored when the window was placed.
        if (entries[i].producer == producer && entries[i].context == context)
            return true;
    }
    return false;
}

bool WindowManager::activateOpenWindow(IWindowProducer* producer, void* context)
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].producer != producer || entries[i].context != context)
            continue;
        Reference<IWindow> window(entries[i].window);
        // An open window may have ended up outside the work area, for example after the main
        // window shrank. It is moved back only if fitting changes its bounds; a maximized one is
        // left as it is.
        if (!window->isMaximized()) {
            Rect r = window->getBounds();
            Rect fitted = r;
            fitWindowInTheRect(fitted, window->computeSize(0, 0), host->getWorkArea());
            if (fitted != r)
                window->setBounds(nullptr, fitted, 0);
        }
        window->requestFocus();
        if (host)
            host->activateWindow(window);
        return true;
    }
    return false;
}

void WindowManager::createProducedWindow(IWindowProducer* producer, void* context)
{
    IWindow* made = context ? producer->createWindowFor(context) : producer->createWindow();
    // Taken before the cast, so that a product that turns out to be no window is still let go on
    // return.
    Reference<IWindow> hold(made);
    IWindow* window = asWindow(made);
    if (!window)
        return;
    Reference<IWindow> holdWindow(window);
    placeWindow(window, producer->getType(), producer->getSubtype(), producer, context, nullptr);
}

// Every opening path ends here. The record comes from the caller during a restore; otherwise the
// one remembered for this kind is used, if there is one. Position and size are settled before the
// window is shown.
void WindowManager::placeWindow(IWindow* window, const string& type, const string& subtype,
                                IWindowProducer* producer, void* context, IMessage* givenRecord)
{
    Reference<IWindowHost> holdHost(host);
    IWindow* pane = host->getWindowPane();
    if (pane)
        pane->add(window);
    window->addDestroyListener(destroyListener);

    // A window without type and subtype has no key to look up, so it starts from its computed
    // size.
    Reference<IMessage> record(givenRecord);
    if (!givenRecord && (!type.empty() || !subtype.empty())) {
        uint32_t id = kindRecord(type, subtype);
        if (id != 0xFFFFFFFFu)
            record = getSettings(id, nullptr, WINDOW_RECORD_LOOKUP);
    }

    Rect bounds;
    bool maximized = false;
    if (record) {
        // Bounds are stored independent of the screen's DPI: saveWindowState scales them down and
        // this scales them up for the current setting.
        if (unpackRect(record->get(string("bounds")), bounds))
            bounds = scaleToDpi(bounds);
        string* maxz = record->get(string("maxz"));
        maximized = maxz && maxz->size() >= 1 && (*maxz)[0] != 0;
    }

    Rect area = host->getWorkArea();
    // No usable bounds were stored: centre the window at its own size. An area 1000 wide and a
    // window 600 wide give a left edge of 200; a window larger than the area starts at 0.
    if (bounds.width() == 0 && bounds.height() == 0) {
        Point size = window->computeSize(-1, -1);
        int left = (area.width() - size.x) / 2;
        int top = (area.height() - size.y) / 2;
        bounds = Rect(Point(left > 0 ? left : 0, top > 0 ? top : 0), size);
    }
    fitWindowInTheRect(bounds, window->computeSize(0, 0), area);
    // Must come before the entry is added, or the window would be compared with itself.
    cascadeWindow(bounds, type, area);

    Reference<IPersistent> persistent(getPersistent(window));

    Reference<IMenuEntry> menuEntry(new WindowMenuEntry(host, window));
    addEntryToLauncherGroup(menuEntry, string(kWindowsGroup), WINDOW_LAUNCHER_GROUP_ORDER);
    static bool iconSet = false;
    // The group icon is set once per process, with the first window placed.
    if (!iconSet) {
        iconSet = true;
        // Kept for the life of the process.
        IIcon* icon = getIconSprite(kWindowsIcon);
        if (icon)
            icon->retain();
        setLauncherGroupIcon(string(kWindowsGroup), icon, WINDOW_LAUNCHER_GROUP_ORDER);
    }

    WindowEntry e;
    e.producer = producer;
    e.window = window;
    e.menuEntry = menuEntry;
    e.persistent = persistent;
    e.type = type;
    e.subtype = subtype;
    e.context = context;
    // The entry holds plain pointers, so each reference is taken by hand and given back in
    // releaseEntry. The context is stored without one.
    if (producer)
        producer->retain();
    window->retain();
    menuEntry->retain();
    if (persistent)
        persistent->retain();
    entries.push_back(e);

    // The bounds go first and maximizing second, so the window has a normal size to return to.
    window->setBounds(nullptr, bounds, 0);
    window->maximize(maximized);
    // Loaded after the entry is in place and the size is set, but before the window is shown, so
    // it does not appear in an unrestored state.
    if (record && persistent)
        persistent->load(record);
    window->setVisible(true);
    window->update();
    window->requestFocus();
    // The calls above run window code that may stop the manager and clear the host, hence the
    // test.
    if (host)
        host->activateWindow(window);
}

// Shifts a new window by one caption height, right and down, while another of the same type has
// the same top left corner. With a caption of 23 and windows at (100,100) and (123,123), a third
// one wanting (100,100) ends at (146,146). At the right or bottom edge that coordinate restarts at
// 0. The loop makes at most one step per entry, so it ends even if each spot is taken.
void WindowManager::cascadeWindow(Rect& bounds, const string& type, const Rect& area)
{
    int step = GetSystemMetrics(SM_CYCAPTION);
    for (uint32_t n = 0; n < entries.size(); ++n) {
        bool taken = false;
        for (uint32_t i = 0; i < entries.size() && !taken; ++i) {
            if (entries[i].type != type)
                continue;
            Rect b = entries[i].window->getBounds();
            taken = b.left == bounds.left && b.top == bounds.top;
        }
        if (!taken)
            return;
        bounds = Rect(Point(bounds.left + step, bounds.top + step), bounds.size());
        if (bounds.right > area.right)
            bounds = Rect(Point(0, bounds.top), bounds.size());
        if (bounds.bottom > area.bottom)
            bounds = Rect(Point(bounds.left, 0), bounds.size());
    }
}

bool WindowManager::saveWindowState(WindowEntry& entry, IMessage* record, unsigned flags)
{
    // A window without type and subtype could not be looked up again, so nothing is written.
    if (entry.type.empty() && entry.subtype.empty())
        return false;
    // The restore bounds and the maximized state are stored apart, matching the two steps in which
    // placeWindow applies them.
    record->set(string("bounds"), packRect(scaleFromDpi(entry.window->getRestoreBounds())));
    string maxz;
    maxz.pushBack(entry.window->isMaximized() ? 1 : 0);
    record->set(string("maxz"), maxz);
    // The record may be one used before, so an empty value removes the key; otherwise an older
    // value would stay.
    if (entry.type.empty())
        record->remove(string("type"));
    else
        record->set(string("type"), entry.type);
    if (entry.subtype.empty())
        record->remove(string("subtype"));
    else
        record->set(string("subtype"), entry.subtype);
    if (entry.persistent)
        entry.persistent->save(record, flags);
    return true;
}

// Saves the state of a closing window under its kind, so the next window of that kind opens the
// same way. Returns the id of the record used, or 0xFFFFFFFF if nothing was saved.
uint32_t WindowManager::rememberWindow(WindowEntry& entry)
{
    if (entry.type.empty() && entry.subtype.empty())
        return 0xFFFFFFFFu;
    unsigned flags = entry.producer && !entry.producer->getType().empty() ? WINDOW_RECORD_TYPED : WINDOW_RECORD_LOOKUP;
    string key(entry.type);
    key.append(entry.subtype);
    uint32_t id = kindRecord(entry.type, entry.subtype);
    unsigned outId = id;
    Reference<IMessage> record(getSettings(id, &outId, flags));
    if (!record)
        return 0xFFFFFFFFu;
    saveWindowState(entry, record, flags);
    // The settings chose another id than the one asked for, as on the first close of a kind. It is
    // noted so the next placeWindow finds it.
    if (outId != 0xFFFFFFFFu && outId != id)
        kinds[key] = outId;
    return outId;
}

// Gives back the references placeWindow took, once per entry. The window may be deleted here, so
// the entry must not be used afterwards.
void WindowManager::releaseEntry(WindowEntry& e)
{
    if (e.producer)
        e.producer->release();
    e.window->release();
    e.menuEntry->release();
    if (e.persistent)
        e.persistent->release();
}

void WindowManager::onWindowDestroyed(IEvent* event)
{
    if (!host)
        return;
    WindowEvent* we = dynamic_cast<WindowEvent*>(event);
    if (!we)
        return;
    int i = findEntry(we->getWindow());
    if (i < 0)
        return;
    Reference<WindowManager> self(this);
    // The entry is copied and leaves the list first, so code run while saving no longer finds it.
    // The copy's references keep the window alive until its state has been read.
    WindowEntry e = entries[(uint32_t)i];
    entries.erase(entries.begin() + i);
    if (!stopped)
        rememberWindow(e);
    removeFromLauncherGroup(string(kWindowsGroup), e.menuEntry);
    releaseEntry(e);
}

void WindowManager::saveAllWindows(IMessage* mainRecord)
{
    if (!host || !mainRecord)
        return;
    // The records of the previous save's windows (with their panes' records) are
    // replaced by this one's: without this the settings file grows with every save.
    vector<unsigned> previous = readIds(mainRecord, "open");
    for (uint32_t i = 0; i < previous.size(); ++i)
        if (!isKindRecord(previous[i]))
            removeRecordWithParts(previous[i]);
    IWindow* pane = host->getWindowPane();
    vector<unsigned> open;
    if (pane && pane->isRealized()) {
        // Walks the pane's children from the top window down, so the list records the stacking
        // order. Children the manager does not know are skipped.
        for (HWND h = GetTopWindow(pane->getHandle()); h; h = GetWindow(h, GW_HWNDNEXT)) {
            int i = findEntry(IWindow::findWindow(h));
            if (i < 0)
                continue;
            WindowEntry& e = entries[(uint32_t)i];
            if (e.type.empty() && e.subtype.empty())
                continue;
            unsigned id = 0xFFFFFFFFu;
            Reference<IMessage> record(getSettings(SETTINGS_NEW, &id, WINDOW_RECORD_SESSION));
            if (!record)
                continue;
            open.push_back(id);
            saveWindowState(e, record, WINDOW_RECORD_SESSION);
            // The producer's id lets the look-up of the next session find this very object; a
            // window placed without a producer has none.
            if (e.producer)
                record->set(string("tid"), packData(e.producer->getProducerID()));
        }
    }
    // Written even when no window is open, so the ids removed above do not stay listed.
    mainRecord->set(string("open"), packIds(open));
    vector<unsigned> ids;
    for (auto* n = kinds.begin(); n != kinds.end(); n = kinds.next(n))
        ids.push_back(n->value);
    // Read back by init, which rebuilds the map from the type and subtype in each record.
    mainRecord->set(string("wm-id"), packIds(ids));
}

void WindowManager::init(IWindowHost* newHost, IMessage* mainRecord)
{
    Reference<WindowManager> self(this);
    stopped = false;
    // A new restore: the previous one's timer goes, and its late answers find another
    // generation and are dropped.
    removeTimer(timerListener, reinterpret_cast<void*>((uintptr_t)generation));
    // From here on answers and timer events tagged with the earlier number are ignored.
    ++generation;
    addTimer(WINDOW_RESTORE_TIMEOUT_MS, timerListener, reinterpret_cast<void*>((uintptr_t)generation), false);
    // The new host is retained before the old one is released, so passing the same host again does
    // not drop its last reference in between.
    if (newHost)
        newHost->retain();
    if (host)
        host->release();
    host = newHost;

    vector<unsigned> kindIds = readIds(mainRecord, "wm-id");
    for (uint32_t i = 0; i < kindIds.size(); ++i) {
        Reference<IMessage> r(getSettings(kindIds[i], nullptr, WINDOW_RECORD_LOOKUP));
        if (!r)
            continue;
        bool found = false;
        string key = readKey(r, "type", found);
        key.append(readKey(r, "subtype", found));
        // Needs at least one of the two keys. A kind already known keeps its id, so this session's
        // newer knowledge wins over the list.
        if (found && !kinds.get(key))
            kinds.insert(key, kindIds[i]);
    }

    vector<unsigned> open = readIds(mainRecord, "open");
    // The typed records listed leave the store below: a later save must not find their
    // ids, which new records may take by then.
    if (mainRecord)
        mainRecord->remove(string("open"));
    // Drops what an unfinished earlier restore still holds.
    clearPending();
    // The full count and all slots must be there before the first look-up: a provider may answer
    // inside the call, and a smaller count would reach zero too early.
    awaited = open.size();
    for (uint32_t i = 0; i < open.size(); ++i) {
        PendingWindow p = {nullptr, nullptr, false, false};
        pending.push_back(p);
    }
    // The last answer opens the windows and raises the generation, and that can happen inside this
    // loop. Comparing with this copy ends the loop then, before it touches slots that are gone.
    uint32_t restore = generation;
    for (uint32_t i = 0; i < open.size() && restore == generation; ++i) {
        IMessage* r = getSettings(open[i], nullptr, WINDOW_RECORD_LOOKUP);
        if (!r) {
            // A missing record counts as an answer without an object; otherwise the restore would
            // wait for it until the timer.
            consumeObject(nullptr, i);
            continue;
        }
        // Released by clearPending, after the window has loaded its state from it.
        r->retain();
        pending[i].record = r;
        bool found = false;
        string type = readKey(r, "type", found);
        string subtype = readKey(r, "subtype", found);
        if (!found) {
            consumeObject(nullptr, i);
            continue;
        }
        unsigned tid = 0xFFFFFFFFu;
        if (!unpackData(r->get(string("tid")), tid))
            tid = 0xFFFFFFFFu;
        // Out of the store before the look-up, which may open the windows at once: the
        // record is held here, and its parts go once its window has loaded them.
        removeSettings(open[i]);
        // Marks that the record has left the store, so clearPending knows to remove its parts as
        // well.
        pending[i].taken = true;
        IObjectConsumer* consumer = new PendingWindowConsumer(this, i, restore);
        lookupObject(type, subtype, tid, consumer);
    }
    // With nothing to look up, no answer would ever trigger the opening, yet the host still gets
    // its begin and end calls. The timer finds nothing awaited and does nothing.
    if (open.empty()) {
        Reference<IWindowHost> h(host);
        if (h) {
            h->beginRestore();
            h->endRestore();
        }
    }
    cout << "WindowManager::init end" << endl;
}

// The entry point for consumers. The slot index means something only within its own restore, so
// the generation is compared before the index is used.
void WindowManager::deliver(uint32_t restore, unsigned index, IBase* object)
{
    if (restore != generation) {
        cout << "object arrived too late" << endl;
        return;
    }
    consumeObject(object, index);
}

void WindowManager::consumeObject(IBase* object, unsigned index)
{
    cout << "consumeObject objsInLookup=" << awaited << endl;
    if (awaited == 0) {
        cout << "object arrived too late" << endl;
        return;
    }
    // Guards the slot access below, as the index comes from outside.
    if (index >= pending.size())
        return;
    if (!object)
        cout << "ERROR: no object" << endl;
    PendingWindow& p = pending[index];
    // One answer per slot: a second one would count against another window.
    if (p.answered) {
        cout << "WARNING: window object answered twice, slot " << index << endl;
        return;
    }
    p.answered = true;
    // Held by the slot until clearPending. A null object is stored too and is skipped when the
    // windows are opened.
    if (object)
        object->retain();
    if (p.object)
        p.object->release();
    p.object = object;
    // With three records, one missing and two answered, the count goes 3, 2, 1, 0 and the third
    // call opens everything. The slot must not be used after that, because opening empties the
    // list.
    if (--awaited == 0)
        openPendingWindows();
}

void WindowManager::onRestoreTimer(IEvent* event)
{
    TimerEvent* te = dynamic_cast<TimerEvent*>(event);
    // A timer event that was already on its way when a newer restore began carries the old number
    // and is ignored.
    if (te && te->getCookie() != reinterpret_cast<void*>((uintptr_t)generation))
        return;
    // Time is up: open what has arrived and give up on the rest.
    if (awaited > 0)
        openPendingWindows();
}

void WindowManager::clearPending()
{
    vector<PendingWindow> old;
    // Emptied before anything is released, so code run by a release finds no half-cleared slots.
    old.swap(pending);
    for (uint32_t i = 0; i < old.size(); ++i) {
        if (old[i].object)
            old[i].object->release();
        // Parts are removed only for records taken out of the store; the others still belong to
        // it.
        if (old[i].record && old[i].taken)
            removeRecordParts(old[i].record);
        if (old[i].record)
            old[i].record->release();
    }
}

void WindowManager::openPendingWindows()
{
    cout << "openPendingWindows" << endl;
    awaited = 0;
    Reference<WindowManager> self(this);
    Reference<IWindowHost> h(host);
    if (!h)
        return;
    // This restore is over: its remaining answers are late.
    ++generation;
    // The timer was started with the number before the increment.
    removeTimer(timerListener, reinterpret_cast<void*>((uintptr_t)(generation - 1)));
    h->beginRestore();
    Reference<IWindow> pane(h->getWindowPane());
    // Hidden while the windows are built, so they appear together when the pane is shown again.
    if (pane)
        pane->setVisible(false);
    vector<PendingWindow> slots;
    // Creating windows can call back into the manager, so the loop works on its own list and not
    // on the member.
    slots.swap(pending);
    // Backwards, because the list was saved from the top window down and each placed window comes
    // to the front. For a saved order A, B, C the windows open as C, B, A, which leaves A on top
    // again.
    for (uint32_t n = slots.size(); n-- > 0;) {
        IWindowProducer* producer = asProducer(slots[n].object);
        // Covers slots without an answer and objects that make no windows. The host is tested on
        // each round, since opening a window may stop the manager.
        if (!producer || !host)
            continue;
        Reference<IWindowProducer> hold(producer);
        if (activateOpenWindow(producer, nullptr))
            continue;
        IWindow* made = producer->createWindow();
        Reference<IWindow> holdMade(made);
        IWindow* window = asWindow(made);
        if (!window)
            continue;
        Reference<IWindow> holdWindow(window);
        placeWindow(window, producer->getType(), producer->getSubtype(), producer, nullptr, slots[n].record);
    }
    // The slots go back so that clearPending can release their objects and records, now that the
    // windows have loaded from them.
    pending.swap(slots);
    clearPending();
    if (pane)
        pane->setVisible(true);
    h->endRestore();
    cout << "openPendingWindows done" << endl;
}

void WindowManager::stop()
{
    if (stopped)
        return;
    stopped = true;
    vector<WindowEntry> old;
    old.swap(entries);
    for (uint32_t i = 0; i < old.size(); ++i) {
        // The windows themselves are not destroyed here. Without the listener their later
        // destruction no longer reaches the manager.
        old[i].window->removeDestroyListener(destroyListener);
        releaseEntry(old[i]);
    }
    removeTimer(timerListener, reinterpret_cast<void*>((uintptr_t)generation));
    ++generation;
    awaited = 0;
    clearPending();
    IWindowHost* h = host;
    // Cleared before the release, so code run by the release already finds the manager without a
    // host.
    host = nullptr;
    if (h)
        h->release();
}

void WindowManager::closeAll()
{
    Reference<WindowManager> self(this);
    vector<WindowEntry> old;
    // With the list emptied first, the destroy notification finds no entry: the state is not
    // remembered and the references are released once, by this loop.
    old.swap(entries);
    for (uint32_t i = 0; i < old.size(); ++i) {
        removeFromLauncherGroup(string(kWindowsGroup), old[i].menuEntry);
        Reference<IWindow> w(old[i].window);
        w->destroy();
        releaseEntry(old[i]);
    }
}

void openWindow(IWindowProducer* producer, void* context)
{
    getWindowManager()->openWindow(producer, context);
}

void openWindow(IBase* window, const string& type)
{
    getWindowManager()->openWindow(window, type);
}

bool openedWindow(IWindowProducer* producer, void* context)
{
    return getWindowManager()->openedWindow(producer, context);
}

bool isWindowManagerRunning()
{
    return getWindowManager()->isRunning();
}

void startWindowManager(IWindowHost* host, IMessage* mainRecord)
{
    // One gap row: a session opened in the running main window starts the manager again.
    bool gap = false;
    if (LauncherGroup* root = dynamic_cast<LauncherGroup*>(getLauncherRoot())) {
        string name;
        for (unsigned i = 0; i < root->getCount() && !gap; ++i) {
            IMenuEntry* c = root->getChild(i);
            c->getName(name);
            // The gap row has no identity of its own; it is recognised by its order, an empty name
            // and not being a group. The loop ends at the first match.
            gap = root->orderOf(i) == WINDOW_LAUNCHER_GAP_ORDER && name.length() == 0 && !c->isGroup();
        }
    }
    if (!gap)
        addToLauncher(static_cast<EventListener*>(nullptr), string(), nullptr, WINDOW_LAUNCHER_GAP_ORDER);
    getWindowManager()->init(host, mainRecord);
}

void saveAllWindows(IMessage* mainRecord)
{
    getWindowManager()->saveAllWindows(mainRecord);
}

void stopWindowManager()
{
    getWindowManager()->stop();
}

void closeAllWindows()
{
    getWindowManager()->closeAll();
}
