#pragma once
// Console windows: a terminal window in an MDI pane connected to a console session the
// router runs for the client (its own terminal, or a Telnet, SSH or MAC Telnet session
// it opens to another host, or a guest router's console). The session logs in to the
// router's console handler, passes typed bytes to the router and the router's bytes to
// the terminal, acknowledges what arrived at most once per 10 ms (typed input carries
// the acknowledgement), reports size changes, and shows when the router ends it.
//
// Opened by the "termopen" container (openConsoleWindow) and reopened with saved
// sessions through the object provider "terminal".
#include <stdint.h>

#include "api/connection/handler.h"
#include "api/message/message.h"
#include "api/object/object.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "vuz/persist/persistent.h"

class IMDIPane;
class ObjectMap;
class TerminalWindow;

class RUVELO_EXPORT ConsoleSession : public IHandlerHooks, public IPersistent {
public:
    explicit ConsoleSession(const nv::message& open);
    ~ConsoleSession() override;
    // The pane answers for the session: the window manager finds the window through it.
    void* cast(unsigned id) override;

    // IHandlerHooks: what the router sends this console.
    void onRequest(nv::message& m) override;
    void onReply(uint32_t, nv::message&) override {}
    // IPersistent: the address and user of a console to another host.
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;

    void login();
    // Typed bytes to the router (with the acknowledgement of what arrived).
    void sendInput(const string& bytes);

    // For the tests.
    IMDIPane* getPane() { return pane; }
    TerminalWindow* getTerminal() { return terminal; }
    uint32_t getSessionId() const { return sessionId; }
    uint32_t getBytesReceived() const { return received; }
    bool isAckArmed() const { return ackTimer != kNone; }
    const string& getNumberedTitle() const { return numberedTitle; }
    uint32_t getKind() const { return kind; }

private:
    static const uint32_t kNone = 0xFFFFFFFFu;
    void onLoginReply(IEvent* e);
    void onInput(IEvent* e);
    void onResize(IEvent* e);
    void onAckTimer(IEvent* e);
    void onPaneDestroyed(IEvent* e);
    void onGuestNames(IEvent* e);
    void stopGuestNames();
    void reportSize();
    void cancelAck();
    void send(uint32_t cmd, nv::message& m);

    uint32_t kind;
    string address;
    string user;
    nv::message openMessage;
    IMDIPane* pane;            // held
    TerminalWindow* terminal;  // held
    Reference<IHandler> handler;
    uint32_t sessionId;
    uint32_t columns;
    uint32_t rows;
    bool firstDataPending;
    bool lastInputCtrlD;
    uint32_t received;
    uint32_t ackTimer;
    bool open;
    string numberedTitle;
    Reference<EventListener> loginListener;
    Reference<EventListener> inputListener;
    Reference<EventListener> resizeListener;
    Reference<EventListener> ackListener;
    Reference<EventListener> destroyListener;
    // A guest console whose name was not known at login waits for the router's list of
    // guests and completes its title (the title then ends with the blank before it).
    Reference<ObjectMap> guestMap;
    Reference<EventListener> guestListener;
    string guestTitle;
};

// What the window manager asks to open a console (and saves as "terminal" with the
// kind's four bytes as subtype).
class RUVELO_EXPORT ConsoleProducer : public IWindowProducer {
public:
    explicit ConsoleProducer(const nv::message& open);
    ~ConsoleProducer() override;
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;

private:
    nv::message openMessage;
    uint32_t kind;
};

// Opens a console window for the open message ("termopen" hands its packed object).
RUVELO_EXPORT void openConsoleWindow(const nv::message& open);
// The consoles opened last, newest last (for the tests; windows already gone are skipped).
RUVELO_EXPORT ConsoleSession* lastConsoleSession();
