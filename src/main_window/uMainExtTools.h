#pragma once

// The external tools of the main window as plain logic: which of the first eight configured tools
// are valid, where their programs lie, their icons, and how a tool starts (app/uExtToolRun.h: an
// argument list, never a shell). Main thread only.

#include "foundation/uGuiTypes.h"

#include <QIcon>
#include <QString>

#include <functional>

constexpr int c_nExtToolCount = 8;

// What the actions of external tool AIdx show.
struct TExtToolView
{
    bool m_fValid = false;  // the entry exists and has a command
    QString m_sProgram;     // the program file found, empty when none was
    QString m_sCaption;     // the tool's name; empty for an invalid tool
    QString m_sHint;        // "Run "<name>""; empty for an invalid tool
};

TExtToolView ExtToolView(const TExternalTools& ATools, int AIdx);
// Whether tool AIdx exists and has a command (no look-up of its program).
bool IsValidExtTool(const TExternalTools& ATools, int AIdx);

// The icon theme's icon named after the program's base name, else AFallback.
QIcon ExtToolIcon(const QString& AProgram, const QIcon& AFallback);

// Starts a tool as RunExtTool does (app/uExtToolRun.h): false for an empty command; a start the system
// refuses is shown through AShowError with the system's text, and the result is true.
bool RunExternalTool(const TExternalTool& ATool, const std::function<void(const QString&)>& AShowError);
