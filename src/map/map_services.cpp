#include "map/map_services.h"

namespace {
NullMapServices gDefaultServices;
MapServices* gServices = &gDefaultServices;
}  // namespace

MapServices& GetMapServices()
{
    return *gServices;
}

void SetMapServices(MapServices* services)
{
    gServices = services != nullptr ? services : &gDefaultServices;
}
