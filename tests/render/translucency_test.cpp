#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/handle_list.h"
#include "render/picture.h"
#include "render_fixture.h"

using platform::PrimitiveType;

namespace {

// Every draw call with the device state it was made in.
struct StateRecorder : platform::DrawObserver {
    struct Call {
        PrimitiveType type;
        int count;
        float key;  // sum of the first three screen depths
        uint32_t colour;
        const platform::Texture* texture;
        uint32_t textureFactor;
        bool modulateFactorAlpha;
        bool alphaBlend;
    };
    platform::Device3D* device = nullptr;
    std::vector<Call> calls;

    template <class V>
    void Record(PrimitiveType type, const V* v, int n, uint32_t colour)
    {
        const platform::DeviceState& s = device->State();
        calls.push_back({type, n, v[0].z + v[1].z + v[2].z, colour, s.texture, s.textureFactor, s.modulateFactorAlpha, s.alphaBlend});
    }
    void OnDraw(PrimitiveType type, const platform::TexturedVertex* v, int n) override { Record(type, v, n, 0); }
    void OnDraw(PrimitiveType type, const platform::ColouredVertex* v, int n) override { Record(type, v, n, v[0].colour); }
};

struct QueueFixture : RenderFixture {
    StateRecorder states;
    MemoryPicture red{Texels(0xFC00)}, green{Texels(0x83E0)};

    static platform::Texture Texels(uint16_t texel)
    {
        platform::Texture t;
        t.Resize(1, 1);
        t.At(0, 0) = texel;
        return t;
    }
    QueueFixture()
    {
        states.device = &device;
        device.SetObserver(&states);
        EXPECT_TRUE(renderer->BeginRenderFrame());
        LookAlongY();
        renderer->SetBackFaceCulling(false);
    }
    // A triangle facing the eye at distance 10 + y.
    void Triangle(float y, bool textured)
    {
        if (textured)
            renderer->DrawTexturedTriangle(-1, y, -1, 0, 0, 1, y, -1, 1, 0, 0, y, 1, 0, 1);
        else
            renderer->DrawFlatTriangle(-1, y, -1, 1, y, -1, 0, y, 1);
    }
    void Quad(float y) { renderer->DrawFlatQuad(-1, y, -1, 1, y, -1, 1, y, 1, -1, y, 1); }
};

}  // namespace

TEST(TranslucencyQueue, DrawnFarFirstWithTheirPicturesAndAlphas)
{
    QueueFixture f;
    Renderer& r = *f.renderer;
    struct Item {
        float y;
        int kind;  // 0 coloured triangle, 1 coloured quad, 2 red texture, 3 green texture
        float alpha;
    };
    // Submitted in no order of depth; 24 items so that the sort partitions.
    std::vector<Item> items;
    for (int i = 0; i < 24; ++i)
        items.push_back({static_cast<float>((i * 7) % 24) - 5.0f, i % 4, 0.1f + 0.035f * static_cast<float>(i)});
    std::map<int, Item> byDepthKey;
    for (const Item& it : items) {
        r.SetAlpha(it.alpha);
        switch (it.kind) {
        case 0:
            r.SetColour(0, 0, 1);
            f.Triangle(it.y, false);
            break;
        case 1:
            r.SetColour(1, 1, 0);
            f.Quad(it.y);
            break;
        default:
            r.SetTexture(it.kind == 2 ? &f.red : &f.green);
            f.Triangle(it.y, true);
            break;
        }
    }
    // An opaque polygon is drawn at once, whatever was queued.
    r.SetAlpha(1.0f);
    r.SetColour(1, 1, 1);
    f.Triangle(30.0f, false);
    ASSERT_EQ(f.states.calls.size(), 1u);
    EXPECT_FALSE(f.states.calls[0].alphaBlend);
    f.states.calls.clear();

    r.EndRenderFrame();
    ASSERT_EQ(f.states.calls.size(), items.size());
    // Identify each drawn record by its depth.
    std::vector<Item> sorted = items;
    for (size_t i = 1; i < sorted.size(); ++i) {
        for (size_t j = i; j > 0 && sorted[j - 1].y < sorted[j].y; --j)
            std::swap(sorted[j - 1], sorted[j]);
    }
    for (size_t i = 0; i < f.states.calls.size(); ++i) {
        const StateRecorder::Call& c = f.states.calls[i];
        const Item& it = sorted[i];
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_LT(c.key, f.states.calls[i - 1].key);
        }
        EXPECT_TRUE(c.alphaBlend);
        const uint32_t alpha = static_cast<uint32_t>(it.alpha * 255.0f);
        if (it.kind >= 2) {
            EXPECT_EQ(c.texture, (it.kind == 2 ? f.red : f.green).TextureHandle());
            EXPECT_TRUE(c.modulateFactorAlpha);
            EXPECT_EQ(c.textureFactor, alpha << 24 | 0xFFFFFFu);
            EXPECT_EQ(c.type, PrimitiveType::kTriangleList);
        } else {
            EXPECT_EQ(c.texture, nullptr);
            EXPECT_EQ(c.colour >> 24, alpha);
            EXPECT_EQ(c.colour & 0xFFFFFFu, it.kind == 0 ? 0x0000FFu : 0xFFFF00u);
            EXPECT_EQ(c.count, it.kind == 1 ? 4 : 3);
            EXPECT_EQ(c.type, it.kind == 1 ? PrimitiveType::kTriangleFan : PrimitiveType::kTriangleList);
        }
    }
    // Blending is put back; the next frame starts with an empty queue.
    EXPECT_FALSE(f.device.State().alphaBlend);
    ASSERT_TRUE(r.BeginRenderFrame());
    EXPECT_EQ(r.DeferredBytes(), 0u);
    f.states.calls.clear();
    r.EndRenderFrame();
    EXPECT_TRUE(f.states.calls.empty());
}

// Equal keys have no defined order: they come out as the game's list sort
// leaves them, which is not the order they were queued in.
TEST(TranslucencyQueue, EqualKeysComeOutInTheListSortsOrder)
{
    QueueFixture f;
    Renderer& r = *f.renderer;
    const int n = 40;
    r.SetAlpha(0.5f);
    for (int i = 0; i < n; ++i) {
        r.SetColour((static_cast<float>(i) + 0.5f) / 255.0f, 0, 0);
        f.Triangle(static_cast<float>(i % 3), false);
    }
    // The expected order: the same keys, in queue order, through the list sort.
    const size_t recordBytes = Renderer::kDeferredHeaderBytes + 3 * sizeof(ColouredScreenVertex);
    std::vector<float> keys(n);
    HandleList* sorted = r.SortTranslucent(r.DeferredBuffer(), r.DeferredBuffer() + r.DeferredBytes());
    ASSERT_EQ(sorted->Count(), n);
    for (int32_t k = 0; k < n; ++k) {
        const TranslucentNode* node = sorted->GetAs<TranslucentNode>(k);
        keys[static_cast<size_t>(node->record - r.DeferredBuffer()) / recordBytes] = node->key;
    }
    DeleteAndNull(sorted);
    HandleList expected;
    expected.Init();
    std::map<const BaseObject*, int> queued;
    for (int i = 0; i < n; ++i) {
        auto* node = new TranslucentNode;
        node->key = keys[static_cast<size_t>(i)];
        expected.Append(node);
        queued[node] = i;
    }
    expected.Sort([](BaseObject* a, BaseObject* b) {
        const float ka = static_cast<TranslucentNode*>(a)->key, kb = static_cast<TranslucentNode*>(b)->key;
        return ka > kb ? -1 : (ka < kb ? 1 : 0);
    });

    r.EndRenderFrame();
    ASSERT_EQ(f.states.calls.size(), static_cast<size_t>(n));
    bool stable = true;
    for (int k = 0; k < n; ++k) {
        const int drawn = static_cast<int>((f.states.calls[static_cast<size_t>(k)].colour >> 16) & 0xFF);
        EXPECT_EQ(drawn, queued[expected.Get(k)]) << k;
        if (k > 0 && drawn % 3 == queued[expected.Get(k - 1)] % 3 && drawn < queued[expected.Get(k - 1)])
            stable = false;
    }
    EXPECT_FALSE(stable);
}

// A record goes into the buffer only when it fits whole; a polygon whose
// record does not fit is not drawn at all, and a smaller one may still fit.
// Textured triangles take 84 bytes, coloured ones 72, coloured quads 92.
TEST(TranslucencyQueue, FullBufferRule)
{
    struct Step {
        int kind;  // 0 coloured triangle, 1 coloured quad, 2 textured triangle
        int repeat;
        bool lastFits;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t records;
        size_t bytesLeft;
    };
    const Case cases[] = {
        {"textured", {{2, 9745, true}, {2, 1, false}, {0, 1, false}}, 9745, 40},
        {"coloured", {{0, 11369, true}, {0, 1, false}, {1, 1, false}}, 11369, 52},
        {"smaller still fits", {{2, 9736, true}, {0, 10, true}, {2, 1, false}, {1, 1, false}, {0, 1, true}, {0, 1, false}}, 9747, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        Renderer& r = *f.renderer;
        r.SetTexture(&f.red);
        r.SetAlpha(0.5f);
        for (const Step& s : c.steps) {
            for (int i = 0; i < s.repeat; ++i) {
                const size_t before = r.DeferredBytes();
                if (s.kind == 1)
                    f.Quad(1.0f);
                else
                    f.Triangle(1.0f, s.kind == 2);
                if (i == s.repeat - 1) {
                    EXPECT_EQ(r.DeferredBytes() > before, s.lastFits) << s.kind;
                }
            }
        }
        EXPECT_EQ(Renderer::kDeferredBufferBytes - r.DeferredBytes(), c.bytesLeft);
        EXPECT_TRUE(f.states.calls.empty());
        r.EndRenderFrame();
        EXPECT_EQ(f.states.calls.size(), c.records);
    }
}
