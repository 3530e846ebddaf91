#include <cstdint>
#include <cstdlib>
#include <new>

#include "units/battle_records.h"

namespace {

// Under the address sanitizer every event keeps a heap block of its own, so
// that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Events are taken in order from aligned chunks; a chunk is used again once
// all of its events are freed, as a phase's are at its end. The blocks of a
// phase then lie in the order they were recorded, whatever order the list
// frees them in.
constexpr size_t kChunkBytes = size_t{1} << 16;
constexpr size_t kBlockBytes = (sizeof(BattleEvent) + alignof(BattleEvent) - 1) / alignof(BattleEvent) *
                               alignof(BattleEvent);

struct Chunk {
    Chunk* nextSpare = nullptr;
    uint32_t live = 0;
    uint32_t used = 0;
};

constexpr size_t kHeaderBytes = (sizeof(Chunk) + alignof(BattleEvent) - 1) / alignof(BattleEvent) *
                                alignof(BattleEvent);
constexpr uint32_t kChunkEvents = static_cast<uint32_t>((kChunkBytes - kHeaderBytes) / kBlockBytes);
static_assert(kChunkEvents >= 16);

struct EventPool {
    Chunk* current = nullptr;
    Chunk* spare = nullptr;

    void* Take()
    {
        if (current == nullptr || current->used == kChunkEvents) {
            if (spare != nullptr) {
                current = spare;
                spare = spare->nextSpare;
            } else {
                void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
                // Out of memory, as a failed new would end the game.
                if (memory == nullptr)
                    std::abort();
                current = new (memory) Chunk;
            }
            current->nextSpare = nullptr;
            current->used = 0;
            current->live = 0;
        }
        unsigned char* base = reinterpret_cast<unsigned char*>(current) + kHeaderBytes;
        void* block = base + static_cast<size_t>(current->used) * kBlockBytes;
        ++current->used;
        ++current->live;
        return block;
    }

    void Give(void* block)
    {
        auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkBytes - 1));
        if (--chunk->live != 0)
            return;
        if (chunk == current) {
            chunk->used = 0;
            return;
        }
        chunk->nextSpare = spare;
        spare = chunk;
    }
};

// Never destroyed: events owned by global objects may be freed after every
// static object of this file is gone.
EventPool& Pool()
{
    static auto* pool = new EventPool;
    return *pool;
}

}  // namespace

void* BattleEvent::operator new(size_t size)
{
    if (!kPooled || size != sizeof(BattleEvent))
        return ::operator new(size);
    return Pool().Take();
}

void BattleEvent::operator delete(void* block, size_t size)
{
    if (block == nullptr)
        return;
    if (!kPooled || size != sizeof(BattleEvent)) {
        ::operator delete(block);
        return;
    }
    Pool().Give(block);
}
