#include "units/unit_factory.h"

#include "game/game_helpers.h"
#include "units/aircraft.h"
#include "units/force_codes.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

BaseObject* MakeForStream(int32_t kind)
{
    return MakeEmptyUnit(kind);
}

}  // namespace

Unit* MakeEmptyUnit(int32_t kind)
{
    switch (kind) {
    case kUnitKindInfantry:
        return new Infantry;
    case kUnitKindVehicle:
        return new Vehicle;
    case kUnitKindFortification:
        return new Fortification;
    case kUnitKindAircraft:
        return new Aircraft;
    default:
        return nullptr;
    }
}

Unit* CreateUnitOfKind(int32_t kind, int32_t a, int32_t b, int32_t c)
{
    switch (kind) {
    case kUnitKindVehicle: {
        auto* unit = new Vehicle;
        unit->InitFromType(a, b, c, 0.0f, 0.0f, 0.0f);
        return unit;
    }
    case kUnitKindFortification: {
        auto* unit = new Fortification;
        unit->InitFromType(a, NationalityOfForce(b), 0.0f, 0.0f, 0.0f);
        return unit;
    }
    case kUnitKindAircraft: {
        auto* unit = new Aircraft;
        unit->Init(NationalityOfForce(b), c);
        return unit;
    }
    default: {
        auto* unit = new Infantry;
        unit->InitFromType(a, b, c, 0.0f, 0.0f, 0.0f);
        return unit;
    }
    }
}

void InstallUnitMaker()
{
    SetUnitMaker(MakeForStream);
}
