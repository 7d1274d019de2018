/*
 * Passes work to three helper objects and gives each a callable that posts UM_THREAD_NOTIFY with
 * the helper's own kind to the notify window. That message lets the window's thread learn which
 * helper has something to process; for the watcher, ProcessWaitProgs is that step. The watcher is
 * dropped as soon as it has no waits left, while the mail and Telegram senders are kept once made.
 */
#include "app/uApp.h"

// The application object's doors to the program watcher and the message senders: each is created
// on first use and told to notify the main window from its worker threads.

namespace {

std::function<void()> ThreadNotifier(const THWnd& AWnd, uintptr_t AKind)
{
    // Both values are captured by copy, so the callable outlives this call although AWnd is a
    // reference. A later change of m_hThreadNotifyWnd does not reach a helper that already exists.
    return [AWnd, AKind] { PostMessage(AWnd, TApp::UM_THREAD_NOTIFY, AKind); };
}

} // namespace

void TApp::StartWaitProg(TProcessHandle AProcess, TWaitProg::TProgExitEvent AOnExit)
{
    if (!m_oWaitProg)
        m_oWaitProg = std::make_unique<TWaitProg>(ThreadNotifier(m_hThreadNotifyWnd, tnkWaitProg));
    m_oWaitProg->StartWait(AProcess, std::move(AOnExit));
}

void TApp::CancelWaitProg(TProcessHandle AProcess)
{
    if (!m_oWaitProg)
        return;
    m_oWaitProg->CancelWait(AProcess);
    // With the last wait gone the watcher is destroyed; the next StartWaitProg builds a new one.
    if (m_oWaitProg->WaitCount() == 0)
        m_oWaitProg.reset();
}

void TApp::ProcessWaitProgs()
{
    if (!m_oWaitProg)
        return;
    m_oWaitProg->ProcessEvents();
    // The pointer is tested again because it may have been reset while ProcessEvents ran, as
    // CancelWaitProg does when no wait is left.
    if (m_oWaitProg && m_oWaitProg->WaitCount() == 0)
        m_oWaitProg.reset();
}

TEMailMsg* TApp::SendEMail(const QString& AFrom, const QString& ATo, const QString& ASmtpServer, uint16_t ASmtpPort,
                           TEMailSSLMode ASslMode, bool AAuth, const QString& ALogin, const QString& APassword,
                           const QString& ASubject, const QString& AText, std::function<void(TEMailMsg*)> AOnFinish)
{
    if (!m_oEMailSender)
        m_oEMailSender = std::make_unique<TEMailSender>(ThreadNotifier(m_hThreadNotifyWnd, tnkEMailSender));
    return m_oEMailSender->SendMsg(AFrom, ATo, ASmtpServer, ASmtpPort, ASslMode, AAuth, ALogin, APassword, ASubject,
                                   AText, std::move(AOnFinish));
}

TTgMsg* TApp::SendTelegram(const QString& AToken, const QString& ATo, const QString& AText, TTgTextFormat AFormat,
                           bool ASilent, bool ANoPreview, std::function<void(TTgMsg*)> AOnFinish)
{
    if (!m_oTgSender)
        m_oTgSender = std::make_unique<TTelegramSender>(ThreadNotifier(m_hThreadNotifyWnd, tnkTgSender));
    return m_oTgSender->SendMsg(AToken, ATo, AText, AFormat, ASilent, ANoPreview, std::move(AOnFinish));
}
