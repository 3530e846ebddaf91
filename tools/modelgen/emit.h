#pragma once
#include <string>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

// The builder's source: straight-line calls plus const tables, each UV table
// right after its position table.
std::string EmitBuilder(const Contract& contract, const Model& model, const std::string& contractName);

// A vehicle builder: strips scrolled by their side's travel, the shadow
// rectangle, the turret, gun and barrel frames.
std::string EmitVehicleBuilder(const Contract& contract, const Model& model, const std::string& contractName);

// Shortest text that reads back as the same float, as a C++ float literal.
std::string FloatLiteral(double value);

}  // namespace modelgen
