#pragma once
// Recipes: each turns a shape contract into a model that meets it.
#include <string>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

bool CrewGunRecipe(const Contract& contract, Model* model, std::string* error);

}  // namespace modelgen
