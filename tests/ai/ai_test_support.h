#pragma once
// Real units of the built-in database on a small painted map, with the
// computer opponent's answers installed.
#include <gtest/gtest.h>

#include <vector>

#include "ai/unit_ai.h"
#include "units/infantry/infantry.h"
#include "units/unit_test_support.h"
#include "units/vehicle/vehicle.h"

namespace aitest {

constexpr int32_t kForceUsArmy = 0;
constexpr int32_t kForceGermanArmy = 6;
constexpr int32_t kShermanM4 = 10;        // 75 mm M3
constexpr int32_t kPanzerIvH = 145;       // 7.5 cm KwK 40
constexpr int32_t kTigerB = 167;
constexpr int32_t kUsRifleSquad = 3;
constexpr int32_t kGermanRifleSquad = 135;
constexpr int32_t kPak40Crew = 156;
constexpr int32_t kBazooka = 75;          // rocket launcher, 0..150 m
constexpr int32_t kMortar81 = 79;
// Cells 40..44 of every row are woods: x 800..900.
constexpr float kWoodsX = 850.0f;
// A building in cell (50, 15): from the west, sight ends at x 1011 on the
// line y 310.
constexpr float kBuildingLineY = 310.0f;

}  // namespace aitest

class AiFixture : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUnitAiHooks(&hooks_);
        PaintBuilder b(60, 20);
        b.AllLevels(2);
        for (int32_t x = 40; x < 45; ++x)
            for (int32_t y = 0; y < 20; ++y)
                b.Code(x, y, 14);
        b.Code(50, 15, 28);  // a building blocking sight past x 1011
        UseMap(b);
    }

    void TearDown() override
    {
        SetUnitAiHooks(nullptr);
        UnitFixture::TearDown();
    }

    Vehicle* Tank(int32_t type, int32_t force, float px, float py, float heading)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        v->inPlay = true;
        v->spotLevel = kSpotIdentified;
        return v;
    }

    Infantry* Team(int32_t type, int32_t force, float px, float py, float heading)
    {
        auto* u = Add(new Infantry);
        u->InitFromType(type, force, 2, px, py, heading);
        u->inPlay = true;
        u->spotLevel = kSpotIdentified;
        return u;
    }

    // Every unit of the battle as its stream writes it.
    std::vector<std::vector<uint8_t>> Digest()
    {
        std::vector<std::vector<uint8_t>> bytes;
        UnitStreamFile file;
        for (int32_t i = 0; i < operation.units.Count(); ++i)
            bytes.push_back(file.Written(*operation.units.GetAs<Unit>(i)));
        return bytes;
    }

    UnitAiAnswers hooks_;
};
