#pragma once
#include <cstdint>

#include "foundation/handle_list.h"

class BattleContext;
class BattleEvent;
class Unit;

// What the playback draws for a while: shots in flight and dust clouds.
// Their look is the scene's; here they only live from their start tick for
// their duration.
class DrawnEffect : public BaseObject {
public:
    virtual void Draw(int32_t clock) { (void)clock; }
    virtual bool IsShot() const { return false; }
    bool IsAliveAt(int32_t clock) const { return clock < startTick + duration; }

    int32_t startTick = 0;
    int32_t duration = 0;
};

class ShotEffect : public DrawnEffect {
public:
    bool IsShot() const override { return true; }
    // A flame jet burns twice its flight, at least 120 ticks: lengthened
    // once, when it is first drawn or first tested for its end, so that it
    // ends at the same tick with or without a window.
    void LengthenFlameJet();

    int32_t type = 0;  // 13 and above have no origin
    int32_t flightTicks = 0;
    bool alwaysVisible = false;
    bool raised = false;
    float blastSize = 0.0f;
    float muzzleHeight = 0.0f;
    bool treeBurstCloud = false;
    float target[3] = {};
    float heading = 0.0f;  // degrees
    bool explosive = false;
    Unit* shooter = nullptr;
    bool hasOrigin = false;
    float origin[3] = {};
    bool flameStarted = false;
    int32_t firstFlightTicks = 0;
};

class ParticleCloud : public DrawnEffect {
public:
    static constexpr int32_t kMaxParticles = 250;

    // Lays out the particles; the scene gives it its body.
    virtual void Init() {}

    int32_t cloudKind = 0;  // 0 impact, 1 raised or building dust, 2 tree burst
    bool buildingDust = false;
    bool raised = false;
    float point[3] = {};
    float radius = 0.0f;
    // The culling box around the point.
    float cullOffset[3] = {0.0f, 0.0f, -5.5f};
    float cullHalfSize = 11.0f;
};

// Makes the playback's records. The battle alone has plain ones that draw
// nothing; the view installs a maker whose records draw themselves.
class DrawnEffectMaker {
public:
    virtual ~DrawnEffectMaker() = default;
    virtual ShotEffect* NewShot() = 0;
    virtual ParticleCloud* NewCloud() = 0;
};
// "No view": records that draw nothing.
class PlainEffectMaker : public DrawnEffectMaker {
public:
    ShotEffect* NewShot() override { return new ShotEffect; }
    ParticleCloud* NewCloud() override { return new ParticleCloud; }
};
// Null puts the plain maker back.
void SetDrawnEffectMaker(DrawnEffectMaker* maker);
DrawnEffectMaker& GetDrawnEffectMaker();

// The playback of the recorded events against a clock of 40 ticks a
// second: the events apply to the map and the units as their ticks pass,
// shots and clouds are drawn while they live, and recorded sounds queue for
// the next frame.
class BattlePlayback {
public:
    static constexpr int32_t kPaused = 13;
    static constexpr int32_t kPlaying = 14;

    explicit BattlePlayback(BattleContext& battle);
    ~BattlePlayback();
    BattlePlayback(const BattlePlayback&) = delete;
    BattlePlayback& operator=(const BattlePlayback&) = delete;

    int32_t Clock() const { return clock_; }
    int32_t WindowStart() const { return windowStart_; }
    bool FastForward() const { return fastForward_; }
    int32_t State() const { return state_; }
    // The turn has played to its end.
    bool Ended() const { return state_ == kPaused && drawn_.Count() == 0 && clock_ >= EndTick(); }
    void SetState(int32_t state) { state_ = state; }

    // One step: nothing while paused.
    void Step();
    // Back to the start of the turn.
    void Rewind();
    void Seek(int32_t tick);
    // The playback buttons, commands 11 to 15.
    void Control(int32_t command);
    // The rest of the turn at once, as the end of the turn wants it.
    void FinishTurn();

    // Applies the event when its tick lies in the step's window.
    void Dispatch(BattleEvent& event);

    // Sounds of a frame.
    void QueueSound(BattleEvent& event);
    void PlayQueuedSounds();
    // The unit's looping sounds leave the queue.
    void DropQueuedSounds(Unit* unit);
    // Before the events go: the queue holds them.
    void ClearSoundQueue() { soundQueue_.Clear(false); }
    const HandleList& SoundQueue() const { return soundQueue_; }

    void CreateShotEffect(const BattleEvent& shot);
    // A dust cloud on the ground; a negative start is the clock.
    void AddParticleCloud(float x, float y, bool large, int32_t start);
    void DrawEffects();
    OrderedHandleList& DrawnEffects() { return drawn_; }
    void ClearDrawnEffects() { drawn_.Clear(true); }

private:
    void SpawnImpactCloud(const ShotEffect& shot);
    int32_t EndTick() const;

    BattleContext& battle_;
    int32_t clock_ = 0;
    int32_t windowStart_ = -1;
    uint32_t startTime_ = 0;
    bool fastForward_ = false;
    int32_t state_ = kPaused;
    OrderedHandleList drawn_;
    OrderedHandleList spawned_;
    OrderedHandleList soundQueue_;
};
