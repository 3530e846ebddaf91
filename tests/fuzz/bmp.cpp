// Pictures from the program folder: the bitmap reader refuses what is broken
// without crashing, and what it accepts is a whole picture that the file
// holds; the texture work on it stays inside the image.
#include <cstddef>
#include <cstdint>

#include "platform/device3d.h"
#include "render/bitmap_file.h"
#include "render/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bitmap bitmap;
    if (!DecodeBitmap(data, size, bitmap)) {
        if (!bitmap.pixels.empty() || bitmap.width != 0 || bitmap.height != 0)
            __builtin_trap();
        return 0;
    }
    // Every pixel takes at least one bit of the file.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) ||
        bitmap.pixels.size() > size * 8)
        __builtin_trap();
    for (uint32_t p : bitmap.pixels)
        if (p > 0xFFFFFF)
            __builtin_trap();
    if (bitmap.width > 64 || bitmap.height > 64)
        return 0;

    platform::Texture texture;
    texture.Resize(bitmap.width, bitmap.height);
    for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const uint32_t c = bitmap.pixels[i];
        texture.texels[i] = static_cast<uint16_t>((c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31));
    }
    const bool transparent = TintTexture(texture, LightColour{0.75f, 0.5f, 1.0f});
    const int width = texture.width, height = texture.height;
    if (!ReduceTexture(3, texture) || texture.width > width || texture.height > height || texture.width < 1 ||
        texture.height < 1 || texture.texels.size() != static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height))
        __builtin_trap();
    if (transparent)
        FillTransparentTexels(texture);
    return 0;
}
