// Textures of the battlefield: walls, roofs, bridges, rubble, uniform cloth
// and flags. They repeat across their edges where the models wrap them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "text.h"

namespace picgen {

// args: the recipe arguments after "texture", such as {"wall", "brick", "gable", "door"}.
// A nation's flag (german, us, british, canadian, polish, french; contested,
// unrevealed) filling the picture, with folds in the cloth.
void DrawNationalFlag(Image& img, const std::string& nation, std::uint32_t seed);

bool DrawTexture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
