// Which uniform pictures each uniform code wears: picture 5000 + t for its
// head-gear, torso front and back, first arm, legs, torso sides and second
// arm, in that order (-1: none, a beret), and 15000 + t in snow where drawn.
// Codes 0 to 18 are the force codes; 19 and 20 the American and American
// airborne from December 1944.
#pragma once

namespace picgen {

constexpr int kUniformCodes = 21;
constexpr int kUniformRows[kUniformCodes][6] = {
    {0, 1, 2, 3, 4, 2},       {0, 6, 7, 8, 9, 62},      {55, 56, 2, 3, 4, 2},     {10, 11, 12, 13, 14, 12},
    {-1, 51, 52, 53, 54, 52}, {-1, 36, 12, 13, 39, 12}, {15, 16, 17, 18, 19, 17}, {15, 21, 22, 23, 24, 22},
    {15, 26, 27, 28, 29, 27}, {30, 31, 32, 33, 33, 32}, {30, 46, 47, 48, 49, 60}, {15, 16, 17, 18, 19, 61},
    {10, 11, 12, 13, 14, 12}, {-1, 36, 12, 13, 39, 12}, {10, 11, 12, 13, 14, 12}, {10, 51, 52, 53, 54, 52},
    {-1, 36, 12, 13, 39, 12}, {0, 1, 2, 3, 4, 2},       {55, 56, 2, 3, 4, 2},     {0, 41, 42, 43, 44, 42},
    {0, 66, 67, 68, 69, 63},
};

}  // namespace picgen
