/*
 * Holds the two pointers through which the map reaches its services and its view. Both start at
 * built-in defaults, and null restores those, so the getters need no null check.
 */
#include "map/map_services.h"

#include "map/map_view_hooks.h"

namespace {
NullMapServices gDefaultServices;
MapServices* gServices = &gDefaultServices;
NullMapViewHooks gDefaultViewHooks;
MapViewHooks* gViewHooks = &gDefaultViewHooks;
}  // namespace

MapServices& GetMapServices()
{
    return *gServices;
}

void SetMapServices(MapServices* services)
{
    // Only the pointer is kept: the caller still owns the object and must reset this before
    // destroying it.
    gServices = services != nullptr ? services : &gDefaultServices;
}

MapViewHooks& GetMapViewHooks()
{
    return *gViewHooks;
}

void SetMapViewHooks(MapViewHooks* hooks)
{
    gViewHooks = hooks != nullptr ? hooks : &gDefaultViewHooks;
}
