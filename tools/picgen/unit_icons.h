// The unit icons of the battle panel: a silhouette of the unit's kind (a
// leader, an observer, a tank) against its nation's colours, with its
// force's shield; the icons that every unit of a force shows, its vehicles
// included, are the force's badge alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "text.h"

namespace picgen {

// args: the icon number 0..26, as the units' insignia numbers pick it.
bool DrawUnitIcon(const std::vector<std::string>& args, Text& text, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
