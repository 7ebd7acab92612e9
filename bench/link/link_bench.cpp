// The router link's own cost: requests from a handler through the looper, the
// secure session (record seal) and the channel framing to wire bytes, and
// replies from wire bytes back through deframing, record open, parsing and
// routing to the waiting listener. The router side is a minimal counterpart in
// this program (same record cipher); its work is not timed. As the reference,
// the same wire bytes go through a loopback TCP socket pair in the same run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/connection/secure_proxy.h"
#include "api/connection/session_crypto.h"
#include "crypto/cbc.h"
#include "bench/link/loopback.h"
#include "tests/link/fake_connection.h"
#include "tests/link/session_keys.h"

using namespace linkid;
using Clock = std::chrono::steady_clock;

namespace {

struct CountingListener : EventListener {
    void onEvent(IEvent*) override { ++count; }
    uint64_t count = 0;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The router: opens every record of the client's stream, answers each request
// along its return path, seals and frames the replies.
std::vector<uint8_t> routerAnswers(const std::vector<uint8_t>& wire, RecordCipher& open, RecordCipher& seal,
                                   uint32_t* count)
{
    std::vector<Chunk> chunks = splitChunks(wire);
    std::vector<uint8_t> stream;
    for (auto& c : chunks)
        stream.insert(stream.end(), c.payload.begin(), c.payload.end());
    Reference<FakeConnection> framer(new FakeConnection);
    std::vector<uint8_t> plain, rec;
    size_t p = 0;
    *count = 0;
    while (p + 18 <= stream.size()) {
        uint32_t n = ((uint32_t)stream[p] << 8) | stream[p + 1];
        plain.resize(n);
        open.setIV(&stream[p + 2], 16);
        uint32_t l = open.decrypt(&stream[p + 18], n, plain.data());
        p += 18 + n;
        if (l == 0xFFFFFFFF)
            continue;
        nv::message q(plain.data(), l);
        nv::message r;
        r.setU32Array(kTo, q.getU32Array(kFrom));
        r.setU32(kType, 2);
        r.setU32(kReqId, q.getU32(kReqId, 0));
        r.setString(0x20000001, q.getString(0x20000001, string()));
        nv::bytes flat;
        nv::flatten(r, flat);
        uint32_t e = seal.encryptedLength(flat.size());
        rec.assign(18 + e, 0);
        rec[0] = (uint8_t)(e >> 8);
        rec[1] = (uint8_t)e;
        for (int i = 0; i < 16; ++i)
            rec[2 + i] = (uint8_t)(i + *count);
        seal.setIV(&rec[2], 16);
        seal.encrypt(flat.data(), flat.size(), &rec[18]);
        framer->send(6, rec.data(), (uint32_t)rec.size());
        ++*count;
    }
    return framer->takeSent();
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t n = argc > 1 ? (uint32_t)atoi(argv[1]) : 100000;
    Reference<FakeConnection> conn(new FakeConnection);
    installConnection(conn);
    Reference<SecureProxy> session(new SecureProxy(getLooper(), conn));
    getLooper()->setProxy(session);
    std::vector<uint8_t> rx = keyBlock(1), tx = keyBlock(2);
    nv::message keys;
    putKeyBlocks(keys, rx, tx);
    session->importState(keys);
    std::unique_ptr<RecordCipher> routerSeal(makeRecordCipher(rx.data()));
    std::unique_ptr<RecordCipher> routerOpen(makeRecordCipher(tx.data()));

    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<CountingListener> l(new CountingListener);
    const uint32_t path[] = {13, 4, 0xFFFFFFFF};
    string payload(64, 'p');

    // Client send path: handler -> looper -> record seal -> framing.
    // The bytes leave the send buffer after every request, as a socket write
    // would take them; the wire buffer is sized beforehand so that collecting
    // them costs a copy and nothing more.
    std::vector<uint8_t> wire;
    wire.reserve((size_t)n * 256);
    std::vector<uint8_t>& out = conn->sendBuffer();
    Clock::time_point t0 = Clock::now();
    for (uint32_t i = 0; i < n; ++i) {
        nv::message m;
        m.setString(0x20000001, payload);
        h->requestCmd(0xFE0004, path, m, l, 0);
        wire.insert(wire.end(), out.begin(), out.end());
        out.clear();
    }
    double sendTime = seconds(Clock::now() - t0);

    uint32_t answered = 0;
    std::vector<uint8_t> replies = routerAnswers(wire, *routerOpen, *routerSeal, &answered);

    // Client receive path: socket-sized reads -> deframing -> record open ->
    // parse -> looper -> handler -> listener.
    conn->receiveBuffer().reserve(8192);
    t0 = Clock::now();
    for (size_t off = 0; off < replies.size(); off += 4096) {
        size_t len = std::min<size_t>(4096, replies.size() - off);
        conn->receiveBuffer().insert(conn->receiveBuffer().end(), replies.begin() + off,
                                     replies.begin() + off + len);
        conn->deframe();
    }
    double receiveTime = seconds(Clock::now() - t0);
    if (answered != n || l->count != n || conn->closed) {
        fprintf(stderr, "bench_link: %u requests, %u answered, %llu replies delivered%s\n", n, answered,
                (unsigned long long)l->count, conn->closed ? ", connection closed" : "");
        return 1;
    }

    double refSend = loopbackSeconds(std::vector<std::vector<uint8_t>>{wire}, 4096);
    double refReceive = loopbackSeconds(std::vector<std::vector<uint8_t>>{replies}, 4096);
    double mb = 1024.0 * 1024.0;
    printf("bench_link: %u requests of %u payload bytes and their replies\n", n, payload.length());
    printf("  send    (handler, looper, seal, framing):  %9.0f msg/s  %7.1f MB/s  (%zu wire bytes)\n",
           n / sendTime, wire.size() / sendTime / mb, wire.size());
    printf("  receive (deframing, open, parse, routing): %9.0f msg/s  %7.1f MB/s  (%zu wire bytes)\n",
           n / receiveTime, replies.size() / receiveTime / mb, replies.size());
    printf("  reference: same bytes over loopback TCP:   send %7.1f MB/s, receive %7.1f MB/s\n",
           wire.size() / refSend / mb, replies.size() / refReceive / mb);
    printf("  client cost relative to loopback transfer: send %.2fx, receive %.2fx\n", sendTime / refSend,
           receiveTime / refReceive);

    h = nullptr;
    session = nullptr;
    releaseLooper();
    releaseConnection();
    return 0;
}
