// The translucency queue: on a device that blends in arrival order,
// translucent polygons wait in one fixed buffer until the end of the frame
// and are then drawn from far to near.
#include <cstring>

#include "foundation/handle_list.h"
#include "render/renderer.h"

namespace {

// In the buffer this header is followed directly by its `count` vertices and then by the next
// record, so the position of a record is known only by walking the ones before it.
struct RecordHeader {
    uint32_t type;     // 6 (fan) for more than three vertices, else 4 (list)
    uint32_t picture;  // 0 coloured, else 1 + the record's place in the alpha list
    uint32_t count;
};
static_assert(sizeof(RecordHeader) == Renderer::kDeferredHeaderBytes);

// Copied out rather than read through a cast pointer, because a record starts at whatever byte the
// last one ended on.
RecordHeader ReadHeader(const uint8_t* record)
{
    RecordHeader h;
    std::memcpy(&h, record, sizeof h);
    return h;
}

size_t VertexBytes(const RecordHeader& h)
{
    return h.picture != 0 ? sizeof(TexturedScreenVertex) : sizeof(ColouredScreenVertex);
}

size_t RecordBytes(const RecordHeader& h) { return sizeof h + h.count * VertexBytes(h); }

}  // namespace

// Appends one record at deferredEnd_; the vertices are copied, so the caller may reuse its array
// at once. False means that nothing was stored.
bool Renderer::Defer(int count, bool textured, const void* vertices)
{
    const size_t vertexBytes = textured ? sizeof(TexturedScreenVertex) : sizeof(ColouredScreenVertex);
    const size_t bytes = sizeof(RecordHeader) + static_cast<size_t>(count) * vertexBytes;
    // A record that does not fit is lost with its polygon; a smaller one
    // later may still fit.
    if (bytes > kDeferredBufferBytes - deferredEnd_ || (textured && alphaEnd_ >= kAlphaListBytes))
        return false;
    RecordHeader h{count > 3 ? 6u : 4u, 0u, static_cast<uint32_t>(count)};
    // The picture and the alpha are saved now, since other pictures and colours may be set before
    // the queue is drawn. The number is taken after the increment: the first textured record uses
    // slot 0 and stores 1, which leaves 0 to mark a coloured one.
    if (textured) {
        deferredPictures_[alphaEnd_] = boundPicture_;
        alphaList_[alphaEnd_] = static_cast<uint8_t>(colour_ >> 24);
        h.picture = static_cast<uint32_t>(++alphaEnd_);
    }
    std::memcpy(deferred_.get() + deferredEnd_, &h, sizeof h);
    std::memcpy(deferred_.get() + deferredEnd_ + sizeof h, vertices, static_cast<size_t>(count) * vertexBytes);
    deferredEnd_ += bytes;
    return true;
}

// The nodes point into the buffer, which must stay unchanged until they are drawn. The caller
// deletes the returned list.
HandleList* Renderer::SortTranslucent(const uint8_t* start, const uint8_t* end)
{
    auto* list = new HandleList;
    list->Init();
    for (const uint8_t* at = start; end - at >= static_cast<ptrdiff_t>(sizeof(RecordHeader));) {
        const RecordHeader h = ReadHeader(at);
        const size_t vertexBytes = VertexBytes(h);
        auto* node = new TranslucentNode;
        node->record = at;
        // The key is the sum of the first three depths, also for a longer fan: 0.9, 0.8 and 0.7
        // give 2.4, which is drawn before a polygon with 2.1.
        for (size_t i = 0; i < 3; ++i) {
            float z;
            std::memcpy(&z, at + sizeof h + i * vertexBytes + 2 * sizeof(float), sizeof z);
            node->key += z;
        }
        if (h.picture != 0)
            node->alpha = alphaList_[h.picture - 1];
        list->Append(node);
        at += RecordBytes(h);
    }
    list->Sort([](BaseObject* a, BaseObject* b) {
        const float ka = static_cast<TranslucentNode*>(a)->key, kb = static_cast<TranslucentNode*>(b)->key;
        return ka > kb ? -1 : (ka < kb ? 1 : 0);
    });
    return list;
}

// `count` must not pass ClipPolygon::kCapacity, the size of the local arrays that the vertices are
// copied to.
void Renderer::DrawTranslucentNode(const TranslucentNode& node)
{
    if (!device_)
        return;
    const RecordHeader h = ReadHeader(node.record);
    const uint8_t* data = node.record + sizeof h;
    const int count = static_cast<int>(h.count);
    if (h.picture != 0) {
        SetTexture(deferredPictures_[h.picture - 1]);
        // Textured vertices carry no colour, so the alpha goes in by the texture factor, over
        // white: 0x80 becomes 0x80FFFFFF.
        device_->State().textureFactor = static_cast<uint32_t>(node.alpha) << 24 | 0xFFFFFFu;
        TexturedScreenVertex v[ClipPolygon::kCapacity];
        std::memcpy(v, data, h.count * sizeof *v);
        DrawAtOnce(count, v);
    } else {
        if (boundPicture_)
            DisableTextureStage();
        ColouredScreenVertex v[ClipPolygon::kCapacity];
        std::memcpy(v, data, h.count * sizeof *v);
        DrawAtOnce(count, v);
    }
}

void Renderer::DrawTranslucentQueue()
{
    HandleList* nodes = SortTranslucent(deferred_.get(), deferred_.get() + deferredEnd_);
    for (int32_t i = 0; i < nodes->Count(); ++i)
        DrawTranslucentNode(*nodes->GetAs<TranslucentNode>(i));
    DeleteAndNull(nodes);
}
