#pragma once
// The two bodies a vehicle small on screen is drawn as, from the model
// drawing state alone, and the rules of the crew figures on the full model.
#include <cstdint>

// The tracked body with turret, scaled by the own type's silhouette.
void DrawLowDetailVehicle(bool clip);
// Half-tracks, trucks, anti-aircraft vehicles and carriers.
void DrawLowDetailTransport(bool clip);

enum class LowDetailBody { kNone, kTracked, kTransport };
// The body of a look-alike kind; kNone draws the full model however small.
LowDetailBody LowDetailBodyForKind(int32_t kind);

// The turn in degrees of a crew figure at animation phase 0..9999: -35 for
// 40 % of the cycle, over to +35 in the next 10 %, held, then back.
float CrewFigureTurn(int32_t phase);

// Barrel length factor of the low-detail body by the type's gun overhang.
float LowDetailBarrelFactor(int32_t gunOverhang);
