/*
 * Declares one object with two faces: the proxy that takes outgoing messages, and the channel sink
 * that incoming bytes are handed to. Login progress, the message queue, the timers and the keys
 * are all held here, so a session's state stays in one place. Each direction has its own cipher
 * and key block.
 */
#pragma once
// The secure session on channel 6: password-authenticated key exchange at login,
// then one encrypted and authenticated record per message.
#include "api/connection/error_reply.h"
#include <stdint.h>

#include <memory>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/proxy.h"

class ILooper;
class RecordCipher;
class KeyExchange;

class SecureProxy : public IProxy, public IChannelSink {
public:
    SecureProxy(ILooper* looper, Connection* connection);
    // Must be defined where RecordCipher is complete: it is only forward declared here, and the
    // unique_ptr members need the full type to delete it.
    ~SecureProxy() override;

    void receive(uint8_t channel, const uint8_t* data, uint32_t length) override;

    void send(nv::message& m) override;
    nv::message exportState() override;
    void importState(const nv::message& record) override;
    uint32_t getPeerId() override { return peerId; }
    void setPeerId(uint32_t id) override { peerId = id; }
    void login(const string& user, const string& password, EventListener* listener) override;

    uint32_t getState() const { return state; }
    bool loginProved() override { return proved; }

    // Largest message (binary form) that fits one record: the record length is 16-bit.
    static uint32_t maxMessageBytes();

private:
    void fail(const char* reason);
    void onChallenge(const uint8_t* data, uint32_t length);
    void onProof(const uint8_t* data, uint32_t length);
    void onRecordChunk(const uint8_t* data, uint32_t length);
    void sendRecord(nv::message& m);
    void cancelTimer();

    void onLoginTimer(IEvent* e);
    void onKeepAlive(IEvent* e);
    void onSilence(IEvent* e);

    Reference<Connection> connection;
    ILooper* looper;
    DeferredReplies deferred;
    uint32_t state;
    bool proved;
    uint32_t peerId;
    std::unique_ptr<RecordCipher> receiveCipher;
    std::unique_ptr<RecordCipher> sendCipher;
    std::vector<uint8_t> receiveBuffer;
    std::vector<nv::message> queue;
    Reference<EventListener> loginListener;
    // Each block is 36 bytes as deriveKeyBlocks makes it, 16 for the AES key and 20 for the HMAC
    // key.
    std::vector<uint8_t> receiveKeyBlock;
    std::vector<uint8_t> sendKeyBlock;
    // A raw pointer, so nothing frees it by itself; newKeyExchange pairs with destroyKeyExchange.
    KeyExchange* keyExchange;
    int32_t timer;
    Reference<EventListener> loginTimerListener;
    Reference<EventListener> keepAliveListener;
    Reference<EventListener> silenceListener;
    bool waiting;
    std::vector<uint8_t> scratch;
};
