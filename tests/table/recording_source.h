#pragma once
// A memory source that keeps the filter conditions the table hands it.
#include <vector>

#include "tests/table/memory_source.h"

class RecordingSource : public MemorySource {
public:
    std::vector<Reference<IBase>> conditions;
    int conditionCalls = 0;
    void setConditions(const std::vector<IBase*>& list) override
    {
        conditions.assign(list.begin(), list.end());
        ++conditionCalls;
    }
};
