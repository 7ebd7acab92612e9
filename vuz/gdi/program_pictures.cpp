// The program's own pictures and texts, looked up before loading so that a program
// without them falls back quietly.
#include "vuz/gdi/program_pictures.h"

#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/picture_ids.h"

namespace {

HINSTANCE program()
{
    // A null name gives the module of the executable that started the process, even when the
    // calling code sits in a DLL.
    return GetModuleHandleA(nullptr);
}

}  // namespace

bool hasProgramResource(int id, LPCSTR type)
{
    return FindResourceA(program(), MAKEINTRESOURCEA(id), type) != nullptr;
}

IIcon* loadProgramIcon()
{
    return hasProgramResource(PICTURE_PROGRAM_ICON, RT_GROUP_ICON) ? loadIcon(program(), PICTURE_PROGRAM_ICON)
                                                                   : nullptr;
}

IIcon* loadProgramPicture(int id, int greyId)
{
    // Checked first because loadIconFromBitmap treats a missing 16-pixel bitmap as a programming
    // error.
    if (!hasProgramResource(id, RT_BITMAP))
        return nullptr;
    // A greyed bitmap that is missing is passed on as 0, so the picture still loads, only without
    // its companion.
    return loadIconFromBitmap(program(), id, greyId && hasProgramResource(greyId, RT_BITMAP) ? greyId : 0);
}

IBitmap* loadProgramBitmap(int id)
{
    return hasProgramResource(id, RT_BITMAP) ? loadBitmap(program(), id) : nullptr;
}

string loadProgramText(int id)
{
    HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(id), "STRING");
    if (!found)
        return string();
    HGLOBAL loaded = LoadResource(program(), found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data)
        return string();
    // The length comes from the resource itself, so the text needs no terminating zero.
    return string(data, SizeofResource(program(), found));
}
