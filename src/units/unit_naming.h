#pragma once
#include <cstdint>

inline constexpr int32_t kSurnameNations = 6;
inline constexpr int32_t kSurnameSlots = 547;

// Running designations by side index (0 German, 1 Allied).
struct DesignationCounters {
    int32_t teamNumber[2] = {1, 1};
    int32_t vehicleNumber[2] = {1, 1};
    int32_t companyLetter[2] = {'A', 'A'};
    int32_t headquartersNumber[2] = {};
    int32_t platoonNumber[2] = {};
};

// How the units of one battle are named and numbered: no two leaders share
// a surname until the table runs out, no two units a number. Set up anew
// with each battle's forces; not saved, as a unit keeps what it was given.
struct UnitNaming {
    DesignationCounters designations;
    int32_t nextUnitNumber = 0;
    bool surnameUsed[kSurnameNations][kSurnameSlots] = {};

    void Reset() { *this = UnitNaming(); }
};
