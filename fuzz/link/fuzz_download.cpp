// The bytes of the input arrive on the socket as they are: deframed, handed to
// the channel-2 fetcher, and inflated by the gzip sink into a scratch file.
// The first byte picks the size of each socket read.
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "api/connection/download.h"
#include "tests/link/fake_connection.h"

namespace {
struct Quiet : EventListener {
    void onEvent(IEvent*) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string path = "/tmp/ruvelo_fuzz_download_" + std::to_string(getpid());
    size_t read = data[0] % 64 + 1;
    Reference<FakeConnection> conn(new FakeConnection);
    Reference<IFetcher> fetcher(createFileFetcher(conn));
    Reference<GzipFileSink> sink(new GzipFileSink);
    sink->open(string(path.c_str()));
    Reference<Quiet> quiet(new Quiet);
    fetcher->start(sink, string("descriptors"), false, quiet);
    sink = nullptr;
    for (size_t p = 1; p < size && !fetcher->isIdle(); p += read) {
        size_t n = size - p < read ? size - p : read;
        conn->feed(std::vector<uint8_t>(data + p, data + p + n));
        conn->takeSent();
    }
    fetcher->stop();
    fetcher = nullptr;
    unlink(path.c_str());
    return 0;
}
