/*
 * Holds a program action's values apart from the widgets, turns window state codes into list rows
 * and back, and works out the paths for the dialogs and the file manager. The dialog paths expand
 * the text with ExpandEnvStr, the file manager's with ExpandTestText.
 */
#include "task_pages/uTActProgPgData.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"
#include "foundation/uShellUtils.h"
#include "model/uTaskActions.h"
#include "task_pages/uTaskActionTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

// The Windows show-window codes of the list's rows.
constexpr std::array<int32_t, 4> c_aWindowStates{SW_SHOWNORMAL, SW_HIDE, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};

} // namespace

// An existing file wins, with a relative name taken from the current folder. Otherwise a bare name
// such as "prog" is searched for, first by SearchPathStr, then by FindAppPath. A name with "/",
// such as "tools/prog", isn't searched for and comes back unchanged, as does one not found.
QString LookUpProgram(const QString& AName)
{
    if (AName.isEmpty())
        return AName;
    const QFileInfo fi(AName);
    if (fi.isFile())
        return fi.absoluteFilePath();
    QString sFound;
    if (!AName.contains(QLatin1Char('/')) && (SearchPathStr(AName, sFound) || FindAppPath(AName, sFound)))
        return sFound;
    return AName;
}

QStringList TTActProgPgData::WindowStateNames()
{
    // In the order of c_aWindowStates, which gives the rows their codes. The context is the page's
    // class, so the translations stand with its other texts.
    return {QCoreApplication::translate("TfmTActProgPg", "Normal"), QCoreApplication::translate("TfmTActProgPg", "Hidden"),
            QCoreApplication::translate("TfmTActProgPg", "Minimized"),
            QCoreApplication::translate("TfmTActProgPg", "Maximized")};
}

int TTActProgPgData::WindowStateIndex(int32_t ACode)
{
    for (size_t i = 0; i < c_aWindowStates.size(); ++i)
        if (c_aWindowStates[i] == ACode)
            return int(i);
    return -1;
}

void TTActProgPgData::Load(const TProgTaskAction& AAction)
{
    m_sProg = AAction.m_sProg;
    m_sArguments = AAction.m_sArguments;
    m_sInitialDir = AAction.m_sInitialDir;
    m_nShowWnd = AAction.m_nShowWnd;
    m_fWaitCompletion = AAction.m_fWaitProg;
}

// The counterpart of Load: a new field must be added to both, or an edit would lose it.
void TTActProgPgData::Store(TProgTaskAction& AAction) const
{
    AAction.m_sProg = m_sProg;
    AAction.m_sArguments = m_sArguments;
    AAction.m_sInitialDir = m_sInitialDir;
    AAction.m_nShowWnd = m_nShowWnd;
    AAction.m_fWaitProg = m_fWaitCompletion;
}

void TTActProgPgData::SetWindowStateIndex(int AIndex)
{
    if (AIndex >= 0 && AIndex < int(c_aWindowStates.size()))
        m_nShowWnd = c_aWindowStates[size_t(AIndex)];
}

QString TTActProgPgData::ProgDialogName() const
{
    return LookUpProgram(ExpandEnvStr(m_sProg));
}

QString TTActProgPgData::DirDialogFolder() const
{
    return GetExistingDir(ExpandEnvStr(m_sInitialDir));
}

QString TTActProgPgData::ProgExplorerItem() const
{
    return m_sProg.isEmpty() ? QString() : LookUpProgram(ExpandTestText(m_sProg));
}

QString TTActProgPgData::DirExplorerItem() const
{
    if (m_sInitialDir.isEmpty())
        return {};
    const QFileInfo fi(ExpandTestText(m_sInitialDir));
    // A relative folder is made absolute from the current one; a missing folder or a file gives an
    // empty item.
    return fi.isDir() ? WithoutTrailingSlash(fi.absoluteFilePath()) : QString();
}
