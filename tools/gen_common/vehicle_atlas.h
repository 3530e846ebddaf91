#pragma once
// Where a vehicle's faces find their paint in its 128 x 128 pictures. Every
// hull, turret and detail picture of a model is painted on this one layout:
// each face looks up the view it is seen in (a side, the top, an end, a
// wheel or lid, the barrel) at its own place on the vehicle, so that faces
// bound to different entries still join into one coat of paint and markings.
// The model generator maps the faces; the picture generator paints the views.

namespace atlas {

constexpr int kSize = 128;

struct Rect {
    int x0, y0, x1, y1;  // pixels, x1 and y1 excluded
};

enum View {
    kHullRight,     // the hull's +x side seen from outside: front at the right, top up
    kHullLeft,      // the -x side: front at the left
    kHullTop,       // from above, front at the right, the -x side up
    kHullEnd,       // front and rear plates, each seen from outside
    kTurretRight,
    kTurretLeft,
    kTurretTop,
    kTurretEnd,
    kWheel,         // a side disc low on the hull: road wheel or hub
    kLid,           // any other disc: hatch, light, cupola lid
    kBarrel,        // the recoiling parts, muzzle at the right
    kViews
};

constexpr Rect kRects[kViews] = {
    {0, 0, 128, 28},      // kHullRight
    {0, 28, 128, 56},     // kHullLeft
    {0, 56, 96, 84},      // kHullTop
    {96, 56, 128, 84},    // kHullEnd
    {0, 84, 64, 106},     // kTurretRight
    {64, 84, 128, 106},   // kTurretLeft
    {0, 106, 44, 128},    // kTurretTop
    {44, 106, 72, 128},   // kTurretEnd
    {72, 106, 94, 128},   // kWheel
    {94, 106, 110, 122},  // kLid
    {110, 106, 128, 128}, // kBarrel
};

// Texels kept clear at each view's edge, so that filtering never reaches the
// view beside it.
constexpr double kInset = 1.5;

// A picture coordinate (s, t in 0..1 across the view, t downward) as u, v.
// The picture's rows are drawn from the top, and its top row is v = 1.
inline void ToUv(View view, double s, double t, double* u, double* v)
{
    const Rect& r = kRects[view];
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    *u = (r.x0 + kInset + s * (r.x1 - r.x0 - 2 * kInset)) / kSize;
    *v = 1.0 - (r.y0 + kInset + t * (r.y1 - r.y0 - 2 * kInset)) / kSize;
}

}  // namespace atlas
