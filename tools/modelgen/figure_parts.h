#pragma once
#include <string>

namespace modelgen {

// The figure tables of a figure contract, as a source and its header.
bool MakeFigureTables(const std::string& path, std::string* source, std::string* header, std::string* error);

}  // namespace modelgen
