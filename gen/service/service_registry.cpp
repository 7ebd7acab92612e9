#include "gen/service/service_registry.h"

#include "foundation/vector.h"

namespace {

vector<IService*>& registry()
{
    static vector<IService*>* services = new vector<IService*>();
    return *services;
}

}  // namespace

void registerService(IService* service)
{
    if (!service)
        return;
    service->retain();
    registry().push_back(service);
}

uint32_t serviceCount()
{
    return (uint32_t)registry().size();
}

IService* serviceAt(uint32_t index)
{
    return index < registry().size() ? registry()[index] : nullptr;
}

void initServices()
{
    // By index: a service's init may build and register further services.
    for (uint32_t i = 0; i < registry().size(); ++i)
        registry()[i]->init();
}

void startServices()
{
    for (uint32_t i = 0; i < registry().size(); ++i)
        registry()[i]->start();
}

void stopServices() {}

void resetServices()
{
    vector<IService*> services;
    services.swap(registry());
    for (uint32_t i = services.size(); i > 0; --i)
        services[i - 1]->release();
}
