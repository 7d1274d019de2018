/*
 * Expands a configured command and starts it, elevated or through the desktop. The search for a
 * command's file stands apart: starting a tool does not go through it.
 */
#include "app/uExtToolRun.h"

#include "app/uAppVars.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uShellUtils.h"

#include <QFileInfo>
#include <QStringList>

QString ExpandExtToolText(const QString& AStr)
{
    TAppVarMngr oLocal; // the manager keeps no state: any one will do while the program has none
    return (g_pAppVarMngr != nullptr ? *g_pAppVarMngr : oLocal).ExpandAppVariables(AStr);
}

QString ResolveExtToolCommand(const QString& ACommand)
{
    if (ACommand.isEmpty())
        return {};
    // The text is tried as written first, so an existing file whose name looks like it holds a
    // variable is still found.
    if (QFileInfo(ACommand).isFile())
        return ACommand;
    const QString sExpanded = ExpandEnvStr(ACommand);
    if (QFileInfo(sExpanded).isFile())
        return sExpanded;
    if (sExpanded.contains(QLatin1Char('/')))
        return {};
    QString sPath;
    // Installed programs are consulted only when the search path gives nothing, so the search path
    // wins when both know the name.
    if (SearchPathStr(sExpanded, sPath) || FindAppPath(sExpanded, sPath))
        return sPath;
    return {};
}

TProgramLaunch ExpandExtToolLaunch(const QString& ACommand, const QString& AArguments, const QString& AInitialDir)
{
    return ExpandProgramLaunch(ACommand, AArguments, AInitialDir, &ExpandExtToolText);
}

void RunExtToolCommand(const QString& ACommand, const QString& AArguments, const QString& AInitialDir, bool AAdmin)
{
    const TProgramLaunch l = ExpandExtToolLaunch(ACommand, AArguments, AInitialDir);
    if (AAdmin)
        ShellRunAsArgs(l.m_sProgram, l.m_aArgs, l.m_sFolder, SW_SHOWNORMAL);
    else {
        // Receives the failure's code, which the exception then carries.
        int nErr = 0;
        if (!ShellOpenArgsEx(l.m_sProgram, l.m_aArgs, l.m_sFolder, SW_SHOWNORMAL, nullptr, &nErr))
            RaiseOSError(nErr);
    }
}
