#pragma once
#include <string>
#include <vector>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

// The model rounded to the floats the builder will hold.
void RoundToFloats(Model* model);

// Every rule a built model must keep against its contract; one message per
// fault, empty when it passes.
std::vector<std::string> Validate(const Contract& contract, const Model& model);

}  // namespace modelgen
