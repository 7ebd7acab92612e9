#pragma once
// The legacy session on channel 5, for routers that do not answer the secure
// login: Diffie-Hellman over a fixed 1984-bit group, then every message as one
// frame encrypted with the system's stream cipher and closed by check bytes.
// The user's login then runs as ordinary messages over it.
#include "api/connection/error_reply.h"
#include <stdint.h>

#include <memory>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/legacy_stream.h"
#include "api/connection/proxy.h"
#include "api/message/fixed_number.h"

class ILooper;

class LegacyProxy : public IProxy, public IChannelSink {
public:
    LegacyProxy(ILooper* looper, Connection* connection);
    ~LegacyProxy() override;

    void receive(uint8_t channel, const uint8_t* data, uint32_t length) override;

    void send(nv::message& m) override;
    nv::message exportState() override;
    void importState(const nv::message& record) override;
    uint32_t getPeerId() override { return peerId; }
    void setPeerId(uint32_t id) override { peerId = id; }
    void login(const string&, const string&, EventListener*) override {}

    bool isPending() const { return pending; }

    // The frame length field has 16 bits.
    enum { kMaxMessageBytes = 65535, kFrameHeader = 12 };

private:
    void fail(const char* reason);
    void startExchange();
    void onAnswer(const uint8_t* data, uint32_t length);
    void onFrameChunk(const uint8_t* data, uint32_t length);
    void sendFrame(nv::message& m);
    void cancelTimer();

    void onKeepAlive(IEvent* e);
    void onSilence(IEvent* e);

    Reference<Connection> connection;
    ILooper* looper;
    DeferredReplies deferred;
    FixedNumber modulus;
    FixedNumber generator;
    std::unique_ptr<LegacyStream> receiveState;
    std::unique_ptr<LegacyStream> sendState;
    std::unique_ptr<FixedNumber> exponent;
    bool pending;
    std::vector<uint8_t> receiveBuffer;
    LegacyStream mixer;
    std::vector<nv::message> queue;
    uint32_t peerId;
    int32_t timer;
    Reference<EventListener> keepAliveListener;
    Reference<EventListener> silenceListener;
    bool waiting;
};

// The group's modulus, 248 bytes big-endian.
RUVELO_EXPORT const uint8_t* legacyModulusBytes();

// Makes a legacy session for the looper and installs it in place of its session.
RUVELO_EXPORT IProxy* createLegacyProxy();
