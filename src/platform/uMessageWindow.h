#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

// Hidden message windows: how worker threads reach a receiver on the main thread.
//
// A TMessageWindow lives on the thread that creates it (the main thread, whose Qt event loop
// delivers). Any thread may post it a message (message number, wParam, lParam) through its handle;
// the message is delivered by a queued call on the window's thread, in posting order, to the
// window's method. A handle stays safe to use after the window is gone: posting then fails.

constexpr uint32_t WM_USER = 0x0400;

struct TMessage
{
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

using TWndMethod = std::function<void(TMessage& Message)>;

class TMessageWindow;

namespace msgwnd_detail {
struct TLink;
}

// What worker threads keep to post to a window; copyable, empty when default-constructed.
class THWnd
{
public:
    THWnd() = default;
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    bool operator==(const THWnd& o) const { return m_pLink == o.m_pLink; }

private:
    friend class TMessageWindow;
    friend bool PostMessage(const THWnd&, uint32_t, uintptr_t, intptr_t);
    friend intptr_t SendMessage(const THWnd&, uint32_t, uintptr_t, intptr_t);
    explicit THWnd(std::shared_ptr<msgwnd_detail::TLink> pLink) : m_pLink(std::move(pLink)) {}
    std::shared_ptr<msgwnd_detail::TLink> m_pLink;
};

class TMessageWindow : public QObject
{
public:
    // fnMethod handles every message; exceptions it lets out are reported with qWarning and dropped,
    // since none may cross the event loop.
    explicit TMessageWindow(TWndMethod fnMethod, QObject* pParent = nullptr);
    ~TMessageWindow() override;

    THWnd Handle() const { return THWnd(m_pLink); }

private:
    friend bool PostMessage(const THWnd&, uint32_t, uintptr_t, intptr_t);
    friend intptr_t SendMessage(const THWnd&, uint32_t, uintptr_t, intptr_t);
    void Dispatch(TMessage& Message);

    TWndMethod m_fnMethod;
    std::shared_ptr<msgwnd_detail::TLink> m_pLink;
};

// Queues the message for the window; false when the handle is empty or the window is gone.
// Any thread may call it.
bool PostMessage(const THWnd& hWnd, uint32_t nMsg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Calls the window's method at once and returns the message's Result; only on the window's own
// thread (elsewhere, and for a window that is gone, it does nothing and returns 0).
intptr_t SendMessage(const THWnd& hWnd, uint32_t nMsg, uintptr_t wParam = 0, intptr_t lParam = 0);
