// Effects of the battle scene: flames, the flame jet, debris, dust clouds,
// smoke puffs, exit-zone chevrons, the wheel disc and the contact markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args after "effect", such as {"flame", "3"} or {"contact", "german"}.
bool DrawEffect(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
