/*
 * Builds a launch's program, argument list and folder through the caller's expander.
 */
#include "app/uProgramLaunch.h"

#include "foundation/uShellUtils.h"

TProgramLaunch ExpandProgramLaunch(const QString& AProgram, const QString& AArguments, const QString& AInitialDir,
                                   const TTextExpander& AExpand)
{
    TProgramLaunch r;
    // Not split, so a path with blanks stays whole.
    r.m_sProgram = AExpand(AProgram);
    for (const QString& sArg : SplitShellParameters(AArguments))
        r.m_aArgs << AExpand(sArg);
    r.m_sFolder = AExpand(AInitialDir);
    return r;
}
