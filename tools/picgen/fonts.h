// The three bitmap font pictures: black glyphs on white in rows of 32.
#pragma once

#include <string>

#include "image.h"
#include "text.h"

namespace picgen {

bool DrawFont(int font, Text& text, Image& img, std::string& error);

}  // namespace picgen
