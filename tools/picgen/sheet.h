// Contact sheets of the battlefield pictures and a mosaic of a small map's
// cells, for looking at them: PNG files, the same bytes from every run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "catalogue.h"
#include "image.h"
#include "text.h"

namespace picgen {

bool WritePng(const std::string& path, const Image& img);

// Writes every sheet (and, with a fixture, the mosaic) into dir.
bool WriteSheets(const std::string& dir, const std::map<int, Image>& pictures, Text& text,
                 const std::string& mosaicFixture, std::string& error);

}  // namespace picgen
