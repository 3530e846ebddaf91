// The command-line texture: 32 ribbon styles in horizontal bands, style n
// at v = n / 32. Across a band (u) runs the ribbon's section from its outer
// edge (0) to its ridge (1); along it (v) one piece of the line.
#pragma once

#include <string>

#include "image.h"

namespace picgen {

bool DrawLineStyles(Image& img, std::string& error);

}  // namespace picgen
