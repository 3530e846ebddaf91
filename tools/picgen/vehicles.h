#pragma once
// The vehicles' pictures: running gear that tiles along the track, and each
// model's coat of paint, markings and wear on the shared picture layout.
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// vehicle:gear:steel|rubber|tyre:plain|mud|snow, or
// vehicle:paint:us|uk|de:MODEL:tank|armoured|halftrack|truck|car|boat[:white]
bool DrawVehiclePicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
