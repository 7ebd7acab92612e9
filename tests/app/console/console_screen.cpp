// Console windows against the test router's console service, whose shell runs on a real
// pseudo-terminal, on the test display under Wine: what the shell prints shows in the
// terminal, typed keys reach it, what arrives is acknowledged once per 10 ms (on the
// tests' manual clock) or with the next input, size changes reach the terminal, Ctrl-D
// and the router's close destroy the window, closing the window ends the console, and
// the titles are numbered per kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/terminal/terminal_window.h"
#include "app/console/console_session.h"
#include "app/console/console_text.h"
#include "app/error_display.h"
#include "app/main/main_hooks.h"
#include "foundation/provider.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "tests/gen/type_loader.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/convertor.h"
#include "tests/link/peer_area.h"
#include "tests/terminal/terminal_text.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/typed_keys.h"
#include "vuz/persist/settings.h"
#include "vuz/winmgr/window_manager.h"

namespace {

std::vector<std::string> errorBoxes;

IMessageBox* recordError(string const& title, string const& text)
{
    errorBoxes.push_back(std::string(title.c_str()) + " | " + text.c_str());
    return nullptr;
}

std::string screenText(ConsoleSession* s)
{
    return screenRows(*s->getTerminal()->getScreen());
}

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class ConsoleScreen : public PeerAreaE2E {
protected:
    ConsoleScreen() : PeerAreaE2E(Rect(Point(40, 30), Point(900, 640))) {}
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        errorBoxes.clear();
        setErrorBoxMaker(recordError);
        host = new AreaHost(area);
        startWindowManager(host, getSettings(0, nullptr, 0));
        registerConsoleProvider();
    }
    void TearDown() override
    {
        stopWindowManager();
        closeArea();
        unregisterConsoleProvider();
        setTerminalWindowOpener(nullptr);
        setErrorBoxMaker(nullptr);
        PeerAreaE2E::TearDown();
    }

    // A console of the kind opened as "termopen" opens it, logged in once the router's
    // reply came.
    ConsoleSession* open(const nv::message& m)
    {
        ConsoleSession* before = lastConsoleSession();
        openConsoleWindow(m);
        ConsoleSession* s = lastConsoleSession();
        if (!s || s == before)
            return nullptr;
        pumpUntil([&] { return s->getSessionId() != 0xFFFFFFFFu; });
        return s;
    }
    ConsoleSession* openTerminal()
    {
        nv::message m;
        m.setU32(consolefield::kKind, CONSOLE_TERMINAL);
        return open(m);
    }
    bool shows(ConsoleSession* s, const std::string& what)
    {
        return pumpUntil([&] { return screenText(s).find(what) != std::string::npos; });
    }
    // Pure acknowledgements the router got (data messages without bytes).
    std::vector<long> acks()
    {
        std::string reply;
        peer.ok("{\"cmd\":\"events\",\"event\":\"console_input\"}", &reply);
        std::vector<long> out;
        size_t at = 0;
        while ((at = reply.find("\"ack\": true", at)) != std::string::npos) {
            size_t r = reply.rfind("\"received\": ", at);
            out.push_back(r == std::string::npos ? -1 : atol(reply.c_str() + r + 12));
            at += 4;
        }
        return out;
    }
    bool consoleEvent(const std::string& event, const std::string& where)
    {
        return pumpUntil([&] {
            return peer.ok("{\"cmd\":\"wait\",\"event\":\"" + event + "\",\"timeout_ms\":0,\"where\":{" +
                           where + "}}");
        });
    }
    bool paneGone(ConsoleSession* s, Gone* g)
    {
        (void)s;
        return pumpUntil([&] { return g->gone; });
    }
    Gone* watch(ConsoleSession* s)
    {
        Gone* g = new Gone;
        gones.push_back(Reference<Gone>(g));
        s->getPane()->addDestroyListener(g);
        return g;
    }

    Reference<AreaHost> host;
};

TEST_F(ConsoleScreen, TheRouterTerminalShowsTheShellAndTypedKeysReachIt)
{
    ConsoleSession* s = openTerminal();
    ASSERT_TRUE(s);
    EXPECT_EQ("Terminal <1>", text(s->getPane()->getText()));
    // The login as the router's console handler takes it.
    ASSERT_TRUE(
        peerReceived("[76]", 0xa0065, "\"string:0x7\":\"vt102\",\"u32:0x8\":0,\"string:0x1\":\"pw\""));
    ASSERT_TRUE(shows(s, "[admin@HX-5009] >")) << screenText(s) << s->getBytesReceived();

    screen::clickOn(s->getTerminal());
    screen::typeText("echo hello there\r");
    ASSERT_TRUE(shows(s, "\nhello there\n")) << screenText(s);
    // The shell's own echo of what was typed, and its answer, on the lines below.
    EXPECT_NE(std::string::npos, screenText(s).find("> echo hello there\n")) << screenText(s);
    screen::typeText("size\r");
    std::string size =
        std::to_string(s->getTerminal()->getColumns()) + "x" + std::to_string(s->getTerminal()->getRows());
    EXPECT_TRUE(shows(s, "\n" + size + "\n")) << screenText(s);
}

TEST_F(ConsoleScreen, WhatArrivesIsAcknowledgedOncePer10MsOrWithTheNextInput)
{
    ConsoleSession* s = openTerminal();
    ASSERT_TRUE(s);
    ASSERT_TRUE(shows(s, "] >"));
    // From here on the acknowledgement timer runs on virtual time (given back on every
    // way out of the test: a failed assertion must not leave the clock on this stack).
    ManualTimerClock clock;
    setTimerClock(&clock);
    struct RealClockAgain {
        ~RealClockAgain() { setTimerClock(nullptr); }
    } realClockAgain;
    clock.advance(10);
    // The prompt's acknowledgement goes out now, or went on the real clock before: the
    // count starts once the router has it.
    ASSERT_TRUE(pumpUntil([&] {
        std::vector<long> a = acks();
        return !s->isAckArmed() && !a.empty() && a.back() == (long)s->getBytesReceived();
    }));
    size_t before = acks().size();
    uint32_t start = s->getBytesReceived();
    s->sendInput(string("burst 40\r"));
    ASSERT_TRUE(shows(s, "line 39"));
    ASSERT_TRUE(pumpUntil([&] { return screenText(s).find("line 39\n[admin") != std::string::npos; }));
    uint32_t total = s->getBytesReceived();
    EXPECT_GT(total, start + 40 * 7);
    // Many messages came, none acknowledged yet: the timer waits its 10 ms.
    EXPECT_TRUE(s->isAckArmed());
    EXPECT_EQ(before, acks().size());
    clock.advance(9);
    pumpFor(100);
    EXPECT_EQ(before, acks().size());
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return acks().size() == before + 1; }));
    EXPECT_EQ((long)total, acks().back());
    EXPECT_FALSE(s->isAckArmed());
    clock.advance(100);
    pumpFor(100);
    EXPECT_EQ(before + 1, acks().size());

    // Typed input carries the count and drops the armed timer.
    s->sendInput(string("echo x\r"));
    ASSERT_TRUE(shows(s, "\nx\n"));
    EXPECT_TRUE(s->isAckArmed());
    uint32_t now = s->getBytesReceived();
    s->sendInput(string(" "));
    EXPECT_FALSE(s->isAckArmed());
    ASSERT_TRUE(consoleEvent("console_input", "\"length\":1,\"received\":" + std::to_string(now)));
    // What comes after the input (the prompt, the blank the line discipline echoes) is
    // new data again, acknowledged once its own 10 ms have passed.
    ASSERT_TRUE(pumpUntil([&] { return s->getBytesReceived() > now && s->isAckArmed(); }));
    clock.advance(10);
    ASSERT_TRUE(pumpUntil([&] { return acks().size() > before + 1; }));
    EXPECT_LE(acks().back(), (long)s->getBytesReceived());
}

TEST_F(ConsoleScreen, AResizeSendsTheNewSizeOnceAndNeverBelowOneCell)
{
    ConsoleSession* s = openTerminal();
    ASSERT_TRUE(s);
    ASSERT_TRUE(shows(s, "] >"));
    IWindow* pane = s->getPane();
    Rect r = pane->getBounds();
    pane->setBounds(nullptr, Rect(r.origin(), Point(r.width() + 200, r.height() + 120)), 0);
    screen::settle();
    int32_t cols = s->getTerminal()->getColumns(), rows = s->getTerminal()->getRows();
    ASSERT_TRUE(consoleEvent("console_size",
                             "\"columns\":" + std::to_string(cols) + ",\"rows\":" + std::to_string(rows)));
    // The shell reads the terminal's new size.
    s->sendInput(string("size\r"));
    EXPECT_TRUE(shows(s, "\n" + std::to_string(cols) + "x" + std::to_string(rows) + "\n")) << screenText(s);
    // The same size again sends nothing.
    std::string reply;
    peer.ok("{\"cmd\":\"events\",\"event\":\"console_size\"}", &reply);
    size_t sizes = std::count(reply.begin(), reply.end(), '{');
    pane->setBounds(nullptr, pane->getBounds(), 0);
    pane->layout();
    screen::settle();
    pumpFor(200);
    peer.ok("{\"cmd\":\"events\",\"event\":\"console_size\"}", &reply);
    EXPECT_EQ(sizes, (size_t)std::count(reply.begin(), reply.end(), '{'));
    // A pane squeezed to nothing still reports a terminal of one cell at least.
    pane->setBounds(nullptr, Rect(r.origin(), Point(8, 8)), 0);
    s->getTerminal()->setBounds(nullptr, Rect(Point(0, 0), Point(2, 2)), 0);
    screen::settle();
    EXPECT_EQ(1, s->getTerminal()->getColumns());
    EXPECT_EQ(1, s->getTerminal()->getRows());
    ASSERT_TRUE(consoleEvent("console_size", "\"columns\":1,\"rows\":1"));
}

TEST_F(ConsoleScreen, CtrlDThenTheRoutersCloseDestroysTheWindowOtherwiseItStaysDisconnected)
{
    ConsoleSession* a = openTerminal();
    ASSERT_TRUE(a);
    ASSERT_TRUE(shows(a, "] >"));
    Gone* aGone = watch(a);
    screen::clickOn(a->getTerminal());
    screen::pressKey('D', true);
    ASSERT_TRUE(paneGone(a, aGone));
    EXPECT_FALSE(isConsoleTitleTaken(string("Terminal <1>")));

    // "quit" ends the shell too, but the window stays, marked.
    ConsoleSession* b = openTerminal();
    ASSERT_TRUE(b);
    EXPECT_EQ("Terminal <1>", text(b->getPane()->getText()));
    ASSERT_TRUE(shows(b, "] >"));
    Gone* bGone = watch(b);
    b->sendInput(string("quit\r"));
    ASSERT_TRUE(pumpUntil([&] { return b->getSessionId() == 0xFFFFFFFFu; }));
    EXPECT_EQ("Terminal <1> (Disconnected)", text(b->getPane()->getText()));
    EXPECT_FALSE(bGone->gone);
    b->getPane()->destroy();
    ASSERT_TRUE(paneGone(b, bGone));
}

TEST_F(ConsoleScreen, ClosingTheWindowEndsTheConsoleOnTheRouter)
{
    ConsoleSession* s = openTerminal();
    ASSERT_TRUE(s);
    ASSERT_TRUE(shows(s, "] >"));
    uint32_t id = s->getSessionId();
    Gone* g = watch(s);
    s->getPane()->destroy();
    ASSERT_TRUE(paneGone(s, g));
    ASSERT_TRUE(consoleEvent("console_close", "\"id\":" + std::to_string(id) + ",\"known\":true"));
    ASSERT_TRUE(consoleEvent("console_ended", "\"id\":" + std::to_string(id)));
}

TEST_F(ConsoleScreen, TitlesAreNumberedPerKindAndANumberIsFreedWhenItsWindowCloses)
{
    nv::message ssh;
    ssh.setU32(consolefield::kKind, CONSOLE_SSH);
    ssh.setU32(consolefield::kIPv4, 0x0100000Au);  // 10.0.0.1 in network order
    ssh.setString(consolefield::kUser, string("joe"));
    ConsoleSession* one = open(ssh);
    ConsoleSession* two = open(ssh);
    ASSERT_TRUE(one && two);
    EXPECT_EQ("SSH <1> joe@10.0.0.1", text(one->getPane()->getText()));
    EXPECT_EQ("SSH <2> joe@10.0.0.1", text(two->getPane()->getText()));
    ASSERT_TRUE(consoleEvent("console_login", "\"kind\":2,\"address\":\"10.0.0.1\",\"user\":\"joe\""));
    nv::message telnet;
    telnet.setU32(consolefield::kKind, CONSOLE_TELNET);
    telnet.setU32(consolefield::kIPv4, 0x0200000Au);
    ConsoleSession* t = open(telnet);
    ASSERT_TRUE(t);
    EXPECT_EQ("Telnet <1> 10.0.0.2", text(t->getPane()->getText()));
    Gone* g = watch(one);
    one->getPane()->destroy();
    ASSERT_TRUE(paneGone(one, g));
    ConsoleSession* three = open(ssh);
    ASSERT_TRUE(three);
    EXPECT_EQ("SSH <1> joe@10.0.0.1", text(three->getPane()->getText()));
}

TEST_F(ConsoleScreen, ARefusedLoginShowsTheErrorAndClosesTheWindow)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[76],\"cmd_value\":" + std::to_string(0xa0065) +
                        ",\"error\":\"ERROR_NOTALLOWED\",\"errstr\":\"not allowed\"}"));
    nv::message m;
    openConsoleWindow(m);
    ConsoleSession* s = lastConsoleSession();
    ASSERT_TRUE(s);
    Gone* g = watch(s);
    ASSERT_TRUE(paneGone(s, g));
    ASSERT_EQ(1u, errorBoxes.size());
    EXPECT_NE(std::string::npos, errorBoxes[0].find("| Terminal <1> - ")) << errorBoxes[0];
    EXPECT_FALSE(isConsoleTitleTaken(string("Terminal <1>")));
}

// The "terminal" provider reopens a saved console by its kind; a kind above 4 is a
// Terminal, and "termopen" opens through the opener the provider's registration installs.
TEST_F(ConsoleScreen, TheProviderAndTheTermopenOpenerMakeConsoles)
{
    struct Take : IObjectConsumer {
        void consume(IBase* o) override { got = dynamic_cast<IWindowProducer*>(o); }
        Reference<IWindowProducer> got;
    };
    Reference<Take> take(new Take);
    lookupObject(string("terminal"), consoleSubtype(CONSOLE_SSH), 0, take);
    ASSERT_TRUE(take->got);
    EXPECT_EQ("terminal", text(take->got->getType()));
    EXPECT_EQ(CONSOLE_SSH, consoleKindFromKey(take->got->getSubtype()));
    lookupObject(string("terminal"), consoleSubtype(9), 0, take);
    ASSERT_TRUE(take->got);
    EXPECT_EQ(CONSOLE_TERMINAL, consoleKindFromKey(take->got->getSubtype()));
    openWindow(take->got.get(), nullptr);
    ConsoleSession* s = lastConsoleSession();
    ASSERT_TRUE(s);
    EXPECT_EQ(CONSOLE_TERMINAL, s->getKind());
    ASSERT_TRUE(shows(s, "] >"));
}

// A guest console's title carries the guest's name from the router's list of guests:
// fetched by the first guest console when nobody had loaded it yet, then kept.
TEST_F(ConsoleScreen, AGuestConsoleNamesItsGuestOnceTheRoutersListOfGuestsArrives)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[109,1],\"rows\":["
                "{\"u32:STD_ID\":3,\"string:0xfe0010\":\"web\"},"
                "{\"u32:STD_ID\":5,\"string:0xfe0010\":\"mail\"}]}"));
    const char* doc =
        "[{type:'map',title:'Guests',path:[109,1],name:'Guest',nameval:'name',"
        "c:[{type:'string',name:'name',id:'sfe0010',width:100}]}]";
    LoadedTypes types;
    loadTypes(types, doc, strlen(doc));
    ASSERT_EQ(1u, types.maps.size());
    CMap* guests = types.maps[0];
    ASSERT_TRUE(guests);
    guests->init(nullptr);
    guests->start();
    Reference<ObjectMap> map(guests->getObjectMap());
    ASSERT_TRUE(map);
    vector<unsigned int> ids;
    map->listIDs(ids);
    ASSERT_TRUE(ids.empty());  // not loaded: nothing had asked for it

    nv::message guest;
    guest.setU32(consolefield::kKind, CONSOLE_GUEST);
    guest.setU32(consolefield::kGuest, 3);
    ConsoleSession* first = open(guest);
    ASSERT_TRUE(first);
    EXPECT_TRUE(pumpUntil([&] { return text(first->getPane()->getText()) == "Podhaven <1> web"; }))
        << text(first->getPane()->getText());
    // The list stays loaded: the next guest console has its name at once.
    guest.setU32(consolefield::kGuest, 5);
    ConsoleSession* second = open(guest);
    ASSERT_TRUE(second);
    EXPECT_EQ("Podhaven <2> mail", text(second->getPane()->getText()));
    map->close();
    guests->stop();
}

// A "termopen" container of the router's descriptors hands its filled object to the
// console window: an SSH console to the address and user the user gave.
TEST_F(ConsoleScreen, ATermopenContainerOpensItsConsole)
{
    const char* doc =
        "[{type:'termopen',title:'SSH To',c:[{type:'number',name:'Kind',id:'u1'},"
        "{type:'ipaddr',name:'Address',id:'u2'},{type:'string',name:'User',id:'s6'}]}]";
    LoadedTypes types;
    loadTypes(types, doc, strlen(doc));
    CTerminal* t = dynamic_cast<CTerminal*>(types.byTitle("SSH To"));
    ASSERT_TRUE(t);
    t->resolve();
    t->init(getDefaultSkin());
    t->prepare();
    IObject* o = t->defaultObject();
    ASSERT_TRUE(o);
    *static_cast<uint32_t*>(t->slot("Kind")->valueIn(o)) = CONSOLE_SSH;
    Reference<IConvertor> ip(ipConvertor(0));
    ip->parse(t->slot("Address")->valueIn(o), string("10.9.8.7"));
    *static_cast<string*>(t->slot("User")->valueIn(o)) = string("ann");
    ConsoleSession* before = lastConsoleSession();
    t->run();
    ConsoleSession* s = lastConsoleSession();
    ASSERT_TRUE(s && s != before);
    EXPECT_EQ("SSH <1> ann@10.9.8.7", text(s->getPane()->getText()));
    ASSERT_TRUE(consoleEvent("console_login", "\"kind\":2,\"address\":\"10.9.8.7\",\"user\":\"ann\""));
    ASSERT_TRUE(shows(s, "] >"));
    t->stop();
}

// A saved session reopens its consoles: the Terminal logs in at once, the SSH console
// once its record gave back the address and user.
TEST_F(ConsoleScreen, SavedConsolesReopenWithTheirAddressAndUser)
{
    nv::message ssh;
    ssh.setU32(consolefield::kKind, CONSOLE_SSH);
    ssh.setU32(consolefield::kIPv4, 0x0100000Au);
    ssh.setString(consolefield::kUser, string("joe"));
    ASSERT_TRUE(open(ssh));
    ASSERT_TRUE(openTerminal());
    IMessage* record = getSettings(0, nullptr, 0);
    saveAllWindows(record);
    closeAllWindows();
    screen::settle();
    ASSERT_EQ(nullptr, lastConsoleSession());
    stopWindowManager();
    std::string before;
    peer.ok("{\"cmd\":\"events\",\"event\":\"console_login\"}", &before);
    startWindowManager(host, getSettings(0, nullptr, 0));
    std::vector<std::string> titles;
    ASSERT_TRUE(pumpUntil([&] {
        titles.clear();
        for (unsigned i = 0; i < area->getPaneCount(); ++i)
            titles.push_back(text(area->getPane(i)->getText()));
        std::sort(titles.begin(), titles.end());
        return titles == std::vector<std::string>{"SSH <1> joe@10.0.0.1", "Terminal <1>"};
    })) << titles.size();
    ASSERT_TRUE(pumpUntil([&] {
        std::string now;
        peer.ok("{\"cmd\":\"events\",\"event\":\"console_login\"}", &now);
        size_t n = 0;
        for (size_t at = now.find("\"user\": \"joe\""); at != std::string::npos;
             at = now.find("\"user\": \"joe\"", at + 1))
            ++n;
        return n == 2;
    }));
}

}  // namespace
