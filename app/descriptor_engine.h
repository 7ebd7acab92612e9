#pragma once
// The descriptor engine as the shell installs it (setDescriptorEngine in main): the
// package cache in the data directory, service files, the skin, the "srvc" provider
// and the "addon" predicate's answer.
#include "app/shell_seams.h"
#include "foundation/export.h"

class RUVELO_EXPORT DescriptorEngine : public IDescriptorEngine {
public:
    DescriptorEngine();
    ~DescriptorEngine() override;
    void registerServiceProvider() override;
    // Old cache folders only (start-up).
    void pruneDescriptorCache() override;
    void clearDescriptorCache() override;
    IDescriptorCache* createDescriptorCache(IFetcher* fetcher, const string& routerAddress) override;
    bool loadServiceFile(const string& path) override;
    void loadSkin(const nv::bytes& document) override;
    void resetSession() override;
};

// The data directory's cache folders: the old ones, or every one (the connect
// window's Clear Cache).
RUVELO_EXPORT void pruneDescriptorCache(bool deleteAll);
