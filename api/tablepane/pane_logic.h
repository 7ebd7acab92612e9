#pragma once
// What the table pane decides without a window: which of its command buttons are
// enabled for a selection, and which moves a row drag sends. Platform-free, so the
// host build tests them.
#include <stdint.h>

#include <utility>
#include <vector>

#include "api/container/object_map.h"
#include "foundation/export.h"

class ITableSource;

struct RUVELO_EXPORT PaneButtonStates {
    bool add = false;
    bool remove = false;
    bool enable = false;  // Enable and Disable alike
    bool comment = false;
    bool copy = false;
};

// The states for a selection of ids in map m (null: every state false but none).
RUVELO_EXPORT PaneButtonStates paneButtonStates(IGenericMap* m, const std::vector<uint32_t>& selection,
                                                bool editAllowed, bool removeAllowed);

// True when the object's dynamic flag is set (such an object is never edited).
RUVELO_EXPORT bool isDynamicObject(IObject* object);

// The moves a drag of `dragged` (in row order) before `target` asks for, as (object id,
// before id) in the order they are to be sent. `order` is the table's primary source,
// whose nextIdOf gives the order the rows have now. Ids the map no longer holds are
// skipped. Empty when the rows already stand there.
RUVELO_EXPORT std::vector<std::pair<uint32_t, uint32_t>> planRowMoves(IGenericMap* m, ITableSource* order,
                                                                      const std::vector<uint32_t>& dragged,
                                                                      uint32_t target);
