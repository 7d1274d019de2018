#pragma once

// A program's start as the user configured it (the external tools, a task's run-program action): the
// program, its argument text and its folder, whose texts may hold variables. The argument text is
// split into single arguments by the command-line rules first (blanks separate, double quotes group)
// and the variables are expanded inside each, so a value holding blanks or quotes stays one argument:
// the program starts with an argument list, never through a shell.

#include <QString>
#include <QStringList>

#include <functional>

// Expands the variables of a text (which ones depends on who starts the program).
using TTextExpander = std::function<QString(const QString&)>;

struct TProgramLaunch
{
    QString m_sProgram;
    QStringList m_aArgs;
    QString m_sFolder;
};

TProgramLaunch ExpandProgramLaunch(const QString& AProgram, const QString& AArguments, const QString& AInitialDir,
                                   const TTextExpander& AExpand);
