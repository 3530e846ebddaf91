// The battlefield's pictures: every number the scene loads at its size, no
// seams where a picture repeats, terrain shapes that meet across cells in
// every turn and mirror the map gives them, keyed edges that the texture
// loader fills without a magenta fringe, and the same files from every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue.h"
#include "cell_layout.h"
#include "map/fine_grid.h"
#include "map/terrain_tables.h"
#include "picture_list.h"
#include "platform/device3d.h"
#include "render/picture.h"

namespace {

using picgen::Entry;
using picgen::Use;
using picture_list::Catalogue;
using picture_list::Find;
using picture_list::ReadFile;

using picture_list::Load;
using picture_list::Picture;
using picture_list::Pixel;

enum Keyed { kOpaque, kKeyed, kEither };

struct Span {
    int first, last, width, height;
    Keyed keyed;
    const char* what;
};

// Every picture the battle scene and the map's textures load.
const Span kBattlefield[] = {
    {600, 627, 128, 128, kKeyed, "dirt and paved road shapes"},
    {628, 639, 128, 128, kEither, "marsh and summer fields"},
    {640, 640, 128, 128, kKeyed, "rough ground"},
    {641, 658, 128, 128, kEither, "water and woods"},
    {659, 671, 128, 128, kKeyed, "railway shapes"},
    {672, 672, 128, 128, kOpaque, "rubble"},
    {673, 673, 128, 128, kKeyed, "ford"},
    {674, 678, 128, 128, kOpaque, "town paving"},
    {679, 702, 128, 128, kEither, "brush, tree cells, fields of the other seasons"},
    {1209, 1209, 128, 128, kKeyed, "craters and foxholes"},
    {1210, 1210, 64, 64, kKeyed, "marks"},
    {820, 825, 128, 128, kEither, "ice"},
    {830, 830, 128, 128, kKeyed, "snow road"},
    {835, 836, 128, 128, kKeyed, "snow road"},
    {840, 840, 128, 128, kKeyed, "snow road"},
    {842, 842, 128, 128, kKeyed, "snow road corner"},
    {848, 849, 128, 128, kKeyed, "snow road, snowy rough ground"},
    {850, 855, 128, 128, kEither, "snowy woods"},
    {922, 931, 128, 128, kKeyed, "snow roads of shapes 5 to 14"},
    {959, 971, 128, 128, kKeyed, "snowy railway"},
    {979, 984, 128, 128, kEither, "snowy brush"},
    {1500, 1519, 128, 128, kOpaque, "base ground"},
    {1550, 1569, 256, 256, kOpaque, "base ground, large"},
    {800, 819, 128, 128, kOpaque, "snowy base ground"},
    {1470, 1489, 256, 256, kOpaque, "snowy base ground, large"},
    {1400, 1414, 1024, 256, kOpaque, "skies"},
    {1430, 1444, 512, 128, kOpaque, "skies, reduced"},
    {10049, 10049, 32, 64, kKeyed, "horizon marker"},
    {1208, 1208, 256, 64, kOpaque, "wall"},
    {1218, 1218, 256, 64, kOpaque, "wall in snow"},
    {1217, 1217, 256, 64, kKeyed, "hedge"},
    {1219, 1219, 256, 64, kKeyed, "hedge in snow"},
    {1204, 1206, 64, 64, kOpaque, "flame jet"},
    {1212, 1215, 32, 32, kKeyed, "debris"},
    {1222, 1223, 64, 64, kKeyed, "exit zones"},
    {1300, 1300, 64, 64, kOpaque, "figure sprite and wheel discs"},
    {1700, 1717, 64, 64, kKeyed, "flame frames"},
    {1720, 1729, 64, 64, kKeyed, "cloud steps"},
    {1800, 1801, 64, 64, kKeyed, "smoke puffs"},
    {400, 405, 64, 64, kOpaque, "contact markers"},
};

// Trees: near forms are billboards, far forms crowns; all keyed.
bool NearTree(int n) {
    static const std::set<int> kNear = {500, 502, 504, 506, 508, 510, 512, 514, 516, 518, 519, 520, 522,
                                        524, 526, 528, 530, 532, 534, 536, 538, 540, 542, 544};
    return kNear.count(n) != 0;
}

TEST(Battlefield, EveryPictureIsListedAtItsSize) {
    for (const Span& s : kBattlefield)
        for (int n = s.first; n <= s.last; ++n) {
            const Entry* e = Find(n);
            ASSERT_NE(e, nullptr) << n << " (" << s.what << ") is not listed";
            EXPECT_EQ(e->width, s.width) << n << " " << s.what;
            EXPECT_EQ(e->height, s.height) << n << " " << s.what;
            if (s.keyed != kEither) {
                EXPECT_EQ(e->use, s.keyed == kKeyed ? Use::kTextureKeyed : Use::kTexture) << n << " " << s.what;
            }
        }
    for (int n = 500; n <= 544; ++n) {
        const Entry* e = Find(n);
        ASSERT_NE(e, nullptr) << "tree " << n;
        EXPECT_EQ(e->width, NearTree(n) ? 128 : 64) << n;
        EXPECT_EQ(e->use, Use::kTextureKeyed) << n;
    }
    // A reduced sky shows the same sky as its full picture.
    for (int n = 1400; n <= 1414; ++n) EXPECT_EQ(Find(n)->recipe, Find(n + 30)->recipe) << n;
}

// Mean difference between two columns (or rows) of opaque texels.
double LineDifference(const Picture& p, bool columns, int a, int b) {
    double sum = 0;
    int n = 0;
    int length = columns ? p.height : p.width;
    for (int i = 0; i < length; ++i) {
        const Pixel& x = columns ? p.At(a, i) : p.At(i, a);
        const Pixel& y = columns ? p.At(b, i) : p.At(i, b);
        if (x.key || y.key) continue;
        sum += std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
        ++n;
    }
    return n ? sum / (3.0 * n) : 0.0;
}

TEST(Battlefield, RepeatingPicturesShowNoSeam) {
    struct Tiling {
        int first, last;
        bool down;  // repeats down as well as across
    };
    const Tiling tiling[] = {
        {1500, 1519, true}, {1550, 1569, true}, {800, 819, true}, {1470, 1489, true},
        {628, 628, true},   {634, 634, true},   {641, 641, true}, {647, 647, true},  {653, 653, true},
        {672, 672, true},   {674, 676, true},   {679, 679, true}, {685, 685, true},  {691, 691, true},
        {697, 697, true},   {820, 820, true},   {850, 850, true}, {979, 979, true},
        {1400, 1414, false}, {1430, 1444, false}, {1208, 1208, false}, {1217, 1219, false},
    };
    for (const Tiling& t : tiling)
        for (int n = t.first; n <= t.last; ++n) {
            Picture p;
            ASSERT_TRUE(Load(n, p)) << n;
            for (bool columns : {true, false}) {
                if (!columns && !t.down) continue;
                int size = columns ? p.width : p.height;
                double inside = 0;
                for (int i = 0; i + 1 < size; ++i) inside = std::max(inside, LineDifference(p, columns, i, i + 1));
                double wrap = LineDifference(p, columns, size - 1, 0);
                EXPECT_LE(wrap, inside) << n << (columns ? " across" : " down") << ": the wrap differs by " << wrap
                                        << ", neighbouring lines inside by at most " << inside;
            }
        }
}

// The scene lays a sky's bottom row on the horizon: there the sky is pale with
// haze and far clouds, and it darkens toward the top row, the highest sky
// shown, at every time (the overcast skies, kinds 1 and 4 of each set of
// five, are cloud all over).
TEST(Battlefield, SkiesArePaleAtTheHorizonAndDarkenUpward) {
    for (int n = 1400; n <= 1414; ++n) {
        if (n % 5 == 1 || n % 5 == 4) continue;
        Picture p;
        ASSERT_TRUE(Load(n, p)) << n;
        auto brightness = [&](int first) {
            double sum = 0;
            for (int y = first; y < first + 16; ++y)
                for (int x = 0; x < p.width; ++x) sum += p.At(x, y).r + p.At(x, y).g + p.At(x, y).b;
            return sum / (16.0 * p.width);
        };
        EXPECT_GT(brightness(p.height - 16), brightness(0) + 12.0) << n;
    }
}

// Every objective flag, the one not yet revealed too, carries a pattern of
// light and dark that reads from afar, not one shade of cloth.
TEST(Battlefield, EveryObjectiveFlagShowsAPatternOfLightAndDark) {
    for (int n = 440; n <= 447; ++n) {
        Picture p;
        ASSERT_TRUE(Load(n, p)) << n;
        int darkest = 255 * 3, lightest = 0;
        for (const Pixel& q : p.pixels) {
            darkest = std::min(darkest, q.r + q.g + q.b);
            lightest = std::max(lightest, q.r + q.g + q.b);
        }
        EXPECT_GT(lightest - darkest, 300) << n;
    }
}

// A cell picture laid in a cell with an orientation, read along one of the
// cell's sides (0: y = 0, 1: x = 1, 2: y = 1, 3: x = 0) at world positions.
struct EdgeLine {
    std::vector<Pixel> texels;
};

EdgeLine ReadEdge(const Picture& p, int orientation, int side, int samples) {
    EdgeLine line;
    const double in = 0.5 / p.width;
    for (int i = 0; i < samples; ++i) {
        double t = (i + 0.5) / samples, fx = 0, fy = 0;
        switch (side) {
            case 0: fx = t; fy = in; break;
            case 1: fx = 1 - in; fy = t; break;
            case 2: fx = t; fy = 1 - in; break;
            default: fx = in; fy = t; break;
        }
        double u = 0, v = 0;
        picgen::CellUv(orientation, fx, fy, u, v);
        int x = std::clamp(static_cast<int>(u * p.width), 0, p.width - 1);
        int y = std::clamp(static_cast<int>(v * p.height), 0, p.height - 1);
        line.texels.push_back(p.At(x, y));
    }
    return line;
}

// The fine cells of a pattern along a side, as the map's terrain grid has them.
std::vector<bool> PatternEdge(bool road, int shape, int rotation, int mirror, int side) {
    std::vector<bool> bits;
    for (int i = 0; i < 10; ++i) {
        int dx = side == 1 ? 9 : side == 3 ? 0 : i;
        int dy = side == 0 ? 0 : side == 2 ? 9 : i;
        int row = 0, column = 0;
        TransformPatternIndex(rotation, mirror, dx, dy, row, column);
        bits.push_back(road ? RoadPatternSet(shape, row, column) : AreaPatternSet(shape, row, column));
    }
    return bits;
}

struct Placement {
    int picture, shape, rotation, mirror;
};

TEST(Battlefield, ShapesMeetAlongSharedEdgesInEveryTurnAndMirrorUsed) {
    struct Kind {
        const char* what;
        bool road;
        std::vector<int> pictures;  // by shape
        int pieces;                 // road pieces used by this kind
    };
    auto run = [](int first, int count) {
        std::vector<int> v;
        for (int i = 0; i < count; ++i) v.push_back(first + i);
        return v;
    };
    const Kind kinds[] = {
        {"dirt road", true, run(600, 13), 50},
        {"paved road", true, run(613, 15), 56},
        {"railway", true, run(659, 13), 50},
        {"snow road", true, {830, 848, 836, 840, 835, 922, 923, 924, 925, 926, 927, 928, 929, 930, 931}, 56},
        {"snowy railway", true, run(959, 13), 50},
        {"water", false, run(641, 6), 0},
        {"ice", false, run(820, 6), 0},
        // Grounds without rows or grain meet however their border cells are turned.
        {"marsh", false, run(628, 6), 0},
        {"woods", false, run(647, 6), 0},
        {"autumn woods", false, run(653, 6), 0},
        {"brush", false, run(679, 6), 0},
        {"tree cells", false, run(685, 6), 0},
        {"snowy woods", false, run(850, 6), 0},
    };
    const int samples = 128;
    for (const Kind& kind : kinds) {
        std::vector<Placement> placements;
        if (kind.road) {
            for (int k = 0; k < kind.pieces; ++k)
                placements.push_back({kind.pictures[kRoadPieces[k].shape], kRoadPieces[k].shape, kRoadPieces[k].rotation,
                                      kRoadPieces[k].mirror});
        } else {
            for (int shape = 0; shape < 6; ++shape)
                for (int r = 0; r < 4; ++r) placements.push_back({kind.pictures[static_cast<std::size_t>(shape)], shape, r, 0});
        }
        std::map<int, Picture> pictures;
        for (const Placement& p : placements) ASSERT_TRUE(Load(p.picture, pictures[p.picture])) << p.picture;
        int pairs = 0;
        for (const Placement& a : placements)
            for (const Placement& b : placements)
                for (int side : {1, 2}) {  // b lies east of a, or north of it
                    int facing = side + 2;
                    std::vector<bool> ea = PatternEdge(kind.road, a.shape, a.rotation, a.mirror, side);
                    std::vector<bool> eb = PatternEdge(kind.road, b.shape, b.rotation, b.mirror, facing % 4);
                    int set = 0, differ = 0;
                    for (int i = 0; i < 10; ++i) {
                        set += ea[static_cast<std::size_t>(i)];
                        differ += ea[static_cast<std::size_t>(i)] != eb[static_cast<std::size_t>(i)];
                    }
                    // The map puts these side by side: the same fine cells along the edge
                    // (areas: the whole edge, as two cells of one area always meet).
                    if (set == 0 || differ > 0 || (!kind.road && set < 10)) continue;
                    ++pairs;
                    EdgeLine la = ReadEdge(pictures[a.picture], a.rotation + 4 * a.mirror, side, samples);
                    EdgeLine lb = ReadEdge(pictures[b.picture], b.rotation + 4 * b.mirror, facing % 4, samples);
                    int keyMismatch = 0, both = 0;
                    double colour = 0;
                    for (int i = 0; i < samples; ++i) {
                        const Pixel& x = la.texels[static_cast<std::size_t>(i)];
                        const Pixel& y = lb.texels[static_cast<std::size_t>(i)];
                        if (x.key != y.key) {
                            ++keyMismatch;
                            continue;
                        }
                        if (x.key) continue;
                        ++both;
                        colour += (std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b)) / 3.0;
                    }
                    std::string where = std::string(kind.what) + ": " + std::to_string(a.picture) + " turned " +
                                        std::to_string(a.rotation) + (a.mirror ? " mirrored" : "") + " beside " +
                                        std::to_string(b.picture) + " turned " + std::to_string(b.rotation) +
                                        (b.mirror ? " mirrored" : "") + (side == 1 ? " to the east" : " to the north");
                    EXPECT_LE(keyMismatch, 3) << where << ": the edges of the shapes differ";
                    ASSERT_GT(both, 0) << where;
                    EXPECT_LE(colour / both, 8.0) << where << ": the colours along the edge differ";
                }
        EXPECT_GT(pairs, 0) << kind.what;
    }
}

TEST(Battlefield, KeyedEdgesLeaveNoMagentaAfterTheLoaderFillsThem) {
    for (const Entry& e : Catalogue()) {
        if (e.use != Use::kTextureKeyed) continue;
        Picture p;
        ASSERT_TRUE(Load(e.number, p)) << e.number;
        // No texel half way to the key: drawn texels are either in or out.
        for (const Pixel& x : p.pixels) {
            if (x.key) continue;
            ASSERT_FALSE(x.r > 150 && x.b > 150 && std::min(x.r, x.b) - x.g > 70)
                << e.number << " has a texel blended with the key: " << x.r << "," << x.g << "," << x.b;
        }
        // As loaded at each reduction: keyed texels take their neighbours' colours.
        for (int steps : {0, 1, 2}) {
            platform::Texture t;
            t.Resize(p.width, p.height);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const Pixel& px = p.At(x, y);
                    t.At(x, y) = static_cast<std::uint16_t>((px.r >> 3) << 10 | (px.g >> 3) << 5 | (px.b >> 3));
                }
            ASSERT_TRUE(TintTexture(t, LightColour{1.0f, 1.0f, 1.0f})) << e.number;
            if (steps > 0) {
                ASSERT_TRUE(ReduceTexture(steps, t));
            }
            FillTransparentTexels(t);
            for (std::uint16_t texel : t.texels) {
                int r = texel >> 10 & 31, g = texel >> 5 & 31, b = texel & 31;
                ASSERT_FALSE(r > 18 && b > 18 && std::min(r, b) - g > 9)
                    << e.number << " reduced " << steps << " shows magenta at a keyed edge: " << r << "," << g << "," << b;
            }
        }
    }
}

// Draws everything again with the sheets: every picture must come out byte for
// byte as the build drew it, and three sheets as checked in.
TEST(Battlefield, DrawingAgainGivesTheSameFilesAndSheets) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("picgen_sheets_" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string command = std::string("\"") + PICGEN_PATH + "\" \"" + GAME_SOURCE_DIR + "/data/pictures.tsv\" \"" +
                          GAME_FONT_DIR + "\" \"" + (dir / "BMP").string() + "\" --sheet \"" + dir.string() +
                          "\" --mosaic \"" + GAME_SOURCE_DIR + "/tests/fixtures/map/mosaic_paint.txt\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const Entry& e : Catalogue()) {
        std::string name = std::to_string(e.number) + ".bmp";
        EXPECT_TRUE(ReadFile((dir / "BMP" / name).string()) == ReadFile(std::string(GAME_PROGRAM_DIR) + "/BMP/" + name))
            << e.number << " differs between two runs";
    }
    bool update = std::getenv("GAME_UPDATE_GOLDEN") != nullptr;
    for (const char* sheet : {"terrain_summer.png", "terrain_snow.png", "trees.png"}) {
        fs::path golden = fs::path(GAME_SOURCE_DIR) / "tests/fixtures/pictures" / sheet;
        std::vector<unsigned char> made = ReadFile((dir / sheet).string());
        ASSERT_FALSE(made.empty()) << sheet;
        if (update) {
            fs::create_directories(golden.parent_path());
            fs::copy_file(dir / sheet, golden, fs::copy_options::overwrite_existing);
            continue;
        }
        EXPECT_TRUE(made == ReadFile(golden.string()))
            << sheet << " differs from " << golden << ": look at " << (dir / sheet) << " and, when the change is meant, "
            << "run with GAME_UPDATE_GOLDEN=1";
    }
    if (!HasFailure()) fs::remove_all(dir);
}


// Seen from the high cameras a cell's 128 texels fall on a few pixels, one
// sample each: light and dark texels mixed finer than a block of 8 become
// grain that shimmers as the camera moves. The woods under snow and the snow
// crowns seen from above keep their light and dark in patches.
double FineGrain(const Picture& p) {
    double sum = 0;
    int count = 0;
    for (int by = 0; by + 8 <= p.height; by += 8)
        for (int bx = 0; bx + 8 <= p.width; bx += 8) {
            double mean = 0;
            int n = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    if (!p.At(x, y).key) {
                        mean += p.At(x, y).r + p.At(x, y).g + p.At(x, y).b;
                        ++n;
                    }
            if (n == 0) continue;
            mean /= n;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    if (!p.At(x, y).key) {
                        double d = (p.At(x, y).r + p.At(x, y).g + p.At(x, y).b - mean) / 3.0;
                        sum += d * d;
                        ++count;
                    }
        }
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

TEST(Battlefield, SnowWoodsSeenFromAboveHoldTheirLightAndDarkInPatches) {
    // The wood cells under snow, and the crowns seen from above of the
    // evergreens in snow; the woods of summer, for scale, come to about 9 to 11.
    for (int n : {850, 851, 852, 853, 854, 855, 529, 531}) {
        Picture p;
        ASSERT_TRUE(Load(n, p)) << n;
        EXPECT_LT(FineGrain(p), 20.0) << n;
    }
}

}  // namespace
