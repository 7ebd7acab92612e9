#include "app/address_book.h"

#include <errno.h>
#include <string.h>

#include <vector>

#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/session_random.h"
#include "app/cipher_file.h"
#include "app/key_value_record.h"
#include "app/local_lists.h"
#include "app/start_ids.h"
#include "crypto/rc4.h"
#include "crypto/sha1.h"
#include "foundation/stream.h"
#include "vuz/convertor/address.h"
#include "vuz/persist/safe_write.h"
#include "vuz/persist/settings_io.h"

using namespace linkid;

namespace {

const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const char kOwnSession[] = "<own>";
const char kSaveError[] = "Could not save configuration";
const uint32_t kNonceSize = 32;
const uint32_t kNoGroup = 0xFFFFFFFF;

AddressBook* installed = nullptr;

void putU32(unsigned char* out, uint32_t v)
{
    out[0] = (unsigned char)v;
    out[1] = (unsigned char)(v >> 8);
    out[2] = (unsigned char)(v >> 16);
    out[3] = (unsigned char)(v >> 24);
}

uint32_t getU32(const unsigned char* in)
{
    return in[0] | ((uint32_t)in[1] << 8) | ((uint32_t)in[2] << 16) | ((uint32_t)in[3] << 24);
}

// RC4 keyed with SHA-1(nonce || master password bytes), the first 768 bytes of
// its stream dropped.
void initAddressBookCipher(RC4& cipher, const unsigned char* nonce, const string& master)
{
    SHA1 sha;
    sha.update(nonce, kNonceSize);
    sha.update(master.c_str(), master.length());
    unsigned char digest[20];
    sha.final(digest);
    cipher.setKey(digest, sizeof digest);
    cipher.discard(768);
    memset(digest, 0, sizeof digest);
}

bool sameEntry(const nv::message& a, const string& address, const string& login)
{
    return a.getString(ADDR_ADDRESS, string()) == address && a.getString(ADDR_LOGIN, string()) == login;
}

// Reads the entries after the plain magic. READ when the file ends cleanly at an
// entry's boundary; FOREIGN when it is cut inside an entry or an entry is longer
// than a file can hold (what was read before stays added). An entry that does not
// parse is counted and skipped: its length still leads to the next one, so one
// damaged entry does not take the rest of the list with it.
AddressFileState readEntries(CipherFileReader& reader, FILE* file, AddressBook* book, AddressReadMode mode,
                             uint32_t* skipped)
{
    std::vector<unsigned char> buffer;
    for (;;) {
        int c = fgetc(file);
        if (c == EOF)
            return ferror(file) ? ADDRFILE_FOREIGN : ADDRFILE_READ;
        ungetc(c, file);
        unsigned char size[4];
        if (!reader.read(size, 4))
            return ADDRFILE_FOREIGN;
        uint32_t n = getU32(size);
        if (n > kMaxAddressEntry)
            return ADDRFILE_FOREIGN;
        buffer.resize(n ? n : 1);
        if (!reader.read(buffer.data(), n))
            return ADDRFILE_FOREIGN;
        nv::message entry;
        if (!entry.parse(buffer.data(), n)) {
            cout << "WARNING: address entry of " << n << " bytes does not parse - skipping" << endl;
            ++*skipped;
            continue;
        }
        if (mode == ADDRREAD_KEEP) {
            book->keepReadEntry(entry);
        } else if (mode == ADDRREAD_IMPORT && !book->addOrUpdate(entry)) {
            cout << "ERROR: imported entry too long - skipping" << endl;
            ++*skipped;
        }
    }
}

void importRecord(const KeyValueRecord& record, AddressBook* book, uint32_t* skipped)
{
    if (record.get(string("type"), string()) != "addr")
        return;
    nv::message entry;
    entry.setString(ADDR_ADDRESS, record.get(string("host"), string()));
    entry.setString(ADDR_LOGIN, record.get(string("login"), string("admin")));
    entry.setString(ADDR_PASSWORD, record.get(string("pwd"), string()));
    entry.setString(ADDR_NOTE, record.get(string("note"), string()));
    entry.setString(ADDR_GROUP, record.get(string("group"), string()));
    entry.setBool(ADDR_SECURE, record.getBool(string("secure-mode"), true));
    entry.setBool(ADDR_KEEP_PASSWORD, record.getBool(string("keep-pwd"), true));
    if (!book->addOrUpdate(entry)) {
        cout << "ERROR: imported entry too long - skipping" << endl;
        ++*skipped;
    }
}

// "<count> entries <what>", for the window's status line.
string skippedText(uint32_t count, const char* what)
{
    char text[160];
    snprintf(text, sizeof text, "%u %s %s", (unsigned)count, count == 1 ? "entry" : "entries", what);
    return string(text);
}

// A temporary of the safe write that was the start of an address-list file (or
// had nothing in it yet) when its process died.
bool isAddressTemporary(const string&, const string& head)
{
    if (head.length() == 0)
        return true;
    if (head.length() < 4)
        return false;
    uint32_t magic = getU32((const unsigned char*)head.c_str());
    return magic == ADDRESS_FILE_MAGIC || magic == ADDRESS_FILE_ENCRYPTED_MAGIC;
}

// A temporary younger than this may be another instance's save in progress.
const unsigned kStaleTemporarySeconds = 120;

}  // namespace

AddressBook* getAddressBook()
{
    return installed;
}

void setAddressBook(AddressBook* book)
{
    installed = book;
}

AddressBook::AddressBook(GroupList* groups, SessionList* sessions)
    : LocalServer(LOCAL_ADDRESS_BOOK), groups(groups), sessions(sessions)
{
    saveListener = createListener(this, &AddressBook::onSaveTimer);
}

AddressBook::~AddressBook()
{
    removeTimer(saveListener, nullptr);
    if (installed == this)
        installed = nullptr;
}

// ---- entries ----

uint32_t AddressBook::addOrUpdate(nv::message entry)
{
    return store(entry, true);
}

uint32_t AddressBook::keepReadEntry(nv::message entry)
{
    return store(entry, false);
}

uint32_t AddressBook::store(nv::message entry, bool checkSize)
{
    string address = entry.getString(ADDR_ADDRESS, string());
    string login = entry.getString(ADDR_LOGIN, string());
    string groupName = entry.getString(ADDR_GROUP, string());
    uint32_t found = 0;
    std::vector<uint32_t> ids = objectIds();
    for (uint32_t id : ids) {
        const nv::message* old = findObject(id);
        if (old && sameEntry(*old, address, login)) {
            found = id;
            break;
        }
    }
    // Also on an update: an entry without a session name has its own.
    bool ownSession = !entry.hasItem(ADDR_SESSION);
    if (ownSession)
        entry.setString(ADDR_SESSION, string(kOwnSession));
    // The stored form carries the id and the group id too: measure it with both,
    // so that every entry made can be read back from the file.
    entry.setU32(kId, found ? found : 0xFFFFFFFE);
    entry.setU32(ADDR_GROUP_ID, 0xFFFFFFFE);
    if (nv::flatten(entry).size() > kMaxAddressEntry) {
        if (checkSize)
            return 0;
        // The file held this entry: it stays as it was read, without a session
        // name it did not have (the write leaves out its ids if they do not fit).
        if (ownSession)
            entry.removeItem(ADDR_SESSION);
    }
    uint32_t groupId = kNoGroup;
    if (found) {
        string oldGroup = findObject(found)->getString(ADDR_GROUP, string());
        if (groups)
            groupId = groups->acquire(oldGroup, groupName);
        entry.setU32(ADDR_GROUP_ID, groupId);
        setObject(found, entry);
        return found;
    }
    if (groups)
        groupId = groups->acquire(string(), groupName);
    entry.setU32(ADDR_GROUP_ID, groupId);
    entry.removeU32(kId);
    return addObject(entry);
}

nv::message AddressBook::handleAdd(nv::message& request)
{
    nv::message entry(request);
    // Only the entry's own fields: the routing and command fields stay out.
    entry.removeU32(kCmd);
    entry.removeU32(kType);
    entry.removeU32(kReqId);
    entry.removeU32(kStatus);
    entry.removeBool(kReplyExp);
    entry.removeArray(kTo);
    entry.removeArray(kFrom);
    entry.removeArray(kClientTag);
    entry.removeU32(kId);
    uint32_t id = addOrUpdate(entry);
    if (!id)
        return makeErrorReply(ERROR_TOOBIG, string("Entry is too long to be saved"));
    scheduleSave();
    nv::message reply;
    reply.setU32(kId, id);
    return reply;
}

nv::message AddressBook::handleSet(nv::message&)
{
    return notImplemented();
}

nv::message AddressBook::handleRemove(nv::message& request)
{
    if (!removeObject(request.getU32(kId, 0)))
        return makeErrorReply(ERROR_UNKNOWNID, string());
    scheduleSave();
    return nv::message();
}

nv::message AddressBook::getAll(nv::message& request)
{
    nv::message reply = LocalServer::getAll(request);
    // A save error matters most; without one, what the last open or import left out.
    string shown = errorText.empty() ? notice : errorText;
    if (!shown.empty()) {
        vector<string> texts;
        texts.push_back(shown);
        reply.setStringArray(ADDRBOOK_ERRORS, texts);
    }
    if (needsPassword)
        reply.setBool(ADDRBOOK_LOCKED, true);
    return reply;
}

bool AddressBook::isHidden(const nv::message& object)
{
    if (agentFilter.empty())
        return false;
    static Reference<IConvertor> mac(macConvertor(0));
    if (!mac->check(object.getString(ADDR_ADDRESS, string())))
        return true;
    string agent = object.getString(ADDR_AGENT, string());
    return !agent.empty() && agent != agentFilter;
}

void AddressBook::setAgentFilter(const string& agent)
{
    agentFilter = agent;
    notifyChanged();
}

void AddressBook::removeAll()
{
    std::vector<uint32_t> ids = objectIds();
    for (uint32_t id : ids)
        removeObject(id);
    notifyChanged();
}

// ---- commands ----

nv::message AddressBook::otherCommand(nv::message& request)
{
    nv::message reply;
    string file = request.getString(ADDRBOOK_PATH, string());
    switch (request.getU32(kCmd, 0)) {
    case ADDRBOOK_IMPORT: {
        string why = importFile(file);
        if (why.length() != 0)
            return makeErrorReply(ERROR_FAILED, why);
        break;
    }
    case ADDRBOOK_EXPORT:
        if (!exportFile(file, request.getBool(ADDRBOOK_WITH_PASSWORDS, false)))
            return makeErrorReply(ERROR_FAILED, string("Could not write the export file"));
        break;
    case ADDRBOOK_OPEN:
        reply.setBool(ADDRBOOK_LOCKED, open(file, request.getString(ADDRBOOK_MASTER, string())));
        if (unreadable)
            reply.setBool(ADDRBOOK_UNREADABLE, true);
        break;
    case ADDRBOOK_SET_MASTER:
        if (!setMasterPassword(request.getString(ADDRBOOK_MASTER, string())))
            return makeErrorReply(ERROR_FAILED, string());
        break;
    case ADDRBOOK_WRITE_TO:
        // The window switches to the copy only when it was written.
        if (!writeFile(file, request.getString(ADDRBOOK_MASTER, string())))
            return makeErrorReply(ERROR_FAILED, string("Could not write the address list"));
        break;
    case ADDRBOOK_SESSIONS_FOLDER:
        if (sessions)
            sessions->rescan(file);
        break;
    case ADDRBOOK_AGENT_FILTER:
        setAgentFilter(request.getString(ADDRBOOK_AGENT, string()));
        break;
    default:
        return notImplemented();
    }
    return reply;
}

bool AddressBook::open(const string& file, const string& password)
{
    cout << "loadConfig " << file << endl;
    path = file;
    master = password;
    locked = false;
    foreign = false;
    needsPassword = false;
    unreadable = false;
    // Nothing of the previous file is written over the new one.
    savePending = false;
    removeTimer(saveListener, nullptr);
    setErrorText(string());
    setNotice(string());
    removeAll();
    AddressFileState state = readFile(file, password, ADDRREAD_KEEP);
    switch (state) {
    case ADDRFILE_UNREADABLE:
        // It is there but could not be read now (another program holds it, or no
        // right to read it): taking it for a new list would overwrite its entries.
        cout << "ERROR: could not read the address list " << file << " error=" << errno << endl;
        locked = true;
        foreign = true;
        unreadable = true;
        setErrorText(string("Could not read the address list: it is not saved over"));
        break;
    case ADDRFILE_NEEDS_PASSWORD:
        locked = true;
        break;
    case ADDRFILE_FOREIGN:
        cout << "not an address list or damaged: " << file << ", it is not saved over" << endl;
        locked = true;
        foreign = true;
        setErrorText(string("Not an address list, or damaged: it is not saved over"));
        break;
    case ADDRFILE_EXPORT:
        cout << "export file opened as the address list: " << file << ", it is not saved over" << endl;
        foreign = true;
        setErrorText(string("An export file: use Save As to keep changes"));
        break;
    default:
        break;
    }
    if (skipped && !locked) {
        // What was read is shown, but a save would drop the skipped entries.
        cout << "address list " << file << ": " << skipped << " damaged entries skipped, it is not saved over"
             << endl;
        foreign = true;
        setNotice(skippedText(skipped, "could not be read: the list is not saved over"));
    }
    return locked;
}

AddressFileState AddressBook::readFile(const string& file, const string& password, bool add)
{
    return readFile(file, password, add ? ADDRREAD_KEEP : ADDRREAD_CHECK);
}

AddressFileState AddressBook::readFile(const string& file, const string& password, AddressReadMode mode)
{
    skipped = 0;
    bool add = mode != ADDRREAD_CHECK;
    errno = 0;
    FILE* f = fopen(file.c_str(), "rb");
    // Only a file that is not there is a new list.
    if (!f)
        return errno == ENOENT ? ADDRFILE_MISSING : ADDRFILE_UNREADABLE;
    AddressFileState state = ADDRFILE_FOREIGN;
    unsigned char head[4];
    size_t got = fread(head, 1, 4, f);
    RC4 cipher;
    if (got == 0 && !ferror(f)) {
        state = ADDRFILE_EMPTY;
    } else if (got == 4) {
        uint32_t magic = getU32(head);
        if (magic == ADDRESS_FILE_MAGIC) {
            CipherFileReader reader(f, nullptr);
            state = readEntries(reader, f, this, mode, &skipped);
        } else if (magic == ADDRESS_EXPORT_MAGIC) {
            state = ADDRFILE_EXPORT;
            while (add && !feof(f)) {
                KeyValueRecord record;
                if (readKeyValueRecord(f, record) == 0)
                    break;
                importRecord(record, this, &skipped);
            }
        } else if (magic == ADDRESS_FILE_ENCRYPTED_MAGIC) {
            unsigned char nonce[kNonceSize];
            // A file cut before its second magic is damaged, with or without
            // a password: it must not pass for one that only needs a password.
            if (fread(nonce, 1, kNonceSize, f) != kNonceSize) {
                state = ADDRFILE_FOREIGN;
            } else if (password.empty()) {
                fseek(f, 0, SEEK_END);
                state = ftell(f) < 4 + (long)kNonceSize + 4 ? ADDRFILE_FOREIGN : ADDRFILE_NEEDS_PASSWORD;
            } else {
                initAddressBookCipher(cipher, nonce, password);
                CipherFileReader reader(f, &cipher);
                unsigned char inner[4];
                if (!reader.read(inner, 4))
                    state = ADDRFILE_FOREIGN;
                else if (getU32(inner) != ADDRESS_FILE_MAGIC)
                    state = ADDRFILE_NEEDS_PASSWORD;
                else
                    state = readEntries(reader, f, this, mode, &skipped);
            }
        }
    }
    memset(&cipher, 0, sizeof cipher);
    fclose(f);
    return state;
}

string AddressBook::importFile(const string& file)
{
    scheduleSave();
    AddressFileState state = readFile(file, string(), ADDRREAD_IMPORT);
    if (skipped) {
        cout << "import: " << skipped << " entries of " << file << " skipped" << endl;
        setNotice(skippedText(skipped, "not imported: damaged or too long"));
    }
    // The user picked the file: one that gave nothing is said, not passed over.
    struct Why {
        AddressFileState state;
        const char* logged;
        const char* said;
    };
    static const Why kWhy[] = {
        {ADDRFILE_MISSING, "is not there", "The file could not be read."},
        {ADDRFILE_UNREADABLE, "could not be read", "The file could not be read."},
        {ADDRFILE_EMPTY, "is empty", "The file is empty."},
        {ADDRFILE_NEEDS_PASSWORD, "is encrypted, nothing imported",
         "It is an address list encrypted with a master password: open it with File, Open."},
        {ADDRFILE_FOREIGN, "is not an address list or is damaged",
         "It is not an address list or an export of one, or it is damaged."},
    };
    for (const Why& w : kWhy) {
        if (w.state == state) {
            cout << "import: " << file << " " << w.logged << endl;
            return string(w.said);
        }
    }
    return string();
}

bool AddressBook::exportFile(const string& file, bool withPasswords)
{
    // Through a temporary: a failed export leaves the one that was there whole.
    bool ok = writeFileSafely(file, [&](FILE* f) {
        unsigned char magic[4];
        putU32(magic, ADDRESS_EXPORT_MAGIC);
        if (fwrite(magic, 1, 4, f) != 4) {
            cout << "ERROR: could not write magic" << endl;
            return false;
        }
        bool whole = true;
        std::vector<uint32_t> ids = objectIds();
        for (uint32_t id : ids) {
            const nv::message* e = findObject(id);
            KeyValueRecord record;
            bool keep = withPasswords && e->getBool(ADDR_KEEP_PASSWORD, false);
            record.set(string("type"), string("addr"));
            record.set(string("host"), e->getString(ADDR_ADDRESS, string()));
            record.set(string("login"), e->getString(ADDR_LOGIN, string()));
            if (keep)
                record.set(string("pwd"), e->getString(ADDR_PASSWORD, string()));
            record.set(string("note"), e->getString(ADDR_NOTE, string()));
            record.set(string("group"), e->getString(ADDR_GROUP, string()));
            record.setBool(string("secure-mode"), e->getBool(ADDR_SECURE, false));
            record.setBool(string("keep-pwd"), keep);
            // Every part is written even after one failed (as the record writer
            // logs them); the file only counts when all were.
            whole = writeKeyValueRecord(f, record) == record.fileSize() && whole;
        }
        return whole;
    });
    if (!ok)
        cout << "ERROR: export to " << file << " failed" << endl;
    return ok;
}

bool AddressBook::setMasterPassword(const string& password)
{
    string previous = master;
    master = password;
    if (locked) {
        // A locked list is opened again under the new password.
        open(path, password);
        if (locked) {
            master = previous;
            return false;
        }
        return true;
    }
    if (foreign)
        return true;
    bool wasPending = savePending;
    savePending = true;
    if (needsPassword) {
        AddressFileState state = readFile(path, password, false);
        if (state == ADDRFILE_NEEDS_PASSWORD || state == ADDRFILE_FOREIGN || state == ADDRFILE_EXPORT ||
            state == ADDRFILE_UNREADABLE) {
            master = previous;
            savePending = wasPending;
            return false;
        }
        needsPassword = false;
        notifyChanged();
    }
    save(false);
    return true;
}

// ---- saving ----

void AddressBook::scheduleSave()
{
    if (savePending)
        return;
    savePending = true;
    addTimer(100, saveListener, nullptr, false);
}

void AddressBook::onSaveTimer(IEvent*)
{
    Reference<IBase> hold(this);
    save(true);
}

void AddressBook::noSubscribers()
{
    save(true);
}

void AddressBook::save(bool check)
{
    if (!savePending || locked || foreign)
        return;
    removeTimer(saveListener, nullptr);
    savePending = false;
    removeStaleTemporaries();
    if (check) {
        AddressFileState state = readFile(path, master, false);
        if (state == ADDRFILE_NEEDS_PASSWORD) {
            cout << "address list " << path << " needs another master password, not saved" << endl;
            needsPassword = true;
            notifyChanged();
            return;
        }
        if (state == ADDRFILE_FOREIGN || state == ADDRFILE_EXPORT) {
            // Another program put a file there that this list cannot rewrite.
            cout << "address list " << path << " was replaced by another file, not saved" << endl;
            setErrorText(string(kSaveError));
            return;
        }
    }
    setErrorText(writeFile(path, master) ? string() : string(kSaveError));
}

void AddressBook::removeStaleTemporaries()
{
    string folder = settings_io::folderOf(path);
    if (!folder.empty())
        ::removeStaleTemporaries(folder, kStaleTemporarySeconds, isAddressTemporary);
}

void AddressBook::setNotice(const string& text)
{
    if (text == notice)
        return;
    notice = text;
    notifyChanged();
}

void AddressBook::setErrorText(const string& text)
{
    if (text == errorText)
        return;
    errorText = text;
    notifyChanged();
}

bool AddressBook::writeFile(const string& target, const string& password)
{
    RC4 cipher;
    bool ok = writeFileSafely(target, [&](FILE* f) {
        CipherFileWriter plain(f, nullptr);
        CipherFileWriter enciphered(f, &cipher);
        CipherFileWriter* writer = &plain;
        unsigned char word[4];
        if (!password.empty()) {
            putU32(word, ADDRESS_FILE_ENCRYPTED_MAGIC);
            if (!plain.write(word, 4)) {
                cout << "ERROR: could not write magic" << endl;
                return false;
            }
            unsigned char nonce[kNonceSize];
            if (!sessionRandom(nonce, kNonceSize)) {
                cout << "ERROR: no random bytes for the nonce" << endl;
                return false;
            }
            if (!plain.write(nonce, kNonceSize)) {
                cout << "ERROR: could not write nonce" << endl;
                return false;
            }
            initAddressBookCipher(cipher, nonce, password);
            writer = &enciphered;
        }
        putU32(word, ADDRESS_FILE_MAGIC);
        if (!writer->write(word, 4)) {
            cout << "ERROR: could not write magic" << endl;
            return false;
        }
        std::vector<uint32_t> ids = objectIds();
        for (uint32_t id : ids) {
            nv::bytes flat = nv::flatten(*findObject(id));
            if (flat.size() > kMaxAddressEntry) {
                // An entry kept as it was read, at the limit without ids: both are
                // given anew when the file is read, so it goes without them.
                nv::message bare(*findObject(id));
                bare.removeU32(kId);
                bare.removeU32(ADDR_GROUP_ID);
                flat = nv::flatten(bare);
            }
            if (flat.size() > kMaxAddressEntry) {
                // No reader would take it, nor anything after it.
                cout << "ERROR: entry " << id << " is too long to be written" << endl;
                return false;
            }
            putU32(word, flat.size());
            if (!writer->write(word, 4)) {
                cout << "ERROR: could not write size" << endl;
                return false;
            }
            if (!writer->write(flat.data(), flat.size())) {
                cout << "ERROR: could not write msg" << endl;
                return false;
            }
        }
        return true;
    });
    memset(&cipher, 0, sizeof cipher);
    return ok;
}
