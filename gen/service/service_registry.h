#pragma once
// The one process-wide list of services, in the order they were built: the main
// window initialises them when it starts and starts them after login; window links
// and the "srvc" provider look services up in it. It holds each service for the
// life of the program.
#include "api/object/object.h"
#include "foundation/export.h"

// Appends the service (one reference taken). Services are never removed while the
// program runs; only resetServices empties the list.
RUVELO_EXPORT void registerService(IService* service);
RUVELO_EXPORT uint32_t serviceCount();
RUVELO_EXPORT IService* serviceAt(uint32_t index);
// IService::init on every service, in registration order.
RUVELO_EXPORT void initServices();
// IService::start on every service, in registration order.
RUVELO_EXPORT void startServices();
// Nothing: services live until the process ends.
RUVELO_EXPORT void stopServices();
// Drops every service (a later session in the same process, and tests).
RUVELO_EXPORT void resetServices();
// The first service whose group matches (both null, or both present and equal) and
// whose name equals the given one; null when none (a null name matches nothing).
RUVELO_EXPORT IService* getService(const char* group, const char* name);
// Disables the service getService finds; nothing when there is none.
RUVELO_EXPORT void disableService(const char* group, const char* name);
// Registers the object provider "srvc" once for the life of the program: given a
// subtype it hands the consumer the first producer a service knows for it (the
// service itself or one of its container producers), or null.
RUVELO_EXPORT void registerServiceProvider();
