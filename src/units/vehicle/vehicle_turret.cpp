#include "foundation/truncate.h"
#include "units/vehicle/vehicle.h"

float Vehicle::TurretBearing() const
{
    float v = heading + turretBearing;
    if (v < 0.0f)
        v += static_cast<float>((TruncateToInt32(-v / 360.0f) + 1) * 360);
    else if (v >= 360.0f)
        v -= static_cast<float>(TruncateToInt32(v / 360.0f) * 360);
    return v;
}
