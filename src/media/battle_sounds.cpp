/*
 * Starts battle sounds and keeps them in two lists, one for one-shots and one for loops.
 * PlayBattleSound picks the list and, for one-shots, may raise the view's camera shake. The other
 * methods move, stop or remove what the lists hold, casting each entry to its list's own type, so
 * the two kinds must not be mixed.
 */
#include "media/battle_sounds.h"

#include <cmath>

#include "media/sound_instance.h"

float CameraShakeFor(float distance, float loudness)
{
    // Full strength holds up to a distance of 30, which also avoids dividing by zero. At 60 the
    // factor is about 0.44.
    float s = distance > 30.0f ? std::pow(30.0f / distance, 1.2f) : 1.0f;
    return s * loudness;
}

namespace {

template <class Sound>
Sound* StartRequested(const BattleSoundRequest& request, const float* point)
{
    auto* sound = new Sound;
    if (request.unit != nullptr)
        sound->StartOnUnit(request.number, request.kind, request.unit);
    else
        sound->StartAtPoint(request.number, request.kind, point[0], point[1], point[2]);
    return sound;
}

}  // namespace

BattleSounds::BattleSounds()
{
    oneShots_.Init();
    loops_.Init();
}

void BattleSounds::PlayBattleSound(const BattleSoundRequest& request, BattleSoundView& view)
{
    // Any viewing side other than 1 uses point 0.
    int side = view.viewingSide == 1 ? 1 : 0;
    const float* p = request.point[side];
    if (request.looping) {
        // Ends the unit's running loops of kinds 3 and 12 first, so they do not pile up.
        if (request.unit != nullptr)
            StopUnitLoopSounds(request.unit);
        loops_.Append(StartRequested<PositionalLoop>(request, p));
        return;
    }
    oneShots_.Append(StartRequested<PositionalOneShot>(request, p));
    if (!view.cameraShake)
        return;
    float dx = p[0] - view.cameraX;
    float dy = p[1] - view.cameraY;
    float dz = p[2] - view.cameraZ;
    float s = CameraShakeFor(std::sqrt(dx * dx + dy * dy + dz * dz), request.loudness);
    // The shake is only ever raised here, so a faint sound cannot weaken a stronger shake.
    if (s >= 0.05f && s > view.shakeLevel)
        view.shakeLevel = s;
}

void BattleSounds::StopUnitLoopSounds(SoundUnit* unit)
{
    if (unit == nullptr || unit->SoundUnitKind() != 1)
        return;
    loops_.RemoveIf(
        [unit](BaseObject* e) {
            auto* s = static_cast<PositionalLoop*>(e);
            return s->Unit() == unit && (s->Kind() == 3 || s->Kind() == 12);
        },
        true);
}

void BattleSounds::UpdatePositions()
{
    for (int32_t i = 0; i < oneShots_.Count(); ++i)
        oneShots_.GetAs<PositionalOneShot>(i)->UpdatePosition();
    for (int32_t i = 0; i < loops_.Count(); ++i)
        loops_.GetAs<PositionalLoop>(i)->UpdatePosition();
}

void BattleSounds::RemoveFinishedOneShots()
{
    oneShots_.RemoveIf([](BaseObject* e) { return static_cast<PositionalOneShot*>(e)->IsFinished(); }, true);
}

void BattleSounds::Clear()
{
    oneShots_.Clear(true);
    loops_.Clear(true);
}
