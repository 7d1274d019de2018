#pragma once

// The owning list of the facility's entities: a vector of owned items, reached by index as pointers.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

template <class T> class TFacOwnList
{
public:
    int Count() const { return static_cast<int>(m_aItems.size()); }
    bool IsEmpty() const { return m_aItems.empty(); }
    T* operator[](int AIdx) const { return m_aItems[static_cast<std::size_t>(AIdx)].get(); }
    T* Last() const { return m_aItems.back().get(); }

    // Inserts at AIdx, or appends when AIdx is -1 (or outside the list); returns the index.
    int Insert(int AIdx, std::unique_ptr<T> AItem)
    {
        if (AIdx < 0 || AIdx > Count())
            AIdx = Count();
        m_aItems.insert(m_aItems.begin() + AIdx, std::move(AItem));
        return AIdx;
    }
    int Add(std::unique_ptr<T> AItem) { return Insert(-1, std::move(AItem)); }
    int IndexOf(const T* AItem) const
    {
        for (std::size_t i = 0; i < m_aItems.size(); ++i)
            if (m_aItems[i].get() == AItem)
                return static_cast<int>(i);
        return -1;
    }
    // Takes the item out without freeing it.
    std::unique_ptr<T> Extract(int AIdx)
    {
        std::unique_ptr<T> p = std::move(m_aItems[static_cast<std::size_t>(AIdx)]);
        m_aItems.erase(m_aItems.begin() + AIdx);
        return p;
    }
    // Takes the item out and frees it.
    void Delete(int AIdx) { m_aItems.erase(m_aItems.begin() + AIdx); }
    void Move(int AFrom, int ATo)
    {
        auto p = Extract(AFrom);
        Insert(ATo, std::move(p));
    }
    void Clear() { m_aItems.clear(); }
    // Frees every item for which APred(item) is true, keeping the order of the others; returns how many.
    template <class F> int RemoveIf(F&& APred)
    {
        const auto it = std::stable_partition(m_aItems.begin(), m_aItems.end(),
                                              [&](const std::unique_ptr<T>& p) { return !APred(p.get()); });
        const int n = static_cast<int>(m_aItems.end() - it);
        m_aItems.erase(it, m_aItems.end());
        return n;
    }
    // Stable sort; ALess compares two item pointers.
    template <class F> void Sort(F&& ALess)
    {
        std::stable_sort(
            m_aItems.begin(), m_aItems.end(),
            [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return ALess(a.get(), b.get()); });
    }
    void Reserve(int n) { m_aItems.reserve(static_cast<std::size_t>(n)); }
    // Gives back what the list holds beyond its items (after a load that could not reserve).
    void ShrinkToFit() { m_aItems.shrink_to_fit(); }

    // Iteration gives the items as pointers.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : m_it(it) {}
        T* operator*() const { return m_it->get(); }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_it++); }
        const_iterator& operator+=(difference_type n)
        {
            m_it += n;
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(m_it + n); }
        difference_type operator-(const const_iterator& b) const { return m_it - b.m_it; }
        T* operator[](difference_type n) const { return m_it[n].get(); }
        bool operator==(const const_iterator& b) const { return m_it == b.m_it; }
        bool operator!=(const const_iterator& b) const { return m_it != b.m_it; }
        bool operator<(const const_iterator& b) const { return m_it < b.m_it; }

    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_aItems.begin()); }
    const_iterator end() const { return const_iterator(m_aItems.end()); }

private:
    std::vector<std::unique_ptr<T>> m_aItems;
};
