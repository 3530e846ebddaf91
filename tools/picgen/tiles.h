// The terrain palette picture: one 16 x 16 tile per entry of the editor's
// tile table, 17 pixels apart in rows of 16.
#pragma once

#include <string>

#include "image.h"

namespace picgen {

// tablePath: the tile table (index, cell code, overlay code, fire level).
bool DrawTilePalette(const std::string& tablePath, Image& img, std::string& error);

}  // namespace picgen
