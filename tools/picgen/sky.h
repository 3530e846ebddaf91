// The sky all round the battlefield and the horizon marker. A sky picture
// wraps along its width; its top row meets the horizon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args after "sky": {"summer" | "autumn" | "snow", kind 0..4}.
bool DrawSky(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);
bool DrawHorizonMarker(std::uint32_t seed, Image& img);

}  // namespace picgen
