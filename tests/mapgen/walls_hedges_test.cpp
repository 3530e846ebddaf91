#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"
#include "prepared_map.h"

namespace {

constexpr uint32_t kWallSeed = 77031;

// The pieces a template stamps on a blank map, by offset from its lowest
// corner.
std::map<std::pair<int32_t, int32_t>, uint8_t> Stamp(int32_t t, int32_t turn, bool hedge = false)
{
    BattleMap map;
    MakeBlankMap(map, 6, 6);
    StampWallTemplate(map, t, turn, 1, 1, hedge);
    std::map<std::pair<int32_t, int32_t>, uint8_t> pieces;
    for (int32_t x = 0; x < 6; ++x)
        for (int32_t y = 0; y < 6; ++y)
            if (map.Cell(x, y).cellCode != 0)
                pieces[{x - 1, y - 1}] = map.Cell(x, y).cellCode;
    return pieces;
}

}  // namespace

TEST(WallsAndHedges, QuarterTurnsCycleEveryPieceWithinItsShape)
{
    const std::vector<std::vector<uint8_t>> cycles = {
        {100, 101}, {102, 103}, {104, 105, 106, 107}, {108, 109, 110, 111}, {112, 115, 113, 114},
        {116}, {117, 119, 118, 120}, {121}, {122, 125, 124, 123}, {126, 129, 128, 127},
    };
    int32_t pieces = 0;
    for (const auto& cycle : cycles) {
        for (size_t i = 0; i < cycle.size(); ++i) {
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(TurnedWallPiece(cycle[i], k), cycle[(i + static_cast<size_t>(k)) % cycle.size()])
                    << int{cycle[i]} << " turned " << k;
            ++pieces;
        }
    }
    EXPECT_EQ(pieces, 30);
}

TEST(WallsAndHedges, TurnedTemplatesKeepTheirShapes)
{
    // A straight run lies along x unturned and upside down, along y turned
    // by a quarter either way.
    for (int32_t turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        const auto run = Stamp(0, turn);
        ASSERT_EQ(run.size(), 4u);
        for (const auto& [at, piece] : run) {
            const bool alongX = turn % 2 == 0;
            EXPECT_EQ(piece, alongX ? 101 : 100);
            EXPECT_EQ(alongX ? at.second : at.first, 0);
        }
    }

    // The enclosure turns its open side around while every corner keeps the
    // piece of its place: 122 at low x and high y, 125 high x high y, 124
    // high x low y, 123 low x low y.
    const std::pair<int32_t, int32_t> openSide[4] = {{2, 1}, {1, 0}, {0, 1}, {1, 2}};
    for (int32_t turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        const auto box = Stamp(7, turn);
        EXPECT_EQ(box.size(), 7u);
        EXPECT_EQ(box.at({0, 2}), 122);
        EXPECT_EQ(box.at({2, 2}), 125);
        EXPECT_EQ(box.at({2, 0}), 124);
        EXPECT_EQ(box.at({0, 0}), 123);
        EXPECT_EQ(box.count({1, 1}), 0u);
        EXPECT_EQ(box.count(openSide[turn]), 0u);
        for (const auto& [at, piece] : box) {
            if ((at.first == 1) != (at.second == 1)) {  // the middle of a side
                EXPECT_EQ(piece, at.first == 1 ? 101 : 100);
            }
        }
    }

    // A diagonal run: 103 falls as x grows, 102 rises.
    for (int32_t turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        const auto diagonal = Stamp(11, turn);
        ASSERT_EQ(diagonal.size(), 4u);
        for (const auto& [at, piece] : diagonal) {
            if (piece == 103) {
                EXPECT_EQ(at.first + at.second, 3);
            } else {
                EXPECT_TRUE(piece == 102 && at.first == at.second) << int{piece};
            }
        }
    }
}

TEST(WallsAndHedges, HedgesAndTheTwinCornerTemplates)
{
    for (int32_t t = 0; t < kWallTemplateCount; ++t) {
        for (int32_t turn = 0; turn < 4; ++turn) {
            SCOPED_TRACE(t * 10 + turn);
            const auto wall = Stamp(t, turn);
            auto hedge = Stamp(t, turn, true);
            int32_t fx = 0;
            int32_t fy = 0;
            WallTemplateExtent(t, turn, fx, fy);
            for (auto& [at, piece] : hedge) {
                EXPECT_TRUE(at.first < fx && at.second < fy);
                EXPECT_GE(piece, kFirstHedgePiece);
                EXPECT_LE(piece, kLastHedgePiece);
                piece = static_cast<uint8_t>(piece - 31);
            }
            EXPECT_EQ(hedge, wall);
        }
    }
    for (int32_t turn = 0; turn < 4; ++turn)
        EXPECT_EQ(Stamp(4, turn), Stamp(15, turn));
}

TEST(WallsAndHedges, OnlyOneWideTemplatesFitBetweenFilledColumns)
{
    // Straight runs, single diagonals and the run ending in a bend (104 or
    // 106 once it stands along y).
    BattleMap map;
    MakeBlankMap(map, 40, 40);
    for (int32_t x = 1; x < 40; x += 2)
        for (int32_t y = 0; y < 40; ++y)
            map.Cell(x, y).overlayCode = 1;
    RandomMapContext context = ContextFor(map, 2);
    context.n = 4000;
    SetRandomSeed(kWallSeed);
    PlaceWallsAndHedges(map, context);
    int32_t pieces = 0;
    for (int32_t x = 0; x < 40; ++x) {
        for (int32_t y = 0; y < 40; ++y) {
            const int32_t code = map.Cell(x, y).cellCode;
            if (code == 0)
                continue;
            ++pieces;
            const int32_t shape = code >= kFirstHedgePiece ? code - 31 : code;
            EXPECT_TRUE((shape >= 100 && shape <= 104) || shape == 106) << code;
            EXPECT_EQ(x % 2, 0);
        }
    }
    EXPECT_GT(pieces, 0);
}

TEST(WallsAndHedges, ItemCountsAndAttempts)
{
    // On a map full of roads every item is given up after 300 attempts of
    // four draws (three on a map one cell wide).
    struct Case {
        int32_t mapType, n, w;
        int32_t base;
        int64_t drawsPerAttempt;
    };
    const Case cases[] = {
        {0, 1500, 20, 20, 4},
        {1, 1500, 20, 20, 4},
        {2, 1500, 20, 30, 4},
        {2, 1500, 1, 30, 3},
        {3, 1599, 20, 1, 4},  // rural below 1,600: no item
        {3, 1600, 20, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapType * 10000 + c.n);
        BattleMap map;
        MakeBlankMap(map, c.w, 20);
        for (int32_t x = 0; x < c.w; ++x)
            for (int32_t y = 0; y < 20; ++y)
                map.Cell(x, y).overlayCode = 5;
        RandomMapContext context = ContextFor(map, c.mapType);
        context.n = c.n;
        SetRandomSeed(kWallSeed);
        const int32_t count = TruncateToInt32((RandomFloat(0.5f) + 0.5) * c.base);
        SetRandomSeed(kWallSeed);
        PlaceWallsAndHedges(map, context);
        EXPECT_EQ(DrawsSince(kWallSeed), 1 + count * 300 * c.drawsPerAttempt);
        EXPECT_EQ(CountCells(map, [](uint8_t code) { return code != 0; }), 0);
    }
}
