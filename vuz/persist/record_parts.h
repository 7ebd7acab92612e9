#pragma once
// Records that belong to another record: a tabbed window's panes and the dashboard's
// applets each live in a settings record of their own, whose ids the owner lists under
// one key, 4 bytes each, little-endian. An owner that goes takes its parts along, and a
// list cut short removes the records it no longer names, so that the settings file does
// not keep them for ever. Platform-free.
#include "foundation/export.h"
#include "foundation/vector.h"

class IMessage;

// The part lists an owner record can hold.
RUVELO_EXPORT extern const char* const kPaneRecordsKey;    // a tabbed window's panes
RUVELO_EXPORT extern const char* const kAppletRecordsKey;  // the dashboard's applets

// Removes the records of ids[kept..] that ids[0..kept) does not name again, each with its
// own parts. Never the main record, an id never given out, or `owner` itself (a damaged
// file may list it); a record that stays keeps its flags.
RUVELO_EXPORT void removeCutRecords(const vector<unsigned>& ids, unsigned kept, IMessage* owner);
// Removes the records the part lists of `record` name (and theirs), not `record` itself.
RUVELO_EXPORT void removeRecordParts(IMessage* record);
// Removes the record of `id` and its parts; the main record is never removed.
RUVELO_EXPORT void removeRecordWithParts(unsigned id);
