// File-transfer throughput: a 64 MB file uploaded and downloaded by the file-transfer
// tool (local files, 32,168-byte chunks, one request in flight) through a real secure
// session to an in-process router side, beside the raw session in the same run: the
// same bytes in the same request/reply messages, read from and written to a file as
// plainly as the job allows and nothing else done. A download's floor writes its file
// as every safe download must (a new file, flushed to the disk, renamed over the
// target); the session alone, without the file, is printed too. The router side's own
// work is measured apart and not counted. Goal: within 1.5x of the raw session with
// the file. Run under Wine:
//   tools/ns.sh tools/winerun build/win/bench/files/bench_file_transfer.exe [MB]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/connection/secure_proxy.h"
#include "api/connection/session_crypto.h"
#include "app/files/file_transfer.h"
#include "crypto/cbc.h"
#include "app/files/transfer_logic.h"
#include "bench/link/session_router.h"
#include "tests/link/fake_connection.h"
#include "tests/link/session_keys.h"

#include <windows.h>

using namespace linkid;
using Clock = std::chrono::steady_clock;

namespace {

const uint32_t kPath[] = {2, 2, 0xFFFFFFFF};
const uint32_t kData = linkid::key(3, TAG_RAW);
const uint32_t kLast = linkid::key(4, TAG_BOOL);
const uint32_t kWanted = linkid::key(2, TAG_U32);
const uint32_t kId = linkid::key(STD_ID, TAG_U32);

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Time stands still: no progress box, no rate.
class StillClock : public ITransferClock {
public:
    uint64_t now() override { return 0; }
    void arm(unsigned, EventListener*) override {}
    void disarm(EventListener*) override {}
};

// The router's file-transfer handler on the far side of the session: opens the
// client's records, keeps what is written, serves what is read.
class TransferRouter {
public:
    TransferRouter(const std::vector<uint8_t>& rx, const std::vector<uint8_t>& tx) : side(rx, tx), offset(0)
    {}
    std::vector<uint8_t> answer(const std::vector<uint8_t>& wire)
    {
        Clock::time_point t0 = Clock::now();
        std::vector<uint8_t> out = side.answer(wire, [&](const nv::message& q, nv::message& r) {
            uint32_t cmd = q.getU32(kCmd, 0);
            if (cmd == 1 || cmd == 3) {
                offset = 0;
                if (cmd == 1)
                    stored.clear();
                r.setU32(kId, 1);
            } else if (cmd == 2) {
                const nv::bytes& d = q.getRaw(kData, nv::bytes());
                stored.insert(stored.end(), d.begin(), d.end());
            } else if (cmd == 4) {
                size_t k = std::min<size_t>(q.getU32(kWanted, kTransferChunk), stored.size() - offset);
                r.setRaw(kData, nv::bytes(stored.data() + offset, stored.data() + offset + k));
                offset += k;
                if (offset == stored.size() && q.getU32(linkid::key(9, TAG_U32), 0) == 0)
                    r.setBool(kLast, true);
            }
        });
        routerTime += seconds(Clock::now() - t0);
        return out;
    }
    std::vector<uint8_t> stored;
    double routerTime = 0;

private:
    SessionRouterSide side;
    size_t offset;
};

struct Session {
    Reference<FakeConnection> conn;
    Reference<SecureProxy> proxy;
    std::unique_ptr<TransferRouter> router;

    Session()
    {
        conn = new FakeConnection;
        installConnection(conn);
        proxy = new SecureProxy(getLooper(), conn);
        getLooper()->setProxy(proxy);
        std::vector<uint8_t> rx = keyBlock(1), tx = keyBlock(2);
        nv::message keys;
        putKeyBlocks(keys, rx, tx);
        proxy->importState(keys);
        router.reset(new TransferRouter(rx, tx));
    }
    ~Session()
    {
        proxy = nullptr;
        releaseLooper();
        releaseConnection();
    }
    // One round: what the client sent goes to the router, its answers come back.
    bool round()
    {
        std::vector<uint8_t> replies = router->answer(conn->takeSent());
        if (replies.empty())
            return false;
        for (size_t off = 0; off < replies.size(); off += 65536) {
            size_t len = std::min<size_t>(65536, replies.size() - off);
            conn->receiveBuffer().insert(conn->receiveBuffer().end(), replies.begin() + off,
                                         replies.begin() + off + len);
            conn->deframe();
        }
        return true;
    }
};

// The raw session: the same chunks as request/reply messages, nothing else done but,
// with a file, reading an upload's chunks from it or writing a download's into it.
class RawMover : public EventListener {
public:
    RawMover(bool up, const std::vector<uint8_t>& data, HANDLE file)
        : up(up), data(data), file(file), offset(0), done(false), fileOk(true)
    {}
    void next()
    {
        nv::message m;
        m.setU32(kId, 1);
        if (up) {
            size_t k = std::min<size_t>(kTransferChunk, data.size() - offset);
            if (file != INVALID_HANDLE_VALUE) {
                // Read straight into the message's own field: no copy on the way.
                nv::bytes& chunk = m.editRaw(kData);
                chunk.resize((uint32_t)k);
                DWORD n = 0;
                fileOk = fileOk && ReadFile(file, chunk.data(), (DWORD)k, &n, nullptr) && n == k;
            } else {
                m.setRaw(kData, nv::bytes(data.data() + offset, data.data() + offset + k));
            }
            offset += k;
            m.setBool(kLast, offset == data.size());
            getGlobalHandler()->requestCmd(2, kPath, m, this, 0);
        } else {
            m.setU32(kWanted, kTransferChunk);
            getGlobalHandler()->requestCmd(4, kPath, m, this, 0);
        }
    }
    void onEvent(IEvent* e) override
    {
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (!me)
            return;
        nv::message r = me->getMessage();
        if (!up && file != INVALID_HANDLE_VALUE) {
            nv::bytes& chunk = r.editRaw(kData);
            DWORD n = 0;
            fileOk = fileOk && WriteFile(file, chunk.data(), (DWORD)chunk.size(), &n, nullptr) &&
                     n == chunk.size();
        }
        if (up ? offset >= data.size() : r.getBool(kLast, false))
            done = true;
        else
            next();
    }
    bool up;
    const std::vector<uint8_t>& data;
    HANDLE file;
    size_t offset;
    bool done;
    bool fileOk;
};

// The raw session; with `file` set, an upload reads that file and a download writes
// it (through a part file beside it, flushed and renamed over it, as a safe download
// does).
double rawRun(bool up, const std::vector<uint8_t>& data, const std::string& file, bool* ok)
{
    Session s;
    if (!up)
        s.router->stored = data;
    std::string part = file + ".part";
    Clock::time_point t0 = Clock::now();
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!file.empty()) {
        h = up ? CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)
               : CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            *ok = false;
            return 0;
        }
    }
    Reference<RawMover> mover(new RawMover(up, data, h));
    mover->retain();  // the handler's reference goes with each reply
    mover->next();
    while (!mover->done && s.round()) {}
    bool fileOk = mover->fileOk;
    if (h != INVALID_HANDLE_VALUE) {
        if (!up)
            fileOk = fileOk && FlushFileBuffers(h);
        CloseHandle(h);
        if (!up)
            fileOk = fileOk && MoveFileExA(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    double t = seconds(Clock::now() - t0) - s.router->routerTime;
    *ok = mover->done && fileOk && (!up || s.router->stored.size() == data.size());
    if (!up && !file.empty())
        DeleteFileA(file.c_str());
    return t;
}

const int kRounds = 3;

// An upload of `src` (holding `data`) by the tool; what the router kept goes to `stored`.
double toolUpload(const std::string& src, const std::vector<uint8_t>& data, bool* ok,
                  std::vector<uint8_t>* stored)
{
    Session s;
    Reference<FileUpload> up(new FileUpload);
    vector<string> paths;
    paths.push_back(string(src.c_str()));
    up->addFiles(string(), paths);
    Clock::time_point t0 = Clock::now();
    up->start();
    while (up->isRunning() && s.round()) {}
    double t = seconds(Clock::now() - t0) - s.router->routerTime;
    *ok = !up->isRunning() && up->failures() == 0 && s.router->stored == data;
    stored->swap(s.router->stored);
    return t;
}

// A download by the tool of what the router holds (`stored`) into the folder `down`.
double toolDownload(std::vector<uint8_t>& stored, const std::string& down, bool* ok)
{
    Session s;
    s.router->stored.swap(stored);
    Reference<FileDownload> d(new FileDownload);
    d->addFile(string("upload.bin"), string("download.bin"), (uint32_t)s.router->stored.size(),
               string(down.c_str()));
    Clock::time_point t0 = Clock::now();
    d->start();
    while (d->isRunning() && s.round()) {}
    double t = seconds(Clock::now() - t0) - s.router->routerTime;
    *ok = d->succeeded();
    stored.swap(s.router->stored);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t mb = argc > 1 ? (size_t)atoi(argv[1]) : 64;
    size_t n = mb * 1024 * 1024;
    std::vector<uint8_t> data(n);
    uint32_t x = 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = (uint8_t)(x >> 16);
    }
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string folder = std::string(dir) + "rvbench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string src = folder + "\\upload.bin";
    FILE* f = fopen(src.c_str(), "wb");
    fwrite(data.data(), 1, n, f);
    fclose(f);
    std::string down = folder + "\\down";
    CreateDirectoryA(down.c_str(), nullptr);
    Reference<StillClock> still(new StillClock);
    setTransferClock(still);

    printf("file transfer of %zu MB through the secure session (router side not counted), best of %d\n", mb,
           kRounds);
    // Tool and raw session in turns, the best of each: on a busy machine a single run of
    // either may lose a third of its speed, which made the raw session, the floor, look
    // slower than the tool it bounds.
    double upload = 1e30, uploadRaw = 1e30, uploadBare = 1e30;
    double download = 1e30, downloadRaw = 1e30, downloadBare = 1e30;
    bool upOk = true, downOk = true, rawUpOk = true, rawDownOk = true;
    std::string rawDown = folder + "\\raw.bin";
    for (int round = 0; round < kRounds; ++round) {
        bool ok;
        std::vector<uint8_t> stored;
        upload = std::min(upload, toolUpload(src, data, &ok, &stored));
        upOk = upOk && ok;
        uploadRaw = std::min(uploadRaw, rawRun(true, data, src, &ok));
        rawUpOk = rawUpOk && ok;
        uploadBare = std::min(uploadBare, rawRun(true, data, std::string(), &ok));
        rawUpOk = rawUpOk && ok;
        download = std::min(download, toolDownload(stored, down, &ok));
        downOk = downOk && ok;
        downloadRaw = std::min(downloadRaw, rawRun(false, data, rawDown, &ok));
        rawDownOk = rawDownOk && ok;
        downloadBare = std::min(downloadBare, rawRun(false, data, std::string(), &ok));
        rawDownOk = rawDownOk && ok;
    }
    // The downloaded file is checked after the clock stopped.
    std::vector<uint8_t> back(n);
    f = fopen((down + "\\download.bin").c_str(), "rb");
    downOk = downOk && f && fread(back.data(), 1, n, f) == n && back == data;
    if (f)
        fclose(f);
    DeleteFileA(src.c_str());
    DeleteFileA((down + "\\download.bin").c_str());
    RemoveDirectoryA(down.c_str());
    RemoveDirectoryA(folder.c_str());
    setTransferClock(nullptr);

    auto line = [&](const char* what, double t, double raw, double bare, bool ok, bool rawOk) {
        printf(
            "  %-9s %7.3f s  %7.1f MB/s   raw session with the file %7.3f s  %7.1f MB/s   ratio %.2fx "
            "(goal 1.5x)%s\n",
            what, t, mb / t, raw, mb / raw, t / raw, ok && rawOk ? "" : "  FAILED");
        printf("  %-9s the session alone, no file: %7.3f s  %7.1f MB/s   ratio %.2fx\n", "", bare, mb / bare,
               t / bare);
    };
    line("upload", upload, uploadRaw, uploadBare, upOk, rawUpOk);
    line("download", download, downloadRaw, downloadBare, downOk, rawDownOk);
    return upOk && downOk && rawUpOk && rawDownOk ? 0 : 1;
}
