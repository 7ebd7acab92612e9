/*
 * Makes one object map per parent id and keeps it for later calls. getMap() is the centre: it
 * looks the id up, and on a miss makes a sub-map from the shared factory and path, copies the
 * container's settings into it and stores it. The setters record values for sub-maps still to be
 * made, while activateAll() and deactivateAll() also walk those already there.
 */
#include "api/container/container_map.h"

#include "api/container/ordered_map.h"

namespace {
const uint32_t kNone = 0xFFFFFFFFu;
// The policy mask of every sub-map.
const uint32_t kSubMapPolicy = 128;
}  // namespace

ContainerMap::ContainerMap(ObjectCreator creator, const uint32_t* p, bool editable, bool ordered)
    : factory(new FunctionObjectFactory(creator, kNone)), defaultFilter(0), pollInterval(0), pollFilter(0),
      active(0), refreshAfterEdit(0), editable(editable ? 1 : 0), ordered(ordered ? 1 : 0)
{
    // A null path is taken as empty, leaving just the terminator that createSubMap()'s callees
    // receive.
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    path.push_back(kNone);
}

ContainerMap::~ContainerMap()
{}

ISubMapSource::~ISubMapSource()
{}

OrderedContainerMap::OrderedContainerMap(ObjectCreator creator, const uint32_t* path, bool editable)
    : ContainerMap(creator, path, editable, true)
{}

ContainerMap* createContainerMap(ObjectCreator creator, const uint32_t* path, bool editable)
{
    return new ContainerMap(creator, path, editable, false);
}

ContainerMap* createOrderedContainerMap(ObjectCreator creator, const uint32_t* path, bool editable)
{
    return new OrderedContainerMap(creator, path, editable);
}

void ContainerMap::setDefaultFilter(uint32_t filter)
{
    defaultFilter = filter;
}

void ContainerMap::setPolling(uint32_t intervalMs, uint32_t filter)
{
    pollInterval = intervalMs;
    pollFilter = filter;
}

void ContainerMap::setRefreshAfterEdit(bool on)
{
    refreshAfterEdit = on ? 1 : 0;
}

void ContainerMap::activateAll()
{
    Reference<ContainerMap> self(this);
    // Set before the walk, so a sub-map made by getMap() while the others are being activated, and
    // thus missing from the copy, is activated there.
    active = 1;
    std::vector<Reference<ObjectMap>> all;
    for (auto& m : maps)
        all.push_back(m.second);
    for (Reference<ObjectMap>& m : all)
        m->activate(true);
}

void ContainerMap::deactivateAll()
{
    Reference<ContainerMap> self(this);
    active = 0;
    std::vector<Reference<ObjectMap>> all;
    for (auto& m : maps)
        all.push_back(m.second);
    for (Reference<ObjectMap>& m : all)
        m->deactivate();
}

ObjectMap* ContainerMap::createSubMap()
{
    if (ordered)
        return createOrderedObjectMap(factory.get(), path.data(), editable != 0, true, kSubMapPolicy);
    return createObjectMap(factory.get(), path.data(), editable != 0, kSubMapPolicy);
}

ObjectMap* ContainerMap::getMap(uint32_t parentId)
{
    auto it = maps.find(parentId);
    if (it != maps.end())
        return it->second;
    Reference<ContainerMap> self(this);
    Reference<ObjectMap> m(createSubMap());
    m->setParent(kNone, parentId);
    if (defaultFilter)
        m->setDefaultFilter(defaultFilter);
    if (pollInterval)
        m->setPolling(pollInterval, pollFilter);
    m->setRefreshAfterEdit(refreshAfterEdit != 0);
    // Stored before it is activated: a nested getMap() for the same parent then finds this one
    // instead of making a second, and the entry keeps it alive after the local reference goes.
    maps[parentId] = m;
    if (active)
        m->activate(true);
    return m;
}
