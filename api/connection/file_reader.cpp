// The message fetcher: open, then 32 KiB reads, through the router path {2, 2}.
#include "api/connection/download.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "foundation/stream.h"

using namespace linkid;

namespace {
const uint32_t kCmdOpen = 7;
const uint32_t kCmdRead = 4;
const uint32_t kCmdClose = 5;
const uint32_t kFileId = linkid::key(STD_ID, TAG_U32);
const uint32_t kFileName = linkid::key(1, TAG_STRING);
const uint32_t kWanted = linkid::key(2, TAG_U32);
const uint32_t kData = linkid::key(3, TAG_RAW);
const uint32_t kEndOfFile = linkid::key(4, TAG_BOOL);
const uint32_t kReadSize = 0x8000;
const uint32_t kPath[] = {2, 2, 0xFFFFFFFF};

class FileReader : public IFetcher {
public:
    FileReader() : fileId(-1), errorCode(-1)
    {
        // Plain binders: the pending requests are withdrawn before this goes.
        openListener = createListener(this, &FileReader::onOpen);
        readListener = createListener(this, &FileReader::onRead);
    }
    ~FileReader() override { cancel(); }

    void stop() override { cancel(); }

    void start(IDownloadSink* s, const string& name, bool compressed, EventListener* l) override
    {
        // A download still running ends here: its replies must reach neither this one's
        // sink nor, once the reader is released, the freed reader.
        Reference<IDownloadSink> hold(s);
        cancel();
        sink = s;
        listener = l;
        errorText = string();
        errorCode = -1;
        nv::message m;
        string file(name);
        if (compressed)
            file.append(".gz");
        m.setString(kFileName, file);
        fileName = name;
        getGlobalHandler()->requestCmd(kCmdOpen, kPath, m, openListener, 0);
    }

    void cancel() override
    {
        sink = nullptr;
        if (fileId != -1) {
            nv::message m;
            m.setU32(kFileId, (uint32_t)fileId);
            fileId = -1;
            getGlobalHandler()->sendCmd(kCmdClose, kPath, m);
        }
        // Every request of the reader: a start may have left more than one of each.
        IHandler* h = getGlobalHandler();
        h->cancelAll(openListener);
        h->cancelAll(readListener);
    }

    bool isIdle() override { return !sink; }
    bool hasError() override { return errorText.length() != 0; }
    string getErrorText() override { return errorText; }
    int32_t getErrorCode() override { return errorCode; }

private:
    // An error reply fills the code and text; one without a text must not look
    // like a success.
    bool takeError(const nv::message& r)
    {
        uint32_t code = 0;
        string text;
        if (!isError(r, &code, &text))
            return false;
        errorCode = (int32_t)code;
        errorText = text;
        if (errorText.length() == 0) {
            errorText = string("could not fetch ");
            errorText.append(fileName);
        }
        return true;
    }

    void onOpen(IEvent* e)
    {
        Reference<IBase> self(this);
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (!me || !sink)
            return;
        nv::message r = me->getMessage();
        if (takeError(r)) {
            r.dump(cout, "", 0);
            sink = nullptr;
            notify();
            return;
        }
        fileId = (int32_t)r.getU32(kFileId, 0xFFFFFFFF);
        readNext();
    }

    void onRead(IEvent* e)
    {
        Reference<IBase> self(this);
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (!me || !sink)
            return;
        nv::message r = me->getMessage();
        if (takeError(r)) {
            fileId = -1;
            sink = nullptr;
        } else {
            const nv::bytes& data = r.getRaw(kData, nv::bytes());
            // An empty block is no end: only the end-of-file mark is.
            if (data.size() != 0)
                errorText = sink->write(data.data(), (uint32_t)data.size());
            if (errorText.length() != 0) {
                sink = nullptr;
            } else if (r.getBool(kEndOfFile, false)) {
                fileId = -1;
                errorText = sink->write(nullptr, 0);
                sink = nullptr;
            }
            if (sink)
                readNext();
        }
        notify();
    }

    void readNext()
    {
        nv::message m;
        m.setU32(kFileId, (uint32_t)fileId);
        m.setU32(kWanted, kReadSize);
        getGlobalHandler()->requestCmd(kCmdRead, kPath, m, readListener, 0);
    }

    void notify()
    {
        if (!listener)
            return;
        Reference<EventListener> l(listener);
        l->onEvent(nullptr);
    }

    Reference<IDownloadSink> sink;
    Reference<EventListener> listener;
    int32_t fileId;
    Reference<EventListener> openListener;
    Reference<EventListener> readListener;
    string errorText;
    int32_t errorCode;
    string fileName;
};
}  // namespace

IFetcher* createFileReader()
{
    return new FileReader();
}
