// Download rates: a 50 MB file fetched from an in-process router side on
// channel 2 (plain, and gzip inflated on the fly) and through the secure session
// by request messages, into files; the router side's own work is not counted.
// References in the same run: the same gzip file through zlib alone into a
// file, and the channel-2 wire bytes through a loopback TCP socket pair. Then
// the local object server: CMD_GETALL pages per second over 2,000 objects,
// beside encoding the same objects alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "api/connection/download.h"
#include "api/connection/download_file.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/local_server.h"
#include "api/connection/looper.h"
#include "api/connection/secure_proxy.h"
#include "api/connection/session_crypto.h"
#include "crypto/cbc.h"
#include "bench/link/loopback.h"
#include "bench/link/session_router.h"
#include "tests/link/fake_connection.h"
#include "tests/link/fake_timers.h"
#include "tests/link/session_keys.h"

using namespace linkid;
using Clock = std::chrono::steady_clock;

namespace {

const double kMB = 1024.0 * 1024.0;
const char* const kOut = "/tmp/ruvelo_bench_download.bin";

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Builds the same n bytes on each run, because the generator is seeded with a constant. About one
// byte in sixteen is noise and the rest is command text read with a small jitter, so the data
// compresses, but not as far as plain repetition would.
std::vector<uint8_t> sampleFile(size_t n)
{
    std::vector<uint8_t> b(n);
    uint32_t x = 1;
    static const char words[] =
        "/interface ethernet set [ find default-name=ether1 ] mtu=1500 comment=uplink\n";
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The top four bits choose noise when they are zero; otherwise the top two shift the text
        // index by 0 to 3. For i = 0, x is 1103527590, whose top four bits are 4 and top two are
        // 1, so the byte is words[1], 'i'. Taking sizeof words - 1 keeps the closing NUL out of
        // the data.
        b[i] = (x >> 28) == 0 ? (uint8_t)(x >> 16) : (uint8_t)words[(i + (x >> 30)) % (sizeof words - 1)];
    }
    return b;
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& plain)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer
    // instead of zlib's own; zlibAlone passes the same value to read them back.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after deflateInit2 because it depends on those settings. With room
    // for the worst case, the single Z_FINISH call below can take all the input at once.
    std::vector<uint8_t> out(deflateBound(&z, (uLong)plain.size()) + 64);
    z.next_in = const_cast<uint8_t*>(plain.data());
    z.avail_in = (uInt)plain.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The fetchers are given a listener, but the benchmark ignores its events: the download loops poll
// isIdle() and hasError() instead.
struct Idle : EventListener {
    void onEvent(IEvent*) override {}
};

// The router's channel-2 answers, framed, one per part: prepared before the
// clock starts.
std::vector<std::vector<uint8_t>> channelReplies(const std::vector<uint8_t>& file)
{
    std::vector<std::vector<uint8_t>> out;
    Reference<FakeConnection> framer(new FakeConnection);
    size_t off = 0;
    for (;;) {
        // The 18 header bytes plus at most 0xFFED (65,517) data bytes make 65,535, the most a
        // 16-bit length can hold. The 50 MB file gives 800 full parts, one of 15,200 bytes and an
        // empty one.
        size_t n = std::min<size_t>(0xFFED, file.size() - off);
        std::vector<uint8_t> r(18, 0);
        r[11] = 1;
        // The data length goes high byte first.
        r[12] = (uint8_t)(n >> 8);
        r[13] = (uint8_t)n;
        r.insert(r.end(), file.begin() + off, file.begin() + off + n);
        framer->send(2, r.data(), (uint32_t)r.size());
        out.push_back(framer->takeSent());
        // The empty part is framed and stored before the loop stops, so the list ends with a
        // zero-length reply even when the file divides evenly into parts.
        if (n == 0)
            break;
        off += n;
    }
    return out;
}

// One channel-2 download; the client's time. Reads of 64 KiB, as a socket gives them.
double channelDownload(const std::vector<std::vector<uint8_t>>& replies, IDownloadSink* sink, bool* ok)
{
    Reference<FakeConnection> conn(new FakeConnection);
    Reference<IFetcher> f(createFileFetcher(conn));
    Reference<Idle> idle(new Idle);
    Clock::time_point t0 = Clock::now();
    f->start(sink, string("bench.gz"), false, idle);
    size_t next = 0;
    // One prepared reply is fed for each turn, whatever the request said. If the replies run out
    // before the fetcher goes idle, the loop still ends and ok comes out false.
    while (!f->isIdle() && next < replies.size()) {
        conn->takeSent();  // the request
        const std::vector<uint8_t>& r = replies[next++];
        for (size_t off = 0; off < r.size(); off += 65536) {
            size_t len = std::min<size_t>(65536, r.size() - off);
            conn->receiveBuffer().insert(conn->receiveBuffer().end(), r.begin() + off, r.begin() + off + len);
            conn->deframe();
        }
    }
    // The time includes copying into the receive buffer and deframing, but not opening the sink,
    // which the caller does beforehand, nor stop() below. The outcome is read before stop().
    double t = seconds(Clock::now() - t0);
    *ok = f->isIdle() && !f->hasError();
    f->stop();
    return t;
}

// The router side of the secure session for the message fetcher: opens the
// client's records, answers open and read requests from the file, seals and
// frames the replies. Its time is measured apart.
class SessionRouter {
public:
    SessionRouter(const std::vector<uint8_t>& file, const std::vector<uint8_t>& rx,
                  const std::vector<uint8_t>& tx)
        : file(file), side(rx, tx), offset(0)
    {}
    std::vector<uint8_t> answer(const std::vector<uint8_t>& wire)
    {
        // Command 7 opens the file and gets id 1; anything else counts as a read of the next
        // bytes. Reads carry no position here, so they are served strictly in order and one
        // instance serves one download.
        return side.answer(wire, [&](const nv::message& q, nv::message& r) {
            if (q.getU32(kCmd, 0) == 7) {
                r.setU32(linkid::key(STD_ID, TAG_U32), 1);
            } else {
                // A request without a size gets 0x8000 bytes, and the last read is cut to what is
                // left.
                size_t k = std::min<size_t>(q.getU32(linkid::key(2, TAG_U32), 0x8000), file.size() - offset);
                r.setRaw(linkid::key(3, TAG_RAW), nv::bytes(file.data() + offset, file.data() + offset + k));
                offset += k;
                // The end flag travels in the same reply as the last bytes, so no further empty
                // read is needed.
                if (offset == file.size())
                    r.setBool(linkid::key(4, TAG_BOOL), true);
            }
        });
    }

private:
    // Held by reference, so the file must outlive the router.
    const std::vector<uint8_t>& file;
    SessionRouterSide side;
    size_t offset;
};

double sessionDownload(const std::vector<uint8_t>& file, IDownloadSink* sink, bool* ok)
{
    // The connection is installed and the session made the looper's proxy before the reader is
    // created, since createFileReader() takes no connection and has to find its way through that
    // shared state.
    Reference<FakeConnection> conn(new FakeConnection);
    installConnection(conn);
    Reference<SecureProxy> session(new SecureProxy(getLooper(), conn));
    getLooper()->setProxy(session);
    std::vector<uint8_t> rx = keyBlock(1), tx = keyBlock(2);
    nv::message keys;
    putKeyBlocks(keys, rx, tx);
    // Both ends get the same two key blocks directly, so no key exchange runs and none is timed.
    session->importState(keys);
    SessionRouter router(file, rx, tx);
    Reference<IFetcher> f(createFileReader());
    Reference<Idle> idle(new Idle);
    double routerTime = 0;
    Clock::time_point t0 = Clock::now();
    f->start(sink, string("bench.gz"), false, idle);
    // The guard bounds the loop if the fetcher never goes idle. An empty answer also ends it, and
    // ok is then false because the fetcher is still busy.
    for (int guard = 0; !f->isIdle() && guard < 100000; ++guard) {
        Clock::time_point r0 = Clock::now();
        // takeSent() runs inside the router's interval, so collecting the client's bytes is
        // charged to the router as well.
        std::vector<uint8_t> replies = router.answer(conn->takeSent());
        routerTime += seconds(Clock::now() - r0);
        if (replies.empty())
            break;
        for (size_t off = 0; off < replies.size(); off += 65536) {
            size_t len = std::min<size_t>(65536, replies.size() - off);
            conn->receiveBuffer().insert(conn->receiveBuffer().end(), replies.begin() + off,
                                         replies.begin() + off + len);
            conn->deframe();
        }
    }
    double t = seconds(Clock::now() - t0) - routerTime;
    *ok = f->isIdle() && !f->hasError() && !conn->closed;
    // The reader and the session are dropped before the looper and the connection they were set up
    // on. Clearing this global state lets localServerPages() install its own connection
    // afterwards.
    f = nullptr;
    session = nullptr;
    releaseLooper();
    releaseConnection();
    resetFakeTimers();
    return t;
}

double zlibAlone(const std::vector<uint8_t>& gz)
{
    Clock::time_point t0 = Clock::now();
    intptr_t file = download_file::create(kOut);
    z_stream z;
    memset(&z, 0, sizeof z);
    inflateInit2(&z, 31);
    z.next_in = const_cast<uint8_t*>(gz.data());
    z.avail_in = (uInt)gz.size();
    uint8_t out[8192];
    int r;
    do {
        z.next_out = out;
        z.avail_out = sizeof out;
        r = inflate(&z, Z_NO_FLUSH);
        // Written before the result is tested, because the call that returns Z_STREAM_END can also
        // produce output. Any result other than Z_OK ends the loop.
        download_file::write(file, out, (uint32_t)(sizeof out - z.avail_out));
    } while (r == Z_OK);
    inflateEnd(&z);
    download_file::close(file);
    return seconds(Clock::now() - t0);
}

int localServerPages()
{
    Reference<FakeConnection> conn(new FakeConnection);
    installConnection(conn);
    Reference<LocalServer> server(new LocalServer(21));
    std::vector<nv::message> objects;
    for (int i = 0; i < 2000; ++i) {
        nv::message o;
        string name("router-");
        name.append(std::to_string(i).c_str());
        o.setString(linkid::key(0x10, TAG_STRING), name);
        o.setU32(linkid::key(0x11, TAG_U32), (uint32_t)i);
        o.setString(linkid::key(0x12, TAG_STRING), string("10.0.0.1"));
        server->addObject(o);
        objects.push_back(o);
    }
    Reference<IHandler> client(createHandler(nullptr, 0xFFFFFFFF));
    struct Pages : EventListener {
        void onEvent(IEvent* e) override
        {
            MessageEvent* me = dynamic_cast<MessageEvent*>(e);
            // An event that is not a message leaves an empty message here, so the paging loop
            // finds no next id and ends its pass.
            last = me ? me->getMessage() : nv::message();
            ++count;
        }
        nv::message last;
        uint64_t count = 0;
    };
    Reference<Pages> pages(new Pages);
    // The 21 is the number the server was created with.
    const uint32_t path[] = {0, 21, 0xFFFFFFFF};
    const int passes = 50;
    Clock::time_point t0 = Clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        // 0xFFFFFFFF stands for "no id": the first request of a pass carries none, each later one
        // sends back the id from the previous page, and a page without one ends the pass.
        uint32_t start = 0xFFFFFFFF;
        do {
            nv::message q;
            if (start != 0xFFFFFFFF)
                q.setU32(linkid::key(STD_GETALLID, TAG_U32), start);
            client->requestCmd(CMD_GETALL, path, q, pages, 0);
            // The reply must have reached pages->last by the time this returns, as the next line
            // reads the following id from it.
            advanceFakeTime(0);
            start = pages->last.getU32(linkid::key(STD_GETALLID, TAG_U32), 0xFFFFFFFF);
        } while (start != 0xFFFFFFFF);
    }
    double t = seconds(Clock::now() - t0);
    // The reference: encoding the same objects into pages of 19, nothing else.
    t0 = Clock::now();
    uint64_t refPages = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < objects.size(); i += 19) {
            nv::message page;
            // The list is a reference into the page, so the encoded objects are added in place.
            vector<nv::bytes>& list = page.editMessageArray(linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY));
            for (size_t k = i; k < i + 19 && k < objects.size(); ++k)
                list.push_back(nv::flatten(objects[k]));
            ++refPages;
        }
    }
    double ref = seconds(Clock::now() - t0);
    printf("local server: %llu CMD_GETALL pages of 2000 objects in %.3f s: %9.0f pages/s\n",
           (unsigned long long)pages->count, t, pages->count / t);
    // The factor is the server's time per page over the reference's: 2.00x means a served page
    // takes twice as long as an encoded one.
    printf("  reference: the same pages only encoded:              %9.0f pages/s (%.2fx)\n", refPages / ref,
           t / ref * refPages / pages->count);
    client = nullptr;
    server = nullptr;
    releaseLooper();
    releaseConnection();
    resetFakeTimers();
    // 2,000 objects at 19 a page make 105 full pages and one of 5, so 106 a pass and 5,300 over 50
    // passes. Another count turns into exit code 1 through main.
    return pages->count == (uint64_t)passes * 106 ? 0 : 1;
}

}  // namespace

int main()
{
    std::vector<uint8_t> plain = sampleFile(50u << 20);
    std::vector<uint8_t> gz = gzip(plain);
    std::vector<std::vector<uint8_t>> plainReplies = channelReplies(plain);
    std::vector<std::vector<uint8_t>> gzReplies = channelReplies(gz);
    bool ok1 = false, ok2 = false, ok3 = false;

    Reference<FileSink> fs(new FileSink);
    fs->open(string(kOut));
    double plainTime = channelDownload(plainReplies, fs, &ok1);
    // Each sink is released before the next opens the same path.
    fs = nullptr;
    Reference<GzipFileSink> gs(new GzipFileSink);
    gs->open(string(kOut));
    double gzTime = channelDownload(gzReplies, gs, &ok2);
    gs = nullptr;
    gs = new GzipFileSink;
    gs->open(string(kOut));
    double sessionTime = sessionDownload(gz, gs, &ok3);
    gs = nullptr;
    double zlibTime = zlibAlone(gz);
    double loopTime = loopbackSeconds(plainReplies);
    // Removed before the check, so a failed run leaves no output file behind either.
    unlink(kOut);
    if (!ok1 || !ok2 || !ok3) {
        fprintf(stderr, "bench_download: a download failed (%d %d %d)\n", ok1, ok2, ok3);
        return 1;
    }
    double pm = plain.size() / kMB, gm = gz.size() / kMB;
    printf("bench_download: a %.0f MB file (%.1f MB as gzip)\n", pm, gm);
    printf("  channel 2, plain into a file:           %7.1f MB/s\n", pm / plainTime);
    printf("  channel 2, gzip inflated into a file:   %7.1f MB/s of file (%.1f MB/s compressed)\n",
           pm / gzTime, gm / gzTime);
    printf("  session messages, gzip inflated:        %7.1f MB/s of file (%.1f MB/s compressed)\n",
           pm / sessionTime, gm / sessionTime);
    printf("  reference: zlib alone into a file:      %7.1f MB/s of file\n", pm / zlibTime);
    // Divides by the file's size, not the framed size, so this rate compares directly with the
    // plain channel-2 line.
    printf("  reference: channel-2 bytes on loopback: %7.1f MB/s\n", pm / loopTime);
    return localServerPages();
}
