#pragma once
// The transport under the sessions: one byte stream to one router, cut into
// numbered channels. Each chunk on the stream is [length][channel][payload], the
// channel 0xFF meaning "continuation of the previous chunk's channel".
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class RUVELO_EXPORT IChannelSink {
public:
    virtual ~IChannelSink() {}
    // channel is the byte that stands in the chunk: 0xFF for a continuation.
    virtual void receive(uint8_t channel, const uint8_t* data, uint32_t length) = 0;
};

class RUVELO_EXPORT IConnectionEvent : public IEvent {
public:
    virtual uint32_t getState() = 0;  // 0 closed, 1 connected
    virtual string getText() = 0;     // the reason of a close
};

class RUVELO_EXPORT IActivityEvent : public IEvent {
public:
    virtual uint32_t getLevel() = 0;  // 0 to 100
};

class RUVELO_EXPORT ConnectionEvent : public IConnectionEvent {
public:
    ConnectionEvent(uint32_t state, const string& text) : state(state), text(text) {}
    uint32_t getState() override { return state; }
    string getText() override { return text; }

private:
    uint32_t state;
    string text;
};

class RUVELO_EXPORT ActivityEvent : public IActivityEvent {
public:
    explicit ActivityEvent(uint32_t level) : level(level) {}
    uint32_t getLevel() override { return level; }

private:
    uint32_t level;
};

// One (name, value) pair of describeEndpoint.
struct EndpointPair {
    const char* name;
    const char* value;
};

class RUVELO_EXPORT Connection : public virtual IBase {
public:
    Connection();
    virtual ~Connection();

    virtual string getAddress() = 0;
    virtual uint32_t getPort() = 0;
    virtual void connect(const string& address, uint32_t port) = 0;
    virtual void close(bool graceful, const string& reason) = 0;
    virtual nv::message exportState() = 0;
    virtual bool isOpen() = 0;
    virtual bool hasSession();
    virtual void addSink(uint32_t channel, IChannelSink* sink);
    virtual void removeSink(uint32_t channel, IChannelSink* sink);
    virtual void send(uint8_t channel, const uint8_t* data, uint32_t length) = 0;
    virtual void addStateListener(EventListener* l);
    virtual void removeStateListener(EventListener* l);
    // The listener is held and told the traffic level every 200 ms; null ends the
    // reports (a window that goes takes its listener back).
    virtual void setActivityListener(EventListener* l);
    // Takes the listener back (when it is the one set) and stops the reports: the
    // connection outlives the window that listened.
    void removeActivityListener(EventListener* l);
    bool hasActivityListener() const { return activityListener.get() != nullptr; }
    virtual void resetActivity(EventListener* l);
    virtual void describeEndpoint(EndpointPair* pairs, bool release) = 0;
    virtual void importState(const nv::message& record) = 0;

    // Services for the transports.
    // A close (state 0) is reported once until the next connect (state 1, or
    // rearmClose when a transport starts connecting again).
    void fireState(uint32_t state, const string& text);
    void rearmClose();
    // Appends the chunks of one send to the send buffer; chunks of two sends never
    // interleave.
    void frame(uint8_t channel, const uint8_t* data, uint32_t length);
    // Hands every complete chunk of the receive buffer to its channel's sink and
    // keeps an incomplete one for later.
    void deframe();

    std::vector<uint8_t>& receiveBuffer() { return recvBuf; }
    std::vector<uint8_t>& sendBuffer() { return sendBuf; }
    uint32_t chunkCount() const { return chunks; }

    // One tick of the 200 ms activity report (public for tests).
    void onActivityTimer(IEvent* e);

private:
    struct SinkEntry {
        uint32_t channel;
        IChannelSink* sink;
        bool removed;
    };
    uint32_t currentChannel;
    std::vector<SinkEntry> sinks;
    uint32_t chunks;
    uint32_t reported;
    bool active;
    std::vector<Reference<EventListener>> stateListeners;
    EventListener* activityTimerListener;
    Reference<EventListener> activityListener;
    std::vector<uint8_t> recvBuf;
    std::vector<uint8_t> sendBuf;
    // Where the unread bytes of recvBuf begin while deframing runs.
    size_t recvPos;
    uint32_t deframeDepth;
    bool closeReported;
};

// The process's single current connection.
RUVELO_EXPORT Connection* createConnection(bool mac);
RUVELO_EXPORT Connection* createConnection(const nv::message& handOver);
RUVELO_EXPORT Connection* getConnection();
RUVELO_EXPORT void releaseConnection();
// Makes an already built connection the current one (the transports' factory and
// tests use it); the slot takes one reference.
RUVELO_EXPORT void installConnection(Connection* c);
