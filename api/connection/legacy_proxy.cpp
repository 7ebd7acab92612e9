/*
 * Runs an encrypted session over channel 5 of a connection. The first message sent starts a key
 * exchange and waits in a queue with those that follow; the router's answer yields a shared value
 * whose halves key one cipher per direction, and the queue is then flushed. From there on, send
 * wraps each message in a frame, while receive collects bytes until a frame is complete, checks it
 * and hands the message to the looper. Both ciphers run on from frame to frame, so frames must be
 * handled once and in order. Any failure ends in fail, which drops the keys and closes the
 * connection.
 */
#include "api/connection/legacy_proxy.h"

#include <string.h>

#include "api/connection/error_reply.h"
#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/looper.h"
#include "api/connection/session_random.h"
#include "crypto/secret.h"
#include "foundation/stream.h"

using namespace linkid;
using cryptobytes::sameBytes;
using cryptobytes::wipe;

namespace {
// Time since the last outgoing frame after which a noop is sent.
const uint32_t kKeepAliveMs = 20000;
// How long after that noop the other end may stay silent. With no other traffic the connection
// closes about 30 seconds after the last ordinary frame.
const uint32_t kSilenceMs = 10000;
const uint32_t kDrop = 3072;
const uint32_t kGroupBytes = FixedNumber::kFixedBytes;
// The shared value is split in two equal keys, 124 of its 248 bytes for each direction.
const uint32_t kHalf = kGroupBytes / 2;

const uint8_t kModulus[kGroupBytes] = {
    0xB7, 0xBA, 0x22, 0x05, 0x82, 0xB4, 0x15, 0x18, 0xF8, 0x52, 0x6B, 0xFE, 0x0F, 0x62, 0x4D, 0xE9, 0x26,
    0x10, 0x6D, 0xFB, 0x4F, 0x71, 0x9D, 0xD9, 0x3B, 0xC4, 0x30, 0x9D, 0x49, 0x04, 0x5A, 0x41, 0x75, 0xDB,
    0x1C, 0x58, 0xC4, 0xD7, 0x84, 0x3D, 0x16, 0xE7, 0x66, 0x22, 0x68, 0x94, 0xB3, 0x17, 0x93, 0xB1, 0x3E,
    0x78, 0x9F, 0xFD, 0x2C, 0xF3, 0x33, 0x12, 0x67, 0x47, 0x60, 0x31, 0xB3, 0x0D, 0x2F, 0x99, 0x52, 0x37,
    0xF0, 0xB5, 0x9A, 0x33, 0xA4, 0xF9, 0x72, 0xFB, 0x1A, 0x61, 0x85, 0x56, 0xEF, 0x8F, 0x33, 0x2E, 0x7A,
    0x3C, 0x36, 0x6B, 0x24, 0xFD, 0xB3, 0x9B, 0x42, 0xB0, 0x67, 0x0B, 0x1F, 0x90, 0xA3, 0xD2, 0xE8, 0xC2,
    0x2E, 0x78, 0xDD, 0xA5, 0x1A, 0x16, 0xB4, 0x6A, 0x8E, 0x69, 0x3B, 0xB9, 0xAE, 0xD2, 0x9E, 0x85, 0x09,
    0x36, 0x1B, 0xD4, 0x38, 0xE7, 0x6B, 0x1C, 0x23, 0x5F, 0xCD, 0xD1, 0x1E, 0x70, 0xA2, 0xB8, 0xC0, 0xEA,
    0x15, 0xA9, 0xDF, 0xEA, 0x03, 0x27, 0x8F, 0x39, 0xC1, 0x25, 0x20, 0xA0, 0xBC, 0x36, 0xF2, 0x16, 0x94,
    0x54, 0x61, 0x54, 0xC8, 0x2E, 0x06, 0x5B, 0x2E, 0xFF, 0xD7, 0xDD, 0xEB, 0xD5, 0xC1, 0xE5, 0x88, 0xF9,
    0x91, 0x6F, 0x87, 0xD8, 0x0E, 0x91, 0x30, 0x3C, 0x94, 0x35, 0xA2, 0x0E, 0x91, 0xDD, 0x1C, 0x93, 0x60,
    0xDE, 0xF6, 0xA2, 0xB0, 0xD5, 0x4F, 0xDA, 0x44, 0x04, 0x9C, 0x0E, 0x8C, 0xC8, 0xA8, 0x04, 0x9C, 0xBB,
    0x14, 0x32, 0xC6, 0xE3, 0x22, 0xD6, 0x03, 0xF4, 0x1D, 0xAA, 0x60, 0x02, 0x8C, 0x40, 0xD7, 0x8A, 0x86,
    0x53, 0xF6, 0x59, 0xC4, 0xFF, 0xC3, 0xF5, 0xD8, 0xA4, 0xE0, 0x1A, 0x5C, 0x08, 0xE4, 0xB0, 0x4B, 0x52,
    0x38, 0x8E, 0x9E, 0xF4, 0xA5, 0xE2, 0x45, 0x69, 0xD1, 0x5F};
}

const uint8_t* legacyModulusBytes()
{
    return kModulus;
}

LegacyProxy::LegacyProxy(ILooper* looper, Connection* c)
    : connection(c), looper(looper), deferred(this, looper), pending(true), peerId(kNoId), timer(-1),
      waiting(false)
{
    keepAliveListener = createListener(this, &LegacyProxy::onKeepAlive);
    silenceListener = createListener(this, &LegacyProxy::onSilence);
    if (connection)
        connection->addSink(5, this);
    modulus.fromBytes(kModulus, kGroupBytes);
    const uint8_t g = 5;
    generator.fromBytes(&g, 1);
    uint8_t seed[12];
    tickSeed(seed);
    // The mixer only stirs the random bytes of the exponent; the session ciphers are keyed
    // separately in onAnswer.
    mixer.schedule(seed, sizeof seed, kDrop);
}

LegacyProxy::~LegacyProxy()
{
    // Releasing the memory would leave the private exponent readable in it, so it is overwritten
    // first.
    if (exponent)
        wipe(exponent.get(), sizeof(FixedNumber));
    cancelTimer();
    // The silence timer's id is not kept, so it is removed by its listener.
    removeTimer(silenceListener, nullptr);
    if (connection)
        connection->removeSink(5, this);
}

void LegacyProxy::cancelTimer()
{
    if (timer != -1) {
        removeTimerByID((unsigned)timer);
        timer = -1;
    }
}

// Ends the session. With both cipher states gone, an established session ignores what is still
// sent or received. Closing comes last because the connection's listeners may release this object,
// so callers hold a reference to it across the call.
void LegacyProxy::fail(const char* reason)
{
    // A failed session is over: no keep-alive or silence timer may fire later
    // and close the connection a second time with a misleading reason.
    cancelTimer();
    removeTimer(silenceListener, nullptr);
    waiting = false;
    receiveState.reset();
    sendState.reset();
    if (exponent)
        wipe(exponent.get(), sizeof(FixedNumber));
    exponent.reset();
    if (connection)
        connection->close(false, string(reason));
}

void LegacyProxy::startExchange()
{
    // The private exponent comes from the cryptographic generator: the bytes of
    // a C runtime's rand would let a listener recompute the session keys. The
    // mixer still stirs them, as the router expects nothing of their origin.
    uint8_t r[kGroupBytes];
    if (!sessionRandom(r, sizeof r)) {
        cout << "ERROR: no random source for the key exchange" << endl;
        fail("g**r mod m failed");
        return;
    }
    mixer.decrypt(r, sizeof r);
    uint8_t ignored[LegacyStream::kCheckBytes];
    // The check bytes are not used, but producing them moves the mixer's state on.
    mixer.check(ignored);
    exponent.reset(new FixedNumber);
    exponent->fromBytes(r, sizeof r);
    wipe(r, sizeof r);
    FixedNumber a;
    if (FixedNumber::powMod(generator, *exponent, modulus, a) != 0) {
        fail("g**r mod m failed");
        return;
    }
    uint8_t out[kGroupBytes];
    // The public value goes out at the full fixed width, since the receiving side of this exchange
    // tells an answer by its exact length.
    if (!a.toFixedBytes(out)) {
        fail("placing k failed");
        return;
    }
    cout << "sending first handshake" << endl;
    if (connection)
        connection->send(5, out, kGroupBytes);
}

void LegacyProxy::onAnswer(const uint8_t* data, uint32_t length)
{
    cout << "doing handshake" << endl;
    // The exponent exists only between sending our value and using the answer, so an answer that
    // comes before we sent anything is refused too.
    if (length != kGroupBytes || !exponent) {
        fail("recvd bogus data");
        return;
    }
    FixedNumber b, s;
    b.fromBytes(data, length);
    // 0, 1 and m - 1 (and anything not below m) would give a shared value an
    // observer knows without either exponent: such an answer is not the router's.
    FixedNumber top;
    FixedNumber::subtract(modulus, FixedNumber(1u), top);
    // With a small modulus of 23, the answers 2 to 21 would pass, while 0, 1, 22 and anything
    // above would be refused.
    if (FixedNumber::compareMagnitude(b, FixedNumber(1u)) <= 0 ||
        FixedNumber::compareMagnitude(b, top) >= 0) {
        fail("recvd bogus data");
        return;
    }
    if (FixedNumber::powMod(b, *exponent, modulus, s) != 0) {
        fail("k**r mod m failed");
        return;
    }
    wipe(exponent.get(), sizeof(FixedNumber));
    exponent.reset();
    uint8_t bytes[kGroupBytes];
    bool placed = s.toFixedBytes(bytes);
    // Cleared before the result is looked at, so that the failure path does not leave the shared
    // value behind either.
    wipe(&s, sizeof s);
    if (!placed) {
        fail("placing s failed");
        return;
    }
    sendState.reset(new LegacyStream);
    // The first half keys what we send and the second what we receive; the other end has to use
    // them the other way round.
    sendState->schedule(bytes, kHalf, kDrop);
    receiveState.reset(new LegacyStream);
    receiveState->schedule(bytes + kHalf, kHalf, kDrop);
    wipe(bytes, sizeof bytes);
    // Must be cleared before the flush, or send would put the held messages straight back into the
    // queue.
    pending = false;
    std::vector<nv::message> held;
    held.swap(queue);
    for (size_t k = 0; k < held.size(); ++k)
        send(held[k]);
}

void LegacyProxy::receive(uint8_t, const uint8_t* data, uint32_t length)
{
    // A failure closes the connection, whose listeners may drop the looper's
    // reference to this session before this call returns.
    Reference<IBase> self(this);
    // Any data at all proves that the other end is alive, not just the reply to the noop.
    if (waiting) {
        removeTimer(silenceListener, nullptr);
        waiting = false;
    }
    if (pending) {
        onAnswer(data, length);
        return;
    }
    if (!receiveState)
        return;
    onFrameChunk(data, length);
}

// Adds the bytes to the buffer and takes a frame off its front once it is complete. The first 12
// bytes are a plain big-endian length and ten check bytes: a length of 0x01 0x2C means 300, so 312
// bytes must be there. Fewer than 12 bytes in the buffer count as an error, not as a reason to
// wait.
void LegacyProxy::onFrameChunk(const uint8_t* data, uint32_t length)
{
    receiveBuffer.insert(receiveBuffer.end(), data, data + length);
    if (receiveBuffer.size() <= 11) {
        fail("received garbage");
        return;
    }
    uint32_t n = ((uint32_t)receiveBuffer[0] << 8) | receiveBuffer[1];
    if (receiveBuffer.size() < n + kFrameHeader)
        return;
    uint8_t* body = receiveBuffer.data() + kFrameHeader;
    // Decrypting changes both the buffer and the cipher state, so it must not start before the
    // whole frame has arrived.
    receiveState->decrypt(body, n);
    uint8_t check[LegacyStream::kCheckBytes];
    // The check bytes depend on the state after the last plaintext byte, so they can be computed
    // only now.
    receiveState->check(check);
    if (!sameBytes(check, receiveBuffer.data() + 2, sizeof check)) {
        fail("decryption failed");
        return;
    }
    nv::message m(body, n);
    // body points into this buffer, so the message is built before the frame is cut off. The cut
    // comes before delivery, so the buffer is already in order while the message is handled.
    receiveBuffer.erase(receiveBuffer.begin(), receiveBuffer.begin() + n + kFrameHeader);
    looper->receive(m);
}

void LegacyProxy::send(nv::message& m)
{
    if (!m.hasArray(kTo)) {
        cout << "message to me - I don't whant to handle it" << endl;
        m.dump(cout, "", 0);
        return;
    }
    if (pending) {
        // A failed start closes the connection, whose listeners may release us.
        Reference<IBase> self(this);
        // Only the first queued message starts the exchange; later ones just wait for it to
        // finish.
        bool first = queue.empty();
        queue.push_back(m);
        if (first)
            startExchange();
        return;
    }
    if (!sendState)
        return;
    sendFrame(m);
}

void LegacyProxy::sendFrame(nv::message& m)
{
    // Each outgoing message pushes the keep-alive back, so noops are sent only on an otherwise
    // idle session.
    cancelTimer();
    timer = (int32_t)addTimer(kKeepAliveMs, keepAliveListener, nullptr, false);
    // Once a peer id is known, the route gets two ids in front: with peer 9, a kTo of {4} becomes
    // {2, 9, 4}.
    if (peerId != kNoId) {
        vector<unsigned int>& to = m.editU32Array(kTo);
        to.insert(to.begin(), peerId);
        to.insert(to.begin(), 2u);
    }
    vector<unsigned char> plain;
    nv::flatten(m, plain);
    uint32_t l = (uint32_t)plain.size();
    // The frame length field has 16 bits: a larger message would go out with a
    // cut length and every later frame would be read from the wrong place.
    if (l > kMaxMessageBytes) {
        cout << "ERROR: message of " << l << " bytes is too big for one frame, not sent" << endl;
        deferred.refuse(m, kErrorTooBig, "message too big");
        return;
    }
    std::vector<uint8_t> frame(l + kFrameHeader);
    frame[0] = (uint8_t)(l >> 8);
    frame[1] = (uint8_t)l;
    if (l)
        memcpy(&frame[kFrameHeader], &plain[0], l);
    sendState->encrypt(&frame[kFrameHeader], l);
    // Writes the ten check bytes into places 2 to 11, after encrypt because they cover the state
    // it leaves.
    sendState->check(&frame[2]);
    if (connection)
        connection->send(5, frame.data(), (uint32_t)frame.size());
}

void LegacyProxy::onKeepAlive(IEvent*)
{
    // The timer has fired, so its id is void. It is cleared before the noop is sent, because
    // sending a frame stores the id of a new timer here.
    timer = -1;
    waiting = true;
    nv::message m;
    getGlobalHandler()->requestCmd(kCmdNoop, 1, m);
    addTimer(kSilenceMs, silenceListener, nullptr, false);
}

void LegacyProxy::onSilence(IEvent*)
{
    Reference<IBase> self(this);
    fail("other end is not responding");
}

// Saves the peer id and, once the keys exist, both running cipher states. The record is enough to
// go on with the session, so it needs the same care as the keys.
nv::message LegacyProxy::exportState()
{
    nv::message r;
    r.setU32(0x08000001, peerId);
    uint8_t b[LegacyStream::kStateBytes];
    if (receiveState) {
        receiveState->save(b);
        r.setRaw(0x30000002, vector<unsigned char>(b, b + sizeof b));
    }
    if (sendState) {
        sendState->save(b);
        r.setRaw(0x30000003, vector<unsigned char>(b, b + sizeof b));
    }
    wipe(b, sizeof b);
    return r;
}

void LegacyProxy::importState(const nv::message& record)
{
    peerId = record.getU32(0x08000001, kNoId);
    // Loaded into locals first: a record with one direction missing or of the wrong size leaves
    // the current ciphers and pending as they were. The peer id is taken over in either case.
    std::unique_ptr<LegacyStream> rx, tx;
    if (record.hasItem(0x30000002)) {
        vector<unsigned char> b = record.getRaw(0x30000002, vector<unsigned char>());
        if (b.size() == LegacyStream::kStateBytes) {
            rx.reset(new LegacyStream);
            rx->load(&b[0]);
        }
    }
    if (record.hasItem(0x30000003)) {
        vector<unsigned char> b = record.getRaw(0x30000003, vector<unsigned char>());
        if (b.size() == LegacyStream::kStateBytes) {
            tx.reset(new LegacyStream);
            tx->load(&b[0]);
        }
    }
    if (rx && tx) {
        receiveState = std::move(rx);
        sendState = std::move(tx);
        pending = false;
    }
}

IProxy* createLegacyProxy()
{
    ILooper* l = getLooper();
    LegacyProxy* p = new LegacyProxy(l, getConnection());
    l->setProxy(p);
    return p;
}
