#pragma once
#include <cstdint>

// Which army or branch a unit belongs to (0..18), and the nationality that
// follows from it.
enum Nationality : int32_t {
    kNationalityGerman = 0,
    kNationalityUs = 1,
    kNationalityBritish = 2,
    kNationalityCanadian = 3,
    kNationalityPolish = 4,
    kNationalityFrench = 5,
};

inline constexpr int32_t kForceCodes = 19;

// Codes outside 0..18 count as American.
int32_t NationalityOfForce(int32_t forceCode);

// German 6, US 0, British 3, Canadian 12, Polish 14, French 17; any other 3.
int32_t FirstForceOfNationality(int32_t nationality);

// The insignia texture (0..26) of drawing parts 4 and above; reads the date
// of the battle in force.
int32_t ForceTextureId(int32_t forceCode, bool headquarters, bool observer);

// The string-table text of the force's abbreviation ("Am", "SS", ...).
int32_t ForceAbbreviationTextId(int32_t forceCode);
