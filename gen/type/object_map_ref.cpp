// Kept apart from the conditions: only code that follows maps by path links the
// object-map registry.
#include "api/container/object_map.h"
#include "gen/type/slot_condition.h"

ObjectMapRef::ObjectMapRef(unsigned int first, unsigned int second) : map(nullptr)
{
    path[0] = first;
    path[1] = second;
    path[2] = 0xFFFFFFFFu;
}

ObjectMap* ObjectMapRef::getObjectMap()
{
    map = ::getObjectMap(path);
    return map;
}
