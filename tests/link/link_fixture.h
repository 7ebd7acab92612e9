#pragma once
// Shared pieces of the handler and looper tests: a session that records what the
// looper gives it, and a fixture with a fresh looper and connection for each test.
#include <gtest/gtest.h>

#include <vector>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "tests/link/fake_connection.h"
#include "tests/link/fake_timers.h"
#include "tests/link/recorders.h"

struct RecordingProxy : IProxy {
    void send(nv::message& m) override { sent.push_back(m); }
    nv::message exportState() override { return nv::message(); }
    void importState(const nv::message&) override {}
    uint32_t getPeerId() override { return peer; }
    void setPeerId(uint32_t id) override { peer = id; }
    void login(const string&, const string&, EventListener*) override {}
    std::vector<nv::message> sent;
    uint32_t peer = 0xFFFFFFFF;
};

inline vector<unsigned int> ids(std::initializer_list<unsigned int> l)
{
    return vector<unsigned int>(l.begin(), l.end());
}

inline std::vector<unsigned int> path(const nv::message& m, uint32_t key)
{
    std::vector<unsigned int> out;
    if (m.hasArray(key)) {
        const vector<unsigned int>& a = m.getU32ArrayRef(key);
        out.assign(a.begin(), a.end());
    }
    return out;
}

// Each test starts with a fresh looper, a recording session and a current
// connection, and leaves nothing behind.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFakeTimers();
        connection = new FakeConnection;
        installConnection(connection);
        proxy = new RecordingProxy;
        getLooper()->setProxy(proxy);
    }
    void TearDown() override
    {
        releaseLooper();
        releaseConnection();
        proxy = nullptr;
        connection = nullptr;
        resetFakeTimers();
    }
    Reference<FakeConnection> connection;
    Reference<RecordingProxy> proxy;
};
