#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"
#include "foundation/rect.h"
#include "platform/device3d.h"
#include "platform/surface.h"
#include "render/renderer.h"
#include "render/texture_service.h"

// Picture kinds. Screen pictures take the screen's 16-bit format and are
// blitted; the fonts and the cursor use kind 1, which has surfaces of its own
// as the kind is part of the cache key. Textures are 1-5-5-5.
constexpr int32_t kPictureScreen = 0;
constexpr int32_t kPictureScreenKeyed = 1;
constexpr int32_t kPictureTexture = 2;

// Texture detail variants: ordinary, detailed (one reduction step less) and
// full detail (three less).
constexpr int32_t kTextureDetailNormal = 0;
constexpr int32_t kTextureDetailMore = 1;
constexpr int32_t kTextureDetailFull = 2;

// Magenta in the texture format: such texels are transparent.
constexpr uint16_t kTextureKeyColour = 0x7C1F;
constexpr uint16_t kTextureAlphaBit = 0x8000;

// One loaded (kind, picture number), shared by every Picture of it.
class TextureRecord : public BaseObject {
public:
    TextureRecord(int32_t kind, int32_t number, int32_t width, int32_t height, std::unique_ptr<platform::Surface16> surface,
                  std::unique_ptr<platform::Texture> texture);
    TextureRecord(const TextureRecord&) = delete;
    TextureRecord& operator=(const TextureRecord&) = delete;

    // A screen picture whose surface is gone gets it back from its file.
    void RestoreSurface();

    int32_t kind;
    int32_t width;   // after reduction
    int32_t height;
    int32_t pictureNumber;
    std::unique_ptr<platform::Surface16> surface;   // screen pictures
    int32_t referenceCount = 1;
    std::unique_ptr<platform::Texture> texture;     // textures
    int32_t reduction = 0;
    LightColour lightColour;
    bool mipmapped = false;
    // The surface's source colour key: keyed blits leave such pixels alone.
    bool hasColourKey = false;
    uint16_t colourKey = 0;
};

// A numbered picture from the pictures folder. Pictures of one (kind,
// number) share one record of the texture cache. A picture that failed to
// load exists all the same and draws nothing.
class Picture : public BaseObject {
public:
    Picture() = default;
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // False when the bitmap is missing or bad. While texture memory is
    // exhausted, true at once without loading.
    virtual bool Load(int32_t kind, int32_t number, int32_t detail);

    // Null without a record (and for the other kind of picture).
    platform::Surface16* Surface() const;
    const platform::Texture* TextureHandle() const;
    // 0, 0, width, height.
    void GetBounds(Rect& out) const;
    int32_t Width() const { return record_ != nullptr ? record_->width : 0; }
    int32_t Height() const { return record_ != nullptr ? record_->height : 0; }
    int32_t Kind() const { return kind_; }
    int32_t Number() const { return number_; }
    TextureRecord* Record() const { return record_; }
    // Sets the source colour key of the (shared) surface.
    void SetColourKey(uint16_t key);
    // The key, or null when none is set.
    const uint16_t* ColourKey() const;

protected:
    void ReleaseRecord();

    int32_t kind_ = 0;
    int32_t number_ = 0;
    TextureRecord* record_ = nullptr;
};

// A texture picture made in memory rather than read from a file, for tools
// and tests. It keeps its record to itself: the cache knows nothing of it.
class MemoryPicture : public Picture {
public:
    explicit MemoryPicture(platform::Texture texture);
    ~MemoryPicture() override;
    bool Load(int32_t, int32_t, int32_t) override { return record_ != nullptr; }
};

// The records of every loaded picture. The application owns the one cache;
// gTextureCache points to it while it exists.
class TextureCache : public TextureService {
public:
    TextureCache();
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The first record of this kind and number, its count raised; or null.
    TextureRecord* FindAndAddRef(int32_t kind, int32_t number);
    // A new record with count 1, appended.
    TextureRecord* Add(int32_t kind, int32_t number, int32_t width, int32_t height, std::unique_ptr<platform::Surface16> surface,
                       std::unique_ptr<platform::Texture> texture);
    // Lowers the count; the last release deletes the record.
    void Release(TextureRecord* record);

    void RestoreAll() override;
    void ReleaseTextures() override;
    void ReloadTextures() override;

    int32_t Count() const { return records_->Count(); }
    TextureRecord* RecordAt(int32_t index) const { return records_->GetAs<TextureRecord>(index); }

private:
    HandleList* records_ = nullptr;
};

extern TextureCache* gTextureCache;

// --- Loading

// Where the numbered bitmaps are read from: the program folder's "BMP/"
// unless a folder is set (ending in '/'); empty restores the default.
void SetPictureFolder(std::string_view folder);
std::string PictureFilePath(int32_t number);

// Tests make every new surface fail, as a full video memory would.
void SetSurfaceCreationFails(bool on);

// A new screen surface in the screen's format, or a 1-5-5-5 texture; null
// when it cannot be had.
std::unique_ptr<platform::Surface16> CreateScreenSurface(int32_t width, int32_t height);
std::unique_ptr<platform::Texture> CreateTextureSurface(int32_t width, int32_t height);

// An 0xRRGGBB colour as a pixel of the format: each channel keeps its top
// bits, as a blit to a 16-bit surface does.
uint16_t PackPixel(uint32_t rgb, platform::PixelFormat format);

// Reads BMP/<number>.bmp for kind. With a picture: registers it with the
// application and returns its new cache record (null on failure). Without
// one: hands the surface or texture out and returns null.
TextureRecord* LoadBitmapSurface(Picture* picture, int32_t kind, int32_t number, int32_t detail, int32_t reduction,
                                 const LightColour& light, std::unique_ptr<platform::Surface16>* surfaceOut,
                                 std::unique_ptr<platform::Texture>* textureOut);

// Texel work of texture loading. TintTexture makes magenta texels
// transparent black and gives every other texel the alpha bit, tinted unless
// the light is white; it tells whether any texel was transparent.
bool TintTexture(platform::Texture& texture, const LightColour& light);
// Transparent black texels take the average colour of their non-zero
// neighbours (wrapping at the edges), so that filtering keeps edges right.
void FillTransparentTexels(platform::Texture& texture);
// Halves the texture by steps (-1: one mip level); false when no new
// texture could be made.
bool ReduceTexture(int32_t steps, platform::Texture& texture);

// The application's picture services. A picture is returned even when its
// loading failed, except by LoadPictureOrNull. The texture calls give null
// for a number of 0 or less.
// The first picture whose file could not be read (missing or damaged) since
// ForgetUnreadPicture; 0 for none. Start-up names it rather than show a
// screen without it.
int32_t FirstUnreadPicture();
void ForgetUnreadPicture();
Picture* LoadPicture(int32_t kind, int32_t number);
Picture* LoadPictureOrNull(int32_t kind, int32_t number);
Picture* LoadTexture(int32_t number);
Picture* LoadDetailedTexture(int32_t number);
Picture* LoadFullDetailTexture(int32_t number);
