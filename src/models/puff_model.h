#pragma once
// The small faceted ball of smoke and fire puffs: 240 flat triangles within
// +-0.01732 of the origin (a scale of 57.6 makes it about 1 across in
// radius), in the current colour and alpha, drawn with every face.

constexpr float kPuffRadius = 0.01732f;
constexpr int kPuffTriangles = 240;

void BuildPuffModel(bool clip);
