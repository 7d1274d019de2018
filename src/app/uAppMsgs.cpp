// The application object's debug-log operations, program messages and front doors to the main
// window.

#include "app/uApp.h"

#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uDesktopOpen.h"
#include "foundation/uShellUtils.h"
#include "foundation/uUpdateBracket.h"
#include "platform/uTick.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

// Init calls this before AppStartup loads the settings, and MainInit calls it again later, so the
// second call brings in the loaded values. Without a settings object the log stays as it is.
void TApp::UpdateDebugLog()
{
    if (g_pAppSettings == nullptr)
        return;
    const TAppSettings& s = *g_pAppSettings;
    // Switching the log off is expressed as the level llDisabled; the path, components and size
    // limit are still passed on.
    DebugLog().Setup(GetFullDebugLogPath(true), s.m_fDebugLog ? s.m_nDLogLevel : TLogLevel::llDisabled,
                     s.m_nDLogComponents, s.m_nDLogMaxSize, s.m_fDLogClear);
}

bool TApp::DoOpenDLogFile()
{
    const QString sFile = GetFullDebugLogPath(false);
    // Only a regular file is opened, so a directory at this path gives false. DoExploreDLogFile
    // accepts anything that exists there.
    if (!QFileInfo(sFile).isFile())
        return false;
    OpenWithDesktop(sFile);
    return true;
}

bool TApp::DoExploreDLogFile()
{
    const QString sFile = GetFullDebugLogPath(false);
    if (!QFileInfo::exists(sFile))
        return false;
    ShowInFileManager(sFile);
    return true;
}

void TApp::DeleteDLogFile()
{
    const QString sFile = GetFullDebugLogPath(false);
    // A missing file counts as deleted. A removal that fails raises EACCES, since QFile::remove
    // itself returns just a bool.
    if (QFileInfo::exists(sFile) && !QFile::remove(sFile))
        RaiseOSError(EACCES);
}

void TApp::AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText, TDateTime ADate)
{
    TUpdateGuard<TApp> bracket(*this);
    const int32_t nMax = g_pAppSettings != nullptr ? g_pAppSettings->m_nAppMsgsMax : 128;
    // Leaves room for the message about to be added: a limit of 128 trims the list to 127 and the
    // push makes it 128. A limit of 1, 0 or below gives 0, so the new message is still stored,
    // alone.
    const std::size_t nKeep = nMax > 1 ? static_cast<std::size_t>(nMax) - 1 : 0;
    while (m_oAppMsgs.size() > nKeep)
        m_oAppMsgs.pop_front();
    // A zero ADate stands for "now"; another value is kept as the message's time.
    m_oAppMsgs.push_back({ADate != 0 ? ADate : Now(), AType, ASource, AText});
    m_nAppMsgTick = GetTickCount();
    AddUpdateFlag(TAppUFlag::aufAppMsgList);
}

void TApp::ClearAppMsgs()
{
    TUpdateGuard<TApp> bracket(*this);
    m_oAppMsgs.clear();
    AddUpdateFlag(TAppUFlag::aufAppMsgList);
}

void TApp::ShowNotification(int AIconType, const QString& ATitle, const QString& AText)
{
    if (g_pAppMainWnd != nullptr)
        g_pAppMainWnd->ShowNotification(AIconType, ATitle, AText);
}

bool TApp::ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText)
{
    // False also when there is no main window yet, so a caller can tell that nothing was shown.
    return g_pAppMainWnd != nullptr && g_pAppMainWnd->ShowPopupMsg(AIconType, ATitle, AText);
}

bool TApp::ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText)
{
    return g_pAppMainWnd != nullptr && g_pAppMainWnd->ShowTrayMsg(AMsgType, ATitle, AText);
}

bool TApp::PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()> AOnFinish, const void* AOwner)
{
    if (g_pAppMainWnd == nullptr)
        return false;
    // True means only that the request reached the window. When there is no window, AOnFinish is
    // dropped without being called, so a caller must not wait for it after a false.
    g_pAppMainWnd->PlaySoundFile(APath, AVolume, std::move(AOnFinish), AOwner);
    return true;
}

void TApp::StopSound()
{
    if (g_pAppMainWnd != nullptr)
        g_pAppMainWnd->StopSound();
}

void TApp::RemoveSoundFinishEvent(const void* AOwner)
{
    if (g_pAppMainWnd != nullptr)
        g_pAppMainWnd->RemoveSoundFinishEvent(AOwner);
}

void TApp::SetSoundVolume(uint32_t AVolume)
{
    if (g_pAppMainWnd != nullptr)
        g_pAppMainWnd->SetSoundVolume(AVolume);
}
