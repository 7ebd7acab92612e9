#pragma once
// Container maps: router tables that exist once per parent object (the same path
// with the parent's id appended). The container makes one sub-map per parent id on
// first use, configures it as the container is configured, and keeps it.
#include <stdint.h>

#include <map>
#include <vector>

#include "api/container/object_map.h"
#include "api/container/sub_map_source.h"

class RUVELO_EXPORT ContainerMap : public ISubMapSource {
public:
    ContainerMap(ObjectCreator creator, const uint32_t* path, bool editable, bool ordered);
    ~ContainerMap() override;

    virtual void setDefaultFilter(uint32_t filter);
    virtual void setPolling(uint32_t intervalMs, uint32_t filter);
    virtual void setRefreshAfterEdit(bool on);
    virtual void activateAll();
    virtual void deactivateAll();
    // The sub-map of that parent, made on first use (what a table pane's map selector
    // shows).
    ObjectMap* getMap(uint32_t parentId) override;
    // A new, unconfigured sub-map (an ordered one in an ordered container).
    virtual ObjectMap* createSubMap();

    bool isActive() const { return active != 0; }
    size_t size() const { return maps.size(); }

private:
    Reference<FunctionObjectFactory> factory;
    std::vector<uint32_t> path;  // with the terminator
    std::map<uint32_t, Reference<ObjectMap>> maps;
    uint32_t defaultFilter;
    uint32_t pollInterval;
    uint32_t pollFilter;
    unsigned char active;
    unsigned char refreshAfterEdit;
    unsigned char editable;
    unsigned char ordered;
};

class RUVELO_EXPORT OrderedContainerMap : public ContainerMap {
public:
    OrderedContainerMap(ObjectCreator creator, const uint32_t* path, bool editable);
};

// Count 0 at creation.
RUVELO_EXPORT ContainerMap* createContainerMap(ObjectCreator creator, const uint32_t* path, bool editable);
RUVELO_EXPORT ContainerMap* createOrderedContainerMap(ObjectCreator creator, const uint32_t* path,
                                                      bool editable);
