// Pictures of the fortifications: barbed wire, mine signs, the reference and
// ambush markers on the ground and the reinforcement groups' signs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args after "fort", such as {"wire"} or {"reinforcement", "3"}.
bool DrawFortificationPicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img,
                              std::string& error);

}  // namespace picgen
