#pragma once

// A value that is mostly empty, kept out of line: one pointer in its owner, a block of its own only while
// the value differs from an empty T. Copies copy the value.

#include <memory>
#include <utility>

template <class T> class TOutOfLine
{
public:
    TOutOfLine() = default;
    TOutOfLine(const TOutOfLine& AOther) : m_p(AOther.m_p ? std::make_unique<T>(*AOther.m_p) : nullptr) {}
    TOutOfLine(TOutOfLine&&) noexcept = default;
    TOutOfLine& operator=(const TOutOfLine& AOther)
    {
        if (this != &AOther)
            m_p = AOther.m_p ? std::make_unique<T>(*AOther.m_p) : nullptr;
        return *this;
    }
    TOutOfLine& operator=(TOutOfLine&&) noexcept = default;

    // The value, or an empty T when there is none.
    const T& Get() const { return m_p ? *m_p : Empty(); }
    void Set(const T& AValue)
    {
        if (AValue == Empty())
            m_p.reset();
        else if (m_p)
            *m_p = AValue;
        else
            m_p = std::make_unique<T>(AValue);
    }
    // Changes the value through AChange(T&); the block goes when the value ends up empty.
    template <class F> void Change(F&& AChange)
    {
        T v = Get();
        std::forward<F>(AChange)(v);
        Set(v);
    }

private:
    static const T& Empty()
    {
        static const T oEmpty{};
        return oEmpty;
    }

    std::unique_ptr<T> m_p;
};
