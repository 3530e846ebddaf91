#pragma once
// The two sides in the two numberings the game keeps: a unit's side byte
// (1 German), as units, files and messages hold it, and a per-side array
// index (0 German). Distinct types keep them apart; a plain number becomes
// a side, and a side a number, only where a file or a message is read or
// written and where a per-side array is indexed.
#include <cstdint>

enum class SideByte : uint8_t { kAllied = 0, kGerman = 1 };
enum class SideIndex : int32_t { kGerman = 0, kAllied = 1 };

constexpr SideIndex SideIndexOf(SideByte side)
{
    return side == SideByte::kGerman ? SideIndex::kGerman : SideIndex::kAllied;
}

constexpr SideByte SideByteOf(SideIndex side)
{
    return side == SideIndex::kGerman ? SideByte::kGerman : SideByte::kAllied;
}

// The slot of a per-side array: 0 German, 1 Allied.
constexpr int32_t SideSlot(SideIndex side)
{
    return side == SideIndex::kGerman ? 0 : 1;
}

// --- At the file and wire boundary
// The byte a file or a message stores: 1 German, 0 Allied.
constexpr uint8_t SideByteValue(SideByte side)
{
    return side == SideByte::kGerman ? 1 : 0;
}

// A stored side byte: 0 Allied, anything else German.
constexpr SideByte SideByteFromValue(int32_t value)
{
    return value != 0 ? SideByte::kGerman : SideByte::kAllied;
}

// A stored side index, or a side number the game keeps (the side this
// machine plays, the attacker): 0 German, anything else Allied.
constexpr SideIndex SideIndexFromValue(int32_t value)
{
    return value == 0 ? SideIndex::kGerman : SideIndex::kAllied;
}

// The side this machine's player views the battle as (LocalSide: 0 German,
// 1 Allied, 2 none, which views as the Allies).
constexpr SideIndex SideIndexFromLocal(int32_t localSide)
{
    return SideIndexFromValue(localSide);
}
