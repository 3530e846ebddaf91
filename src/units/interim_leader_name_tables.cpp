// Stand-in surname and rank tables until the generated ones are built in:
// numbered surnames of the real counts, and placeholder ranks.
#include <cstdint>
#include <cstdio>

namespace {

constexpr int32_t kCounts[6] = {430, 547, 431, 238, 267, 320};
constexpr const char* kRanks[3][6] = {
    {"Uffz", "Fw", "Lt", "Hpt", "Maj", "Obs"},
    {"Usf", "Osf", "Ust", "Hst", "Stb", "Sta"},
    {"Cpl", "Sgt", "Lt", "Cpt", "Maj", "Col"},
};
char gNames[6][547][16];

}  // namespace

int32_t SurnameCount(int32_t nationality)
{
    return nationality >= 0 && nationality < 6 ? kCounts[nationality] : 0;
}

const char* SurnameEntry(int32_t nationality, int32_t index)
{
    if (index < 0 || index >= SurnameCount(nationality))
        return nullptr;
    char* name = gNames[nationality][index];
    std::snprintf(name, sizeof gNames[0][0], "N%d-%d", nationality, index);
    return name;
}

const char* RankAbbreviation(int32_t row, int32_t column)
{
    if (row < 0 || row >= 3 || column < 0 || column >= 6)
        return "";
    return kRanks[row][column];
}
