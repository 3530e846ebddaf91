#pragma once
// Fakes and a call log shared by the model tests.
#include <array>
#include <cstring>
#include <vector>

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "render/renderer_trace.h"

// One call seen: a Renderer call with the matrix current at that moment, or a
// call on the unit (blast or recoil).
struct Event {
    enum Who { kRenderer, kBlast, kRecoil } who = kRenderer;
    TraceCall call;
    Matrix4 matrix;
    float args[4] = {};
};

struct CallLog : RendererTrace {
    std::vector<Event> events;
    void Record(const TraceCall& call) override
    {
        Event e;
        e.call = call;
        e.matrix = gRenderer->CurrentMatrix();
        events.push_back(e);
    }
};

// A unit that logs its blast and recoil calls and recoils as a unit does.
struct FakeUnit : FigureUnit {
    CallLog* log = nullptr;
    float firingTimer = 0.0f;
    float pose[kPoseValueCount] = {};
    TextureSet sets[3];
    bool inPlay = true, surrendered = false, captured = false, riderTemplate = false, uses95 = false;
    bool hasWeapon = true, rides = false, threeMen = true;
    uint8_t side = 1;
    int32_t nationality = 0, firstSmallArms = 0, weaponClass = 2, modelIndex = 0, spotLevel = 4, figures = 1;
    int32_t kinds[3] = {0, 0, 0};
    float shellWeight = 10.0f, modelScale = 0.00045f, heading = 0.0f, elevation = 0.0f;
    int32_t drawCalls = 0;
    bool appearanceWhileDrawn = true;

    void ApplyGunRecoil(float length) override
    {
        Event e;
        e.who = Event::kRecoil;
        e.args[0] = length;
        if (log)
            log->events.push_back(e);
        const float f = GunRecoilFactor(firingTimer);
        if (f != 0.0f)
            gRenderer->TranslateY(f * length);
    }
    void DrawMuzzleBlast(float size, float x, float y, float z) override
    {
        Event e;
        e.who = Event::kBlast;
        e.args[0] = size;
        e.args[1] = x;
        e.args[2] = y;
        e.args[3] = z;
        if (log)
            log->events.push_back(e);
    }
    float* PoseValues() override { return pose; }
    const TextureSet& TextureSetOf(int32_t set) const override { return sets[set]; }
    bool InPlay() const override { return inPlay; }
    uint8_t SideByte() const override { return side; }
    int32_t Nationality() const override { return nationality; }
    bool HasSurrendered() const override { return surrendered; }
    bool IsCaptured() const override { return captured; }
    int32_t FigureWeaponKind(int32_t man) const override { return kinds[man]; }
    bool IsRiderTemplate() const override { return riderTemplate; }
    int32_t FirstSmallArmsId() const override { return firstSmallArms; }
    bool UsesWeapon95() const override { return uses95; }
    bool HasMainWeapon() const override { return hasWeapon; }
    int32_t MainWeaponClass() const override { return weaponClass; }
    float FirstShellWeight() const override { return shellWeight; }
    int32_t WeaponModelIndex(float* scale) const override
    {
        if (scale)
            *scale = modelScale;
        return modelIndex;
    }
    int32_t SpotLevelForViewer() const override { return spotLevel; }
    int32_t VisibleFigureCount() const override { return figures; }
    bool RidesVehicle() const override { return rides; }
    float Heading() const override { return heading; }
    float GunElevation() const override { return elevation; }
    bool ThreeMenOption() const override { return threeMen; }
    void Draw(bool, float) override
    {
        ++drawCalls;
        appearanceWhileDrawn = gFigureUnitAppearance;
    }
};

// Seventeen distinct pictures that load nothing, so that a bind names its entry.
struct EntryPictures {
    Picture pictures[kTextureSetEntries];
    TextureSet set;
    EntryPictures()
    {
        for (int i = 0; i < kTextureSetEntries; ++i)
            set.entries[i] = &pictures[i];
    }
    int EntryOf(const Picture* p) const
    {
        for (int i = 0; i < kTextureSetEntries; ++i)
            if (p == &pictures[i])
                return i;
        return -1;
    }
};

inline bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A model point through a matrix.
inline std::array<float, 3> Apply(const Matrix4& m, float x, float y, float z)
{
    std::array<float, 3> out;
    for (int k = 0; k < 3; ++k)
        out[static_cast<size_t>(k)] = x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
    return out;
}
