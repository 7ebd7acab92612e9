#pragma once
// The settings store: every settings record of the process under a 32-bit id,
// and the settings file that keeps them ("settings.cfg.vor", and the saved-window
// files "*.VOR"): the records in file form one after the other in id order, each
// holding the key "id" with its id as 4 bytes little-endian.
// Record 0 belongs to the main window; new records get ids 1 to 0xFFFFFFFE,
// skipping ids in use. Platform-free; the file is replaced through
// settings_io.h so that a save that cannot finish leaves the old file as it was.
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IMessage;

enum : unsigned {
    SETTINGS_MAIN = 0,
    SETTINGS_NEW = 0xFFFFFFFFu,  // an id never given out: asks getSettings for a new record
};

// The record of id (its flags become `flags`). A missing id gives null when
// newId is null; otherwise a new empty record under a new id, told in *newId.
RUVELO_EXPORT IMessage* getSettings(unsigned id, unsigned* newId, unsigned flags);
// Stores the record (held) under a new id.
RUVELO_EXPORT unsigned registerSettings(IMessage* record, unsigned flags);
RUVELO_EXPORT void removeSettings(unsigned id);
RUVELO_EXPORT void loadSettings(string const& path);
// Drops all records and the path; an empty record 0 remains.
RUVELO_EXPORT void clearSettings();
// Drops the store itself; the next use makes a new one.
RUVELO_EXPORT void releaseSettings();

// Writes every record to path (empty: the path of the last load or save).
// True when the file now holds them; on any failure the file keeps what it held.
RUVELO_EXPORT bool writeSettingsFile(string const& path);
// Replaces all records by those of the file; a file that cannot be read leaves
// just an empty record 0. The path is remembered either way.
RUVELO_EXPORT void readSettingsFile(string const& path);

// What the store holds, for tests and tools: the path and the ids in order.
RUVELO_EXPORT string settingsPath();
RUVELO_EXPORT vector<unsigned> settingsIds();
RUVELO_EXPORT unsigned settingsFlags(unsigned id);
