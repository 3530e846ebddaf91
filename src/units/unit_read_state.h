#pragma once

class Unit;

// Gives the unit the weapon and move states a unit read from a file starts
// with, so that a turn computes the same from memory as from a file.
void ResetStatesAsRead(Unit& unit);
