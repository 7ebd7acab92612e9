#pragma once
// The two small local object servers behind the connect window's Group and Session
// boxes: the group names in use by address entries (local handler 2) and the
// sessions saved in the sessions folder (local handler 5). Both answer listing and
// subscribing with the standard object protocol; nothing else.
#include <stdint.h>

#include <map>
#include <vector>

#include "api/connection/local_server.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT GroupList : public LocalServer {
public:
    GroupList();
    // Moves one address entry from group oldName to newName and returns the id of
    // newName's object (0xFFFFFFFF when equal names are not listed).
    uint32_t acquire(const string& oldName, const string& newName);
    void release(const string& name);
    uint32_t useCount(const string& name) const;

private:
    struct Entry {
        uint32_t id;
        uint32_t uses;
    };
    // Ordered by the name's bytes.
    std::map<string, Entry, bool (*)(const string&, const string&)> names;
};

class RUVELO_EXPORT SessionList : public LocalServer {
public:
    SessionList();
    // Lists the folder again: every "*.vor" but the settings file (a "%" read back as
    // ":"), then "<none>" and "<own>"; subscribers are told the whole list changed.
    void rescan(const string& folder);

private:
    std::vector<uint32_t> listed;
};

// The full key of an object's name.
RUVELO_EXPORT uint32_t objectNameKey();
