#pragma once
// Test support for the battle's events, effects and playback: a battle that
// answers what they ask, with the unit fixture's database and units, and
// streams through scratch files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_events.h"
#include "battle_test_support.h"
#include "foundation/file_stream.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "platform/files.h"
#include "units/unit_test_support.h"

// A battle for the classes under test: the tick, the map, the unit list (the
// fixture's units) and the events; the screen calls are counted.
class TestBattle : public BattleContext {
public:
    int32_t ActionTick() override { return tick; }
    BattleMap* Map() override { return map; }
    HandleList& Units() override { return *units; }
    BattleEventList& Events() override { return events; }
    int32_t TimeOfDay() override { return timeOfDay; }
    int32_t ViewingSide() override { return localSide; }
    bool TacticalUncertainty() override { return tacticalUncertainty; }

    void PlaySound(int32_t number, int32_t kind) override { sounds.push_back({number, kind}); }
    void PlayRecordedSound(const BattleEvent& event) override { played.push_back(&event); }
    void SilenceSounds() override { ++soundStops; }
    void EnableEndTurn() override { ++endTurnEnabled; }
    void ShowTurnFigures(bool ended) override { figuresShown.push_back(ended); }
    void ShowPlayButton(bool shown) override { playButton = shown; }
    void ShowClock(int32_t seconds) override { clock = seconds; }
    void DeselectUnseen() override { ++deselectChecks; }
    void RefreshPanel() override { ++panelRedraws; }
    bool IsShiftDown() override { return shift; }
    void ResetActivityCounter(bool flag) override { (void)flag; }
    void ValidateSelection() override {}
    void BeginRewindDisplay() override {}
    void EndRewindDisplay() override {}

    int32_t tick = 0;
    BattleMap* map = nullptr;
    HandleList* units = nullptr;
    BattleEventList events;
    int32_t timeOfDay = 0;
    int32_t localSide = 0;
    bool tacticalUncertainty = true;

    std::vector<std::pair<int32_t, int32_t>> sounds;
    std::vector<const BattleEvent*> played;
    int32_t soundStops = 0;
    int32_t endTurnEnabled = 0;
    // Per showing of the strip's figures: whether the turn had ended.
    std::vector<bool> figuresShown;
    bool playButton = false;
    int32_t clock = -1;
    int32_t deselectChecks = 0;
    int32_t panelRedraws = 0;
    bool shift = false;
};

// The battle tests' scratch stream; here a sound read must take every byte.
class ScratchStream : public battletest::ScratchStream {
public:
    std::vector<uint8_t> Write(const std::function<void(FileStream&)>& write) { return Written(write); }

    bool Read(const std::vector<uint8_t>& bytes, const std::function<void(FileStream&)>& read)
    {
        bool atEnd = false;
        const bool sound = battletest::ScratchStream::Read(bytes, read, &atEnd);
        if (sound) {
            EXPECT_TRUE(atEnd);
        }
        return sound;
    }
};

// The unit fixture with a battle around its units: the game's battle (for
// unit references) lists the same units as the test battle.
class BattleFixture : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        services.battleRoster = &gameBattle;
        battle.units = &gameBattle.units;
    }
    void TearDown() override
    {
        battle.events.Clear(true);
        UnitFixture::TearDown();
    }

    // The unit joins the battle's list; the fixture deletes it.
    template <class T>
    T* Join(T* unit)
    {
        Keep(unit);
        gameBattle.units.Append(unit);
        return unit;
    }

    FakeRoster gameBattle;
    TestBattle battle;
};
