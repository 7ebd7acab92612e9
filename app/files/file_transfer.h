#pragma once
// Uploads and downloads between local files and the router's file-transfer handler
// {2, 2}: one request in flight, chunks of at most kTransferChunk bytes, one file after
// another, a progress box once a transfer has lasted 300 ms (its button cancels).
// Every failed file is shown or logged and skipped; a download never leaves a partial
// file behind, and never writes outside the folder it was given.
#include <stdint.h>

#include "api/message/message.h"
#include "app/connect/connect_logic.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IMessageBox;
class IObject;
class ObjectMap;

// The transfers' time: the progress box's delay and the rate's samples. The program
// runs on the system's tick count and its timers; tests install a clock they step.
class RUVELO_EXPORT ITransferClock : public virtual IBase {
public:
    ~ITransferClock() override;
    virtual uint64_t now() = 0;
    // One shot: the listener is called once after ms, unless disarmed first.
    virtual void arm(unsigned ms, EventListener* listener) = 0;
    virtual void disarm(EventListener* listener) = 0;
};
// Null restores the system clock.
RUVELO_EXPORT void setTransferClock(ITransferClock* clock);
RUVELO_EXPORT ITransferClock* transferClock();

// The delay before a transfer shows its progress box.
const unsigned kProgressDelayMs = 300;

// What uploads and downloads share: the progress box, its timer, the rate, the reply
// listener, and the listener told when the transfer has ended.
class RUVELO_EXPORT FileTransfer : public virtual IBase {
public:
    ~FileTransfer() override;
    // Called once, when the transfer has ended (done, failed or cancelled).
    void setDoneListener(EventListener* l) { doneListener = l; }
    bool isRunning() const { return running; }
    // The progress box while it shows, else null.
    IMessageBox* progressBox() const { return box.get(); }
    // Files whose transfer the router or the local disk refused.
    uint32_t failures() const { return failed; }
    virtual void cancel() = 0;

protected:
    FileTransfer(bool upload);
    void begin();
    void finish();
    void updateProgress(const string& routerPath);
    virtual void onReply(IEvent* e) = 0;
    // The router's file of the current entry, closed without reply.
    void sendClose();

    bool upload;
    bool running;
    uint32_t transferId;
    uint64_t total;
    uint64_t done;
    uint32_t failed;
    string rateText;
    string currentPath;
    RateMeter rate;
    Reference<EventListener> replyListener;
    Reference<EventListener> timerListener;
    Reference<EventListener> cancelListener;
    Reference<EventListener> doneListener;
    Reference<IMessageBox> box;
    Reference<IBase> self;  // from start to finish

private:
    void onTimer(IEvent*);
    void onCancel(IEvent*);
};

class RUVELO_EXPORT FileUpload : public FileTransfer {
public:
    FileUpload();
    ~FileUpload() override;
    // Collects the local files and folders below the router folder `prefix` ("" the
    // top folder, else ending in "/"); folders are made on the router at once. True
    // when at least one file was taken.
    bool addFiles(const string& prefix, const vector<string>& localPaths);
    void start();
    void cancel() override;
    uint32_t fileCount() const { return entries.size(); }

private:
    struct Entry {
        string routerPath;
        string localPath;
        uint32_t size;
        void* handle;
    };
    void collect(const string& prefix, const string& path, uint32_t depth);
    void openCurrent();
    void sendChunk();
    void next();
    void onReply(IEvent* e) override;
    void end();

    vector<Entry*> entries;
    uint32_t index;
    uint32_t sentOfFile;
    bool opening;
};

class RUVELO_EXPORT FileDownload : public FileTransfer {
public:
    FileDownload();
    ~FileDownload() override;
    // Collects the objects of that router file list (and below its folders) into
    // `folder`; an empty folder makes a temporary one and the files are created empty
    // at once (a drag out), their top-level paths going to *topLevel. Entries whose
    // names would leave the folder are refused: the user is shown which.
    void addObjects(ObjectMap* files, const vector<uint32_t>& ids, vector<string>* topLevel, const string& folder);
    // One router file by its path, into `folder` under `basename` (the same checks);
    // false when the name is refused (and the user is shown it).
    bool addFile(const string& routerPath, const string& basename, uint32_t size, const string& folder);
    void start();
    void cancel() override;
    // Stops at once, the current file deleted when incomplete.
    void stop();
    // Every local file and folder the download made (a drag's cleanup).
    void deleteLocalFiles();
    uint32_t filesCompleted() const { return completed; }
    uint32_t fileCount() const { return entries.size(); }
    // Every file arrived whole.
    bool succeeded() const { return failed == 0 && completed == entries.size(); }
    const string& folder() const { return localFolder; }

private:
    struct Entry {
        string routerPath;
        string localPath;
        uint32_t size;
    };
    void collect(ObjectMap* files, const vector<uint32_t>& ids, vector<string>* topLevel, const string& folder,
                 bool drag, uint32_t depth);
    void openCurrent();
    void readNext();
    void fail(const char* logLine, const nv::message* reply);
    void next();
    void onReply(IEvent* e) override;
    // Closes the current file; a failed one leaves nothing that could pass for it.
    void closeLocal(bool failedFile);
    // Makes the current entry's file: the router's bytes go to a temporary file
    // beside it, which replaces the target only once it arrived whole, so a failed
    // download leaves the file that was there as it was.
    bool openPart(const Entry& e);
    bool keepPart(const Entry& e);
    void refuse(const string& basename, const string& routerPath);
    void tellRefused();

    vector<Entry> entries;
    // Names refused since the user was last told.
    vector<string> refusedNames;
    // The temporary file of the current entry while it is written.
    string partPath;
    vector<uint32_t> taken;
    vector<string> madeFiles;
    vector<string> madeFolders;
    string localFolder;
    bool tempFolder;
    uint32_t index;
    uint32_t completed;
    void* local;
    bool opening;
};
