#pragma once

// Slots of one size carved from large blocks, for records that a document holds by the ten thousand (a
// facility's employees and keys): a load then asks the heap for one block per few hundred records instead
// of one per record, and the records lie side by side. A freed slot is reused by the next record; a block
// whose slots are all free goes back to the heap, except the last one that still has room.
// Any thread may allocate and free.

#include <cstddef>
#include <mutex>

class TSlabPool
{
public:
    // ASlotSize bytes per slot, aligned to AAlign (a power of two no larger than the block's header).
    TSlabPool(std::size_t ASlotSize, std::size_t AAlign);
    ~TSlabPool();
    TSlabPool(const TSlabPool&) = delete;
    TSlabPool& operator=(const TSlabPool&) = delete;

    // A slot of ASlotSize bytes; throws std::bad_alloc when the heap has no block left.
    void* Allocate();
    // Gives back a slot that Allocate returned.
    void Free(void* ASlot) noexcept;

    // Blocks held from the heap.
    std::size_t BlockCount() const;
    static constexpr std::size_t kBlockSize = 64 * 1024;

private:
    struct TBlock;
    void Unlink(TBlock* ABlock) noexcept;
    void LinkFirst(TBlock* ABlock) noexcept;

    const std::size_t m_nSlotSize;
    const std::size_t m_nFirstSlot; // offset of the first slot in a block, past its header
    const std::size_t m_nSlotsPerBlock;
    mutable std::mutex m_oLock;
    TBlock* m_pWithRoom = nullptr; // blocks with a free or uncarved slot
    std::size_t m_nBlocks = 0;
};

// Class-scoped allocation through a pool of sizeof(T) slots; a derived class of another size goes to the
// ordinary heap. Declare in T: static void* operator new(std::size_t); static void operator delete(void*,
// std::size_t); and define them with these.
template <class T> TSlabPool& SlabPoolOf()
{
    static TSlabPool* const pPool = new TSlabPool(sizeof(T), alignof(T)); // outlives every record
    return *pPool;
}
template <class T> void* SlabNew(std::size_t ASize)
{
    return ASize == sizeof(T) ? SlabPoolOf<T>().Allocate() : ::operator new(ASize);
}
template <class T> void SlabDelete(void* AP, std::size_t ASize) noexcept
{
    if (ASize == sizeof(T))
        SlabPoolOf<T>().Free(AP);
    else
        ::operator delete(AP); // the sized form is not declared where sized deallocation is off (clang)
}
