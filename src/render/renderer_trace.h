#pragma once
#include <cstdint>

class Picture;

// What a traced Renderer entry point was.
enum class TraceOp : uint8_t {
    kBackFace,       // flag: test on
    kWindingSense,   // flag: sense set
    kNearPlane,      // flag: near-plane test on
    kTexture,        // picture, recorded even when nothing is bound
    kColour,         // values 0..2
    kPush,
    kPop,
    kTranslate,      // values 0..2
    kScale,          // values 0..2 (ScaleX and ScaleZ give 1 on the other axes)
    kRotateX,        // value 0, degrees
    kRotateY,
    kRotateZ,
    kMirror,         // values 0..2: 1 for each negated axis
    kStrip,          // flag: clip; n triangles; positions, uvs
    kFan,
    kFlatStrip,      // positions only
    kFlatFan,
    kArrayTriangle,  // positions, uvs (3 vertices)
    kArrayQuad,      // positions, uvs (4 vertices)
    kTriangle,       // values: x, y, z, u, v per corner
    kQuad,           // values: x, y, z, u, v per corner
    kFlatTriangle,   // values: x, y, z per corner
    kFlatQuad,       // values: x, y, z per corner
};

struct TraceCall {
    TraceOp op = TraceOp::kPush;
    bool flag = false;
    int32_t n = 0;
    float values[20] = {};
    const float* positions = nullptr;  // valid during Record only
    const float* uvs = nullptr;
    const Picture* picture = nullptr;
};

// Sees every call the model drawing makes on the Renderer, with its arguments.
// Tools and tests install one; the game never does.
class RendererTrace {
public:
    virtual ~RendererTrace() = default;
    virtual void Record(const TraceCall& call) = 0;
};
