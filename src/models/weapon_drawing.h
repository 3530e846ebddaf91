#pragma once
// Crew-weapon drawing: the mortar, the textured models of fully identified
// guns, and the flat generic gun for the rest.
#include <cstdint>

class FigureUnit;

// Weapon model drawing for a gun or mortar crew, in the unit's frame.
void DrawWeaponModel(FigureUnit& unit);
void DrawScaledWeaponModel(FigureUnit& unit, float shellWeight);
void DrawIndexedWeaponModel(FigureUnit& unit);
void DrawGenericGunModel(float size, FigureUnit& unit);

constexpr float kGenericGunSize = 2.6f;
// Model index 0..22 with its own builder; 24 none; every other index draws model 2.
constexpr int32_t WeaponBuilderIndex(int32_t modelIndex)
{
    return static_cast<uint32_t>(modelIndex) > 22u ? 2 : modelIndex;
}
