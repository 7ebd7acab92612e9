#include "vuz/persist/record_parts.h"

#include "foundation/member.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"

const char* const kPaneRecordsKey = "panes";
const char* const kAppletRecordsKey = "dboard";

namespace {

// Parts of parts are followed this deep at most: a damaged file may list a cycle.
const unsigned kMaxDepth = 8;

void removeWithParts(unsigned id, IMessage* owner, unsigned depth);

void removeParts(IMessage* record, unsigned depth)
{
    if (!record || depth >= kMaxDepth)
        return;
    // Held: removing a part may drop the last other hold of a record listed in a cycle.
    Reference<IMessage> hold(record);
    for (const char* key : {kPaneRecordsKey, kAppletRecordsKey}) {
        vector<unsigned int> ids = unpackArray32Or(record->get(string(key)), vector<unsigned int>());
        for (unsigned i = 0; i < ids.size(); ++i)
            removeWithParts(ids[i], record, depth + 1);
    }
}

void removeWithParts(unsigned id, IMessage* owner, unsigned depth)
{
    if (id == SETTINGS_MAIN || id == SETTINGS_NEW)
        return;
    // Looked up with the flags it has, so that a record that stays keeps them.
    Reference<IMessage> record(getSettings(id, nullptr, settingsFlags(id)));
    if (!record || record == owner)
        return;
    removeSettings(id);
    removeParts(record, depth);
}

}  // namespace

void removeCutRecords(const vector<unsigned>& ids, unsigned kept, IMessage* owner)
{
    for (unsigned i = kept; i < ids.size(); ++i) {
        bool named = false;
        for (unsigned j = 0; j < kept && j < ids.size() && !named; ++j)
            named = ids[j] == ids[i];
        if (!named)
            removeWithParts(ids[i], owner, 0);
    }
}

void removeRecordParts(IMessage* record)
{
    removeParts(record, 0);
}

void removeRecordWithParts(unsigned id)
{
    removeWithParts(id, nullptr, 0);
}
