// Contact sheets of the figure and crew-weapon pictures: every picture of a
// group side by side at a readable size, numbered, transparent pixels shown
// as a checkerboard, so that a person can look them over at a glance.
#pragma once

#include <string>
#include <vector>

#include "catalogue.h"
#include "text.h"

namespace picgen {

// Writes DIR/figures-forces.bmp (each uniform code dressed on a flat figure,
// plain and in snow), figures-uniforms.bmp, figures-snow.bmp,
// figures-faces.bmp, figures-carried.bmp and guns.bmp; false with a message
// when one fails.
bool WriteFigureSheets(const std::vector<Entry>& entries, Text& text, const std::string& dir, std::string& error);

}  // namespace picgen
