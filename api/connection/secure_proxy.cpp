/*
 * Logs in over channel 6 of a connection and then carries messages as encrypted records in both
 * directions. login sends the hello, onChallenge answers it and derives a cipher for each
 * direction, and onProof opens the session and sends what was queued meanwhile. receive picks the
 * handler by state, so each peer message is valid only at its own step. Once open, send leads to
 * sendRecord, and onRecordChunk rebuilds records and passes messages to the looper. importState
 * skips the login by restoring both keys.
 */
#include "api/connection/secure_proxy.h"

#include "api/connection/error_reply.h"
#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "api/connection/session_crypto.h"
#include "api/connection/session_random.h"
#include "crypto/cbc.h"
#include "foundation/stream.h"

using namespace linkid;

namespace {
const uint32_t kLoginWaitMs = 3000;
const uint32_t kKeepAliveMs = 20000;
const uint32_t kSilenceMs = 10000;
const uint32_t kRecordHeader = 18;  // 2 length bytes, 16 IV bytes
// After 0 (new), 1 (hello sent), 2 (answer sent), 3 (established), 4 (rejected).
const uint32_t kFailed = 5;
}

SecureProxy::SecureProxy(ILooper* looper, Connection* c)
    : connection(c), looper(looper), deferred(this, looper), state(0), proved(false), peerId(kNoId),
      keyExchange(nullptr), timer(-1), waiting(false)
{
    loginTimerListener = createListener(this, &SecureProxy::onLoginTimer);
    keepAliveListener = createListener(this, &SecureProxy::onKeepAlive);
    silenceListener = createListener(this, &SecureProxy::onSilence);
    if (connection)
        connection->addSink(6, this);
}

SecureProxy::~SecureProxy()
{
    cancelTimer();
    // The silence timer's id is not kept, so it is removed through its listener; left running, it
    // would call into a destroyed session.
    removeTimer(silenceListener, nullptr);
    if (connection)
        connection->removeSink(6, this);
    destroyKeyExchange(keyExchange);
    keyExchange = nullptr;
}

// The result is 65499: with 20 MAC bytes and 1 of padding that is 65520, or 4095 blocks of 16. One
// byte more would need 65536, which 16 bits cannot hold.
uint32_t SecureProxy::maxMessageBytes()
{
    // The body is the message, 20 MAC bytes and 1 to 16 padding bytes, rounded to
    // whole blocks: 65520 is the largest body a 16-bit length can announce.
    return 65520 - 20 - 1;
}

void SecureProxy::cancelTimer()
{
    if (timer != -1) {
        removeTimerByID((unsigned)timer);
        timer = -1;
    }
}

void SecureProxy::fail(const char* reason)
{
    // A failed session is over: no keep-alive or silence timer may fire later
    // and close the connection a second time with a misleading reason.
    cancelTimer();
    removeTimer(silenceListener, nullptr);
    waiting = false;
    // Set before close, since closing can call back into this object; receive ignores data in this
    // state and send drops messages.
    state = kFailed;
    receiveCipher.reset();
    sendCipher.reset();
    if (connection)
        connection->close(false, string(reason));
}

void SecureProxy::login(const string& user, const string& password, EventListener* listener)
{
    loginListener = listener;
    uint8_t random[32];
    if (!sessionRandom(random, sizeof random)) {
        cout << "ERROR: no random source for login" << endl;
        if (loginListener) {
            // The local reference keeps the listener alive during the call, even if the handler
            // starts another login and so replaces loginListener.
            Reference<EventListener> l(loginListener);
            Reference<IEvent> e(createLoginResult(false, false));
            l->onEvent(e);
        }
        return;
    }
    // A repeated login starts over with fresh random bytes and must not leave the earlier exchange
    // behind.
    destroyKeyExchange(keyExchange);
    keyExchange = newKeyExchange(user, password, random);
    std::vector<uint8_t> hello = keyExchangeHelloBytes(keyExchange);
    cout << "sending first challenge" << endl;
    cancelTimer();
    timer = (int32_t)addTimer(kLoginWaitMs, loginTimerListener, nullptr, false);
    if (connection)
        connection->send(6, hello.data(), (uint32_t)hello.size());
    state = 1;
}

void SecureProxy::onLoginTimer(IEvent*)
{
    // The one-shot timer has fired, so its id is forgotten before cancelTimer could use it. Only
    // the listener is told; the state and connection stay as they are, and a late challenge is
    // still handled.
    timer = -1;
    if (loginListener) {
        Reference<IBase> self(this);
        Reference<EventListener> l(loginListener);
        Reference<IEvent> e(createLoginResult(false, true));
        l->onEvent(e);
    }
}

void SecureProxy::receive(uint8_t, const uint8_t* data, uint32_t length)
{
    // A failure closes the connection, whose listeners may drop the looper's
    // reference to this session before this call returns.
    Reference<IBase> self(this);
    if (state == kFailed)
        return;
    // Whatever arrives proves that the peer is alive, so it need not be the reply to the no-op.
    if (waiting) {
        removeTimer(silenceListener, nullptr);
        waiting = false;
    }
    switch (state) {
    case 0:
        fail("received garbage");
        break;
    case 1:
        onChallenge(data, length);
        break;
    case 2:
        onProof(data, length);
        break;
    case 3:
        if (receiveCipher)
            onRecordChunk(data, length);
        break;
    default:
        fail("received garbage");
        break;
    }
}

void SecureProxy::onChallenge(const uint8_t* data, uint32_t length)
{
    cout << "recvd peer challenge " << length << endl;
    cancelTimer();
    std::vector<uint8_t> answer = keyExchangeAnswerBytes(keyExchange, data, length);
    if (answer.empty()) {
        fail("bogus challenge");
        return;
    }
    if (connection)
        connection->send(6, answer.data(), (uint32_t)answer.size());
    state = 2;
    // Both ciphers exist from here on, yet send keeps queueing until state 3, so no message leaves
    // before the peer has proved itself.
    deriveKeyBlocks(keyExchange, receiveKeyBlock, sendKeyBlock);
    sendCipher.reset(makeRecordCipher(sendKeyBlock.data()));
    receiveCipher.reset(makeRecordCipher(receiveKeyBlock.data()));
    if (loginListener) {
        Reference<EventListener> l(loginListener);
        Reference<IEvent> e(new LoginAnswered);
        l->onEvent(e);
    }
}

void SecureProxy::onProof(const uint8_t* data, uint32_t length)
{
    cout << "recvd response" << endl;
    if (keyExchangeVerifyBytes(keyExchange, data, length)) {
        destroyKeyExchange(keyExchange);
        keyExchange = nullptr;
        state = 3;
        proved = true;
        std::vector<nv::message> held;
        // The queue is emptied before sending, and state is already 3, so send passes these
        // messages on in their original order instead of queueing them again.
        held.swap(queue);
        for (size_t i = 0; i < held.size(); ++i)
            send(held[i]);
        return;
    }
    // The connection is not closed here. Messages sent from now on are dropped, and further data
    // from the peer ends in fail.
    state = 4;
    if (loginListener) {
        Reference<EventListener> l(loginListener);
        Reference<IEvent> e(createLoginResult(false, false));
        l->onEvent(e);
    }
}

void SecureProxy::onRecordChunk(const uint8_t* data, uint32_t length)
{
    receiveBuffer.insert(receiveBuffer.end(), data, data + length);
    if (receiveBuffer.size() <= 17) {
        fail("received garbage");
        return;
    }
    uint32_t n = ((uint32_t)receiveBuffer[0] << 8) | receiveBuffer[1];
    // A record can span several chunks, and an incomplete one stays buffered. With n = 48, nothing
    // is decrypted until 66 bytes are there.
    if (receiveBuffer.size() < n + kRecordHeader)
        return;
    receiveCipher->setIV(receiveBuffer.data() + 2, 16);
    // At least one byte, so that scratch.data() points to real storage when n is 0.
    scratch.resize(n ? n : 1);
    uint32_t p = receiveCipher->decrypt(receiveBuffer.data() + kRecordHeader, n, scratch.data());
    // This value marks a failed decryption and must be caught before p is used as a length.
    if (p == 0xFFFFFFFF) {
        fail("decryption failed");
        return;
    }
    // Taken off before the looper runs, so the buffer already starts at the next record while the
    // message is handled.
    receiveBuffer.erase(receiveBuffer.begin(), receiveBuffer.begin() + n + kRecordHeader);
    nv::message m(scratch.data(), p);
    looper->receive(m);
}

void SecureProxy::send(nv::message& m)
{
    // A message without a destination array is meant for this side, so it is only printed and
    // never reaches the peer.
    if (!m.hasArray(kTo)) {
        cout << "message to me - I don't whant to handle it" << endl;
        m.dump(cout, "", 0);
        return;
    }
    if (state < 3) {
        queue.push_back(m);
        return;
    }
    // This covers the rejected and failed states, where messages are dropped without an error to
    // the sender.
    if (state != 3 || !sendCipher)
        return;
    sendRecord(m);
}

void SecureProxy::sendRecord(nv::message& m)
{
    // Each send restarts the 20 second keep-alive, so the no-op goes out only after that long
    // without sending.
    cancelTimer();
    timer = (int32_t)addTimer(kKeepAliveMs, keepAliveListener, nullptr, false);
    if (peerId != kNoId) {
        vector<unsigned int>& to = m.editU32Array(kTo);
        // Inserted back to front, so the path starts with 2 and then the peer id: {13, 4} with
        // peer 7 becomes {2, 7, 13, 4}. This changes the caller's message.
        to.insert(to.begin(), peerId);
        to.insert(to.begin(), 2u);
    }
    vector<unsigned char> plain;
    nv::flatten(m, plain);
    uint32_t l = (uint32_t)plain.size();
    // The record length field has 16 bits: a larger message cannot be carried
    // and must not go out with a wrapped length.
    if (l > maxMessageBytes()) {
        cout << "ERROR: message of " << l << " bytes is too big for one record, not sent" << endl;
        deferred.refuse(m, kErrorTooBig, "message too big");
        return;
    }
    // For 100 bytes, 20 of MAC and 8 of padding give n = 128, so the record is 146 bytes and its
    // length field is 0x00 0x80.
    uint32_t n = sendCipher->encryptedLength(l);
    std::vector<uint8_t> record(n + kRecordHeader);
    record[0] = (uint8_t)(n >> 8);
    record[1] = (uint8_t)n;
    // Each IV comes from the cryptographic generator: a predictable IV would let
    // an observer test guesses about the first plaintext block.
    if (!sessionRandom(&record[2], 16)) {
        // Only this message is refused; the session stays open.
        cout << "ERROR: no random source for record, message not sent" << endl;
        deferred.refuse(m, kErrorFailed, "no random source");
        return;
    }
    sendCipher->setIV(&record[2], 16);
    // Indexing an empty vector is undefined, hence the null pointer for an empty message.
    sendCipher->encrypt(plain.size() ? &plain[0] : nullptr, l, &record[kRecordHeader]);
    if (connection)
        connection->send(6, record.data(), (uint32_t)record.size());
}

void SecureProxy::onKeepAlive(IEvent*)
{
    timer = -1;
    waiting = true;
    nv::message m;
    getGlobalHandler()->requestCmd(kCmdNoop, 1, m);
    // Unless receive sees data within 10 seconds, onSilence fails the session, about 30 seconds
    // after the last send.
    addTimer(kSilenceMs, silenceListener, nullptr, false);
}

void SecureProxy::onSilence(IEvent*)
{
    Reference<IBase> self(this);
    fail("other end is not responding");
}

nv::message SecureProxy::exportState()
{
    nv::message r;
    r.setU32(0x08000001, peerId);
    // Keys are exported only from a proved session; earlier the record holds just the peer id. The
    // raw key blocks are enough to rebuild both ciphers, so the record is as secret as the
    // session.
    if (state == 3) {
        if (receiveCipher)
            r.setRaw(0x30000002, vector<unsigned char>(receiveKeyBlock.data(),
                                                       receiveKeyBlock.data() + receiveKeyBlock.size()));
        if (sendCipher)
            r.setRaw(0x30000003,
                     vector<unsigned char>(sendKeyBlock.data(), sendKeyBlock.data() + sendKeyBlock.size()));
    }
    return r;
}

void SecureProxy::importState(const nv::message& record)
{
    peerId = record.getU32(0x08000001, kNoId);
    if (record.hasItem(0x30000002)) {
        vector<unsigned char> b = record.getRaw(0x30000002, vector<unsigned char>());
        // A block of another size is ignored, which leaves its cipher unset.
        if (b.size() == 36) {
            receiveKeyBlock.assign(b.begin(), b.end());
            receiveCipher.reset(makeRecordCipher(receiveKeyBlock.data()));
        }
    }
    if (record.hasItem(0x30000003)) {
        vector<unsigned char> b = record.getRaw(0x30000003, vector<unsigned char>());
        if (b.size() == 36) {
            sendKeyBlock.assign(b.begin(), b.end());
            sendCipher.reset(makeRecordCipher(sendKeyBlock.data()));
        }
    }
    // One direction alone is of no use, so both ciphers are dropped unless both were restored.
    // Since exportState writes keys only after the proof, restored keys count as a proved login.
    if (receiveCipher && sendCipher) {
        state = 3;
        proved = true;
    } else {
        receiveCipher.reset();
        sendCipher.reset();
    }
}

IProxy* createProxy(ILooper* looper)
{
    return new SecureProxy(looper, getConnection());
}

LoginResult* createLoginResult(bool ok, bool noAnswer)
{
    return new LoginResult(ok, noAnswer);
}
