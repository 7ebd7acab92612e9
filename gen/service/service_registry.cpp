/*
 * Keeps the services in one vector, holding a reference to each, and runs init, start, lookup and
 * release over it. Order matters: services are started and searched in the order they registered,
 * and resetServices releases them newest first. The provider at the end asks the services in turn
 * until one answers for the key.
 */
#include "gen/service/service_registry.h"

#include <string.h>

#include "foundation/provider.h"
#include "foundation/vector.h"
#include "gen/service/cservice.h"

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

void stopServices()
{}

void resetServices()
{
    // The list is emptied by the swap before the first release, so a destructor that looks at the
    // registry finds it empty instead of meeting services already released.
    vector<IService*> services;
    services.swap(registry());
    for (uint32_t i = services.size(); i > 0; --i)
        services[i - 1]->release();
}

IService* getService(const char* group, const char* name)
{
    if (!name)
        return nullptr;
    for (IService* s : registry()) {
        DescriptorService* d = dynamic_cast<DescriptorService*>(s);
        if (!d || !d->getName() || strcmp(d->getName(), name) != 0)
            continue;
        // An empty group string is not the same as a null group: the two do not match each other.
        const char* g = d->getGroup();
        if ((!g && !group) || (g && group && strcmp(g, group) == 0))
            return s;
    }
    return nullptr;
}

void disableService(const char* group, const char* name)
{
    if (DescriptorService* d = dynamic_cast<DescriptorService*>(getService(group, name)))
        d->disable();
}

namespace {

class ServiceProvider : public IObjectProvider {
public:
    void lookup(const string& key, unsigned, IObjectConsumer* consumer) override
    {
        Reference<IObjectConsumer> hold(consumer);
        IWindowProducer* found = nullptr;
        for (uint32_t i = 0; i < registry().size() && !found; ++i)
            found = registry()[i]->getProducer(key);
        // Holds the producer until the consumer has returned; a failed search still calls the
        // consumer, with null.
        Reference<IWindowProducer> keep(found);
        if (consumer)
            consumer->consume(found);
    }
};

}  // namespace

void registerServiceProvider()
{
    static IObjectProvider* provider = nullptr;
    if (provider)
        return;
    provider = new ServiceProvider;
    provider->retain();  // for the life of the program
    registerProvider(string("srvc"), provider);
}
