#pragma once
// Recipes: each turns a shape contract into a model that meets it.
#include <string>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

// The placeholder: a generic gun made from the contract alone.
bool CrewGunRecipe(const Contract& contract, Model* model, std::string* error);

// The real recipe of the builder, by its family's archetype; false with an
// empty error when the builder has none.
bool RealGunRecipe(const Contract& contract, Model* model, std::string* error);

}  // namespace modelgen
