#pragma once
// The weapons in the soldier figures' hands and the flamethrower's back tanks.
#include <cstdint>

class FigureUnit;

// In the second forearm's frame, with the forearm's and the shoulder's
// matrices on the stack: draws the man's weapon and pops both, whatever it drew.
void DrawCarriedWeapon(FigureUnit& unit, int32_t man, bool clip);
// In the figure's body frame; pushes nothing.
void DrawBackTanks(FigureUnit& unit, bool clip);
