#pragma once
#include <cstdint>

class Unit;

// A new unit of a kind, set up from its type: for infantry and vehicles a is
// the type index, b the force code, c the experience; an aircraft takes b and
// c. A kind above 3 makes infantry. Null for the kinds not built.
Unit* CreateUnitOfKind(int32_t kind, int32_t a, int32_t b, int32_t c);

// An empty unit of a kind, for a stream to fill; null for a kind without a
// class.
Unit* MakeEmptyUnit(int32_t kind);

// Hands MakeEmptyUnit to the game's unit reader.
void InstallUnitMaker();
