/*
 * Keeps lists of handlers and receivers and lets them change while they are being walked. Each
 * walk raises m_nDispatching and a guard object lowers it again; while it is above zero, single
 * removals blank an entry and set a pack flag. The guard's EndDispatch packs the list when the
 * count returns to zero. TZEvents and TZMultiCaster point at each other, so each attach, detach
 * and destructor updates both sides.
 */
#include "foundation/uNotifier.h"

#include <algorithm>

// --- TSimpleNotifier ---

void TSimpleNotifier::AddNotifyHandler(const TNotifyEvent& AHandler)
{
    m_oHandlers.push_back(AHandler);
}

int TSimpleNotifier::FindHandler(const void* AObject) const
{
    for (size_t i = 0; i < m_oHandlers.size(); ++i) {
        // Blank entries have a null object; without the first test a search for null would find
        // them.
        if (m_oHandlers[i].IsAssigned() && m_oHandlers[i].Object() == AObject)
            return static_cast<int>(i);
    }
    return -1;
}

int TSimpleNotifier::RemoveNotifyHandler(const void* AObject)
{
    const int nIdx = FindHandler(AObject);
    if (nIdx < 0)
        return -1;
    if (m_nDispatching > 0) {
        m_oHandlers[static_cast<size_t>(nIdx)] = TNotifyEvent();
        m_fPackHandlers = true;
    } else {
        m_oHandlers.erase(m_oHandlers.begin() + nIdx);
    }
    return nIdx;
}

int TSimpleNotifier::RemoveNotifyHandler(const TNotifyEvent& AHandler)
{
    // A blanked entry equals an empty handler, so searching for one would report a removal that
    // never happened.
    if (!AHandler.IsAssigned())
        return -1;
    const auto it = std::find(m_oHandlers.begin(), m_oHandlers.end(), AHandler);
    if (it == m_oHandlers.end())
        return -1;
    const int nIdx = static_cast<int>(it - m_oHandlers.begin());
    // Deleting during a walk would shift the entries under it and skip a handler.
    if (m_nDispatching > 0) {
        *it = TNotifyEvent();
        m_fPackHandlers = true;
    } else {
        m_oHandlers.erase(it);
    }
    return nIdx;
}

void TSimpleNotifier::DoNotifyAll()
{
    // Its destructor closes the walk also when a handler throws; otherwise the count would stay
    // above zero and the list would never be packed again.
    struct TEnd
    {
        TSimpleNotifier& m_oOwner;
        ~TEnd() { m_oOwner.EndDispatch(); }
    };
    ++m_nDispatching;
    TEnd end{*this};
    // The size is read anew on each round, which is how handlers added during the walk get their
    // turn.
    for (size_t i = 0; i < m_oHandlers.size(); ++i) {
        // A copy: a handler that adds handlers may move the list.
        const TNotifyEvent handler = m_oHandlers[i];
        if (handler.IsAssigned())
            handler(this);
    }
}

void TSimpleNotifier::EndDispatch()
{
    // In a nested walk the count goes from 2 to 1 and the blanks stay, because the outer walk
    // still uses its index.
    if (--m_nDispatching == 0 && m_fPackHandlers)
        PackHandlers();
}

void TSimpleNotifier::PackHandlers()
{
    m_fPackHandlers = false;
    m_oHandlers.erase(
        std::remove_if(m_oHandlers.begin(), m_oHandlers.end(), [](const TNotifyEvent& h) { return !h.IsAssigned(); }),
        m_oHandlers.end());
}

// --- TZEvents ---

TZEvents::~TZEvents()
{
    // Without this the multicaster would keep a pointer to a destroyed receiver.
    if (FMultiCaster)
        FMultiCaster->RemoveEvents(this);
}

void TZEvents::SetMultiCaster(TZMultiCaster* AValue)
{
    // Setting the same multicaster again must not move the receiver to the end, as that would
    // change the calling order.
    if (AValue == FMultiCaster)
        return;
    if (FMultiCaster)
        FMultiCaster->RemoveEvents(this);
    if (AValue)
        AValue->AddEvents(this);
    // AddEvents has set this already; the line matters when AValue is null.
    FMultiCaster = AValue;
}

// --- TZMultiCaster ---

TZMultiCaster::~TZMultiCaster()
{
    // Receivers may outlive the multicaster, so their back pointers are cleared.
    RemoveAllEvents();
}

int TZMultiCaster::AddEvents(TZEvents* AEvents)
{
    if (AEvents->FMultiCaster == this) {
        const auto it = std::find(m_oEvents.begin(), m_oEvents.end(), AEvents);
        if (it != m_oEvents.end())
            return static_cast<int>(it - m_oEvents.begin());
    } else if (AEvents->FMultiCaster) {
        AEvents->FMultiCaster->RemoveEvents(AEvents);
    }
    m_oEvents.push_back(AEvents);
    AEvents->FMultiCaster = this;
    return Count() - 1;
}

void TZMultiCaster::RemoveEvents(TZEvents* AEvents)
{
    const auto it = std::find(m_oEvents.begin(), m_oEvents.end(), AEvents);
    if (it != m_oEvents.end()) {
        if (m_nDispatching > 0) {
            *it = nullptr;
            m_fPackEvents = true;
        } else {
            m_oEvents.erase(it);
        }
    }
    // The pointer is cleared only if it names this multicaster, so a call on the wrong one does
    // not detach the receiver.
    if (AEvents->FMultiCaster == this)
        AEvents->FMultiCaster = nullptr;
}

void TZMultiCaster::RemoveAllEvents()
{
    for (auto it = m_oEvents.rbegin(); it != m_oEvents.rend(); ++it) {
        if (*it)
            (*it)->FMultiCaster = nullptr;
    }
    // May shrink the list under a running dispatch; the index test in Dispatch skips the positions
    // that are gone.
    m_oEvents.clear();
}

void TZMultiCaster::EndDispatch()
{
    if (--m_nDispatching == 0 && m_fPackEvents)
        PackEvents();
}

void TZMultiCaster::PackEvents()
{
    m_fPackEvents = false;
    m_oEvents.erase(std::remove(m_oEvents.begin(), m_oEvents.end(), nullptr), m_oEvents.end());
}
