#include "platform/rasterizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

// The wide loops lean on GCC's target pragmas; other compilers take the plain
// loops, which write the same pixels.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define RASTER_WIDE_SPANS 1
#define RASTER_WIDE_SPANS_ON true
#else
#define RASTER_WIDE_SPANS_ON false
#endif

namespace platform::raster {

namespace {

// floor() for values far inside the 64-bit range, without a library call.
inline int64_t FloorToInt(double d)
{
    const int64_t i = static_cast<int64_t>(d);
    return i - (d < static_cast<double>(i) ? 1 : 0);
}

// b > 0. Division in double is much faster than in 64-bit integers; the
// estimate is then put right exactly (both operands are far below 2^53).
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = FloorToInt(static_cast<double>(a) / static_cast<double>(b));
    int64_t r = a - q * b;
    while (r < 0) {
        --q;
        r += b;
    }
    while (r >= b) {
        ++q;
        r -= b;
    }
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Depth is interpolated as the 16-bit value scaled by 2^15.
constexpr double kDepthScale = 65535.0 * 32768.0;
constexpr int32_t kDepthMax = 65535 * 32768;
// A row's starting depth is kept this far from the ends of the range, so
// that its steps cannot leave it within a row.
constexpr double kDepthGuard = 4096.0;
// Perspective is exact every kSubspan pixels and linear in between.
constexpr int kSubspan = 16;

// 1 / n, the same double a division gives.
constexpr std::array<double, kSubspan + 1> kInverse = [] {
    std::array<double, kSubspan + 1> a{};
    for (int n = 1; n <= kSubspan; ++n)
        a[static_cast<size_t>(n)] = 1.0 / n;
    return a;
}();

// Whether every pixel of a run fails the depth test.
inline bool AllFailDepth(const uint16_t* zrow, int x, int len, uint32_t z, uint32_t dz)
{
    for (int i = 0; i < len; ++i, z += dz) {
        if (static_cast<uint16_t>(z >> 15) <= zrow[x + i])
            return false;
    }
    return true;
}

enum class Tex : uint8_t { kNone, kPoint, kBilinear };

template <TargetFormat F>
struct Format;

template <>
struct Format<TargetFormat::k565> {
    using Pixel = uint16_t;
    static Pixel Pack(int r, int g, int b) { return static_cast<Pixel>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
    static void Unpack(Pixel p, int& r, int& g, int& b)
    {
        r = Expand5(p >> 11);
        g = Expand6((p >> 5) & 63);
        b = Expand5(p & 31);
    }
    // Same as Pack of the expanded texel, in fewer steps.
    static Pixel FromTexel(uint32_t t) { return static_cast<Pixel>(((t & 0x7FE0u) << 1) | ((t >> 4) & 0x20u) | (t & 0x1Fu)); }
};

template <>
struct Format<TargetFormat::k555> {
    using Pixel = uint16_t;
    static Pixel Pack(int r, int g, int b) { return static_cast<Pixel>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); }
    static void Unpack(Pixel p, int& r, int& g, int& b)
    {
        r = Expand5((p >> 10) & 31);
        g = Expand5((p >> 5) & 31);
        b = Expand5(p & 31);
    }
    static Pixel FromTexel(uint32_t t) { return static_cast<Pixel>(t & 0x7FFFu); }
};

template <>
struct Format<TargetFormat::k8888> {
    using Pixel = uint32_t;
    static Pixel Pack(int r, int g, int b)
    {
        return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }
    static void Unpack(Pixel p, int& r, int& g, int& b)
    {
        r = static_cast<int>((p >> 16) & 255);
        g = static_cast<int>((p >> 8) & 255);
        b = static_cast<int>(p & 255);
    }
    static Pixel FromTexel(uint32_t t) { return Pack(Expand5((t >> 10) & 31), Expand5((t >> 5) & 31), Expand5(t & 31)); }
};

// A texture coordinate as a fraction of the texture in 0.32 fixed point:
// wrapping is the integer overflow.
uint32_t Frac32(double d)
{
    // Below 2^30 the integer part drops out of the low 32 bits by itself.
    if (!(std::fabs(d) < 1073741824.0)) {
        if (!std::isfinite(d))
            return 0;
        d -= std::floor(d);
    }
    return static_cast<uint32_t>(static_cast<int64_t>(d * 4294967296.0));
}

int32_t FogFixed(const Pipeline& p, double w)
{
    double f;
    if (p.fogScale > 0.0)
        f = (p.fogEnd - w) * p.fogScale;
    else
        f = w <= p.fogStart ? 1.0 : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    return static_cast<int32_t>(f * (256.0 * 65536.0));
}

// What the pixel loop reads, copied into locals so that it stays in registers.
struct Constants {
    const uint16_t* texels;
    uint64_t texW, texH;
    int alphaForBit[2];
    int alphaRef;
    int factorAlpha;
    bool modulate;
    int red, green, blue, alpha;
    uint32_t packed;
    int fogRed, fogGreen, fogBlue;
    // Both sides powers of two: texel indices are shifts of u and v.
    bool powerOfTwo;
    int log2W, log2H;
    int rowWidth;  // pixels in a row of the target
};

// One run of pixels of a row, with linear texture coordinates and fog.
template <Tex T, bool Blend, bool Fog, bool ZTest, bool ZWrite, TargetFormat F>
inline void Run(const Constants& k, typename Format<F>::Pixel* dst, uint16_t* zrow, int x, int end, uint32_t& zInOut, uint32_t dz,
                uint32_t uf, uint32_t du, uint32_t vf, uint32_t dv, int32_t fog, int32_t dfog)
{
    using Fm = Format<F>;
    using Pixel = typename Fm::Pixel;
    const uint16_t* const texels = k.texels;
    const uint64_t texW = k.texW;
    const uint64_t texH = k.texH;
    const int alphaRef = k.alphaRef;
    const int alpha0 = k.alphaForBit[0];
    const int alpha1 = k.alphaForBit[1];
    const Pixel packed = static_cast<Pixel>(k.packed);
    uint32_t z = zInOut;
    for (; x < end; ++x, z += dz, uf += du, vf += dv, fog += dfog) {
        const uint16_t zv = static_cast<uint16_t>(z >> 15);
        if constexpr (ZTest) {
            if (zv > zrow[x])
                continue;
        }
        int r, g, b, a;
        if constexpr (T == Tex::kNone) {
            if constexpr (!Blend && !Fog) {
                dst[x] = packed;
                if constexpr (ZWrite)
                    zrow[x] = zv;
                continue;
            }
            r = k.red;
            g = k.green;
            b = k.blue;
            a = k.alpha;
        } else if constexpr (T == Tex::kPoint) {
            const uint32_t ui = static_cast<uint32_t>((uf * texW) >> 32);
            const uint32_t vi = static_cast<uint32_t>((vf * texH) >> 32);
            const uint32_t texel = texels[vi * texW + ui];
            a = (texel & 0x8000u) ? alpha1 : alpha0;
            if (a <= alphaRef)
                continue;
            if constexpr (!Blend && !Fog) {
                dst[x] = Fm::FromTexel(texel);
                if constexpr (ZWrite)
                    zrow[x] = zv;
                continue;
            }
            r = Expand5((texel >> 10) & 31);
            g = Expand5((texel >> 5) & 31);
            b = Expand5(texel & 31);
        } else {
            const uint64_t pu = uf * texW;
            const uint64_t pv = vf * texH;
            const uint32_t i0 = static_cast<uint32_t>(pu >> 32);
            const uint32_t j0 = static_cast<uint32_t>(pv >> 32);
            const uint32_t i1 = i0 + 1 == texW ? 0 : i0 + 1;
            const uint32_t j1 = j0 + 1 == texH ? 0 : j0 + 1;
            const int fu = static_cast<int>((pu >> 24) & 255);
            const int fv = static_cast<int>((pv >> 24) & 255);
            const uint32_t t00 = texels[j0 * texW + i0];
            const uint32_t t10 = texels[j0 * texW + i1];
            const uint32_t t01 = texels[j1 * texW + i0];
            const uint32_t t11 = texels[j1 * texW + i1];
            auto filter = [&](int c00, int c10, int c01, int c11) {
                const int top = c00 * (256 - fu) + c10 * fu;
                const int bottom = c01 * (256 - fu) + c11 * fu;
                return (top * (256 - fv) + bottom * fv) >> 16;
            };
            a = filter(static_cast<int>(t00 >> 15) * 255, static_cast<int>(t10 >> 15) * 255, static_cast<int>(t01 >> 15) * 255,
                       static_cast<int>(t11 >> 15) * 255);
            if (k.modulate)
                a = Div255Round(a * k.factorAlpha);
            if (a <= alphaRef)
                continue;
            auto channel = [&](int shift) {
                return filter(Expand5(static_cast<int>((t00 >> shift) & 31)), Expand5(static_cast<int>((t10 >> shift) & 31)),
                              Expand5(static_cast<int>((t01 >> shift) & 31)), Expand5(static_cast<int>((t11 >> shift) & 31)));
            };
            r = channel(10);
            g = channel(5);
            b = channel(0);
        }
        if constexpr (Fog) {
            const int f = fog >> 16;
            r = (r * f + k.fogRed * (256 - f)) >> 8;
            g = (g * f + k.fogGreen * (256 - f)) >> 8;
            b = (b * f + k.fogBlue * (256 - f)) >> 8;
        }
        if constexpr (Blend) {
            int dr, dg, db;
            Fm::Unpack(dst[x], dr, dg, db);
            r = Div255Round(r * a + dr * (255 - a));
            g = Div255Round(g * a + dg * (255 - a));
            b = Div255Round(b * a + db * (255 - a));
        }
        dst[x] = Fm::Pack(r, g, b);
        if constexpr (ZWrite)
            zrow[x] = zv;
    }
    zInOut = z;
}


// Each covered row of the triangle from x0 to x1, scissored to the target,
// handed to row(r, x0, x1). The edges are walked for a batch of rows at a
// time, apart from the drawing, so that neither loop runs out of registers.
template <class Row>
inline void WalkRows(const Triangle& t, int width, Row& row)
{
    constexpr int kBatch = 32;
    int32_t spans[kBatch][2];
    Edge longEdge = t.longEdge;
    Edge other = t.upper;
    const bool longIsLeft = t.longIsLeft;
    // The upper half between the long edge and the first short edge, then the lower half.
    for (int r = t.rowStart; r < t.rowEnd;) {
        const int first = r;
        const int end = std::min(r + kBatch, t.rowEnd);
        for (; r < end; ++r) {
            if (r == t.rowMid)
                other = t.lower;
            const int64_t left = longIsLeft ? longEdge.q : other.q;
            const int64_t right = longIsLeft ? other.q : longEdge.q;
            longEdge.Step();
            other.Step();
            spans[r - first][0] = static_cast<int32_t>(std::max<int64_t>(left, 0));
            spans[r - first][1] = static_cast<int32_t>(std::min<int64_t>(right, width));
        }
        for (int i = 0; i < end - first; ++i) {
            if (spans[i][0] < spans[i][1])
                row(first + i, spans[i][0], spans[i][1]);
        }
    }
}

// Pixels that go out as they are (flat or point-sampled, neither blended
// nor fogged) and are depth-tested are drawn sixteen at a time in 16-bit
// lanes where the wide loops are used: the sixteen depths of a subspan are
// read and compared at once, and the colour is never widened to 32 bits.
// Test(zrow, x, len, z) tells whether any of the len pixels from x on
// passes the depth test (keeping the result), Draw(...) then draws them with
// the texture steps of the last Steps(du, dv).
template <bool On, Tex T, bool ZWrite, TargetFormat F>
struct Straight16 {
    void Start(const Constants&, uint32_t) {}
    void Steps(uint32_t, uint32_t) {}
    bool Test(const uint16_t*, int, int, uint32_t) { return true; }
    template <class Pixel>
    void Draw(const Constants&, Pixel*, uint16_t*, int, int, uint32_t, uint32_t) {}
};

template <bool W, Tex T, bool Blend, bool Fog, bool ZTest, TargetFormat F>
constexpr bool kStraight16 = RASTER_WIDE_SPANS_ON && W && (T == Tex::kNone || T == Tex::kPoint) && !Blend && !Fog && ZTest &&
                             F != TargetFormat::k8888;

#if RASTER_WIDE_SPANS
// Eight pixels at a time with AVX2, chosen at run time. Every step is the
// plain loop's integer arithmetic rearranged without changing a bit (for
// example a * (256 - f) + b * f as a * 256 + (b - a) * f), so both loops
// write the same pixels.
#pragma GCC push_options
#pragma GCC target("avx2")

using Wide = __m256i;

inline Wide Splat(int32_t v) { return _mm256_set1_epi32(v); }
inline Wide SplatU(uint32_t v) { return _mm256_set1_epi32(static_cast<int32_t>(v)); }
inline Wide Add(Wide a, Wide b) { return _mm256_add_epi32(a, b); }
inline Wide Sub(Wide a, Wide b) { return _mm256_sub_epi32(a, b); }
inline Wide Mul(Wide a, Wide b) { return _mm256_mullo_epi32(a, b); }
inline Wide And(Wide a, Wide b) { return _mm256_and_si256(a, b); }
inline Wide Or(Wide a, Wide b) { return _mm256_or_si256(a, b); }
inline Wide Select(Wide a, Wide b, Wide mask) { return _mm256_blendv_epi8(a, b, mask); }

// The high and low halves of the 64-bit products a * w of unsigned lanes.
inline void MulWide(Wide a, Wide w, Wide& high, Wide& low)
{
    const Wide even = _mm256_mul_epu32(a, w);
    const Wide odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), w);
    high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    low = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// The texel column (or row) of eight 0.32 coordinates on a side of `size`
// texels, and the low 32 bits of coordinate x size, whose top byte is the
// filter weight. A side of 2^n texels is a matter of shifts.
inline void TexelOf(Wide f, Wide size, bool powerOfTwo, int log2Size, Wide& index, Wide& low)
{
    if (powerOfTwo) {
        index = _mm256_srl_epi32(f, _mm_cvtsi32_si128(32 - log2Size));
        low = _mm256_sll_epi32(f, _mm_cvtsi32_si128(log2Size));
        return;
    }
    MulWide(f, size, index, low);
}

inline Wide RowStart(Wide row, Wide width, const Constants& k)
{
    return k.powerOfTwo ? _mm256_sll_epi32(row, _mm_cvtsi32_si128(k.log2W)) : Mul(row, width);
}

// Eight single texels by plain loads, which beat a gather of them.
inline Wide LoadEach(const uint16_t* texels, Wide index)
{
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<Wide*>(at), index);
    const uint64_t low = uint64_t{texels[at[0]]} | uint64_t{texels[at[1]]} << 16 | uint64_t{texels[at[2]]} << 32 | uint64_t{texels[at[3]]} << 48;
    const uint64_t high = uint64_t{texels[at[4]]} | uint64_t{texels[at[5]]} << 16 | uint64_t{texels[at[6]]} << 32 | uint64_t{texels[at[7]]} << 48;
    return _mm256_cvtepu16_epi32(_mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
}

// Texels (i, row) in the low and (i + 1, row), wrapping, in the high 16 bits
// of each lane, for a texture at least two texels wide. Each 32-bit gather
// reads a texel and its right neighbour in the same row; the last column
// reads its left neighbour instead and takes the row's first texel apart.
inline Wide FetchPair(const uint16_t* texels, Wide rowBase, Wide i, Wide lastColumn)
{
    const Wide wrap = _mm256_cmpeq_epi32(i, lastColumn);
    const Wide pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), Add(Add(rowBase, i), wrap), 2);
    if (_mm256_testz_si256(wrap, wrap))
        return pair;
    const Wide start = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(texels), rowBase, wrap, 2);
    return Select(pair, Or(_mm256_srli_epi32(pair, 16), _mm256_slli_epi32(start, 16)), wrap);
}

// A 5-bit channel of both texels of a pair, expanded to 8 bits in 16-bit halves.
inline Wide PairChannel5(Wide pair, int shift)
{
    const Wide c = And(_mm256_srli_epi16(pair, shift), Splat(0x001F001F));
    return Or(_mm256_slli_epi16(c, 3), _mm256_srli_epi16(c, 2));
}

// 255 or 0 by each texel's alpha bit, in 16-bit halves.
inline Wide PairAlpha(Wide pair) { return _mm256_mullo_epi16(_mm256_srli_epi16(pair, 15), Splat(0x00FF00FF)); }

// (top * (256 - fv) + bottom * fv) >> 16, where top = c00 * (256 - fu) + c10 * fu
// comes from one multiply-add of the top pair with (256 - fu, fu), bottom likewise.
inline Wide FilterPairs(Wide topPair, Wide bottomPair, Wide weightsU, Wide fv)
{
    const Wide top = _mm256_madd_epi16(topPair, weightsU);
    const Wide bottom = _mm256_madd_epi16(bottomPair, weightsU);
    return _mm256_srai_epi32(Add(_mm256_slli_epi32(top, 8), Mul(Sub(bottom, top), fv)), 16);
}

inline Wide Expand5Wide(Wide c) { return Or(_mm256_slli_epi32(c, 3), _mm256_srli_epi32(c, 2)); }
inline Wide Expand6Wide(Wide c) { return Or(_mm256_slli_epi32(c, 2), _mm256_srli_epi32(c, 4)); }
inline Wide Channel5(Wide texel, int shift) { return Expand5Wide(And(_mm256_srli_epi32(texel, shift), Splat(31))); }
inline Wide Div255RoundWide(Wide x)
{
    x = Add(x, Splat(128));
    return _mm256_srli_epi32(Add(x, _mm256_srli_epi32(x, 8)), 8);
}

// (c * f + fog * (256 - f)) >> 8
inline Wide Fogged(Wide c, int fogColour, Wide f) { return _mm256_srai_epi32(Add(Splat(fogColour * 256), Mul(Sub(c, Splat(fogColour)), f)), 8); }

// Div255Round(c * a + d * (255 - a))
inline Wide Blended(Wide c, Wide d, Wide a) { return Div255RoundWide(Add(Mul(d, Splat(255)), Mul(Sub(c, d), a))); }

// Eight 32-bit lanes holding 16-bit values (or all-ones masks) as eight 16-bit ones.
inline __m128i NarrowValues(Wide v) { return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0xD8)); }
inline __m128i NarrowMask(Wide v) { return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0xD8)); }
inline Wide Load16(const uint16_t* p) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

template <TargetFormat F>
inline void UnpackWide(Wide p, Wide& r, Wide& g, Wide& b)
{
    if constexpr (F == TargetFormat::k565) {
        r = Expand5Wide(_mm256_srli_epi32(p, 11));
        g = Expand6Wide(And(_mm256_srli_epi32(p, 5), Splat(63)));
    } else {
        r = Expand5Wide(And(_mm256_srli_epi32(p, 10), Splat(31)));
        g = Expand5Wide(And(_mm256_srli_epi32(p, 5), Splat(31)));
    }
    b = Expand5Wide(And(p, Splat(31)));
}

template <TargetFormat F>
inline Wide PackWide(Wide r, Wide g, Wide b)
{
    constexpr int kRedShift = F == TargetFormat::k565 ? 11 : 10;
    constexpr int kGreenDrop = F == TargetFormat::k565 ? 2 : 3;
    return Or(Or(_mm256_slli_epi32(_mm256_srli_epi32(r, 3), kRedShift), _mm256_slli_epi32(_mm256_srli_epi32(g, kGreenDrop), 5)),
              _mm256_srli_epi32(b, 3));
}

template <TargetFormat F>
inline Wide FromTexelWide(Wide t)
{
    if constexpr (F == TargetFormat::k565)
        return Or(Or(_mm256_slli_epi32(And(t, Splat(0x7FE0)), 1), And(_mm256_srli_epi32(t, 4), Splat(0x20))), And(t, Splat(0x1F)));
    else
        return And(t, Splat(0x7FFF));
}

// The same run as Run, for 16-bit targets and textures at least two texels
// wide with fewer than 2^31 texels.
template <Tex T, bool Blend, bool Fog, bool ZTest, bool ZWrite, TargetFormat F>
void RunWide(const Constants& k, uint16_t* dst, uint16_t* zrow, int x, int end, uint32_t& zInOut, uint32_t dz, uint32_t uf, uint32_t du,
             uint32_t vf, uint32_t dv, int32_t fog, int32_t dfog)
{
    const Wide lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const Wide stepZ = Mul(lane, SplatU(dz));
    const Wide stepU = Mul(lane, SplatU(du));
    const Wide stepV = Mul(lane, SplatU(dv));
    const Wide stepFog = Mul(lane, Splat(dfog));
    const Wide texW = SplatU(static_cast<uint32_t>(k.texW));
    const Wide texH = SplatU(static_cast<uint32_t>(k.texH));
    const Wide lastColumn = SplatU(static_cast<uint32_t>(k.texW - 1));
    const Wide allOnes = _mm256_set1_epi32(-1);
    // Point sampling without blending needs only whether each alpha passes.
    const Wide alphaPasses[2] = {Splat(k.alphaForBit[0] > k.alphaRef ? -1 : 0), Splat(k.alphaForBit[1] > k.alphaRef ? -1 : 0)};
    // Power-of-two sides: the shifts that give texel columns, rows and row starts.
    const __m128i columnShift = _mm_cvtsi32_si128(32 - k.log2W);
    const __m128i rowShift = _mm_cvtsi32_si128(32 - k.log2H);
    const __m128i rowStartShift = _mm_cvtsi32_si128(k.log2W);
    // Eight pixels from x on, those of `keep` only.
    auto group = [&](int x, uint32_t z, uint32_t uf, uint32_t vf, int32_t fog, Wide keep) {
        const Wide zv = And(_mm256_srli_epi32(Add(SplatU(z), stepZ), 15), Splat(0xFFFF));
        if constexpr (ZTest) {
            keep = _mm256_andnot_si256(_mm256_cmpgt_epi32(zv, Load16(zrow + x)), keep);
            if (_mm256_testz_si256(keep, keep))
                return;
        }
        Wide r{}, g{}, b{}, a{};
        Wide colour{};  // packed, when the texel or flat colour goes straight out
        constexpr bool kStraight = !Blend && !Fog;
        if constexpr (T == Tex::kNone) {
            if constexpr (kStraight) {
                colour = SplatU(k.packed);
            } else {
                r = Splat(k.red);
                g = Splat(k.green);
                b = Splat(k.blue);
                a = Splat(k.alpha);
            }
        } else if constexpr (T == Tex::kPoint) {
            Wide index;
            if (k.powerOfTwo) {
                const Wide ui = _mm256_srl_epi32(Add(SplatU(uf), stepU), columnShift);
                const Wide vi = _mm256_srl_epi32(Add(SplatU(vf), stepV), rowShift);
                index = Add(_mm256_sll_epi32(vi, rowStartShift), ui);
            } else {
                Wide ui, vi, unused;
                TexelOf(Add(SplatU(uf), stepU), texW, false, 0, ui, unused);
                TexelOf(Add(SplatU(vf), stepV), texH, false, 0, vi, unused);
                index = Add(Mul(vi, texW), ui);
            }
            const Wide texel = LoadEach(k.texels, index);
            const Wide alphaBit = _mm256_srai_epi32(_mm256_slli_epi32(texel, 16), 31);
            if constexpr (Blend) {
                a = Select(Splat(k.alphaForBit[0]), Splat(k.alphaForBit[1]), alphaBit);
                keep = And(keep, _mm256_cmpgt_epi32(a, Splat(k.alphaRef)));
            } else {
                keep = And(keep, Select(alphaPasses[0], alphaPasses[1], alphaBit));
            }
            if constexpr (kStraight) {
                colour = FromTexelWide<F>(texel);
            } else {
                r = Channel5(texel, 10);
                g = Channel5(texel, 5);
                b = Channel5(texel, 0);
            }
        } else {
            Wide i0, j0, lowU, lowV;
            TexelOf(Add(SplatU(uf), stepU), texW, k.powerOfTwo, k.log2W, i0, lowU);
            TexelOf(Add(SplatU(vf), stepV), texH, k.powerOfTwo, k.log2H, j0, lowV);
            const Wide fu = _mm256_srli_epi32(lowU, 24);
            const Wide fv = _mm256_srli_epi32(lowV, 24);
            const Wide jNext = Add(j0, Splat(1));
            const Wide j1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(jNext, texH), jNext);
            const Wide top = FetchPair(k.texels, RowStart(j0, texW, k), i0, lastColumn);
            const Wide bottom = FetchPair(k.texels, RowStart(j1, texW, k), i0, lastColumn);
            const Wide weightsU = Or(Sub(Splat(256), fu), _mm256_slli_epi32(fu, 16));
            // Four opaque texels filter to 255 exactly.
            if (_mm256_testc_si256(And(top, bottom), Splat(static_cast<int32_t>(0x80008000u))))
                a = Splat(255);
            else
                a = FilterPairs(PairAlpha(top), PairAlpha(bottom), weightsU, fv);
            if (k.modulate)
                a = Div255RoundWide(Mul(a, Splat(k.factorAlpha)));
            keep = And(keep, _mm256_cmpgt_epi32(a, Splat(k.alphaRef)));
            r = FilterPairs(PairChannel5(top, 10), PairChannel5(bottom, 10), weightsU, fv);
            g = FilterPairs(PairChannel5(top, 5), PairChannel5(bottom, 5), weightsU, fv);
            b = FilterPairs(PairChannel5(top, 0), PairChannel5(bottom, 0), weightsU, fv);
        }
        if (_mm256_testz_si256(keep, keep))
            return;
        __m128i* const out = reinterpret_cast<__m128i*>(dst + x);
        __m128i old{};
        if constexpr (Blend)
            old = _mm_loadu_si128(out);
        if constexpr (T == Tex::kBilinear || !kStraight) {
            if constexpr (Fog) {
                const Wide f = _mm256_srai_epi32(Add(SplatU(static_cast<uint32_t>(fog)), stepFog), 16);
                r = Fogged(r, k.fogRed, f);
                g = Fogged(g, k.fogGreen, f);
                b = Fogged(b, k.fogBlue, f);
            }
            if constexpr (Blend) {
                Wide dr, dg, db;
                UnpackWide<F>(_mm256_cvtepu16_epi32(old), dr, dg, db);
                r = Blended(r, dr, a);
                g = Blended(g, dg, a);
                b = Blended(b, db, a);
            }
            colour = PackWide<F>(r, g, b);
        }
        __m128i* const zp = reinterpret_cast<__m128i*>(zrow + x);
        // Every pixel kept, as mostly: nothing of the old row to merge.
        if (_mm256_testc_si256(keep, allOnes)) {
            _mm_storeu_si128(out, NarrowValues(colour));
            if constexpr (ZWrite)
                _mm_storeu_si128(zp, NarrowValues(zv));
            return;
        }
        if constexpr (!Blend)
            old = _mm_loadu_si128(out);
        const __m128i mask = NarrowMask(keep);
        _mm_storeu_si128(out, _mm_blendv_epi8(old, NarrowValues(colour), mask));
        if constexpr (ZWrite)
            _mm_storeu_si128(zp, _mm_blendv_epi8(_mm_loadu_si128(zp), NarrowValues(zv), mask));
    };
    uint32_t z = zInOut;
    for (; end - x >= 8; x += 8, z += 8 * dz, uf += 8 * du, vf += 8 * dv, fog += 8 * dfog)
        group(x, z, uf, vf, fog, allOnes);
    if (x == end) {
        zInOut = z;
        return;
    }
    // The last few pixels as a group whose other lanes are left alone, when
    // the group stays inside the row; its texel indices wrap into the texture
    // as any do.
    if (x + 8 <= k.rowWidth) {
        group(x, z, uf, vf, fog, _mm256_cmpgt_epi32(Splat(end - x), lane));
        zInOut = z + static_cast<uint32_t>(end - x) * dz;
        return;
    }
    Run<T, Blend, Fog, ZTest, ZWrite, F>(k, dst, zrow, x, end, z, dz, uf, du, vf, dv, fog, dfog);
    zInOut = z;
}

template <Tex T, bool ZWrite, TargetFormat F>
struct Straight16<true, T, ZWrite, F> {
    Wide lane;    // 0..7 in 32-bit lanes
    Wide lane16;  // 0..15 in 16-bit lanes
    Wide lanePairs;  // 0..7 twice in 16-bit lanes
    Wide stepZ, stepZHigh;  // lane * dz, (lane + 8) * dz
    Wide alphaPasses[2];
    Wide packed;
    // Masks, made once.
    Wide low16;          // 0xFFFF in 32-bit lanes
    Wide texelMasks[3];  // of the texel to pixel conversion
    // Texel addressing, fixed for the triangle: shifts for power-of-two
    // sides, else the sides themselves.
    bool powerOfTwo = false;
    __m128i columnShift{}, rowShift{}, rowStartShift{};
    Wide texW{}, texH{};
    // Of the last Steps: lane * du and (lane + 8) * du, likewise for v.
    Wide stepU{}, stepUHigh{}, stepV{}, stepVHigh{};
    // Of the last Test: the depths, the row's and the lanes to draw.
    Wide values, old, keep;

    void Start(const Constants& k, uint32_t depthStep)
    {
        lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        lane16 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        lanePairs = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
        stepZ = Mul(lane, SplatU(depthStep));
        stepZHigh = Add(stepZ, SplatU(8 * depthStep));
        alphaPasses[0] = Splat(k.alphaForBit[0] > k.alphaRef ? -1 : 0);
        alphaPasses[1] = Splat(k.alphaForBit[1] > k.alphaRef ? -1 : 0);
        packed = _mm256_set1_epi16(static_cast<int16_t>(k.packed));
        low16 = Splat(0xFFFF);
        if constexpr (F == TargetFormat::k565) {
            texelMasks[0] = _mm256_set1_epi16(0x7FE0);
            texelMasks[1] = _mm256_set1_epi16(0x20);
            texelMasks[2] = _mm256_set1_epi16(0x1F);
        } else {
            texelMasks[0] = texelMasks[1] = texelMasks[2] = _mm256_set1_epi16(0x7FFF);
        }
        // Hidden from the compiler, which would otherwise rebuild them where used.
        asm("" : "+x"(low16), "+x"(texelMasks[0]), "+x"(texelMasks[1]), "+x"(texelMasks[2]));
        powerOfTwo = k.powerOfTwo;
        columnShift = _mm_cvtsi32_si128(32 - k.log2W);
        rowShift = _mm_cvtsi32_si128(32 - k.log2H);
        rowStartShift = _mm_cvtsi32_si128(k.log2W);
        texW = SplatU(static_cast<uint32_t>(k.texW));
        texH = SplatU(static_cast<uint32_t>(k.texH));
        values = old = keep = _mm256_setzero_si256();
    }

    // The texture steps per pixel of the next draws.
    void Steps(uint32_t du, uint32_t dv)
    {
        if constexpr (T != Tex::kNone) {
            stepU = Mul(lane, SplatU(du));
            stepV = Mul(lane, SplatU(dv));
            stepUHigh = Add(stepU, SplatU(8 * du));
            stepVHigh = Add(stepV, SplatU(8 * dv));
        }
    }

    // A point-sampled texel index for eight 0.32 coordinate pairs.
    Wide PointIndex(Wide u, Wide v) const
    {
        if (powerOfTwo) {
            const Wide ui = _mm256_srl_epi32(u, columnShift);
            const Wide vi = _mm256_srl_epi32(v, rowShift);
            return Add(_mm256_sll_epi32(vi, rowStartShift), ui);
        }
        Wide ui, vi, unused;
        MulWide(u, texW, ui, unused);
        MulWide(v, texH, vi, unused);
        return Add(Mul(vi, texW), ui);
    }

    bool Test(const uint16_t* zrow, int x, int len, uint32_t z)
    {
        const Wide start = SplatU(z);
        const Wide low = And(_mm256_srli_epi32(Add(start, stepZ), 15), low16);
        const Wide high = And(_mm256_srli_epi32(Add(start, stepZHigh), 15), low16);
        values = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
        old = _mm256_loadu_si256(reinterpret_cast<const Wide*>(zrow + x));
        // Unsigned value <= old as min(value, old) == value.
        keep = _mm256_cmpeq_epi16(_mm256_min_epu16(values, old), values);
        if (len < 16)
            keep = And(keep, _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(len)), lane16));
        return !_mm256_testz_si256(keep, keep);
    }

    // The texels at the indices `at`, of four lanes always and of the other
    // quads as asked, in the target's format; lanes whose alpha fails are
    // taken out of `keep`.
    Wide TexelColour(const Constants& k, const uint32_t* at, bool second, bool third, bool fourth)
    {
        // Each texel goes straight into its lane, by a load-and-insert.
        const uint16_t* texels = k.texels;
        auto lowQuad = [&](int i) {
            __m128i h = _mm_cvtsi32_si128(texels[at[i]]);
            h = _mm_insert_epi16(h, texels[at[i + 1]], 1);
            h = _mm_insert_epi16(h, texels[at[i + 2]], 2);
            return _mm_insert_epi16(h, texels[at[i + 3]], 3);
        };
        auto highQuad = [&](__m128i h, int i) {
            h = _mm_insert_epi16(h, texels[at[i]], 4);
            h = _mm_insert_epi16(h, texels[at[i + 1]], 5);
            h = _mm_insert_epi16(h, texels[at[i + 2]], 6);
            return _mm_insert_epi16(h, texels[at[i + 3]], 7);
        };
        __m128i low = lowQuad(0);
        __m128i high = _mm_setzero_si128();
        if (second)
            low = highQuad(low, 4);
        if (third) {
            high = lowQuad(8);
            if (fourth)
                high = highQuad(high, 12);
        }
        const Wide texel = _mm256_set_m128i(high, low);
        keep = And(keep, Select(alphaPasses[0], alphaPasses[1], _mm256_srai_epi16(texel, 15)));
        if constexpr (F == TargetFormat::k565)
            return Or(Or(_mm256_slli_epi16(And(texel, texelMasks[0]), 1), And(_mm256_srli_epi16(texel, 4), texelMasks[1])),
                      And(texel, texelMasks[2]));
        else
            return And(texel, texelMasks[0]);
    }

    // The len pixels from x on, of those the last Test kept. Lanes from len
    // on are never kept, so their texels are not read: a short run (the
    // rows of a small triangle) reads only the quads it covers, whose count
    // changes seldom from row to row.
    void Draw(const Constants& k, uint16_t* dst, uint16_t* zrow, int x, int len, uint32_t uf, uint32_t vf)
    {
        Wide colour;
        if constexpr (T == Tex::kNone) {
            colour = packed;
        } else {
            const Wide u = SplatU(uf);
            const Wide v = SplatU(vf);
            alignas(32) uint32_t at[16];
            _mm256_store_si256(reinterpret_cast<Wide*>(at), PointIndex(Add(u, stepU), Add(v, stepV)));
            if (len > 8)
                _mm256_store_si256(reinterpret_cast<Wide*>(at + 8), PointIndex(Add(u, stepUHigh), Add(v, stepVHigh)));
            colour = TexelColour(k, at, len > 4, len > 8, len > 12);
        }
        if (_mm256_testz_si256(keep, keep))
            return;
        Wide* const out = reinterpret_cast<Wide*>(dst + x);
        Wide* const zp = reinterpret_cast<Wide*>(zrow + x);
        // Every pixel kept, as mostly: nothing of the old row to merge.
        if (_mm256_testc_si256(keep, _mm256_set1_epi32(-1))) {
            _mm256_storeu_si256(out, colour);
            if constexpr (ZWrite)
                _mm256_storeu_si256(zp, values);
            return;
        }
        _mm256_storeu_si256(out, Select(_mm256_loadu_si256(out), colour, keep));
        if constexpr (ZWrite)
            _mm256_storeu_si256(zp, Select(old, values, keep));
    }

    // Two short runs of at most eight pixels in one group: lanes 0-7 from
    // xa on in row a, lanes 8-15 from xb on in row b. Each lane is worked
    // out as Test and Draw work out the same pixel of its run alone.
    bool TestPair(const uint16_t* zrowA, int xa, int lenA, uint32_t za, const uint16_t* zrowB, int xb, int lenB, uint32_t zb)
    {
        const Wide low = And(_mm256_srli_epi32(Add(SplatU(za), stepZ), 15), low16);
        const Wide high = And(_mm256_srli_epi32(Add(SplatU(zb), stepZ), 15), low16);
        values = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
        old = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zrowB + xb)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrowA + xa)));
        keep = _mm256_cmpeq_epi16(_mm256_min_epu16(values, old), values);
        const Wide lens = _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(lenB)), _mm_set1_epi16(static_cast<int16_t>(lenA)));
        keep = And(keep, _mm256_cmpgt_epi16(lens, lanePairs));
        return !_mm256_testz_si256(keep, keep);
    }

    void DrawPair(const Constants& k, uint16_t* dstA, uint16_t* zrowA, int xa, int lenA, uint32_t ufA, uint32_t vfA, uint16_t* dstB,
                  uint16_t* zrowB, int xb, int lenB, uint32_t ufB, uint32_t vfB)
    {
        Wide colour;
        if constexpr (T == Tex::kNone) {
            colour = packed;
        } else {
            alignas(32) uint32_t at[16];
            _mm256_store_si256(reinterpret_cast<Wide*>(at), PointIndex(Add(SplatU(ufA), stepU), Add(SplatU(vfA), stepV)));
            _mm256_store_si256(reinterpret_cast<Wide*>(at + 8), PointIndex(Add(SplatU(ufB), stepU), Add(SplatU(vfB), stepV)));
            colour = TexelColour(k, at, lenA > 4, true, lenB > 4);
        }
        if (_mm256_testz_si256(keep, keep))
            return;
        __m128i* const outA = reinterpret_cast<__m128i*>(dstA + xa);
        __m128i* const outB = reinterpret_cast<__m128i*>(dstB + xb);
        __m128i* const zpA = reinterpret_cast<__m128i*>(zrowA + xa);
        __m128i* const zpB = reinterpret_cast<__m128i*>(zrowB + xb);
        Wide depths = values;
        if (!_mm256_testc_si256(keep, _mm256_set1_epi32(-1))) {
            colour = Select(_mm256_set_m128i(_mm_loadu_si128(outB), _mm_loadu_si128(outA)), colour, keep);
            depths = Select(old, values, keep);
        }
        _mm_storeu_si128(outA, _mm256_castsi256_si128(colour));
        _mm_storeu_si128(outB, _mm256_extracti128_si256(colour, 1));
        if constexpr (ZWrite) {
            _mm_storeu_si128(zpA, _mm256_castsi256_si128(depths));
            _mm_storeu_si128(zpB, _mm256_extracti128_si256(depths, 1));
        }
    }
};

// Functions whose whole call tree is compiled into them. Not under the
// address sanitizer: its checks on the 96 flattened variants took minutes
// to compile, and the checked build may call per subspan.
#if defined(__SANITIZE_ADDRESS__)
#define RASTER_FLATTEN
#else
#define RASTER_FLATTEN __attribute__((flatten))
#endif

// The rows of a depth-tested triangle whose pixels go out as they are and
// whose texture coordinates (if any) are linear on the screen: the same
// pixels as the whole triangle's loop, in a function of their own, where
// what the rows share stays in registers (inside the whole triangle's
// function it was reloaded on every row, a large share of a small one).
template <Tex T, bool ZWrite, TargetFormat F>
__attribute__((noinline)) RASTER_FLATTEN void LinearRows16(const Triangle& t, const Constants& k, const Target& target, uint32_t dz,
                                                           uint32_t du, uint32_t dv)
{
    Straight16<true, T, ZWrite, F> sixteen;
    sixteen.Start(k, dz);
    sixteen.Steps(du, dv);
    const int width = target.width;
    const size_t pitch = static_cast<size_t>(target.pitch);
    uint16_t* const pixels = static_cast<uint16_t*>(target.pixels);
    uint16_t* const depth = target.depth;
    const Plane depthPlane = t.depth, uPlane = t.uw, vPlane = t.vw;
    auto alone = [&](uint16_t* dst, uint16_t* zrow, int x, int x1, uint32_t z, uint32_t uf, uint32_t vf) {
        for (; x < x1 && x + 16 <= width; x += 16, uf += 16 * du, vf += 16 * dv) {
            const int len = std::min(16, x1 - x);
            if (sixteen.Test(zrow, x, len, z))
                sixteen.Draw(k, dst, zrow, x, len, uf, vf);
            z += static_cast<uint32_t>(len) * dz;
        }
        if (x < x1)
            RunWide<T, false, false, true, ZWrite, F>(k, dst, zrow, x, x1, z, dz, uf, du, vf, dv, 0, 0);
    };
    struct Short {
        uint16_t* dst;
        uint16_t* zrow;
        int x, len;
        uint32_t z, uf, vf;
    };
    Short waiting{};
    bool isWaiting = false;
    auto row = [&](int r, int x0, int x1) {
        uint16_t* const dst = pixels + static_cast<size_t>(r) * pitch;
        uint16_t* const zrow = depth + static_cast<size_t>(r) * static_cast<size_t>(width);
        const double y = r;
        uint32_t z = static_cast<uint32_t>(std::clamp(depthPlane.At(x0, y), kDepthGuard, kDepthMax - kDepthGuard) + 0.5);
        // Point sampling has no half-texel offset.
        uint32_t uf = 0, vf = 0;
        if constexpr (T != Tex::kNone) {
            uf = Frac32(uPlane.At(x0, y));
            vf = Frac32(vPlane.At(x0, y));
        }
        // A short row waits for the next short one: the two make one group.
        if (x1 - x0 <= 8 && x0 + 8 <= width) {
            if (!isWaiting) {
                waiting = {dst, zrow, x0, x1 - x0, z, uf, vf};
                isWaiting = true;
                return;
            }
            isWaiting = false;
            if (sixteen.TestPair(waiting.zrow, waiting.x, waiting.len, waiting.z, zrow, x0, x1 - x0, z))
                sixteen.DrawPair(k, waiting.dst, waiting.zrow, waiting.x, waiting.len, waiting.uf, waiting.vf, dst, zrow, x0, x1 - x0, uf, vf);
            return;
        }
        alone(dst, zrow, x0, x1, z, uf, vf);
    };
    WalkRows(t, width, row);
    if (isWaiting)
        alone(waiting.dst, waiting.zrow, waiting.x, waiting.x + waiting.len, waiting.z, waiting.uf, waiting.vf);
}

// The rows of the same kind of triangle with point-sampled texture
// coordinates in perspective: exact at every sixteenth pixel and linear in
// between, as in the whole triangle's loop, likewise in a function of their own.
template <bool ZWrite, TargetFormat F>
__attribute__((noinline)) RASTER_FLATTEN void PerspectiveRows16(const Triangle& t, const Constants& k, const Target& target, uint32_t dz)
{
    constexpr Tex T = Tex::kPoint;
    Straight16<true, T, ZWrite, F> sixteen;
    sixteen.Start(k, dz);
    const int width = target.width;
    const size_t pitch = static_cast<size_t>(target.pitch);
    uint16_t* const pixels = static_cast<uint16_t*>(target.pixels);
    uint16_t* const depth = target.depth;
    const Plane depthPlane = t.depth, rPlane = t.rhw, uPlane = t.uw, vPlane = t.vw;
    const double rhwMin = t.rhwMin, rhwMax = t.rhwMax;
    auto row = [&](int line, int x0, int x1) {
        uint16_t* const dst = pixels + static_cast<size_t>(line) * pitch;
        uint16_t* const zrow = depth + static_cast<size_t>(line) * static_cast<size_t>(width);
        const double y = line;
        uint32_t z = static_cast<uint32_t>(std::clamp(depthPlane.At(x0, y), kDepthGuard, kDepthMax - kDepthGuard) + 0.5);
        // Exact values at every subspan boundary, linear in between, worked
        // out only for subspans that the depth test leaves a pixel of. Point
        // sampling has no half-texel offset.
        double r = rPlane.At(x0, y), uw = uPlane.At(x0, y), vw = vPlane.At(x0, y);
        double u0 = 0, v0 = 0;
        auto at = [&](double rAt, double uwAt, double vwAt, double& u, double& v) {
            const double w = 1.0 / std::clamp(rAt, rhwMin, rhwMax);
            u = uwAt * w;
            v = vwAt * w;
        };
        at(r, uw, vw, u0, v0);
        bool startKnown = true;
        for (int x = x0; x < x1;) {
            const int len = std::min(kSubspan, x1 - x);
            const double dl = len;
            const double rStart = r, uwStart = uw, vwStart = vw;
            r += rPlane.dx * dl;
            uw += uPlane.dx * dl;
            vw += vPlane.dx * dl;
            const bool sixteenWide = x + 16 <= width;
            if (sixteenWide ? !sixteen.Test(zrow, x, len, z) : AllFailDepth(zrow, x, len, z, dz)) {
                z += static_cast<uint32_t>(len) * dz;
                x += len;
                startKnown = false;
                continue;
            }
            if (!startKnown) {
                at(rStart, uwStart, vwStart, u0, v0);
                startKnown = true;
            }
            double u1 = 0, v1 = 0;
            at(r, uw, vw, u1, v1);
            const double inv = kInverse[static_cast<size_t>(len)];
            const uint32_t uf = Frac32(u0);
            const uint32_t vf = Frac32(v0);
            const uint32_t du = Frac32((u1 - u0) * inv);
            const uint32_t dv = Frac32((v1 - v0) * inv);
            if (sixteenWide) {
                sixteen.Steps(du, dv);
                sixteen.Draw(k, dst, zrow, x, len, uf, vf);
                z += static_cast<uint32_t>(len) * dz;
            } else {
                RunWide<T, false, false, true, ZWrite, F>(k, dst, zrow, x, x + len, z, dz, uf, du, vf, dv, 0, 0);
            }
            x += len;
            u0 = u1;
            v0 = v1;
        }
    };
    WalkRows(t, width, row);
}

#pragma GCC pop_options
#endif

bool gStraightRowLoops = true;

// The plain loop or, when chosen, the wide one.
template <bool W, Tex T, bool Blend, bool Fog, bool ZTest, bool ZWrite, TargetFormat F>
inline void RunAny(const Constants& k, typename Format<F>::Pixel* dst, uint16_t* zrow, int x, int end, uint32_t& z, uint32_t dz, uint32_t uf,
                   uint32_t du, uint32_t vf, uint32_t dv, int32_t fog, int32_t dfog)
{
#if RASTER_WIDE_SPANS
    if constexpr (W && F != TargetFormat::k8888) {
        RunWide<T, Blend, Fog, ZTest, ZWrite, F>(k, dst, zrow, x, end, z, dz, uf, du, vf, dv, fog, dfog);
        return;
    }
#endif
    Run<T, Blend, Fog, ZTest, ZWrite, F>(k, dst, zrow, x, end, z, dz, uf, du, vf, dv, fog, dfog);
}

template <bool W, Tex T, bool Blend, bool Fog, bool ZTest, bool ZWrite, TargetFormat F>
void Raster(const Triangle& t, const Pipeline& p)
{
    using Pixel = typename Format<F>::Pixel;
    constexpr bool kPerspective = T != Tex::kNone || Fog;
    constexpr bool kDepth = ZTest || ZWrite;

    const Target& target = p.target;
    Constants k;
    k.texels = T != Tex::kNone ? p.texture->texels.data() : nullptr;
    k.texW = p.texWidth;
    k.texH = p.texHeight;
    k.alphaForBit[0] = p.alphaForBit[0];
    k.alphaForBit[1] = p.alphaForBit[1];
    k.alphaRef = p.alphaRef;
    k.factorAlpha = p.factorAlpha;
    k.modulate = p.modulate;
    k.red = p.red;
    k.green = p.green;
    k.blue = p.blue;
    k.alpha = p.alpha;
    k.packed = p.packed;
    k.fogRed = p.fogRed;
    k.fogGreen = p.fogGreen;
    k.fogBlue = p.fogBlue;
    k.powerOfTwo = k.texW != 0 && std::has_single_bit(k.texW) && std::has_single_bit(k.texH);
    k.log2W = k.powerOfTwo ? std::countr_zero(k.texW) : 0;
    k.log2H = k.powerOfTwo ? std::countr_zero(k.texH) : 0;
    k.rowWidth = target.width;
    const double uOffset = T == Tex::kBilinear ? 0.5 / static_cast<double>(k.texW) : 0.0;
    const double vOffset = T == Tex::kBilinear ? 0.5 / static_cast<double>(k.texH) : 0.0;
    // The depth step is the same on every row.
    const uint32_t dz = kDepth ? static_cast<uint32_t>(static_cast<int32_t>(FloorToInt(std::clamp(t.depth.dx, -2.0e9, 2.0e9) + 0.5))) : 0;
    const double rdx = t.rhw.dx, udx = t.uw.dx, vdx = t.vw.dx;
    const uint32_t affineDu = t.affine ? Frac32(udx) : 0;
    const uint32_t affineDv = t.affine ? Frac32(vdx) : 0;
    constexpr bool kSixteen = kStraight16<W, T, Blend, Fog, ZTest, F>;
    static_assert(kSubspan == 16, "a subspan is one sixteen-pixel group");
    Straight16<kSixteen, T, ZWrite, F> sixteen;
#if RASTER_WIDE_SPANS
    if constexpr (kSixteen) {
        if (gStraightRowLoops && (!kPerspective || t.affine)) {
            LinearRows16<T, ZWrite, F>(t, k, target, dz, affineDu, affineDv);
            return;
        }
        if constexpr (T == Tex::kPoint) {
            if (gStraightRowLoops) {
                PerspectiveRows16<ZWrite, F>(t, k, target, dz);
                return;
            }
        }
    }
#endif
    if constexpr (kSixteen) {
        sixteen.Start(k, dz);
        // The steps of the triangle's linear rows.
        sixteen.Steps(affineDu, affineDv);
    }
    // A run from x to end, by sixteen pixels while they lie inside the row.
    auto run = [&](Pixel* dst, uint16_t* zrow, int x, int end, uint32_t& z, uint32_t uf, uint32_t du, uint32_t vf, uint32_t dv) {
        if constexpr (kSixteen) {
            for (; x < end && x + 16 <= k.rowWidth; x += 16, uf += 16 * du, vf += 16 * dv) {
                const int len = std::min(16, end - x);
                if (sixteen.Test(zrow, x, len, z))
                    sixteen.Draw(k, dst, zrow, x, len, uf, vf);
                z += static_cast<uint32_t>(len) * dz;
            }
            if (x >= end)
                return;
        }
        RunAny<W, T, Blend, Fog, ZTest, ZWrite, F>(k, dst, zrow, x, end, z, dz, uf, du, vf, dv, 0, 0);
    };

    // Each covered row from x0 to x1, handed to row(dst, zrow, x0, x1, y, z)
    // with its depth at x0, walked once per kind of row.
    auto walk = [&](auto&& row) {
        auto covered = [&](int r, int x0, int x1) {
            Pixel* dst = static_cast<Pixel*>(target.pixels) + static_cast<size_t>(r) * static_cast<size_t>(target.pitch);
            uint16_t* zrow = target.depth + static_cast<size_t>(r) * static_cast<size_t>(target.width);
            const double y = r;
            // Unsigned so that the step past the last pixel may wrap harmlessly.
            uint32_t z = 0;
            if constexpr (kDepth)
                z = static_cast<uint32_t>(std::clamp(t.depth.At(x0, y), kDepthGuard, kDepthMax - kDepthGuard) + 0.5);
            row(dst, zrow, x0, x1, y, z);
        };
        WalkRows(t, target.width, covered);
    };

    if constexpr (!kPerspective) {
        walk([&](Pixel* dst, uint16_t* zrow, int x0, int x1, double, uint32_t z) { run(dst, zrow, x0, x1, z, 0, 0, 0, 0); });
    } else if (t.affine) {
        walk([&](Pixel* dst, uint16_t* zrow, int x0, int x1, double y, uint32_t z) {
            const uint32_t uf = Frac32(t.uw.At(x0, y) - uOffset);
            const uint32_t vf = Frac32(t.vw.At(x0, y) - vOffset);
            run(dst, zrow, x0, x1, z, uf, affineDu, vf, affineDv);
        });
    } else {
        walk([&](Pixel* dst, uint16_t* zrow, int x0, int x1, double y, uint32_t z) {
            // Exact values at every subspan boundary, linear in between. They
            // are worked out only for subspans that the depth test leaves a
            // pixel of; each is a function of r, uw and vw alone.
            double r = t.rhw.At(x0, y), uw = 0, vw = 0;
            if constexpr (T != Tex::kNone) {
                uw = t.uw.At(x0, y);
                vw = t.vw.At(x0, y);
            }
            double u0 = 0, v0 = 0, w0 = 0;
            auto at = [&](double rAt, double uwAt, double vwAt, double& u, double& v, double& w) {
                w = 1.0 / std::clamp(rAt, t.rhwMin, t.rhwMax);
                if constexpr (T != Tex::kNone) {
                    u = uwAt * w - uOffset;
                    v = vwAt * w - vOffset;
                }
            };
            at(r, uw, vw, u0, v0, w0);
            bool startKnown = true;
            for (int x = x0; x < x1;) {
                const int len = std::min(kSubspan, x1 - x);
                const double dl = len;
                const double rStart = r, uwStart = uw, vwStart = vw;
                r += rdx * dl;
                uw += udx * dl;
                vw += vdx * dl;
                // Sixteen at once where they lie inside the row.
                const bool sixteenWide = kSixteen && x + 16 <= k.rowWidth;
                if constexpr (ZTest) {
                    if (sixteenWide ? !sixteen.Test(zrow, x, len, z) : AllFailDepth(zrow, x, len, z, dz)) {
                        z += static_cast<uint32_t>(len) * dz;
                        x += len;
                        startKnown = false;
                        continue;
                    }
                }
                if (!startKnown) {
                    at(rStart, uwStart, vwStart, u0, v0, w0);
                    startKnown = true;
                }
                double u1 = 0, v1 = 0, w1 = 0;
                at(r, uw, vw, u1, v1, w1);
                uint32_t uf = 0, du = 0, vf = 0, dv = 0;
                if constexpr (T != Tex::kNone) {
                    const double inv = kInverse[len];
                    uf = Frac32(u0);
                    vf = Frac32(v0);
                    du = Frac32((u1 - u0) * inv);
                    dv = Frac32((v1 - v0) * inv);
                }
                int32_t fog = 0, dfog = 0;
                if constexpr (Fog) {
                    fog = FogFixed(p, w0);
                    const int32_t change = FogFixed(p, w1) - fog;
                    dfog = len == kSubspan ? change / kSubspan : change / len;
                }
                if (sixteenWide) {
                    sixteen.Steps(du, dv);
                    sixteen.Draw(k, dst, zrow, x, len, uf, vf);
                    z += static_cast<uint32_t>(len) * dz;
                } else {
                    RunAny<W, T, Blend, Fog, ZTest, ZWrite, F>(k, dst, zrow, x, x + len, z, dz, uf, du, vf, dv, fog, dfog);
                }
                x += len;
                u0 = u1;
                v0 = v1;
                w0 = w1;
            }
        });
    }
}

using RasterFunction = void (*)(const Triangle&, const Pipeline&);

#if RASTER_WIDE_SPANS
#pragma GCC push_options
#pragma GCC target("avx2")
// The whole triangle compiled for AVX2, so that the wide loops, and what
// their subspans share, are inlined into it rather than called per subspan
// (not under the address sanitizer, see RASTER_FLATTEN).
template <Tex T, bool Blend, bool Fog, bool ZTest, bool ZWrite, TargetFormat F>
RASTER_FLATTEN void RasterWide(const Triangle& t, const Pipeline& p)
{
    Raster<true, T, Blend, Fog, ZTest, ZWrite, F>(t, p);
}
#pragma GCC pop_options
#endif

constexpr int kVariants = 3 * 2 * 2 * 2 * 2 * 3;

template <bool W, size_t I>
constexpr RasterFunction MakeVariant()
{
    constexpr Tex kTex = static_cast<Tex>(I % 3);
    constexpr TargetFormat kFormat = static_cast<TargetFormat>((I / 48) % 3);
#if RASTER_WIDE_SPANS
    if constexpr (W && kFormat != TargetFormat::k8888)
        return &RasterWide<kTex, (I / 3) % 2 != 0, (I / 6) % 2 != 0, (I / 12) % 2 != 0, (I / 24) % 2 != 0, kFormat>;
#endif
    return &Raster<false, kTex, (I / 3) % 2 != 0, (I / 6) % 2 != 0, (I / 12) % 2 != 0, (I / 24) % 2 != 0, kFormat>;
}

template <bool W, size_t... I>
constexpr std::array<RasterFunction, sizeof...(I)> MakeVariants(std::index_sequence<I...>)
{
    return {MakeVariant<W, I>()...};
}

constexpr std::array<RasterFunction, kVariants> kRasterFunctions = MakeVariants<false>(std::make_index_sequence<kVariants>());
#if RASTER_WIDE_SPANS
constexpr std::array<RasterFunction, kVariants> kWideRasterFunctions = MakeVariants<true>(std::make_index_sequence<kVariants>());
#endif

bool DetectWideSpans()
{
#if RASTER_WIDE_SPANS
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool gWideSpans = DetectWideSpans();

uint32_t PackFlat(TargetFormat f, int r, int g, int b)
{
    switch (f) {
    case TargetFormat::k565:
        return Format<TargetFormat::k565>::Pack(r, g, b);
    case TargetFormat::k555:
        return Format<TargetFormat::k555>::Pack(r, g, b);
    case TargetFormat::k8888:
        break;
    }
    return Format<TargetFormat::k8888>::Pack(r, g, b);
}

inline Plane MakePlane(const double* px, const double* py, const double* a, double inverseDet)
{
    const double da1 = a[1] - a[0];
    const double da2 = a[2] - a[0];
    Plane pl;
    pl.dx = (da1 * (py[2] - py[0]) - da2 * (py[1] - py[0])) * inverseDet;
    pl.dy = (da2 * (px[1] - px[0]) - da1 * (px[2] - px[0])) * inverseDet;
    pl.base = a[0] - pl.dx * px[0] - pl.dy * py[0];
    return pl;
}

}  // namespace

void Edge::Init(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int row)
{
    const int64_t dy = static_cast<int64_t>(yb) - ya;
    const int64_t dx = static_cast<int64_t>(xb) - xa;
    if (dy <= 0) {
        q = e = stepQ = stepR = 0;
        den = 1;
        return;
    }
    // Column of the edge on the row's pixel centre, in 1/16 pixel: xa + (16 row - ya) dx / dy.
    den = 16 * dy;
    const int64_t num = static_cast<int64_t>(xa) * dy + (16 * static_cast<int64_t>(row) - ya) * dx;
    q = CeilDiv(num, den);
    e = num - q * den;
    stepQ = FloorDiv(16 * dx, den);
    stepR = 16 * dx - stepQ * den;
}

bool Prepare(Pipeline& p, const Target& target, const DeviceState& state, bool textured)
{
    if (!target.pixels || target.width <= 0 || target.height <= 0 || !target.depth)
        return false;
    p.target = target;
    p.rowBegin = 0;
    p.rowEnd = target.height;
    Tex tex = Tex::kNone;
    Tex texMinified = Tex::kNone;
    p.texture = nullptr;
    if (textured && state.texture && state.texture->width > 0 && state.texture->height > 0 &&
        state.texture->texels.size() >= static_cast<size_t>(state.texture->width) * static_cast<size_t>(state.texture->height)) {
        p.texture = state.texture;
        p.texWidth = static_cast<uint64_t>(state.texture->width);
        p.texHeight = static_cast<uint64_t>(state.texture->height);
        tex = state.magFilter == TextureFilter::kBilinear ? Tex::kBilinear : Tex::kPoint;
        texMinified = state.minFilter == TextureFilter::kBilinear ? Tex::kBilinear : Tex::kPoint;
    }
    p.modulate = state.modulateFactorAlpha;
    p.factorAlpha = p.modulate ? static_cast<int>(state.textureFactor >> 24) : 255;
    p.alphaForBit[0] = 0;
    p.alphaForBit[1] = p.factorAlpha;
    p.alphaRef = state.alphaTest ? state.alphaRef : -1;
    p.fog = state.fog;
    p.fogRed = static_cast<int>((state.fogColour >> 16) & 255);
    p.fogGreen = static_cast<int>((state.fogColour >> 8) & 255);
    p.fogBlue = static_cast<int>(state.fogColour & 255);
    p.fogStart = state.fogStart;
    p.fogEnd = state.fogEnd;
    p.fogScale = state.fogEnd > state.fogStart ? 1.0 / (static_cast<double>(state.fogEnd) - state.fogStart) : 0.0;
    const bool zTest = state.depthEnable && state.depthFunction == DepthFunction::kLessEqual;
    const bool zWrite = state.depthEnable && state.depthWrite;
    const size_t index = 3 * static_cast<size_t>(state.alphaBlend) + 6 * static_cast<size_t>(state.fog) + 12 * static_cast<size_t>(zTest) +
                         24 * static_cast<size_t>(zWrite) + 48 * static_cast<size_t>(target.format);
    // The wide loops gather texel pairs inside one row and index in 32 bits.
    const bool wide = gWideSpans && (!p.texture || (p.texWidth >= 2 && p.texWidth * p.texHeight < (uint64_t{1} << 31)));
    const std::array<RasterFunction, kVariants>& functions =
#if RASTER_WIDE_SPANS
        wide ? kWideRasterFunctions :
#endif
             kRasterFunctions;
    (void)wide;
    p.raster = functions[index + static_cast<size_t>(tex)];
    p.rasterMinified = functions[index + static_cast<size_t>(texMinified)];
    SetFlatColour(p, 0xFFFFFFFFu);
    return true;
}

bool WideSpansAvailable() { return DetectWideSpans(); }

void UseWideSpans(bool on) { gWideSpans = on && DetectWideSpans(); }

bool WideSpansInUse() { return gWideSpans; }

void UseStraightRowLoops(bool on) { gStraightRowLoops = on; }

void SetFlatColour(Pipeline& p, uint32_t argb)
{
    p.alpha = static_cast<int>(argb >> 24);
    p.red = static_cast<int>((argb >> 16) & 255);
    p.green = static_cast<int>((argb >> 8) & 255);
    p.blue = static_cast<int>(argb & 255);
    p.packed = PackFlat(p.target.format, p.red, p.green, p.blue);
}

void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (!p.texture && p.alpha <= p.alphaRef)
        return;  // the whole flat triangle fails the alpha test
    const Vertex* v[3] = {&a, &b, &c};
    int32_t xi[3], yi[3];
    for (int k = 0; k < 3; ++k) {
        xi[k] = static_cast<int32_t>(FloorToInt(static_cast<double>(v[k]->x) * 16.0 + 0.5));
        yi[k] = static_cast<int32_t>(FloorToInt(static_cast<double>(v[k]->y) * 16.0 + 0.5));
    }
    // Sort top to bottom.
    int o[3] = {0, 1, 2};
    if (yi[o[1]] < yi[o[0]])
        std::swap(o[0], o[1]);
    if (yi[o[2]] < yi[o[1]])
        std::swap(o[1], o[2]);
    if (yi[o[1]] < yi[o[0]])
        std::swap(o[0], o[1]);
    const int64_t x0 = xi[o[0]], y0 = yi[o[0]], x1 = xi[o[1]], y1 = yi[o[1]], x2 = xi[o[2]], y2 = yi[o[2]];
    const int64_t cross = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (cross == 0)
        return;

    Triangle t;
    // The first row at or below each vertex: ceil(y / 16) by an arithmetic shift.
    const int r0 = static_cast<int>(-(-y0 >> 4));
    const int r1 = static_cast<int>(-(-y1 >> 4));
    const int r2 = static_cast<int>(-(-y2 >> 4));
    t.rowStart = std::max(r0, p.rowBegin);
    t.rowEnd = std::min(r2, p.rowEnd);
    if (t.rowStart >= t.rowEnd)
        return;
    t.rowMid = std::clamp(r1, t.rowStart, t.rowEnd);
    t.longIsLeft = cross > 0;
    t.longEdge.Init(xi[o[0]], yi[o[0]], xi[o[2]], yi[o[2]], t.rowStart);
    if (t.rowStart < t.rowMid)
        t.upper.Init(xi[o[0]], yi[o[0]], xi[o[1]], yi[o[1]], t.rowStart);
    else
        t.upper = t.longEdge;  // not walked
    if (t.rowMid < t.rowEnd)
        t.lower.Init(xi[o[1]], yi[o[1]], xi[o[2]], yi[o[2]], t.rowMid);
    else
        t.lower = t.longEdge;

    double px[3], py[3], attr[3];
    for (int k = 0; k < 3; ++k) {
        px[k] = xi[k] / 16.0;
        py[k] = yi[k] / 16.0;
    }
    const double inverseDet = 1.0 / ((px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]));
    for (int k = 0; k < 3; ++k)
        attr[k] = std::clamp(static_cast<double>(v[k]->z), 0.0, 1.0) * kDepthScale;
    t.depth = MakePlane(px, py, attr, inverseDet);
    for (int k = 0; k < 3; ++k)
        attr[k] = v[k]->rhw;
    t.rhw = MakePlane(px, py, attr, inverseDet);
    t.rhwMin = std::min({attr[0], attr[1], attr[2]});
    t.rhwMax = std::max({attr[0], attr[1], attr[2]});
    t.affine = false;
    t.uw = t.vw = Plane{0.0, 0.0, 0.0};
    if (p.texture) {
        // Linear u and v would be off by at most about a quarter of the relative
        // spread of rhw times the texels crossed; below a quarter texel the
        // divisions are saved (subspans are not more exact).
        const double spread = (t.rhwMax - t.rhwMin) / t.rhwMin;
        const double texelsU = (std::max({v[0]->u, v[1]->u, v[2]->u}) - std::min({v[0]->u, v[1]->u, v[2]->u})) * static_cast<double>(p.texWidth);
        const double texelsV = (std::max({v[0]->v, v[1]->v, v[2]->v}) - std::min({v[0]->v, v[1]->v, v[2]->v})) * static_cast<double>(p.texHeight);
        // Fog needs the eye depth on every subspan anyway.
        t.affine = !p.fog && spread * std::max(texelsU, texelsV) < 1.0;
        const double weight[3] = {t.affine ? 1.0 : v[0]->rhw, t.affine ? 1.0 : v[1]->rhw, t.affine ? 1.0 : v[2]->rhw};
        for (int k = 0; k < 3; ++k)
            attr[k] = static_cast<double>(v[k]->u) * weight[k];
        t.uw = MakePlane(px, py, attr, inverseDet);
        for (int k = 0; k < 3; ++k)
            attr[k] = static_cast<double>(v[k]->v) * weight[k];
        t.vw = MakePlane(px, py, attr, inverseDet);
    }
    RasterFunction raster = p.raster;
    if (p.rasterMinified != raster) {
        const double du1 = static_cast<double>(v[1]->u) - v[0]->u, dv1 = static_cast<double>(v[1]->v) - v[0]->v;
        const double du2 = static_cast<double>(v[2]->u) - v[0]->u, dv2 = static_cast<double>(v[2]->v) - v[0]->v;
        const double texelArea = std::fabs(du1 * dv2 - du2 * dv1) * static_cast<double>(p.texWidth) * static_cast<double>(p.texHeight);
        if (texelArea > static_cast<double>(cross < 0 ? -cross : cross) / 256.0)
            raster = p.rasterMinified;
    }
    raster(t, p);
}

}  // namespace platform::raster
