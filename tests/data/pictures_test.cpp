// The pictures in the program folder: every number of the list is there, at
// its size, as a bitmap the game can read, and nothing in it passes for the
// transparent key by accident.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue.h"
#include "font_tables.h"
#include "game/terrain_tiles.h"
#include "picture_list.h"

namespace {

using picgen::Entry;
using picgen::Use;
using picture_list::Catalogue;
using picture_list::Find;
using picture_list::PicturePath;
using picture_list::ReadFile;

// Plain channels without a key flag, unlike picture_list::Pixel: here PassesForKey decides what
// reads as transparent.
struct Pixel {
    std::uint8_t r, g, b;
};

struct Bitmap {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;  // top row first
    // No bounds check: x and y must lie inside the picture. The widening comes before the
    // multiplication, so the index is computed in std::size_t.
    Pixel At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Builds a little-endian number from its highest byte down, so the bytes 54, 0, 0, 0 give 54. It
// takes up to four bytes, and the caller must make sure they exist.
std::uint32_t Le(const std::vector<unsigned char>& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | d[at + i];
    return v;
}

// Reads an uncompressed 24-bit Windows bitmap; an empty string when it is one.
std::string ReadBmp(const std::string& path, Bitmap& out) {
    std::vector<unsigned char> d = ReadFile(path);
    // The last header field read below ends at byte 34, so this one test covers all the Le calls.
    if (d.size() < 54) return "too short for the headers";
    if (d[0] != 'B' || d[1] != 'M') return "no BM signature";
    if (Le(d, 2, 4) != d.size()) return "file size field differs from the file";
    std::uint32_t offset = Le(d, 10, 4), headerSize = Le(d, 14, 4);
    if (headerSize != 40) return "info header is not the 40-byte one";
    // The signed cast matters: a top-down bitmap has a negative height, which the size test below
    // can then refuse.
    auto width = static_cast<std::int32_t>(Le(d, 18, 4)), height = static_cast<std::int32_t>(Le(d, 22, 4));
    if (Le(d, 26, 2) != 1) return "planes is not 1";
    if (Le(d, 28, 2) != 24) return "not 24 bits per pixel";
    if (Le(d, 30, 4) != 0) return "compressed";
    if (width <= 0 || height <= 0) return "not a positive bottom-up size";
    // Rows are padded to a multiple of four bytes: a width of 125 needs 375 bytes and takes 376,
    // while 636 needs 1908 and takes no padding.
    std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // Demands equality, so both a cut-off file and trailing bytes are refused; a 2 by 2 picture
    // with its pixels at 54 must be 54 + 2 * 8 = 70 bytes long. It also keeps the reads in the
    // loop below inside the file.
    if (offset < 54 || offset + row * height != d.size()) return "pixel data does not fill the file exactly";
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Row 0 of the result is the last one in the file: with a height of 3, y = 0 reads stored
        // row 2.
        std::size_t src = offset + row * (height - 1 - y);
        for (int x = 0; x < width; ++x, src += 3)
            out.pixels[static_cast<std::size_t>(y) * width + x] = {d[src + 2], d[src + 1], d[src]};
    }
    return "";
}


// Compares the top five bits of each channel, so red and blue from 248 up with green below 8 pass:
// 250, 5, 249 counts as the key although it is not pure magenta. A 16-bit format with six bits of
// green is covered too, since it merges fewer greens with 0.
bool PassesForKey(Pixel p) { return (p.r >> 3) == 31 && (p.g >> 3) == 0 && (p.b >> 3) == 31; }

TEST(Pictures, ListHasEveryPictureTheScreensLoadAtTheSizesTheyNeed) {
    // Sizes that the screens take as given; 0 where only the presence matters.
    struct Need {
        int number, width, height;
    };
    const Need needs[] = {
        {11000, 640, 480}, {11001, 800, 600}, {11002, 1024, 768}, {11210, 0, 0}, {11211, 0, 0}, {11212, 0, 0},
        {11200, 0, 0},     {11201, 0, 0},     {11203, 0, 0},      {11204, 0, 0}, {11205, 0, 0}, {11206, 0, 0},
        {11207, 0, 0},     {11208, 0, 0},     {11220, 636, 0},    {11221, 636, 24}, {11222, 636, 0},
        {11223, 796, 0},   {11224, 796, 24},  {11225, 796, 0},    {11230, 0, 0}, {11231, 0, 0}, {11232, 0, 0},
        {11233, 0, 0},     {11240, 260, 0},   {10033, 0, 0},      {11101, 0, 0}, {11103, 0, 0}, {10030, 0, 0},
        {10031, 0, 0},     {11110, 0, 0},     {11111, 0, 0},      {11115, 500, 337}, {11116, 500, 20}, {11150, 140, 480},
        {11151, 125, 36},  {11152, 0, 0},     {11160, 0, 0},      {11161, 0, 0}, {11162, 0, 0}, {11163, 0, 0},
        {11168, 0, 0},     {11250, 0, 0},     {11251, 0, 0},      {11252, 0, 0}, {11253, 0, 0}, {30010, 0, 0},
    };
    for (const Need& n : needs) {
        // A missing picture ends the test here, which also lets the pane check below use Find's
        // result for the six list pieces without testing it for null.
        const Entry* e = Find(n.number);
        ASSERT_NE(e, nullptr) << "picture " << n.number << " is not listed";
        if (n.width) {
            EXPECT_EQ(e->width, n.width) << n.number;
        }
        if (n.height) {
            EXPECT_EQ(e->height, n.height) << n.number;
        }
    }
    // The list's three pieces cover the list pane exactly: a top, whole rows, a bottom.
    for (int first : {11220, 11223})
        for (int paneHeight : {272, 392, 560}) {
            // The three heights give 8, 13 and 20 whole rows of 24, so top and bottom piece
            // together must be exactly 80 high.
            int rows = (paneHeight - 80) / 24;
            EXPECT_EQ(Find(first)->height + rows * Find(first + 1)->height + Find(first + 2)->height, paneHeight);
        }
    // The font pictures must have the size that the width tables work out to, or the cells from
    // CellOf would not line up with the picture.
    for (int font = 0; font < 3; ++font) {
        const Entry* e = Find(picgen::kFonts[font].picture);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->use, Use::kFont);
        EXPECT_EQ(e->width, picgen::FontPictureWidth(font)) << "font " << font;
        EXPECT_EQ(e->height, picgen::FontPictureHeight(font)) << "font " << font;
    }
}

TEST(Pictures, StripsAreWholeFramesOfTheirKind) {
    const std::map<std::string, int> frames = {{"strip:0", 2}, {"strip:1", 2}, {"strip:2", 3}, {"strip:3", 3},
                                               {"strip:4", 4}, {"strip:5", 1}, {"strip:6", 1}, {"radio:0", 2},
                                               {"radio:2", 3}, {"radio:3", 3}, {"radio:5", 1}};
    int strips = 0;
    for (const Entry& e : Catalogue()) {
        // Keeps the recipe up to its second colon, so "strip:0:x" becomes "strip:0". With fewer
        // colons the search finds nothing and the whole recipe is kept.
        std::string kind = e.recipe.substr(0, e.recipe.find(':', e.recipe.find(':') + 1));
        auto it = frames.find(kind);
        if (it == frames.end()) continue;
        ++strips;
        // The frames share the height equally: three frames in a picture 72 high are 24 each,
        // while 70 would leave a remainder.
        EXPECT_EQ(e.height % it->second, 0) << e.number << " is not " << it->second << " equal frames";
    }
    // Guards against a pass without checks, should the recipe names stop matching the table.
    EXPECT_GT(strips, 10);
}

TEST(Pictures, TexturesArePowersOfTwoForWrappingAndHalving) {
    // v & (v - 1) clears the lowest set bit: 64 leaves 0, but 96 leaves 64. Zero would slip
    // through that, hence the test for v > 0.
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    int textures = 0;
    for (const Entry& e : Catalogue()) {
        if (e.use != Use::kTexture && e.use != Use::kTextureKeyed) continue;
        ++textures;
        EXPECT_TRUE(powerOfTwo(e.width) && powerOfTwo(e.height)) << e.number << " is " << e.width << " x " << e.height;
    }
    EXPECT_GT(textures, 0);
    // The rubble of destroyed buildings is drawn from the first battle on.
    ASSERT_NE(Find(672), nullptr);
    EXPECT_EQ(Find(672)->use, Use::kTexture);
}

TEST(Pictures, EveryListedPictureIsInTheProgramFolderAtItsSize) {
    // With an empty list the loop would check nothing and pass.
    ASSERT_FALSE(Catalogue().empty());
    for (const Entry& e : Catalogue()) {
        Bitmap bmp;
        std::string why = ReadBmp(PicturePath(e.number), bmp);
        // Stops at the first unreadable picture, because ReadBmp leaves the bitmap's size at 0
        // when it gives a reason.
        ASSERT_EQ(why, "") << "picture " << e.number;
        EXPECT_EQ(bmp.width, e.width) << e.number;
        EXPECT_EQ(bmp.height, e.height) << e.number;
    }
}

TEST(Pictures, OnlyIntendedTransparentPixelsReadAsTheKeyInFifteenOrSixteenBits) {
    for (const Entry& e : Catalogue()) {
        Bitmap bmp;
        ASSERT_EQ(ReadBmp(PicturePath(e.number), bmp), "") << e.number;
        int keys = 0;
        for (const Pixel& p : bmp.pixels) {
            if (!PassesForKey(p)) continue;
            ++keys;
            // Two rules for each pixel that reads as the key: the picture's use must allow a key,
            // and the colour must be exactly 255, 0, 255. The second catches a near miss such as
            // 250, 5, 249, which differs from the key in 24 bits but not in 15.
            ASSERT_TRUE(picgen::UseAllowsKey(e.use)) << "picture " << e.number << " has a pixel that reads as the key";
            ASSERT_TRUE(p.r == 255 && p.g == 0 && p.b == 255) << "picture " << e.number << " has a near-key pixel";
        }
        // The reverse check: a picture listed with a keyed use must really have something to cut
        // out.
        if (picgen::UseAllowsKey(e.use)) {
            EXPECT_GT(keys, 0) << e.number << " is keyed but has no transparent pixel";
        }
    }
}

TEST(Pictures, CursorTipIsItsTopLeftPixelOnATransparentGround) {
    Bitmap bmp;
    ASSERT_EQ(ReadBmp(PicturePath(30010), bmp), "");
    // The top left pixel must be solid because it is the tip; the corners to its right and below
    // must be cut out, so the cursor does not show as a full rectangle.
    EXPECT_FALSE(PassesForKey(bmp.At(0, 0)));
    EXPECT_TRUE(PassesForKey(bmp.At(bmp.width - 1, 0)));
    EXPECT_TRUE(PassesForKey(bmp.At(0, bmp.height - 1)));
}

TEST(Fonts, GlyphLayoutFollowsTheWidthTables) {
    // A and B in font 0 are 8 and 9 wide; every font-2 glyph is 7.
    EXPECT_EQ(picgen::GlyphWidth(0, 'A') + picgen::GlyphWidth(0, 'B'), 17);
    EXPECT_EQ(picgen::GlyphWidth(2, 'A') + picgen::GlyphWidth(2, 'B'), 14);
    EXPECT_EQ(picgen::GlyphWidth(1, 'A'), 7);
    // Code 160 has no glyph: its width is 0 here and its index is -1 below.
    EXPECT_EQ(picgen::GlyphWidth(0, 160), 0);
    EXPECT_EQ(picgen::GlyphWidth(1, 160), 0);
    EXPECT_EQ(picgen::GlyphWidth(0, 31), 0);
    EXPECT_EQ(picgen::GlyphWidth(0, 255), 8);
    EXPECT_EQ(picgen::GlyphWidth(1, 255), 6);
    // Indices run on without gaps while codes do not: 32 to 126 take 0 to 94, and 149 follows at
    // once with 95.
    EXPECT_EQ(picgen::GlyphIndex(32), 0);
    EXPECT_EQ(picgen::GlyphIndex('A'), 33);
    EXPECT_EQ(picgen::GlyphIndex(126), 94);
    EXPECT_EQ(picgen::GlyphIndex(149), 95);
    EXPECT_EQ(picgen::GlyphIndex(160), -1);
    EXPECT_EQ(picgen::GlyphCount(), 154);
    // '@' starts the second row of 32; its neighbours lie side by side.
    EXPECT_EQ(picgen::CellOf(0, '@').x, 0);
    EXPECT_EQ(picgen::CellOf(0, '@').y, 15);
    // 'B' has index 34, the third cell of the second row, so its x is the width of '@' (12) plus
    // that of 'A' (8). In font 2, where each glyph is 7 wide, the same place is 2 * 7 = 14.
    EXPECT_EQ(picgen::CellOf(0, 'B').x, 12 + 8);
    EXPECT_EQ(picgen::CellOf(2, 'B').x, 2 * 7);
    EXPECT_EQ(picgen::CellOf(1, 'B').y, 12);
}

TEST(Fonts, GlyphsAreBlackOnWhiteEachInsideItsOwnCell) {
    for (int font = 0; font < 3; ++font) {
        Bitmap bmp;
        ASSERT_EQ(ReadBmp(PicturePath(picgen::kFonts[font].picture), bmp), "") << "font " << font;
        // Marks each pixel that belongs to some glyph's cell, so that the second pass can find ink
        // lying outside them all.
        std::vector<bool> inCell(bmp.pixels.size(), false);
        for (int code = 32; code <= 255; ++code) {
            picgen::GlyphCell cell = picgen::CellOf(font, code);
            // Codes without a glyph have width 0 and no cell to look into.
            if (cell.width == 0) continue;
            int ink = 0;
            for (int y = cell.y; y < cell.y + cell.height; ++y)
                for (int x = cell.x; x < cell.x + cell.width; ++x) {
                    inCell[static_cast<std::size_t>(y) * bmp.width + x] = true;
                    Pixel p = bmp.At(x, y);
                    ink += p.r == 0 && p.g == 0 && p.b == 0;
                }
            // The blank is the one glyph that must stay empty; any other code with a width must
            // show at least one black pixel.
            if (code == 32) {
                EXPECT_EQ(ink, 0) << "font " << font << ": the blank has ink";
            } else {
                EXPECT_GT(ink, 0) << "font " << font << ": code " << code << " draws nothing";
            }
        }
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                Pixel p = bmp.At(x, y);
                bool black = p.r == 0 && p.g == 0 && p.b == 0, white = p.r == 255 && p.g == 255 && p.b == 255;
                // Only pure black and pure white may occur, so a smoothed grey edge fails even
                // inside a cell.
                ASSERT_TRUE(black || white) << "font " << font << " at " << x << "," << y;
                if (!inCell[static_cast<std::size_t>(y) * bmp.width + x]) {
                    ASSERT_TRUE(white) << "font " << font << " has ink outside every cell at " << x << "," << y;
                }
            }
    }
}

TEST(Fonts, CapitalsSitOnTheReferenceLine) {
    // The renderer puts a row's top at the text's y minus the ascent, and the
    // 2D fonts draw at y as their baseline: capitals must end right above it.
    for (int font = 0; font < 3; ++font) {
        Bitmap bmp;
        ASSERT_EQ(ReadBmp(PicturePath(picgen::kFonts[font].picture), bmp), "");
        picgen::GlyphCell cell = picgen::CellOf(font, 'H');
        // The rows are walked downwards, so the last black pixel found sets the value, counted
        // from the cell's top. With an ascent of 12 the lowest row of 'H' must be 11; a cell
        // without ink leaves -1.
        int lowest = -1;
        for (int y = cell.y; y < cell.y + cell.height; ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                if (bmp.At(x, y).r == 0) lowest = y - cell.y;
        EXPECT_EQ(lowest, picgen::kFonts[font].ascent - 1) << "font " << font;
    }
}

TEST(Pictures, DrawingAgainGivesTheSameFiles) {
    // Tests run side by side, in this build and in others: a folder of its own.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("picgen_again_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, so that old files cannot
    // stand in for new ones.
    std::filesystem::remove_all(dir);
    // The arguments are the list, the font folder, the output folder and then the numbers to draw.
    // The quotes keep a path with spaces in one piece.
    std::string command = std::string("\"") + PICGEN_PATH + "\" \"" + GAME_SOURCE_DIR + "/data/pictures.tsv\" \"" +
                          GAME_FONT_DIR + "\" \"" + dir.string() + "\" 11000 11200 30000 30010";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int number : {11000, 11200, 30000, 30010}) {
        std::vector<unsigned char> again = ReadFile((dir / (std::to_string(number) + ".bmp")).string());
        // ReadFile gives an empty vector for a missing file, so without this two missing files
        // would count as equal.
        EXPECT_FALSE(again.empty());
        EXPECT_TRUE(again == ReadFile(PicturePath(number))) << number;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(TerrainPalette, EveryTileOfTheTableIsDrawnAndEveryEmptySlotIsPlain) {
    Bitmap bmp;
    ASSERT_EQ(ReadBmp(PicturePath(10019), bmp), "");
    // Each tile takes a step of 17 pixels, 16 for its picture and one for the line before it.
    ASSERT_EQ(bmp.width, kTerrainTileColumns * 17);
    ASSERT_EQ(bmp.height, kTerrainTileCount / kTerrainTileColumns * 17);
    int drawn = 0;
    for (int i = 0; i < kTerrainTileCount; ++i) {
        // Collects the distinct colours of one tile, packed into a number each, since their count
        // tells a drawn tile from a plain one.
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The + 1 skips the line at the left and top of each step. Tile 35 lies in column
                // 3, row 2, so its first pixel is at 52, 35.
                Pixel p = bmp.At(17 * (i % 16) + 1 + x, 17 * (i / 16) + 1 + y);
                colours.insert(static_cast<std::uint32_t>(p.r) << 16 | p.g << 8 | p.b);
            }
        // A negative cellCode marks an empty slot, which must be one flat colour; a real tile
        // needs at least five, so a flat fill does not pass for a drawing.
        if (kTerrainTiles[static_cast<std::size_t>(i)].cellCode < 0) {
            EXPECT_EQ(colours.size(), 1u) << "empty slot " << i;
        } else {
            EXPECT_GT(colours.size(), 4u) << "tile " << i;
            ++drawn;
        }
    }
    // The table has 704 slots, 44 rows of 16, of which 83 are empty. Adding or removing a tile
    // changes this count.
    EXPECT_EQ(drawn, 704 - 83);
}

TEST(TerrainPalette, TilesLieSeventeenApartWithNorthAtTheTop) {
    Bitmap bmp;
    ASSERT_EQ(ReadBmp(PicturePath(10019), bmp), "");
    ASSERT_EQ(bmp.width, 272);
    ASSERT_EQ(bmp.height, 44 * 17);
    // Reads pixel x, y, each 0 to 15, of a tile by its index: tile 99 is in column 3, row 6, and
    // starts at 52, 103.
    auto at = [&](int index, int x, int y) { return bmp.At(17 * (index % 16) + 1 + x, 17 * (index / 16) + 1 + y); };
    // The ground is told by the order of its channels instead of exact colours, so shading may
    // vary. A path falls from red to blue by more than 40, which keeps near-greys out.
    auto isPath = [](Pixel p) { return p.r > p.g && p.g > p.b && p.r - p.b > 40; };
    auto isGrass = [](Pixel p) { return p.g > p.r && p.g > p.b; };
    auto isWater = [](Pixel p) { return p.b > p.r + 30 && p.b > p.g; };
    // Ties the indices used below to the table: if tiles are moved there, the test stops here
    // instead of judging the wrong picture.
    ASSERT_EQ(kTerrainTiles[10].cellCode, 25);
    ASSERT_EQ(kTerrainTiles[64].overlayCode, 45);  // path piece 0
    ASSERT_EQ(kTerrainTiles[99].overlayCode, 87);  // path piece 42
    EXPECT_TRUE(isWater(at(10, 8, 8)));
    // An empty slot is one plain colour.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each pixel is compared with the top left one of the same slot, so the colour itself
            // is left open.
            Pixel p = at(11, x, y), q = at(11, 0, 0);
            ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b);
        }
    // Path piece 0 runs north-south through the middle of its tile.
    for (int y : {0, 15}) {
        // Rows 0 and 15 are the edges where the next tile joins: the path must reach both at
        // column 8, with grass at either side.
        EXPECT_TRUE(isPath(at(64, 8, y))) << y;
        EXPECT_TRUE(isGrass(at(64, 0, y))) << y;
        EXPECT_TRUE(isGrass(at(64, 15, y))) << y;
    }
    // Path piece 42 (index 99) comes in from the east and turns south: the
    // north rows and the west columns are grass, the south-east is path.
    for (int x = 0; x < 16; ++x) EXPECT_TRUE(isGrass(at(99, x, 0))) << x;
    for (int y = 0; y < 16; ++y) EXPECT_TRUE(isGrass(at(99, 0, y))) << y;
    // The two open ends: the middle of the east edge and the middle of the south edge.
    EXPECT_TRUE(isPath(at(99, 15, 8)));
    EXPECT_TRUE(isPath(at(99, 8, 15)));
}

}  // namespace
