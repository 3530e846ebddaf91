/*
 * Maps force codes to nationalities, insignia textures and text ids, mostly through tables indexed
 * by the code. FirstForceOfNationality returns the lowest code that NationalityOfForce maps back
 * to the same nationality, so the two must change together. The texture lookup can also depend on
 * the battle date.
 */
#include "units/force_codes.h"

#include "units/unit_services.h"

namespace {

// Entries stand in force-code order. A list that is too short still compiles, and its missing tail
// reads as 0, which is German.
constexpr int32_t kNationalityOfForce[kForceCodes] = {
    kNationalityUs,       kNationalityUs,       kNationalityUs,       kNationalityBritish, kNationalityBritish,
    kNationalityBritish,  kNationalityGerman,   kNationalityGerman,   kNationalityGerman,  kNationalityGerman,
    kNationalityGerman,   kNationalityGerman,   kNationalityCanadian, kNationalityCanadian, kNationalityPolish,
    kNationalityPolish,   kNationalityPolish,   kNationalityFrench,   kNationalityFrench,
};

// Insignia by force code: headquarters, observer, otherwise. -1 marks the
// German army's date-dependent insignia.
constexpr int32_t kTexture[kForceCodes][3] = {
    {9, 11, 8},   {9, 23, 8},   {10, 10, 10}, {12, 24, 13}, {14, 14, 14}, {15, 15, 15}, {3, 5, -1},
    {20, 4, 4},   {0, 6, 6},    {2, 2, 2},    {7, 7, 7},    {19, 5, -1},  {12, 24, 21}, {25, 25, 25},
    {12, 24, 26}, {14, 14, 14}, {15, 15, 15}, {17, 11, 18}, {22, 22, 22},
};

}  // namespace

int32_t NationalityOfForce(int32_t forceCode)
{
    if (forceCode < 0 || forceCode >= kForceCodes)
        return kNationalityUs;
    return kNationalityOfForce[forceCode];
}

int32_t FirstForceOfNationality(int32_t nationality)
{
    switch (nationality) {
    case kNationalityGerman:
        return 6;
    case kNationalityUs:
        return 0;
    case kNationalityBritish:
        return 3;
    case kNationalityCanadian:
        return 12;
    case kNationalityPolish:
        return 14;
    case kNationalityFrench:
        return 17;
    default:
        return 3;
    }
}

int32_t ForceTextureId(int32_t forceCode, bool headquarters, bool observer)
{
    if (forceCode < 0 || forceCode >= kForceCodes)
        return 0;
    const int32_t* row = kTexture[forceCode];
    // Headquarters wins when both flags are set: code 0 then gives 9, not 11.
    int32_t id = headquarters ? row[0] : (observer ? row[1] : row[2]);
    // Codes 6 and 11 hold -1 in the third column, so the date matters just for their ordinary
    // units.
    if (id < 0)
        id = GetUnitServices().Date() <= 4412 ? 1 : 16;
    return id;
}

int32_t ForceAbbreviationTextId(int32_t forceCode)
{
    return 5100 + forceCode;
}
