/*
 * Answers pages that have no window where a fixed value is not enough: the application's
 * dispatcher, a controller dialog without a parent, and frame names.
 */
#include "main_window/uPageHost.h"

#include "app/uApp.h"
#include "devices/uDevDispatcher.h"
#include "main_window/uPageMakers.h"

TDevDispatcher* TDetachedPageHost::Dispatcher() const
{
    return g_pApp != nullptr ? g_pApp->m_oDevDispatcher.get() : nullptr;
}

bool TDetachedPageHost::ShowControllerDlg(TCvtHandle* ACvtH)
{
    return RunControllerDlg(nullptr, ACvtH);
}

QString TDetachedPageHost::NextFrameName()
{
    // Counts up before use, so the first name is frame_1.
    return QStringLiteral("frame_%1").arg(++m_nFrameId);
}

IPageHost& DetachedPageHost()
{
    static TDetachedPageHost s_oHost;
    return s_oHost;
}
