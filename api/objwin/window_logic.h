#pragma once
// What the object window decides without a window: which command buttons it has,
// whether the object is read-only or enabled, what OK, Apply and a removal on the
// router lead to, and how a copy of an object is made. Platform-free, so the host
// build tests them.
#include <stdint.h>

#include "api/container/object_map.h"
#include "foundation/export.h"

// The toolbar's command ids.
enum : int {
    OBJWIN_OK = 1,
    OBJWIN_CANCEL = 2,
    OBJWIN_APPLY = 3,
    OBJWIN_SEPARATOR = 4,
    OBJWIN_ENABLE = 5,
    OBJWIN_DISABLE = 6,
    OBJWIN_COMMENT = 7,
    OBJWIN_COPY = 8,
    OBJWIN_REMOVE = 9,
    OBJWIN_SEPARATOR_END = 11,
};

struct RUVELO_EXPORT ObjectWindowButtons {
    bool cancelApply = false;    // Cancel and Apply
    bool enableDisable = false;  // Enable and Disable (one of them visible)
    bool comment = false;
    bool copy = false;
    bool remove = false;
    bool endSeparator = false;  // hidden; present when any of Enable to Remove is
};

// The object's owner when that is an object map, else null.
RUVELO_EXPORT IGenericMap* objectMapOf(IObject* object);
// Read-only by the object's own state: its dynamic flag, or a map that skips defaults.
RUVELO_EXPORT bool isReadOnlyObject(IObject* object);
// The enabled flag as the packer reads it (false when it reads none).
RUVELO_EXPORT bool isEnabledObject(IObject* object);
// A new object (no id yet) of an object map: OK sends it even unedited.
RUVELO_EXPORT bool isNewMapObject(IObject* object);

RUVELO_EXPORT ObjectWindowButtons planObjectWindowButtons(IObject* object, bool readOnly);

// What OK and Apply do: nothing to send (OK closes, Apply does nothing) or validate,
// commit and send.
RUVELO_EXPORT bool okSends(IObject* object, bool readOnly, bool edited);
RUVELO_EXPORT bool applySends(IObject* object, bool edited);

// Whether a removal on the router offers to keep the edits as a new object.
RUVELO_EXPORT bool removalOffersCopy(IObject* object, bool readOnly, bool edited);

// Writes the enabled state into the record (false when the packer has no such field).
RUVELO_EXPORT bool setObjectEnabled(IObject* object, bool enabled);

// A new object of the source's map made from the source's record, with no id, placed
// after the source in an ordered map. Null when the source has no map.
RUVELO_EXPORT IObject* makeObjectCopy(IObject* source);
