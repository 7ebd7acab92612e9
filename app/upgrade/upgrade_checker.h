#pragma once
// The upgrade checker, local handler 4: looks up the latest release on the upgrade
// server when somebody subscribes, fetches its change log, and on command 1 downloads
// the new program, has its signature and signer checked and starts it to replace this
// one. Its one object (STD_ID 1) carries the status text (string 5), the change log
// (string 3) and whether the release is newer (bool 4).
//
// The transfer, the temporary file, the signature check and the start of the new
// program are the platform's (IUpgradeHost), so the decisions here run in both builds.
#include <stdint.h>

#include "api/connection/local_server.h"
#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

enum UpgradeLaunch : int32_t {
    // The new program runs; this copy is being closed.
    UPGRADE_STARTED = 0,
    // Unsigned, signed by another signer, or changed: the file is deleted.
    UPGRADE_BAD_SIGNATURE = 1,
    // The file passed the check but the new program could not be started (the log
    // says why); the file stays.
    UPGRADE_NOT_STARTED = 2,
};

class RUVELO_EXPORT IUpgradeHost : public virtual IBase {
public:
    // A GET of the URL into memory, or into the download file made last.
    virtual void get(const string& url, bool intoFile) = 0;
    // Abandons the running transfer.
    virtual void close() = 0;
    virtual uint32_t contentLength() = 0;
    // Makes and opens a new temporary file for the download; false when it cannot.
    virtual bool createDownloadFile() = 0;
    // A download that failed or was abandoned: its file is closed and deleted.
    virtual void discardDownload() = 0;
    // The download is whole: closes it, checks its signature and signer and, when both
    // hold, starts it as the replacing copy and closes this one. Nothing that fails
    // the check ever runs; such a file is deleted.
    virtual UpgradeLaunch launchDownload() = 0;
    // The upgrade server's host name (a setting, read at each request).
    virtual string serverHost() = 0;
};

class RUVELO_EXPORT UpgradeChecker : public LocalServer {
public:
    // Object fields.
    static const uint32_t kChangeLog;  // string 3
    static const uint32_t kNewer;      // bool 4
    static const uint32_t kStatus;     // string 5
    // Commands to handler 4.
    static const uint32_t kCmdUpgrade = 1;

    explicit UpgradeChecker(IUpgradeHost* host);
    ~UpgradeChecker() override;

    // From the transfer: the whole body, one piece's size (0 at the end), a report.
    void onHttpDone(const string& body);
    void onHttpData(uint32_t count);
    void onHttpProgress(const string& text, int32_t code);

    int32_t getPhase() const { return phase; }
    const string& getVersionText() const { return versionText; }
    uint32_t getLatest() const { return latest; }
    uint64_t getBytesReceived() const { return bytesReceived; }
    // The object as subscribers see it.
    nv::message getObject() const;

    // The status text of a piece of the download: with the size known,
    // "Downloaded %u%% (%ukiB)", else "Downloaded %ukiB". The percentage is worked
    // out in 64 bits, so downloads past 42 MB show it right.
    static string downloadStatus(uint64_t received, uint32_t length);

    void process(nv::message& request) override;

protected:
    void firstSubscriber() override;
    void noSubscribers() override;
    nv::message otherCommand(nv::message& request) override;

private:
    void ensureObject();
    bool startDownload();
    void setStatus(const string& text);
    string url(const string& tail) const;

    Reference<IUpgradeHost> host;
    int32_t phase;
    string versionText;
    uint32_t latest;
    uint64_t bytesReceived;
    bool upgradeRequested;
    uint32_t objectId;
};

// The base path of the server's files.
#define RUVELO_UPGRADE_BASE "/halvenix/ruvelo/"
