#pragma once
// The battle's positional sounds as the view plays them: heard from the
// camera of the last frame drawn, following the units they belong to, and
// placed again around the listener once a second.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/battle_sounds.h"
#include "media/sound_instance.h"

class BattleEvent;
class BattleMapView;
class Unit;

class ViewSounds : public SoundListener {
public:
    ViewSounds();
    ~ViewSounds() override;
    ViewSounds(const ViewSounds&) = delete;
    ViewSounds& operator=(const ViewSounds&) = delete;

    // A recorded sound of the playback; a loud one near the camera shakes it.
    void Play(BattleMapView& view, const BattleEvent& event);
    // A unit's sound outside the playback, heard by the viewing side where
    // the unit is; the engine loops (types 3 and 12) loop.
    void PlayUnitSound(int32_t viewingSide, int32_t number, int32_t kind, Unit* unit, float x, float y, float z);
    // The vehicle's engine loops stop; its other sounds go on.
    void StopUnitLoops(Unit& unit);
    // The one-shots go, and the loops too unless oneShotsOnly.
    void Stop(bool oneShotsOnly);
    // The unit is about to be deleted: its sounds stay where it was.
    void ForgetUnit(Unit& unit);
    // The idle step: finished one-shots go at once; once a second every
    // sound is placed again around the listener.
    void Refresh(BattleMapView& view, uint32_t frameMilliseconds);

    // The camera of the last frame is the listener: right, up and depth.
    void TransformToCamera(float x, float y, float z, float& right, float& up, float& depth) override;

    BattleSounds& Sounds() { return sounds_; }
    uint32_t RefreshClock() const { return clock_; }

private:
    class UnitSource;
    SoundUnit* SourceFor(Unit* unit);

    BattleSounds sounds_;
    std::vector<std::unique_ptr<UnitSource>> sources_;
    uint32_t clock_ = 0;
};
