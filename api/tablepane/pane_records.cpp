#include "api/tablepane/pane_records.h"

#include "foundation/member.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/record_parts.h"
#include "vuz/persist/settings.h"

namespace {

const unsigned kLookupOnly = 0x4000;

}  // namespace

void saveTabbedPanes(IMessage* record, const std::vector<IPersistent*>& panes, int selectedTab, unsigned flags)
{
    if (!record)
        return;
    vector<unsigned int> ids = unpackArray32Or(record->get(kPaneRecordsKey), vector<unsigned int>());
    unsigned count = static_cast<unsigned>(panes.size());
    // The records of the ids cut off go with them; ids that some pane still uses stay.
    removeCutRecords(ids, count, record);
    ids.resize(count, SETTINGS_NEW);
    for (unsigned i = 0; i < count; ++i) {
        // Id 0 is the main window's record and the window's own record is not a pane's:
        // either in the list (a damaged file) gets a new record instead. So does an id an
        // earlier pane already took.
        unsigned id = ids[i] == SETTINGS_MAIN ? SETTINGS_NEW : ids[i];
        for (unsigned j = 0; j < i; ++j)
            if (ids[j] == id)
                id = SETTINGS_NEW;
        IMessage* own = id == SETTINGS_NEW ? nullptr : getSettings(id, nullptr, flags + 1);
        if (own == record)
            own = nullptr;
        unsigned made = id;
        if (!own)
            own = getSettings(SETTINGS_NEW, &made, flags + 1);
        if (!own)
            continue;
        ids[i] = made;
        if (panes[i])
            panes[i]->save(own, flags + 1);
    }
    record->set(kPaneRecordsKey, packArray32(ids));
    record->set("active", packData(static_cast<unsigned>(selectedTab)));
}

int loadTabbedPanes(IMessage* record, const std::vector<IPersistent*>& panes)
{
    if (!record)
        return -1;
    vector<unsigned int> ids = unpackArray32Or(record->get(kPaneRecordsKey), vector<unsigned int>());
    for (unsigned i = 0; i < ids.size() && i < panes.size(); ++i) {
        if (ids[i] == SETTINGS_MAIN || !panes[i])
            continue;
        IMessage* own = getSettings(ids[i], nullptr, kLookupOnly);
        if (own && own != record)
            panes[i]->load(own);
    }
    string* active = record->get("active");
    unsigned index = 0;
    if (!active || active->length() != 4 || !unpackData(active, index))
        return -1;
    return static_cast<int>(index);
}
