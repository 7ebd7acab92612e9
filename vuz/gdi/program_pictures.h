#pragma once
// The program's own pictures and texts (vuz/gdi/picture_ids.h), looked up in the running
// program. A program built without them (most test programs) gets null or an empty
// text, without a log line, and its windows fall back to words.
#include <windows.h>

#include "foundation/export.h"
#include "foundation/string.h"

class IIcon;
class IBitmap;

// Whether the running program carries the resource of that id and type.
RUVELO_EXPORT bool hasProgramResource(int id, LPCSTR type);
// The program icon (16, 32 and 48 pixels), or null.
RUVELO_EXPORT IIcon* loadProgramIcon();
// A 16-pixel picture from a bitmap with the transparent colour, with its greyed form
// when greyId is not 0; null when the bitmap is missing.
RUVELO_EXPORT IIcon* loadProgramPicture(int id, int greyId);
// A bitmap drawn as it is (the launcher's banner), or null.
RUVELO_EXPORT IBitmap* loadProgramBitmap(int id);
// A text resource of the type "STRING", or empty.
RUVELO_EXPORT string loadProgramText(int id);
