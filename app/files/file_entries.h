#pragma once
// One entry of the router's file list (the object map at {72}) as the file-transfer
// tool reads it: through the slots the router's descriptors name "type",
// "container", "File Name", "Size" and "basename". A slot that is missing, or that
// holds another kind of value than the tool expects, reads as empty or 0.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"
#include "gen/type/slot_condition.h"

class IObject;

// The type value of a folder.
const uint32_t kFileTypeFolder = 5;
// The container of entries in the top folder.
const uint32_t kTopFolder = 0xFFFFFFFFu;

struct FileEntry {
    uint32_t type = 0;
    uint32_t container = kTopFolder;
    string fileName;
    uint32_t size = 0;
    string basename;
    bool isFolder = false;
};

class RUVELO_EXPORT FileEntryReader {
public:
    FileEntryReader();
    // False without an object (the entry is then left as it was).
    bool read(IObject* object, FileEntry* out);
    // "container" := value; false when the type has no such number slot.
    bool setContainer(IObject* object, uint32_t container);

private:
    ASlotRef type;
    ASlotRef container;
    ASlotRef fileName;
    ASlotRef size;
    ASlotRef basename;
};
