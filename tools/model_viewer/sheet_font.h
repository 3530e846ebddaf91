#pragma once
#include <string>

#include "platform/surface.h"

// Captions on the contact sheets: a 5 x 7 pixel font of digits, capitals and
// a few signs, drawn straight into a 5-6-5 surface.
void DrawCaption(platform::Surface16& surface, int x, int y, const std::string& text, uint16_t colour);
