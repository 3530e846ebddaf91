#include "platform/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/band_pool.h"
#include "platform/rasterizer.h"

namespace platform {

namespace {

// A vertex in screen-linear form for clipping: x, y, z, rhw, u * rhw, v * rhw.
struct LinearVertex {
    float c[6];
};

LinearVertex ToLinear(const raster::Vertex& v)
{
    return {{v.x, v.y, v.z, v.rhw, v.u * v.rhw, v.v * v.rhw}};
}

raster::Vertex FromLinear(const LinearVertex& l)
{
    return {l.c[0], l.c[1], l.c[2], l.c[3], l.c[4] / l.c[3], l.c[5] / l.c[3]};
}

bool Before(const LinearVertex& a, const LinearVertex& b)
{
    for (int k = 0; k < 6; ++k) {
        if (a.c[k] != b.c[k])
            return a.c[k] < b.c[k];
    }
    return false;
}

// Where edge s-e meets coordinate axis == bound. Computed from the edge's
// lesser end so that two triangles sharing the edge get the same point.
LinearVertex Intersect(const LinearVertex& s, const LinearVertex& e, int axis, float bound)
{
    const LinearVertex& a = Before(s, e) ? s : e;
    const LinearVertex& b = Before(s, e) ? e : s;
    const float t = (bound - a.c[axis]) / (b.c[axis] - a.c[axis]);
    LinearVertex r;
    for (int k = 0; k < 6; ++k)
        r.c[k] = a.c[k] + t * (b.c[k] - a.c[k]);
    r.c[axis] = bound;
    return r;
}

// Clips a convex polygon to one side of a line; returns the new count.
int ClipAgainst(const LinearVertex* in, int n, LinearVertex* out, int axis, float bound, bool keepBelow)
{
    auto inside = [&](const LinearVertex& v) { return keepBelow ? v.c[axis] <= bound : v.c[axis] >= bound; };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const LinearVertex& s = in[(i + n - 1) % n];
        const LinearVertex& e = in[i];
        const bool si = inside(s);
        const bool ei = inside(e);
        if (si != ei)
            out[m++] = Intersect(s, e, axis, bound);
        if (ei)
            out[m++] = e;
    }
    return m;
}

bool Finite(const raster::Vertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) && std::isfinite(v.v) &&
           std::isfinite(v.rhw) && v.rhw > 0.0f;
}

// Hands the triangle, clipped to the guard band when it reaches beyond it,
// to emit(a, b, c).
template <class Emit>
void DrawOne(const raster::Pipeline& p, const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c, Emit&& emit)
{
    // Vertices behind the eye or at infinity never reach the screen.
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    const float lo = -static_cast<float>(Device3D::kGuardBand);
    const float hiX = static_cast<float>(p.target.width + Device3D::kGuardBand);
    const float hiY = static_cast<float>(p.target.height + Device3D::kGuardBand);
    const float w = static_cast<float>(p.target.width);
    const float h = static_cast<float>(p.target.height);
    const raster::Vertex* v[3] = {&a, &b, &c};
    bool inGuard = true;
    bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
    for (const raster::Vertex* x : v) {
        inGuard = inGuard && x->x >= lo && x->x <= hiX && x->y >= lo && x->y <= hiY;
        allLeft = allLeft && x->x < -1.0f;
        allRight = allRight && x->x > w;
        allAbove = allAbove && x->y < -1.0f;
        allBelow = allBelow && x->y > h;
    }
    if (allLeft || allRight || allAbove || allBelow)
        return;
    if (inGuard) {
        emit(a, b, c);
        return;
    }
    LinearVertex poly[2][8] = {{ToLinear(a), ToLinear(b), ToLinear(c)}};
    int n = 3;
    int cur = 0;
    const struct {
        int axis;
        float bound;
        bool keepBelow;
    } planes[4] = {{0, lo, false}, {0, hiX, true}, {1, lo, false}, {1, hiY, true}};
    for (const auto& pl : planes) {
        n = ClipAgainst(poly[cur], n, poly[1 - cur], pl.axis, pl.bound, pl.keepBelow);
        cur = 1 - cur;
        if (n < 3)
            return;
    }
    const raster::Vertex first = FromLinear(poly[cur][0]);
    for (int i = 1; i + 1 < n; ++i) {
        const raster::Vertex v1 = FromLinear(poly[cur][i]);
        const raster::Vertex v2 = FromLinear(poly[cur][i + 1]);
        if (Finite(first) && Finite(v1) && Finite(v2))
            emit(first, v1, v2);
    }
}

// A depth row set to value. The usual clear value has two equal bytes, and
// memset fills many times faster than the element loop the compiler makes.
void FillDepthRow(uint16_t* z, int width, uint16_t value)
{
    if ((value & 0xFF) == (value >> 8))
        std::memset(z, value & 0xFF, static_cast<size_t>(width) * sizeof(uint16_t));
    else
        std::fill(z, z + width, value);
}

raster::Vertex Convert(const TexturedVertex& v) { return {v.x, v.y, v.z, v.rhw, v.u, v.v}; }
raster::Vertex Convert(const ColouredVertex& v) { return {v.x, v.y, v.z, v.rhw, 0.0f, 0.0f}; }

// The devices holding queued triangles.
std::vector<Device3D*>& PendingDevices()
{
    static std::vector<Device3D*> devices;
    return devices;
}

// Fewer rows than this per band cost more in repeated triangle set-up than
// they gain.
constexpr int kMinBandRows = 8;
// Bands per thread when drawing on several, so that threads finishing early take more.
constexpr int kBandsPerThread = 4;
// A band's colour and depth rows at most this size, so that they stay in a
// core's cache while its triangles are drawn: at display sizes the whole
// target is many times larger, and a triangle drawn into it at once finds
// its rows long gone from the cache.
constexpr size_t kBandBytes = 768 * 1024;
// Queued triangles handed to the workers when this many are waiting; the
// main thread queues the next ones while they draw. The first batches of a
// frame are smaller, so that the workers start early.
constexpr size_t kFirstBatchTriangles = 512;
constexpr size_t kBatchTriangles = 4096;
// How many of a band's triangles ahead are fetched into the cache.
constexpr size_t kPrefetchAhead = 8;

}  // namespace

void FinishPendingDrawing()
{
    std::vector<Device3D*>& devices = PendingDevices();
    while (!devices.empty())
        devices.back()->Finish();
}

// Triangles in submission order, each with the pipeline of its draw call,
// and per band the triangles that reach it.
struct Device3D::Queue final : BandPool::Job {
    struct Triangle {
        raster::Vertex v[3];
        uint32_t pipeline;
        uint32_t colour;  // flat ARGB
    };
    std::vector<raster::Pipeline> pipelines;
    std::vector<Triangle> triangles;
    std::vector<std::vector<uint32_t>> bins;
    int bandRows = 0;
    int height = 0;

    // The band of every row, so that binning divides nothing.
    std::vector<uint16_t> bandOfRow;
    // The device's depth rows waiting for their clear: each band clears its
    // own before drawing, so that no two threads write the same row.
    uint8_t* depthPending = nullptr;
    uint16_t* depth = nullptr;
    int width = 0;
    uint16_t depthClear = 0xFFFF;

    void ClearBandDepth(int rowBegin, int rowEnd)
    {
        for (int row = rowBegin; row < rowEnd; ++row) {
            if (depthPending[row] != 0) {
                depthPending[row] = 0;
                FillDepthRow(depth + static_cast<size_t>(row) * static_cast<size_t>(width), width, depthClear);
            }
        }
    }

    void Bin(uint32_t index, float top, float bottom)
    {
        // Rows a triangle may cover, widened against rounding.
        const int first = static_cast<int>(std::clamp(std::floor(top) - 1.0f, 0.0f, static_cast<float>(height - 1)));
        const int last = static_cast<int>(std::clamp(std::ceil(bottom) + 1.0f, 0.0f, static_cast<float>(height - 1)));
        const int lastBand = bandOfRow[static_cast<size_t>(last)];
        for (int b = bandOfRow[static_cast<size_t>(first)]; b <= lastBand; ++b)
            bins[static_cast<size_t>(b)].push_back(index);
    }

    void SetBands(int rows, int targetHeight)
    {
        if (bandRows == rows && height == targetHeight)
            return;
        bandRows = rows;
        height = targetHeight;
        bins.resize(static_cast<size_t>((height + bandRows - 1) / bandRows));
        bandOfRow.resize(static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            bandOfRow[static_cast<size_t>(row)] = static_cast<uint16_t>(row / bandRows);
    }

    void Do(int band) override
    {
        raster::Pipeline p;
        uint32_t current = UINT32_MAX;
        uint32_t colour = 0xFFFFFFFFu;
        const int rowBegin = band * bandRows;
        const int rowEnd = std::min(rowBegin + bandRows, height);
        const std::vector<uint32_t>& bin = bins[static_cast<size_t>(band)];
        if (depthPending != nullptr)
            ClearBandDepth(rowBegin, rowEnd);
        auto draw = [&p](const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c) { raster::DrawTriangle(p, a, b, c); };
        for (size_t i = 0; i < bin.size(); ++i) {
            // A band's triangles lie far apart in the queue, and were written
            // by another core.
            if (i + kPrefetchAhead < bin.size()) {
                const char* ahead = reinterpret_cast<const char*>(&triangles[bin[i + kPrefetchAhead]]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + sizeof(Triangle) - 1);
            }
            const Triangle& t = triangles[bin[i]];
            if (t.pipeline != current) {
                current = t.pipeline;
                p = pipelines[current];
                p.rowBegin = rowBegin;
                p.rowEnd = rowEnd;
                colour = 0xFFFFFFFFu;  // as Prepare leaves it
            }
            if (t.colour != colour) {
                colour = t.colour;
                raster::SetFlatColour(p, colour);
            }
            DrawOne(p, t.v[0], t.v[1], t.v[2], draw);
        }
    }

    void Clear()
    {
        pipelines.clear();
        triangles.clear();
        for (std::vector<uint32_t>& bin : bins)
            bin.clear();
    }
};

struct Device3D::Prepared {
    bool valid = false;
    bool textured = false;
    DeviceState state;
    raster::Target target;
    // The texture as Prepare read it.
    int texWidth = 0, texHeight = 0;
    const uint16_t* texels = nullptr;
    size_t texelCount = 0;
    bool drawable = false;  // what Prepare answered
    raster::Pipeline pipeline;
    // The queue being filled ends with this pipeline.
    bool lastQueued = false;

    bool Matches(const DeviceState& s, const raster::Target& t, bool isTextured) const
    {
        if (!valid || isTextured != textured || !(t == target) || !(s == state))
            return false;
        const Texture* tex = s.texture;
        return !tex || (tex->width == texWidth && tex->height == texHeight && tex->texels.data() == texels && tex->texels.size() == texelCount);
    }

    void Set(const DeviceState& s, const raster::Target& t, bool isTextured)
    {
        valid = true;
        textured = isTextured;
        state = s;
        target = t;
        const Texture* tex = s.texture;
        texWidth = tex ? tex->width : 0;
        texHeight = tex ? tex->height : 0;
        texels = tex ? tex->texels.data() : nullptr;
        texelCount = tex ? tex->texels.size() : 0;
        drawable = raster::Prepare(pipeline, t, s, isTextured);
        lastQueued = false;
    }
};

namespace {
// The depth buffer of the last device gone, for the next one: a screen's
// device comes and goes with each start of the game, always the same size.
// A device that outlives it at exit (owned by a static) keeps its own.
bool gSpareGone = false;

struct SpareDepth {
    std::mutex mutex;
    std::vector<uint16_t> buffer;
    ~SpareDepth() { gSpareGone = true; }
};

SpareDepth& Spare()
{
    static SpareDepth spare;
    return spare;
}
}  // namespace

Device3D::Device3D() = default;

Device3D::~Device3D()
{
    Finish();
    if (gSpareGone)
        return;
    SpareDepth& spare = Spare();
    std::lock_guard lock(spare.mutex);
    if (depth_.capacity() > spare.buffer.capacity())
        spare.buffer.swap(depth_);
}

void Device3D::SetThreads(int threads)
{
    Finish();
    threads_ = std::max(threads, 0);
}

int Device3D::BandThreads() const
{
    if (threads_ == 1 || height_ < 2 * kMinBandRows)
        return 1;
    if (threads_ == 0)
        return height_ >= kBandedHeight ? BandPool::MachineThreads() : 1;
    return threads_;
}

void Device3D::BeginFrame() { inFrame_ = true; }

void Device3D::EndFrame()
{
    Finish();
    inFrame_ = false;
}

void Device3D::Finish()
{
    if (!pending_)
        return;
    BandPool& pool = BandPool::Shared();
    if (drawing_ && !drawing_->triangles.empty()) {
        pool.Wait(*drawing_);
        drawing_->Clear();
    }
    if (queue_ && !queue_->triangles.empty()) {
        pool.Run(*queue_, static_cast<int>(queue_->bins.size()), BandThreads());
        queue_->Clear();
    }
    pending_ = false;
    batchTriangles_ = kFirstBatchTriangles;
    std::vector<Device3D*>& pending = PendingDevices();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
}

void Device3D::StartDrawing()
{
    BandPool& pool = BandPool::Shared();
    if (!drawing_) {
        drawing_ = std::make_unique<Queue>();
    } else if (!drawing_->triangles.empty()) {
        pool.Wait(*drawing_);
        drawing_->Clear();
    }
    std::swap(queue_, drawing_);
    pool.Start(*drawing_, static_cast<int>(drawing_->bins.size()), BandThreads() - 1);
    batchTriangles_ = std::min(2 * batchTriangles_, kBatchTriangles);
}

void Device3D::SetTarget(Surface16* target)
{
    target16_ = target;
    target32_ = nullptr;
    ResizeDepth(target ? target->width : 0, target ? target->height : 0);
}

void Device3D::SetTarget(Surface32* target)
{
    target16_ = nullptr;
    target32_ = target;
    ResizeDepth(target ? target->width : 0, target ? target->height : 0);
}

void Device3D::ResizeDepth(int width, int height)
{
    Finish();
    width_ = width;
    height_ = height;
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    if (depth_.capacity() < count && !gSpareGone) {
        SpareDepth& spare = Spare();
        std::lock_guard lock(spare.mutex);
        if (spare.buffer.capacity() >= count)
            depth_.swap(spare.buffer);
    }
    depth_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFFFF);
    depthPending_.assign(static_cast<size_t>(height_), 0);
    pendingRows_ = 0;
}

void Device3D::ClearDepth(uint16_t value)
{
    Finish();
    depthClear_ = value;
    depthPending_.assign(static_cast<size_t>(height_), 1);
    pendingRows_ = height_;
}

void Device3D::ClearPendingDepth(int first, int last)
{
    if (pendingRows_ == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, height_);
    for (int row = first; row < last; ++row) {
        if (depthPending_[static_cast<size_t>(row)] != 0) {
            depthPending_[static_cast<size_t>(row)] = 0;
            --pendingRows_;
            FillDepthRow(depth_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_), width_, depthClear_);
        }
    }
}

void Device3D::ClearColour(uint32_t argb)
{
    Finish();
    if (target32_) {
        for (int y = 0; y < height_; ++y)
            std::fill(target32_->Row(y), target32_->Row(y) + width_, argb);
    } else if (target16_) {
        raster::Pipeline p;
        p.target.format = target16_->format == PixelFormat::k565 ? raster::TargetFormat::k565 : raster::TargetFormat::k555;
        raster::SetFlatColour(p, argb);
        for (int y = 0; y < height_; ++y)
            std::fill(target16_->Row(y), target16_->Row(y) + width_, static_cast<uint16_t>(p.packed));
    }
}

void Device3D::Draw(PrimitiveType type, const TexturedVertex* vertices, int count) { DrawPrimitives(type, vertices, count); }

void Device3D::Draw(PrimitiveType type, const ColouredVertex* vertices, int count) { DrawPrimitives(type, vertices, count); }

template <class Vertex>
void Device3D::DrawPrimitives(PrimitiveType type, const Vertex* vertices, int count)
{
    if (observer_)
        observer_->OnDraw(type, vertices, count);
    if (!vertices || count < 3 || width_ <= 0 || height_ <= 0)
        return;
    constexpr bool kTextured = std::is_same_v<Vertex, TexturedVertex>;
    raster::Target target;
    target.width = width_;
    target.height = height_;
    target.depth = depth_.data();
    if (target32_) {
        target.pixels = target32_->pixels.data();
        target.pitch = target32_->pitch;
        target.format = raster::TargetFormat::k8888;
    } else {
        target.pixels = target16_->pixels.data();
        target.pitch = target16_->pitch;
        target.format = target16_->format == PixelFormat::k565 ? raster::TargetFormat::k565 : raster::TargetFormat::k555;
    }
    if (!prepared_)
        prepared_ = std::make_unique<Prepared>();
    Prepared& prepared = *prepared_;
    if (!prepared.Matches(state_, target, kTextured))
        prepared.Set(state_, target, kTextured);
    if (!prepared.drawable)
        return;
    // Flat shading takes the colour of each triangle's first vertex.
    auto each = [&](auto&& triangle) {
        switch (type) {
        case PrimitiveType::kTriangleList:
            for (int i = 0; i + 2 < count; i += 3)
                triangle(vertices[i], vertices[i], vertices[i + 1], vertices[i + 2]);
            break;
        case PrimitiveType::kTriangleStrip:
            for (int i = 0; i + 2 < count; ++i)
                triangle(vertices[i], vertices[i], vertices[i + 1], vertices[i + 2]);
            break;
        case PrimitiveType::kTriangleFan:
            for (int i = 1; i + 1 < count; ++i)
                triangle(vertices[i], vertices[0], vertices[i], vertices[i + 1]);
            break;
        }
    };
    const int threads = inFrame_ ? BandThreads() : 1;
    // One thread draws a display-sized frame in bands too, for the cache.
    if (!inFrame_ || (threads <= 1 && height_ < kBandedHeight)) {
        if (pendingRows_ > 0) {
            // The rows the call may reach, widened against rounding; all of
            // them when a vertex is not a number.
            float top = 0.0f, bottom = static_cast<float>(height_);
            bool finite = true;
            for (int i = 0; i < count && finite; ++i)
                finite = std::isfinite(vertices[i].y);
            if (finite) {
                top = bottom = vertices[0].y;
                for (int i = 1; i < count; ++i) {
                    top = std::min(top, vertices[i].y);
                    bottom = std::max(bottom, vertices[i].y);
                }
            }
            const float h = static_cast<float>(height_);
            ClearPendingDepth(static_cast<int>(std::clamp(std::floor(top) - 1.0f, 0.0f, h)),
                              static_cast<int>(std::clamp(std::ceil(bottom) + 2.0f, 0.0f, h)));
        }
        raster::Pipeline p = prepared.pipeline;
        uint32_t flat = 0xFFFFFFFFu;
        auto draw = [&](const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c) { raster::DrawTriangle(p, a, b, c); };
        each([&](const Vertex& lead, const Vertex& a, const Vertex& b, const Vertex& c) {
            if constexpr (!kTextured) {
                if (lead.colour != flat) {
                    flat = lead.colour;
                    raster::SetFlatColour(p, flat);
                }
            }
            DrawOne(p, Convert(a), Convert(b), Convert(c), draw);
        });
        return;
    }

    // Queued, the submitting thread only bins: clipping and set-up are left
    // to the band workers, so that they share the work.
    if (!queue_)
        queue_ = std::make_unique<Queue>();
    Queue& q = *queue_;
    if (q.triangles.empty()) {
        const size_t rowBytes = static_cast<size_t>(width_) * (sizeof(uint16_t) + (target32_ ? sizeof(uint32_t) : sizeof(uint16_t)));
        const int cacheBands = static_cast<int>(static_cast<size_t>(height_) * rowBytes / kBandBytes);
        const int bands = std::min(std::max(cacheBands, threads > 1 ? threads * kBandsPerThread : 1), std::max(height_ / kMinBandRows, 1));
        q.SetBands((height_ + bands - 1) / bands, height_);
        // The bands take over the rows still to clear.
        q.depthPending = pendingRows_ > 0 ? depthPending_.data() : nullptr;
        q.depth = depth_.data();
        q.width = width_;
        q.depthClear = depthClear_;
        pendingRows_ = 0;
        if (!pending_) {
            pending_ = true;
            PendingDevices().push_back(this);
        }
    }
    // Draw calls in a row with the same state share one copy of it.
    if (q.pipelines.empty() || !prepared.lastQueued) {
        if (q.pipelines.empty() || !(q.pipelines.back() == prepared.pipeline))
            q.pipelines.push_back(prepared.pipeline);
        prepared.lastQueued = true;
    }
    const uint32_t pipeline = static_cast<uint32_t>(q.pipelines.size() - 1);
    const float h = static_cast<float>(height_);
    each([&](const Vertex& lead, const Vertex& a, const Vertex& b, const Vertex& c) {
        const float top = std::min({a.y, b.y, c.y});
        const float bottom = std::max({a.y, b.y, c.y});
        // Wholly above or below the target (or not a number): DrawOne would
        // drop it too.
        if (!(bottom >= -1.0f) || !(top <= h))
            return;
        uint32_t colour = 0xFFFFFFFFu;
        if constexpr (!kTextured)
            colour = lead.colour;
        const uint32_t index = static_cast<uint32_t>(q.triangles.size());
        q.triangles.push_back({{Convert(a), Convert(b), Convert(c)}, pipeline, colour});
        q.Bin(index, top, bottom);
    });
    if (q.triangles.size() >= batchTriangles_)
        StartDrawing();
}

}  // namespace platform
