#pragma once
// Seeded random scenes for comparing two ways of drawing the same thing:
// triangles of every size, lists, strips and fans, textured and flat, with
// the drawing state changed at random between draw calls.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/device3d.h"

namespace scene {

// Textures of awkward sizes (one and two texels wide, not powers of two),
// with transparent texels.
inline std::vector<platform::Texture> MakeTextures(uint32_t seed)
{
    const int sizes[][2] = {{64, 64}, {37, 19}, {2, 3}, {1, 5}, {256, 128}, {3, 1}};
    std::mt19937 rng(seed);
    std::vector<platform::Texture> textures;
    for (const auto& s : sizes) {
        platform::Texture t;
        t.Resize(s[0], s[1]);
        for (uint16_t& texel : t.texels) {
            const uint32_t bits = rng();
            texel = static_cast<uint16_t>(((bits >> 16) % 5 == 0 ? 0 : 0x8000) | (bits & 0x7FFF));
        }
        textures.push_back(std::move(t));
    }
    return textures;
}

inline float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
inline int Pick(std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

inline void RandomState(std::mt19937& rng, platform::DeviceState& s, const std::vector<platform::Texture>& textures)
{
    s.depthEnable = Pick(rng, 6) != 0;
    s.depthFunction = Pick(rng, 5) == 0 ? platform::DepthFunction::kAlways : platform::DepthFunction::kLessEqual;
    s.depthWrite = Pick(rng, 4) != 0;
    s.alphaBlend = Pick(rng, 3) == 0;
    s.alphaTest = Pick(rng, 2) == 0;
    s.alphaRef = static_cast<uint8_t>(Pick(rng, 3) == 0 ? Pick(rng, 256) : 0);
    s.texture = Pick(rng, 5) == 0 ? nullptr : &textures[static_cast<size_t>(Pick(rng, static_cast<int>(textures.size())))];
    s.modulateFactorAlpha = Pick(rng, 3) == 0;
    s.textureFactor = static_cast<uint32_t>(Pick(rng, 256)) << 24 | 0xFFFFFFu;
    s.magFilter = Pick(rng, 2) == 0 ? platform::TextureFilter::kBilinear : platform::TextureFilter::kPoint;
    s.minFilter = Pick(rng, 2) == 0 ? platform::TextureFilter::kBilinear : platform::TextureFilter::kPoint;
    s.fog = Pick(rng, 2) == 0;
    s.fogColour = static_cast<uint32_t>(Pick(rng, 1 << 24));
    s.fogStart = Uniform(rng, 0.5f, 3.0f);
    s.fogEnd = Pick(rng, 8) == 0 ? s.fogStart : s.fogStart + Uniform(rng, 0.5f, 20.0f);
}

// Draws `calls` random draw calls onto a device whose target is width by height.
inline void Draw(platform::Device3D& device, uint32_t seed, int calls, const std::vector<platform::Texture>& textures)
{
    std::mt19937 rng(seed);
    const float w = static_cast<float>(device.Width()), h = static_cast<float>(device.Height());
    for (int call = 0; call < calls; ++call) {
        RandomState(rng, device.State(), textures);
        // Mostly small triangles, some spanning the target, some far outside it.
        const int size = Pick(rng, 10);
        const float extent = size < 6 ? 6.0f : size < 9 ? 0.4f * (w + h) : 6.0f * (w + h);
        const float cx = Uniform(rng, -0.1f * w, 1.1f * w), cy = Uniform(rng, -0.1f * h, 1.1f * h);
        // Flat in depth now and then, so that the affine road is taken too.
        const bool flat = Pick(rng, 4) == 0;
        const float baseW = Uniform(rng, 1.0f, 8.0f);
        const float uvScale = Pick(rng, 3) == 0 ? 40.0f : 2.0f;
        const int count = 3 + Pick(rng, 6);
        const auto type = static_cast<platform::PrimitiveType>(Pick(rng, 3));
        std::vector<platform::TexturedVertex> textured;
        std::vector<platform::ColouredVertex> coloured;
        for (int i = 0; i < count; ++i) {
            const float x = cx + Uniform(rng, -extent, extent), y = cy + Uniform(rng, -extent, extent);
            const float eye = flat ? baseW * (1.0f + Uniform(rng, 0.0f, 0.001f)) : Uniform(rng, 1.0f, 12.0f);
            const float z = Uniform(rng, 0.0f, 1.0f);
            textured.push_back({x, y, z, 1.0f / eye, Uniform(rng, -uvScale, uvScale), Uniform(rng, -uvScale, uvScale)});
            // A few colours only, so that draw calls follow each other in the same one.
            const uint32_t palette[] = {0xFFFFFFFFu, 0x80FF2000u, 0xC0208040u, 0x10FFFFFFu};
            coloured.push_back({x, y, z, 1.0f / eye, palette[Pick(rng, 4)]});
        }
        if (Pick(rng, 4) == 0)
            device.Draw(type, coloured.data(), count);
        else
            device.Draw(type, textured.data(), count);
    }
}

}  // namespace scene
