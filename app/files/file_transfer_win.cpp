// The transfers themselves: local files through the Win32 file API, the router's
// through requests to {2, 2} on the global handler.
#include "app/files/file_transfer.h"

#include <stdio.h>
#include <windows.h>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/container/object_map.h"
#include "app/error_display.h"
#include "app/files/file_entries.h"
#include "app/files/transfer_logic.h"
#include "foundation/stream.h"
#include "foundation/text_builder.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/window/timer.h"

using namespace linkid;

namespace {
// Opens, writes and reads are sent as requests whose replies drive the transfer on; closing a file
// and making a folder are sent without waiting for an answer.
const uint32_t kCmdOpenWrite = 1;
const uint32_t kCmdWrite = 2;
const uint32_t kCmdOpenRead = 3;
const uint32_t kCmdRead = 4;
const uint32_t kCmdClose = 5;
const uint32_t kCmdMakeFolder = 6;
const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kPathField = linkid::key(1, TAG_STRING);
// Used in two ways: the whole file's size when opening for writing, the number of bytes wanted
// when reading.
const uint32_t kSizeField = linkid::key(2, TAG_U32);
const uint32_t kData = linkid::key(3, TAG_RAW);
const uint32_t kLast = linkid::key(4, TAG_BOOL);
// In transferId this means that no router file is open; it is also what an open reply without an
// id yields.
const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kPath[] = {2, 2, 0xFFFFFFFF};
// Folders below folders: deeper than this is a loop in the router's list.
const uint32_t kMaxDepth = 64;

class SystemClock : public ITransferClock {
public:
    uint64_t now() override { return GetTickCount64(); }
    void arm(unsigned ms, EventListener* l) override { addTimer(ms, l, nullptr, false); }
    void disarm(EventListener* l) override { removeTimer(l, nullptr); }
};

// A static inside the function, so it exists before its first use whatever the order of start-up.
// It stays null until a clock is set or transferClock() makes the system one.
Reference<ITransferClock>& installedClock()
{
    static Reference<ITransferClock> clock;
    return clock;
}

// Empty means failure. When the buffer is too small the call returns the size it needs, which is
// at least sizeof buffer, so the second test catches a path that was not written.
string fullPath(const string& path)
{
    char buffer[MAX_PATH + 1];
    char* part = nullptr;
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &part);
    if (n == 0 || n >= sizeof buffer)
        return string();
    return string(buffer, n);
}
}  // namespace

ITransferClock::~ITransferClock() = default;

// Set the clock while no transfer runs: a timer is disarmed on the clock installed at that moment,
// which must be the one that armed it.
void setTransferClock(ITransferClock* clock)
{
    installedClock() = clock;
}

ITransferClock* transferClock()
{
    Reference<ITransferClock>& c = installedClock();
    if (!c)
        c = new SystemClock;
    return c.get();
}

// ---- FileTransfer ----------------------------------------------------------------

FileTransfer::FileTransfer(bool upload)
    : upload(upload), running(false), transferId(kNone), total(0), done(0), failed(0)
{
    // The reply listener is not made here; each subclass makes its own in its constructor, bound
    // to its onReply.
    timerListener = createListener(this, &FileTransfer::onTimer);
    cancelListener = createListener(this, &FileTransfer::onCancel);
}

FileTransfer::~FileTransfer()
{
    // finish() ran, or the transfer never started: nothing pending can call back.
    getGlobalHandler()->cancelAll(replyListener);
    transferClock()->disarm(timerListener);
}

// The reference to itself keeps the transfer alive while it waits for replies, even if its owner
// lets go. finish() drops it, so each begin() needs a finish().
void FileTransfer::begin()
{
    self = this;
    running = true;
    rate.start(transferClock()->now());
    rateText = string();
    transferClock()->arm(kProgressDelayMs, timerListener);
}

void FileTransfer::finish()
{
    // Clearing self below may drop the last reference; this one keeps the members valid to the end
    // of the method.
    Reference<IBase> hold(this);
    running = false;
    transferClock()->disarm(timerListener);
    getGlobalHandler()->cancelAll(replyListener);
    if (box) {
        // The member is emptied before the box is closed, so code that runs during the close no
        // longer finds a box.
        Reference<IMessageBox> b(box);
        box = nullptr;
        b->close();
    }
    // Taken out of the member before the call, so it is told once and may set a new listener from
    // inside. It is called last, when running is false and the timer and replies are cancelled.
    Reference<EventListener> l(doneListener);
    doneListener = nullptr;
    self = nullptr;
    if (l)
        l->onEvent(nullptr);
}

void FileTransfer::updateProgress(const string& routerPath)
{
    // sample() does not give a new text on each call; until it does, the previous rate stays on
    // show.
    string r;
    if (rate.sample(transferClock()->now(), done, &r))
        rateText = r;
    // Kept even while no box shows, because onTimer() builds the box's first text from it.
    currentPath = routerPath;
    if (box)
        box->setMessage(transferProgressText(upload, routerPath, done, total, rateText));
}

// The id is forgotten as soon as it is in the message, so a second call sends nothing. Failure and
// cancel paths can therefore call this without knowing whether a file is open.
void FileTransfer::sendClose()
{
    if (transferId == kNone)
        return;
    nv::message m;
    m.setU32(kId, transferId);
    transferId = kNone;
    getGlobalHandler()->sendCmd(kCmdClose, kPath, m);
}

void FileTransfer::onTimer(IEvent*)
{
    Reference<IBase> hold(this);
    if (!running || box)
        return;
    box = showProgressBox(string(upload ? "Uploading Files" : "Downloading Files"),
                          transferProgressText(upload, currentPath, done, total, rateText), cancelListener);
}

// Emptying box first keeps finish(), reached through cancel(), from closing the same box a second
// time.
void FileTransfer::onCancel(IEvent*)
{
    Reference<IBase> hold(this);
    box = nullptr;  // the pressed box closes itself
    if (running)
        cancel();
}

// ---- FileUpload --------------------------------------------------------------------

FileUpload::FileUpload() : FileTransfer(true), index(0), sentOfFile(0), opening(false)
{
    replyListener = createListener(this, &FileUpload::onReply);
}

// After end() the handles are all marked invalid; this closes those of an upload that was filled
// but not started.
FileUpload::~FileUpload()
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->handle != INVALID_HANDLE_VALUE)
            CloseHandle(entries[i]->handle);
        delete entries[i];
    }
}

// Counts files, not folders: a tree of empty folders returns false although its folders have
// already been made on the router.
bool FileUpload::addFiles(const string& prefix, const vector<string>& localPaths)
{
    uint32_t before = entries.size();
    for (uint32_t i = 0; i < localPaths.size(); ++i)
        collect(prefix, localPaths[i], 0);
    return entries.size() > before;
}

// Tells files from folders by trying. Opening a folder this way fails, so the path is then listed
// as one; a file that cannot be opened fails both ways and is skipped without a message.
void FileUpload::collect(const string& prefix, const string& path, uint32_t depth)
{
    // A folder link back up the tree would otherwise be listed for ever.
    if (depth > kMaxDepth) {
        cout << "folders too deep at <" << path << ">" << endl;
        return;
    }
    string full = fullPath(path);
    // The name comes from the full path, so a relative path gets its real last part. A drive root
    // such as "C:\" leaves an empty name and is skipped.
    uint32_t cut = full.findLastOf("\\/");
    string name = cut == string::npos ? full : full.substr(cut + 1);
    if (full.length() == 0 || name.length() == 0)
        return;
    // The handle stays open until end(). Others may read the file meanwhile but not open it for
    // writing, which guards the size announced to the router.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(h, &size))
            size.QuadPart = 0;
        // The router takes a 32-bit size: a larger file would arrive cut short.
        if ((uint64_t)size.QuadPart > 0xFFFFFFFFull) {
            cout << "file too large to upload <" << path << ">" << endl;
            CloseHandle(h);
            return;
        }
        Entry* e = new Entry;
        e->routerPath = prefix;
        e->routerPath.append(name);
        e->localPath = path;
        e->size = (uint32_t)size.QuadPart;
        e->handle = h;
        entries.push_back(e);
        total += e->size;
        return;
    }
    string pattern(path);
    pattern.append("\\*");
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    string folder(prefix);
    folder.append(name);
    // Sent before the children are collected, so a parent folder is requested ahead of the folders
    // and files inside it.
    nv::message m;
    m.setString(kPathField, folder);
    getGlobalHandler()->sendCmd(kCmdMakeFolder, kPath, m);
    folder.append("/");
    // The names are gathered and the search closed before going deeper, so a deep tree does not
    // hold one search handle open per level.
    vector<string> children;
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0)
            continue;
        string child(path);
        child.append("\\");
        child.append(fd.cFileName);
        children.push_back(child);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    for (uint32_t i = 0; i < children.size(); ++i)
        collect(folder, children[i], depth + 1);
}

// With no entries openCurrent() goes straight to end(), so the done listener is still told.
void FileUpload::start()
{
    index = 0;
    done = 0;
    begin();
    openCurrent();
}

void FileUpload::openCurrent()
{
    if (index >= entries.size()) {
        end();
        return;
    }
    Entry* e = entries[index];
    sentOfFile = 0;
    currentPath = e->routerPath;
    // Tells onReply() what the next answer belongs to: the open, which brings the id, or a chunk.
    // One request in flight makes a single flag enough.
    opening = true;
    nv::message m;
    m.setString(kPathField, e->routerPath);
    m.setU32(kSizeField, e->size);
    getGlobalHandler()->requestCmd(kCmdOpenWrite, kPath, m, replyListener, 0);
}

void FileUpload::sendChunk()
{
    Entry* e = entries[index];
    uint32_t want = nextChunkLength(e->size, sentOfFile);
    nv::bytes chunk(want);
    uint32_t got = 0;
    // ReadFile may return fewer bytes than asked for, so it is repeated until the chunk is full; 0
    // bytes means the end of the file.
    while (got < want) {
        DWORD n = 0;
        if (!ReadFile(e->handle, chunk.data() + got, want - got, &n, nullptr) || n == 0)
            break;
        got += n;
    }
    if (got < want) {
        // The file shrank or cannot be read: the router must not keep a partial copy
        // under the file's name, and empty chunks would never reach the announced size.
        cout << "could not read local file <" << e->localPath << ">" << endl;
        sendClose();
        ++failed;
        next();
        return;
    }
    sentOfFile += got;
    done += got;
    nv::message m;
    m.setU32(kId, transferId);
    m.setRaw(kData, chunk);
    // The router closes the file on this mark. With size 10 it is set once 10 bytes are sent; with
    // size 0 the first chunk already carries it, as 0 >= 0.
    m.setBool(kLast, sentOfFile >= e->size);
    opening = false;
    getGlobalHandler()->requestCmd(kCmdWrite, kPath, m, replyListener, 0);
}

void FileUpload::onReply(IEvent* ev)
{
    Reference<IBase> hold(this);
    MessageEvent* me = dynamic_cast<MessageEvent*>(ev);
    // A reply that arrives after the end or a cancel finds running false or index past the
    // entries, and is dropped.
    if (!me || !running || index >= entries.size())
        return;
    nv::message r = me->getMessage();
    if (isError(r, nullptr, nullptr)) {
        // A refused write leaves the router's file open: it is closed (the router
        // closes only on the last chunk).
        if (!opening)
            sendClose();
        transferId = kNone;
        ++failed;
        showError(string("Could not upload file"), r);
        next();
        return;
    }
    if (opening) {
        transferId = r.getU32(kId, kNone);
        sendChunk();
        return;
    }
    // done already includes this chunk, added by sendChunk(); the text is renewed now that the
    // router has answered.
    updateProgress(entries[index]->routerPath);
    if (sentOfFile < entries[index]->size) {
        sendChunk();
        return;
    }
    transferId = kNone;  // the last chunk closed it
    next();
}

void FileUpload::next()
{
    ++index;
    openCurrent();
}

// The close goes out first, while the id is known. Moving index past the last entry then keeps a
// late reply from touching an entry.
void FileUpload::cancel()
{
    Reference<IBase> hold(this);
    if (!running)
        return;
    sendClose();
    index = entries.size();
    end();
}

// The local files are released before finish() calls the done listener, so it can work with them.
// The invalid mark keeps the destructor from closing a handle twice.
void FileUpload::end()
{
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->handle != INVALID_HANDLE_VALUE)
            CloseHandle(entries[i]->handle);
        entries[i]->handle = INVALID_HANDLE_VALUE;
    }
    finish();
}

// ---- FileDownload ------------------------------------------------------------------

FileDownload::FileDownload()
    : FileTransfer(false), tempFolder(false), index(0), completed(0), local(INVALID_HANDLE_VALUE), opening(false)
{
    replyListener = createListener(this, &FileDownload::onReply);
}

FileDownload::~FileDownload()
{
    closeLocal(false);
}

// An empty folder means a drag. The temporary folder is made on the first such call and reused by
// later ones, so several calls can fill one drag.
void FileDownload::addObjects(ObjectMap* files, const vector<uint32_t>& ids, vector<string>* topLevel,
                              const string& folder)
{
    bool drag = folder.length() == 0;
    string target(folder);
    if (drag) {
        if (localFolder.length() == 0) {
            char dir[MAX_PATH + 1], name[MAX_PATH + 1];
            DWORD n = GetTempPathA(sizeof dir, dir);
            if (n == 0 || n > MAX_PATH || !GetTempFileNameA(dir, "rv", 0, name)) {
                cout << "could not make a temporary folder" << endl;
                return;
            }
            // GetTempFileNameA reserves its unique name by creating a file; that file must go
            // before a folder can take the name.
            DeleteFileA(name);
            if (!CreateDirectoryA(name, nullptr)) {
                cout << "could not make a temporary folder" << endl;
                return;
            }
            localFolder = name;
            tempFolder = true;
        }
        target = localFolder;
    } else if (localFolder.length() == 0) {
        localFolder = folder;
    }
    // Made absolute because collect() compares it with the full path of each target, and because
    // later changes of the current directory must not move the files.
    string full = fullPath(target);
    if (full.length() == 0) {
        cout << "bad download folder <" << target << ">" << endl;
        return;
    }
    collect(files, ids, topLevel, full, drag, 0);
    // Told once after the whole tree has been walked, so many refused names give one message and
    // not one each.
    tellRefused();
}

void FileDownload::refuse(const string& basename, const string& routerPath)
{
    cout << "WARNING: refused file name <" << basename << "> of <" << routerPath << ">" << endl;
    refusedNames.push_back(routerPath.length() ? routerPath : basename);
}

void FileDownload::tellRefused()
{
    if (refusedNames.size() == 0)
        return;
    // The names are the router's: shown as text, a bounded number of them.
    static const uint32_t kShown = 20;
    TextBuilder text;  // router paths can be long: not a string that moves on each name
    text.append("Could not download file - skipped, the name would leave the chosen folder:");
    for (uint32_t i = 0; i < refusedNames.size() && i < kShown; ++i)
        text.append('\n').append(refusedNames[i]);
    // With 23 names refused, 20 are listed and the last line reads "(and 3 more)".
    if (refusedNames.size() > kShown) {
        char more[48];
        snprintf(more, sizeof more, "\n(and %u more)", (unsigned)(refusedNames.size() - kShown));
        text.append(more);
    }
    // Emptied before the message is shown, so the next one starts with new names.
    refusedNames.clear();
    showError(string(RUVELO_ERROR_TITLE), text.take());
}

// Walks the chosen entries and, for a folder, the entries that name it as their container. Files
// are queued for start(); folders are created at once, so a file's folder exists before its
// download begins.
void FileDownload::collect(ObjectMap* files, const vector<uint32_t>& ids, vector<string>* topLevel,
                           const string& folder, bool drag, uint32_t depth)
{
    if (!files || depth > kMaxDepth)
        return;
    FileEntryReader reader;
    for (uint32_t i = 0; i < ids.size(); ++i) {
        IObject* o = files->findObject(ids[i]);
        if (!o)
            continue;
        // taken spans the whole download: a file chosen both by itself and through its folder is
        // fetched once, and a folder that contains itself is not entered again.
        bool seen = false;
        for (uint32_t t = 0; t < taken.size() && !seen; ++t)
            seen = taken[t] == ids[i];
        if (seen)
            continue;
        taken.push_back(ids[i]);
        FileEntry f;
        reader.read(o, &f);
        string path;
        // The router names the entry; only a plain name inside the folder is written.
        if (!downloadPathInside(folder, f.basename, &path) || !pathStaysInside(folder, fullPath(path))) {
            refuse(f.basename, f.fileName);
            ++failed;
            continue;
        }
        if (drag && topLevel)
            topLevel->push_back(path);
        if (f.isFolder) {
            if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                cout << "could not make local folder <" << path << ">" << endl;
                ++failed;
                continue;
            }
            // Parents are added before their subfolders; deleteLocalFiles() relies on this order
            // when it goes backwards.
            madeFolders.push_back(path);
            vector<uint32_t> children;
            vector<unsigned int> all;
            files->listIDs(all);
            // Entries know their container but not their contents, so the whole list is searched:
            // for folder id 7, the entries whose container is 7 are its children.
            for (uint32_t c = 0; c < all.size(); ++c) {
                IObject* child = files->findObject(all[c]);
                FileEntry cf;
                if (child && reader.read(child, &cf) && cf.container == ids[i])
                    children.push_back(all[c]);
            }
            // Below the first level nothing is reported as top-level and no empty files are made
            // in advance; the folder's own path stands for its contents.
            collect(files, children, nullptr, path, false, depth + 1);
            continue;
        }
        if (drag) {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
        madeFiles.push_back(path);
        Entry e;
        e.routerPath = f.fileName;
        e.localPath = path;
        e.size = f.size;
        entries.push_back(e);
        total += f.size;
    }
}

// Unlike in collect(), a refused name is not added to failed; the caller learns of it from the
// result.
bool FileDownload::addFile(const string& routerPath, const string& basename, uint32_t size, const string& folder)
{
    string full = fullPath(folder);
    string path;
    if (full.length() == 0 || !downloadPathInside(full, basename, &path) || !pathStaysInside(full, fullPath(path))) {
        refuse(basename, routerPath);
        tellRefused();
        return false;
    }
    if (localFolder.length() == 0)
        localFolder = folder;
    madeFiles.push_back(path);
    Entry e;
    e.routerPath = routerPath;
    e.localPath = path;
    e.size = size;
    entries.push_back(e);
    total += size;
    return true;
}

// With no entries it returns before begin(): isRunning() stays false and the done listener is not
// called.
void FileDownload::start()
{
    // failed is not reset, because entries refused while collecting count too and must keep
    // succeeded() false.
    completed = 0;
    index = 0;
    done = 0;
    if (entries.size() == 0)
        return;
    begin();
    openCurrent();
}

// The local file is made before the router is asked, so a local failure costs no request and the
// loop moves on to the next entry. Past the last one, stop() ends the transfer.
void FileDownload::openCurrent()
{
    while (index < entries.size()) {
        Entry& e = entries[index];
        currentPath = e.routerPath;
        if (!openPart(e)) {
            cout << "could not open local file <" << e.localPath << ">" << endl;
            // Must come before ++index, since it looks up the failed entry by index.
            closeLocal(true);
            ++failed;
            ++index;
            continue;
        }
        opening = true;
        nv::message m;
        m.setString(kPathField, e.routerPath);
        getGlobalHandler()->requestCmd(kCmdOpenRead, kPath, m, replyListener, 0);
        return;
    }
    stop();
}

void FileDownload::readNext()
{
    nv::message m;
    m.setU32(kId, transferId);
    m.setU32(kSizeField, kTransferChunk);
    opening = false;
    getGlobalHandler()->requestCmd(kCmdRead, kPath, m, replyListener, 0);
}

void FileDownload::fail(const char* logLine, const nv::message* reply)
{
    // Whatever went wrong, the file is not passed off as downloaded: the partial file
    // goes, the router's file is closed, and the user is told.
    if (logLine)
        cout << logLine << endl;
    // Works on the entry at index, so it must precede next(). sendClose() does nothing when the
    // open was refused or the last chunk has come, as no id is held then.
    closeLocal(true);
    sendClose();
    ++failed;
    if (reply)
        showError(string("Could not download file"), *reply);
    else
        showError(string("Could not download file"), string(logLine ? logLine : "Could not download file"));
    next();
}

void FileDownload::onReply(IEvent* ev)
{
    Reference<IBase> hold(this);
    MessageEvent* me = dynamic_cast<MessageEvent*>(ev);
    if (!me || !running || index >= entries.size())
        return;
    nv::message r = me->getMessage();
    uint32_t code = 0;
    string text;
    if (isError(r, &code, &text)) {
        if (opening) {
            transferId = kNone;
            fail(nullptr, &r);
        } else {
            // The router may keep the file open after a failed read: it is closed.
            string line("write error: ");
            line.append(text);
            cout << line << endl;
            closeLocal(true);
            sendClose();
            ++failed;
            showError(string("Could not download file"), r);
            next();
        }
        return;
    }
    if (opening) {
        transferId = r.getU32(kId, kNone);
        readNext();
        return;
    }
    const nv::bytes& data = r.getRaw(kData, nv::bytes());
    uint32_t written = 0;
    // WriteFile may take fewer bytes than offered; the rest is offered again until it fails or
    // takes none.
    while (written < data.size()) {
        DWORD n = 0;
        if (!WriteFile((HANDLE)local, data.data() + written, data.size() - written, &n, nullptr) || n == 0)
            break;
        written += n;
    }
    if (written < data.size()) {
        fail("WriteFile failed", nullptr);
        return;
    }
    done += written;
    updateProgress(entries[index].routerPath);
    if (r.getBool(kLast, false)) {
        // The router has closed its file with the last chunk. Without the id, a failure in
        // keepPart() sends no second close.
        transferId = kNone;
        if (!keepPart(entries[index])) {
            fail("could not replace the local file", nullptr);
            return;
        }
        // Counted only after the target is replaced, so succeeded() means the files are in place
        // under their own names.
        ++completed;
        next();
        return;
    }
    readNext();
}

void FileDownload::next()
{
    closeLocal(false);
    ++index;
    openCurrent();
}

bool FileDownload::openPart(const Entry& e)
{
    // Beside the target, so that the rename stays on its volume.
    uint32_t slash = e.localPath.rfind('\\');
    if (slash == string::npos)
        return false;
    string folder = e.localPath.substr(0, slash);
    char name[MAX_PATH + 1];
    // Leaves room for the name the system adds: with MAX_PATH at 260, a folder of 246 characters
    // passes and one of 247 is refused.
    if (folder.length() + 14 > MAX_PATH || !GetTempFileNameA(folder.c_str(), "rvd", 0, name))
        return false;
    // GetTempFileNameA has already created the file; it is opened here without sharing, so no
    // other program can read it half written.
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return false;
    }
    partPath = name;
    local = h;
    return true;
}

// Whatever the outcome, local and partPath are empty afterwards, so a later closeLocal() cannot
// delete the finished file. False also when no file was open.
bool FileDownload::keepPart(const Entry& e)
{
    if (local == INVALID_HANDLE_VALUE)
        return false;
    // The bytes are flushed before the old target is given up for them. The handle must be closed
    // before the move, because a file opened without sharing cannot be renamed.
    bool flushed = FlushFileBuffers((HANDLE)local) != 0;
    CloseHandle((HANDLE)local);
    local = INVALID_HANDLE_VALUE;
    if (flushed && MoveFileExA(partPath.c_str(), e.localPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        partPath = string();
        return true;
    }
    cout << "WARNING: could not replace <" << e.localPath << "> error=" << (unsigned)GetLastError() << endl;
    DeleteFileA(partPath.c_str());
    partPath = string();
    return false;
}

// Both members are reset once handled, so repeated calls do no harm; after a successful keepPart()
// nothing is left to do here.
void FileDownload::closeLocal(bool failedFile)
{
    if (local != INVALID_HANDLE_VALUE) {
        CloseHandle((HANDLE)local);
        local = INVALID_HANDLE_VALUE;
    }
    // A file still open is incomplete: only its temporary file goes, whatever was at
    // the target stays as it was.
    if (partPath.length()) {
        DeleteFileA(partPath.c_str());
        partPath = string();
    }
    // A drag's target is the empty stand-in made in its own temporary folder: it
    // must not pass for the router's file.
    if (failedFile && tempFolder && index < entries.size())
        DeleteFileA(entries[index].localPath.c_str());
}

// closeLocal() needs index to find the entry, so index is moved past the end afterwards. stop()
// then skips its own clean-up and goes on to finish().
void FileDownload::cancel()
{
    Reference<IBase> hold(this);
    if (!running)
        return;
    sendClose();
    closeLocal(true);
    index = entries.size();
    stop();
}

// May be called at any time, also before start() or after the end; finish() runs only while
// running, so the done listener is not told twice.
void FileDownload::stop()
{
    Reference<IBase> hold(this);
    if (index < entries.size()) {
        sendClose();
        closeLocal(true);
        index = entries.size();
    }
    closeLocal(false);
    if (running)
        finish();
}

// Stops first, so that no open handle blocks a deletion and no reply writes a file again.
// Completed files are deleted too.
void FileDownload::deleteLocalFiles()
{
    stop();
    for (uint32_t i = 0; i < madeFiles.size(); ++i)
        DeleteFileA(madeFiles[i].c_str());
    // Deepest first: a folder goes once it is empty.
    for (uint32_t i = madeFolders.size(); i > 0; --i)
        RemoveDirectoryA(madeFolders[i - 1].c_str());
    // Comes last, as a folder can be removed only when empty. A folder that the caller chose is
    // kept.
    if (tempFolder)
        RemoveDirectoryA(localFolder.c_str());
    madeFiles.clear();
    madeFolders.clear();
}
