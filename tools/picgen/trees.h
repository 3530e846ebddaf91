// Trees (near billboards with their foot on the top row, and crowns seen from
// above), walls and hedges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args after "tree": {"near" | "far", species, "summer" | "autumn" | "winter" | "snow"}.
bool DrawTree(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);
// args after "barrier": {"wall" | "hedge", optional "snow"}.
bool DrawBarrier(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
