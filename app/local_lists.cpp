/*
 * Keeps two lists of named objects that local subscribers can watch. GroupList shares one object
 * among the entries that use a name and counts them, so the object appears with the first use and
 * goes with the last. SessionList instead drops its objects on a rescan and builds them anew from
 * the folder.
 */
#include "app/local_lists.h"

#include <string.h>

#include "api/message/ids.h"
#include "app/file_utils.h"
#include "app/session_files.h"
#include "app/start_ids.h"

namespace {
bool bytesLess(const string& a, const string& b)
{
    uint32_t n = a.length() < b.length() ? a.length() : b.length();
    // memcmp compares unsigned bytes; when the common part is equal, the shorter name comes first.
    int c = memcmp(a.c_str(), b.c_str(), n);
    return c != 0 ? c < 0 : a.length() < b.length();
}

nv::message named(const string& name)
{
    nv::message m;
    m.setString(objectNameKey(), name);
    return m;
}
}  // namespace

uint32_t objectNameKey()
{
    return nv::keyOf(STD_NAME, TAG_STRING);
}

GroupList::GroupList() : LocalServer(LOCAL_GROUP_LIST), names(bytesLess)
{}

uint32_t GroupList::acquire(const string& oldName, const string& newName)
{
    // An entry that keeps its group must not change the count, so equal names are just looked up.
    if (oldName == newName) {
        auto it = names.find(newName);
        return it == names.end() ? 0xFFFFFFFF : it->second.id;
    }
    release(oldName);
    auto it = names.find(newName);
    if (it != names.end()) {
        ++it->second.uses;
        return it->second.id;
    }
    uint32_t id = addObject(named(newName));
    names[newName] = Entry{id, 1};
    return id;
}

void GroupList::release(const string& name)
{
    auto it = names.find(name);
    if (it == names.end())
        return;
    // Other entries still use the name: with uses at 2, one release leaves 1 and the object stays.
    if (--it->second.uses > 0)
        return;
    removeObject(it->second.id);
    names.erase(it);
}

uint32_t GroupList::useCount(const string& name) const
{
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second.uses;
}

SessionList::SessionList() : LocalServer(LOCAL_SESSION_LIST)
{}

void SessionList::rescan(const string& folder)
{
    for (uint32_t i = 0; i < listed.size(); ++i)
        removeObject(listed[i]);
    listed.clear();
    vector<string> entries;
    listDirectory(folder, entries);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        string name(entries[i]);
        if (!endsWithNoCase(name, ".vor") || name == "settings.cfg.vor")
            continue;
        // Takes off the four characters just matched; "lab%8291" then becomes "lab:8291" below.
        name.resize(name.length() - 4);
        for (uint32_t k = 0; k < name.length(); ++k)
            if (name[k] == '%')
                name[k] = ':';
        listed.push_back(addObject(named(name)));
    }
    listed.push_back(addObject(named(string("<none>"))));
    listed.push_back(addObject(named(string("<own>"))));
    notifyChanged();
}
