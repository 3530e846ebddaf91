/*
 * Keeps the state a frame is drawn with: a stack of matrices, the view, the light, the current
 * colour and texture, and the queues for translucent work. Matrices act on row vectors, and
 * transform calls multiply in front of the current matrix, so the call made last acts on a point
 * first. Initialise comes first, then SetPerspective, which resets the matrix, then LookAt and the
 * model transforms; a frame runs from BeginRenderFrame to EndRenderFrame. While pickMode_ is not
 * zero, the setters of perspective, colour, alpha and texture leave their state alone.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/truncate.h"
#include "render/picture.h"

Renderer* gRenderer = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The fog switch outlives any one renderer: it is remembered from the
// program's start.
bool sFogEnabled = false;

int32_t ColourByte(float c)
{
    // Clamping first keeps the result within 0 to 255, so a channel cannot spill into its
    // neighbour when SetColour shifts it into place. The fraction is dropped: 0.5 gives 127.
    return TruncateToInt32(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

Renderer::Renderer()
{
    current_ = &stack_[0];
    // 0.99999, exactly the float with bits 0x3F7FFF58.
    uint32_t bits = 0x3F7FFF58u;
    std::memcpy(&fixedDepth_, &bits, sizeof fixedDepth_);
    fixedPickDepth_ = fixedDepth_;
    // Only what this frame queued is read back: the queue's memory is left
    // as it comes, and a renderer that queues nothing never touches it.
    deferred_ = std::make_unique_for_overwrite<uint8_t[]>(kDeferredBufferBytes);
    alphaList_ = std::make_unique_for_overwrite<uint8_t[]>(kAlphaListBytes);
    deferredPictures_ = std::make_unique_for_overwrite<const Picture*[]>(kAlphaListBytes);
    pickColour_.Resize(kPickSize, kPickSize);
    pickDevice_.SetTarget(&pickColour_);
}

Renderer::~Renderer()
{
    ReleaseTextAndCursor();
    // Another renderer may have been installed since; its pointer must survive this one's end.
    if (gRenderer == this)
        gRenderer = nullptr;
}

bool Renderer::Initialise(platform::Device3D* device, std::function<int()> flip)
{
    device_ = device;
    flip_ = std::move(flip);
    // SetAlpha and SetColour below return early in pick mode, so the mode has to be cleared before
    // they run.
    pickMode_ = 0;
    boundPicture_ = nullptr;
    boundTexture_ = nullptr;
    if (!device_)
        return false;
    setUpDone_ = true;
    colour_ = 0xFFFFFFFF;
    // The pick device draws flat, depth-tested identifiers.
    platform::DeviceState& pick = pickDevice_.State();
    pick = platform::DeviceState();
    pick.alphaTest = false;
    tableFog_ = device_->HasTableFog();
    maxTextureSize_ = std::max(device_->MaxTextureSize(), 256);
    deviceSortsTranslucency_ = device_->SortsTranslucency();
    LoadIdentity();
    SetAlpha(1.0f);
    SetColour(1.0f, 1.0f, 1.0f);
    LoadFontsAndCursor();
    return true;
}

// ---- Transforms ----

void Renderer::LoadIdentity() { *current_ = Matrix4(); }

// Does not test trace_, so callers must. The values are copied into the call, while positions, uvs
// and picture are passed on as plain pointers.
void Renderer::Trace(TraceOp op, bool flag, int n, const float* values, int count, const float* positions,
                     const float* uvs, const Picture* picture) const
{
    TraceCall call;
    call.op = op;
    call.flag = flag;
    call.n = n;
    for (int i = 0; i < count; ++i)
        call.values[i] = values[i];
    call.positions = positions;
    call.uvs = uvs;
    call.picture = picture;
    trace_->Record(call);
}

void Renderer::PushMatrix()
{
    if (trace_)
        Trace(TraceOp::kPush);
    // Callers keep pushes balanced; the last entry is reused rather than overrun.
    if (current_ + 1 < stack_ + kMatrixStackDepth) {
        // The new top starts as a copy, so later transforms build on the parent's and PopMatrix
        // gets the parent back untouched.
        current_[1] = *current_;
        ++current_;
    }
}

void Renderer::PopMatrix()
{
    if (trace_)
        Trace(TraceOp::kPop);
    if (current_ > stack_)
        --current_;
}

void Renderer::Translate(float x, float y, float z)
{
    if (trace_) {
        const float v[3] = {x, y, z};
        Trace(TraceOp::kTranslate, false, 0, v, 3);
    }
    float (*m)[4] = current_->m;
    // The offset runs along the current axes, not the outer ones: after Scale(2, 2, 2) on an
    // identity matrix, Translate(1, 0, 0) adds 2 to m[3][0]. Rows 0 to 2 are just read, so the sum
    // can be made in place.
    for (int k = 0; k < 4; ++k)
        m[3][k] += x * m[0][k] + y * m[1][k] + z * m[2][k];
}

void Renderer::Scale(float sx, float sy, float sz)
{
    if (trace_) {
        const float v[3] = {sx, sy, sz};
        Trace(TraceOp::kScale, false, 0, v, 3);
    }
    // Row 3, the translation, is left out, so scaling happens about the current origin.
    for (int k = 0; k < 3; ++k) {
        current_->m[0][k] *= sx;
        current_->m[1][k] *= sy;
        current_->m[2][k] *= sz;
    }
}

void Renderer::ScaleX(float s)
{
    if (trace_) {
        const float v[3] = {s, 1.0f, 1.0f};
        Trace(TraceOp::kScale, false, 0, v, 3);
    }
    for (int k = 0; k < 3; ++k)
        current_->m[0][k] *= s;
}

void Renderer::ScaleZ(float s)
{
    if (trace_) {
        const float v[3] = {1.0f, 1.0f, s};
        Trace(TraceOp::kScale, false, 0, v, 3);
    }
    for (int k = 0; k < 3; ++k)
        current_->m[2][k] *= s;
}

void Renderer::RotateX(float a)
{
    if (trace_)
        Trace(TraceOp::kRotateX, false, 0, &a, 1);
    // Angles are in degrees. At 90 on an identity matrix row 1 becomes (0, 0, 1) and row 2 (0, -1,
    // 0), so a point on +y turns to +z. Both old values are read before either row is written.
    const float r = a * kDegreesToRadians;
    const float c = std::cos(r), s = std::sin(r);
    float (*m)[4] = current_->m;
    for (int k = 0; k < 3; ++k) {
        const float y = m[1][k], z = m[2][k];
        m[1][k] = c * y + s * z;
        m[2][k] = c * z - s * y;
    }
}

void Renderer::RotateY(float a)
{
    if (trace_)
        Trace(TraceOp::kRotateY, false, 0, &a, 1);
    // The signs are the reverse of those in RotateX and RotateZ: at 90 degrees a point on +z turns
    // to +x, and one on +x to -z.
    const float r = a * kDegreesToRadians;
    const float c = std::cos(r), s = std::sin(r);
    float (*m)[4] = current_->m;
    for (int k = 0; k < 3; ++k) {
        const float x = m[0][k], z = m[2][k];
        m[0][k] = c * x - s * z;
        m[2][k] = c * z + s * x;
    }
}

void Renderer::RotateZ(float a)
{
    if (trace_)
        Trace(TraceOp::kRotateZ, false, 0, &a, 1);
    const float r = a * kDegreesToRadians;
    const float c = std::cos(r), s = std::sin(r);
    float (*m)[4] = current_->m;
    for (int k = 0; k < 3; ++k) {
        const float x = m[0][k], y = m[1][k];
        m[0][k] = c * x + s * y;
        m[1][k] = c * y - s * x;
    }
}

void Renderer::RotateXThenY(float a, float b)
{
    // The names give the order of the calls. A point meets them the other way round: it is turned
    // about Y first, then about X.
    RotateX(a);
    RotateY(b);
}

void Renderer::RotateYThenX(float a, float b)
{
    RotateY(a);
    RotateX(b);
}

void Renderer::RotateZThenX(float a, float b)
{
    RotateZ(a);
    RotateX(b);
}

void Renderer::RotateYThenZ(float a, float b)
{
    RotateY(a);
    RotateZ(b);
}

void Renderer::Mirror(bool x, bool y, bool z)
{
    const bool flags[3] = {x, y, z};
    if (trace_) {
        const float v[3] = {x ? 1.0f : 0.0f, y ? 1.0f : 0.0f, z ? 1.0f : 0.0f};
        Trace(TraceOp::kMirror, false, 0, v, 3);
    }
    // Negating a row flips that axis for points transformed afterwards. An odd number of flipped
    // axes also reverses the winding of triangles.
    for (int axis = 0; axis < 3; ++axis) {
        if (flags[axis]) {
            for (int k = 0; k < 3; ++k)
                current_->m[axis][k] = -current_->m[axis][k];
        }
    }
}

void Renderer::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY, float upZ)
{
    auto normalise = [](float v[3]) {
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0f) {
            v[0] /= len;
            v[1] /= len;
            v[2] /= len;
        }
    };
    // d points from the target back to the eye, so the camera looks along its own negative z. r is
    // up x d and u is d x r. The up vector must not be parallel to d, or r and u come out as zero
    // and the matrix collapses.
    float d[3] = {eyeX - targetX, eyeY - targetY, eyeZ - targetZ};
    normalise(d);
    float r[3] = {upY * d[2] - upZ * d[1], upZ * d[0] - upX * d[2], upX * d[1] - upY * d[0]};
    normalise(r);
    const float u[3] = {d[1] * r[2] - d[2] * r[1], d[2] * r[0] - d[0] * r[2], d[0] * r[1] - d[1] * r[0]};
    float (*m)[4] = current_->m;
    for (int k = 0; k < 4; ++k) {
        const float x = m[0][k], y = m[1][k], z = m[2][k];
        m[0][k] = r[0] * x + u[0] * y + d[0] * z;
        m[1][k] = r[1] * x + u[1] * y + d[1] * z;
        m[2][k] = r[2] * x + u[2] * y + d[2] * z;
    }
    // Multiplied in last, so it acts on points first and brings the eye to the origin before the
    // turn. With the eye at (0, 0, 5) looking at the origin, the origin lands at z = -5.
    Translate(-eyeX, -eyeY, -eyeZ);
    InvertCameraMatrix();
}

// Gauss-Jordan elimination: the row steps that reduce the copy a to the identity turn b from the
// identity into the inverse. Row 3 is not divided by a pivot, which relies on the last column
// being (0, 0, 0, 1), as the transform calls here keep it.
void Renderer::InvertCameraMatrix()
{
    Matrix4 a = *current_;
    Matrix4& b = inverseCamera_;
    b = Matrix4();
    auto swapRows = [](Matrix4& m, int i, int j) {
        for (int k = 0; k < 4; ++k)
            std::swap(m.m[i][k], m.m[j][k]);
    };
    for (int col = 0; col < 3; ++col) {
        if (a.m[col][col] == 0.0f) {
            for (int row = col + 1; row < 4; ++row) {
                if (a.m[row][col] != 0.0f) {
                    swapRows(a, col, row);
                    swapRows(b, col, row);
                    break;
                }
            }
        }
        // Taken out before the division, because the loop overwrites a.m[col][col] on its way
        // along the row.
        const float pivot = a.m[col][col];
        if (pivot == 0.0f)
            continue;  // singular: leave what we have
        for (int k = 0; k < 4; ++k) {
            a.m[col][k] /= pivot;
            b.m[col][k] /= pivot;
        }
        for (int row = col + 1; row < 4; ++row) {
            const float f = a.m[row][col];
            for (int k = 0; k < 4; ++k) {
                a.m[row][k] -= f * a.m[col][k];
                b.m[row][k] -= f * b.m[col][k];
            }
        }
    }
    // Below the diagonal a is now clear; this pass works upwards from the last column to clear
    // what remains above it.
    for (int col = 3; col > 0; --col) {
        for (int row = col - 1; row >= 0; --row) {
            const float f = a.m[row][col];
            for (int k = 0; k < 4; ++k) {
                a.m[row][k] -= f * a.m[col][k];
                b.m[row][k] -= f * b.m[col][k];
            }
        }
    }
}

void Renderer::Transform(float px, float py, float pz, float* out) const
{
    const float (*m)[4] = current_->m;
    out[0] = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
    out[1] = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
    // The sign is turned so that points in front of the camera get a positive depth;
    // ProjectToScreen works with the unturned value, where they are negative.
    out[2] = -(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2]);
}

// ---- View ----

void Renderer::SetViewport(int left, int top, int width, int height)
{
    centreX_ = static_cast<float>(left) + static_cast<float>(width) * 0.5f;
    centreY_ = static_cast<float>(top) + static_cast<float>(height) * 0.5f;
    halfWidth_ = static_cast<float>(width) * 0.5f;
    halfHeight_ = static_cast<float>(height) * 0.5f;
}

void Renderer::SetPerspective(int left, int top, int width, int height, float fov, float nearDistance, float farDistance)
{
    if (pickMode_ != 0)
        return;
    SetViewport(left, top, width, height);
    // Keeps the divisions below defined: the near distance stays above zero and the far one beyond
    // it. Near 5 with far 5 becomes 5 and 10.
    if (nearDistance < 1e-07f)
        nearDistance = 1e-07f;
    if (farDistance <= nearDistance)
        farDistance = 2.0f * nearDistance;
    if (fov > 179.9f)
        fov = 179.9f;
    // The factor is half a degree in radians, so t is the tangent of half the angle. The angle
    // spans the width: 90 degrees on a 640 by 480 view gives t = 1, sx_ = 1 and sy_ = 1.333.
    const float c = std::cos(fov * 0.00872664626f);
    const float t = std::sqrt(1.0f / (c * c) - 1.0f);
    // Chosen so that fz_ + fo_ / z is 0 at the near distance and 1 at the far one. Near 1 and far
    // 101 give 1.01 and -1.01.
    fz_ = farDistance / (farDistance - nearDistance);
    fo_ = -nearDistance * fz_;
    sx_ = 1.0f / t;
    sy_ = 1.0f / (t * halfHeight_ / halfWidth_);
    // Discards the current matrix, so the camera and model transforms have to follow this call.
    LoadIdentity();
}

bool Renderer::ProjectToScreen(float& x, float& y, float z, bool clamp) const
{
    const float (*m)[4] = current_->m;
    const float c0 = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const float c1 = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const float c2 = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    if (c2 == 0.0f) {
        x = 0.0f;
        y = 0.0f;
    } else {
        // c2 is negative in front of the camera, hence the opposite signs: right goes to larger x,
        // up to smaller y. With 90 degrees on a 640 by 480 view at 0, 0, camera point (1, 0, -2)
        // lands at x = 320 + 160 = 480, y = 240.
        x = centreX_ - halfWidth_ * (c0 * sx_) / c2;
        y = centreY_ + halfHeight_ * (c1 * sy_) / c2;
    }
    const float left = centreX_ - halfWidth_, right = centreX_ + halfWidth_;
    const float top = centreY_ - halfHeight_, bottom = centreY_ + halfHeight_;
    // Judged before clamping, which would otherwise make outside points look inside. Points behind
    // the camera also get coordinates, so the sign of c2 has to be tested too.
    const bool inside = c2 < 0.0f && x >= left && x <= right && y >= top && y <= bottom;
    if (clamp) {
        x = std::clamp(x, left, right);
        y = std::clamp(y, top, bottom);
    }
    return inside;
}

void Renderer::TransformToCamera(float& x, float& y, float& z) const
{
    float c[3];
    Transform(x, y, z, c);
    x = c[0];
    y = c[1];
    z = c[2];
}

// ---- Drawing state ----

void Renderer::SetVertexColours()
{
    for (ColouredScreenVertex& v : coloured_)
        v.colour = colour_;
}

void Renderer::DisableTextureStage()
{
    if (device_)
        device_->State().texture = nullptr;
    // Both are forgotten together with the device's texture; otherwise SetTexture would take the
    // same picture for still bound and skip it.
    boundPicture_ = nullptr;
    boundTexture_ = nullptr;
}

void Renderer::SetColour(float r, float g, float b)
{
    if (trace_) {
        const float v[3] = {r, g, b};
        Trace(TraceOp::kColour, false, 0, v, 3);
    }
    if (pickMode_ != 0)
        return;
    // A plain colour drops the bound texture, so a tinted texture needs SetColour before
    // SetTexture. SetAlpha leaves the texture bound.
    if (boundPicture_)
        DisableTextureStage();
    const uint32_t red = static_cast<uint32_t>(ColourByte(r * light_.red));
    const uint32_t green = static_cast<uint32_t>(ColourByte(g * light_.green));
    const uint32_t blue = static_cast<uint32_t>(ColourByte(b * light_.blue));
    // The alpha byte is kept, as SetAlpha owns it. Red 1.0 under a light of 0.5 is stored as 127.
    colour_ = (colour_ & 0xFF000000u) | red << 16 | green << 8 | blue;
    SetVertexColours();
}

void Renderer::SetAlpha(float a)
{
    if (pickMode_ != 0)
        return;
    colour_ = (colour_ & 0x00FFFFFFu) | static_cast<uint32_t>(ColourByte(a)) << 24;
    SetVertexColours();
}

void Renderer::SetTexture(const Picture* picture)
{
    if (trace_)
        Trace(TraceOp::kTexture, false, 0, nullptr, 0, nullptr, nullptr, picture);
    // A null picture leaves the present texture bound; it does not switch texturing off.
    if (pickMode_ != 0 || !picture || picture == boundPicture_)
        return;
    const platform::Texture* texture = picture->TextureHandle();
    if (device_) {
        platform::DeviceState& s = device_->State();
        s.texture = texture;
        // Set just on the step from untextured to textured, which is why EndRenderFrame clears
        // boundPicture_ before its translucent pass.
        if (!boundPicture_)
            s.modulateFactorAlpha = translucencyPass_;
    }
    boundPicture_ = picture;
    boundTexture_ = texture;
}

bool Renderer::TakeTextureShortage(int32_t& reduction)
{
    const bool exhausted = texturesExhausted_;
    // One shortage raises the reduction by one step and is then cleared: from 1 the call gives 2
    // and true, and the next one 2 and false unless textures ran out again.
    if (exhausted)
        ++textureReduction_;
    reduction = textureReduction_;
    texturesExhausted_ = false;
    return exhausted;
}

void Renderer::SwapLightColour(const LightColour* newColour, LightColour* oldColour)
{
    // Either pointer may be null, to set or to read alone. colour_ is not recomputed, so a new
    // light shows from the next SetColour on.
    if (oldColour)
        *oldColour = light_;
    if (newColour)
        light_ = *newColour;
}

void Renderer::SetLightLevel(float v) { light_ = {v, v, v}; }

void Renderer::DisableDepthWrite(bool disable)
{
    depthWriteDisabled_ = disable;
    if (device_)
        device_->State().depthWrite = !disable;
}

bool Renderer::EnableFog(bool on)
{
    // The former setting is returned so that a caller can put it back afterwards.
    const bool previous = sFogEnabled;
    if (on == previous)
        return previous;
    sFogEnabled = on;
    if (tableFog_ && device_)
        device_->State().fog = on;
    return previous;
}

void Renderer::SetFogColour(float first, float second, float third)
{
    // The first value goes to the lowest byte and the third to bits 16 to 23, so (1, 0, 0) gives
    // 0x0000FF. Values are masked, not clamped: 2.0 becomes 510 and then 254.
    const uint32_t colour = (static_cast<uint32_t>(TruncateToInt32(third * 255.0f)) & 0xFF) << 16 |
                            (static_cast<uint32_t>(TruncateToInt32(second * 255.0f)) & 0xFF) << 8 |
                            (static_cast<uint32_t>(TruncateToInt32(first * 255.0f)) & 0xFF);
    if (device_)
        device_->State().fogColour = colour;
}

void Renderer::SetFogRange(float start, float end)
{
    if (device_) {
        device_->State().fogStart = start;
        device_->State().fogEnd = end;
    }
}

void Renderer::ResetScreenBounds()
{
    if (pickMode_ != 0)
        return;
    // The limits start inside out, so the first point widened in sets all four. If none comes,
    // left stays greater than right.
    trackBounds_ = true;
    minX_ = 999999.0f;
    minY_ = 999999.0f;
    maxX_ = -999999.0f;
    maxY_ = -999999.0f;
}

void Renderer::TakeScreenBounds(Rect& out)
{
    out.left = TruncateToInt32(minX_);
    out.top = TruncateToInt32(minY_);
    out.right = TruncateToInt32(maxX_);
    out.bottom = TruncateToInt32(maxY_);
    trackBounds_ = false;
}

void Renderer::WidenBounds(float x, float y)
{
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

// ---- Frame ----

bool Renderer::BeginRenderFrame()
{
    // The queues are emptied before the device test, so nothing queued earlier carries over even
    // when there is no device.
    deferredEnd_ = 0;
    alphaEnd_ = 0;
    boundPicture_ = nullptr;
    boundTexture_ = nullptr;
    if (!device_)
        return false;
    // Only depth: the colour buffer keeps the frame before last.
    device_->ClearDepth(0xFFFF);
    platform::DeviceState& s = device_->State();
    s.texture = nullptr;
    s.modulateFactorAlpha = false;
    device_->BeginFrame();
    return true;
}

int Renderer::EndRenderFrame()
{
    DrawQueuedText();
    if (deferredEnd_ > 0 && device_) {
        // Resets the colour to white under the current light and, outside pick mode, unbinds the
        // last texture before the queue is drawn.
        SetColour(1.0f, 1.0f, 1.0f);
        platform::DeviceState& s = device_->State();
        const bool blend = s.alphaBlend;
        s.alphaBlend = true;
        translucencyPass_ = true;
        // With nothing bound, the first SetTexture of this pass takes the translucent setting into
        // modulateFactorAlpha; a picture left bound would keep the old one.
        boundPicture_ = nullptr;
        boundTexture_ = nullptr;
        DrawTranslucentQueue();
        s.alphaBlend = blend;
        translucencyPass_ = false;
    }
    if (device_)
        device_->EndFrame();
    // Runs after EndFrame, and also without a device. The result is the callback's own, or 0 when
    // none was given.
    return flip_ ? flip_() : 0;
}
