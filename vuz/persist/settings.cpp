#include "vuz/persist/settings.h"

#include "foundation/map.h"
#include "foundation/stream.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/settings_io.h"

namespace {

struct Entry {
    unsigned flags = 0;
    Reference<IMessage> record;
};

class SettingsStore {
public:
    SettingsStore() { clear(); }

    map<unsigned, Entry> records;
    unsigned nextId = 1;
    string path;

    static unsigned after(unsigned id) { return id + 1 == SETTINGS_NEW ? 1 : id + 1; }

    unsigned add(IMessage* record, unsigned flags)
    {
        unsigned candidate = nextId;
        // Ids in use are skipped; with all 2^32 - 2 ids taken this would never end,
        // which no process reaches (every record is a heap object).
        while (records.contains(candidate)) {
            nextId = after(candidate);
            candidate = nextId;
        }
        nextId = after(candidate);
        put(candidate, record, flags);
        return candidate;
    }

    void put(unsigned id, IMessage* record, unsigned flags)
    {
        Entry& e = records[id];
        e.flags = flags;
        e.record = record;
    }

    void clear()
    {
        records.clear();
        path = string();
        put(SETTINGS_MAIN, createMessage(), 0);
    }
};

SettingsStore* theStore = nullptr;

SettingsStore& store()
{
    if (!theStore)
        theStore = new SettingsStore;
    return *theStore;
}

}  // namespace

IMessage* getSettings(unsigned id, unsigned* newId, unsigned flags)
{
    SettingsStore& s = store();
    Entry* e = s.records.get(id);
    if (e) {
        e->flags = flags;
        return e->record;
    }
    if (!newId)
        return nullptr;
    IMessage* record = createMessage();
    *newId = s.add(record, flags);
    return record;
}

unsigned registerSettings(IMessage* record, unsigned flags)
{
    return store().add(record, flags);
}

void removeSettings(unsigned id)
{
    store().records.erase(id);
}

void loadSettings(string const& path)
{
    readSettingsFile(path);
}

void clearSettings()
{
    store().clear();
}

void releaseSettings()
{
    delete theStore;
    theStore = nullptr;
}

string settingsPath()
{
    return store().path;
}

vector<unsigned> settingsIds()
{
    vector<unsigned> ids;
    map<unsigned, Entry>& r = store().records;
    for (auto* n = r.begin(); n != r.end(); n = r.next(n))
        ids.push_back(n->key);
    return ids;
}

unsigned settingsFlags(unsigned id)
{
    Entry* e = store().records.get(id);
    return e ? e->flags : 0;
}

// The save never touches the target until a complete copy sits beside it: the
// records go to a new file in the target's own folder, every write, flush and
// close is checked, and only then does that file replace the target in one step.
// On any failure the new file is deleted and the target keeps what it held.
bool writeSettingsFile(string const& path)
{
    SettingsStore& s = store();
    if (!path.empty())
        s.path = path;
    if (s.path.empty())
        return false;
    string target = s.path;
    string folder = settings_io::folderOf(target);
    if (folder.empty() || !settings_io::makeFolders(folder)) {
        cout << "ERROR: cannot make the folder of " << target << " error=" << settings_io::lastError()
             << endl;
        return false;
    }
    string temporary = settings_io::makeTempFile(folder);
    if (temporary.empty()) {
        cout << "ERROR: cannot make a temporary file in " << folder << " error=" << settings_io::lastError()
             << ", settings not saved" << endl;
        return false;
    }
    cout << "saving settings to " << temporary << "... for " << target << endl;
    FILE* file = fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    for (auto* n = s.records.begin(); ok && n != s.records.end(); n = s.records.next(n)) {
        n->value.record->set("id", packData(n->key));
        ok = n->value.record->write(file) != 0;
    }
    if (file) {
        ok = ok && fflush(file) == 0 && settings_io::syncToDisk(file);
        ok = fclose(file) == 0 && ok;
    }
    if (!ok) {
        cout << "ERROR: writing " << temporary << " failed, " << target << " left as it was" << endl;
        settings_io::removeFile(temporary);
        return false;
    }
    // An empty directory that occupies the target name gives way to the file.
    settings_io::removeEmptyFolder(target);
    if (!settings_io::replaceFile(temporary, target)) {
        cout << "MoveFileEx failed error=" << settings_io::lastError() << endl;
        settings_io::removeFile(temporary);
        return false;
    }
    cout << "settings saved" << endl;
    return true;
}

void readSettingsFile(string const& path)
{
    SettingsStore& s = store();
    s.records.clear();
    s.path = path;
    FILE* file = fopen(path.c_str(), "rb");
    if (file) {
        for (;;) {
            Reference<IMessage> record(createMessage());
            if (record->read(file) == 0)
                break;
            string* value = record->get("id");
            if (!value) {
                cout << "WARNING: bad message id" << endl;
                continue;
            }
            unsigned id = 0;
            unpackData(value, id);  // a value of another length than 4 reads as id 0
            if (!s.records.contains(id))
                s.put(id, record, 0);
        }
        fclose(file);
    }
    if (!s.records.contains(SETTINGS_MAIN))
        s.put(SETTINGS_MAIN, createMessage(), 0);
}
