#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/base_object.h"
#include "foundation/rect.h"
#include "platform/device3d.h"
#include "render/renderer_trace.h"

class FontPicture;
class HandleList;
class Picture;
class QueuedText;

// A transform as four rows: the X axis, the Y axis, the Z axis and the origin.
// A point p goes to c = px X + py Y + pz Z + O.
class Matrix4 : public BaseObject {
public:
    Matrix4() = default;
    Matrix4(const Matrix4&) = default;
    Matrix4& operator=(const Matrix4&) = default;

    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

using TexturedScreenVertex = platform::TexturedVertex;
using ColouredScreenVertex = platform::ColouredVertex;

struct LightColour {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
};

// One primitive in clip space: x = c0, y = c1 (scaled in place), z, w, u, v.
// A triangle clipped by all six planes has at most 9 vertices, a
// quadrilateral 10.
struct ClipPolygon {
    static constexpr int kCapacity = 12;
    int32_t count = 0;
    float v[kCapacity][6] = {};
};

// One queued translucent record, made for the far-to-near sort: the key is
// the sum of the record's first three screen depths; a textured record
// carries the alpha it was queued with.
class TranslucentNode : public BaseObject {
public:
    float key = 0.0f;
    const uint8_t* record = nullptr;
    uint8_t alpha = 255;
};

// The one object through which everything in 3D mode is drawn: matrix stack,
// projection, clipping and the two roads of primitives to the 3D device.
class Renderer : public BaseObject {
public:
    static constexpr int kMatrixStackDepth = 100;
    static constexpr int kBatchTriangles = 20;
    static constexpr size_t kDeferredBufferBytes = 818620;
    static constexpr size_t kAlphaListBytes = 10000;
    static constexpr int kPickSize = 7;

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The main device and its target stay owned by the display. flip ends a
    // frame (the display's page flip); its result is EndRenderFrame's.
    bool Initialise(platform::Device3D* device, std::function<int()> flip = {});
    bool IsSetUp() const { return setUpDone_; }

    // Transforms of the current matrix; angles in degrees.
    void LoadIdentity();
    void PushMatrix();
    void PopMatrix();
    void Translate(float x, float y, float z);
    void TranslateY(float y) { Translate(0, y, 0); }
    void TranslateZ(float z) { Translate(0, 0, z); }
    void TranslateXY(float x, float y) { Translate(x, y, 0); }
    void TranslateXZ(float x, float z) { Translate(x, 0, z); }
    void TranslateYZ(float y, float z) { Translate(0, y, z); }
    void Scale(float sx, float sy, float sz);
    void ScaleX(float s);
    void ScaleZ(float s);
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void RotateXThenY(float a, float b);
    void RotateYThenX(float a, float b);
    void RotateZThenX(float a, float b);
    void RotateYThenZ(float a, float b);
    void Mirror(bool x, bool y, bool z);
    void LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY, float upZ);
    void InvertCameraMatrix();
    const Matrix4& CurrentMatrix() const { return *current_; }
    const Matrix4& InverseCameraMatrix() const { return inverseCamera_; }

    // View.
    void SetViewport(int left, int top, int width, int height);
    void SetPerspective(int left, int top, int width, int height, float fov, float nearDistance, float farDistance);
    bool ProjectToScreen(float& x, float& y, float z, bool clamp) const;
    int ClassifyBox(float cx, float cy, float cz, float hx, float hy, float hz) const;
    void TransformToCamera(float& x, float& y, float& z) const;

    // Drawing state.
    void SetColour(float r, float g, float b);
    void SetAlpha(float a);
    bool IsTranslucent() const { return (colour_ >> 24) < 255; }
    uint32_t Colour() const { return colour_; }
    // Binds the picture's texture; nothing for null or the picture bound already.
    void SetTexture(const Picture* picture);
    const Picture* BoundPicture() const { return boundPicture_; }
    const platform::Texture* BoundTexture() const { return boundTexture_; }
    void SwapLightColour(const LightColour* newColour, LightColour* oldColour);
    void SetLightLevel(float v);
    void GetLightColour(LightColour& out) const { out = light_; }
    void SetBackFaceCulling(bool on)
    {
        if (trace_)
            Trace(TraceOp::kBackFace, on);
        backFaceRequested_ = on;
        backFaceTest_ = on && !allFaces_;
    }
    bool BackFaceCulling() const { return backFaceRequested_; }
    // Tools and tests: the back-face test passes every face while set.
    void ForceAllFaces(bool on)
    {
        allFaces_ = on;
        backFaceTest_ = backFaceRequested_ && !on;
    }
    void SetClip(bool on)
    {
        if (trace_)
            Trace(TraceOp::kNearPlane, on);
        clip_ = on;
    }
    bool Clip() const { return clip_; }
    void SetWindingSense(bool on)
    {
        if (trace_)
            Trace(TraceOp::kWindingSense, on);
        windingSense_ = on;
    }
    bool WindingSense() const { return windingSense_; }
    // Null in the game; tools and tests see every model-drawing call through it.
    void SetTrace(RendererTrace* trace) { trace_ = trace; }
    RendererTrace* Trace() const { return trace_; }
    void DisableDepthWrite(bool disable);
    bool EnableFog(bool on);
    void SetFogColour(float first, float second, float third);
    void SetFogRange(float start, float end);
    void ResetScreenBounds();
    void TakeScreenBounds(Rect& out);

    // Frame.
    bool BeginRenderFrame();
    int EndRenderFrame();

    // Drawing in model space through the current matrix; positions hold three
    // floats per vertex, UVs two. A strip or fan of n triangles has n + 2
    // vertices; force sends it through the per-triangle path.
    void DrawTriangleStrip(bool force, int n, const float* positions, const float* uvs);
    void DrawTriangleFan(bool force, int n, const float* positions, const float* uvs);
    void DrawFlatTriangleStrip(bool force, int n, const float* positions);
    void DrawFlatTriangleFan(bool force, int n, const float* positions);
    void DrawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1, float v1,
                              float x2, float y2, float z2, float u2, float v2);
    void DrawTexturedTriangleFromArrays(const float* positions, const float* uvs);
    void DrawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1, float v1, float x2,
                          float y2, float z2, float u2, float v2, float x3, float y3, float z3, float u3, float v3);
    void DrawTexturedQuadFromArrays(const float* positions, const float* uvs);
    void DrawFlatTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2);
    void DrawFlatTriangleFromArray(const float* positions);
    void DrawFlatQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                      float z3);

    // The per-triangle path.
    bool SetUpTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2);
    bool SetUpQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                   float z3);
    void DrawClippedTriangle();
    bool ClipTriangle();
    const ClipPolygon& Polygon() const { return polygon_; }
    void SubmitColouredTriangle();
    void SubmitColouredPolygon(int count, platform::PrimitiveType type, const ColouredScreenVertex* vertices);
    void SubmitTexturedTriangle();
    void SubmitTexturedPolygon(int count, platform::PrimitiveType type, const TexturedScreenVertex* vertices);

    // The translucency queue: polygons deferred to the end of the frame.
    // A record is a 32-bit primitive type, a 32-bit picture reference (0 for
    // a coloured polygon), a 32-bit vertex count and the screen vertices.
    static constexpr size_t kDeferredHeaderBytes = 12;
    size_t DeferredBytes() const { return deferredEnd_; }
    const uint8_t* DeferredBuffer() const { return deferred_.get(); }
    // A new owning list of TranslucentNode, far ones first.
    HandleList* SortTranslucent(const uint8_t* start, const uint8_t* end);
    void DrawTranslucentNode(const TranslucentNode& node);

    // Picking: mode 0 off, 1 identifier pass, 2 locating pass. Identifiers
    // count polygons from 1; objects of earlier groups win over later ones.
    static constexpr int kMaxPickGroups = 99;
    void BeginPicking(int32_t mouseX, int32_t mouseY, int32_t width, int32_t height, float fov, float nearDistance,
                      float farDistance);
    void EndPickGroup();
    void ReadPickResult();
    void LocatePickHit();
    void EndPicking();
    bool GetPickPoint(float& x, float& y, float& z) const;
    void AimPickView();
    int PickMode() const { return pickMode_; }
    uint32_t FoundIdentifier() const { return foundIdentifier_; }
    bool ObjectHit() const { return objectHit_; }
    void ClearObjectHit() { objectHit_ = false; }
    float PickAimX() const { return pickAimX_; }
    float PickAimY() const { return pickAimY_; }
    int32_t PickGroupCount() const { return pickGroupCount_; }
    platform::Surface32& PickSurface() { return pickColour_; }
    platform::Device3D& PickDevice() { return pickDevice_; }

    // The back buffer that text and the cursor are copied onto; its format is
    // the screen's. Screen shapes take colours in that format.
    void SetScreen(platform::Surface16* backBuffer) { screen_ = backBuffer; }
    bool ClipScreenRect(Rect& rect, uint16_t colour, ColouredScreenVertex out[4]) const;
    void FillScreenRect(const Rect& rect, uint16_t colour);
    void FrameScreenRect(const Rect& rect, uint16_t colour);
    void DrawScreenLine(float x1, float y1, float x2, float y2, uint16_t colour, float width);

    // Text in the three bitmap fonts (Windows-1252): queued while a frame is
    // drawn and copied over the opaque scene at its end, under the
    // translucent polygons. Alignment 0 centres the text on x, 1 ends it at
    // x, anything else starts it there; y is the reference line.
    static constexpr int kFontCount = 3;
    void LoadFont(int n);
    const FontPicture* Font(int n) const { return n >= 0 && n < kFontCount ? fonts_[n] : nullptr; }
    int32_t TextWidth(std::string_view text, int font) const;
    void DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue);
    void DrawQueuedText();
    int32_t QueuedTextCount() const;

    // The drawn mouse cursor, when the application draws its own in 3D mode.
    static constexpr int32_t kCursorPicture = 30010;
    void LoadCursorPicture(bool ownCursor);
    const Picture* CursorPicture() const { return cursorPicture_; }
    void DrawCursor(int32_t x, int32_t y);
    void ShowCursor(bool show);
    bool CursorHidden() const { return cursorHidden_; }

    bool DeviceSortsTranslucency() const { return deviceSortsTranslucency_; }
    int MaxTextureSize() const { return maxTextureSize_; }
    // The device's limit; tests stand in for smaller devices.
    void SetMaxTextureSize(int32_t size) { maxTextureSize_ = size; }

    // Textures are loaded reduced by this many steps (0 to 3 from the video
    // memory, more once texture memory ran out).
    int32_t TextureReduction() const { return textureReduction_; }
    void SetTextureReduction(int32_t level) { textureReduction_ = level; }
    bool TexturesExhausted() const { return texturesExhausted_; }
    void MarkTexturesExhausted() { texturesExhausted_ = true; }
    // Whether texture memory ran out since the last call; if so the reduction
    // level goes up by one (returned in reduction). The flag is cleared.
    bool TakeTextureShortage(int32_t& reduction);
    // Textures get mip-map levels only while both requests stand; nothing
    // makes them stand, so textures are never mip-mapped.
    bool MipmapsRequested() const { return mipmapRequest_[0] && mipmapRequest_[1]; }
    void DisableMipmapRequest() { mipmapRequest_[0] = false; }
    void DisableMipmapTextures() { mipmapRequest_[1] = false; }

    // Projection values, for tests and the pick passes.
    float ScaleX() const { return sx_; }
    float ScaleY() const { return sy_; }
    float DepthScale() const { return fz_; }
    float DepthOffset() const { return fo_; }

private:
    void Trace(TraceOp op, bool flag = false, int n = 0, const float* values = nullptr, int count = 0,
               const float* positions = nullptr, const float* uvs = nullptr, const Picture* picture = nullptr) const;
    void Transform(float px, float py, float pz, float* out) const;  // c0, c1, w = -c2
    void SetVertexColours();
    void WidenBounds(float x, float y);
    void DisableTextureStage();
    void PrepareVertex(int i, const float* p);
    void DrawStripOrFan(bool fan, bool textured, bool force, int n, const float* positions, const float* uvs);
    void DrawBatches(bool fan, bool textured, int n, const float* positions, const float* uvs);
    bool WhollyInView(int count, const float* positions);
    bool Defer(int count, bool textured, const void* vertices);
    void DrawTranslucentQueue();
    uint32_t ScreenColour(uint16_t pixel) const;
    uint16_t PackScreenColour(uint8_t red, uint8_t green, uint8_t blue) const;
    int32_t ScreenWidth() const;
    int32_t ScreenHeight() const;
    void DrawTextNow(const QueuedText& text);
    void LoadFontsAndCursor();
    void ReleaseTextAndCursor();
    void DrawAtOnce(int count, const ColouredScreenVertex* vertices);
    void DrawAtOnce(int count, const TexturedScreenVertex* vertices);

    platform::Device3D* device_ = nullptr;
    std::function<int()> flip_;
    platform::Surface32 pickColour_;
    platform::Device3D pickDevice_;

    uint32_t colour_ = 0xFFFFFFFF;
    ColouredScreenVertex coloured_[ClipPolygon::kCapacity] = {};
    TexturedScreenVertex textured_[ClipPolygon::kCapacity] = {};
    bool mipmapRequest_[2] = {false, false};
    bool setUpDone_ = false;
    bool deviceSortsTranslucency_ = false;
    bool tableFog_ = false;
    int32_t textureReduction_ = 0;
    bool texturesExhausted_ = false;
    LightColour light_;
    float centreX_ = 0, centreY_ = 0, halfWidth_ = 0, halfHeight_ = 0;
    float fz_ = 1, fo_ = 0;
    float sx_ = 1, sy_ = 1;
    Matrix4* current_ = nullptr;
    Matrix4 inverseCamera_;
    Matrix4 stack_[kMatrixStackDepth];
    bool texturedDrawing_ = false;
    bool backFaceTest_ = true;
    bool backFaceRequested_ = true;
    bool allFaces_ = false;
    RendererTrace* trace_ = nullptr;
    bool clip_ = true;
    bool windingSense_ = true;
    bool trackBounds_ = false;
    float minX_ = 0, minY_ = 0, maxY_ = 0, maxX_ = 0;
    ClipPolygon polygon_;
    ClipPolygon scratch_;
    int32_t pickMode_ = 0;
    uint32_t pickCounter_ = 0;
    uint32_t foundIdentifier_ = 0;
    bool objectHit_ = false;
    bool hitPointValid_ = false;
    float hitPoint_[3] = {};
    bool depthWriteDisabled_ = false;
    float fixedDepth_;
    float fixedPickDepth_;
    const Picture* boundPicture_ = nullptr;
    const platform::Texture* boundTexture_ = nullptr;
    bool translucencyPass_ = false;
    std::unique_ptr<uint8_t[]> deferred_;
    size_t deferredEnd_ = 0;
    int32_t maxTextureSize_ = 256;
    std::unique_ptr<uint8_t[]> alphaList_;
    size_t alphaEnd_ = 0;
    // The picture of each textured record, beside its alpha byte.
    std::unique_ptr<const Picture*[]> deferredPictures_;
    float pickAimX_ = 0.0f, pickAimY_ = 0.0f;
    uint32_t pickGroupEnds_[kMaxPickGroups] = {};
    int32_t pickGroupCount_ = 0;
    platform::Surface16* screen_ = nullptr;
    FontPicture* fonts_[kFontCount] = {};
    bool fontListed_[kFontCount] = {};
    HandleList* textQueue_ = nullptr;
    bool drawingText_ = false;
    platform::Surface16 textScratch_;
    Picture* cursorPicture_ = nullptr;
    bool cursorListed_ = false;
    bool cursorHidden_ = false;
    TexturedScreenVertex batch_[kBatchTriangles + 2] = {};
    ColouredScreenVertex batchColoured_[kBatchTriangles + 2] = {};
};

// Null until a 3D device exists.
extern Renderer* gRenderer;
