// The battle panel's pictures: each state picture, flag and icon, at the place
// the panel draws it, stays inside the panel and off the texts that can show
// beside it; the unit icons tell apart at their size; every command-line
// style the game uses looks unlike the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "picture_list.h"

namespace {

using picture_list::Find;
using picture_list::Load;
using picture_list::Picture;

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
};

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A text of the panel's fixed font (7 pixels a character) on its baseline.
struct TextSpot {
    const char* what;
    int x, baseline, chars, align;  // align -1 left, 0 centred, 1 right
    Box Area() const {
        int width = chars * 7;
        int left = align < 0 ? x : align == 0 ? x - width / 2 : x - width;
        return {left, baseline - 9, left + width, baseline + 3};
    }
};

// The longest texts each place holds in play.
const TextSpot kLeader{"leader name", 62, 14, 16, -1};
const TextSpot kLongName{"long name", 62, 14, 30, -1};
const TextSpot kDesignation{"designation", 203, 14, 5, 0};
const TextSpot kShortName{"short name", 299, 14, 10, 0};
const TextSpot kMen{"men", 306, 35, 2, -1};
const TextSpot kCasualties{"casualties", 342, 35, 2, -1};
const TextSpot kInfantryState{"infantry state", 110, 56, 3, -1};
const TextSpot kState{"ammunition", 110, 56, 16, -1};
const TextSpot kSeconds{"delay seconds", 311, 57, 2, 0};
const TextSpot kDeploying{"deploying", 299, 56, 17, 0};
const TextSpot kTerrain{"terrain", 163, 76, 16, -1};

std::vector<TextSpot> OverviewTexts() {
    std::vector<TextSpot> t = {{"turn", 171, 14, 2, -1},      {"last turn", 227, 14, 2, -1}, {"scenario", 182, 35, 22, 0},
                               {"date", 145, 56, 10, 0},      {"sky", 226, 56, 10, 0},       {"ground", 226, 77, 10, 0}};
    for (int X : {0, 266}) {
        t.push_back({"strength", X + 95, 60, 4, 1});
        t.push_back({"balance", X + 95, 76, 4, 1});
    }
    return t;
}

struct Placement {
    std::vector<int> numbers;
    int x, y;
    bool centredX;  // x is the centre, as the panel centres the pictures of some steps
    std::vector<TextSpot> texts;
};

TEST(BattlePanelPictures, StatePicturesStayInThePanelAndOffTheTextsBesideThem) {
    std::vector<int> icons, flags;
    for (int n = 1100; n <= 1126; ++n) icons.push_back(n);
    for (int n = 420; n <= 425; ++n) flags.push_back(n);
    const std::vector<TextSpot> nameLine = {kLeader, kDesignation, kShortName, kMen, kCasualties, kTerrain};
    std::vector<TextSpot> overview = OverviewTexts();
    const std::vector<Placement> placements = {
        {flags, 30, 5, false, overview},
        {flags, 296, 5, false, overview},
        {{1002, 1003}, 9, 34, false, overview},
        {{1002, 1003}, 275, 34, false, overview},
        {flags, 6, 60, false, {kLongName, kState, kTerrain}},
        {icons, 0, 2, false, {kLongName, kLeader, kState, kTerrain}},
        {{1007}, 182, 3, false, {kLeader, kShortName, kMen}},  // the designation is written on it
        {{1004, 1005}, 221, 3, false, nameLine},
        {{1030, 1031, 1032, 1033, 1034, 1035}, 61, 27, false, {kLongName, kLeader, kMen, kState}},
        {{1040, 1041, 1042, 1043, 1044, 1047, 1048, 1049, 1089, 1091}, 215, 27, true, {kLongName, kMen, kState}},
        {{1020, 1021, 1022}, 281, 24, false, nameLine},
        {{1006}, 325, 26, false, nameLine},
        {{1085, 1086}, 61, 45, false, {kState, kTerrain}},
        {{1082}, 107, 45, false, {kSeconds, kTerrain, kMen}},  // the state line is written on it
        {{1082}, 236, 45, false, {kState, kTerrain, kMen}},    // and the deploying time
        {{1084, 1092}, 135, 46, false, {kInfantryState, kSeconds, kMen}},
        {{1084, 1092}, 195, 46, false, {kInfantryState, kSeconds, kMen}},
        {{1079, 1083}, 196, 44, false, {kInfantryState, kSeconds, kMen}},
        {{1079, 1083}, 228, 44, false, {kInfantryState, kSeconds, kMen}},
        {{1009, 1010, 1011, 1012}, 152, 46, false, {kInfantryState, kSeconds}},
        {{1009, 1010, 1011, 1012}, 212, 46, false, {kInfantryState, kSeconds}},
        {{1008}, 150, 44, false, {kInfantryState, kSeconds}},
        {{1008}, 210, 44, false, {kInfantryState, kSeconds}},
        {{1051}, 247, 46, false, {kState, kSeconds, kMen, kTerrain}},
        {{1050}, 273, 49, false, {kState, kMen, kTerrain}},
        {{1052}, 243, 49, false, {kState, kMen, kTerrain}},
        {{1090}, 266, 49, false, {kState, kMen, kTerrain}},
        {{1087}, 237, 49, false, {kState, kMen, kTerrain}},
        {{1060, 1061, 1062, 1063, 1080, 1081}, 60, 69, false, {kTerrain, kState}},
        {{1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1088}, 322, 69, true, {kTerrain, kCasualties, kState}},
        {{1078}, 359, 65, false, {kTerrain, kCasualties}},
    };
    const Box panel{0, 0, 365, 84};
    for (const Placement& p : placements)
        for (int n : p.numbers) {
            const picgen::Entry* e = Find(n);
            ASSERT_NE(e, nullptr) << "picture " << n << " is not listed";
            int left = p.centredX ? p.x - e->width / 2 : p.x;
            Box box{left, p.y, left + e->width, p.y + e->height};
            EXPECT_TRUE(box.left >= panel.left && box.top >= panel.top && box.right <= panel.right &&
                        box.bottom <= panel.bottom)
                << n << " at (" << left << ", " << p.y << ") leaves the panel";
            for (const TextSpot& t : p.texts) EXPECT_FALSE(Overlap(box, t.Area())) << n << " covers the " << t.what;
            if (n >= 1002 && n <= 1092) {
                EXPECT_EQ(e->use, picgen::Use::kScreenKeyed) << n;
            }
        }
    for (int n : {1000, 1001}) {
        ASSERT_NE(Find(n), nullptr);
        EXPECT_EQ(Find(n)->width, 365);
        EXPECT_EQ(Find(n)->height, 84);
    }
}

int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const auto& p = a.pixels[i];
        const auto& q = b.pixels[i];
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
    }
    return n;
}

TEST(BattlePanelPictures, EveryUnitIconDiffersFromEveryOtherAtItsSize) {
    std::vector<Picture> icons(27);
    for (int i = 0; i < 27; ++i) ASSERT_TRUE(Load(1100 + i, icons[static_cast<std::size_t>(i)])) << 1100 + i;
    for (int i = 0; i < 27; ++i)
        for (int j = i + 1; j < 27; ++j) {
            const Picture& a = icons[static_cast<std::size_t>(i)];
            const Picture& b = icons[static_cast<std::size_t>(j)];
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            // A shield of other letters, another figure or another card colour.
            EXPECT_GT(Differing(a, b), 40) << 1100 + i << " and " << 1100 + j << " look alike";
        }
}

// The insignia a force's units all show, tanks and guns as much as riflemen
// (the ordinary insignia of each force that buys vehicles), carry no figure
// of one arm: no pixel of the silhouettes' dark body.
TEST(BattlePanelPictures, TheIconsAForcesVehiclesShareShowNoSoldier) {
    for (int icon : {1, 4, 6, 7, 8, 13, 14, 16, 18, 21, 26}) {
        Picture p;
        ASSERT_TRUE(Load(1100 + icon, p)) << 1100 + icon;
        int dark = 0;
        for (const auto& q : p.pixels) dark += q.r == 24 && q.g == 26 && q.b == 18 ? 1 : 0;
        EXPECT_EQ(dark, 0) << 1100 + icon << " shows a silhouette";
    }
}

TEST(CommandLineTexture, EveryStyleInUseLooksUnlikeTheOthers) {
    Picture tex;
    ASSERT_TRUE(Load(2020, tex));
    ASSERT_EQ(tex.height % 32, 0);
    int band = tex.height / 32;
    // Styles 23 and 29 to 31 are not drawn by anything.
    std::vector<int> used;
    for (int n = 0; n <= 28; ++n)
        if (n != 23) used.push_back(n);
    // The section across a ribbon at a few places along it.
    auto section = [&](int n) {
        std::vector<int> values;
        for (int y : {1, band / 2, band - 2})
            for (int x = 1; x < tex.width; x += 4) {
                const auto& p = tex.At(x, n * band + y);
                values.insert(values.end(), {p.r, p.g, p.b});
            }
        return values;
    };
    for (std::size_t i = 0; i < used.size(); ++i)
        for (std::size_t j = i + 1; j < used.size(); ++j) {
            std::vector<int> a = section(used[i]), b = section(used[j]);
            long diff = 0;
            for (std::size_t k = 0; k < a.size(); ++k) diff += std::abs(a[k] - b[k]);
            EXPECT_GT(diff / static_cast<long>(a.size() / 3), 30) << "styles " << used[i] << " and " << used[j];
        }
}

}  // namespace
