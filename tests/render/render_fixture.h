#pragma once
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/device3d.h"
#include "render/renderer.h"

// A renderer drawing into an in-memory target, with every device call recorded.
struct DrawCall {
    platform::PrimitiveType type;
    bool textured;
    std::vector<platform::TexturedVertex> tex;
    std::vector<platform::ColouredVertex> col;
    size_t Count() const { return textured ? tex.size() : col.size(); }
    float X(size_t i) const { return textured ? tex[i].x : col[i].x; }
    float Y(size_t i) const { return textured ? tex[i].y : col[i].y; }
    float Z(size_t i) const { return textured ? tex[i].z : col[i].z; }
};

struct Recorder : platform::DrawObserver {
    std::vector<DrawCall> calls;
    void OnDraw(platform::PrimitiveType type, const platform::TexturedVertex* v, int n) override
    {
        calls.push_back({type, true, {v, v + n}, {}});
    }
    void OnDraw(platform::PrimitiveType type, const platform::ColouredVertex* v, int n) override
    {
        calls.push_back({type, false, {}, {v, v + n}});
    }
};

struct RenderFixture {
    platform::Surface16 target;
    platform::Device3D device;
    Recorder recorder;
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();

    explicit RenderFixture(int width = 160, int height = 120, platform::PixelFormat format = platform::PixelFormat::k565)
    {
        target.Resize(width, height);
        target.format = format;
        device.SetTarget(&target);
        // The goldens run a second time drawn in bands (tests/render/CMakeLists.txt).
        if (const char* threads = std::getenv("GAME_RENDER_THREADS"))
            device.SetThreads(std::atoi(threads));
        device.SetObserver(&recorder);
        renderer->Initialise(&device);
        renderer->SetScreen(&target);
        renderer->SetPerspective(0, 0, width, height, 90.0f, 1.0f, 100.0f);
    }
    // Eye on the -y side looking along +y, z up: x goes right, z up on screen.
    void LookAlongY(float distance = 10.0f)
    {
        renderer->LoadIdentity();
        renderer->LookAt(0, -distance, 0, 0, 0, 0, 0, 0, 1);
    }
};
