/*
 * Turns battle events and unit noises into requests for the sound player and keeps those sounds
 * placed relative to the camera. Play and PlayUnitSound both fill a BattleSoundRequest and take
 * its unit from SourceFor, which reuses one source per unit from sources_. Sounds are given these
 * sources rather than the units themselves, so ForgetUnit must run before a unit is deleted.
 * Refresh, driven by IdleFrame, drops finished one-shots and repositions the rest about once a
 * second. The GameBattleView methods forward to its ViewSounds member.
 */
#include "view/view_sounds.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/battle_events.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "media/sound_manager.h"
#include "render/renderer.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"
#include "shell/application.h"

namespace {

constexpr uint32_t kRefreshMilliseconds = 1000;
// The sound kinds of a vehicle's engine, halted and moving.
constexpr int32_t kEngineLoopHalted = 3;
constexpr int32_t kEngineLoopMoving = 12;

}  // namespace

// A unit as the sounds it makes see it: where the viewing side believes it
// is. A unit that goes leaves its sounds at its last point.
class ViewSounds::UnitSource : public SoundUnit {
public:
    // Taking the position and kind here gives the source usable values even if the unit is
    // forgotten before its first position query.
    explicit UnitSource(Unit& unit) : unit_(&unit), kind_(unit.kind) { unit.ApparentPosition(&x_, &y_, &z_); }

    void ApparentSoundPosition(float& x, float& y, float& z) override
    {
        if (unit_ != nullptr)
            unit_->ApparentPosition(&x_, &y_, &z_);
        x = x_;
        y = y_;
        z = z_;
    }
    int32_t SoundUnitKind() override { return kind_; }
    Unit* Of() const { return unit_; }
    void Forget() { unit_ = nullptr; }

private:
    Unit* unit_;
    int32_t kind_;
    float x_ = 0.0f, y_ = 0.0f, z_ = 0.0f;
};

ViewSounds::ViewSounds() = default;

ViewSounds::~ViewSounds()
{
    // sources_ is declared after sounds_ and so is destroyed before it; clearing here means no
    // sound is left that could refer to a destroyed source.
    sounds_.Clear();
    if (gSoundListener == this)
        gSoundListener = nullptr;
}

SoundUnit* ViewSounds::SourceFor(Unit* unit)
{
    // A forgotten source also answers null from Of, so without this test a sound with no unit
    // would pick up a departed unit's source.
    if (unit == nullptr)
        return nullptr;
    for (auto& source : sources_) {
        if (source->Of() == unit)
            return source.get();
    }
    // Sources are held by pointer, so growing the vector does not move the objects that earlier
    // callers were given.
    sources_.push_back(std::make_unique<UnitSource>(*unit));
    return sources_.back().get();
}

void ViewSounds::Play(BattleMapView& view, const BattleEvent& event)
{
    Battle& battle = view.GetBattle();
    BattleScene& scene = view.Scene();
    const SoundRecord& record = event.sound;
    BattleSoundRequest request;
    request.number = record.soundNumber;
    request.kind = record.soundKind;
    request.looping = record.looping;
    request.unit = SourceFor(record.soundUnit);
    for (int s = 0; s < 2; ++s)
        std::copy(std::begin(record.sidePoints[s]), std::end(record.sidePoints[s]), request.point[s]);
    request.loudness = record.loudness;
    BattleSoundView listener;
    listener.viewingSide = battle.LocalSide() == 1 ? 1 : 0;
    listener.cameraX = scene.EyeX();
    listener.cameraY = scene.EyeY();
    listener.cameraZ = view.EyeZ();
    listener.cameraShake = scene.OptionValue(kOptionCameraShake) != 0;
    listener.shakeLevel = scene.ShakeAmplitude();
    sounds_.PlayBattleSound(request, listener);
    // The shake level goes in and comes back through listener, so whatever PlayBattleSound makes
    // of it has to be written back to the scene.
    scene.SetShakeAmplitude(listener.shakeLevel);
}

void ViewSounds::PlayUnitSound(int32_t viewingSide, int32_t number, int32_t kind, Unit* unit, float x, float y,
                               float z)
{
    BattleSoundRequest request;
    request.number = static_cast<int16_t>(number);
    request.kind = static_cast<int16_t>(kind);
    request.looping = kind == kEngineLoopHalted || kind == kEngineLoopMoving;
    request.unit = SourceFor(unit);
    // Both sides get the same point, so unlike a recorded event the place does not depend on
    // viewingSide.
    for (auto& point : request.point) {
        point[0] = x;
        point[1] = y;
        point[2] = z;
    }
    // Engines and hatches are too quiet to shake the camera.
    BattleSoundView listener;
    listener.viewingSide = viewingSide == 1 ? 1 : 0;
    listener.cameraShake = false;
    sounds_.PlayBattleSound(request, listener);
}

void ViewSounds::StopUnitLoops(Unit& unit)
{
    for (auto& source : sources_) {
        if (source->Of() == &unit)
            sounds_.StopUnitLoopSounds(source.get());
    }
}

void ViewSounds::Stop(bool oneShotsOnly)
{
    sounds_.OneShots().Clear(true);
    if (oneShotsOnly)
        return;
    // Loops go before the sources they may point to. The early return above keeps sources_, since
    // loops that go on still need theirs.
    sounds_.Loops().Clear(true);
    // No sound follows a unit any more.
    sources_.clear();
}

void ViewSounds::ForgetUnit(Unit& unit)
{
    for (auto& source : sources_) {
        if (source->Of() == &unit)
            source->Forget();
    }
}

void ViewSounds::Refresh(BattleMapView& view, uint32_t frameMilliseconds)
{
    if (gSoundManager != nullptr) {
        // Farther from the eye the higher the camera; nearer in the playback.
        const GameSession* session = view.GetBattle().Session();
        const bool playback = session != nullptr && session->screenMode == kScreenModePlayback;
        gSoundManager->SetDistanceOffset(50.0f - 0.8f * view.EyeZ() + (playback ? 0.0f : 125.0f));
    }
    clock_ += frameMilliseconds;
    sounds_.RemoveFinishedOneShots();
    if (clock_ <= kRefreshMilliseconds)
        return;
    // Subtracting keeps the surplus: a clock of 1016 goes on from 16, while one of 2500 leaves
    // 1500 and so refreshes again on the next frame.
    clock_ -= kRefreshMilliseconds;
    sounds_.UpdatePositions();
}

void ViewSounds::TransformToCamera(float x, float y, float z, float& right, float& up, float& depth)
{
    right = 0.0f;
    up = 0.0f;
    depth = 1000.0f;
    if (gRenderer == nullptr)
        return;
    // The renderer's camera space: right, up and the depth ahead.
    gRenderer->TransformToCamera(x, y, z);
    // The renderer call has rewritten x, y and z in place; they are by-value copies, so the
    // caller's point is unchanged.
    right = x;
    up = y;
    depth = z;
}

// --- The view's answers

void GameBattleView::PlayBattleSound(Battle& battle, const BattleEvent& event)
{
    if (BattleMapView* view = For(battle))
        sounds_.Play(*view, event);
}

void GameBattleView::StopBattleSounds(Battle& battle, bool oneShotsOnly)
{
    (void)battle;
    sounds_.Stop(oneShotsOnly);
}

void GameBattleView::PlayUnitSoundAt(Battle& battle, int32_t number, int32_t kind, Unit* unit, float x, float y,
                                     float z)
{
    sounds_.PlayUnitSound(battle.LocalSide(), number, kind, unit, x, y, z);
}

void GameBattleView::StopLoopSoundsOf(Battle& battle, Unit& unit)
{
    (void)battle;
    sounds_.StopUnitLoops(unit);
}

bool GameBattleView::IdleFrame(Battle& battle)
{
    BattleMapView* view = For(battle);
    if (view != nullptr && gApplication != nullptr)
        sounds_.Refresh(*view, static_cast<uint32_t>(gApplication->LastFrameTime()));
    return false;
}
