#pragma once
#include "foundation/base_object.h"

// A world-space box standing for an object when the view decides whether to
// draw it and whether its primitives need clipping.
class CullBox : public BaseObject {
public:
    CullBox() = default;
    CullBox(const CullBox&) = default;
    CullBox& operator=(const CullBox&) = default;

    // x, y, z is the object's base point on the ground.
    void Set(float x, float y, float z, float width, float length, float height);
    // True unless wholly outside the view; notWhollyInside, when given,
    // receives true unless the box lies wholly inside it.
    bool IsVisible(bool* notWhollyInside = nullptr) const;

    float centreX = 0.0f, centreY = 0.0f, centreZ = 0.0f;
    float halfX = 0.0f, halfY = 0.0f, halfZ = 0.0f;
};
