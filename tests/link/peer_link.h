#pragma once
// What the tests against the router-side test peer share: running the message
// loop until something happens, listeners for the connection state and the
// login, and a fixture that connects, logs in and asks the peer what it got.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/login_info.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "tests/peer/peer_control.h"
#include "vuz/window/timer_clock.h"

#include <winsock2.h>
#include <windows.h>

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, DWORD ms = 10000)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

inline void pumpFor(DWORD ms)
{
    pumpUntil([] { return false; }, ms);
}

struct StateListener : EventListener {
    void onEvent(IEvent* e) override
    {
        IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
        if (!ce)
            return;
        states.push_back(ce->getState());
        texts.push_back(std::string(ce->getText().c_str(), ce->getText().length()));
    }
    std::vector<uint32_t> states;
    std::vector<std::string> texts;
};

struct LoginListener : EventListener {
    void onEvent(IEvent* e) override
    {
        if (dynamic_cast<LoginAnswered*>(e)) {
            ++answered;
            return;
        }
        ILoginResult* r = dynamic_cast<ILoginResult*>(e);
        if (!r)
            return;
        ++results;
        ok = r->isOk();
        noAnswer = r->isNoAnswer();
        answeredBeforeResult = answered;
    }
    // The router's challenge answered (the proof then awaited), and how often it had
    // been when the last result came.
    int answered = 0, answeredBeforeResult = 0;
    int results = 0;
    bool ok = false;
    bool noAnswer = false;
};

class LinkE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PeerControl::available()) << "run under tests/peer/peer.py --exec";
        ASSERT_TRUE(peer.connect());
        ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
    }

    void TearDown() override
    {
        dropLink();
        setTimerClock(nullptr);
    }

    // Ends the login, the looper and the connection, so that the next connect
    // starts from nothing.
    void dropLink()
    {
        releaseLogin();
        releaseLooper();
        if (getConnection()) {
            getConnection()->removeStateListener(states);
            getConnection()->close(false, string());
        }
        releaseConnection();
    }

    void setProfile(const std::string& json)
    {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\"," + json + "}")) << json;
    }

    void connect()
    {
        Connection* c = createConnection(false);
        ASSERT_NE(nullptr, c);
        c->addStateListener(states);
        c->connect(string(PeerControl::routerHost().c_str()), PeerControl::routerPort());
        ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }));
        ASSERT_EQ(1u, states->states[0]) << states->texts[0];
    }

    void login(const char* user, const char* password)
    {
        getLogin()->login(string(user), string(password), loginResult);
        pumpUntil([&] { return loginResult->results > 0 || states->states.size() > 1; });
    }

    // A session logged in as "admin" with password "pw": the start of the tests that
    // work with the router's data rather than with the login.
    void loginAsAdmin()
    {
        setProfile("\"user\":\"admin\",\"password\":\"pw\"");
        connect();
        login("admin", "pw");
        ASSERT_TRUE(loginResult->ok);
    }

    // The peer's record: a message it received with this path (and command), whose
    // fields hold the given values (JSON members, the peer's field names). The program's
    // messages are pumped while it waits: what it is about to send goes out through them.
    bool peerReceived(const std::string& path, long cmd, const std::string& match, int timeoutMs = 10000)
    {
        std::string req = "{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":" + path;
        if (cmd >= 0)
            req += ",\"cmd_value\":" + std::to_string(cmd);
        if (!match.empty())
            req += ",\"match\":{" + match + "}";
        req += "}";
        return pumpUntil([&] { return peer.ok(req); }, (DWORD)timeoutMs);
    }

    PeerControl peer;
    Reference<StateListener> states{new StateListener};
    Reference<LoginListener> loginResult{new LoginListener};
};
