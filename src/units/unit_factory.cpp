/*
 * Builds units of the four kinds, either from type data or from a stream. The stream path runs
 * from ReadUnitList through CreateUnitFromStream to MakeEmptyUnit, and the new unit then reads the
 * rest itself.
 */
#include "units/unit_factory.h"

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "units/aircraft.h"
#include "units/force_codes.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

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
        // Fortifications and aircraft take a nationality, so the force code is converted first.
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

Unit* CreateUnitFromStream(FileStream& stream)
{
    // Read as a signed byte, so 255 becomes -1 and gives null like other unknown kinds.
    auto kind = static_cast<int8_t>(stream.ReadByte());
    if (stream.Failed())
        return nullptr;
    Unit* unit = MakeEmptyUnit(kind);
    if (unit == nullptr)
        return nullptr;
    unit->Read(stream);
    if (stream.Failed())
        DeleteAndNull(unit);
    return unit;
}

bool ReadUnitList(FileStream& stream, HandleList& list, int32_t count)
{
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
        Unit* unit = CreateUnitFromStream(stream);
        if (unit == nullptr) {
            // An unknown kind does not fail the stream by itself, so it is marked here. Units
            // appended before this one stay in the list.
            stream.Fail();
            return false;
        }
        list.Append(unit);
    }
    return !stream.Failed();
}
