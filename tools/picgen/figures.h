// Pictures of the soldier figures: uniform cloth, head-gear, faces and the
// weapons the men carry.
//
// How the figure models lay their texture coordinates on these pictures (u
// across, v down; pixel rows top to bottom):
// - head-gear: u once around the head, the front at u 0.5; v from the crown
//   (0) to the rim (1).
// - torso front and back: the front in u 0 to 0.5 (its middle at 0.25), the
//   back in u 0.5 to 1 (middle 0.75); v from the collar (0) to the hem (1),
//   the belt at v 0.64 to 0.73.
// - torso sides: u from the front edge (0) to the back edge (1), v as the torso.
// - arms: u once around the arm, the outer side at 0.5 and the seam at 0/1;
//   v from the shoulder (0): sleeve to 0.8 with the cuff at its end, the hand
//   (skin) from 0.83 to 1.
// - legs: u once around the leg, the front at 0.5; v from the hip (0): the
//   knee near 0.42, trousers to about 0.7, then gaiters, leggings or boot
//   tops, the foot's leather from 0.86 and the sole in the last rows.
// - faces: u once around the head, the face's middle at 0.5 (the back of the
//   head at 0 and 1); v from the crown (0): hair to 0.25, eyes at 0.38, nose to
//   0.55, mouth at 0.6, chin at 0.7, neck from 0.72 to 1.
// - carried weapons: side views laid on the quads of each weapon kind; the
//   magenta key cuts out the outline. Top strips: u across, v along the length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace picgen {

// args: the recipe arguments after "figure": "uniform:ROLE:OUTFIT[:EXTRA]",
// "face:N" or "weapon:NAME".
bool DrawFigurePicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

// The weapon side views and strips (figures_weapons.cpp).
bool DrawCarriedWeapon(const std::string& name, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
