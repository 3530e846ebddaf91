// Draws one picture of the list by its recipe, then its extra layout steps.
#pragma once

#include <string>

#include "catalogue.h"
#include "image.h"
#include "text.h"

namespace picgen {

bool DrawPicture(const Entry& entry, Text& text, Image& img, std::string& error);
// Whether the picture's recipe leaves the text renderer alone, so that it may
// be drawn at the same time as others.
bool DrawsWithoutText(const Entry& entry);

}  // namespace picgen
