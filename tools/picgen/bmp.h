// Pictures are stored as uncompressed 24-bit bottom-up Windows bitmaps.
#pragma once

#include <string>

#include "image.h"

namespace picgen {

bool WriteBmp(const std::string& path, const Image& image);

}  // namespace picgen
