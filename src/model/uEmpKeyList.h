/*
 * Keeps non-owned key pointers either in two slots inside the object or in one heap array. The
 * capacity alone tells which of the two is live, so element access goes through Data(), and the
 * code that changes the storage keeps capacity and pointer in step. Appending and assigning may
 * grow the storage; erasing and clearing keep it. A copy duplicates the pointers, while a move
 * takes over the heap block and leaves the source empty and usable.
 */
#pragma once

// The keys an employee holds, in the order given: up to two in place, more in a block of their own. Most
// employees hold one or two keys, and a large facility holds a great many employees. Used as a vector.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class TFacKey;

class TEmpKeyList
{
public:
    using value_type = TFacKey*;
    using iterator = TFacKey**;
    using const_iterator = TFacKey* const*;
    using size_type = std::size_t;

    TEmpKeyList() = default;
    TEmpKeyList(const TEmpKeyList& AOther) { assign(AOther.begin(), AOther.end()); }
    TEmpKeyList(TEmpKeyList&& AOther) noexcept { TakeFrom(AOther); }
    TEmpKeyList& operator=(const TEmpKeyList& AOther)
    {
        if (this != &AOther)
            assign(AOther.begin(), AOther.end());
        return *this;
    }
    TEmpKeyList& operator=(TEmpKeyList&& AOther) noexcept
    {
        if (this != &AOther) {
            // The own block goes first, because TakeFrom() overwrites the union and the pointer to
            // it would be lost.
            Free();
            TakeFrom(AOther);
        }
        return *this;
    }
    ~TEmpKeyList() { Free(); }

    size_type size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    iterator begin() { return Data(); }
    iterator end() { return Data() + m_nSize; }
    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_nSize; }
    TFacKey* operator[](size_type i) const { return Data()[i]; }
    TFacKey* front() const { return Data()[0]; }
    TFacKey* back() const { return Data()[m_nSize - 1]; }

    void push_back(TFacKey* AKey)
    {
        // Doubling from 2: the third key moves the list to a block of 4, the fifth to one of 8.
        if (m_nSize == m_nCapacity)
            Grow(m_nCapacity * 2);
        Data()[m_nSize++] = AKey;
    }
    // Shifts the later keys down, so their order stays. APos must point at an element, not at
    // end(). The capacity stays too: a list shrunk back to two keys remains on the heap.
    iterator erase(const_iterator APos)
    {
        const auto i = static_cast<std::size_t>(APos - Data());
        std::copy(Data() + i + 1, end(), Data() + i);
        --m_nSize;
        return Data() + i;
    }
    void clear() { m_nSize = 0; }
    // Walks the range twice, to count and to copy, so the iterators must allow a second pass.
    template <class TIt> void assign(TIt AFirst, TIt ALast)
    {
        const auto n = static_cast<std::uint32_t>(std::distance(AFirst, ALast));
        clear();
        if (n > m_nCapacity)
            Grow(n);
        std::copy(AFirst, ALast, Data());
        m_nSize = n;
    }

    friend bool operator==(const TEmpKeyList& a, const std::vector<TFacKey*>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TEmpKeyList& a, const TEmpKeyList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t InPlace = 2;

    bool OnHeap() const { return m_nCapacity > InPlace; }
    TFacKey** Data() { return OnHeap() ? m_pHeap : m_aInPlace; }
    TFacKey* const* Data() const { return OnHeap() ? m_pHeap : m_aInPlace; }
    // ACapacity must exceed InPlace, or OnHeap() would not see the new block.
    void Grow(std::uint32_t ACapacity)
    {
        // Allocated and filled before the old storage is freed, so a failed allocation leaves that
        // storage as it was.
        auto p = std::make_unique_for_overwrite<TFacKey*[]>(ACapacity);
        std::copy(begin(), end(), p.get());
        Free();
        m_pHeap = p.release();
        m_nCapacity = ACapacity;
    }
    void Free()
    {
        if (OnHeap())
            delete[] m_pHeap;
        m_nCapacity = InPlace;
    }
    void TakeFrom(TEmpKeyList& AOther)
    {
        m_nSize = AOther.m_nSize;
        m_nCapacity = AOther.m_nCapacity;
        if (AOther.OnHeap())
            m_pHeap = AOther.m_pHeap;
        else
            std::copy(AOther.m_aInPlace, AOther.m_aInPlace + AOther.m_nSize, m_aInPlace);
        // With the in-place capacity restored, the source's destructor does not delete the block
        // now owned here.
        AOther.m_nSize = 0;
        AOther.m_nCapacity = InPlace;
    }

    union
    {
        TFacKey* m_aInPlace[InPlace] = {};
        TFacKey** m_pHeap;
    };
    std::uint32_t m_nSize = 0;
    std::uint32_t m_nCapacity = InPlace;
};
