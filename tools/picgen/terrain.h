// Terrain cell pictures (roads, rails, fields, woods, water, marsh, brush,
// rough ground, fords, paving, craters) and the base ground of each height
// band. A cell picture is drawn in the orientation of the map's 10 x 10 shape
// patterns: the pattern's first row is the picture's bottom row (v = 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args: the recipe arguments after "terrain", such as {"road", "dirt", "3"}.
bool DrawTerrain(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);
// args after "ground": {"grass" or "snow", band 0..19}.
bool DrawGround(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
