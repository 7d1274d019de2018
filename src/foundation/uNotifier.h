#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Observers and multicast receivers. Main thread only; no locks.
//
// Both mechanisms are re-entrant: a handler may start a nested notification of the same object and add or
// remove any handler or receiver, itself included. A removal during a notification blanks the entry instead
// of deleting it, so that the indexes of every running walk stay valid; the list is packed once, when the
// outermost walk ends.

class TSimpleNotifier;

// A handler bound to an object. Two handlers are equal when both the procedure and the object are equal;
// an empty handler has neither.
class TNotifyEvent
{
public:
    using TProc = void (*)(void* AObject, TSimpleNotifier* ASender);

    TNotifyEvent() = default;
    TNotifyEvent(void* AObject, TProc AProc) : m_pObject(AObject), m_pProc(AProc) {}

    // The handler calling AObject->*AMethod(Sender): TNotifyEvent::Bind<&TMyPage::OnDocChange>(this).
    template <auto AMethod, class C> static TNotifyEvent Bind(C* AObject)
    {
        return TNotifyEvent(static_cast<void*>(AObject), &Thunk<AMethod, C>);
    }

    bool IsAssigned() const { return m_pProc != nullptr; }
    const void* Object() const { return m_pObject; }
    void operator()(TSimpleNotifier* ASender) const { m_pProc(m_pObject, ASender); }
    bool operator==(const TNotifyEvent& b) const { return m_pObject == b.m_pObject && m_pProc == b.m_pProc; }
    bool operator!=(const TNotifyEvent& b) const { return !(*this == b); }

private:
    template <auto AMethod, class C> static void Thunk(void* AObject, TSimpleNotifier* ASender)
    {
        (static_cast<C*>(AObject)->*AMethod)(ASender);
    }

    void* m_pObject = nullptr;
    TProc m_pProc = nullptr;
};

// The observer base of long-lived objects: observers are told that the object changed and read what changed
// from the object's published change flags.
class TSimpleNotifier
{
public:
    TSimpleNotifier() = default;
    // Handlers are not called.
    virtual ~TSimpleNotifier() = default;
    TSimpleNotifier(const TSimpleNotifier&) = delete;
    TSimpleNotifier& operator=(const TSimpleNotifier&) = delete;

    // Appends the handler; duplicates are allowed.
    void AddNotifyHandler(const TNotifyEvent& AHandler);
    template <auto AMethod, class C> void AddNotifyHandler(C* AObject)
    {
        AddNotifyHandler(TNotifyEvent::Bind<AMethod>(AObject));
    }
    // Removes the first assigned handler bound to AObject (pass the pointer the handler was bound with) and
    // returns its former index, or -1. During a notification the entry is blanked and removed when the
    // outermost notification ends. This is the overload observers use when they go away.
    int RemoveNotifyHandler(const void* AObject);
    // Removes the first handler equal to AHandler and returns its former index, or -1. Meant for use outside
    // notifications; during one it blanks the entry like the overload above.
    int RemoveNotifyHandler(const TNotifyEvent& AHandler);

    // Calls every assigned handler in order of registration with this object as the sender. A handler added
    // during the walk is called in the same walk. An exception from a handler ends the walk and reaches the
    // caller after the dispatch has been closed.
    virtual void DoNotifyAll();

    // Index of the first assigned handler bound to AObject, -1 when none.
    int FindHandler(const void* AObject) const;
    // Entries, blank ones included.
    int HandlerCount() const { return static_cast<int>(m_oHandlers.size()); }
    const TNotifyEvent& GetHandler(int AIdx) const { return m_oHandlers[static_cast<std::size_t>(AIdx)]; }
    bool IsDispatching() const { return m_nDispatching > 0; }

protected:
    void EndDispatch();
    void PackHandlers();

    std::vector<TNotifyEvent> m_oHandlers;
    int32_t m_nDispatching = 0;
    bool m_fPackHandlers = false;
};

class TZMultiCaster;

// A receiver of a multicaster's typed events. Descendants add one handler per event kind (a callable
// receiving the multicaster as sender and the event's arguments).
class TZEvents
{
public:
    TZEvents() = default;
    // Detaches from the multicaster.
    virtual ~TZEvents();
    TZEvents(const TZEvents&) = delete;
    TZEvents& operator=(const TZEvents&) = delete;

    TZMultiCaster* MultiCaster() const { return FMultiCaster; }
    // Detaches from the current multicaster and attaches to AValue (none: stays detached).
    void SetMultiCaster(TZMultiCaster* AValue);

private:
    friend class TZMultiCaster;
    TZMultiCaster* FMultiCaster = nullptr;
};

// One sender, many receivers. Descendants own the event kinds and fire them with Dispatch, which calls the
// receivers from the last attached to the first; a receiver attached during a dispatch is not called in it.
// Receivers are never owned.
class TZMultiCaster
{
public:
    TZMultiCaster() = default;
    // Leaves every receiver detached (RemoveAllEvents).
    virtual ~TZMultiCaster();
    TZMultiCaster(const TZMultiCaster&) = delete;
    TZMultiCaster& operator=(const TZMultiCaster&) = delete;

    // Entries, blank ones included.
    int Count() const { return static_cast<int>(m_oEvents.size()); }
    // The entry at an index; null for a blank one.
    TZEvents* GetItem(int AIdx) const { return m_oEvents[static_cast<std::size_t>(AIdx)]; }

    // Appends the receiver, attaches it to this multicaster and returns its index. A receiver attached
    // elsewhere is detached there first; one already attached here keeps its entry.
    int AddEvents(TZEvents* AEvents);
    // Takes the receiver's entry out (blanks it during a dispatch) and detaches it.
    void RemoveEvents(TZEvents* AEvents);
    // Detaches every receiver, from the last entry to the first, and empties the list.
    void RemoveAllEvents();
    bool IsDispatching() const { return m_nDispatching > 0; }

protected:
    // Calls ACall(receiver) for every receiver of class TEv, from the last entry down to the first. The
    // callable tests whether the receiver's handler for the event is assigned.
    template <class TEv, class F> void Dispatch(F&& ACall)
    {
        ++m_nDispatching;
        TDispatchEnd end{*this};
        for (int i = Count() - 1; i >= 0; --i) {
            if (i >= Count())
                continue;
            if (auto* pEv = dynamic_cast<TEv*>(m_oEvents[static_cast<std::size_t>(i)]))
                ACall(pEv);
        }
    }

    void EndDispatch();
    void PackEvents();

    std::vector<TZEvents*> m_oEvents;
    int32_t m_nDispatching = 0;
    bool m_fPackEvents = false;

private:
    struct TDispatchEnd
    {
        TZMultiCaster& m_oOwner;
        ~TDispatchEnd() { m_oOwner.EndDispatch(); }
    };
};
