/*
 * Reads a router file object's slots into a FileEntry and writes its container number back. The
 * helpers check the slot's value kind before the cast, because the value arrives as an untyped
 * pointer.
 */
#include "app/files/file_entries.h"

#include <string.h>

#include "api/object/object.h"
#include "gen/slots/slot.h"

namespace {
// Returns a pointer and not the number, so that read() can tell a missing slot from 0 and
// setContainer() can write through it.
uint32_t* numberOf(const ASlotRef& ref, IObject* o)
{
    Slot* s = ref.lookupSlot(o);
    if (!s || s->valueKind() != ValueKind::plain(4))
        return nullptr;
    return static_cast<uint32_t*>(ref.getValue(o));
}

string textOf(const ASlotRef& ref, IObject* o)
{
    Slot* s = ref.lookupSlot(o);
    if (!s || s->valueKind() != ValueKind::text())
        return string();
    string* v = static_cast<string*>(ref.getValue(o));
    return v ? *v : string();
}
}  // namespace

FileEntryReader::FileEntryReader()
    : type("type"), container("container"), fileName("File Name"), size("Size"), basename("basename")
{}

bool FileEntryReader::read(IObject* o, FileEntry* out)
{
    if (!o || !o->record())
        return false;
    uint32_t* v = numberOf(type, o);
    out->type = v ? *v : 0;
    v = numberOf(container, o);
    // A missing container reads as the top folder, not as 0, which could be another entry's id.
    out->container = v ? *v : kTopFolder;
    v = numberOf(size, o);
    out->size = v ? *v : 0;
    out->fileName = textOf(fileName, o);
    out->basename = textOf(basename, o);
    out->isFolder = out->type == kFileTypeFolder;
    return true;
}

bool FileEntryReader::setContainer(IObject* o, uint32_t value)
{
    uint32_t* v = o && o->record() ? numberOf(container, o) : nullptr;
    if (!v)
        return false;
    *v = value;
    return true;
}
