#pragma once
// Comments of router objects: the comment text is value 4 of the object's packer. The
// comment window (Windows only) edits it; what OK does with the text is decided here.
#include "api/object/object.h"
#include "foundation/export.h"
#include "foundation/string.h"

// The object's comment, empty when its packer has none.
RUVELO_EXPORT string commentOf(IObject* object);
// Writes the comment into the record and, for an object the router holds already,
// submits it to its owner (so a dynamic object is never sent). A new object keeps the
// comment in its record and sends it with the object. True when it was submitted.
RUVELO_EXPORT bool commitComment(IObject* object, const string& text);

// Opens the object's comment window (one per object). Windows only.
RUVELO_EXPORT void openCommentFor(IObject* object);
// Makes the comment manager and registers it as the "cmnt" object provider, once.
RUVELO_EXPORT void initCommentManager();
