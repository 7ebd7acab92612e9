#pragma once
// The address book: local handler 1, whose objects are the saved routers the
// connect window lists. It keeps them in an address-list file, optionally
// encrypted under a master password, saves it 100 ms after every change, and
// imports and exports address-list export files.
//
// The master password is hashed as the bytes of its UTF-8 text, on every path
// (the window's edits, the start message, command 4).
#include <stdint.h>
#include <stdio.h>

#include "api/connection/local_server.h"
#include "api/message/ids.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class GroupList;
class SessionList;

// Full keys of an address entry's fields.
enum : uint32_t {
    ADDR_ADDRESS = 0x20000001,
    ADDR_LOGIN = 0x20000002,
    ADDR_PASSWORD = 0x20000003,
    ADDR_NOTE = 0x20000004,
    ADDR_SECURE = 0x00000005,
    ADDR_SESSION = 0x20000006,
    ADDR_KEEP_PASSWORD = 0x00000007,
    ADDR_GROUP = 0x20000008,
    ADDR_GROUP_ID = 0x08000009,
    ADDR_NO_SAVE_SESSION = 0x0000000a,
    ADDR_AGENT = 0x2000000b,
};

// The address book's own commands and the fields they carry.
enum : uint32_t {
    ADDRBOOK_IMPORT = 1,
    ADDRBOOK_EXPORT = 2,
    ADDRBOOK_OPEN = 3,
    ADDRBOOK_SET_MASTER = 4,
    ADDRBOOK_WRITE_TO = 5,
    ADDRBOOK_SESSIONS_FOLDER = 6,
    ADDRBOOK_AGENT_FILTER = 7,
    ADDRBOOK_PATH = 0x20000001,
    ADDRBOOK_LOCKED = 0x00000002,
    ADDRBOOK_MASTER = 0x20000003,
    ADDRBOOK_WITH_PASSWORDS = 0x00000007,
    ADDRBOOK_AGENT = 0x2000000b,
    // In command 3's reply: the file is there but could not be read.
    ADDRBOOK_UNREADABLE = 0x00000008,
    // In object-list replies: the last save error, as a one-string array.
    ADDRBOOK_ERRORS = 0xA0FE001C,
};

// File magics, as u32 little-endian at the start of a file.
enum : uint32_t {
    ADDRESS_FILE_MAGIC = 0xC01DF00D,
    ADDRESS_FILE_ENCRYPTED_MAGIC = 0x4011F00D,
    ADDRESS_EXPORT_MAGIC = 0xBEC0100F,
};

// The longest entry a file can hold: its length field is read up to this.
const uint32_t kMaxAddressEntry = 65535;

// What reading an address-list file found.
enum AddressFileState {
    ADDRFILE_MISSING,         // does not exist: nothing read
    ADDRFILE_UNREADABLE,      // exists but could not be opened (held open, no right)
    ADDRFILE_EMPTY,           // no bytes at all: a new list
    ADDRFILE_READ,            // a plain or encrypted list, read to its end
    ADDRFILE_NEEDS_PASSWORD,  // encrypted, and no or another master password
    ADDRFILE_EXPORT,          // an export file
    ADDRFILE_FOREIGN,         // an unknown magic, or cut short or damaged
};

// How the entries read are taken.
enum AddressReadMode {
    ADDRREAD_CHECK,   // only looked at: nothing is added
    ADDRREAD_KEEP,    // the book's own file: every entry is kept as it was read
    ADDRREAD_IMPORT,  // another file's entries, refused when too long to store
};

class RUVELO_EXPORT AddressBook : public LocalServer {
public:
    // Both lists may be null (tests); the book holds them.
    AddressBook(GroupList* groups, SessionList* sessions);
    ~AddressBook() override;

    // LocalServer
    nv::message getAll(nv::message& request) override;
    nv::message handleAdd(nv::message& request) override;
    nv::message handleSet(nv::message& request) override;
    nv::message handleRemove(nv::message& request) override;
    bool isHidden(const nv::message& object) override;
    nv::message otherCommand(nv::message& request) override;
    void noSubscribers() override;

    // Adds the entry, or replaces the one with the same address and login; the
    // entry's id, or 0 when it would not fit the file (longer than
    // kMaxAddressEntry once stored).
    uint32_t addOrUpdate(nv::message entry);
    // The same for an entry read from the list's own file: it is kept whatever its
    // size, as it was read (the file held it, so it can be written back).
    uint32_t keepReadEntry(nv::message entry);
    // Command 3; true when the list is locked.
    bool open(const string& path, const string& master);
    // Command 4; false for the ERROR_FAILED reply.
    bool setMasterPassword(const string& master);
    // Command 1: adds or merges the entries of an export or a plain address list.
    // Empty, or why nothing could be taken from the file.
    string importFile(const string& path);
    // Command 2; false when the file could not be written (an export that was
    // there stays whole).
    bool exportFile(const string& path, bool withPasswords);
    // Writes every entry to path under master (empty: plain), through a
    // temporary file in the same folder that replaces path only when whole.
    bool writeFile(const string& path, const string& master);
    // Reads path; each entry read is kept (keepReadEntry) when add is set.
    AddressFileState readFile(const string& path, const string& master, bool add);
    AddressFileState readFile(const string& path, const string& master, AddressReadMode mode);
    // Entries the last read skipped: they did not parse, or (import) were too long.
    uint32_t skippedOnLastRead() const { return skipped; }
    void scheduleSave();
    // Does a pending save now (the timer's and the last subscriber's save).
    void save(bool check);
    void setAgentFilter(const string& agent);

    bool isLocked() const { return locked; }
    bool isReadOnly() const { return foreign; }
    bool needsMasterPassword() const { return needsPassword; }
    // The list's file was there at the last open but could not be read.
    bool isUnreadable() const { return unreadable; }
    bool isSavePending() const { return savePending; }
    string getErrorText() const { return errorText; }
    string getPath() const { return path; }

private:
    void onSaveTimer(IEvent* e);
    uint32_t store(nv::message entry, bool checkSize);
    void removeStaleTemporaries();
    void setErrorText(const string& text);
    void setNotice(const string& text);
    void removeAll();

    Reference<GroupList> groups;
    Reference<SessionList> sessions;
    Reference<EventListener> saveListener;
    bool savePending = false;
    bool locked = false;
    // The file at the path is not an address list this book can rewrite (an
    // unknown or damaged file, or an export file): it is never saved over.
    // Also set when the file could not be read, or entries of it were skipped.
    bool foreign = false;
    bool needsPassword = false;
    bool unreadable = false;
    string path;
    string master;
    string agentFilter;
    string errorText;
    // What the user is told about the last open or import (skipped entries); shown
    // while there is no save error, and kept until the next open.
    string notice;
    uint32_t skipped = 0;
};

// The address book installed at start-up (null before and after).
RUVELO_EXPORT AddressBook* getAddressBook();
RUVELO_EXPORT void setAddressBook(AddressBook* book);
