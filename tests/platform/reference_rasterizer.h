/*
 * Takes one triangle at a time through a fixed pipeline: snap the corners to a sixteenth of a
 * pixel, force one winding, then for each covered pixel do the depth test, texturing, alpha test,
 * fog, blending and finally the writes. Target bundles the colour surface with the depth values,
 * and ReadPixel and WritePixel hide its pixel format, so the pipeline works on channels of 0 to
 * 255 throughout. No state is kept between calls. What earlier triangles left in the target is the
 * only input besides the arguments, so the order of drawing matters.
 */
#pragma once
// A slow, plain rasteriser used to check the fast one: every pixel of the
// bounding box is tested against the three edges, and every attribute is
// interpolated exactly (perspective-correct per pixel, in double).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/device3d.h"

namespace reference {

// One of the two surfaces must be set, since Width and Height fall back to colour32 when colour16
// is null. The depth vector is needed too, with width times height entries, because DrawTriangle
// takes a reference into it even when depth is disabled.
struct Target {
    platform::Surface16* colour16 = nullptr;
    platform::Surface32* colour32 = nullptr;
    std::vector<uint16_t>* depth = nullptr;  // width per row
    int Width() const { return colour16 ? colour16->width : colour32->width; }
    int Height() const { return colour16 ? colour16->height : colour32->height; }
};

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
// 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
inline int Expand5(int c) { return (c << 3) | (c >> 2); }
inline int Expand6(int c) { return (c << 2) | (c >> 4); }
// Rounds to the nearest whole number: 127 gives 0 and 128 gives 1.
inline int Div255(int x) { return static_cast<int>(std::floor(x / 255.0 + 0.5)); }

inline void ReadPixel(const Target& t, int x, int y, int& r, int& g, int& b)
{
    if (t.colour32) {
        uint32_t p = t.colour32->Row(y)[x];
        r = static_cast<int>((p >> 16) & 255);
        g = static_cast<int>((p >> 8) & 255);
        b = static_cast<int>(p & 255);
        return;
    }
    uint16_t p = t.colour16->Row(y)[x];
    if (t.colour16->format == platform::PixelFormat::k565) {
        // No mask is needed for red here, as the shift leaves just five bits; in the other format
        // the top bit is unused and has to be masked off.
        r = Expand5(p >> 11);
        g = Expand6((p >> 5) & 63);
    } else {
        r = Expand5((p >> 10) & 31);
        g = Expand5((p >> 5) & 31);
    }
    b = Expand5(p & 31);
}

// Channels must already lie in 0 to 255: nothing is masked, so a larger value would spill into its
// neighbour. The 16-bit formats drop the low bits without rounding, so 100 is stored as 12 and
// reads back as 99.
inline void WritePixel(const Target& t, int x, int y, int r, int g, int b)
{
    if (t.colour32) {
        t.colour32->Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b);
        return;
    }
    uint16_t p = t.colour16->format == platform::PixelFormat::k565 ? static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                                                   : static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    t.colour16->Row(y)[x] = p;
}

inline int64_t Snap(float c) { return static_cast<int64_t>(std::floor(static_cast<double>(c) * 16.0 + 0.5)); }

// Draws one triangle. colour is the flat ARGB colour of untextured triangles.
inline void DrawTriangle(const Target& t, const platform::DeviceState& s, const platform::TexturedVertex& a,
                         const platform::TexturedVertex& b, const platform::TexturedVertex& c, bool textured, uint32_t colour)
{
    // Copies, because the winding step below may swap two of the corners.
    platform::TexturedVertex v[3] = {a, b, c};
    for (auto& x : v) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values. One bad corner drops the whole triangle; there is no clipping. It also keeps the
        // interpolated rhw above zero, so its reciprocal exists.
        if (!(x.rhw > 0) || !std::isfinite(x.rhw) || !std::isfinite(x.x) || !std::isfinite(x.y))
            return;
    }
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = Snap(v[k].x);
        Y[k] = Snap(v[k].y);
    }
    // Twice the signed area, in units of 1/256 square pixel. Corners (0,0), (10,0) and (0,10) give
    // 160 * 160 = 25600.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    // Both windings are drawn. Swapping two corners with their snapped positions makes the area
    // positive, which the inside test relies on.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    const platform::Texture* tex = textured && s.texture && s.texture->width > 0 ? s.texture : nullptr;
    if (!tex && textured)
        colour = 0xFFFFFFFF;
    const int fa = s.modulateFactorAlpha ? static_cast<int>(s.textureFactor >> 24) : 255;
    // The minification filter where the triangle has more texels than pixels.
    platform::TextureFilter filter = s.magFilter;
    if (tex) {
        // Twice the area in texels. The pixel area is also doubled, so the factors cancel once its
        // 256 is divided out. A 10 by 10 right triangle counts 100; spanning half of a 16 by 16
        // texture it counts 256 texels and takes minFilter, while with an 8 by 8 texture it counts
        // 64 and keeps magFilter. The choice holds for the whole triangle.
        const double texelArea = std::fabs((static_cast<double>(v[1].u) - v[0].u) * (static_cast<double>(v[2].v) - v[0].v) -
                                           (static_cast<double>(v[2].u) - v[0].u) * (static_cast<double>(v[1].v) - v[0].v)) *
                                 tex->width * tex->height;
        if (texelArea > static_cast<double>(area) / 256.0)
            filter = s.minFilter;
    }
    // Without the alpha test the limit is -1, which no alpha can fail. With a limit of 0, fully
    // transparent pixels are dropped.
    const int ref = s.alphaTest ? s.alphaRef : -1;

    // Callers look only at the sign, so an exact hit is turned into 1 or -1. Two triangles sharing
    // an edge run along it in opposite directions, so a pixel on it goes to one of them and is
    // neither missed nor drawn twice.
    auto edge = [&](int i, int j, int64_t px, int64_t py) {
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        const int64_t e = dx * (py - Y[i]) - dy * (px - X[i]);
        if (e != 0)
            return e;
        // On the edge: kept for left edges and for top edges.
        return (dy < 0 || (dy == 0 && dx > 0)) ? int64_t{1} : int64_t{-1};
    };
    // The box is a pixel wider than needed on each side, which covers integer division rounding
    // towards zero for negative positions; the edge test rejects the surplus. Clamping to the
    // target keeps every later index in range.
    const int64_t minX = std::max<int64_t>(0, (std::min({X[0], X[1], X[2]}) + 15) / 16 - 1);
    const int64_t maxX = std::min<int64_t>(t.Width() - 1, std::max({X[0], X[1], X[2]}) / 16 + 1);
    const int64_t minY = std::max<int64_t>(0, (std::min({Y[0], Y[1], Y[2]}) + 15) / 16 - 1);
    const int64_t maxY = std::min<int64_t>(t.Height() - 1, std::max({Y[0], Y[1], Y[2]}) / 16 + 1);
    for (int64_t py = minY; py <= maxY; ++py) {
        for (int64_t px = minX; px <= maxX; ++px) {
            // Pixels are sampled at their whole coordinates, with no half-pixel offset.
            const int64_t fx = px * 16, fy = py * 16;
            // Each value belongs to the edge opposite the corner of the same number, which is what
            // makes it that corner's weight.
            const int64_t e0 = edge(1, 2, fx, fy), e1 = edge(2, 0, fx, fy), e2 = edge(0, 1, fx, fy);
            if (e0 <= 0 || e1 <= 0 || e2 <= 0)
                continue;
            // Barycentric weights from the exact edge values.
            auto raw = [&](int i, int j) {
                // The edge values are computed again without the tie rule, as its 1 or -1 would
                // falsify the weights of a pixel lying exactly on an edge.
                return static_cast<double>((X[j] - X[i]) * (fy - Y[i]) - (Y[j] - Y[i]) * (fx - X[i]));
            };
            const double l0 = raw(1, 2) / static_cast<double>(area);
            const double l1 = raw(2, 0) / static_cast<double>(area);
            const double l2 = raw(0, 1) / static_cast<double>(area);
            auto lerp = [&](double a0, double a1, double a2) { return l0 * a0 + l1 * a1 + l2 * a2; };
            // Depth is clamped at the corners before interpolation, so a corner out of range
            // changes the slope across the triangle.
            double z = lerp(std::clamp<double>(v[0].z, 0, 1), std::clamp<double>(v[1].z, 0, 1), std::clamp<double>(v[2].z, 0, 1));
            // Rounds at 15 extra fractional bits, then cuts them off. A tiny error in the doubles
            // just below a whole step therefore does not lower the depth, while 0.5 still gives
            // 32767, cut from 32767.5.
            const int depth = static_cast<int>(std::llround(std::clamp(z * 65535.0 * 32768.0, 0.0, 65535.0 * 32768.0)) >> 15);
            uint16_t& zb = (*t.depth)[static_cast<size_t>(py) * static_cast<size_t>(t.Width()) + static_cast<size_t>(px)];
            // Any other depth function lets every pixel pass. Equal depth passes too, so a
            // triangle can be drawn again over itself.
            const bool zTest = s.depthEnable && s.depthFunction == platform::DepthFunction::kLessEqual;
            if (zTest && depth > zb)
                continue;
            // Attributes times rhw are linear on the screen, and multiplying by w undoes the
            // factor. Halfway between rhw 1 with u = 0 and rhw 0.5 with u = 1, the sum 0.25 is
            // divided by 0.75, which gives u = 1/3.
            const double rhw = lerp(v[0].rhw, v[1].rhw, v[2].rhw);
            const double w = 1.0 / rhw;
            int r, g, bl, al;
            if (!tex) {
                al = static_cast<int>(colour >> 24);
                r = static_cast<int>((colour >> 16) & 255);
                g = static_cast<int>((colour >> 8) & 255);
                bl = static_cast<int>(colour & 255);
            } else {
                const double u = lerp(static_cast<double>(v[0].u) * v[0].rhw, static_cast<double>(v[1].u) * v[1].rhw,
                                      static_cast<double>(v[2].u) * v[2].rhw) * w;
                const double vv = lerp(static_cast<double>(v[0].v) * v[0].rhw, static_cast<double>(v[1].v) * v[1].rhw,
                                       static_cast<double>(v[2].v) * v[2].rhw) * w;
                const int W = tex->width, H = tex->height;
                auto texel = [&](int i, int j) {
                    // The remainder of a negative number is negative in C++, hence the second
                    // step: with a width of 8, -1 wraps to 7 and 8 wraps to 0.
                    i = ((i % W) + W) % W;
                    j = ((j % H) + H) % H;
                    return tex->texels[static_cast<size_t>(j) * static_cast<size_t>(W) + static_cast<size_t>(i)];
                };
                if (filter == platform::TextureFilter::kPoint) {
                    // The fraction of a tiny negative coordinate can round to exactly 1, giving an
                    // index equal to the width; texel wraps it to 0.
                    const uint16_t tx = texel(static_cast<int>(std::floor((u - std::floor(u)) * W)),
                                              static_cast<int>(std::floor((vv - std::floor(vv)) * H)));
                    al = (tx >> 15) ? fa : 0;
                    r = Expand5((tx >> 10) & 31);
                    g = Expand5((tx >> 5) & 31);
                    bl = Expand5(tx & 31);
                } else {
                    // The half moves texel centres to whole numbers. At u = 0 with a width of 8,
                    // su is -0.5, so texels 7 and 0 are mixed in equal parts.
                    const double su = (u - std::floor(u)) * W - 0.5, sv = (vv - std::floor(vv)) * H - 0.5;
                    const int i0 = static_cast<int>(std::floor(su)), j0 = static_cast<int>(std::floor(sv));
                    const double fu = su - i0, fv = sv - j0;
                    const uint16_t t00 = texel(i0, j0), t10 = texel(i0 + 1, j0), t01 = texel(i0, j0 + 1), t11 = texel(i0 + 1, j0 + 1);
                    // Mixes one channel of the four texels and cuts the result to a whole number.
                    // In this branch the name hides the chosen TextureFilter. Colours of
                    // transparent texels count in the mix as well.
                    auto filter = [&](int sh, bool alpha) {
                        auto ch = [&](uint16_t tx) { return alpha ? (tx >> 15) * 255 : Expand5((tx >> sh) & 31); };
                        const double top = ch(t00) * (1 - fu) + ch(t10) * fu;
                        const double bottom = ch(t01) * (1 - fu) + ch(t11) * fu;
                        return static_cast<int>(top * (1 - fv) + bottom * fv);
                    };
                    al = filter(0, true);
                    if (s.modulateFactorAlpha)
                        al = Div255(al * fa);
                    r = filter(10, false);
                    g = filter(5, false);
                    bl = filter(0, false);
                }
            }
            // A pixel rejected here leaves both colour and depth as they were, so holes in a
            // texture do not hide what is drawn behind them later.
            if (al <= ref)
                continue;
            if (s.fog) {
                // Fog depends on w: with a start of 10 and an end of 30, w = 15 gives f = 0.75 and
                // fi = 192, so red 200 in black fog becomes 150. An end not beyond the start makes
                // a hard step, which also avoids dividing by zero.
                double f = s.fogEnd > s.fogStart ? (s.fogEnd - w) / (static_cast<double>(s.fogEnd) - s.fogStart) : (w <= s.fogStart ? 1 : 0);
                const int fi = static_cast<int>(std::clamp(f, 0.0, 1.0) * 256.0);
                r = (r * fi + static_cast<int>((s.fogColour >> 16) & 255) * (256 - fi)) >> 8;
                g = (g * fi + static_cast<int>((s.fogColour >> 8) & 255) * (256 - fi)) >> 8;
                bl = (bl * fi + static_cast<int>(s.fogColour & 255) * (256 - fi)) >> 8;
            }
            // Blends after fog, against what the target already holds: 200 over 100 with alpha 51
            // gives 120.
            if (s.alphaBlend) {
                int dr, dg, db;
                ReadPixel(t, static_cast<int>(px), static_cast<int>(py), dr, dg, db);
                r = Div255(r * al + dr * (255 - al));
                g = Div255(g * al + dg * (255 - al));
                bl = Div255(bl * al + db * (255 - al));
            }
            WritePixel(t, static_cast<int>(px), static_cast<int>(py), r, g, bl);
            if (s.depthEnable && s.depthWrite)
                zb = static_cast<uint16_t>(depth);
        }
    }
}

}  // namespace reference
