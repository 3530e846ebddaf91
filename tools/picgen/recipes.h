// Draws one picture of the list by its recipe, then its extra layout steps.
#pragma once

#include <string>

#include "catalogue.h"
#include "image.h"
#include "text.h"

namespace picgen {

// dataDir: the folder of the picture list, where recipes find their tables.
bool DrawPicture(const Entry& entry, const std::string& dataDir, Text& text, Image& img, std::string& error);

}  // namespace picgen
