/*
 * Runs the console windows: each session ties an MDI pane and a terminal to one login on the
 * router's console handler. The constructor builds the window, login() sends the request and
 * onLoginReply() stores the session id. After that onRequest() feeds router data to the terminal,
 * while input, sizes and acknowledgements go back under that id. A sessionId of kNone means there
 * is nothing to send to, and open turns false once, when the pane is destroyed. The producer
 * creates sessions for the window manager, and the provider makes producers from saved keys.
 */
#include "app/console/console_session.h"

#include <vector>

#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/container/object_map.h"
#include "api/object/object.h"
#include "api/terminal/terminal_window.h"
#include "api/terminal/text_event.h"
#include "app/console/console_text.h"
#include "app/error_display.h"
#include "app/main/main_hooks.h"
#include "foundation/provider.h"
#include "foundation/stream.h"
#include "gen/slots/slot.h"
#include "gen/type/container_windows.h"
#include "gen/type/slot_condition.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/message.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"

namespace {
const uint32_t kConsolePath[] = {76, 0xFFFFFFFF};
const uint32_t kAckDelayMs = 10;

// The consoles alive, oldest first (not held: each removes itself when its pane goes).
std::vector<ConsoleSession*>& liveSessions()
{
    static std::vector<ConsoleSession*> s;
    return s;
}

// An interface's link number by its name, from the router's interface list.
bool interfaceLink(const string& name, uint32_t* link, void*)
{
    static const uint32_t path[] = {20, 0, 0xFFFFFFFF};
    ObjectMap* map = getObjectMap(path);
    // Without the list the look-up fails, and resolveConsoleScope() then writes link number 0.
    if (!map)
        return false;
    static ASlotRef nameRef("Name");
    static ASlotRef linkRef("link");
    vector<unsigned int> ids;
    map->values(ids);
    // A linear search where the first match wins; objects without a record or a Name are passed
    // over.
    for (unsigned int id : ids) {
        IObject* o = map->findObject(id);
        Slot* s = o && o->record() ? nameRef.lookupSlot(o) : nullptr;
        if (!s || !(s->valueText(o->record()) == name))
            continue;
        // A matching interface without a link value still counts as found and gives 0.
        uint32_t* v = static_cast<uint32_t*>(linkRef.getValue(o));
        *link = v ? *v : 0;
        return true;
    }
    return false;
}

// The router's list of guests (by board family). It is fetched when a guest console
// first asks for it and then kept: the names of later guest consoles come from it.
ObjectMap* guestList()
{
    static const uint32_t kvm[] = {112, 1, 0xFFFFFFFF};
    static const uint32_t podhaven[] = {109, 1, 0xFFFFFFFF};
    // The same x86 test picks the title in consoleTitleBase(), so the title and the list of names
    // agree.
    ObjectMap* map = getObjectMap(boardFamily == string("x86") ? kvm : podhaven);
    if (map)
        map->activate(true);
    return map;
}

}  // namespace

// ---- session -----------------------------------------------------------------------------

ConsoleSession::ConsoleSession(const nv::message& openMsg)
    : kind(openMsg.getU32(consolefield::kKind, CONSOLE_TERMINAL)), openMessage(openMsg), pane(nullptr),
      terminal(nullptr), sessionId(kNone), columns(0), rows(0), firstDataPending(false),
      lastInputCtrlD(false), received(0), ackTimer(kNone), open(true)
{
    // An unknown kind such as 7 runs as a terminal. This comes before consoleAddress() and the
    // title, which both depend on the kind; openMessage keeps the value as received.
    if (kind > CONSOLE_GUEST)
        kind = CONSOLE_TERMINAL;
    user = openMsg.getString(consolefield::kUser, string());
    address = consoleAddress(kind, openMsg);
    retain();  // until the pane goes
    // The bare pointer stays good while listed, because onPaneDestroyed() takes it out before
    // giving back the count taken above.
    liveSessions().push_back(this);

    // Kept apart from the pane's text, which login() and a disconnect change:
    // releaseConsoleTitle() needs exactly this string to free the number.
    numberedTitle = takeConsoleTitle(consoleTitleBase(kind, boardFamily));
    pane = createMDIPane(numberedTitle, nullptr, 0, 0);
    pane->retain();
    registerPersistent(pane, this);
    terminal = createTerminalWindow();
    terminal->retain();
    inputListener = createListener(this, &ConsoleSession::onInput);
    resizeListener = createListener(this, &ConsoleSession::onResize);
    ackListener = createListener(this, &ConsoleSession::onAckTimer);
    loginListener = createListener(this, &ConsoleSession::onLoginReply);
    terminal->setOutputListener(inputListener);
    terminal->setResizeListener(resizeListener);
    pane->setCenter(terminal);
    destroyListener = createListener(this, &ConsoleSession::onPaneDestroyed);
    pane->addDestroyListener(destroyListener);

    // A console to another host without its address waits for its saved record.
    if (kind == CONSOLE_TERMINAL || address.length() > 0)
        login();
}

// The constructor's own count is given back only in onPaneDestroyed(), so the handler, timer,
// title and listeners are already dealt with and just the two widget counts remain.
ConsoleSession::~ConsoleSession()
{
    if (terminal)
        terminal->release();
    if (pane)
        pane->release();
}

void* ConsoleSession::cast(unsigned id)
{
    return pane ? pane->cast(id) : nullptr;
}

void ConsoleSession::login()
{
    // The constructor and load() can both get here; a handler already set means the request has
    // gone out, so a session logs in at most once.
    if (handler || !open)
        return;
    handler = createHandler(this, 0xFFFFFFFFu);
    string title = pane->getText();
    // The numbered title gains the target: "SSH <1>" with user admin and address host becomes "SSH
    // <1> admin@host".
    switch (kind) {
    case CONSOLE_SSH:
        title += " ";
        title += user;
        title += "@";
        title += address;
        break;
    case CONSOLE_GUEST: {
        title += " ";
        string name;
        ObjectMap* map = guestList();
        if (map && map->name(openMessage.getU32(consolefield::kGuest, 0), &name)) {
            title += name;
        } else if (map) {
            // The name is not known yet. The title so far, with its trailing space, is remembered
            // so that onGuestNames() can complete it when the list changes.
            guestMap = map;
            guestTitle = title;
            guestListener = createListener(this, &ConsoleSession::onGuestNames);
            map->addListener(guestListener);
        }
        break;
    }
    case CONSOLE_TELNET:
    case CONSOLE_MAC_TELNET:
        title += " ";
        title += address;
        break;
    default:
        break;
    }
    if (kind != CONSOLE_TERMINAL)
        pane->setText(title);
    // The title and the saved record keep the address as it stands; only this copy for the router
    // has the text after "%" turned into a link number.
    string sent = resolveConsoleScope(address, interfaceLink, nullptr);
    // Remembered as the size the router has been told, which reportSize() compares against later.
    columns = (uint32_t)terminal->getColumns();
    rows = (uint32_t)terminal->getRows();
    LoginInfo* li = getLogin();
    nv::message m =
        consoleLoginMessage(li ? li->getPassword() : string(), columns, rows, kind, sent, user, openMessage);
    cout << "sending login msg" << endl;
    // loginListener also identifies the request: onPaneDestroyed() cancels by it, so a late reply
    // does not reach a closed window.
    handler->requestCmd(CONSOLE_CMD_LOGIN, kConsolePath, m, loginListener, 0);
}

void ConsoleSession::onLoginReply(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me || !open)
        return;
    // Destroying the pane below can run onPaneDestroyed(), which drops the session's own count;
    // this reference keeps the object alive until the method returns.
    Reference<IBase> self(this);
    nv::message r = me->getMessage();
    uint32_t code = 0;
    if (isError(r, &code, nullptr)) {
        cout << "ERROR: could not login (" << code << ")";
        r.dump(cout, string(" "), 0);
        cout << endl;
        showError(pane->getText(), r);
        pane->destroy();
        return;
    }
    cout << "login reply" << endl;
    // A reply without an id leaves kNone, and then input, sizes and acknowledgements are not sent.
    sessionId = r.getU32(consolefield::kId, kNone);
    if (kind == CONSOLE_TERMINAL)
        terminal->feed("\n\n", 2);
    // The window may have been resized while the login was under way, so the first data from the
    // router makes onRequest() check the size again.
    firstDataPending = true;
}

void ConsoleSession::send(uint32_t cmd, nv::message& m)
{
    // Without a handler, before login() or after the pane has gone, the message is dropped.
    if (handler)
        handler->sendCmd(cmd, kConsolePath, m);
}

void ConsoleSession::onRequest(nv::message& m)
{
    if (!open)
        return;
    Reference<IBase> self(this);
    uint32_t cmd = m.getU32(linkid::kCmd, 0);
    if (cmd == CONSOLE_CMD_CLOSE) {
        // Cleared before anything else, so that destroying the pane does not send a close for a
        // session the router has already ended.
        sessionId = kNone;
        string t = pane->getText();
        t += " (Disconnected)";
        pane->setText(t);
        // A lone Ctrl-D as the last input means the user ended the session, so the window goes
        // too. Otherwise it stays with its output readable.
        if (lastInputCtrlD)
            pane->destroy();
        return;
    }
    if (cmd == CONSOLE_CMD_DATA) {
        if (firstDataPending) {
            firstDataPending = false;
            reportSize();
        }
        if (!m.hasItem(consolefield::kData))
            return;
        nv::bytes data = m.getRaw(consolefield::kData, nv::bytes());
        // An empty block has no first element to point at, so it must not reach the feed call.
        if (data.size() > 0)
            terminal->feed(reinterpret_cast<const char*>(&data[0]), data.size());
        // A running total, not the size of the last block: after blocks of 100 and 50 bytes the
        // acknowledgement says 150.
        received += data.size();
        // One timer serves a whole burst: data arriving while it runs only raises the total that
        // the timer will send.
        if (ackTimer == kNone)
            ackTimer = addTimer(kAckDelayMs, ackListener, this, false);
        return;
    }
    cout << "WARNING: Terminal unknown cmd recvd" << endl;
}

void ConsoleSession::onAckTimer(IEvent*)
{
    // Cleared even when nothing is sent below, since onRequest() starts a new timer only while
    // this is kNone.
    ackTimer = kNone;
    if (sessionId == kNone || !open)
        return;
    // With no data field, this message only acknowledges what was received.
    nv::message m;
    m.setU32(consolefield::kId, sessionId);
    m.setU32(consolefield::kReceived, received);
    send(CONSOLE_CMD_DATA, m);
}

void ConsoleSession::cancelAck()
{
    if (ackTimer != kNone) {
        removeTimerByID(ackTimer);
        ackTimer = kNone;
    }
}

void ConsoleSession::sendInput(const string& bytes)
{
    // Each input sets the flag afresh, with or without a session: a single 0x04 byte turns it on,
    // while "a" followed by 0x04 turns it off.
    lastInputCtrlD = bytes.length() == 1 && bytes[0] == 0x04;
    if (sessionId != kNone) {
        nv::message m;
        m.setU32(consolefield::kId, sessionId);
        m.setRaw(consolefield::kData,
                 nv::bytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                           reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.length()));
        m.setU32(consolefield::kReceived, received);
        send(CONSOLE_CMD_DATA, m);
    }
    // The input carried the acknowledgement.
    cancelAck();
}

void ConsoleSession::onInput(IEvent* e)
{
    TextEvent* t = dynamic_cast<TextEvent*>(e);
    if (!t || !open)
        return;
    Reference<IBase> self(this);
    sendInput(t->getText());
}

void ConsoleSession::onResize(IEvent*)
{
    if (open)
        reportSize();
}

void ConsoleSession::reportSize()
{
    // The terminal keeps at least one cell each way; a size of 0 is never reported.
    int32_t c = terminal->getColumns();
    int32_t r = terminal->getRows();
    uint32_t cols = c > 0 ? (uint32_t)c : 1;
    uint32_t rws = r > 0 ? (uint32_t)r : 1;
    // Without a session this returns before storing the new size, so the difference is still there
    // to report later. If the login sent 80x24 and the window became 100x30 meanwhile, the first
    // data triggers a report of 100x30.
    if (sessionId == kNone || (cols == columns && rws == rows))
        return;
    columns = cols;
    rows = rws;
    cout << "sending winch " << columns << "x" << rows << endl;
    nv::message m;
    m.setU32(consolefield::kId, sessionId);
    m.setU32(consolefield::kColumns, columns);
    m.setU32(consolefield::kRows, rows);
    send(CONSOLE_CMD_SIZE, m);
}

void ConsoleSession::onPaneDestroyed(IEvent*)
{
    if (!open)
        return;
    // The release at the end may drop the last other count, and this reference keeps the members
    // valid until then.
    Reference<IBase> self(this);
    // Set first, so that events raised by the steps below find the session closed and return.
    open = false;
    // The close must go out while the handler still exists; send() drops it afterwards.
    if (sessionId != kNone) {
        nv::message m;
        m.setU32(consolefield::kId, sessionId);
        send(CONSOLE_CMD_CLOSE, m);
        sessionId = kNone;
    }
    cancelAck();
    stopGuestNames();
    releaseConsoleTitle(numberedTitle);
    unregisterPersistent(pane, this);
    terminal->setOutputListener(nullptr);
    terminal->setResizeListener(nullptr);
    if (handler) {
        handler->cancelAll(loginListener);
        handler->close();
        handler = nullptr;
    }
    std::vector<ConsoleSession*>& live = liveSessions();
    // Erasing in place keeps the rest in order of age, which lastConsoleSession() relies on.
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] == this) {
            live.erase(live.begin() + i);
            break;
        }
    release();  // the count the pane kept
}

void ConsoleSession::onGuestNames(IEvent*)
{
    if (!guestMap || !open)
        return;
    Reference<IBase> self(this);
    string name;
    // The list can change without this guest being in it yet; the listener then stays for the next
    // change.
    if (!guestMap->name(openMessage.getU32(consolefield::kGuest, 0), &name))
        return;
    // Left alone when the title changed meanwhile (" (Disconnected)").
    if (pane->getText() == guestTitle) {
        string title = guestTitle;
        title += name;
        pane->setText(title);
    }
    stopGuestNames();
}

void ConsoleSession::stopGuestNames()
{
    if (!guestMap)
        return;
    // Holds the map while its listener is removed and the member cleared. A cleared guestMap also
    // makes a second call do nothing.
    Reference<ObjectMap> map(guestMap);
    map->removeListener(guestListener);
    guestMap = nullptr;
    guestListener = nullptr;
}

// The kind is not part of the record: it returns through the subtype key that
// ConsoleProvider::lookup() reads.
void ConsoleSession::save(IMessage* record, unsigned)
{
    if (!record)
        return;
    record->set(string("addr"), address);
    record->set(string("user"), user);
}

void ConsoleSession::load(IMessage* record)
{
    // Once a login has gone out, a record must not change the address and user it was made with.
    if (handler || !record)
        return;
    // A field absent from the record leaves the value from the open message.
    if (string* a = record->get(string("addr")))
        address = *a;
    if (string* u = record->get(string("user")))
        user = *u;
    login();
}

// The newest session still open, or null. No count is added for the caller.
ConsoleSession* lastConsoleSession()
{
    std::vector<ConsoleSession*>& live = liveSessions();
    return live.empty() ? nullptr : live.back();
}

// ---- producer and provider ---------------------------------------------------------------

ConsoleProducer::ConsoleProducer(const nv::message& open)
    : openMessage(open), kind(open.getU32(consolefield::kKind, CONSOLE_TERMINAL))
{}

ConsoleProducer::~ConsoleProducer()
{}

void* ConsoleProducer::cast(unsigned id)
{
    if (id == CAST_OBJECT)
        return static_cast<IWindowProducer*>(this);
    return IBase::cast(id);
}

IWindow* ConsoleProducer::createWindow()
{
    // Nothing is held here, because the session keeps itself alive with the count taken in its
    // constructor.
    ConsoleSession* s = new ConsoleSession(openMessage);
    return s->getPane();
}

string ConsoleProducer::getType()
{
    return string("terminal");
}

string ConsoleProducer::getSubtype()
{
    // The kind is not range-checked here; consoleKindFromKey() turns one above 4 into a terminal
    // on the way back.
    return consoleSubtype(kind);
}

uint32_t ConsoleProducer::getProducerID()
{
    return 0xFFFFFFFFu;
}

void openConsoleWindow(const nv::message& open)
{
    Reference<ConsoleProducer> p(new ConsoleProducer(open));
    openWindow(p.get(), nullptr);
}

namespace {
// Reopens consoles from saved keys. The message made here holds only the kind, so the address and
// user arrive later through ConsoleSession::load(), which then logs in.
class ConsoleProvider : public IObjectProvider {
public:
    void lookup(string const& key, unsigned, IObjectConsumer* consumer) override
    {
        if (!consumer)
            return;
        nv::message m;
        m.setU32(consolefield::kKind, consoleKindFromKey(key));
        Reference<ConsoleProducer> p(new ConsoleProducer(m));
        consumer->consume(p.get());
    }
};

Reference<IObjectProvider>& consoleProvider()
{
    static Reference<IObjectProvider> p;
    return p;
}
}  // namespace

void registerConsoleProvider()
{
    // The "termopen" containers open their consoles here.
    setTerminalWindowOpener(openConsoleWindow);
    if (consoleProvider())
        return;
    consoleProvider() = new ConsoleProvider;
    registerProvider(string("terminal"), consoleProvider().get());
}

void unregisterConsoleProvider()
{
    if (!consoleProvider())
        return;
    // The registry was given a bare pointer, so it must let go before the reference is dropped.
    unregisterProvider(string("terminal"), consoleProvider().get());
    consoleProvider() = nullptr;
}
