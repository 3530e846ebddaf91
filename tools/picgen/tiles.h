// The terrain palette picture: one 16 x 16 tile per entry of the editor's
// tile table, 17 pixels apart in rows of 16.
#pragma once

#include <string>

#include "image.h"

namespace picgen {

bool DrawTilePalette(Image& img, std::string& error);

}  // namespace picgen
