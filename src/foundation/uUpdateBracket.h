#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>

#include "foundation/uNotifier.h"
#include "foundation/uSet.h"

// Update brackets: an object with observers collects change flags between BeginUpdate and EndUpdate, which
// nest, and notifies once, when the outermost EndUpdate closes the bracket. Main thread only.

// Closes a bracket when the scope ends, also when an exception leaves it:
//     TUpdateGuard<TDbDoc> upd(doc);   // doc.BeginUpdate() ... doc.EndUpdate()
// An exception raised by EndUpdate's observers reaches the caller, unless the scope is already being left
// by an exception (that one then wins and the second is dropped).
template <class T> class [[nodiscard]] TUpdateGuard
{
public:
    explicit TUpdateGuard(T& AObject) : m_pObject(&AObject), m_nUncaught(std::uncaught_exceptions())
    {
        AObject.BeginUpdate();
    }
    ~TUpdateGuard() noexcept(false)
    {
        if (!m_pObject)
            return;
        T* pObject = m_pObject;
        m_pObject = nullptr;
        if (std::uncaught_exceptions() > m_nUncaught) {
            try {
                pObject->EndUpdate();
            } catch (...) {
            }
        } else {
            pObject->EndUpdate();
        }
    }
    // Closes the bracket now.
    void Close()
    {
        T* pObject = m_pObject;
        m_pObject = nullptr;
        if (pObject)
            pObject->EndUpdate();
    }

    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    T* m_pObject;
    int m_nUncaught;
};

// The counter and the two flag sets of a bracket: the flags being collected and the published copy that
// observers read while they are being called (it describes the current notification only).
template <class E, std::size_t N> class TUpdateBracket
{
public:
    using TFlags = TSet<E, N>;

    void BeginUpdate() { ++m_nUpdate; }
    // Returns true for the call that closes the outermost bracket; that call moves the collected flags to
    // the published copy and clears them. An EndUpdate without an open bracket does nothing.
    bool EndUpdate()
    {
        if (m_nUpdate <= 0)
            return false;
        if (--m_nUpdate > 0)
            return false;
        m_nU = m_nUpdates;
        m_nUpdates.Clear();
        return true;
    }
    void AddUpdateFlag(E AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    // A flag number outside the flag set is ignored.
    void AddUpdateFlag(int AFlag)
    {
        if (AFlag >= 0 && static_cast<std::size_t>(AFlag) < N)
            m_nUpdates.Include(static_cast<E>(AFlag));
    }

    bool IsUpdating() const { return m_nUpdate > 0; }
    int UpdateCount() const { return m_nUpdate; }
    const TFlags& Collected() const { return m_nUpdates; }
    const TFlags& Published() const { return m_nU; }

private:
    int32_t m_nUpdate = 0;
    TFlags m_nUpdates;
    TFlags m_nU;
};

// When the outermost EndUpdate calls the observers.
enum class TUpdateNotifyMode : uint8_t
{
    unmWhenFlagged, // only when a flag was raised
    unmAlways,      // also when none was
};

// A notifier with one update bracket over the flag set TSet<E, N>: the common case of the objects whose
// observers read the raised flags from GetU() during the notification.
template <class E, std::size_t N> class TUpdateNotifier : public TSimpleNotifier
{
public:
    using TFlags = TSet<E, N>;

    explicit TUpdateNotifier(TUpdateNotifyMode AMode = TUpdateNotifyMode::unmWhenFlagged) : m_nNotifyMode(AMode) {}

    virtual void BeginUpdate() { m_oUpdate.BeginUpdate(); }
    virtual void EndUpdate()
    {
        if (m_oUpdate.EndUpdate() &&
            (m_nNotifyMode == TUpdateNotifyMode::unmAlways || !m_oUpdate.Published().IsEmpty()))
            DoNotifyAll();
    }
    void AddUpdateFlag(E AFlag) { m_oUpdate.AddUpdateFlag(AFlag); }
    void AddUpdateFlag(int AFlag) { m_oUpdate.AddUpdateFlag(AFlag); }

    // The flags of the notification being delivered.
    const TFlags& GetU() const { return m_oUpdate.Published(); }
    bool IsUpdating() const { return m_oUpdate.IsUpdating(); }

protected:
    TUpdateBracket<E, N> m_oUpdate;
    TUpdateNotifyMode m_nNotifyMode;
};
