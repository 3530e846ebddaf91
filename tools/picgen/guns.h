// Pictures of the crew weapons: painted steel in each army's colours for the
// parts of a gun, and the tyre tread of its wheels. Every picture covers a
// whole face of the model (u and v 0 to 1), except the tread, which repeats
// along v around the wheel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args: the recipe arguments after "gun": "PART:PAINT", PAINT one of grey
// (panzer grey), yellow (dark yellow), camo (dark yellow with green and
// red-brown bands), od (American olive drab), khaki (British khaki green).
bool DrawGunPicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
