#pragma once
// The game's own pictures, as the build draws them, made into textures in
// memory so that a test needs no texture cache.
#include <cstdint>
#include <memory>
#include <string>

#include "render/bitmap_file.h"
#include "render/picture.h"

// Null when the picture is missing. A keyed one has its magenta texels
// clear, as the game's loader makes them; any other is opaque throughout.
inline std::unique_ptr<MemoryPicture> LoadGameTexture(int number, bool keyed)
{
    Bitmap b;
    if (!ReadBitmapFile(std::string(GAME_PROGRAM_DIR) + "/BMP/" + std::to_string(number) + ".bmp", b))
        return nullptr;
    platform::Texture t;
    t.Resize(b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            t.At(x, y) = PackPixel(b.At(x, y), platform::PixelFormat::k555);
    if (keyed)
        TintTexture(t, LightColour{});
    else
        for (uint16_t& texel : t.texels)
            texel |= kTextureAlphaBit;
    return std::make_unique<MemoryPicture>(std::move(t));
}
