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

// The vehicle placeholder: a plain hull, turret and gun on the contract's
// running gear.
bool VehicleRecipe(const Contract& contract, Model* model, std::string* error);

// The real recipe of a vehicle builder; false with an empty error when the
// builder has none yet.
bool RealVehicleRecipe(const Contract& contract, Model* model, std::string* error);

// The recipes of vehicles_ak1.cpp; false with an empty error for a builder
// they do not make.
bool Ak1VehicleRecipe(const Contract& contract, Model* model, std::string* error);
// The recipes of vehicle models 57..95 that have one; false with an empty
// error for any other builder.
bool Ak2VehicleRecipe(const Contract& contract, Model* model, std::string* error);

}  // namespace modelgen
