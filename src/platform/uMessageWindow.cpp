#include "uMessageWindow.h"

#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <exception>
#include <mutex>

namespace msgwnd_detail {
// Shared by the window and every handle: the window pointer is cleared, under the mutex, when the
// window is destroyed, so a post can never reach a deleted object.
struct TLink
{
    std::mutex oMutex;
    TMessageWindow* pWnd = nullptr;
};
} // namespace msgwnd_detail

using msgwnd_detail::TLink;

bool THWnd::IsValid() const
{
    if (!m_pLink)
        return false;
    std::lock_guard guard(m_pLink->oMutex);
    return m_pLink->pWnd != nullptr;
}

TMessageWindow::TMessageWindow(TWndMethod fnMethod, QObject* pParent)
    : QObject(pParent), m_fnMethod(std::move(fnMethod)), m_pLink(std::make_shared<TLink>())
{
    m_pLink->pWnd = this;
}

TMessageWindow::~TMessageWindow()
{
    // Messages already queued are discarded by Qt together with the object.
    std::lock_guard guard(m_pLink->oMutex);
    m_pLink->pWnd = nullptr;
}

void TMessageWindow::Dispatch(TMessage& Message)
{
    try {
        if (m_fnMethod)
            m_fnMethod(Message);
    } catch (const std::exception& e) {
        qWarning("Message %u: unhandled exception: %s", Message.Msg, e.what());
    } catch (...) {
        qWarning("Message %u: unhandled exception", Message.Msg);
    }
}

bool PostMessage(const THWnd& hWnd, uint32_t nMsg, uintptr_t wParam, intptr_t lParam)
{
    if (!hWnd.m_pLink)
        return false;
    std::lock_guard guard(hWnd.m_pLink->oMutex);
    TMessageWindow* pWnd = hWnd.m_pLink->pWnd;
    if (pWnd == nullptr)
        return false;
    const TMessage msg{nMsg, wParam, lParam, 0};
    return QMetaObject::invokeMethod(
        pWnd,
        [pWnd, msg]() {
            TMessage m = msg;
            pWnd->Dispatch(m);
        },
        Qt::QueuedConnection);
}

intptr_t SendMessage(const THWnd& hWnd, uint32_t nMsg, uintptr_t wParam, intptr_t lParam)
{
    if (!hWnd.m_pLink)
        return 0;
    TMessageWindow* pWnd;
    {
        std::lock_guard guard(hWnd.m_pLink->oMutex);
        pWnd = hWnd.m_pLink->pWnd;
    }
    // Only the window's own thread may destroy it, so pWnd stays valid for this call.
    if (pWnd == nullptr || pWnd->thread() != QThread::currentThread())
        return 0;
    TMessage msg{nMsg, wParam, lParam, 0};
    pWnd->Dispatch(msg);
    return msg.Result;
}
