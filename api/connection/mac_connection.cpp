/*
 * Carries a reliable, ordered byte stream over broadcast datagrams that name sender and receiver
 * by MAC address. Connecting tries the interfaces in turn until the peer acknowledges offset 0.
 * After that, outgoing data waits in the send buffer, is cut into a small window of segments and
 * leaves the buffer only when acknowledged, while incoming data is accepted strictly in order and
 * then deframed. The front of the send buffer is always the first byte of the oldest outstanding
 * segment, and acknowledging, sending and resending all rely on that. Timers drive connect
 * retries, delayed flushes and resends.
 */
#include "api/connection/mac_connection.h"

#include <stdio.h>
#include <string.h>

#include "api/connection/link_timer.h"
#include "api/connection/session_random.h"
#include "foundation/stream.h"

namespace {
const uint8_t kAllOnes[4] = {255, 255, 255, 255};

void putBig32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// The casts matter: a plain byte is promoted to int, and one of 0x80 or more shifted by 24 would
// not fit. The bytes 00 00 05 DC give 1500.
uint32_t big32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
}

// Takes ownership of the port, which the destructor deletes. A timer id of -1 means that no such
// timer is pending.
MacConnection::MacConnection(IMacPort* p)
    : port(p), sessionId(0), broadcastToAll(true), closing(false), interfaceIndex(0), sendOffset(0),
      receiveOffset(0), counter(0), resendTimer(-1), connectTimer(-1), flushTimer(-1)
{
    resendListener = createListener(this, &MacConnection::onResendTick);
    connectListener = createListener(this, &MacConnection::onConnectTick);
    flushListener = createListener(this, &MacConnection::onFlushTick);
    endpointText[0] = 0;
    sourceText[0] = 0;
}

MacConnection::~MacConnection()
{
    cout << "~MacConnection" << endl;
    cancel(resendTimer);
    cancel(connectTimer);
    cancel(flushTimer);
    if (port->hasSocket())
        port->closeSocket();
    delete port;
}

void MacConnection::cancel(int32_t& timer)
{
    if (timer != -1) {
        removeTimerByID((unsigned)timer);
        timer = -1;
    }
}

void MacConnection::listInterfaces()
{
    // Afresh on every connect and import: appended, the cycle would grow with each retry.
    interfaces.clear();
    interfaceIndex = 0;
    port->listInterfaces(interfaces);
    if (interfaces.empty()) {
        MacInterface all;
        memset(all.mac.bytes, 0xFF, 6);
        memcpy(all.broadcast, kAllOnes, 4);
        interfaces.push_back(all);
    }
}

void MacConnection::connect(const string& text, uint32_t)
{
    MacAddress mac;
    if (!mac.parse(text))
        return;
    peerMac = mac;
    address = text;
    listInterfaces();
    counter = 0;  // a retry gets whole cycles of its own
    // The session id only tells this session's datagrams from others', but a
    // guessable one lets anyone on the segment inject into it: it comes from the
    // cryptographic generator like the session keys.
    uint8_t r[2] = {0, 0};
    sessionRandom(r, 2);
    sessionId = (uint32_t)r[0] | ((uint32_t)r[1] << 8);
    rearmClose();
    openSocket();
    sendConnect();
}

// Both offsets restart with each opening, because onAck recognises the answer to a connect by a
// send offset that is still 0.
void MacConnection::openSocket()
{
    port->open();
    sendOffset = 0;
    receiveOffset = 0;
}

// Header layout: version, type, sender MAC, receiver MAC, session id with the low byte first, two
// fixed bytes, then the stream offset with the high byte first at bytes 18 to 21. The buffer is
// fixed, so length must not exceed kMaxPayload.
void MacConnection::sendDatagram(uint8_t type, uint32_t offset, const uint8_t* payload, uint32_t length)
{
    uint8_t d[kHeader + kMaxPayload];
    const MacInterface& in = interfaces[interfaceIndex];
    d[0] = 1;
    d[1] = type;
    memcpy(d + 2, in.mac.bytes, 6);
    memcpy(d + 8, peerMac.bytes, 6);
    d[14] = (uint8_t)sessionId;
    d[15] = (uint8_t)(sessionId >> 8);
    d[16] = 0x0F;
    d[17] = 0x90;
    putBig32(d + 18, offset);
    if (length)
        memcpy(d + kHeader, payload, length);
    port->sendTo(broadcastToAll ? kAllOnes : in.broadcast, d, kHeader + length);
}

void MacConnection::sendConnect()
{
    sendOffset = 0;
    outstanding.clear();
    sendBuffer().clear();
    sendDatagram(kTypeConnect, 0, nullptr, 0);
    cancel(connectTimer);
    connectTimer = (int32_t)addTimer(kTickMs, connectListener, nullptr, false);
}

// No answer in time: move to the next interface, and after the last one switch between the
// all-ones address and the interface's own broadcast address. With two interfaces each wrap takes
// two ticks, so the attempt ends after 2 * kConnectCycles ticks.
void MacConnection::onConnectTick(IEvent*)
{
    Reference<IBase> self(this);
    connectTimer = -1;
    ++interfaceIndex;
    if (interfaceIndex >= interfaces.size()) {
        interfaceIndex = 0;
        broadcastToAll = !broadcastToAll;
        if (++counter >= kConnectCycles) {
            close(false, string("Could not connect"));
            return;
        }
    }
    openSocket();
    sendConnect();
}

void MacConnection::onDatagram(const uint8_t* d, uint32_t length)
{
    Reference<IBase> self(this);
    if (length < kHeader || d[0] != 1 || interfaces.empty())
        return;
    // Sender and receiver are swapped compared with what is sent. Only the interface in use
    // counts, so a late answer to one tried earlier is ignored.
    if (memcmp(d + 2, peerMac.bytes, 6) != 0 || memcmp(d + 8, interfaces[interfaceIndex].mac.bytes, 6) != 0)
        return;
    if (((uint32_t)d[14] | ((uint32_t)d[15] << 8)) != sessionId)
        return;
    uint32_t offset = big32(d + 18);
    switch (d[1]) {
    case kTypeAck:
        onAck(offset);
        break;
    case kTypeData:
        onData(offset, d + kHeader, length - kHeader);
        break;
    default:
        cout << "unknown type=" << (uint32_t)d[1] << endl;
        break;
    }
}

void MacConnection::onAck(uint32_t a)
{
    // While a connect is pending and nothing has been sent, an acknowledgement of 0 means that the
    // peer has accepted the session.
    if (connectTimer != -1 && a == 0 && sendOffset == 0) {
        sendBuffer().clear();
        counter = 0;
        outstanding.clear();
        cancel(connectTimer);
        fireState(1, string());
        return;
    }
    // The peer still waits for the oldest segment, so nothing is removed; pump may add a segment
    // if the window has room.
    if (!outstanding.empty() && a == outstanding[0].offset) {
        pump();
        return;
    }
    // One acknowledgement covers all segments up to its offset. With segments 0+100 and 100+50
    // outstanding, 150 removes both and 150 bytes from the buffer, while 100 removes only the
    // first. An offset inside a segment matches nothing.
    uint32_t sum = 0;
    for (size_t k = 0; k < outstanding.size(); ++k) {
        sum += outstanding[k].length;
        if (outstanding[k].offset + outstanding[k].length == a) {
            counter = 0;
            std::vector<uint8_t>& b = sendBuffer();
            // The count is capped because exportState empties the buffer without touching the
            // outstanding list.
            b.erase(b.begin(), b.begin() + (sum < b.size() ? sum : b.size()));
            outstanding.erase(outstanding.begin(), outstanding.begin() + k + 1);
            pump();
            return;
        }
    }
    if (a != sendOffset)
        cout << "out of order ack seq " << a << ", expected " << sendOffset << endl;
}

void MacConnection::onData(uint32_t s, const uint8_t* payload, uint32_t length)
{
    if (s == receiveOffset) {
        receiveOffset += length;
        receiveBuffer().insert(receiveBuffer().end(), payload, payload + length);
        deframe();
        // Deframing hands chunks to the sessions, which may close this connection.
        if (!port->hasSocket())
            return;
    }
    // The signed difference keeps the order right when the offset wraps: with receiveOffset 5 and
    // s 0xFFFFFFFB it is 10, so the data is old. Old data is acknowledged again, since the first
    // acknowledgement may have been lost; data beyond a gap is not.
    if ((int32_t)(receiveOffset - s) >= 0) {
        sendDatagram(kTypeAck, receiveOffset, nullptr, 0);
        return;
    }
    cout << "out of order data recvd seq=" << s << ", expected=" << receiveOffset << endl;
}

void MacConnection::send(uint8_t channel, const uint8_t* data, uint32_t length)
{
    if (!port->hasSocket() || closing)
        return;
    frame(channel, data, length);
    // The short delay lets several sends made in a row share a segment.
    if (flushTimer == -1)
        flushTimer = (int32_t)addTimer(1, flushListener, nullptr, false);
}

void MacConnection::onFlushTick(IEvent*)
{
    Reference<IBase> self(this);
    flushTimer = -1;
    pump();
}

// Sends at most one new segment per call; flushes and acknowledgements keep it going.
void MacConnection::pump()
{
    cancel(flushTimer);
    if (outstanding.size() >= kWindow)
        return;
    // The bytes in flight are also the buffer position of the first unsent byte: with 250 buffered
    // and 100 in flight, the next segment starts at 100 and takes up to 150.
    uint32_t t = 0;
    for (size_t k = 0; k < outstanding.size(); ++k)
        t += outstanding[k].length;
    uint32_t n = (uint32_t)sendBuffer().size();
    if (n > t) {
        Segment s;
        s.offset = sendOffset;
        s.length = n - t < (uint32_t)kMaxPayload ? n - t : (uint32_t)kMaxPayload;
        outstanding.push_back(s);
        sendSegment(s.offset, t, s.length);
        sendOffset += s.length;
        return;
    }
    // Everything is acknowledged, so a graceful close that was waiting for this can now finish.
    if (outstanding.empty()) {
        cancel(resendTimer);
        if (closing)
            close(false, string());
    }
}

// offset is the place in the stream, position the place in the send buffer. All segments share one
// resend timer, which restarts with each one sent.
void MacConnection::sendSegment(uint32_t offset, uint32_t position, uint32_t length)
{
    sendDatagram(kTypeData, offset, sendBuffer().data() + position, length);
    cancel(resendTimer);
    resendTimer = (int32_t)addTimer(kTickMs, resendListener, nullptr, false);
}

void MacConnection::onResendTick(IEvent*)
{
    Reference<IBase> self(this);
    cout << "resend" << endl;
    if (outstanding.empty())
        return;
    resendTimer = -1;
    // Acknowledged progress resets the counter, so only resend rounds without progress add up to a
    // timeout.
    if (++counter > kMaxResends) {
        close(false, string("timed out"));
        return;
    }
    uint32_t position = 0;
    for (size_t k = 0; k < outstanding.size(); ++k) {
        sendSegment(outstanding[k].offset, position, outstanding[k].length);
        position += outstanding[k].length;
    }
}

void MacConnection::onSocketError(const string& text)
{
    Reference<IBase> self(this);
    close(false, text);
}

// A graceful close with data left only sets closing: send then refuses new data, and pump calls
// back here once the buffer has drained. Otherwise the socket and timers go at once and state 0 is
// reported.
void MacConnection::close(bool graceful, const string& reason)
{
    if (graceful && !sendBuffer().empty()) {
        closing = true;
        return;
    }
    if (port->hasSocket())
        port->closeSocket();
    cancel(resendTimer);
    cancel(connectTimer);
    cancel(flushTimer);
    fireState(0, reason);
}

nv::message MacConnection::exportState()
{
    nv::message r;
    r.setString(0x20000001, address);
    r.setRaw(0x30000005, vector<unsigned char>(peerMac.bytes, peerMac.bytes + 6));
    const MacAddress& own = interfaces.empty() ? MacAddress() : interfaces[interfaceIndex].mac;
    r.setRaw(0x30000006, vector<unsigned char>(own.bytes, own.bytes + 6));
    r.setU32(0x08000007, sendOffset);
    r.setU32(0x08000008, receiveOffset);
    r.setU32(0x08000009, sessionId);
    r.setU64(0x10000003, port->socketHandle());
    r.setBool(0x00000004, true);
    r.setBool(0x0000000A, broadcastToAll);
    // With closing set and the buffer empty, no new data can move sendOffset past the exported
    // value.
    closing = true;
    sendBuffer().clear();
    return r;
}

// Takes up a session written by exportState under the same keys. No connect is sent, as offsets
// and session id carry on.
void MacConnection::importState(const nv::message& record)
{
    address = record.getString(0x20000001, string());
    listInterfaces();
    vector<unsigned char> own = record.getRaw(0x30000006, vector<unsigned char>());
    // The interface is found again by its MAC, as its index may differ in the new list; without a
    // match the first one is used.
    interfaceIndex = 0;
    if (own.size() == 6) {
        for (size_t k = 0; k < interfaces.size(); ++k) {
            if (memcmp(interfaces[k].mac.bytes, &own[0], 6) == 0) {
                interfaceIndex = (uint32_t)k;
                break;
            }
        }
    }
    vector<unsigned char> peer = record.getRaw(0x30000005, vector<unsigned char>());
    peerMac = MacAddress();
    if (peer.size() == 6)
        memcpy(peerMac.bytes, &peer[0], 6);
    sendOffset = record.getU32(0x08000007, 0);
    receiveOffset = record.getU32(0x08000008, 0);
    // Datagrams carry only 16 bits of the id, so a wider value would never match in onDatagram.
    sessionId = record.getU32(0x08000009, 0) & 0xFFFF;
    broadcastToAll = record.getBool(0x0000000A, true);
    port->adoptSocket(record.getU64(0x10000003, ~(uint64_t)0));
}

// pairs needs room for two entries. The values point into this object's own buffers, so they hold
// only until the next call or its destruction.
void MacConnection::describeEndpoint(EndpointPair* pairs, bool release)
{
    // The handle may be any 64-bit value and the offsets any 32-bit ones: the
    // text is formatted into a buffer sized for the widest of each.
    snprintf(endpointText, sizeof endpointText, "%lld,%d,%d,%d", (long long)port->socketHandle(),
             (int)sendOffset, (int)receiveOffset, (int)sessionId);
    string src = interfaces.empty() ? MacAddress().toString() : interfaces[interfaceIndex].mac.toString();
    snprintf(sourceText, sizeof sourceText, "%s", src.c_str());
    pairs[0].name = "macrfile";
    pairs[0].value = endpointText;
    pairs[1].name = "srcaddr";
    pairs[1].value = sourceText;
    if (release) {
        cout << "MacConnection release socket" << endl;
        port->releaseSocket();
        cancel(resendTimer);
        cancel(connectTimer);
    }
}
