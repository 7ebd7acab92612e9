#pragma once
// Icons cut from the PNG sprite sheets (32 icons a row): "icons16.png", "icons24.png" and
// "icons32.png" in the current directory, else the router's sheets whose paths the
// descriptor package cache stores below.
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/gdi/icon.h"

// Full paths of the router's "icons.png", "icons24.png" and "icons32.png" in the
// descriptor cache; empty when the router has no such sheet.
RUVELO_EXPORT extern string spriteFallbackPath16;
RUVELO_EXPORT extern string spriteFallbackPath24;
RUVELO_EXPORT extern string spriteFallbackPath32;

// The sprite of that index (row index / 32, column index % 32) from all three sheets,
// as a new icon with 16-, 24- and 32-pixel images and a greyed companion. Never null:
// an index outside a sheet, or a sheet that could not be loaded, leaves that size empty.
RUVELO_EXPORT IIcon* getIconSprite(int index);
// Drops the three sheets; the next getIconSprite loads them again (so a connection to
// another router picks up that router's sheets).
RUVELO_EXPORT void releaseIconSprites();
