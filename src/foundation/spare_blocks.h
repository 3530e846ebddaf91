#pragma once
#include <cstddef>
#include <new>
#include <vector>

// Storage for objects of one size that are made and freed by the thousand:
// a freed block is kept for the next object rather than given back to the
// heap, which hands blocks out more slowly once many of every size come and
// go. Each thread keeps its own; a block freed on another thread joins that
// thread's. Under the address sanitizer every block goes to the heap, so
// that a freed object is still caught when it is used.
template <size_t kSize>
class SpareBlocks {
public:
    static void* Take(size_t size)
    {
        std::vector<void*>* spare = Spare();
        if (size != kSize || spare == nullptr || spare->empty())
            return ::operator new(size);
        void* block = spare->back();
        spare->pop_back();
        return block;
    }

    static void Give(void* block, size_t size)
    {
        if (block == nullptr)
            return;
        std::vector<void*>* spare = Spare();
        if (size != kSize || spare == nullptr) {
            ::operator delete(block);
            return;
        }
        spare->push_back(block);
    }

private:
    // Made at a thread's first use and never destroyed, so that objects
    // freed while the program ends still find it.
    static std::vector<void*>* Spare()
    {
#if defined(__SANITIZE_ADDRESS__)
        return nullptr;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return nullptr;
#endif
#endif
        thread_local std::vector<void*>* spare = new std::vector<void*>;
        return spare;
    }
};
