#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface.h"

namespace platform {

// Pre-transformed vertices: x, y in pixels (pixel centres at integer
// coordinates), z the screen depth in 0..1, rhw = 1 / eye depth.
struct TexturedVertex {
    float x, y, z, rhw, u, v;
};
struct ColouredVertex {
    float x, y, z, rhw;
    uint32_t colour;  // ARGB
};
static_assert(sizeof(TexturedVertex) == 24 && sizeof(ColouredVertex) == 20);

enum class PrimitiveType : uint8_t { kTriangleList, kTriangleStrip, kTriangleFan };

// A 1-5-5-5 texture; a texel with bit 15 clear is transparent. Any size.
// Drawing still queued is finished before one is resized or goes away.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> texels;

    Texture() = default;
    Texture(const Texture&) = default;
    Texture(Texture&&) = default;
    Texture& operator=(const Texture&) = default;
    Texture& operator=(Texture&&) = default;
    ~Texture() { FinishPendingDrawing(); }

    void Resize(int w, int h)
    {
        FinishPendingDrawing();
        width = w;
        height = h;
        texels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    uint16_t& At(int x, int y) { return texels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// A 32-bit ARGB picture: the picking target.
struct Surface32 {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint32_t> pixels;

    void Resize(int w, int h)
    {
        width = w;
        height = h;
        pitch = w;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
};

enum class DepthFunction : uint8_t { kLessEqual, kAlways };
enum class TextureFilter : uint8_t { kPoint, kBilinear };

// The drawing state read by every draw call. The defaults are the states the
// game starts a device with; blending is off until the translucency pass.
struct DeviceState {
    bool depthEnable = true;  // off: no depth test and no depth write
    DepthFunction depthFunction = DepthFunction::kLessEqual;
    bool depthWrite = true;
    bool alphaBlend = false;  // source alpha over inverse source alpha
    bool alphaTest = true;    // a fragment passes when its alpha > alphaRef
    uint8_t alphaRef = 0;
    // Texture stage: null takes colour and alpha from the vertex; else colour
    // from the texel and alpha from its alpha bit, times the texture factor's
    // alpha when modulateFactorAlpha is set.
    const Texture* texture = nullptr;
    bool modulateFactorAlpha = false;
    uint32_t textureFactor = 0xFFFFFFFF;
    TextureFilter magFilter = TextureFilter::kPoint;
    // Used instead where texels are smaller than pixels, judged per triangle
    // from its areas on the screen and in the texture.
    TextureFilter minFilter = TextureFilter::kPoint;
    // Linear fog by eye depth (1 / rhw): full colour at fogStart, fog colour at fogEnd.
    bool fog = false;
    uint32_t fogColour = 0;  // 0xRRGGBB
    float fogStart = 0.0f;
    float fogEnd = 1.0f;

    bool operator==(const DeviceState&) const = default;
};

// Sees every draw call before it is rasterised; tests use it.
class DrawObserver {
public:
    virtual ~DrawObserver() = default;
    virtual void OnDraw(PrimitiveType type, const TexturedVertex* vertices, int count) = 0;
    virtual void OnDraw(PrimitiveType type, const ColouredVertex* vertices, int count) = 0;
};

// Our software 3D device: triangles of pre-transformed vertices into a 16-bit
// (or, for picking, 32-bit) target with its own 16-bit depth buffer. Top-left
// fill rule, flat shading, scissored to the target. Translucent polygons are
// blended in the order they arrive: the device does not sort them.
//
// Between BeginFrame and EndFrame, draw calls may be queued and drawn later by
// several threads, each taking horizontal bands of the target; every pixel
// sees the same writes in the same order as when drawn at once. Whatever
// reads or writes the target meanwhile calls FinishPendingDrawing first (the
// backend's surfaces, clears and depth rows do so themselves).
class Device3D {
public:
    Device3D();
    ~Device3D();
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    // Threads drawing bands: 0, the default, for one per core on targets of
    // display size (smaller ones are drawn at once); 1 for the calling thread
    // alone, which draws a frame on a display-sized target band after band
    // when it ends (or its queue fills), so that each band's rows stay in the
    // cache; more for that many on any target.
    void SetThreads(int threads);
    int Threads() const { return threads_; }
    void BeginFrame();
    // Draws what is queued; the frame goes on.
    void Finish();
    void EndFrame();

    // The target stays owned by the caller; the depth buffer follows its size.
    void SetTarget(Surface16* target);
    void SetTarget(Surface32* target);
    int Width() const { return width_; }
    int Height() const { return height_; }

    DeviceState& State() { return state_; }
    const DeviceState& State() const { return state_; }

    // The depth rows are cleared when first drawn into (by the band that
    // draws them, when drawing in bands), or when read.
    void ClearDepth(uint16_t value = 0xFFFF);
    void ClearColour(uint32_t argb);  // the whole target
    uint16_t* DepthRow(int y)
    {
        Finish();
        ClearPendingDepth(0, height_);
        return depth_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }

    void Draw(PrimitiveType type, const TexturedVertex* vertices, int count);
    void Draw(PrimitiveType type, const ColouredVertex* vertices, int count);

    bool SortsTranslucency() const { return false; }
    bool HasTableFog() const { return true; }
    int MaxTextureSize() const { return 2048; }

    void SetObserver(DrawObserver* observer) { observer_ = observer; }

    // Vertices are snapped to 1/16 pixel; farther than this outside the
    // target, triangles are clipped in screen space first.
    static constexpr int kGuardBand = 2048;
    // Frames on targets at least this tall are drawn in bands.
    static constexpr int kBandedHeight = 240;

private:
    struct Queue;
    // The pipeline of the last draw call and what it was prepared from: draw
    // calls in a row with the same state skip preparing it again.
    struct Prepared;
    void ResizeDepth(int width, int height);
    // Clears the rows first .. last - 1 still waiting for the last ClearDepth.
    void ClearPendingDepth(int first, int last);
    template <class Vertex>
    void DrawPrimitives(PrimitiveType type, const Vertex* vertices, int count);
    int BandThreads() const;
    void StartDrawing();

    DeviceState state_;
    Surface16* target16_ = nullptr;
    Surface32* target32_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint16_t> depth_;
    // Per row, whether it still waits for depthClear_; pendingRows_ counts them.
    std::vector<uint8_t> depthPending_;
    int pendingRows_ = 0;
    uint16_t depthClear_ = 0xFFFF;
    DrawObserver* observer_ = nullptr;
    int threads_ = 0;
    bool inFrame_ = false;
    bool pending_ = false;          // triangles queued or being drawn
    size_t batchTriangles_ = 512;   // queued triangles that start a batch
    std::unique_ptr<Queue> queue_;    // being filled
    std::unique_ptr<Queue> drawing_;  // handed to the workers
    std::unique_ptr<Prepared> prepared_;
};

}  // namespace platform
