/*
 * Turns an entry of the configured tool list into what the interface shows, and starts a tool on
 * request. The index is checked first, so a bad index or an entry without a command gives an
 * empty, invalid view. For a good entry the command is resolved to a program path, whose base name
 * can then pick a theme icon.
 */
#include "main_window/uMainExtTools.h"

#include "app/uExtToolRun.h"
#include "foundation/uException.h"

#include <QCoreApplication>
#include <QFileInfo>

bool IsValidExtTool(const TExternalTools& ATools, int AIdx)
{
    // The bounds tests come before the element is read, and the cast to size_t is reached only by
    // a non-negative index.
    return AIdx >= 0 && AIdx < int(ATools.size()) && !ATools[size_t(AIdx)].m_sCommand.isEmpty();
}

TExtToolView ExtToolView(const TExternalTools& ATools, int AIdx)
{
    TExtToolView view;
    if (!IsValidExtTool(ATools, AIdx))
        return view;
    const TExternalTool& tool = ATools[size_t(AIdx)];
    view.m_fValid = true;
    view.m_sProgram = ResolveExtToolCommand(tool.m_sCommand);
    view.m_sCaption = tool.m_sName;
    view.m_sHint = QCoreApplication::translate("TfmMain", "Run \"%1\"").arg(tool.m_sName);
    return view;
}

QIcon ExtToolIcon(const QString& AProgram, const QIcon& AFallback)
{
    if (AProgram.isEmpty())
        return AFallback;
    // Only the last suffix is dropped: "/opt/my.tool.sh" looks for an icon named "my.tool".
    const QString sName = QFileInfo(AProgram).completeBaseName();
    if (sName.isEmpty() || !QIcon::hasThemeIcon(sName))
        return AFallback;
    return QIcon::fromTheme(sName);
}

bool RunExternalTool(const TExternalTool& ATool, const std::function<void(const QString&)>& AShowError)
{
    if (ATool.m_sCommand.isEmpty())
        return false;
    try {
        RunExtToolCommand(ATool.m_sCommand, ATool.m_sArguments, ATool.m_sInitialDir, ATool.m_fAdmin);
    } catch (const EOSError& E) {
        // pkexec asks for the rights after it has started: a dismissed request ends there, silently.
        if (AShowError)
            AShowError(E.Message());
    }
    // Reached after a caught EOSError too; other exceptions pass on to the caller.
    return true;
}
