// The one part of the geometry types that reads the system.
#include <windows.h>

#include "foundation/geometry.h"

SysColor::SysColor(int index)
{
    value = GetSysColor(index);
}
