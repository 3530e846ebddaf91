// The pictures of the soldier figures and the crew weapons: every number the
// models bind is listed and drawn, the cut-out weapons fit the quads they are
// laid on without a magenta fringe, and drawing them again gives the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue.h"
#include "figures_uniforms.h"
#include "picture_list.h"
#include "render/bitmap_file.h"

namespace {

using picgen::Entry;
using picgen::Use;
using picture_list::Catalogue;
using picture_list::Find;
using picture_list::PicturePath;
using picture_list::ReadFile;

bool IsKey(std::uint32_t p) { return p == 0xFF00FFu; }

using picgen::kUniformCodes;
using picgen::kUniformRows;

TEST(FigurePictures, EveryUniformFaceAndCarriedWeaponIsAListedTexture) {
    for (int code = 0; code < kUniformCodes; ++code)
        for (int t : kUniformRows[code]) {
            if (t < 0) continue;
            const Entry* e = Find(5000 + t);
            ASSERT_NE(e, nullptr) << "uniform code " << code << " needs picture " << 5000 + t;
            EXPECT_EQ(e->use, Use::kTexture) << e->number;
        }
    for (int n = 5100; n <= 5111; ++n) {
        const Entry* e = Find(n);
        ASSERT_NE(e, nullptr) << "face " << n;
        EXPECT_EQ(e->use, Use::kTexture) << n;
    }
    // Side views are cut out by the key; the strips along their tops are whole.
    for (int n = 1900; n <= 1914; ++n) {
        const Entry* e = Find(n);
        ASSERT_NE(e, nullptr) << "carried weapon " << n;
        bool strip = n == 1901 || n == 1906 || n == 1914;
        EXPECT_EQ(e->use, strip ? Use::kTexture : Use::kTextureKeyed) << n;
    }
}

TEST(FigurePictures, AFigureInSnowIsWhiteAllOverOrNotAtAll) {
    // The snow picture replaces a uniform picture wherever it exists, so a
    // force whose torso turns white must have every body picture in white.
    int snowForces = 0;
    for (int code = 0; code < kUniformCodes; ++code) {
        int present = 0, body = 0;
        for (int k = 1; k < 6; ++k) {
            ++body;
            present += Find(15000 + kUniformRows[code][k]) != nullptr;
        }
        EXPECT_TRUE(present == 0 || present == body) << "uniform code " << code << " has " << present << " of " << body
                                                     << " body pictures in snow";
        snowForces += present == body;
    }
    EXPECT_GT(snowForces, 0);
    for (const Entry& e : Catalogue()) {
        if (e.number >= 15000 && e.number < 15100) {
            EXPECT_NE(Find(e.number - 10000), nullptr) << e.number << " has no plain picture";
        }
    }
}

TEST(CrewWeaponPictures, EveryPictureTheWeaponModelsNameIsListed) {
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/data/db/weapon_models.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int textureColumn = -1, named = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = picgen::Split(line, '\t');
        if (textureColumn < 0) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i] == "textures") textureColumn = static_cast<int>(i);
            ASSERT_GE(textureColumn, 0) << "no textures column";
            continue;
        }
        ASSERT_LT(static_cast<std::size_t>(textureColumn), fields.size()) << line;
        for (const std::string& id : picgen::Split(fields[static_cast<std::size_t>(textureColumn)], ',')) {
            int number = 0;
            if (!picgen::ParseInt(id, number) || number <= 0) continue;
            ++named;
            const Entry* e = Find(number);
            ASSERT_NE(e, nullptr) << "weapon model " << fields[0] << " names picture " << number;
            EXPECT_TRUE(e->use == Use::kTexture || e->use == Use::kTextureKeyed) << number;
        }
    }
    EXPECT_GT(named, 0);
}

// Where the figure models lay each side view: the quad's rectangle in the
// weapon's frame, the picture's margins, and the straight part of the strip
// laid along its top (at y, from z to z), which must rest on the side view.
struct Fit {
    int number;
    double y0, y1, z0, z1;
    double margin;  // 0.012 for the small arms, 0 for the guns on tripods
    double stripY, stripFrom, stripTo;
};
constexpr Fit kFits[] = {
    {1908, -8.2, 6.0, -56.4, 27.9, 0.012, 3.16, -1.605, -56.4},   // Kar 98k
    {1905, -8.2, 6.0, -56.4, 27.9, 0.012, 3.16, -1.605, -56.4},   // Garand
    {1907, -8.2, 6.0, -56.4, 27.9, 0.012, 3.16, -1.605, -56.4},   // No. 4
    {1903, -15.3, 5.1, -39.3, 18.8, 0.012, 1.02, 7.18, -39.3},    // machine pistol
    {1904, -15.75, 3.0, -35.0, 9.0, 0.012, 1.125, 4.6, -35.0},    // MG 42, bipod
    {1909, -14.0, 3.0, -28.2, 26.2, 0.012, 0.45, -1.0, -28.2},    // BAR
    {1911, -14.0, 3.0, -28.2, 26.2, 0.012, 0.45, -1.0, -28.2},    // Bren
    {1900, -10.5, 9.5, -72.0, 15.0, 0.0, -2.0, 14.0, -66.0},      // MG 42 on the tripod
    {1902, -10.5, 8.0, -72.0, 15.0, 0.0, -2.0, 14.0, -66.0},      // Vickers
    {1912, -30.0, 8.0, -72.0, 15.0, 0.0, -2.0, 14.0, -59.0},      // M1919
    {1913, -30.0, 8.0, -72.0, 15.0, 0.0, -2.0, 14.0, -72.0},      // M2
};

TEST(FigurePictures, SideViewsFitTheQuadsTheyAreLaidOn) {
    for (const Fit& f : kFits) {
        Bitmap bmp;
        ASSERT_TRUE(ReadBitmapFile(PicturePath(f.number), bmp)) << f.number;
        double uSpan = f.margin > 0 ? 0.986 : 0.998, vSpan = f.margin > 0 ? 0.986 : 1.0;
        auto at = [&](double z, double y) {
            double u = f.margin + (f.z1 - z) / (f.z1 - f.z0) * uSpan;
            double v = f.margin + (y - f.y0) / (f.y1 - f.y0) * vSpan;
            int x = std::min(bmp.width - 1, static_cast<int>(u * bmp.width)), row = std::min(bmp.height - 1, static_cast<int>(v * bmp.height));
            return bmp.At(x, row);
        };
        // Just under the strip, all along it, the weapon is solid.
        double below = (f.y1 - f.y0) / bmp.height * 1.2;
        for (int i = 1; i < 40; ++i) {
            double z = f.stripFrom + (f.stripTo - f.stripFrom) * i / 40.0;
            EXPECT_FALSE(IsKey(at(z, f.stripY - below))) << f.number << ": nothing under the top strip at z " << z;
        }
        // Its corners are open: the outline is the weapon's, not the quad's.
        EXPECT_TRUE(IsKey(at(f.z1, f.y1)) && IsKey(at(f.z0, f.y0))) << f.number;
    }
    // The Bren's carrying handle takes its colour from inside the body.
    Bitmap bren;
    ASSERT_TRUE(ReadBitmapFile(PicturePath(1911), bren));
    for (double u = 0.375; u <= 0.57; u += 0.01)
        for (double v = 0.8; v <= 0.87; v += 0.01)
            EXPECT_FALSE(IsKey(bren.At(static_cast<int>(u * bren.width), static_cast<int>(v * bren.height)))) << u << "," << v;
}

TEST(FigurePictures, CutOutsHaveNoHalfMagentaFringe) {
    // A blend of the key with the weapon's colour would show as a purple rim.
    for (const Entry& e : Catalogue()) {
        if (e.use != Use::kTextureKeyed || !((e.number >= 1900 && e.number <= 1914) || (e.number >= 8000 && e.number < 9000)))
            continue;
        Bitmap bmp;
        ASSERT_TRUE(ReadBitmapFile(PicturePath(e.number), bmp)) << e.number;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                std::uint32_t p = bmp.At(x, y);
                if (IsKey(p)) continue;
                int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255), b = static_cast<int>(p & 255);
                ASSERT_FALSE(r - g > 60 && b - g > 60) << "picture " << e.number << " has a magenta-tinted pixel at " << x << "," << y;
            }
    }
}

TEST(FigurePictures, DrawingAgainGivesTheSameFiles) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("picgen_figures_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::vector<int> numbers = {5016, 5021, 5100, 15016, 1900, 1908, 8000, 8021, 8036};
    std::string command = std::string("\"") + PICGEN_PATH + "\" \"" + GAME_SOURCE_DIR + "/data/pictures.tsv\" \"" + GAME_FONT_DIR +
                          "\" \"" + dir.string() + "\"";
    for (int n : numbers) command += " " + std::to_string(n);
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int n : numbers) {
        std::vector<unsigned char> again = ReadFile((dir / (std::to_string(n) + ".bmp")).string());
        EXPECT_FALSE(again.empty()) << n;
        EXPECT_TRUE(again == ReadFile(PicturePath(n))) << n;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
