// Pictures shared through the texture cache, and what loading does to
// screen pictures and textures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "picture_files.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/subsystems.h"

using namespace picturetest;

namespace {

// Checks the path of a picture from its file to its pixels: lookup of a shared record in the
// texture cache, conversion to the screen format or to 5-5-5 texels with an alpha bit, then
// tinting, reduction and filling of transparent texels. Most tests write small bitmaps into a
// scratch folder, load them through the fixture and compare exact texel values; a few call the
// texture steps directly on hand-made texels. Light, reduction level and size limit are read from
// the global renderer, so a test sets them before it loads. The last test swaps the fixture for a
// running application, which owns the cache and the pictures left over.
uint16_t Texel(int r, int g, int b, bool opaque = true)
{
    return static_cast<uint16_t>((opaque ? kTextureAlphaBit : 0) | r << 10 | g << 5 | b);
}

uint16_t At(const platform::Texture& t, int x, int y)
{
    return t.texels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
}

// Texels are given row by row from the top. There must be no more than width times height of them,
// as the copy does not check.
platform::Texture MakeTexture(int width, int height, std::initializer_list<uint16_t> texels)
{
    platform::Texture t;
    t.Resize(width, height);
    std::copy(texels.begin(), texels.end(), t.texels.begin());
    return t;
}

// Pictures held by a test body are gone before the fixture's members are destroyed, so they can
// still release their records in the cache. The global renderer pointer is cleared in TearDown,
// ahead of the renderer it points to.
class PictureTest : public ::testing::Test {
protected:
    void TearDown() override { gRenderer = nullptr; }

    // Called only by tests that depend on renderer settings; it must come before the load, because
    // loading reads them.
    Renderer& UseRenderer()
    {
        renderer = std::make_unique<Renderer>();
        gRenderer = renderer.get();
        return *renderer;
    }
    // Hands back the picture even when loading fails, so that a test can look at the state a
    // failure leaves behind. The outcome goes to result if one is given.
    std::unique_ptr<Picture> Load(int32_t kind, int32_t number, int32_t detail = kTextureDetailNormal, bool* result = nullptr)
    {
        auto p = std::make_unique<Picture>();
        bool ok = p->Load(kind, number, detail);
        if (result != nullptr)
            *result = ok;
        return p;
    }

    // Declared first and so destroyed last: the files outlive the cache and the renderer.
    PictureFolder folder;
    TextureCache cache;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace

TEST_F(PictureTest, OneRecordPerKindAndNumberCountsItsPictures)
{
    folder.Write(100, 10, 20, Solid(0x336699));
    bool ok = false;
    auto a = Load(kPictureScreen, 100, kTextureDetailNormal, &ok);
    EXPECT_TRUE(ok);
    auto b = Load(kPictureScreen, 100, kTextureDetailNormal, &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(a->Record(), nullptr);
    EXPECT_EQ(a->Record(), b->Record());
    EXPECT_EQ(a->Record()->referenceCount, 2);
    EXPECT_EQ(cache.Count(), 1);
    Rect bounds;
    b->GetBounds(bounds);
    EXPECT_EQ(bounds, (Rect{0, 0, 10, 20}));

    // The kind is part of the key: the keyed kind has a surface of its own.
    auto keyed = Load(kPictureScreenKeyed, 100);
    EXPECT_NE(keyed->Record(), a->Record());
    EXPECT_NE(keyed->Surface(), a->Surface());
    EXPECT_EQ(cache.Count(), 2);
    // Setting the key on one record must not reach the other kind's record, though both came from
    // the same file.
    keyed->SetColourKey(0x1234);
    ASSERT_NE(keyed->ColourKey(), nullptr);
    EXPECT_EQ(*keyed->ColourKey(), 0x1234);
    EXPECT_EQ(a->ColourKey(), nullptr);

    // Dropping one of two sharers only lowers the count from 2 to 1; the record leaves the cache
    // with its last picture.
    a.reset();
    EXPECT_EQ(b->Record()->referenceCount, 1);
    EXPECT_EQ(cache.Count(), 2);
    b.reset();
    keyed.reset();
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(PictureTest, MissingOrBadFilesLeaveAPictureThatDrawsNothing)
{
    std::vector<uint8_t> good = EncodeBmp(8, 8, Solid(0x808080));
    // The 8 by 8 file is 54 header bytes and 192 pixel bytes. Three bytes short, its headers are
    // still valid, so only a check of the data length can reject it.
    folder.Write(1, std::vector<uint8_t>(good.begin(), good.end() - 3));   // truncated
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    folder.Write(2, magic);
    // The right signature, but the file ends before the rest of the header.
    folder.Write(3, std::vector<uint8_t>{'B', 'M'});
    // Number 4 is never written and stands for a file that does not exist.
    for (int32_t number : {1, 2, 3, 4}) {
        for (int32_t kind : {kPictureScreen, kPictureTexture}) {
            // Starts as true so that the false below can only come from the load.
            bool ok = true;
            auto p = Load(kind, number, kTextureDetailNormal, &ok);
            EXPECT_FALSE(ok) << number;
            EXPECT_EQ(p->Surface(), nullptr);
            EXPECT_EQ(p->TextureHandle(), nullptr);
            EXPECT_EQ(p->Width(), 0);
        }
    }
    EXPECT_EQ(cache.Count(), 0);

    // One loader returns an empty picture for a missing file, the other returns null. The caller
    // owns what it gets, hence the unique_ptr.
    std::unique_ptr<Picture> returned(LoadPicture(kPictureScreen, 4));
    EXPECT_NE(returned, nullptr);
    EXPECT_EQ(LoadPictureOrNull(kPictureScreen, 4), nullptr);
    // Numbers 0 and -1 give no object at all, while a positive number without a file, as below,
    // gives a picture that remembers its kind and number.
    EXPECT_EQ(LoadTexture(0), nullptr);
    EXPECT_EQ(LoadDetailedTexture(-1), nullptr);
    EXPECT_EQ(LoadFullDetailTexture(0), nullptr);
    std::unique_ptr<Picture> texture(LoadTexture(4));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Kind(), kPictureTexture);
    EXPECT_EQ(texture->Number(), 4);
}

TEST_F(PictureTest, ScreenPicturesTakeTheScreenFormatByTruncation)
{
    // The third colour differs from the first only by 7 in green. With 6 green bits 7 >> 2 leaves
    // 1 and gives 0xF83F; with 5 bits 7 >> 3 leaves 0, and it falls together with the first as
    // 0x7C1F.
    folder.Write(7, 4, 1, [](int x, int) {
        const uint32_t colours[] = {0xFF00FF, 0xFFFFFF, 0xFF07FF, 0x0F1F2F};
        return colours[x];
    });
    struct Case {
        platform::PixelFormat format;
        uint16_t expected[4];
    } cases[] = {
        {platform::PixelFormat::k565, {0xF81F, 0xFFFF, 0xF83F, 0x08E5}},
        {platform::PixelFormat::k555, {0x7C1F, 0x7FFF, 0x7C1F, 0x0465}},
    };
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend({640, 480});
    for (const Case& c : cases) {
        // The mode is set before the load, which takes the format from the display. The picture of
        // the previous round is already destroyed, so its record cannot be reused in the old
        // format.
        ASSERT_TRUE(backend.SetDisplayMode({640, 480}, c.format));
        auto p = Load(kPictureScreen, 7);
        ASSERT_NE(p->Surface(), nullptr);
        EXPECT_EQ(p->Surface()->format, c.format);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p->Surface()->Row(0)[x], c.expected[x]) << x;
    }
    platform::InstallBackend(nullptr);
}

TEST_F(PictureTest, TexturesAreTintedByTheLightAndKeyedTexelsFilled)
{
    Renderer& r = UseRenderer();
    // Has to precede the load: the tint is worked into the texels then, and the light used is kept
    // in the record.
    r.SetLightLevel(0.5f);
    // White, a white texel of the key, and an opaque black one.
    folder.Write(20, 3, 1, [](int x, int) { return x == 0 ? 0xFFFFFFu : x == 1 ? 0xFF00FFu : 0x000000u; });
    auto p = Load(kPictureTexture, 20);
    ASSERT_NE(p->TextureHandle(), nullptr);
    const platform::Texture& t = *p->TextureHandle();
    EXPECT_EQ(At(t, 0, 0), Texel(15, 15, 15));   // 31 x 0.5 = 15.5, truncated
    // Opaque black is the alpha bit alone, which keeps it distinct from the value 0 of a
    // transparent texel. It counts as a neighbour below: 15 and 0 average 7.5, truncated to 7.
    EXPECT_EQ(At(t, 2, 0), Texel(0, 0, 0));
    // The key texel: transparent, with the average of its lit neighbours
    // (black counts, being opaque).
    EXPECT_EQ(At(t, 1, 0), Texel(7, 7, 7, false));
    EXPECT_EQ(p->Record()->lightColour.red, 0.5f);
    // A texture offers its pixels only through the texture handle.
    EXPECT_EQ(p->Surface(), nullptr);
}

TEST_F(PictureTest, TintLeavesWhiteLightAloneAndClampsStrongLight)
{
    platform::Texture t = MakeTexture(3, 1, {Texel(31, 16, 3, false), 0xFC1F, 0x7C1F});
    // The result tells whether a key texel was found: true here, false for the texture without one
    // further down. Texels that are not the key come out opaque, even when their alpha bit was
    // clear on the way in.
    EXPECT_TRUE(TintTexture(t, LightColour{}));
    EXPECT_EQ(t.At(0, 0), Texel(31, 16, 3));
    EXPECT_EQ(t.At(1, 0), 0);   // the key whatever its alpha bit
    EXPECT_EQ(t.At(2, 0), 0);

    platform::Texture strong = MakeTexture(1, 1, {Texel(20, 10, 31, false)});
    EXPECT_FALSE(TintTexture(strong, LightColour{2.0f, 1.5f, -1.0f}));
    // Red 20 x 2 = 40 is held at 31, green 10 x 1.5 is 15, and blue 31 x -1 is held at 0.
    EXPECT_EQ(strong.At(0, 0), Texel(31, 15, 0));
}

// The expected sizes follow from halving one side at a time, width first. Level 3 takes 64 by 64
// to 32 by 64, 32 by 32 and 16 by 32; 1024 by 64 under a limit of 256 takes four steps and ends at
// 256 by 16. Detail and transparent texels lower the level beforehand, and the record keeps the
// resulting number even when it is negative, as in the last case.
TEST_F(PictureTest, TextureSizeFollowsReductionDetailAndDeviceLimit)
{
    Renderer& r = UseRenderer();
    struct Case {
        int width, height;
        int32_t level;
        int32_t detail;
        bool keyed;   // has a transparent texel
        int32_t maxSize;
        int expectWidth, expectHeight;
        int32_t expectReduction;
    } cases[] = {
        {16, 8, 1, 0, false, 256, 8, 8, 1},
        {16, 8, 2, 0, false, 256, 8, 8, 2},   // 8 is not halved
        {64, 64, 3, 0, false, 256, 16, 32, 3},
        {512, 512, 0, 0, false, 256, 256, 256, 2},
        {512, 512, 1, 0, false, 256, 256, 256, 2},   // halved once whatever the level
        {512, 512, 3, 2, false, 256, 256, 256, 2},
        {1024, 64, 0, 0, false, 256, 256, 16, 4},
        {64, 64, 3, 2, false, 256, 64, 64, 0},   // full detail: 3 - 3
        {64, 64, 1, 0, true, 256, 64, 64, 0},    // transparent texels: 1 - 1
        {64, 64, 1, 1, false, 256, 64, 64, 0},   // detailed: 1 - 1
        {64, 64, 2, 1, false, 256, 32, 64, 1},
        {512, 512, 0, 0, false, 2048, 512, 512, 0},
        {64, 64, 0, 2, false, 256, 64, 64, -3},
    };
    int32_t number = 200;
    for (const Case& c : cases) {
        // Every case gets a file of its own, the first being 201.
        ++number;
        // A single key texel in the corner is enough to make the texture count as transparent.
        folder.Write(number, c.width, c.height, [&c](int x, int y) { return c.keyed && x == 0 && y == 0 ? 0xFF00FFu : 0x406080u; });
        r.SetTextureReduction(c.level);
        r.SetMaxTextureSize(c.maxSize);
        auto p = Load(kPictureTexture, number, c.detail);
        ASSERT_NE(p->TextureHandle(), nullptr) << number;
        EXPECT_EQ(p->TextureHandle()->width, c.expectWidth) << number;
        EXPECT_EQ(p->TextureHandle()->height, c.expectHeight) << number;
        // The picture reports the reduced size, not that of the file.
        EXPECT_EQ(p->Width(), c.expectWidth) << number;
        EXPECT_EQ(p->Height(), c.expectHeight) << number;
        EXPECT_EQ(p->Record()->reduction, c.expectReduction) << number;
    }
    // Screen pictures are never reduced.
    r.SetTextureReduction(3);
    folder.Write(300, 64, 64, Solid(0x406080));
    auto screen = Load(kPictureScreen, 300);
    EXPECT_EQ(screen->Width(), 64);
    EXPECT_EQ(screen->Record()->reduction, 0);
}

TEST_F(PictureTest, ReductionRoundsHalvesDownAndKeepsCoverage)
{
    // Two 2 by 2 blocks: averages 0.5, 1.25 and 1.75 in the first, 3.25,
    // 2.5 and 5.75 in the second.
    platform::Texture t = MakeTexture(4, 2, {Texel(0, 1, 1), Texel(1, 1, 2), Texel(3, 2, 5), Texel(3, 3, 6),   //
                                             Texel(0, 1, 2), Texel(1, 2, 2), Texel(3, 2, 6), Texel(4, 3, 6)});
    // The first block's red sums to 2, and 2 / 4 = 0.5 goes down to 0; its blue sums to 7, and
    // 1.75 goes up to 2. In the second block green 10 / 4 = 2.5 goes down to 2.
    ASSERT_TRUE(ReduceTexture(-1, t));
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 1);
    EXPECT_EQ(t.At(0, 0), Texel(0, 1, 2));
    EXPECT_EQ(t.At(1, 0), Texel(3, 2, 6));

    // Blocks half covered alternate opaque and transparent; a transparent
    // texel of a 4-texel block keeps the colour of the covered half.
    const uint16_t c = Texel(10, 20, 30);
    // Every 2 by 2 block has one covered column and one empty one, so exactly 2 of its 4 texels
    // are opaque.
    platform::Texture half = MakeTexture(8, 2, {c, 0, c, 0, c, 0, c, 0, c, 0, c, 0, c, 0, c, 0});
    ASSERT_TRUE(ReduceTexture(-1, half));
    EXPECT_EQ(half.At(0, 0), c);
    EXPECT_EQ(half.At(1, 0), Texel(10, 20, 30, false));
    EXPECT_EQ(half.At(2, 0), c);
    EXPECT_EQ(half.At(3, 0), Texel(10, 20, 30, false));

    // A column is halved in pairs: a transparent texel of a pair is 0.
    platform::Texture column = MakeTexture(1, 4, {c, 0, c, 0});
    ASSERT_TRUE(ReduceTexture(-1, column));
    ASSERT_EQ(column.width, 1);
    ASSERT_EQ(column.height, 2);
    EXPECT_EQ(column.At(0, 0), c);
    EXPECT_EQ(column.At(0, 1), 0);

    // Without a new surface nothing changes.
    SetSurfaceCreationFails(true);
    // The failed call must return false and leave the texture at its old size, so the caller can
    // go on using it.
    platform::Texture kept = MakeTexture(2, 2, {c, c, c, c});
    EXPECT_FALSE(ReduceTexture(-1, kept));
    EXPECT_EQ(kept.width, 2);
    SetSurfaceCreationFails(false);
}

TEST_F(PictureTest, TransparentTexelsTakeTheirNeighboursColours)
{
    // Wrapping left, and a texel filled earlier counting for the next one:
    // (2 + 9) / 2 truncates to 5.
    platform::Texture t = MakeTexture(4, 1, {0, 0, Texel(9, 0, 0), Texel(2, 4, 6)});
    // Texels are filled from left to right in place. The first has an empty right neighbour and
    // takes (2, 4, 6) from the last texel alone; the second then averages that with (9, 0, 0) to
    // (5, 2, 3).
    FillTransparentTexels(t);
    EXPECT_EQ(t.At(0, 0), Texel(2, 4, 6, false));
    EXPECT_EQ(t.At(1, 0), Texel(5, 2, 3, false));

    // Loaded: key texels in one corner; everything else stays opaque.
    folder.Write(40, 16, 16, [](int x, int y) { return x < 2 && y < 2 ? 0xFF00FFu : 0x50A0F0u; });
    auto p = Load(kPictureTexture, 40);
    const platform::Texture& tex = *p->TextureHandle();
    ASSERT_EQ(tex.width, 16);
    // The file's colour cut to 5 bits a channel: 10, 20, 30. No renderer is set up in this test
    // and the colour arrives untinted.
    const uint16_t opaque = Texel(0x50 >> 3, 0xA0 >> 3, 0xF0 >> 3);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool corner = x < 2 && y < 2;
            // All neighbours share one colour, so the filled corner differs from the rest only in
            // its clear alpha bit.
            EXPECT_EQ(At(tex, x, y), corner ? static_cast<uint16_t>(opaque & 0x7FFF) : opaque) << x << "," << y;
        }
    }
}

TEST_F(PictureTest, ExhaustedTextureMemoryStopsLoadingUntilTheShortageIsTaken)
{
    Renderer& r = UseRenderer();
    r.SetTextureReduction(1);
    folder.Write(50, 32, 32, Solid(0x102030));
    SetSurfaceCreationFails(true);
    bool ok = true;
    auto failed = Load(kPictureTexture, 50, kTextureDetailNormal, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.TexturesExhausted());
    // Surfaces can be created again before the next load, so what that load does comes from the
    // renderer's exhausted state and not from another failure.
    SetSurfaceCreationFails(false);

    // From now on a load succeeds at once without loading anything.
    auto skipped = Load(kPictureScreen, 50, kTextureDetailNormal, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(skipped->Record(), nullptr);
    EXPECT_EQ(cache.Count(), 0);

    int32_t reduction = 0;
    // Taking the shortage raises the reduction from 1 to 2 and clears the exhausted state. A
    // second call finds nothing to take and leaves its argument as it was.
    EXPECT_TRUE(r.TakeTextureShortage(reduction));
    EXPECT_EQ(reduction, 2);
    EXPECT_EQ(r.TextureReduction(), 2);
    EXPECT_FALSE(r.TexturesExhausted());
    EXPECT_FALSE(r.TakeTextureShortage(reduction));
    EXPECT_EQ(reduction, 2);

    auto loaded = Load(kPictureTexture, 50, kTextureDetailNormal, &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(loaded->TextureHandle(), nullptr);
    // With two halvings the 32 by 32 texture becomes 16 by 16.
    EXPECT_EQ(loaded->Width(), 16);
}

TEST_F(PictureTest, ReleasedSurfacesComeBackAsTheyWereLoaded)
{
    Renderer& r = UseRenderer();
    r.SetLightLevel(0.5f);
    r.SetTextureReduction(1);
    folder.Write(60, 16, 16, Solid(0xFFFFFF));
    folder.Write(61, 5, 5, Solid(0x00FF00));
    auto texture = Load(kPictureTexture, 60);
    auto screen = Load(kPictureScreen, 61);
    ASSERT_EQ(texture->Width(), 8);
    // A copy of the texels, since the handle is null once the textures are released.
    const platform::Texture before = *texture->TextureHandle();

    // Screen surfaces go as well as textures. The pictures stay valid objects and can get their
    // pixels back.
    cache.ReleaseTextures();
    EXPECT_EQ(texture->TextureHandle(), nullptr);
    EXPECT_EQ(screen->Surface(), nullptr);

    // Screen pictures come back after a loss of surfaces; textures wait.
    cache.RestoreAll();
    ASSERT_NE(screen->Surface(), nullptr);
    EXPECT_EQ(screen->Surface()->Row(4)[4], 0x07E0);
    EXPECT_EQ(texture->TextureHandle(), nullptr);

    // The light has changed since: reloading keeps the light and the size
    // the texture was loaded with.
    r.SetLightLevel(1.0f);
    // A fresh load would now give a white 16 by 16 texture. Reloading must instead use the light
    // and reduction kept in the record, giving the same 8 by 16 texels as before.
    r.SetTextureReduction(0);
    cache.ReloadTextures();
    ASSERT_NE(texture->TextureHandle(), nullptr);
    EXPECT_EQ(texture->TextureHandle()->width, 8);
    EXPECT_EQ(texture->TextureHandle()->height, 16);
    EXPECT_EQ(texture->TextureHandle()->texels, before.texels);
    EXPECT_EQ(texture->Width(), 8);
}

TEST_F(PictureTest, TheRendererBindsThePicturesTexture)
{
    Renderer& r = UseRenderer();
    platform::Device3D device;
    platform::Surface16 target;
    target.Resize(8, 8);
    // The device's state shows what the renderer really passed on, apart from what it remembers as
    // bound.
    device.SetTarget(&target);
    ASSERT_TRUE(r.Initialise(&device));
    folder.Write(70, 4, 4, Solid(0x808080));
    auto p = Load(kPictureTexture, 70);
    Picture unloaded;
    r.SetTexture(p.get());
    EXPECT_EQ(device.State().texture, p->TextureHandle());
    EXPECT_EQ(r.BoundPicture(), p.get());
    // A picture without a texture binds none.
    r.SetTexture(&unloaded);
    EXPECT_EQ(device.State().texture, nullptr);
    // The renderer still remembers the picture itself, although the device has no texture.
    EXPECT_EQ(r.BoundPicture(), &unloaded);
}

TEST(PictureApplication, TheApplicationKeepsEveryPictureAndDeletesThoseLeftAtShutDown)
{
    platform::InstallHeadlessBackend({640, 480});
    PictureSubsystems subsystems;
    // Released to a bare pointer because the test deletes the application itself, at a chosen
    // point before the backend is removed.
    Application* app = StartApplication(subsystems).release();
    ASSERT_NE(gTextureCache, nullptr);
    EXPECT_EQ(app->Textures(), gTextureCache);
    // Checked before a scratch folder is set, while the loader still uses the BMP folder beside
    // the program.
    EXPECT_EQ(PictureFilePath(12), std::string(app->ProgramFolderPath().View()) + "BMP/12.bmp");
    {
        PictureFolder folder;
        folder.Write(12, 3, 3, Solid(0x123456));
        Picture* first = LoadPicture(kPictureScreen, 12);
        Picture* second = LoadPicture(kPictureScreen, 12);
        Picture* kept = LoadTexture(12);
        Picture* missing = LoadPicture(kPictureScreen, 13);
        EXPECT_TRUE(app->LivePictures()->Contains(first));
        EXPECT_TRUE(app->LivePictures()->Contains(second));
        EXPECT_TRUE(app->LivePictures()->Contains(kept));
        // A picture whose load failed is not on the application's list, so it would not be deleted
        // at shutdown and the test has to delete it.
        EXPECT_FALSE(app->LivePictures()->Contains(missing));
        EXPECT_FALSE(app->IsPictureMissing(13));
        delete missing;
        // Deleting a picture takes it off the list, leaving second and kept. It also gives back
        // its share of the record, which second now holds alone.
        delete first;
        EXPECT_EQ(app->LivePictures()->Count(), 2);
        EXPECT_EQ(second->Record()->referenceCount, 1);
        // second and kept are left to the application.
    }
    // Must run while the backend is still installed. It ends the cache too, which is why the
    // global pointer is null afterwards.
    DeleteAndNull(app);
    EXPECT_EQ(gTextureCache, nullptr);
    platform::InstallBackend(nullptr);
}
