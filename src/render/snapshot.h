#pragma once
#include <string>

#include "platform/surface.h"

// A 16-bit picture as a binary PPM file, for golden images and demo frames.
// Each 5- or 6-bit channel is widened with its top bits repeated, so a 5-6-5
// picture reads back exactly.
bool WriteSnapshot(const std::string& path, const platform::Surface16& surface);
// Reads a PPM written as above into a 5-6-5 surface; false on a bad file.
bool ReadSnapshot(const std::string& path, platform::Surface16& surface);
