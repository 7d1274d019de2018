#include "foundation/uSlabPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define BRELV_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELV_SLAB_ASAN 1
#endif
#endif
#ifdef BRELV_SLAB_ASAN
#include <sanitizer/asan_interface.h>
// Free and uncarved slots stay poisoned, so that a record used after it was freed is still reported.
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Blocks are aligned to their size, so that a slot finds its block by masking its address.
struct TSlabPool::TBlock
{
    TBlock* m_pPrev = nullptr;
    TBlock* m_pNext = nullptr;
    void* m_pFree = nullptr;     // freed slots, each holding the next one's address
    std::size_t m_nUsed = 0;     // slots given out
    std::size_t m_nCarved = 0;   // slots ever given out; the rest of the block is untouched
    bool m_fWithRoom = false;    // in the list of blocks with room
};

namespace {

constexpr std::size_t RoundUp(std::size_t AValue, std::size_t AAlign)
{
    return (AValue + AAlign - 1) / AAlign * AAlign;
}

} // namespace

TSlabPool::TSlabPool(std::size_t ASlotSize, std::size_t AAlign)
    : m_nSlotSize(RoundUp(ASlotSize < sizeof(void*) ? sizeof(void*) : ASlotSize, AAlign < alignof(void*) ? alignof(void*) : AAlign)),
      m_nFirstSlot(RoundUp(sizeof(TBlock), AAlign < alignof(void*) ? alignof(void*) : AAlign)),
      m_nSlotsPerBlock((kBlockSize - m_nFirstSlot) / m_nSlotSize)
{
}

TSlabPool::~TSlabPool()
{
    // Only the pool's own blocks with no slot in use are freed; a slot still in use keeps its block.
    for (TBlock* p = m_pWithRoom; p != nullptr;) {
        TBlock* pNext = p->m_pNext;
        if (p->m_nUsed == 0)
            std::free(p);
        p = pNext;
    }
}

void TSlabPool::Unlink(TBlock* ABlock) noexcept
{
    if (ABlock->m_pPrev)
        ABlock->m_pPrev->m_pNext = ABlock->m_pNext;
    else
        m_pWithRoom = ABlock->m_pNext;
    if (ABlock->m_pNext)
        ABlock->m_pNext->m_pPrev = ABlock->m_pPrev;
    ABlock->m_pPrev = ABlock->m_pNext = nullptr;
    ABlock->m_fWithRoom = false;
}

void TSlabPool::LinkFirst(TBlock* ABlock) noexcept
{
    ABlock->m_pPrev = nullptr;
    ABlock->m_pNext = m_pWithRoom;
    if (m_pWithRoom)
        m_pWithRoom->m_pPrev = ABlock;
    m_pWithRoom = ABlock;
    ABlock->m_fWithRoom = true;
}

void* TSlabPool::Allocate()
{
    std::lock_guard lock(m_oLock);
    TBlock* pBlock = m_pWithRoom;
    if (pBlock == nullptr) {
        void* pMem = std::aligned_alloc(kBlockSize, kBlockSize);
        if (pMem == nullptr)
            throw std::bad_alloc();
        // A pool that already filled a block is loading many records: the new block's pages are made at
        // once, one call instead of a page fault for each page, which is most of what such a load would
        // otherwise cost the system. A pool's first block is left to fault in the pages its few records
        // use: a small document would pay for sixteen pages per pool it never touches.
#ifdef MADV_POPULATE_WRITE
        if (m_nBlocks > 0)
            madvise(pMem, kBlockSize, MADV_POPULATE_WRITE); // an older kernel refuses it and faults them in one by one
#endif
        pBlock = new (pMem) TBlock;
        SLAB_POISON(reinterpret_cast<char*>(pMem) + m_nFirstSlot, kBlockSize - m_nFirstSlot);
        LinkFirst(pBlock);
        ++m_nBlocks;
    }
    void* pSlot;
    if (pBlock->m_pFree != nullptr) {
        pSlot = pBlock->m_pFree;
        SLAB_UNPOISON(pSlot, m_nSlotSize);
        pBlock->m_pFree = *static_cast<void**>(pSlot);
    } else {
        pSlot = reinterpret_cast<char*>(pBlock) + m_nFirstSlot + pBlock->m_nCarved * m_nSlotSize;
        SLAB_UNPOISON(pSlot, m_nSlotSize);
        ++pBlock->m_nCarved;
    }
    ++pBlock->m_nUsed;
    if (pBlock->m_pFree == nullptr && pBlock->m_nCarved == m_nSlotsPerBlock)
        Unlink(pBlock);
    return pSlot;
}

void TSlabPool::Free(void* ASlot) noexcept
{
    if (ASlot == nullptr)
        return;
    std::lock_guard lock(m_oLock);
    auto* pBlock = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(ASlot) & ~(kBlockSize - 1));
    *static_cast<void**>(ASlot) = pBlock->m_pFree;
    pBlock->m_pFree = ASlot;
    SLAB_POISON(ASlot, m_nSlotSize);
    --pBlock->m_nUsed;
    if (!pBlock->m_fWithRoom)
        LinkFirst(pBlock);
    // An empty block goes back unless it is the only one with room, which the next record would ask for again.
    if (pBlock->m_nUsed == 0 && (pBlock->m_pPrev != nullptr || pBlock->m_pNext != nullptr)) {
        Unlink(pBlock);
        pBlock->~TBlock();
        std::free(pBlock);
        --m_nBlocks;
    }
}

std::size_t TSlabPool::BlockCount() const
{
    std::lock_guard lock(m_oLock);
    return m_nBlocks;
}
