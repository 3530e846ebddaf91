/*
 * Runs the opening phases of map generation from a given seed and checks text against stored
 * goldens. Run leaves its results in the struct's public members for a test to inspect, and
 * HexDigest reduces a byte buffer to a short string that fits such text.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/haval.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "mapgen/early_phases.h"
#include "prepared_map.h"
#include "text_golden.h"

// The first four phases of a random map, as the generator runs them, with
// the relief's levels kept in the height field.
struct EarlyPhasesRun {
    BattleMap map;
    MapWorkGrid work;
    HeightField field;
    RandomMapContext context;

    void Run(float width, float height, int32_t mapType, int32_t relief, uint32_t seed)
    {
        // Seeding comes before any phase, so draws from the shared generator don't depend on
        // earlier tests.
        SetRandomSeed(seed);
        // A failed resize returns from Run only; the calling test continues with the later phases
        // not run.
        ASSERT_TRUE(map.Resize(width, height, nullptr));
        work.Allocate(map.Width(), map.Height());
        context.mapType = mapType;
        PickCentrePoint(width, height, context);
        context.n = RandomMapSizeMeasure(width, height);
        field.Allocate();
        GenerateElevation(field, map.Width(), map.Height(), context.n, relief);
        GenerateRoads(map, context, work);
        if (mapType == 0)
            BuildTownCore(map, context, work);
        PlaceScatteredBuildings(map, context);
    }
};

inline std::string HexDigest(const std::vector<uint8_t>& bytes)
{
    return HavalDigestHex(bytes.data(), bytes.size());
}

// Compares with tests/fixtures/mapgen/NAME.
inline void ExpectMatchesMapgenGolden(const std::string& name, const std::string& text)
{
    ExpectMatchesTextGolden("mapgen", name, text);
}
