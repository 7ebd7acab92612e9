/*
 * Looks for a newer program version in steps and publishes its progress as one stored object. The
 * phase tells what the next finished body means: 0 the version text, 1 the change log, 2 the
 * program itself. The first subscriber starts the chain, and onHttpDone moves it on by setting the
 * phase before it asks for the next file. An upgrade command that comes too early is remembered
 * and carried out once the versions have been compared.
 */
#include "app/upgrade/upgrade_checker.h"

#include <stdio.h>

#include "api/connection/link_ids.h"
#include "app/start_ids.h"
#include "app/version.h"
#include "foundation/stream.h"

using linkid::key;

const uint32_t UpgradeChecker::kChangeLog = key(3, TAG_STRING);
const uint32_t UpgradeChecker::kNewer = key(4, TAG_BOOL);
const uint32_t UpgradeChecker::kStatus = key(5, TAG_STRING);

namespace {
const uint32_t kId = key(STD_ID, TAG_U32);
}

UpgradeChecker::UpgradeChecker(IUpgradeHost* host)
    : LocalServer(LOCAL_UPGRADE), host(host), phase(0), latest(0), bytesReceived(0), upgradeRequested(false),
      objectId(0)
{}

void UpgradeChecker::ensureObject()
{
    // Made with the first request rather than in the constructor: storing an object
    // tells the subscribers, which holds this server for a moment, and nothing holds
    // it yet while it is being constructed.
    if (objectId == 0)
        objectId = addObject(nv::message());
}

void UpgradeChecker::process(nv::message& request)
{
    // The object has to exist before the base class handles the request.
    ensureObject();
    LocalServer::process(request);
}

UpgradeChecker::~UpgradeChecker()
{
    if (host)
        host->close();
}

// Returns a copy, or an empty message when nothing is stored. Changes take effect only through
// setObject.
nv::message UpgradeChecker::getObject() const
{
    const nv::message* m = findObject(objectId);
    return m ? *m : nv::message();
}

void UpgradeChecker::setStatus(const string& text)
{
    ensureObject();
    // Starts from the stored message so that the change log and the newer flag survive a status
    // change.
    nv::message m = getObject();
    m.setString(kStatus, text);
    setObject(objectId, m);
}

string UpgradeChecker::url(const string& tail) const
{
    string u("http://");
    u.append(host->serverHost());
    u.append(RUVELO_UPGRADE_BASE);
    u.append(tail);
    return u;
}

// A length of 0 means unknown and leaves out the percentage. For 1536 of 4096 bytes the size
// rounds to (1536 + 512) >> 10 = 2 and the share is cut to 37, giving "Downloaded 37% (2kiB)".
string UpgradeChecker::downloadStatus(uint64_t received, uint32_t length)
{
    char size[32];
    snprintf(size, sizeof size, "%llukiB", (unsigned long long)((received + 512) >> 10));
    char text[96];
    if (length != 0)
        snprintf(text, sizeof text, "Downloaded %llu%% (%s)", (unsigned long long)(received * 100 / length),
                 size);
    else
        snprintf(text, sizeof text, "Downloaded %s", size);
    return string(text);
}

void UpgradeChecker::firstSubscriber()
{
    cout << "subscribed" << endl;
    // Told to the subscriber at once rather than with the next change: the connect
    // window shows only what notifications carry.
    setStatus(string("looking up latest version..."));
    // Back to the first step, so that the answer is read as a version text even after an earlier
    // run.
    phase = 0;
    host->get(url(string("LATEST.3")), false);
}

void UpgradeChecker::noSubscribers()
{
    cout << "unsubscribed" << endl;
    // The transfer is stopped before its file is discarded.
    host->close();
    // Half a program is of no use to anybody.
    if (phase == 2)
        host->discardDownload();
}

void UpgradeChecker::onHttpDone(const string& body)
{
    Reference<IBase> self(this);
    ensureObject();
    if (phase == 0) {
        // Only the first line counts; a body without a line break is taken whole.
        uint32_t end = body.find('\n');
        versionText = end == string::npos ? body : body.substr(0, end);
        latest = parseVersion(versionText);
        // 0 stands for no usable version: the phase stays 0 and nothing more is fetched.
        if (latest == 0)
            return;
        phase = 1;
        setStatus(string("fetching changelog..."));
        string tail(versionText);
        tail.append("/CHANGELOG");
        host->get(url(tail), false);
        return;
    }
    if (phase == 1) {
        nv::message m = getObject();
        m.setString(kChangeLog, body);
        setObject(objectId, m);
        if (parseVersion(string(RUVELO_VERSION_TEXT)) < latest) {
            // Read again after the store above, so the flag and text are added to the current
            // object, change log included.
            m = getObject();
            m.setBool(kNewer, true);
            string text("There is a new version - ");
            text.append(versionText);
            m.setString(kStatus, text);
            setObject(objectId, m);
            // Carries out a command that arrived while the version was still unknown.
            if (upgradeRequested)
                startDownload();
        } else {
            setStatus(string("There are no new versions"));
        }
        return;
    }
    if (phase == 2) {
        // The program is launched only after its whole body has arrived; a bad signature is the
        // one result shown in the status.
        if (host->launchDownload() == UPGRADE_BAD_SIGNATURE)
            setStatus(string("ERROR: Upgrade file was corrupted"));
    }
}

void UpgradeChecker::onHttpData(uint32_t count)
{
    if (phase != 2)
        return;
    if (count == 0) {
        setStatus(string("Downloaded"));
        return;
    }
    bytesReceived += count;
    setStatus(downloadStatus(bytesReceived, host->contentLength()));
}

void UpgradeChecker::onHttpProgress(const string& text, int32_t code)
{
    // Plain progress texts are dropped, as this class writes its own; only failures reach the
    // subscribers.
    if (code != -1)
        return;
    setStatus(text);
    if (phase == 2)
        host->discardDownload();
}

bool UpgradeChecker::startDownload()
{
    // Ends whatever transfer is running, since the client ignores a new get until it is idle.
    host->close();
    upgradeRequested = false;
    if (!host->createDownloadFile())
        return false;
    // Set only once the file exists; when creating it fails, the phase stays as it was.
    phase = 2;
    bytesReceived = 0;
    setStatus(string("Downloading..."));
    string tail(versionText);
    tail.append("/ruvelo64.exe");
    host->get(url(tail), true);
    return true;
}

nv::message UpgradeChecker::otherCommand(nv::message& request)
{
    if (request.getU32(linkid::kCmd, 0) != kCmdUpgrade)
        return notImplemented();
    Reference<IBase> self(this);
    cout << "UPGRADE!!!" << endl;
    // No version is known yet, so the command is accepted with an empty reply and left for the
    // comparison in phase 1.
    if (phase == 0) {
        upgradeRequested = true;
        return nv::message();
    }
    if (latest <= parseVersion(string(RUVELO_VERSION_TEXT)))
        return makeErrorReply(linkid::kErrorFailed, string("there is no new version to upgrade to"));
    // A repeated command during a download closes that transfer and starts over from zero bytes.
    if (!startDownload())
        return makeErrorReply(linkid::kErrorFailed, string("could not write new version on disk"));
    return nv::message();
}
