#pragma once
// What a map selector needs of a container map: the map of one parent id (made on
// first use). The container maps implement it.
#include <stdint.h>

#include "api/container/object_map.h"
#include "foundation/export.h"

class RUVELO_EXPORT ISubMapSource : public virtual IBase {
public:
    ~ISubMapSource() override;
    virtual IGenericMap* getMap(uint32_t parentId) = 0;
};
