#pragma once
// A package cache that fetches nothing: the base of the tests' stand-in caches, so
// each overrides only what it watches.
#include "app/shell_seams.h"

struct StubDescriptorCache : IDescriptorCache {
    void fetchIndex() override {}
    int64_t checkIndex(const nv::bytes&) override { return 0; }
    bool loadAll() override { return true; }
    void setProgressListener(EventListener*) override {}
    bool isFinished() override { return true; }
    uint64_t bytesReceived() override { return 0; }
    uint64_t bytesToFetch() override { return 0; }
    string errorText() override { return string(); }
    bool isIndexMissing() override { return false; }
    nv::bytes indexBytes() override { return nv::bytes(); }
};
