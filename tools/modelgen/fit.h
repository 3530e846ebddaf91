#pragma once
// The budget fitter: brings a group's authored faces to the exact fan and
// single-triangle budget of its contract with shape-preserving edits only.
#include <string>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

// Filler (triangles the fitter adds without adding shape) may reach this share
// of a group before the author has to add real detail.
inline constexpr double kMaxFillerShare = 0.15;

// Splits or merges coplanar polygons, turns quads into pairs of triangles and
// inserts collinear vertices (never on an edge at a fan's first corner), so
// that the group's faces meet every item of `group`. Strip items must already
// match. On failure says what is missing, as "entry 8: need 13 fans / 32
// triangles, have 10 / 24".
bool FitGroup(const Group& group, ModelGroup* faces, int* filler, std::string* error);

// Fits every group of the model against its contract group, in order.
bool FitModel(const Contract& contract, Model* model, std::string* error);

// Turns a polygon so that no fan triangle from its first corner is flat:
// the first corner and its two neighbours are true corners. False when the
// polygon has no such corner.
bool StartAtTrueCorner(Face* face);

}  // namespace modelgen
