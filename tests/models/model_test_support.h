#pragma once
// Fakes and a call log shared by the model tests.
#include <array>
#include <cstring>
#include <vector>

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/model_state.h"
#include "models/stand_in_unit.h"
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

// Renderer calls through the trace, blast and recoil through the unit's log.
struct CallLog : RendererTrace, StandInUnit::Log {
    std::vector<Event> events;
    void Record(const TraceCall& call) override
    {
        Event e;
        e.call = call;
        e.matrix = gRenderer->CurrentMatrix();
        events.push_back(e);
    }
    void OnMuzzleBlast(float size, float x, float y, float z) override
    {
        Event e;
        e.who = Event::kBlast;
        e.matrix = gRenderer->CurrentMatrix();  // where the blast's point lands
        e.args[0] = size;
        e.args[1] = x;
        e.args[2] = y;
        e.args[3] = z;
        events.push_back(e);
    }
    void OnGunRecoil(float length) override
    {
        Event e;
        e.who = Event::kRecoil;
        e.args[0] = length;
        events.push_back(e);
    }
};

using FakeUnit = StandInUnit;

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
