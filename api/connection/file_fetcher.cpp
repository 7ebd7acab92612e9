// The channel-2 fetcher: one 18-byte request per part, each answered by one
// message whose first chunk carries an 18-byte header and then the part's data.
#include "api/connection/download.h"
#include "foundation/stream.h"

namespace {
const uint8_t kChannel = 2;
const uint32_t kHeader = 18;
const uint32_t kNameBytes = 11;
const uint16_t kWanted = 0xFFED;  // 65535 less the header
const uint8_t kStatusData = 1;
const uint8_t kStatusError = 2;
const char* const kCorrupted = "corrupted data";

// Fetches a file part by part: sendRequest asks for data at offset, receive passes the answer to
// the sink, and the next request goes out once expected has fallen to 0. A set sink means a
// download is running.
class FileFetcher : public IFetcher, public IChannelSink {
public:
    explicit FileFetcher(Connection* c)
        : connection(c), offset(0), expected(0), errorCode(-1), attached(false)
    {
        if (connection) {
            connection->addSink(kChannel, this);
            attached = true;
        }
    }
    ~FileFetcher() override { stop(); }

    void stop() override
    {
        // The flag makes repeated calls harmless: cancel and the destructor both come through
        // here. Since start does not attach again, a stopped fetcher receives nothing more.
        if (attached && connection)
            connection->removeSink(kChannel, this);
        attached = false;
    }

    void start(IDownloadSink* s, const string& n, bool, EventListener* l) override
    {
        sink = s;
        listener = l;
        name = n;
        offset = 0;
        errorText = string();
        errorCode = -1;
        sendRequest();
    }

    void cancel() override
    {
        sink = nullptr;
        stop();
    }

    bool isIdle() override { return !sink; }
    bool hasError() override { return errorText.length() != 0; }
    string getErrorText() override { return errorText; }
    int32_t getErrorCode() override { return errorCode; }

    void receive(uint8_t channel, const uint8_t* data, uint32_t length) override
    {
        if (!sink)
            return;
        // The listener may release this fetcher.
        Reference<IBase> self(this);
        const uint8_t* body = data;
        uint32_t n = length;
        // Any channel value but 0xFF marks a first chunk, which carries the header; 0xFF marks
        // further data of the same part.
        if (channel != 0xFF) {
            // A new header while bytes of the last part are still owed counts as corruption. The
            // length test comes first, so a short chunk is never indexed.
            if (length < kHeader || expected != 0 || data[11] != kStatusData) {
                if (length > kHeader && data[11] == kStatusError) {
                    errorCode = data[18];
                    errorText = string("could not fetch ");
                    errorText.append(name);
                } else {
                    errorText = string(kCorrupted);
                }
                end();
                return;
            }
            // The part length is big-endian: bytes 0x01 and 0x2C give 300.
            uint32_t part = ((uint32_t)data[12] << 8) | data[13];
            body += kHeader;
            n -= kHeader;
            if (part == 0) {
                // The end of the file: nothing may follow the header.
                errorText = n != 0 ? string(kCorrupted) : sink->write(nullptr, 0);
                end();
                return;
            }
            // Moves past the whole part before its data is in; offset is next used when the
            // following request is built, after expected has reached 0.
            offset += part;
            expected = part;
        } else if (expected == 0) {
            // Data beyond the part the router announced.
            if (n != 0) {
                errorText = string(kCorrupted);
                end();
            }
            return;
        }
        // With 300 bytes announced and 200 in the first chunk, 100 remain, so a next chunk of 101
        // fails here before anything of it is written.
        if (n > expected) {
            errorText = string(kCorrupted);
            end();
            return;
        }
        if (n != 0) {
            // An empty block is no end of file: only a part of length 0 is.
            errorText = sink->write(body, n);
            if (errorText.length() != 0) {
                end();
                return;
            }
            expected -= n;
            if (expected == 0)
                sendRequest();
        }
        notify();
    }

private:
    void end()
    {
        // Cleared before notify, so the listener already finds the fetcher idle; errorText must
        // therefore be set before end is called.
        sink = nullptr;
        expected = 0;
        notify();
    }

    void notify()
    {
        if (!listener)
            return;
        // The local reference keeps the listener alive through its own callback, even if that
        // starts another download with a different one.
        Reference<EventListener> l(listener);
        l->onEvent(nullptr);
    }

    void sendRequest()
    {
        uint8_t r[kHeader] = {0};
        // Longer names are cut to 11 bytes and shorter ones stay zero-padded.
        uint32_t l = name.length() < kNameBytes ? name.length() : kNameBytes;
        for (uint32_t i = 0; i < l; ++i)
            r[i] = (uint8_t)name.c_str()[i];
        r[12] = (uint8_t)(kWanted >> 8);
        r[13] = (uint8_t)kWanted;
        // The offset goes out big-endian: after one full part of 65517 bytes, these four bytes are
        // 00 00 FF ED.
        r[14] = (uint8_t)(offset >> 24);
        r[15] = (uint8_t)(offset >> 16);
        r[16] = (uint8_t)(offset >> 8);
        r[17] = (uint8_t)offset;
        expected = 0;
        if (connection)
            connection->send(kChannel, r, kHeader);
    }

    Connection* connection;
    Reference<IDownloadSink> sink;
    Reference<EventListener> listener;
    string name;
    uint32_t offset;
    uint32_t expected;
    string errorText;
    int32_t errorCode;
    bool attached;
};
}  // namespace

IFetcher* createFileFetcher(Connection* connection)
{
    return new FileFetcher(connection);
}
