#include "render/picture.h"

#include <algorithm>
#include <utility>

#include "foundation/truncate.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/files.h"
#include "render/bitmap_file.h"
#include "render/render_host.h"

TextureCache* gTextureCache = nullptr;

namespace {

std::string gPictureFolder;
int32_t gFirstUnreadPicture = 0;
bool gSurfaceCreationFails = false;

platform::PixelFormat ScreenFormat()
{
    platform::Backend* backend = platform::gBackend;
    return backend != nullptr && backend->HasDisplay() ? backend->Format() : platform::PixelFormat::k565;
}

bool ValidSize(int32_t width, int32_t height)
{
    return !gSurfaceCreationFails && width > 0 && height > 0 && width <= platform::kMaxSurfaceSide &&
           height <= platform::kMaxSurfaceSide;
}

std::unique_ptr<platform::Surface16> ScreenSurfaceFrom(const Bitmap& bitmap)
{
    std::unique_ptr<platform::Surface16> surface = CreateScreenSurface(bitmap.width, bitmap.height);
    if (surface == nullptr)
        return nullptr;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        uint16_t* row = surface->Row(y);
        for (int32_t x = 0; x < bitmap.width; ++x)
            row[x] = PackPixel(bitmap.At(x, y), surface->format);
    }
    return surface;
}

std::unique_ptr<platform::Texture> TextureFrom(const Bitmap& bitmap)
{
    std::unique_ptr<platform::Texture> texture = CreateTextureSurface(bitmap.width, bitmap.height);
    if (texture == nullptr)
        return nullptr;
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x)
            texture->At(x, y) = PackPixel(bitmap.At(x, y), platform::PixelFormat::k555);
    return texture;
}

void MarkExhausted()
{
    if (gRenderer != nullptr)
        gRenderer->MarkTexturesExhausted();
}

// The size a texture is loaded at.
int32_t TextureReductionFor(const platform::Texture& texture, bool forPicture, int32_t detail, bool transparent,
                            int32_t reduction)
{
    const int32_t maxSize = gRenderer != nullptr ? gRenderer->MaxTextureSize() : platform::kMaxSurfaceSide;
    int32_t larger = std::max(texture.width, texture.height);
    if (larger > maxSize) {
        // Whatever the level, only as many halvings as the device needs.
        reduction = 0;
        while (larger > maxSize) {
            larger /= 2;
            reduction += 2;
        }
        return reduction;
    }
    if (forPicture) {
        if (detail == kTextureDetailFull)
            reduction -= 3;
        else if (detail == kTextureDetailMore || transparent)
            reduction -= 1;
    }
    return reduction;
}

// One halving of width, height or both: each new texel from its block of
// old ones.
bool Halve(platform::Texture& texture, bool halveWidth, bool halveHeight)
{
    const int32_t bw = halveWidth ? 2 : 1, bh = halveHeight ? 2 : 1;
    const int32_t width = texture.width / bw, height = texture.height / bh;
    std::unique_ptr<platform::Texture> reduced = CreateTextureSurface(width, height);
    if (reduced == nullptr)
        return false;
    const int32_t n = bw * bh;
    // Coverage carried across the whole image, so that half-covered areas
    // come out as alternating opaque and transparent texels.
    int32_t coverage = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t k = 0;
            uint32_t red = 0, green = 0, blue = 0;
            for (int32_t dy = 0; dy < bh; ++dy) {
                for (int32_t dx = 0; dx < bw; ++dx) {
                    const uint16_t t = texture.At(x * bw + dx, y * bh + dy);
                    if ((t & kTextureAlphaBit) == 0)
                        continue;
                    ++k;
                    red += t & 0x7C00u;
                    green += t & 0x03E0u;
                    blue += t & 0x001Fu;
                }
            }
            uint16_t colour = 0;
            if (k > 0) {
                // To the nearest value, halves going down.
                const float kf = static_cast<float>(k);
                const int32_t r = TruncateToInt32(static_cast<float>(red) / kf + 511.5f) & 0x7C00;
                const int32_t g = TruncateToInt32(static_cast<float>(green) / kf + 15.5f) & 0x03E0;
                const int32_t b = TruncateToInt32(static_cast<float>(blue) / kf + 0.49f) & 0x001F;
                colour = static_cast<uint16_t>(r | g | b);
            }
            uint16_t& out = reduced->At(x, y);
            if (coverage - k >= 0) {
                out = n == 4 ? colour : 0;
                coverage -= k;
            } else {
                out = static_cast<uint16_t>(colour | kTextureAlphaBit);
                coverage += n - k;
            }
        }
    }
    texture = std::move(*reduced);
    return true;
}

}  // namespace

// --- TextureRecord

TextureRecord::TextureRecord(int32_t kind, int32_t number, int32_t width, int32_t height,
                             std::unique_ptr<platform::Surface16> surface, std::unique_ptr<platform::Texture> texture)
    : kind(kind), width(width), height(height), pictureNumber(number), surface(std::move(surface)), texture(std::move(texture))
{
}

void TextureRecord::RestoreSurface()
{
    if (kind == kPictureTexture || surface != nullptr)
        return;
    Bitmap bitmap;
    if (!ReadBitmapFile(PictureFilePath(pictureNumber), bitmap))
        return;
    surface = ScreenSurfaceFrom(bitmap);
    if (surface != nullptr) {
        width = surface->width;
        height = surface->height;
    }
}

// --- Picture

Picture::~Picture()
{
    ReleaseRecord();
    GetRenderHost().RegisterPicture(this, false);
}

void Picture::ReleaseRecord()
{
    if (record_ != nullptr && gTextureCache != nullptr)
        gTextureCache->Release(record_);
    record_ = nullptr;
}

bool Picture::Load(int32_t kind, int32_t number, int32_t detail)
{
    if (gRenderer != nullptr && gRenderer->TexturesExhausted())
        return true;
    ReleaseRecord();
    kind_ = kind;
    number_ = number;
    if (gTextureCache == nullptr)
        return false;
    if (TextureRecord* shared = gTextureCache->FindAndAddRef(kind, number)) {
        record_ = shared;
        // Known to the application like the first picture of the record, so
        // that it goes with the application whoever else forgets it.
        GetRenderHost().RegisterPicture(this, true);
        return true;
    }
    LightColour light;
    int32_t reduction = 0;
    if (gRenderer != nullptr) {
        gRenderer->GetLightColour(light);
        reduction = gRenderer->TextureReduction();
    }
    record_ = LoadBitmapSurface(this, kind, number, detail, reduction, light, nullptr, nullptr);
    return record_ != nullptr;
}

platform::Surface16* Picture::Surface() const
{
    return record_ != nullptr ? record_->surface.get() : nullptr;
}

const platform::Texture* Picture::TextureHandle() const
{
    return record_ != nullptr ? record_->texture.get() : nullptr;
}

void Picture::GetBounds(Rect& out) const
{
    out = {0, 0, Width(), Height()};
}

void Picture::SetColourKey(uint16_t key)
{
    if (record_ == nullptr)
        return;
    record_->hasColourKey = true;
    record_->colourKey = key;
}

const uint16_t* Picture::ColourKey() const
{
    return record_ != nullptr && record_->hasColourKey ? &record_->colourKey : nullptr;
}

// --- MemoryPicture

MemoryPicture::MemoryPicture(platform::Texture texture)
{
    kind_ = kPictureTexture;
    const int32_t width = texture.width, height = texture.height;
    record_ = new TextureRecord(kPictureTexture, 0, width, height, nullptr,
                                std::make_unique<platform::Texture>(std::move(texture)));
}

MemoryPicture::~MemoryPicture()
{
    DeleteAndNull(record_);
}

// --- TextureCache

TextureCache::TextureCache()
{
    records_ = new HandleList;
    records_->Init();
    gTextureCache = this;
}

TextureCache::~TextureCache()
{
    DeleteAndNull(records_);
    if (gTextureCache == this)
        gTextureCache = nullptr;
}

TextureRecord* TextureCache::FindAndAddRef(int32_t kind, int32_t number)
{
    auto* found = static_cast<TextureRecord*>(records_->FindFirst([kind, number](BaseObject* e) {
        auto* r = static_cast<TextureRecord*>(e);
        return r->kind == kind && r->pictureNumber == number;
    }));
    if (found != nullptr)
        ++found->referenceCount;
    return found;
}

TextureRecord* TextureCache::Add(int32_t kind, int32_t number, int32_t width, int32_t height,
                                 std::unique_ptr<platform::Surface16> surface, std::unique_ptr<platform::Texture> texture)
{
    auto* record = new TextureRecord(kind, number, width, height, std::move(surface), std::move(texture));
    records_->Append(record);
    return record;
}

void TextureCache::Release(TextureRecord* record)
{
    if (record == nullptr || !records_->Contains(record))
        return;
    if (--record->referenceCount <= 0)
        records_->Remove(record, true);
}

void TextureCache::RestoreAll()
{
    records_->ForEach([](BaseObject* e) { static_cast<TextureRecord*>(e)->RestoreSurface(); });
}

void TextureCache::ReleaseTextures()
{
    records_->ForEach([](BaseObject* e) {
        auto* r = static_cast<TextureRecord*>(e);
        if (r->kind == kPictureTexture)
            r->texture.reset();
        else
            r->surface.reset();
    });
}

void TextureCache::ReloadTextures()
{
    records_->ForEach([](BaseObject* e) {
        auto* r = static_cast<TextureRecord*>(e);
        if (r->surface != nullptr || r->texture != nullptr)
            return;
        // At the reduction it was loaded with, so that the record's size
        // stays true.
        LoadBitmapSurface(nullptr, r->kind, r->pictureNumber, kTextureDetailNormal, r->reduction, r->lightColour, &r->surface,
                          &r->texture);
        if (r->surface != nullptr) {
            r->width = r->surface->width;
            r->height = r->surface->height;
        } else if (r->texture != nullptr) {
            r->width = r->texture->width;
            r->height = r->texture->height;
        }
    });
}

// --- Loading

int32_t FirstUnreadPicture()
{
    return gFirstUnreadPicture;
}

void ForgetUnreadPicture()
{
    gFirstUnreadPicture = 0;
}

void SetPictureFolder(std::string_view folder)
{
    gPictureFolder = folder;
}

std::string PictureFilePath(int32_t number)
{
    std::string path = gPictureFolder;
    if (path.empty()) {
        path = GetRenderHost().ProgramFolderPath();
        path += "BMP/";
    }
    return path + std::to_string(number) + ".bmp";
}

// Only magenta itself becomes the key colour of a bitmap.
uint16_t PackPixel(uint32_t rgb, platform::PixelFormat format)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (format == platform::PixelFormat::k565)
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

void SetSurfaceCreationFails(bool on)
{
    gSurfaceCreationFails = on;
}

std::unique_ptr<platform::Surface16> CreateScreenSurface(int32_t width, int32_t height)
{
    if (!ValidSize(width, height))
        return nullptr;
    auto surface = std::make_unique<platform::Surface16>();
    surface->Resize(width, height);
    surface->format = ScreenFormat();
    return surface;
}

std::unique_ptr<platform::Texture> CreateTextureSurface(int32_t width, int32_t height)
{
    if (!ValidSize(width, height))
        return nullptr;
    auto texture = std::make_unique<platform::Texture>();
    texture->Resize(width, height);
    return texture;
}

TextureRecord* LoadBitmapSurface(Picture* picture, int32_t kind, int32_t number, int32_t detail, int32_t reduction,
                                 const LightColour& light, std::unique_ptr<platform::Surface16>* surfaceOut,
                                 std::unique_ptr<platform::Texture>* textureOut)
{
    Bitmap bitmap;
    if (!ReadBitmapFile(PictureFilePath(number), bitmap)) {
        if (gFirstUnreadPicture == 0)
            gFirstUnreadPicture = number;
        return nullptr;
    }
    std::unique_ptr<platform::Surface16> surface;
    std::unique_ptr<platform::Texture> texture;
    if (kind != kPictureTexture) {
        surface = ScreenSurfaceFrom(bitmap);
        if (surface == nullptr) {
            MarkExhausted();
            return nullptr;
        }
        reduction = 0;
    } else {
        texture = TextureFrom(bitmap);
        if (texture == nullptr) {
            MarkExhausted();
            return nullptr;
        }
        const bool transparent = TintTexture(*texture, light);
        reduction = TextureReductionFor(*texture, picture != nullptr, detail, transparent, reduction);
        if (reduction > 0 && !ReduceTexture(reduction, *texture)) {
            MarkExhausted();
            return nullptr;
        }
        if (transparent)
            FillTransparentTexels(*texture);
    }
    if (picture == nullptr) {
        if (surfaceOut != nullptr)
            *surfaceOut = std::move(surface);
        if (textureOut != nullptr)
            *textureOut = std::move(texture);
        return nullptr;
    }
    if (gTextureCache == nullptr)
        return nullptr;
    const int32_t width = surface != nullptr ? surface->width : texture->width;
    const int32_t height = surface != nullptr ? surface->height : texture->height;
    GetRenderHost().RegisterPicture(picture, true);
    TextureRecord* record = gTextureCache->Add(kind, number, width, height, std::move(surface), std::move(texture));
    record->reduction = reduction;
    record->lightColour = light;
    record->mipmapped = false;
    return record;
}

bool TintTexture(platform::Texture& texture, const LightColour& light)
{
    const bool tint = !(light.red == 1.0f && light.green == 1.0f && light.blue == 1.0f);
    auto scale = [](uint32_t channel, float factor) {
        return static_cast<uint32_t>(std::clamp(TruncateToInt32(static_cast<float>(channel) * factor), 0, 31));
    };
    bool transparent = false;
    for (uint16_t& t : texture.texels) {
        if ((t & 0x7FFF) == kTextureKeyColour) {
            t = 0;
            transparent = true;
        } else if (tint) {
            const uint32_t r = scale((t >> 10) & 31u, light.red);
            const uint32_t g = scale((t >> 5) & 31u, light.green);
            const uint32_t b = scale(t & 31u, light.blue);
            t = static_cast<uint16_t>(kTextureAlphaBit | r << 10 | g << 5 | b);
        } else {
            t = static_cast<uint16_t>(t | kTextureAlphaBit);
        }
    }
    return transparent;
}

void FillTransparentTexels(platform::Texture& texture)
{
    const int32_t w = texture.width, h = texture.height;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (texture.At(x, y) != 0)
                continue;
            const uint16_t neighbours[4] = {
                texture.At((x + w - 1) % w, y),
                texture.At((x + 1) % w, y),
                texture.At(x, (y + h - 1) % h),
                texture.At(x, (y + 1) % h),
            };
            uint32_t count = 0, red = 0, green = 0, blue = 0;
            for (uint16_t n : neighbours) {
                if (n == 0)
                    continue;
                ++count;
                red += (n >> 10) & 31u;
                green += (n >> 5) & 31u;
                blue += n & 31u;
            }
            if (count > 0)
                texture.At(x, y) = static_cast<uint16_t>((red / count) << 10 | (green / count) << 5 | blue / count);
        }
    }
}

bool ReduceTexture(int32_t steps, platform::Texture& texture)
{
    bool halveWidth = false, halveHeight = false;
    if (steps == -1) {
        halveWidth = texture.width >= 2;
        halveHeight = texture.height >= 2;
    } else if (steps >= 3) {
        if (!ReduceTexture(steps - 2, texture))
            return false;
        halveWidth = texture.width >= 9;
        halveHeight = texture.height >= 9;
    } else if (steps == 2) {
        halveWidth = texture.width >= 9;
        halveHeight = texture.height >= 9;
    } else if (steps == 1) {
        halveWidth = texture.width >= 9;
        halveHeight = !halveWidth && texture.height >= 9;
    }
    if (!halveWidth && !halveHeight)
        return true;
    return Halve(texture, halveWidth, halveHeight);
}

Picture* LoadPicture(int32_t kind, int32_t number)
{
    auto* picture = new Picture;
    picture->Load(kind, number, kTextureDetailNormal);
    return picture;
}

Picture* LoadPictureOrNull(int32_t kind, int32_t number)
{
    auto* picture = new Picture;
    if (!picture->Load(kind, number, kTextureDetailNormal))
        DeleteAndNull(picture);
    return picture;
}

namespace {

Picture* LoadTextureAt(int32_t number, int32_t detail)
{
    if (number <= 0)
        return nullptr;
    auto* picture = new Picture;
    picture->Load(kPictureTexture, number, detail);
    return picture;
}

}  // namespace

Picture* LoadTexture(int32_t number)
{
    return LoadTextureAt(number, kTextureDetailNormal);
}

Picture* LoadDetailedTexture(int32_t number)
{
    return LoadTextureAt(number, kTextureDetailMore);
}

Picture* LoadFullDetailTexture(int32_t number)
{
    return LoadTextureAt(number, kTextureDetailFull);
}
